// The File Browser and Function Browser dialogs: combo boxes of the
// program's files and functions; OK opens a browser on the pick.
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {

QComboBox* combo(QWidget* parent, const std::vector<std::string>& names)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& n : names)
        box->addItem(QString::fromStdString(n));
    box->setMinimumWidth(260);
    return box;
}

void select_text(QComboBox* box, const std::string& name)
{
    if (name.empty())
        return;
    int i = box->findText(QString::fromStdString(name));
    if (i >= 0)
        box->setCurrentIndex(i);
    box->lineEdit()->selectAll();
    SetBrowserSelection(name);
    box->setFocus();
}

}  // namespace

// The File Browser: true after OK with a pick.
bool RunFileBrowserDialog(QWidget* owner)
{
    SetBrowserSelection("");
    if (!InteractivePlatform())
        return false;
    QDialog dialog(owner);
    dialog.setWindowTitle("File Browser");
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel("&File ", &dialog), 0, 0);
    QComboBox* files = combo(&dialog, BrowserListFiles(false));
    grid->addWidget(files, 0, 1, 1, 3);
    auto* ok = new QPushButton("Ok", &dialog);
    auto* cancel = new QPushButton("Cancel", &dialog);
    auto* def = new QPushButton("Default", &dialog);
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 1, 2);
    grid->addWidget(def, 1, 3);
    ok->setDefault(true);
    select_text(files, CurrentFileName());
    QObject::connect(files, &QComboBox::currentTextChanged, [](const QString& t) { SetBrowserSelection(t.toStdString()); });
    QObject::connect(def, &QPushButton::clicked, [files] { select_text(files, CurrentFileName()); });
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) {
        SetBrowserSelection("");
        return false;
    }
    BrowseSelectedFile();
    return !BrowserSelection().empty();
}

// The Function Browser: true after OK with a pick.
bool RunFunctionBrowserDialog(QWidget* owner)
{
    SetBrowserSelection("");
    if (!InteractivePlatform())
        return false;
    QDialog dialog(owner);
    dialog.setWindowTitle("Function Browser");
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel("Function ", &dialog), 0, 0);
    QComboBox* funcs = combo(&dialog, BrowserListFuncs("*.*"));
    grid->addWidget(funcs, 0, 1, 1, 3);
    grid->addWidget(new QLabel("File ", &dialog), 1, 0);
    QComboBox* files = combo(&dialog, BrowserListFiles(true));
    grid->addWidget(files, 1, 1, 1, 3);
    auto* ok = new QPushButton("Ok", &dialog);
    auto* cancel = new QPushButton("Cancel", &dialog);
    auto* def = new QPushButton("Default", &dialog);
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    grid->addWidget(def, 2, 3);
    ok->setDefault(true);
    auto preselect = [funcs, files] {
        const std::string f = CurrentFunctionName();
        if (f.empty())
            return;
        files->setCurrentIndex(files->findText("*.*"));
        select_text(funcs, f);
    };
    preselect();
    QObject::connect(files, &QComboBox::currentTextChanged, [funcs](const QString& t) {
        funcs->clear();
        for (const std::string& n : BrowserListFuncs(t.toStdString()))
            funcs->addItem(QString::fromStdString(n));
        SetBrowserSelection(t.toStdString());
    });
    QObject::connect(funcs, &QComboBox::currentTextChanged, [](const QString& t) { SetBrowserSelection(t.toStdString()); });
    QObject::connect(def, &QPushButton::clicked, preselect);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, funcs] {
        SetBrowserSelection(funcs->currentText().toStdString());
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) {
        SetBrowserSelection("");
        return false;
    }
    BrowseSelectedFunction();
    return !BrowserSelection().empty();
}

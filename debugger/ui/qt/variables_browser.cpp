// The Debug menu's "Refresh Frequency" dialog over the variables browsers'
// model.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "debugger/ui/model/variables_browser.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"

int RunRefreshFrequencyDialog(QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle("Refresh Frequency");
    auto* grid = new QGridLayout(&dialog);
    auto* field = new QLineEdit(QString::number(RefreshFrequency()), &dialog);
    field->setObjectName("c800");
    field->setMaxLength(14);
    auto* ok = new QPushButton("&Ok", &dialog);
    ok->setObjectName("c1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", &dialog);
    cancel->setObjectName("c2");
    grid->addWidget(new QLabel("Frequency", &dialog), 0, 0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(new QLabel("ms", &dialog), 0, 2);
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 1, 2);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, [&] {
        // A text that is not a whole number keeps the dialog open.
        if (std::optional<uint32_t> ms = ParseRefreshFrequency(field->text().toStdString())) {
            RefreshFrequency() = *ms;
            dialog.accept();
        }
    });
    return RunFrameDialog(dialog);
}

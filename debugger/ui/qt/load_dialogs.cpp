// The File menu's program loading over Qt: the open dialog, the recent
// files, "Start From" and "Reload Segment".
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "debugger/ui/model/load_dialogs.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"

namespace {

// Asks the user what to load or where to start and hands the answer to the load model, which does
// the work. Each function builds its dialog on the stack and runs it to its end through
// RunFrameDialog, so the handlers may refer to local variables. Controls get object names made
// from their numbers, by which they can be found.
template <class T>
T* named(T* widget, int number)
{
    // Number 105 gives the name "c105".
    widget->setObjectName(QString("c%1").arg(number));
    return widget;
}

}  // namespace

void RunLoadProgramDialog(QWidget* owner, int command, const std::string& file)
{
    // This command already brings its file, so no dialog opens; an empty name does nothing.
    if (command == 102) {
        if (!file.empty())
            LoadChosenProgram(102, file, 1);
        return;
    }
    if (command != 101 && command != 103)
        return;
    QFileDialog dialog(owner, LoadDialogTitle(command));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"h12 Files(*.h12)", "S19 Files(*.S19 *.s19)", "All Files(*.*)"});
    auto [directory, name] = LoadDialogStart();
    if (!directory.empty())
        dialog.setDirectory(QString::fromStdString(directory));
    if (!name.empty())
        dialog.selectFile(QString::fromStdString(name));
    // A result of 0 means the dialog was cancelled, and then nothing is loaded.
    if (RunFrameDialog(dialog) == 0 || dialog.selectedFiles().isEmpty())
        return;
    // The filter is counted from 1: the S19 entry has index 1 and gives 2. A filter not found
    // gives -1 + 1 = 0, which the call below turns into 1.
    const int filter = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    LoadChosenProgram(command, dialog.selectedFiles().front().toStdString(), filter > 0 ? filter : 1);
}

int RunStartFromDialog(QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle("Start From");
    auto* grid = new QGridLayout(&dialog);
    auto* start = named(new QLineEdit(&dialog), 105);
    start->setMaxLength(256);
    auto* ok = named(new QPushButton("&Ok", &dialog), 106);
    ok->setDefault(true);
    grid->addWidget(new QLabel("Start:", &dialog), 0, 0);
    grid->addWidget(start, 0, 1);
    grid->addWidget(ok, 0, 2);
    QObject::connect(ok, &QPushButton::clicked, [&] {
        // An empty field applies nothing, yet the dialog is still accepted, so the result alone
        // does not tell whether a start was set.
        if (!start->text().isEmpty())
            ApplyStartFrom(start->text().toStdString());
        dialog.accept();
    });
    return RunFrameDialog(dialog);
}

void RunSegmentLoadDialog(QWidget* owner)
{
    const std::vector<std::string> lines = SegmentLines();
    if (lines.empty()) {
        ReloadSegments({});  // says that there is no list
        return;
    }
    QDialog dialog(owner);
    dialog.setWindowTitle("File Load");
    auto* grid = new QGridLayout(&dialog);
    auto* list = named(new QListWidget(&dialog), 300);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const std::string& line : lines)
        list->addItem(QString::fromStdString(line));
    auto* all = named(new QPushButton("&Select All", &dialog), 304);
    auto* ok = named(new QPushButton("&Ok", &dialog), 305);
    auto* cancel = named(new QPushButton("&Cancel", &dialog), 306);
    grid->addWidget(new QLabel("List ", &dialog), 0, 0);
    grid->addWidget(list, 1, 0, 1, 3);
    grid->addWidget(all, 2, 0);
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    QObject::connect(all, &QPushButton::clicked, list, &QListWidget::selectAll);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, [&] {
        // The items were added in the order of SegmentLines, so a row number is also the index of
        // its segment: rows 0 and 2 selected give {0, 2}.
        std::vector<int> chosen;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                chosen.push_back(i);
        // An empty choice must not reach ReloadSegments, since an empty list is what brings up its
        // message about a missing list.
        if (!chosen.empty())
            ReloadSegments(chosen);
        dialog.accept();
    });
    RunFrameDialog(dialog);
}

// The memory windows' Dump, S-Records and Fill commands: the dump save
// dialog (file name, From and To) and the fill dialog.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/memory_dumps.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/dump_dialog_qt.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {

// Shows the fill fields and hands them to AcceptFillDialog, without filling memory itself. A true
// result means the fields were accepted, and RunMemoryDumpCommand then calls RunFillRequest to do
// the work.
bool run_fill_dialog(QWidget* owner)
{
    const FillFields f = FillDialogFields();
    QDialog dialog(owner);
    dialog.setWindowTitle("Fill");
    auto* form = new QFormLayout(&dialog);
    // A stored unit size of 1 starts on Byte and 4 on Long; other values start on Word, so one
    // button is checked from the outset.
    auto* byte = new QRadioButton("&Byte");
    auto* word = new QRadioButton("&Word");
    auto* lng = new QRadioButton("&Long");
    (f.unitSize == 1 ? byte : f.unitSize == 4 ? lng : word)->setChecked(true);
    auto* units = new QHBoxLayout;
    units->addWidget(byte);
    units->addWidget(word);
    units->addWidget(lng);
    form->addRow(units);
    auto* from = new QLineEdit(QString::fromStdString(f.from));
    auto* to = new QLineEdit(QString::fromStdString(f.to));
    auto* value = new QLineEdit(QString::fromStdString(f.value));
    form->addRow("&From", from);
    form->addRow("&To", to);
    form->addRow("&With", value);
    auto* verify = new QCheckBox("&Verify");
    auto* random = new QCheckBox("&Random");
    verify->setChecked(f.verify);
    random->setChecked(f.random);
    form->addRow(verify);
    form->addRow(random);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Ok goes through this handler instead of straight to accept(), so refused fields print the
    // error, beep and leave the dialog open for correction. Capturing the locals by reference
    // works because exec() below returns before they go out of scope.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        const FillFields fields{byte->isChecked() ? 1 : word->isChecked() ? 2 : 4,
                                verify->isChecked(),
                                random->isChecked(),
                                from->text().trimmed().toStdString(),
                                to->text().trimmed().toStdString(),
                                value->text().trimmed().toStdString()};
        const std::string error = AcceptFillDialog(fields);
        if (!error.empty()) {
            PrintError({error});
            QApplication::beep();
            return;
        }
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

void RunMemoryDumpCommand(QWidget* owner, MemoryWindowState& w, int command)
{
    if (command == MEM_FILL) {
        if (InteractivePlatform() && run_fill_dialog(owner))
            RunFillRequest();
        return;
    }
    // While the program is running no dump is started, and the dialog is not even shown.
    if (Frame().windows.running)
        return;
    const bool code = w.kind == MEMORY_CODE;
    const bool srecords = command == MEM_SRECORDS;
    // The S-Records command outranks the window kind: given in a code window it still yields
    // SRecords. The choice of text below tests in the same order, so the dialog and the output
    // agree.
    const DumpKind kind = srecords ? DumpKind::SRecords : code ? DumpKind::CodeWindow : DumpKind::DataWindow;
    const std::optional<DumpChoice> chosen = RunDumpDialog(owner, kind, DumpRangeOf(w));
    if (!chosen)
        return;
    // Set after the dialog has closed, so the wait state covers the dump alone. There is no return
    // between here and CursorStd(), so the cursor and the status text are put back even when no
    // text was produced.
    CursorWait();
    Frame().LeftStatus("Dumping Memory");
    const std::optional<std::string> text = srecords ? SRecordText(chosen->range)
                                            : code   ? CodeDumpText(chosen->range)
                                                     : DataDumpText(w, chosen->range);
    // An empty optional skips the write, so no file is written for a range that gave no text.
    if (text)
        WriteDumpFile(chosen->file, *text);
    Frame().LeftStatus("Command");
    CursorStd();
}

// The dump save dialog: the file dialog of the platform's toolkit (its own
// widgets, so that the range fields can join its layout) with "&From",
// "&To" and a message line.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "debugger/ui/qt/dump_dialog_qt.h"

// Asks for a file name and an address range in one save dialog. The constructor takes the object
// name, title and file pattern from the row of the dump kind and fills both fields from the
// preset. OK goes through accept(), which checks the fields before the base class sees the press
// and stores the range only when it is good. RunDumpDialog() joins the name and the range, or
// returns nothing.
DumpFileDialog::DumpFileDialog(QWidget* owner, DumpKind kind, DumpRange preset)
    : QFileDialog(owner), from_(new QLineEdit), to_(new QLineEdit), message_(new QLabel)
{
    const DumpDialogRow& row = DumpDialogOf(kind);
    setObjectName(row.templateName);
    setWindowTitle(row.title);
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The toolkit takes the pattern from the description's last brackets.
    QString filter = row.filterName;
    // A description that already ends in its pattern stays as it is. With the pattern "*.s",
    // "Records (*.s)" is unchanged while "Records" becomes "Records (*.s)".
    if (!filter.endsWith(QString("(%1)").arg(row.pattern)))
        filter += QString(" (%1)").arg(row.pattern);
    setNameFilter(filter);
    // The range fields under the file name and type rows.
    const DumpFields fields = DumpDialogFields(preset);
    from_->setObjectName("From");
    to_->setObjectName("To");
    from_->setText(QString::fromStdString(fields.from));
    to_->setText(QString::fromStdString(fields.to));
    message_->setObjectName("Message");
    QPalette pal = message_->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    message_->setPalette(pal);
    auto* fromLabel = new QLabel("&From:");
    auto* toLabel = new QLabel("&To:");
    fromLabel->setBuddy(from_);
    toLabel->setBuddy(to_);
    if (auto* grid = dynamic_cast<QGridLayout*>(layout())) {
        // The row count is read once, before anything is added, because each addWidget() below the
        // last row raises it.
        const int r = grid->rowCount();
        grid->addWidget(fromLabel, r, 0);
        grid->addWidget(from_, r, 1);
        grid->addWidget(toLabel, r + 1, 0);
        grid->addWidget(to_, r + 1, 1);
        grid->addWidget(message_, r + 2, 0, 1, grid->columnCount());
    } else if (layout() != nullptr) {
        for (QWidget* w : {static_cast<QWidget*>(fromLabel), static_cast<QWidget*>(from_),
                           static_cast<QWidget*>(toLabel), static_cast<QWidget*>(to_),
                           static_cast<QWidget*>(message_)})
            layout()->addWidget(w);
    }
}

void DumpFileDialog::accept()
{
    const DumpFieldCheck c = CheckDumpFields({from_->text().toStdString(), to_->text().toStdString()});
    if (!c.range) {
        QApplication::beep();
        message_->setText(QString::fromStdString(c.message));
        QLineEdit* wrong = c.field == DUMP_FROM_FIELD ? from_ : to_;
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    message_->clear();
    // Set before the base class runs, which may still keep the dialog open over the file name. A
    // stored range alone therefore does not mean acceptance, and RunDumpDialog() tests the result
    // of exec() as well.
    range_ = c.range;
    QFileDialog::accept();
}

std::optional<DumpChoice> RunDumpDialog(QWidget* owner, DumpKind kind, DumpRange preset)
{
    DumpFileDialog dialog(owner, kind, preset);
    if (dialog.exec() != QDialog::Accepted || !dialog.range() || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return DumpChoice{dialog.selectedFiles().front().toStdString(), *dialog.range()};
}

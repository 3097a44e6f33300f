// The modeless load progress dialogs over the load progress model.
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "debugger/ui/qt/load_progress_qt.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {

// Shows how far a load has come, in a dialog that keeps no progress of its own: title, fields and
// bar are read anew from the load progress model at each change. The model opens, updates and
// closes it through QtLoadProgress, which has to be installed first; at most one dialog is current
// at a time. Cancel runs the other way, as a request to the model.
class ProgressDialog : public QDialog {
public:
    ProgressDialog(LoadProgressKind kind, QWidget* owner) : QDialog(owner)
    {
        setModal(false);
        auto* grid = new QGridLayout(this);
        int row = 0;
        // Adds one row and moves the counter on. The object names built from the numbers are how
        // sync() finds the controls again.
        auto field = [&](int label, const char* text, int control) {
            auto* l = new QLabel(text, this);
            l->setObjectName(QString("c%1").arg(label));
            auto* edit = new ReadEdit(this);
            edit->setObjectName(QString("c%1").arg(control));
            edit->setMinimumWidth(220);
            grid->addWidget(l, row, 0);
            grid->addWidget(edit, row, 1);
            ++row;
        };
        field(100, "File", PROGRESS_FILE);
        if (kind == LoadProgressKind::Debug) {
            field(102, "Function", PROGRESS_FUNCTION);
        } else {
            // This label has a named number because sync() rewrites its text during the load.
            field(PROGRESS_SEGMENT_LABEL, "Load Segment", PROGRESS_SEGMENT);
            field(106, "At", PROGRESS_ADDRESS);
            field(108, "Size", PROGRESS_SIZE);
        }
        gauge_ = new GaugeWidget(this);
        gauge_->setObjectName(QString("c%1").arg(PROGRESS_BAR));
        gauge_->setFixedHeight(18);
        grid->addWidget(gauge_, row++, 0, 1, 2);
        auto* cancel = new QPushButton("&Cancel", this);
        cancel->setObjectName("c2");
        grid->addWidget(cancel, row, 1, Qt::AlignRight);
        // Cancel asks the loader to stop; the loader closes the dialog.
        QObject::connect(cancel, &QPushButton::clicked, [] { CancelLoadProgress(); });
        // Fills the fields before the dialog is first shown.
        sync();
    }

    void sync()
    {
        const LoadProgressState& p = TheLoadProgress();
        setWindowTitle(QString::fromStdString(p.title));
        // The list covers both kinds of dialog; controls this one lacks are not found and are
        // skipped, such as the size in a Debug dialog.
        for (int control : {PROGRESS_FILE, PROGRESS_FUNCTION, PROGRESS_SEGMENT, PROGRESS_ADDRESS, PROGRESS_SIZE})
            if (auto* edit = findChild<QLineEdit*>(QString("c%1").arg(control)))
                edit->setText(QString::fromStdString(LoadProgressField(control)));
        if (auto* label = findChild<QLabel*>(QString("c%1").arg(PROGRESS_SEGMENT_LABEL)))
            label->setText(QString::fromStdString(p.segmentLabel));
        // Only asks for a repaint; the bar is drawn when events are next handled.
        gauge_->update();
    }

protected:
    // Escape does not close it: only the loader does.
    void reject() override {}

private:
    GaugeWidget* gauge_ = nullptr;
};

// The main window owns the dialog as its parent and may delete it; the QPointer then turns null
// instead of dangling.
QPointer<ProgressDialog> dialog;

class QtLoadProgress : public LoadProgressUi {
public:
    void OpenLoadProgress(LoadProgressKind kind) override
    {
        // A dialog left from an earlier load is closed first.
        CloseLoadProgress();
        auto* ui = dynamic_cast<QtFrameUi*>(&Ui());
        // Without a main window no dialog is made, and later changes and closes find null and do
        // nothing.
        if (ui == nullptr || ui->mainWindow() == nullptr)
            return;
        dialog = new ProgressDialog(kind, ui->mainWindow());
        // While it is shown the loader lets messages through: input to the
        // other windows could start commands inside the load.
        dialog->setWindowModality(Qt::ApplicationModal);
        // Returns at once, unlike exec(), so the load goes on while the dialog is up.
        dialog->show();
    }
    void CloseLoadProgress() override
    {
        if (dialog) {
            dialog->hide();
            // Deleted only later, because the close can come while one of the dialog's own events,
            // such as the Cancel click, is still being handled.
            dialog->deleteLater();
        }
        // Cleared now rather than at the deletion, so that no further change reaches the hidden
        // dialog.
        dialog = nullptr;
    }
    void LoadProgressChanged() override
    {
        if (dialog)
            dialog->sync();
    }
};
QtLoadProgress qt_progress;

}  // namespace

GaugeWidget::GaugeWidget(QWidget* parent) : QWidget(parent) {}

GaugeSpans GaugeWidget::spans() const
{
    const LoadProgressState& p = TheLoadProgress();
    // Empty spans leave just the background that paintEvent fills first, which also wipes an
    // earlier bar.
    if (!p.barShown || width() <= 0)
        return {};
    return GaugeSpansOf(static_cast<uint32_t>(width()), p.done, p.announced, p.total);
}

void GaugeWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const GaugeSpans s = spans();
    if (s.red != 0)
        painter.fillRect(0, 0, static_cast<int>(s.red), height(), QColor(255, 0, 0));
    // The span ends before orangeTo: from 50 to 80 it is drawn at 50, 30 pixels wide. An empty or
    // reversed span is skipped.
    if (s.orangeTo > s.orangeFrom)
        painter.fillRect(static_cast<int>(s.orangeFrom), 0, static_cast<int>(s.orangeTo - s.orangeFrom), height(),
                         QColor(255, 128, 0));
}

// Null as soon as the dialog is closed, even if its deletion is still pending.
QDialog* LoadProgressDialog() { return dialog.data(); }

void InstallLoadProgressDialogs() { SetLoadProgressUi(&qt_progress); }

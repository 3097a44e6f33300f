// The list windows: painted lists in MDI hosts ("Save" and "Print" on the
// hosted ones), clicks on their items and words, and the interrupt vector
// dialog.
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/qt/list_browsers_qt.h"
#include "debugger/ui/qt/list_windows_qt.h"
#include "debugger/ui/qt/popup_menus_qt.h"
#include "debugger/ui/qt/qt_frame.h"

namespace {

int keys_of(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) != 0 ? KEY_SHIFT : 0) | ((m & Qt::ControlModifier) != 0 ? KEY_CTRL : 0);
}

// "Interrupt Vectors": the vectors one a line; Close ends with 1, Escape 0.
class InterruptDialog : public QDialog {
public:
    InterruptDialog(QWidget* parent, const std::vector<std::string>& lines) : QDialog(parent)
    {
        setWindowTitle("Interrupt Vectors");
        auto* layout = new QVBoxLayout(this);
        auto* heads = new QHBoxLayout;
        // Labels, list and button are made without a parent; the dialog's layout hands them to the
        // dialog, which deletes them.
        heads->addWidget(new QLabel("Vector"));
        heads->addWidget(new QLabel("Description"), 1);
        layout->addLayout(heads);
        auto* list = new QListWidget;
        list->setObjectName("106");
        for (const std::string& l : lines)
            list->addItem(QString::fromStdString(l));
        layout->addWidget(list);
        auto* close = new QPushButton("&Close");
        close->setObjectName("304");
        QObject::connect(close, &QPushButton::clicked, this, [this] { done(1); });
        layout->addWidget(close, 0, Qt::AlignCenter);
        resize(360, 300);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            done(0);
            return;
        }
        // Other keys keep QDialog's handling, such as Enter for the default button.
        QDialog::keyPressEvent(event);
    }
};

class QtListWindows : public ListWindowsUi {
public:
    // Only a reference is kept, so the frame must outlive this object.
    explicit QtListWindows(QtFrameUi& frame) : frame_(frame) {}

    bool CreateListWindowWindow(ListWindow& list) override
    {
        // Every list window can carry links (the file, function and symbol lists).
        auto* w = new BrowserListWidget(list);
        HostWindow* host = frame_.createHost("LISTHOST", QString::fromStdString(list.title), w);
        // No host has taken the widget over, so it is deleted here, and the record is left without
        // a window.
        if (host == nullptr) {
            delete w;
            list.view.window = nullptr;
            return false;
        }
        // The callbacks below keep this pointer, so the record must stay in place while they are
        // set; DestroyListWindowWindow replaces the one that runs at the host's end.
        ListWindow* record = &list;
        if (list.listKind == LIST_HOSTED) {
            auto* bar = new ChildMenuBarWidget(BuildMenu(ListMenuRows()), w, 0, nullptr);
            bar->onCommand = [record](int id, int) { ListWindowCommand(*record, id); };
            host->setBar(0, bar);
        }
        // Runs when the host goes without DestroyListWindowWindow, for instance closed by the
        // user. If the widget was deleted first, its destructor has already cleared view.window,
        // so the test also keeps w from being used after its end.
        host->onDestroyed = [record, w] {
            MDIUpdate();
            if (record->view.window != nullptr) {
                // Cleared before the model is told, so that a DestroyListWindowWindow reached from
                // there finds no window and returns. The widget is detached first too and no
                // longer reads the record, whatever the model does with it.
                record->view.window = nullptr;
                w->detachList();
                ListWindowClosed(*record);
            }
        };
        host->resize(480, 320);
        w->relayout();
        return true;
    }

    void DestroyListWindowWindow(ListWindow& list) override
    {
        auto* w = static_cast<ListWindowWidget*>(list.view.window);
        // Cleared at the start, so nothing called while the host closes finds the widget through
        // the record.
        list.view.window = nullptr;
        if (w == nullptr)
            return;
        w->detachList();
        // The widget need not be a direct child of its host, so the search climbs through the
        // parents.
        for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
            if (auto* host = dynamic_cast<HostWindow*>(p)) {
                // The model is closing the list itself and needs no notice. The new callback holds
                // no record, so the host may be destroyed later than the record.
                host->onDestroyed = [] { MDIUpdate(); };
                host->close();
                return;
            }
        // Outside a host the widget deletes itself once control is back in the event loop, after
        // any event of its own has finished.
        w->deleteLater();
    }

    void ListChanged(ListWindow& list) override
    {
        if (auto* w = static_cast<ListWindowWidget*>(list.view.window))
            w->relayout();
    }

    void ShowSymbolPopup(ListWindow& list, int x, int y) override
    {
        auto* w = static_cast<ListWindowWidget*>(list.view.window);
        const MenuItem* popup = PopupMenu("ASMPOPUP");
        if (w == nullptr || popup == nullptr)
            return;
        // The point is in viewport pixels and the menu wants screen coordinates. The result 0
        // means that nothing was chosen.
        const int id = TrackPopupMenu(*popup, w, w->viewport()->mapToGlobal(QPoint(x, y)));
        // The test relies on the update ids forming one unbroken range; other choices are commands
        // of the list.
        if (id >= SYM_UPDATE_BYTE && id <= SYM_UPDATE_LONG)
            RunPopupRequest({nullptr, id}, w, {});
        else if (id != 0)
            ListWindowCommand(list, id);
    }

    int ShowInterruptDialog(const std::vector<std::string>& lines) override
    {
        // Without a user to close the dialog it is not shown, and the result is the one Escape
        // gives.
        if (!InteractivePlatform())
            return 0;
        InterruptDialog dialog(frame_.mainWindow(), lines);
        return dialog.exec();
    }

private:
    QtFrameUi& frame_;
};

std::unique_ptr<QtListWindows> installed;

}  // namespace

ListWindowWidget::ListWindowWidget(ListWindow& list, QWidget* parent)
    : SourceViewWidget(list.view, FONT_BROWSER, parent), list_(&list)
{
}

namespace {
// Takes the place of the record in detached widgets, so list() and the event handlers still have a
// valid object to work on. All detached widgets share it.
ListWindow inert_list;
}

ListWindowWidget::~ListWindowWidget()
{
    // Clears the record only while it still names this widget; a record that has been given
    // another window is left alone.
    if (list_ != &inert_list && list_->view.window == static_cast<void*>(static_cast<SourceViewWidget*>(this)))
        list_->view.window = nullptr;
}

void ListWindowWidget::detachList()
{
    list_ = &inert_list;
    // The base class was given the record's view in the constructor, so it has to let go as well.
    detach();
}

void ListWindowWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    // A left press only takes the focus; the left button acts on a double-click, through the same
    // ListWindowClick.
    if (event->button() == Qt::RightButton) {
        const QPoint p = event->position().toPoint();
        ListWindowClick(*list_, p.x(), p.y(), keys_of(event->modifiers()));
    }
}

// Empty on purpose of the override: the base class's handling of moves and releases does not run
// for lists.
void ListWindowWidget::mouseMoveEvent(QMouseEvent*) {}
void ListWindowWidget::mouseReleaseEvent(QMouseEvent*) {}

void ListWindowWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    ListWindowClick(*list_, p.x(), p.y(), keys_of(event->modifiers()));
}

void ListWindowWidget::keyPressEvent(QKeyEvent* event)
{
    static constexpr std::pair<int, ViewKey> keys[] = {
        {Qt::Key_PageUp, ViewKey::PageUp}, {Qt::Key_PageDown, ViewKey::PageDown}, {Qt::Key_End, ViewKey::End},
        {Qt::Key_Home, ViewKey::Home},     {Qt::Key_Up, ViewKey::Up},             {Qt::Key_Down, ViewKey::Down},
        {Qt::Key_Left, ViewKey::Left},     {Qt::Key_Right, ViewKey::Right}};
    for (auto [qt, key] : keys)
        if (event->key() == qt) {
            // The view is brought up to date only when ScrollByKey reports true, but a key from
            // the table is used up either way.
            if (ScrollByKey(list_->view, key))
                sync();
            return;
        }
    // Calls the scroll area directly, passing over any key handling in SourceViewWidget.
    QAbstractScrollArea::keyPressEvent(event);
}

void InstallListWindowsUi(QtFrameUi* frame)
{
    if (frame == nullptr) {
        // The order matters: closing the windows needs the layer still registered, and the model
        // must drop its pointer before the object is deleted.
        CloseListWindows();
        SetListWindowsUi(nullptr);
        installed.reset();
        return;
    }
    installed = std::make_unique<QtListWindows>(*frame);
    SetListWindowsUi(installed.get());
}

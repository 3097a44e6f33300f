// Session and layout files over the Qt frame: the windows' places as the
// session model reads and sets them, and the File menu's four dialogs.
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/sessions.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/qt/frame_dialogs_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/source_views_qt.h"

namespace {

// Lets the session model read and set the places and stacking of the Qt windows, and runs the
// dialogs that open and save session and layout files. InstallSessionWindows registers one
// QtSessionWindows object, through which the model then makes its calls. Rectangles cross this
// border as edges, with right and bottom one past the last pixel: x 10 and width 100 give left 10
// and right 110. Window identities go out through id_of and come back through sub_of, so the two
// have to agree on every kind.
Rect rect_of(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// Climbs from the pane through its parents to the first MDI subwindow. The void pointer carries no
// type, so it must hold the address of a live QWidget. A null pane, or one outside any subwindow,
// gives null.
QMdiSubWindow* host_of(void* pane)
{
    for (auto* w = static_cast<QWidget*>(pane); w != nullptr; w = w->parentWidget())
        if (auto* host = qobject_cast<QMdiSubWindow*>(w))
            return host;
    return nullptr;
}

// The same command serves to show and to hide a window. 0 marks a kind without one, such as
// Source, and ShowFixedWindow then does nothing.
int show_command(ViewKind kind)
{
    switch (kind) {
    case ViewKind::Disassembly: return MENU_DISASSEMBLY;
    case ViewKind::Command: return MENU_COMMAND_WINDOW;
    case ViewKind::Stack: return MENU_STACK;
    case ViewKind::Monitors: return MENU_MONITORS;
    case ViewKind::Registers: return MENU_REGISTERS;
    case ViewKind::Locals: return MENU_LOCALS;
    case ViewKind::Globals: return MENU_GLOBALS;
    default: return 0;
    }
}

// Looks windows up in the frame on each call and keeps no window pointers, so a window closed in
// between is simply found missing.
class QtSessionWindows : public SessionWindows {
public:
    explicit QtSessionWindows(QtFrameUi& ui) : ui_(ui) {}

    Rect MainWindowRect() override
    {
        MainWindow* main = ui_.mainWindow();
        return main != nullptr ? rect_of(main->geometry()) : Rect{};
    }
    void MoveMainWindow(const Rect& r) override
    {
        MainWindow* main = ui_.mainWindow();
        // An empty or inverted rectangle is ignored, so that bad stored numbers cannot shrink the
        // window to nothing. The other move methods keep the same rule.
        if (main != nullptr && r.width() > 0 && r.height() > 0)
            main->setGeometry(r.left, r.top, r.width(), r.height());
    }
    // No value means that this window is not open, which a caller can tell from any real
    // rectangle.
    std::optional<Rect> HostRect(ViewKind kind) override
    {
        HostWindow* host = ui_.host(kind);
        if (host == nullptr)
            return std::nullopt;
        return rect_of(host->geometry());
    }
    void MoveHost(ViewKind kind, const Rect& r) override
    {
        if (HostWindow* host = ui_.host(kind); host != nullptr && r.width() > 0 && r.height() > 0)
            host->setGeometry(r.left, r.top, r.width(), r.height());
    }
    void ShowFixedWindow(ViewKind kind, bool on) override
    {
        const int command = show_command(kind);
        // The command flips the window's state, so it is sent only when the present state differs
        // from the wanted one. With the host open and `on` true, true != true is false and nothing
        // is sent; sending it would close the window.
        if (command != 0 && (ui_.host(kind) != nullptr) != on)
            FrameCommand(static_cast<uint32_t>(command));
    }
    std::optional<Rect> MemoryWindowRect(const MemoryWindowState& w) override
    {
        QMdiSubWindow* host = host_of(w.window);
        if (host == nullptr)
            return std::nullopt;
        return rect_of(host->geometry());
    }
    void PlaceMemoryWindow(MemoryWindowState& w, const Rect& r) override
    {
        if (QMdiSubWindow* host = host_of(w.window); host != nullptr && r.width() > 0 && r.height() > 0)
            host->setGeometry(r.left, r.top, r.width(), r.height());
    }
    std::optional<Rect> EventsListRect() override
    {
        QMdiSubWindow* host = events_host();
        if (host == nullptr)
            return std::nullopt;
        return rect_of(host->geometry());
    }
    void MoveEventsList(const Rect& r) override
    {
        if (QMdiSubWindow* host = events_host(); host != nullptr && r.width() > 0 && r.height() > 0)
            host->setGeometry(r.left, r.top, r.width(), r.height());
    }
    std::vector<SessionWindowId> StackingOrder() override
    {
        std::vector<SessionWindowId> order;
        MainWindow* main = ui_.mainWindow();
        if (main == nullptr)
            return order;
        // Qt lists the subwindows from the bottom to the top, so the front window comes last.
        // Subwindows that id_of does not know are left out.
        for (QMdiSubWindow* sub : main->mdi()->subWindowList(QMdiArea::StackingOrder))
            if (std::optional<SessionWindowId> id = id_of(sub))
                order.push_back(*id);
        return order;
    }
    void Restack(const std::vector<SessionWindowId>& windows) override
    {
        MainWindow* main = ui_.mainWindow();
        if (main == nullptr)
            return;
        std::vector<QMdiSubWindow*> stack;
        // Windows that are no longer there are dropped, and the rest keep their order, back to
        // front.
        for (const SessionWindowId& id : windows)
            if (QMdiSubWindow* sub = sub_of(id))
                stack.push_back(sub);
        if (stack.empty())
            return;
        // The one in front active, so that the client keeps it in front; the
        // activation raises windows of its own, so it goes first.
        main->mdi()->setActiveSubWindow(stack.back());
        // Each raise() puts its window above all the others, so raising A, B, C in turn leaves C
        // in front. Subwindows not in the list end up beneath these.
        for (QMdiSubWindow* sub : stack)
            sub->raise();
    }

private:
    // Finds the events view among the source views by its kind. A record whose widget is gone is
    // passed over.
    QMdiSubWindow* events_host()
    {
        for (const auto& v : SourceViews())
            if (v->kind == VIEW_EVENTS)
                if (SourceViewWidget* w = QtSourceViews::widget(*v))
                    return host_of(w);
        return nullptr;
    }
    // For events and memory windows the ViewKind::Source is only a filler, which sub_of does not
    // read. A memory identity carries a pointer to the window's record and is good only as long as
    // that record lives.
    std::optional<SessionWindowId> id_of(QMdiSubWindow* sub)
    {
        using Kind = SessionWindowId::Kind;
        for (ViewKind kind : {ViewKind::Source, ViewKind::Disassembly, ViewKind::Command, ViewKind::Stack,
                              ViewKind::Monitors, ViewKind::Registers, ViewKind::Locals, ViewKind::Globals})
            if (ui_.host(kind) == sub)
                return SessionWindowId{Kind::Fixed, kind, nullptr};
        if (sub == events_host())
            return SessionWindowId{Kind::Events, ViewKind::Source, nullptr};
        for (const MemoryWindowState* w : MemoryWindows())
            if (host_of(w->window) == sub)
                return SessionWindowId{Kind::Memory, ViewKind::Source, w};
        return std::nullopt;
    }
    QMdiSubWindow* sub_of(const SessionWindowId& id)
    {
        switch (id.kind) {
        case SessionWindowId::Kind::Fixed: return ui_.host(id.view);
        case SessionWindowId::Kind::Events: return events_host();
        case SessionWindowId::Kind::Memory: return id.memory != nullptr ? host_of(id.memory->window) : nullptr;
        }
        return nullptr;
    }

public:

private:
    // Held by reference: the frame must outlive this object, or be taken out first with
    // InstallSessionWindows(nullptr).
    QtFrameUi& ui_;
};

// Owns the adapter; SetSessionWindows is given only the raw pointer.
std::unique_ptr<QtSessionWindows> session_windows;

QStringList filters(int kind)
{
    QStringList list;
    // Only the part before the tab is shown to the user: "A\tB" becomes "A". Without a tab, find()
    // returns npos and substr() keeps the whole string.
    for (const std::string& f : SessionDialogTexts(kind).filters) {
        const size_t tab = f.find('\t');
        list << QString::fromStdString(f.substr(0, tab));
    }
    return list;
}

}  // namespace

void InstallSessionWindows(QtFrameUi* ui)
{
    if (ui == nullptr) {
        // The model lets go of the pointer before the object behind it is destroyed.
        SetSessionWindows(nullptr);
        session_windows.reset();
        return;
    }
    session_windows = std::make_unique<QtSessionWindows>(*ui);
    SetSessionWindows(session_windows.get());
}

void RunSessionDialog(QWidget* owner, int command, int kind)
{
    // 131 and 133 open a file, 132 and 134 save one. Any other command returns before a dialog is
    // built.
    const bool open = command == 131 || command == 133;
    if (!open && command != 132 && command != 134)
        return;
    const SessionDialogText texts = SessionDialogTexts(kind);
    QFileDialog dialog(owner, texts.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(filters(kind));
    auto [directory, file] = SessionDialogStart(kind);
    // The directory is set before the file, so that a bare file name is selected within it. Empty
    // parts leave the dialog's own defaults.
    if (!directory.empty())
        dialog.setDirectory(QString::fromStdString(directory));
    if (!file.empty())
        dialog.selectFile(QString::fromStdString(file));
    if (RunFrameDialog(dialog) == 0 || dialog.selectedFiles().isEmpty())
        return;
    // Everything after this works on the name SessionFileName returns, not on the raw choice, so
    // file, notification and record agree.
    const std::string path = SessionFileName(dialog.selectedFiles().front().toStdString(), kind);
    if (open) {
        ReadSessionFile(path, kind);
        // The second argument tells a read (1) from a write (0). Kind 0 is the layout file, for
        // which no notification goes out.
        if (kind != 0)
            Ext().NotifySessionFunctions(path, 1);
        RecordSessionFile(path, kind);
    } else {
        // A failed write returns before the notification, so nobody is told of a session file that
        // was not written.
        if (!WriteSessionFile(path, kind)) {
            PrintError({kind != 0 ? "Can't Write Session File: " : "Can't Write Layout File: ", path, "\n"});
            return;
        }
        if (kind != 0)
            Ext().NotifySessionFunctions(path, 0);
    }
}

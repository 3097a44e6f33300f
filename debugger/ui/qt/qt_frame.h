// The Qt 6 Widgets layer of the frame: the application with its message
// filter, the MDI frame window with its menu bar, tool bar and status bar,
// the view hosts with their child menu bars, and the frame's dialogs. It
// shows what the display-free models hold and sends every user action to
// them as a menu command.
//
// No class here declares signals or slots: connections go to lambdas, so
// nothing needs the meta-object compiler.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/splash.h"
#include "debugger/ui/model/view_hosts.h"

class QMdiArea;
class QMenu;
class QAction;
class QToolBar;
class QPlainTextEdit;
class QComboBox;
class QPushButton;
class QPainter;
class QTreeWidget;
class QKeyEvent;
class CommandView;
class QtSourceViews;
class QtMemoryWindows;
class QtRegisterWindow;
class QtStackWindow;
class QtMonitorWindows;
class QtAggregateWindows;
class HelpWindow;
struct MenuItem;

// Whether boxes can be answered: false on the offscreen and minimal
// platforms, where boxes go to the standard error output instead.
bool InteractivePlatform();

// The application: every event delivered at the top of the message loop
// first rewinds the general capture area; an exception in a handler is
// reported, never let out of the loop.
class KivApplication : public QApplication {
public:
    KivApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // The message loop (QApplication::exec), its top marked as such.
    int runMessageLoop();

private:
    int depth_ = 0;
    bool inLoop_ = false;
};

// The thread's message filter: F1 in a dialog or menu asks for help,
// F1-F12 in the frame run their bindings, Escape is tracked for the runs
// and the command files, the child menu bars track the mouse.
class FrameEventFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool escapeDown = false;
    bool escapePressed = false;  // since the last pump
    bool waitingForKey = false;
    bool keySeen = false;
    bool polling = false;  // the stop poll consumes an Escape it takes
    bool enterStops = false;  // the data refresh loop stops at Enter too
};

// Drawing helpers of the frame.
void Draw3DFrame(QPainter& painter, const QRect& rect, bool raised);
QIcon FrameIcon(const char* name);
QFont FontFromRecord(const LogicalFont& record);
LogicalFont RecordFromFont(const QFont& font);
QColor ColourFromValue(uint32_t value);
uint32_t ValueFromColour(const QColor& colour);
// A text without the message dialog's style codes (byte 1 and the next).
QString PlainText(std::string_view text);
// Draws the text one character a cell from x (the baseline at y): a font's
// own advance, which may be a fraction of a pixel more or less than the
// cell, never moves a character out of its column.
void DrawCellText(QPainter& painter, int x, int y, int cellWidth, const QString& text);
// The text a key typed for a window's one-letter commands and its editing:
// none when Alt, Control or Meta is held, since those keys are not typing.
QString TypedText(const QKeyEvent* event);
// Makes a one-column tree of variables, monitors or members scroll sideways
// to a line wider than the window, which it would otherwise cut off.
void LetTreeLinesScroll(QTreeWidget* tree);

// READEDIT: a display field that cannot be typed into or focused.
class ReadEdit : public QLineEdit {
public:
    explicit ReadEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// GROUP3D: a 3-D group box whose caption shows its mnemonic.
class Group3D : public QWidget {
public:
    Group3D(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

// The four-part status bar with its gauge, painted from the model.
class StatusBarWidget : public QWidget {
public:
    explicit StatusBarWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The gauge area in the widget's coordinates (empty while it is off).
    QRect gaugeFill() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The owner-drawn menu bar on top of a pane.
class ChildMenuBarWidget : public QWidget {
public:
    ChildMenuBarWidget(std::unique_ptr<MenuItem> menu, QWidget* pane, int paneNumber, QWidget* parent);
    ~ChildMenuBarWidget() override;
    void setStatus(const QString& text);
    const ChildMenuBarState& state() const { return state_; }
    // The mouse left an open popup over this bar: true when it became a press.
    bool trackMove(const QPoint& global);
    static ChildMenuBarWidget* tracking();
    // Where the bar's commands go (the pane's handler); the frame's
    // dispatcher when unset.
    std::function<void(int id, int pane)> onCommand;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<ChildMenuItemSpan> spans() const;
    void press(int x);
    void openPopup(int index);
    void run(int id);

    std::unique_ptr<MenuItem> menu_;
    QPointer<QWidget> pane_;
    ChildMenuBarState state_;
};

// An MDI child host with one or two panes and their bars.
class HostWindow : public QMdiSubWindow {
public:
    HostWindow(const HostClass& host, const QString& title, QWidget* pane1, QWidget* pane2 = nullptr);
    const HostClass& hostClass() const { return host_; }
    QWidget* pane(int n) const { return n == 0 ? pane1_ : pane2_; }
    void setBar(int pane, ChildMenuBarWidget* bar);
    // Puts a second pane with its bar below the first, or takes the second
    // pane and its bar out (null): the first pane then fills the host.
    void setSecondPane(QWidget* pane, ChildMenuBarWidget* bar);
    ChildMenuBarWidget* bar(int pane) const { return pane == 0 ? bar1_ : bar2_; }
    void layoutPanes();
    // The size the host last had while neither minimised nor maximised.
    QSize sizeHint() const override;
    // A host that refuses to close (the source host).
    bool refusesClose = false;
    // Called when the host is gone.
    std::function<void()> onDestroyed;
    // Once closed, what onDestroyed does is done at once instead of from the
    // event loop (a close that another part asked for and acts on next).
    void finishClose();
    // Called at once when the host accepted a close.
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const HostClass& host_;
    QWidget* client_;
    QWidget* pane1_;
    QWidget* pane2_;
    ChildMenuBarWidget* bar1_ = nullptr;
    ChildMenuBarWidget* bar2_ = nullptr;
    bool forwarding_ = false;  // a key is on its way to the first pane
    QSize normalSize_{360, 200};
    // What onDestroyed left to do after a close (done once).
    std::weak_ptr<std::function<void()>> pendingDestroyed_;
};

class MainWindow;

// The main window: the MDI frame. Its central area holds the tool bar, the
// MDI client and the status bar, placed by the frame's layout.
class MainWindow : public QMainWindow {
public:
    MainWindow();
    QMdiArea* mdi() const { return mdi_; }
    QToolBar* toolBar() const { return toolBar_; }
    StatusBarWidget* statusBarWidget() const { return status_; }
    ReadEdit* infoField() const { return info_; }
    QWidget* client() const { return client_; }
    QAction* actionFor(int id) const;
    QMenu* popupFor(const MenuItem* popup) const;

    void rebuildMenuBar();
    void rebuildPopup(const MenuItem& popup);
    // "More Windows..." of the Windows menu: the list of every child.
    void selectWindow();
    void syncItem(const MenuItem& item);
    void createToolBar();
    void destroyToolBar();
    void syncToolBar();
    void createStatusBar();
    void destroyStatusBar();
    void arrange(bool full);
    // The main window's place as the settings keep it, and keeping it.
    Rect placement() const;
    void keepPosition();
    // Closed by the user or the quit point: the window is gone for the frame.
    bool closed = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillMenu(QMenu* menu, const MenuItem& popup);
    void connectMenuHelp(QMenu* menu, const MenuItem& popup);
    QAction* makeAction(const MenuItem& item, QMenu* menu);

    QWidget* client_;
    QMdiArea* mdi_;
    QToolBar* toolBar_ = nullptr;
    StatusBarWidget* status_ = nullptr;
    ReadEdit* info_ = nullptr;
    std::unordered_map<const MenuItem*, QAction*> actions_;
    std::unordered_map<const MenuItem*, QMenu*> menus_;
    std::vector<QAction*> toolActions_;
};

// The MDI children in their stacking order (back to front) but one that
// goes, and that order given back once it has gone: the MDI client brings
// the child it activated before to the front, over children opened later.
// Children opened meanwhile stay in front; when the child that went was
// the active one, the front one becomes active (another active child, such
// as the command window a command was typed in, stays active).
std::vector<QPointer<QMdiSubWindow>> StackingWithout(QMdiArea* area, QMdiSubWindow* gone);
void KeepStackingOrder(QMdiArea* area, const std::vector<QPointer<QMdiSubWindow>>& order, bool activate);

// The window layer of the frame over Qt.
class QtFrameUi : public FrameUi {
public:
    QtFrameUi();
    ~QtFrameUi() override;

    MainWindow* mainWindow() const { return main_; }
    FrameEventFilter& filter() { return filter_; }
    // The host of a view, or null.
    HostWindow* host(ViewKind kind) const;
    // The places of the open fixed windows kept as they are when the
    // frame goes (the next start opens them there in the free arrangement).
    void keepWindowPlaces() const;
    // The command window's text (empty without the window).
    QString commandText() const;
    // Makes a host as the views' parts do: a pane of white, or the given
    // pane (and a second one below it), of that size, wholly within the
    // MDI client's area; the arrangement is made again (tiled views).
    HostWindow* createHost(const char* hostClass, const QString& title, QWidget* pane = nullptr,
                           QSize size = QSize(360, 200), QWidget* pane2 = nullptr);
    // Moves (and if need be shrinks) a child so that it lies within the
    // MDI client's visible area.
    void keepInArea(QMdiSubWindow* host) const;
    // Shows a "not available in this version" note for a part not built yet.
    void notAvailable(const char* what);

    void ShowMessageBox(BoxIcon icon, std::string_view title, std::string_view text) override;
    bool AskYesNo(std::string_view text) override;
    int ShowMessageDialog(std::string_view title, std::string_view text) override;
    void Beep() override;
    int ModifierState() override;
    void SetCursorShape(CursorShape shape) override;
    void MenuItemChanged(const MenuItem& item) override;
    void MenuStructureChanged(const MenuItem& popup) override;
    void StatusBarChanged() override;
    void ToolBarChanged() override;
    void ShowStatusBar(bool on) override;
    void ShowToolBar(bool on) override;
    void ArrangeFrame(bool full) override;
    bool CreateMainWindow(const Rect& rect) override;
    void ShowMainWindow() override;
    void DestroyMainWindow() override;
    bool MainWindowExists() override;
    void FocusMainWindow() override;
    void MaximizeMainWindow() override;
    void MinimizeMainWindow() override;
    void RequestClose() override;
    void EnableMainWindow(bool on) override;
    Rect MainWindowScreenRect() override;
    Rect MainClientRect() override;
    Rect MdiClientRect() override;
    void CascadeChildren() override;
    void TileChildren(bool horizontally) override;
    void SendToActiveChild(int id) override;
    void DefaultCommand(uint32_t first, const CommandParam& second) override;
    void SetCaption(std::string_view text) override;
    bool ViewExists(ViewKind kind) override;
    bool ViewMinimised(ViewKind kind) override;
    void MinimiseView(ViewKind kind) override;
    void RepaintView(ViewKind kind) override;
    void ShowSplash() override;
    void DestroySplash() override;
    void ShowAboutBox() override;
    bool RunKeyBindingDialog() override;
    bool ChooseFont(LogicalFont& font, uint32_t& colour) override;
    bool ChooseColour(uint32_t& colour) override;
    void FontChanged(int slot) override;
    void PumpMessages() override;
    PumpOutcome PumpCommandFileMessages() override;
    bool IsEscapeDown() override;
    void PollStopRequest() override;
    void WaitForKey() override;
    void Sleep(long milliseconds) override;
    void RunMessageLoop() override;
    void QuitMessageLoop() override;
    void ExitProcess(int status) override;
    void InstallMessageFilter() override;
    int LaunchCommand(std::string_view commandLine) override;
    void ShowHelpPage(std::string_view page, std::string_view anchor) override;
    // The help window (null before the first help request).
    HelpWindow* helpWindow() const;

    void LoadProgramDialog(int id, std::string_view file) override;
    bool ShowApplicationMapWindow(std::string_view text) override;
    void TargetMenuCommand(uint32_t first, const CommandParam& second) override;
    void ShowCommandWindow(bool on) override;
    void WriteCommandText(std::string_view text) override;
    void ShowRegisterWindow(bool on) override;
    void ShowStackWindow(bool on) override;
    void ShowDisassemblyWindow(bool on) override;
    void ToggleLocalsWindow() override;
    void ToggleGlobalsWindow() override;
    void ShowMonitorWindow(bool on) override;
    void CreateSourceWindow(const Rect& rect) override;
    void CloseSourceBrowsers(int) override {}
    void RepaintSourceViews() override;
    void ShowStartFromDialog(int) override;
    void SessionMenuCommand(int id, int session) override;
    void ShowSegmentLoadDialog() override;
    void OpenRecentFile(int id) override;
    void ReloadProgram() override;
    void ShowSearchWindow(long) override;
    void GoStepDialog(int id) override;
    void DataRefreshCommand(int id) override;
    void ToggleProjectBrowser() override;
    void CreateProjectBrowser() override;
    void BuildProjectTrees(int build) override;
    void OpenMemoryWindowDialog() override;
    void KivCodeMemUpdate(int restart) override;
    void UpdateAllMemoryWindows(int restart) override;
    void OpenFunctionBrowserCommand(int id) override;
    void EditSourcePath() override;
    void FileBrowserDialog() override;
    void OpenEventsList() override;
    void FunctionBrowserDialog() override;
    void OpenSourceBrowserDialog() override;
    void OpenVariablesBrowser(int id, int, int) override;
    void CloseVariablesBrowsers() override;
    void OpenFileBrowser() override;
    void OpenFunctionBrowser() override;
    void OpenSymbolBrowserDialog() override;
    bool RunSymbolDialog(bool selecting) override;
    bool RunFunctionSelection() override;
    int FillDialogCombo(void* dialog, int id, const std::vector<std::string>& names, std::string_view select) override;
    void OpenSymbolListWindow(int id) override;
    void MonitorSelection() override;
    void OpenBreakpointDialog(int id) override;
    void ShowAvailableExtensions() override;
    void ShowLoadedExtensions() override;
    void EditExtensionPath() override;
    // A close request reached the frame while a command file ran (reported
    // once by the next command-file pump).
    bool closeSeen = false;

private:
    HostWindow* showView(ViewKind kind, bool on, const char* hostClass, const char* title);
    void forget(ViewKind kind);

    MainWindow* main_ = nullptr;
    QWidget* splash_ = nullptr;
    FrameEventFilter filter_;
    bool filterInstalled_ = false;
    std::map<ViewKind, QPointer<HostWindow>> hosts_;
    QPointer<CommandView> commandPane_;
    std::unique_ptr<QtSourceViews> views_;
    std::unique_ptr<QtMemoryWindows> memory_;
    std::unique_ptr<QtRegisterWindow> registers_;
    std::unique_ptr<QtStackWindow> stack_;
    std::unique_ptr<QtMonitorWindows> monitorWindows_;
    std::unique_ptr<QtAggregateWindows> aggregateWindows_;
    QPointer<HelpWindow> help_;
};

// The frame's dialogs.
class AboutBox : public QDialog {
public:
    explicit AboutBox(QWidget* parent);
};

class KeyBindDialog : public QDialog {
public:
    explicit KeyBindDialog(QWidget* parent);
    KeyBindingDialog& model() { return model_; }
    // A dialog control as the model numbers it.
    QWidget* control(int id) const;
    void press(int control);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    KeyBindingDialog model_;
    std::map<int, QWidget*> controls_;
    ReadEdit* keyField_ = nullptr;
    QComboBox* binding_ = nullptr;
    bool syncing_ = false;
};

// The splash window: four shadowed texts and the icon.
class SplashWindow : public QWidget {
public:
    SplashWindow();
    const SplashLayout& layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QString, 4> texts_;
    std::array<QFont, 4> fonts_;
    SplashLayout layout_;
};

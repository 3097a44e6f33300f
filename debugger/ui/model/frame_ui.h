// The one seam between the display-free frame and what shows it.
//
// `FrameUi` holds every operation the frame's logic asks of the windows
// (message boxes, cursors, the MDI children, the bars, the dialogs of the
// frame) and the entry points of the views and dialogs that other parts of
// the debugger build (source and data windows, load, session and event
// dialogs). Each has a do-nothing default, so that a part that is not there
// yet leaves the frame with nothing to call rather than a null; the window
// layer derives from it, and the tests derive recording fakes.
//
// Nothing here throws; no exception crosses these calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A rectangle as the frame computes it: left, top, right, bottom (right and
// bottom exclusive, as a client rectangle).
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// The second parameter of a menu command: a number, or a text (the program
// file of the command line for 102).
struct CommandParam {
    long value = 0;
    std::string text;
};

struct MenuItem;
struct LogicalFont;

enum class BoxIcon { Warning, Information };
enum class CursorShape { Arrow, Busy };
// The views the frame minimises, shows or repaints by name.
enum class ViewKind { Source, Disassembly, Registers, Stack, Monitors, Locals, Globals, Command, ProjectBrowser };
// What a command file sees of the messages pumped between two lines.
enum class PumpOutcome { None, Escape, Close };

class FrameUi {
public:
    virtual ~FrameUi() = default;

    // --- The frame's own windows -------------------------------------------
    // Boxes: task-modal, the joined text. AskYesNo gives true for Yes.
    virtual void ShowMessageBox(BoxIcon, std::string_view /*title*/, std::string_view /*text*/) {}
    virtual bool AskYesNo(std::string_view /*text*/) { return false; }
    // The message dialog of styled lines (bytes 1 and a style code are markup);
    // nonzero when the user asked for more help.
    virtual int ShowMessageDialog(std::string_view /*title*/, std::string_view /*text*/) { return 0; }
    virtual void Beep() {}
    // The keys held down now: 1 Shift, 2 Ctrl.
    virtual int ModifierState() { return 0; }
    // True while the Delete key is held down.
    virtual bool IsDeleteKeyDown() { return false; }
    virtual void SetCursorShape(CursorShape) {}

    // Menus, bars: the models changed; the windows follow.
    virtual void MenuItemChanged(const MenuItem&) {}
    virtual void MenuStructureChanged(const MenuItem& /*popup*/) {}
    virtual void StatusBarChanged() {}
    virtual void ToolBarChanged() {}
    // Creates or destroys the bars (the models keep their state).
    virtual void ShowStatusBar(bool) {}
    virtual void ShowToolBar(bool) {}
    // Lays the frame out again (`ArrangeFrame`).
    virtual void ArrangeFrame(bool /*full*/) {}

    // The main window and its MDI client.
    // Makes the main window (hidden) at the rectangle; false when it cannot.
    virtual bool CreateMainWindow(const Rect&) { return true; }
    virtual void ShowMainWindow() {}
    virtual void DestroyMainWindow() {}
    virtual bool MainWindowExists() { return false; }
    virtual void FocusMainWindow() {}
    virtual void MaximizeMainWindow() {}
    virtual void MinimizeMainWindow() {}
    virtual void RequestClose() {}
    virtual void EnableMainWindow(bool) {}
    virtual Rect MainWindowScreenRect() { return {}; }
    virtual Rect MainClientRect() { return {}; }
    // The MDI client's inside, where its children go (empty when the
    // window layer has none).
    virtual Rect MdiClientRect() { return {}; }
    virtual void CascadeChildren() {}
    virtual void TileChildren(bool /*horizontally*/) {}
    // The active MDI child gets the menu command (118-121).
    virtual void SendToActiveChild(int /*id*/) {}
    // Menu commands no entry takes: the MDI window list (ids from 25000).
    virtual void DefaultCommand(uint32_t /*first*/, const CommandParam&) {}
    virtual void SetCaption(std::string_view) {}
    virtual bool ViewExists(ViewKind) { return false; }
    virtual bool ViewMinimised(ViewKind) { return false; }
    virtual void MinimiseView(ViewKind) {}
    virtual void RepaintView(ViewKind) {}

    // Splash and About box.
    virtual void ShowSplash() {}
    virtual void DestroySplash() {}
    virtual void ShowAboutBox() {}
    // The KEYBIND dialog: true when it ended with Close.
    virtual bool RunKeyBindingDialog() { return false; }
    // The font and colour dialogs: true with the choice made.
    virtual bool ChooseFont(LogicalFont&, uint32_t& /*colour*/) { return false; }
    virtual bool ChooseColour(uint32_t& /*colour*/) { return false; }
    // A view font changed (a `FontSlot`): the views that use it take it.
    virtual void FontChanged(int /*slot*/) {}

    // Messages: every pending one (no waiting); a command file's pump; the
    // pump of a run (Escape raises the stop flag); waiting for a key.
    virtual void PumpMessages() {}
    virtual PumpOutcome PumpCommandFileMessages() { return PumpOutcome::None; }
    virtual bool IsEscapeDown() { return false; }
    virtual void PollStopRequest() {}
    virtual void WaitForKey() {}
    virtual void Sleep(long /*milliseconds*/) {}
    // Runs the message loop until the main window is gone or the loop is left.
    virtual void RunMessageLoop() {}
    // Leaves the message loop (the quit point takes over).
    virtual void QuitMessageLoop() {}
    // Ends the process at once with the status.
    virtual void ExitProcess(int status);
    // The time in whole seconds.
    virtual long long Seconds();
    // The message filter of the thread (F1 help in dialogs and menus, the
    // child menu bars' tracking).
    virtual void InstallMessageFilter() {}
    // Window classes: true when the class could be registered.
    virtual bool RegisterWindowClass(std::string_view) { return true; }
    virtual void UnregisterWindowClass(std::string_view) {}
    // Starts a command detached from the debugger; 32 or more when it started,
    // else a launch error code.
    virtual int LaunchCommand(std::string_view /*commandLine*/) { return 2; }
    // The help window at a page of the help and a place in it ("" its top).
    virtual void ShowHelpPage(std::string_view /*page*/, std::string_view /*anchor*/) {}

    // --- Views and dialogs of the other parts ------------------------------
    // Each is named as the part that builds it names it.
    virtual void InitExtensionInterface() {}
    virtual void SearchExtensionDir(std::string_view) {}
    virtual void SearchExtensionPath() {}
    virtual void CloseExtensions() {}
    virtual void InitMessageIcons() {}
    virtual void ReadPathSettings() {}
    virtual void CacheMenuHandles() {}
    // The extension interface's path list ([Options] ExtenPath), if any.
    virtual std::optional<std::string> ExtensionPath() { return std::nullopt; }
    virtual void InitMemoryDialogDefaults() {}
    virtual void FreeMemoryDialogDefaults() {}
    virtual void ShowStartFromDialog(int) {}
    virtual void LoadProgramDialog(int /*id*/, std::string_view /*file*/) {}
    virtual void SessionMenuCommand(int /*id*/, int /*session*/) {}
    virtual void ShowSegmentLoadDialog() {}
    virtual void OpenRecentFile(int /*id*/) {}
    virtual void ReloadProgram() {}
    virtual void ShowSearchWindow(long) {}
    // The list window "Map" with the text; false when it cannot be made.
    virtual bool ShowApplicationMapWindow(std::string_view /*text*/) { return true; }
    virtual void GoStepDialog(int /*id*/) {}
    virtual void TargetMenuCommand(uint32_t /*first*/, const CommandParam&) {}
    virtual void DataRefreshCommand(int /*id*/) {}
    virtual void ShowCommandWindow(bool) {}
    virtual void ToggleProjectBrowser() {}
    virtual void ShowRegisterWindow(bool) {}
    virtual void ShowStackWindow(bool) {}
    virtual void ShowDisassemblyWindow(bool) {}
    virtual void ToggleLocalsWindow() {}
    virtual void ToggleGlobalsWindow() {}
    virtual void ShowMonitorWindow(bool) {}
    virtual void OpenMemoryWindowDialog() {}
    virtual void OpenFunctionBrowserCommand(int /*id*/) {}
    virtual void EditSourcePath() {}
    virtual void ForgetFirstPaneFile() {}
    virtual void InsertEventBreakpoints(int) {}
    virtual void FileBrowserDialog() {}
    virtual void OpenEventsList() {}
    virtual void FunctionBrowserDialog() {}
    virtual void OpenSourceBrowserDialog() {}
    virtual void BuildProjectTrees(int) {}
    virtual void OpenVariablesBrowser(int /*id*/, int /*standardOrFull*/, int /*full*/) {}
    virtual void OpenFileBrowser() {}
    virtual void OpenFunctionBrowser() {}
    virtual void OpenSymbolBrowserDialog() {}
    virtual void OpenSymbolListWindow(int /*id*/) {}
    virtual void MonitorSelection() {}
    virtual void OpenBreakpointDialog(int /*id*/) {}
    virtual void CommandWindowCommand(uint32_t /*first*/, const CommandParam&) {}
    // Shows command output in the command window (one staging line at a time).
    virtual void WriteCommandText(std::string_view) {}
    virtual void ShowAvailableExtensions() {}
    virtual void ShowLoadedExtensions() {}
    virtual void EditExtensionPath() {}
    virtual void RepaintSourceViews() {}
    virtual void KivCodeMemUpdate(int) {}
    virtual void UpdateAllMemoryWindows(int) {}
    virtual void CloseSourceBrowsers(int) {}
    virtual void CloseVariablesBrowsers() {}
    // The source host and its panes at the rectangle (MDI client coordinates).
    virtual void CreateSourceWindow(const Rect&) {}
    virtual void CreateProjectBrowser() {}
    virtual void SetDefaultRadix(int /*id*/) {}
    virtual void EnableMemoryAddressMenus(bool) {}
    virtual void NotifyStatusFunctions(bool) {}
    virtual void UpdateSourceViews() {}
    // The Symbol Browser dialog, with the Select button when `selecting`;
    // true after Select.
    virtual bool RunSymbolDialog(bool /*selecting*/) { return false; }
    // The Function Browser dialog with its Select button ("FUNCSELECT"),
    // over the dialog open now; true after Select.
    virtual bool RunFunctionSelection() { return false; }
    // Adds the names to the combo box of that control number in a dialog of
    // the frame (then selects `select` when it is there); the number added,
    // 0 for a dialog or control that is not there.
    virtual int FillDialogCombo(void* /*dialog*/, int /*id*/, const std::vector<std::string>& /*names*/,
                                std::string_view /*select*/)
    {
        return 0;
    }
};

// The current window layer (a do-nothing one until one is set).
FrameUi& Ui();
void SetFrameUi(FrameUi* ui);

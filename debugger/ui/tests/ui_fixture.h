// The frame's models with a recording window layer, the frame's kernel
// services and a fake target, fresh for each test; settings in a scratch
// directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "debugger/kernel/kernel.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/testing/fake_target_layer.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/model/tool_bar.h"
#include "tests/support/scratch_dir.h"

// The outermost level of a type word: an array of, a pointer to.
constexpr uint32_t ARRAY_OF = LEVEL_ARRAY << 30;
// The level sits in the top two bits of the 32-bit word, leaving the lower 30 for the rest of the
// type.
constexpr uint32_t POINTER_TO = LEVEL_POINTER << 30;

// Records every call as one line of text; views exist as the calls make them.
class RecordingUi : public FrameUi {
public:
    // Tests compare these lines as whole strings, so the wording, the blanks and the 1 or 0 used
    // for a flag are a contract with them. A call is noted before its result is decided, so
    // refused calls appear too.
    std::vector<std::string> log;
    // Answers ViewExists. Within this class only the command, locals and globals window calls
    // change it; a test that needs another view to exist inserts it directly.
    std::set<ViewKind> views;
    // MinimiseView adds to this set and no call here removes from it, so a test that restores a
    // view has to erase the entry itself.
    std::set<ViewKind> minimised;
    // Command window output gathers here across calls and stays out of the log, so tests can check
    // the text however it was split into writes.
    std::string commandText;
    // Beeps are counted and leave no log line.
    int beeps = 0;
    // One shared answer for AskYesNo, ShowMessageDialog and RunKeyBindingDialog; a test whose
    // command asks twice gets the same reply both times unless it changes the flag in between.
    bool answerYes = false;
    // False plays the user cancelling the colour dialog; chooseFont does the same for the font
    // dialog.
    bool chooseColour = true;
    // Handed out by both the colour dialog and the font dialog.
    uint32_t chosenColour = 0x123456;
    bool chooseFont = true;
    LogicalFont chosenFont;
    bool mainWindow = false;
    // Makes CreateMainWindow fail after it has been noted, leaving mainWindow unchanged.
    bool createMainWindowFails = false;
    // Names listed here are refused by RegisterWindowClass; others succeed.
    std::set<std::string> failingClasses;
    // Fake time in ticks, 20 to the second. It moves only when Sleep is called or a test sets it,
    // so waiting loops finish without real delay.
    long long clock = 0;
    int modifiers = 0;
    Rect client{0, 0, 1000, 700};
    Rect mdi;  // the MDI client's inside; none by default

    void note(const std::string& line) { log.push_back(line); }
    // The log lines since the mark, and a new mark.
    std::vector<std::string> since(size_t& mark)
    {
        // The mark is an index into the log. With five lines and a mark of 3 the last two are
        // returned and the mark becomes 5, so a second call with nothing new gives an empty list.
        // A mark must not lie beyond the end of the log; after the log is cleared, start again
        // from 0.
        std::vector<std::string> lines(log.begin() + static_cast<long>(mark), log.end());
        mark = log.size();
        return lines;
    }

    void ShowMessageBox(BoxIcon, std::string_view title, std::string_view text) override
    {
        // The icon is not recorded, so a test cannot tell boxes apart by it.
        note("Box " + std::string(title) + ": " + std::string(text));
    }
    bool AskYesNo(std::string_view text) override
    {
        note("AskYesNo " + std::string(text));
        return answerYes;
    }
    int ShowMessageDialog(std::string_view title, std::string_view) override
    {
        // Only the title is noted. The yes answer is returned as 1 and the no answer as 0.
        note("MessageDialog " + std::string(title));
        return answerYes ? 1 : 0;
    }
    void Beep() override { ++beeps; }
    int ModifierState() override { return modifiers; }
    void SetCursorShape(CursorShape shape) override { note(shape == CursorShape::Busy ? "Cursor busy" : "Cursor arrow"); }
    void ShowStatusBar(bool on) override { note(on ? "ShowStatusBar 1" : "ShowStatusBar 0"); }
    void ShowToolBar(bool on) override { note(on ? "ShowToolBar 1" : "ShowToolBar 0"); }
    void ArrangeFrame(bool full) override { note(full ? "ArrangeFrame 1" : "ArrangeFrame 0"); }
    bool CreateMainWindow(const Rect&) override
    {
        note("CreateMainWindow");
        // The flag is tested after the note, so a failed attempt can still be seen in the log.
        if (createMainWindowFails)
            return false;
        mainWindow = true;
        return true;
    }
    void DestroyMainWindow() override
    {
        note("DestroyMainWindow");
        mainWindow = false;
    }
    bool MainWindowExists() override { return mainWindow; }
    void FocusMainWindow() override { note("FocusMainWindow"); }
    void MaximizeMainWindow() override { note("MaximizeMainWindow"); }
    void MinimizeMainWindow() override { note("MinimizeMainWindow"); }
    void CreateSourceWindow(const Rect& r) override
    {
        // The order is left, top, right, bottom: edges, not a width and height.
        note("CreateSourceWindow " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    void RequestClose() override { note("RequestClose"); }
    void EnableMainWindow(bool on) override { note(on ? "EnableMainWindow 1" : "EnableMainWindow 0"); }
    // Fixed screen edges, 1000 wide and 720 high, which do not follow changes to client or to
    // mainWindow.
    Rect MainWindowScreenRect() override { return {10, 20, 1010, 740}; }
    Rect MainClientRect() override { return client; }
    Rect MdiClientRect() override { return mdi; }
    void CascadeChildren() override { note("CascadeChildren"); }
    void TileChildren(bool h) override { note(h ? "TileChildren horizontal" : "TileChildren vertical"); }
    void SendToActiveChild(int id) override { note("SendToActiveChild " + std::to_string(id)); }
    // Just the first parameter is noted; the second is dropped here, as it is in TargetMenuCommand
    // and CommandWindowCommand.
    void DefaultCommand(uint32_t first, const CommandParam&) override { note("DefaultCommand " + std::to_string(first)); }
    bool ViewExists(ViewKind v) override { return views.count(v) != 0; }
    bool ViewMinimised(ViewKind v) override { return minimised.count(v) != 0; }
    void MinimiseView(ViewKind v) override
    {
        note("MinimiseView " + std::to_string(static_cast<int>(v)));
        // Leaves the set of existing views alone, so a view can count as minimised without
        // existing.
        minimised.insert(v);
    }
    void RepaintView(ViewKind v) override { note("RepaintView " + std::to_string(static_cast<int>(v))); }
    void ShowSplash() override { note("ShowSplash"); }
    void DestroySplash() override { note("DestroySplash"); }
    void ShowAboutBox() override { note("ShowAboutBox"); }
    bool RunKeyBindingDialog() override
    {
        note("RunKeyBindingDialog");
        return answerYes;
    }
    bool ChooseFont(LogicalFont& font, uint32_t& colour) override
    {
        // The face passed in is noted before it is overwritten, which lets a test check what the
        // dialog was opened with. On cancel both the font and the colour keep the caller's values.
        note("ChooseFont " + font.face);
        if (!chooseFont)
            return false;
        font = chosenFont;
        colour = chosenColour;
        return true;
    }
    bool ChooseColour(uint32_t& colour) override
    {
        // The colour passed in is written in decimal: 0x123456 appears as 1193046.
        note("ChooseColour " + std::to_string(colour));
        if (!chooseColour)
            return false;
        colour = chosenColour;
        return true;
    }
    void FontChanged(int slot) override { note("FontChanged " + std::to_string(slot)); }
    void PumpMessages() override { note("PumpMessages"); }
    void PollStopRequest() override { note("PollStopRequest"); }
    void WaitForKey() override { note("WaitForKey"); }
    void Sleep(long ms) override
    {
        note("Sleep " + std::to_string(ms));
        // Each sleep advances the clock by one tick whatever its length, so Sleep(1) and
        // Sleep(1000) count the same.
        clock += 1;
    }
    void RunMessageLoop() override { note("RunMessageLoop"); }
    void QuitMessageLoop() override { note("QuitMessageLoop"); }
    void ExitProcess(int status) override { note("ExitProcess " + std::to_string(status)); }
    // Whole seconds, rounded down: from a clock of zero, 19 sleeps still give 0, the twentieth
    // gives 1, and 39 still give 1.
    long long Seconds() override { return clock / 20; }
    void InstallMessageFilter() override { note("InstallMessageFilter"); }
    bool RegisterWindowClass(std::string_view name) override
    {
        note("RegisterWindowClass " + std::string(name));
        return failingClasses.count(std::string(name)) == 0;
    }
    void UnregisterWindowClass(std::string_view name) override { note("UnregisterWindowClass " + std::string(name)); }
    int LaunchCommand(std::string_view line) override
    {
        note("LaunchCommand " + std::string(line));
        // The same result comes back for each command line; a test sets launchResult to play
        // another outcome.
        return launchResult;
    }
    int launchResult = 33;
    // The selection dialogs: the name picked (none: Cancel), noted with the
    // dialog help id they ran under.
    std::string symbolPick, functionPick;
    bool RunSymbolDialog(bool selecting) override
    {
        // The help id is read during the call, so the line shows the context in force while the
        // dialog is up and not the one left afterwards.
        note("RunSymbolDialog " + std::to_string(selecting) + " help " + std::to_string(DialogHelpContext()));
        // The selection is replaced even when nothing was picked: an empty pick clears it and the
        // call returns false.
        SetBrowserSelection(symbolPick);
        return !symbolPick.empty();
    }
    bool RunFunctionSelection() override
    {
        note("RunFunctionSelection");
        // Works as in the symbol dialog, but from its own pick, so a test can accept one dialog
        // and cancel the other.
        SetBrowserSelection(functionPick);
        return !functionPick.empty();
    }
    void ShowHelpPage(std::string_view page, std::string_view anchor) override
    {
        note("ShowHelpPage " + std::string(page) + " " + std::string(anchor));
    }
    void InitExtensionInterface() override { note("InitExtensionInterface"); }
    void SearchExtensionDir(std::string_view dir) override { note("SearchExtensionDir " + std::string(dir)); }
    void SearchExtensionPath() override { note("SearchExtensionPath"); }
    void CloseExtensions() override { note("CloseExtensions"); }
    void ReadPathSettings() override { note("ReadPathSettings"); }
    void ShowStartFromDialog(int n) override { note("ShowStartFromDialog " + std::to_string(n)); }
    void LoadProgramDialog(int id, std::string_view file) override
    {
        // The file is added only when there is one, so a call without a file leaves no trailing
        // blank for tests to match.
        note("LoadProgramDialog " + std::to_string(id) + (file.empty() ? "" : " " + std::string(file)));
    }
    void SessionMenuCommand(int id, int s) override
    {
        note("SessionMenuCommand " + std::to_string(id) + " " + std::to_string(s));
    }
    void ShowSegmentLoadDialog() override { note("ShowSegmentLoadDialog"); }
    void OpenRecentFile(int id) override { note("OpenRecentFile " + std::to_string(id)); }
    void ReloadProgram() override { note("ReloadProgram"); }
    void ShowSearchWindow(long v) override { note("ShowSearchWindow " + std::to_string(v)); }
    bool ShowApplicationMapWindow(std::string_view text) override
    {
        // Notes the length of the map text and not its contents; a test that needs the wording
        // must get it elsewhere.
        note("ShowApplicationMapWindow " + std::to_string(text.size()));
        return true;
    }
    void GoStepDialog(int id) override { note("GoStepDialog " + std::to_string(id)); }
    void TargetMenuCommand(uint32_t first, const CommandParam&) override
    {
        note("TargetMenuCommand " + std::to_string(first));
    }
    void DataRefreshCommand(int id) override { note("DataRefreshCommand " + std::to_string(id)); }
    void ShowCommandWindow(bool on) override
    {
        note(on ? "ShowCommandWindow 1" : "ShowCommandWindow 0");
        // The view set follows the window, so a later ViewExists agrees with what was last shown
        // or hidden. Showing it twice is harmless because a set holds one entry.
        if (on)
            views.insert(ViewKind::Command);
        else
            views.erase(ViewKind::Command);
    }
    void WriteCommandText(std::string_view text) override { commandText += text; }
    void ToggleProjectBrowser() override { note("ToggleProjectBrowser"); }
    // Unlike the command window, this call and the stack, disassembly and monitor ones are only
    // noted and do not alter the view set.
    void ShowRegisterWindow(bool on) override { note(on ? "ShowRegisterWindow 1" : "ShowRegisterWindow 0"); }
    void ShowStackWindow(bool on) override { note(on ? "ShowStackWindow 1" : "ShowStackWindow 0"); }
    void ShowDisassemblyWindow(bool on) override
    {
        note(on ? "ShowDisassemblyWindow 1" : "ShowDisassemblyWindow 0");
    }
    void ToggleLocalsWindow() override { toggle("ToggleLocalsWindow", ViewKind::Locals); }
    void ToggleGlobalsWindow() override { toggle("ToggleGlobalsWindow", ViewKind::Globals); }
    // Erasing returns how many entries were removed. Zero means the view was absent, so it is
    // added; one means it was there and is now gone. Two calls in a row restore the starting
    // state.
    void toggle(const char* name, ViewKind v)
    {
        note(name);
        if (!views.erase(v))
            views.insert(v);
    }
    void ShowMonitorWindow(bool on) override { note(on ? "ShowMonitorWindow 1" : "ShowMonitorWindow 0"); }
    void OpenMemoryWindowDialog() override { note("OpenMemoryWindowDialog"); }
    void OpenFunctionBrowserCommand(int id) override { note("OpenFunctionBrowserCommand " + std::to_string(id)); }
    void EditSourcePath() override { note("EditSourcePath"); }
    void ForgetFirstPaneFile() override { note("ForgetFirstPaneFile"); }
    void InsertEventBreakpoints(int n) override { note("InsertEventBreakpoints " + std::to_string(n)); }
    void FileBrowserDialog() override { note("FileBrowserDialog"); }
    void OpenEventsList() override { note("OpenEventsList"); }
    void FunctionBrowserDialog() override { note("FunctionBrowserDialog"); }
    void OpenSourceBrowserDialog() override { note("OpenSourceBrowserDialog"); }
    void BuildProjectTrees(int n) override { note("BuildProjectTrees " + std::to_string(n)); }
    void OpenVariablesBrowser(int id, int a, int b) override
    {
        note("OpenVariablesBrowser " + std::to_string(id) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void OpenFileBrowser() override { note("OpenFileBrowser"); }
    void OpenFunctionBrowser() override { note("OpenFunctionBrowser"); }
    void OpenSymbolBrowserDialog() override { note("OpenSymbolBrowserDialog"); }
    void OpenSymbolListWindow(int id) override { note("OpenSymbolListWindow " + std::to_string(id)); }
    void MonitorSelection() override { note("MonitorSelection"); }
    void OpenBreakpointDialog(int id) override { note("OpenBreakpointDialog " + std::to_string(id)); }
    void CommandWindowCommand(uint32_t first, const CommandParam&) override
    {
        note("CommandWindowCommand " + std::to_string(first));
    }
    void ShowAvailableExtensions() override { note("ShowAvailableExtensions"); }
    void ShowLoadedExtensions() override { note("ShowLoadedExtensions"); }
    void EditExtensionPath() override { note("EditExtensionPath"); }
    void RepaintSourceViews() override { note("RepaintSourceViews"); }
    void KivCodeMemUpdate(int n) override { note("KivCodeMemUpdate " + std::to_string(n)); }
    void UpdateAllMemoryWindows(int n) override { note("UpdateAllMemoryWindows " + std::to_string(n)); }
    void SetDefaultRadix(int id) override { note("SetDefaultRadix " + std::to_string(id)); }
    void NotifyStatusFunctions(bool on) override { note(on ? "NotifyStatusFunctions 1" : "NotifyStatusFunctions 0"); }
};

// GoogleTest builds a new fixture object for each test, so the recorder's answers, views and
// counters start from their defaults. State kept outside the object does not, and has to be reset
// by hand in SetUp.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        // The window layer, the target bridge and the kernel services are registered as pointers
        // to this fixture's members, so TearDown has to withdraw them before the members are
        // destroyed.
        SetFrameUi(&ui);
        set_target_services(&bridge);
        SetKernelServices({&target, &TheFrameServices(), nullptr, &extensions});
        ResetKernel();
        ClearCommandFileErrorSeen();  // an earlier test's batch errors
        ResetFrameState();
        ResetDisplaySettings();
        ResetOutputRouting();
        ResetCursorState();
        ResetKeyBindings();
        // A program an earlier test loaded left its pane shown: the next
        // test's commands would follow the PC into a disassembly window.
        ResetSourceViews();
        // These objects outlive a single test, so assigning a default-built value wipes what the
        // previous test left in them.
        TheStatusBar() = StatusBar{};
        TheToolBar() = ToolBar{};
        TheFrameServices().windows = FrameWindows{};
        TheFrameServices().settings = FrameSettings{};
        LoadMainMenu();
        LoadPopupMenus();
        // Has to stay last: it drops lines noted during the set-up, so a test's log starts with
        // its own calls.
        ui.log.clear();
    }
    void TearDown() override
    {
        // The resets run while the services and the window layer are still registered, and the
        // pointers are withdrawn after them. A derived fixture with its own TearDown should call
        // this one, or the registered pointers outlive the objects.
        ResetOutputRouting();
        ResetKernel();
        SetKernelServices({});
        set_target_services(nullptr);
        SetFrameUi(nullptr);
    }
    // Whether the log holds the line.
    bool logged(const std::string& line) const
    {
        // The whole line has to match, including any numbers after the name: "OpenRecentFile"
        // alone does not find "OpenRecentFile 3".
        return std::find(ui.log.begin(), ui.log.end(), line) != ui.log.end();
    }
    // Reads the settings file from the scratch directory afresh on each call, so a test sees what
    // has been written up to that moment.
    std::string ini() const { return test_support::read_file(dir.file("KIVDEBUG.INI")); }
    // Puts a settings file in place in the test's own directory; call it before the code under
    // test reads its settings.
    void write_ini(const std::string& text) { dir.write("KIVDEBUG.INI", text); }

    // Declared first, so it is built before the other members and destroyed after them. SetUp
    // publishes its path as the debugger's home directory.
    test_support::ScratchDir dir{"vt-ui"};
    RecordingUi ui;
    // Reaches the kernel through SetKernelServices, while the bridge is registered separately
    // through set_target_services; a test changes the target's behaviour through this object.
    FakeTargetLayer target;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
};

/*
 * Connects the kernel to the debugger's windows. Two objects receive the kernel's calls, one for
 * output, sources, status, sessions and load progress, the other for the register, stack, memory,
 * monitor and variable views. Many methods only pass the call on to a free function or to Ui();
 * others combine several steps whose order matters, above all around a program load.
 * InstallFrameServices gives both objects to the kernel along with the target layer and the
 * extensions, and RemoveFrameServices withdraws them.
 */
#include "debugger/ui/model/sessions.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/model/stack_window.h"
#include "debugger/ui/model/variable_windows.h"
#include "debugger/ui/model/variables_browser_windows.h"
#include "debugger/ui/model/load_progress.h"
#include "debugger/ui/model/disassembly_window.h"
#include "debugger/ui/model/monitor_window.h"
#include "debugger/ui/model/aggregate_windows.h"
#include "debugger/ui/model/tool_bar.h"

#include "debugger/kernel/run_state.h"
#include "debugger/kernel/value_display.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/list_windows.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_files.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/startup.h"
#include "debugger/ui/model/status_bar.h"

namespace {
// Static storage keeps the addresses handed to the kernel valid until the program shuts down.
KivFrameServices frame_services;
KivDataViews data_views;
}  // namespace

// The leading :: selects the free function. Without it the name would resolve to the method
// itself, which would call itself without end. The same holds for the other wrappers that share a
// name with their function.
void KivFrameServices::WriteCommandOutput(std::string_view text) { ::WriteCommandOutput(text); }
void KivFrameServices::ShowErrorBox(std::string_view text) { ::ShowErrorBox(text); }
void KivFrameServices::ShowWarning(std::string_view text) { ShowWarningBox(text); }
void KivFrameServices::QuitDebugger() { ::QuitDebugger(); }
void KivFrameServices::ExitDebugger(int code) { ::ExitDebugger(code); }
void KivFrameServices::RunShellCommand(std::string_view command) { ::RunShellCommand(command); }
void KivFrameServices::UpdateSourceViews()
{
    ::UpdateSourceViews();
    Ui().UpdateSourceViews();
}

// Events show in two places, their own views and the marks in the disassembly, so both are redrawn
// on a change.
void KivFrameServices::EventsChanged()
{
    ShowEventViews();
    RepaintDisassemblyMarkers();
}

void KivFrameServices::SetSourcePath(std::optional<std::string_view> text) { ::SetSourcePath(text); }
// The line cache is emptied before the panes are created, since panes built first could be filled
// with lines of the old file. The variable windows are rebuilt last.
void KivFrameServices::CreateSourcePanes()
{
    // A program loaded: a file of the same name may now be another one.
    ResetSourceLineCache();
    ::CreateSourcePanes();
    // After a load: the Locals and Globals windows from the new program.
    RebuildVariableWindows(1);
}

// Zero is the value used when a load begins, and only then are the variable items and browsers
// dropped as well. With a nonzero value just the source browsers close.
void KivFrameServices::CloseSourceBrowsers(int all)
{
    ::CloseSourceBrowsers(all != 0);
    Ui().CloseSourceBrowsers(all);
    // A load begins: the variable trees let go of the old program's records.
    if (all == 0)
        ForgetVariableItems();
    // The variables browsers close before a load.
    if (all == 0)
        CloseVariablesBrowserWindows();
}

void KivFrameServices::CloseListWindows() { ::CloseListWindows(); }

void KivFrameServices::ClearSourcePosition()
{
    ClearSourcePositions();
    // The first main pane may not exist; the recorded positions are cleared all the same.
    if (SourceView* pane = MainPane(0))
        ClearSourceView(*pane);
}

// Sent as a menu command so that the shown flag, the menu tick and the tool bar button change
// together with the window. Its row has no refusal flag, so it works during a run too.
void KivFrameServices::ToggleDisassemblyWindow() { FrameCommand(MENU_DISASSEMBLY); }

void KivFrameServices::MaximizeMainWindow() { Ui().MaximizeMainWindow(); }
void KivFrameServices::MinimizeMainWindow() { Ui().MinimizeMainWindow(); }
void KivFrameServices::LeftStatus(std::string_view text) { ::LeftStatus(text); }
void KivFrameServices::RightStatus(std::string_view text) { ::RightStatus(text); }
void KivFrameServices::Pause(std::optional<long> milliseconds) { HandlePause(milliseconds); }

// A pending quit counts as Escape, so kernel work that polls this can end when the debugger is
// closing, with no key held down.
bool KivFrameServices::IsEscapeDown() { return TheFrame().quitRequested || Ui().IsEscapeDown(); }

PumpResult KivFrameServices::PumpCommandFileMessages()
{
    // Translates the UI's outcome into the kernel's own type; an outcome other than Escape or
    // Close becomes None.
    switch (Ui().PumpCommandFileMessages()) {
    case PumpOutcome::Escape: return PumpResult::Escape;
    case PumpOutcome::Close: return PumpResult::Close;
    default: return PumpResult::None;
    }
}

void KivFrameServices::UpdateRunState(bool running) { ::UpdateRunState(running, false); }

void KivFrameServices::CursorWait() { ::CursorWait(); }
void KivFrameServices::CursorStd() { ::CursorStd(); }

void KivFrameServices::ShowInformation(std::string_view caption, std::string_view text)
{
    Ui().ShowMessageBox(BoxIcon::Information, caption, text);
}

void KivFrameServices::WriteTraceLog(std::string_view text, bool newline) { ::WriteTraceLog(text, newline); }
void KivFrameServices::EnableBrowseMenu(bool enabled) { ::EnableBrowseMenu(enabled); }

void KivDataViews::PollStopRequest() { Ui().PollStopRequest(); }
// Passes the state straight to the UI. Unlike the menu's register command, it sets no shown flag,
// tick or button here.
void KivDataViews::ShowRegisterWindow(bool on) { Ui().ShowRegisterWindow(on); }
void KivDataViews::ShowStackWindow(bool on) { Ui().ShowStackWindow(on); }
void KivDataViews::PrintCallStack() { PrintCallStackText(); }
// The text passed in isn't used; the line is formatted anew at the time of painting.
void KivDataViews::PaintRegisterText(std::string_view) { ::PaintRegisterText(FormatRegisterLine(), false); }
void KivDataViews::PushCallFrame(int core) { ::PushCallFrame(core); }
void KivDataViews::PopCallFrame(int core) { ::PopCallFrame(core); }
void KivDataViews::AppendCallFrame(int core, FunctionFrame* frame) { ::AppendCallFrame(core, frame); }
void KivDataViews::ClearCallFrames() { ClearCallFrameList(); }
void KivDataViews::RefreshStackWindow(int reselect) { ::RefreshStackWindow(reselect); }
void KivDataViews::RefreshVariableViews()
{
    RefreshVariablesBrowsers();
    RefreshLocalsWindow();
    RefreshGlobalsWindow();
}
void KivDataViews::CreateStackPanes()
{
    // The window is shown first and filled afterwards, so the refresh finds it in place.
    Ui().ShowStackWindow(true);
    ::RefreshStackWindow(1);
}
void KivDataViews::ReopenRegisterWindow()
{
    // Same order as for the stack: shown, then painted with a freshly formatted line.
    Ui().ShowRegisterWindow(true);
    ::PaintRegisterText(FormatRegisterLine(), true);
}
void KivDataViews::KivCodeMemUpdate(int restart) { ::KivCodeMemUpdate(restart); }
void KivDataViews::KivDataMemUpdate(int restart) { ::KivDataMemUpdate(restart); }
// A null pointer from RealTimeMemoryWindow means that no such window exists.
bool KivDataViews::HasRealTimeMemoryWindow() { return RealTimeMemoryWindow() != nullptr; }
void KivDataViews::RefreshRealTimeMemoryWindow(int restart) { ::RefreshRealTimeMemoryWindow(restart); }
void KivDataViews::RepaintDisassemblyWindow() { RefreshDisassemblyWindow(); }
void KivDataViews::BuildProjectTrees(int build) { Ui().BuildProjectTrees(build); }
void KivDataViews::DestroyProjectTrees()
{
    // A program file is being loaded: the names of the one before it go.
    Ui().BuildProjectTrees(0);
    MemoryProgramChanged();
}
void KivDataViews::CreateDisassemblyPanes()
{
    // A new program: a pane per core, each starting afresh at its core's PC.
    ::CreateDisassemblyPanes();
}

// Sets the state it is given, where the menu command flips it. The int is reduced to a bool at
// each use, so 2 counts as shown just like 1.
void KivDataViews::ShowMonitorWindow(int on)
{
    TheFrame().monitorsShown = on != 0;
    Ui().ShowMonitorWindow(on != 0);
    CheckToolbarButton(MENU_MONITORS, on != 0);
    // Acts only on a difference: asking for an open tree to be shown compares true with true and
    // leaves it alone.
    if (TheMonitorTree().open != (on != 0))
        ShowMonitorTree(TheMonitorTree(), on != 0);
}
void KivDataViews::InsertMonitorItems(MonitorEntry& entry)
{
    // The entry goes into the tree before the refresh, so the redrawn tree already includes it.
    InsertMonitorItem(TheMonitorTree(), entry, nullptr);
    RefreshMonitorTree(TheMonitorTree());
}
void KivDataViews::DeleteMonitorItem(MonitorEntry& entry) { ::DeleteMonitorItem(TheMonitorTree(), entry); }
void KivDataViews::RefreshMonitors() { RefreshMonitorTree(TheMonitorTree()); }
bool KivDataViews::MonitorWindowOpen() { return TheMonitorTree().open; }
// Needs both an open window and at least one monitor; an open but empty window reports false.
bool KivDataViews::HasRealTimeMonitors() { return TheRtMonitorTree().open && !RtMonitors().empty(); }
void KivDataViews::RefreshRtMonitors() { RefreshMonitorTree(TheRtMonitorTree()); }
void KivDataViews::FreeRealTimeMonitors(int number) { ::FreeRealTimeMonitors(number); }
const char* KivDataViews::RealTimeMonitorCommand(const char* rest) { return ::RealTimeMonitorCommand(rest); }
void KivDataViews::ShowAggregateWindow(const ValueBlock& value, std::string_view text, int letter)
{
    ::ShowAggregateWindow(value, text, letter);
}
void KivDataViews::CloseAllAggregateWindows() { ::CloseAllAggregateWindows(); }
void KivDataViews::FreezeOrCloseAggregateWindows() { ::FreezeOrCloseAggregateWindows(); }

void InstallFrameServices(TargetLayer* target, Extensions* extensions)
{
    // The four members are filled by position, so their order has to match the struct. The target
    // and extensions pointers are passed on as they come, and the caller has to keep both objects
    // alive while the kernel can still use them.
    SetKernelServices({target, &frame_services, &data_views, extensions});
}

// Replaces the whole set with an empty one. Call it before the target layer or the extensions are
// destroyed, or the kernel would be left with dangling pointers.
void RemoveFrameServices() { SetKernelServices({}); }

// The same object the kernel is given, so calls made from the UI side and from the kernel run
// through the same methods.
KivFrameServices& TheFrameServices() { return frame_services; }

bool KivFrameServices::WriteSessionFile(const std::string& path, int session) { return ::WriteSessionFile(path, session); }
void KivFrameServices::ReadSessionFile(const std::string& path, int session) { ::ReadSessionFile(path, session); }

// The progress wrappers from here on keep no state of their own and pass calls on in the order
// they arrive, without checking that a progress display was opened first.
void KivFrameServices::ShowFileLoadProgress(bool open, std::string_view file) { ::ShowFileLoadProgress(open, file); }
void KivFrameServices::ShowDebugLoadProgress(bool open, uint32_t total) { ::ShowDebugLoadProgress(open, total); }
void KivFrameServices::ClearLoadProgress() { ::ClearLoadProgress(); }
void KivFrameServices::SetLoadProgressFile(std::string_view text) { ::SetLoadProgressFile(text); }
void KivFrameServices::SetLoadProgressItem(std::string_view text) { ::SetLoadProgressItem(text); }
void KivFrameServices::SetSegmentProgress(std::string_view name, uint32_t address, uint32_t size)
{
    ::SetSegmentProgress(name, address, size);
}
void KivFrameServices::AdvanceLoadProgress(uint32_t amount) { ::AdvanceLoadProgress(amount); }
void KivFrameServices::ShowLoadProgressStep(uint32_t amount) { ::ShowLoadProgressStep(amount); }
void KivFrameServices::ClearSegmentProgress() { ::ClearSegmentProgress(); }

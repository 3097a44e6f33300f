// The kernel's neighbours: the narrow interfaces through which the kernel
// reaches the target layer, the frame and text windows, the data windows and
// the extension interface. Each has a do-nothing default so that a missing
// neighbour never leaves the kernel with a null to call; the real
// implementations (and the recording fakes of the tests) derive from them
// and are made current with SetKernelServices.
//
// Nothing here throws; no exception crosses these calls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <string_view>

// The seven CPU registers exchanged with the pod, and PPAGE.
struct CpuRegisterSet {
    uint16_t pc = 0;
    uint16_t sp = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t ccr = 0;
    uint8_t a = 0;
    uint8_t b = 0;
    uint8_t ppage = 0;
};

struct FunctionRecord;

// The processor and target layer as the kernel uses it.
class TargetLayer {
public:
    virtual ~TargetLayer() = default;

    // Memory at a paged address. A read that the target refuses (it runs and
    // the address cannot be read in real time) returns false and leaves the
    // buffer as it was; a write returns false after a failed verification.
    virtual bool ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address);
    virtual bool WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address);

    // PC, SP, X, Y, CCR, A, B and PPAGE from the target; false when they
    // could not be read.
    virtual bool ReadCpuRegisters(CpuRegisterSet& registers);
    // PPAGE first, then PC, SP, X, Y, CCR, A, B.
    virtual bool WriteRegistersToTarget(const CpuRegisterSet& registers);
    // PPAGE from bits 16-23 and the PC from bits 0-15.
    virtual bool SetProgramCounter(uint32_t pagedAddress);
    // The page of the fixed area at 0xC000: 7 on the small chip models, else 0x3F.
    virtual int GetPageMask() { return 0x3F; }

    // Connection.
    virtual bool ConnectTarget() { return true; }
    virtual bool ConnectDialogLoop() { return false; }
    virtual void TargetConnectedHook() {}
    virtual void ShutdownTarget() {}

    // Program loading.
    virtual void BeginProgramLoad() {}
    virtual void EndProgramLoad() {}
    virtual void BeginObjectLoad() {}
    // The core the program being loaded was built for, told before the
    // load writes anything: true the CPU12X (an HCS12X program), false the
    // CPU12; none when the file does not say (S-records, raw images).
    virtual void NoteProgramCore(std::optional<bool> cpu12x) { (void)cpu12x; }
    // The chip's core is the CPU12X as far as the target knows it (the part
    // identification a load read, else the chip model): the core of code
    // whose file does not name one.
    virtual bool ChipCoreIsCpu12x() { return false; }
    virtual bool WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address)
    {
        return WriteTargetMemory(bytes, address);
    }
    virtual void ClearBreakpointTable() {}
    // Sets the load-write flag: the next WriteLoadMemory starts a new block
    // and runs its once-per-block preparation first.
    virtual void SetLoadWriteFlag() {}

    // Run control: resume until a stop (free 1) or step (free 0); the paged
    // PC after the halt. The target calls CancelExecution (run_engine.h)
    // when it halts at a stopping address entry, at an address it has no
    // entry for, or on the stop flag. The default target cannot run.
    virtual uint32_t SelectExecMode(int freeRunning);
    // One instruction (interrupts masked while MaskedStepRequested()); the
    // paged PC after it.
    virtual uint32_t StepOneInstruction();

    // The target breakpoint table. An entry is kind 't' (a statement),
    // BREAKPOINT_FURTHER_STATEMENT (another statement of a line whose first
    // one is in the table: it takes no comparator of the chip's breakpoint
    // module) or 'a' (an address, label or symbol event); a planted entry
    // may patch code memory. Adding an address that is in the table does
    // nothing.
    virtual void AddTargetBreakpoint(uint32_t address, bool planted, char kind, bool nonStopping)
    {
        (void)address, (void)planted, (void)kind, (void)nonStopping;
    }
    // Puts back every patched byte and empties the table.
    virtual void RemoveTargetBreakpoints() {}
    // Rebuilds the table from the kernel's enabled events; unless
    // `eventsOnly`, the entries, quits and starts of every active function
    // are added as comparison entries. The default walks the kernel's
    // tables (events.h) and calls AddTargetBreakpoint.
    virtual void InsertEventBreakpoints(int eventsOnly);
    // Adds the line starts of one function as comparison entries and marks
    // its lines planted.
    virtual void InsertFunctionLineBreakpoints(FunctionRecord& function);

    // The enabled events changed: the count of code events (the data events
    // beside it) is shown where the target shows it. 0 when there are more
    // code events than the target can stop at, else 1. The default target
    // shows nothing.
    virtual int ShowCodeEventCount(int codeEvents, int dataEvents)
    {
        (void)dataEvents;
        return codeEvents > 2 ? 0 : 1;
    }
};

// What the kernel reads of the frame: its window flags and its switches and
// settings. Owned by the frame, read and set by the kernel.
struct FrameWindows {
    bool running = false;               // the target runs
    bool registerWindowShown = false;
    bool disassemblyWindowShown = false;
    bool stackWindowShown = false;
    bool monitorCapture = false;        // structures print inline while set
    bool commandWindowCommand = false;  // a command typed in the command window runs
    // A line typed into the command window runs: its errors go to the
    // command output (after "#error: ") instead of a box, which would take
    // the keys typed ahead.
    bool typedCommand = false;
    bool sourceRepaintMark = false;
};

struct FrameSettings {
    bool quiet = false;         // -v: no echo of command-file lines, no load lines
    bool debugTrace = false;    // -z
    bool loadCode = true;       // a load writes the program to the target
    bool noDupFiles = false;    // NODUPFILES of section Options
    std::optional<std::string> entryText;   // the load dialog's entry point
    std::optional<std::string> searchPath;  // '|'-separated; none when unset
    // The entries of the search path the debugger put there itself for a
    // program (its directory), not the user.
    std::vector<std::string> programDirectories;
};

// The kind of a target breakpoint at a line's second or later statement.
constexpr char BREAKPOINT_FURTHER_STATEMENT = 'u';

struct FunctionFrame;
struct MonitorEntry;
struct ValueBlock;

// What a command file sees of the window messages between two lines.
enum class PumpResult { None, Escape, Close };

// The frame and text windows.
class FrameServices {
public:
    virtual ~FrameServices() = default;

    FrameWindows windows;
    FrameSettings settings;

    // The one destination of command output.
    virtual void WriteCommandOutput(std::string_view text);
    // An error shown to the user ("Error" box); `text` is the joined message.
    virtual void ShowErrorBox(std::string_view text);
    virtual void ShowWarning(std::string_view text);
    // Ends the debugger's session; the caller returns normally afterwards
    // (the quit flag of the dispatcher keeps later commands from refreshing).
    virtual void QuitDebugger() {}
    // Ends the process with the exit code (injectable for tests).
    virtual void ExitDebugger(int code);
    virtual void RunShellCommand(std::string_view command);
    // Every file the kernel opens by a user's name (command files, record,
    // redirection and `write` files) is opened here; "\\" in the path has
    // been read as "/". Null when it cannot be opened. A file opened for
    // reading only ("r", "rb") must be a regular file, told on what was
    // opened (opened without waiting, so a FIFO is never waited on): else it
    // is not opened and `refused`, when given, says its kind ("a FIFO" ...;
    // left empty otherwise).
    virtual std::FILE* OpenFile(const std::string& path, const char* mode, std::string* refused = nullptr);
    // Deletes a file named by the user (`remove`); false when it could not.
    virtual bool RemoveFile(const std::string& path);
    // Whether the kernel may write a user's output file of that name.
    virtual bool MayWriteFile(const std::string& path);
    // The search path: no text prints it, a text sets it (leading "|"
    // appends, trailing "|" prepends, else replaces).
    virtual void SetSourcePath(std::optional<std::string_view> text);
    virtual void UpdateSourceViews() {}
    // An event was made, changed or removed: the views that list or mark
    // the events show them anew.
    virtual void EventsChanged() {}
    // The target starts (true) or stopped running: the extensions' status
    // functions are told first, then the running flag, the run commands of
    // the menus greyed or enabled.
    virtual void UpdateRunState(bool running);
    virtual void ToggleDisassemblyWindow() { windows.disassemblyWindowShown = !windows.disassemblyWindowShown; }
    virtual void MaximizeMainWindow() {}
    virtual void MinimizeMainWindow() {}
    virtual void LeftStatus(std::string_view) {}
    virtual void RightStatus(std::string_view) {}
    virtual void CursorWait() {}
    virtual void CursorStd() {}
    // A task-modal information box.
    virtual void ShowInformation(std::string_view caption, std::string_view text);
    // A message box of several lines with a title (the exclamation icon).
    virtual void ShowMessageLines(std::string_view title, std::string_view text);
    // The trace log of the -z switch.
    virtual void WriteTraceLog(std::string_view text, bool newline);

    // The load progress dialogs; their cancel button calls SetLoadAbortFlag.
    virtual void ShowFileLoadProgress(bool, std::string_view) {}
    virtual void ShowDebugLoadProgress(bool, uint32_t) {}
    virtual void ClearLoadProgress() {}
    virtual void SetLoadProgressFile(std::string_view) {}
    virtual void SetLoadProgressItem(std::string_view) {}
    virtual void SetSegmentProgress(std::string_view, uint32_t, uint32_t) {}
    virtual void AdvanceLoadProgress(uint32_t) {}
    virtual void ShowLoadProgressStep(uint32_t) {}
    virtual void ClearSegmentProgress() {}

    // The windows that follow the loaded program.
    virtual void CloseSourceBrowsers(int) {}
    virtual void CloseListWindows() {}
    virtual void CreateSourcePanes() {}
    virtual void EnableBrowseMenu(bool) {}
    // Forgets the source panes' position (a load that stopped away from code).
    virtual void ClearSourcePosition() {}
    // `pause`: sleep that many milliseconds, or wait for a key without one.
    virtual void Pause(std::optional<long> milliseconds);
    // Command files: whether Escape is held down now, and the messages
    // pending between two lines.
    virtual bool IsEscapeDown() { return false; }
    virtual PumpResult PumpCommandFileMessages() { return PumpResult::None; }

    // The variables browsers: kind 630 the current function's, 631 the
    // current file's, others the application's; options "&" and "p". A
    // browser of that kind that is open stays as it is.
    virtual void OpenVariablesBrowser(int kind, FunctionFrame* frame, std::string_view options)
    {
        (void)kind, (void)frame, (void)options;
    }
    // Sessions and layouts (session 1, layout 0): written anew (false when
    // the file could not be written whole; it then keeps what it held), or
    // read (a session first loads its program and sets its search path). A
    // frame that keeps none says so here: the commands then refuse and
    // leave an existing file as it is.
    virtual bool KeepsSessionFiles() { return false; }
    virtual bool WriteSessionFile(const std::string& path, int session)
    {
        (void)path, (void)session;
        return false;
    }
    virtual void ReadSessionFile(const std::string& path, int session) { (void)path, (void)session; }
};

// The data windows and browsers.
class DataViews {
public:
    virtual ~DataViews() = default;
    // Handles pending window messages; Escape or OK sets the stop flag
    // (RequestStop of the run engine).
    virtual void PollStopRequest() {}
    virtual void PaintRegisterText(std::string_view) {}
    virtual void ShowRegisterWindow(bool) {}
    virtual void ShowStackWindow(bool) {}
    virtual void RefreshStackWindow(int) {}
    virtual void PrintCallStack() {}
    virtual void ClearCallFrames() {}
    // The windows that follow the loaded program.
    virtual void BuildProjectTrees(int) {}
    virtual void DestroyProjectTrees() {}
    virtual void CloseAllAggregateWindows() {}
    virtual void FreeRealTimeMonitors(int) {}
    virtual void KivCodeMemUpdate(int) {}
    virtual void KivDataMemUpdate(int) {}
    virtual void CreateDisassemblyPanes() {}
    virtual void CreateStackPanes() {}
    virtual void ReopenRegisterWindow() {}
    virtual void RepaintDisassemblyWindow() {}

    // The stack window's frame list follows the kernel's frame stack.
    virtual void PushCallFrame(int core) { (void)core; }
    virtual void PopCallFrame(int core) { (void)core; }
    virtual void AppendCallFrame(int core, FunctionFrame* frame) { (void)core, (void)frame; }
    // A structure, union or array window for an evaluated value.
    virtual void ShowAggregateWindow(const ValueBlock& value, std::string_view text, int letter)
    {
        (void)value, (void)text, (void)letter;
    }
    // The Monitors window: open it showing every monitor, insert or delete
    // one monitor's item, re-evaluate and redisplay every monitor while it
    // is open. MonitorWindowOpen is the window's flag.
    virtual void ShowMonitorWindow(int) {}
    virtual void InsertMonitorItems(MonitorEntry&) {}
    virtual void DeleteMonitorItem(MonitorEntry&) {}
    virtual void RefreshMonitors() {}
    virtual bool MonitorWindowOpen() { return false; }
    // The variables browsers and the Locals and Globals windows.
    virtual void RefreshVariableViews() {}
    // The real-time monitors and the real-time memory window.
    virtual bool HasRealTimeMonitors() { return false; }
    virtual void RefreshRtMonitors() {}
    virtual bool HasRealTimeMemoryWindow() { return false; }
    virtual void RefreshRealTimeMemoryWindow(int) {}
    // At each stop: aggregate windows close, or freeze when so set.
    virtual void FreezeOrCloseAggregateWindows() {}
    // The `rmonit` command of the real-time monitors: the unread rest, or
    // null when no window layer keeps them.
    virtual const char* RealTimeMonitorCommand(const char* rest)
    {
        (void)rest;
        return nullptr;
    }
};

// The extension interface.
class Extensions {
public:
    virtual ~Extensions() = default;
    // True when the text began with a loaded extension's command name and
    // went to that extension.
    virtual bool RunExtensionCommand(std::string_view) { return false; }
    // True while an extension's ExecKivCommand captures the error text: the
    // text becomes that call's result.
    virtual bool CaptureErrorText(std::string_view) { return false; }
    virtual void StartTargetCode() {}
    virtual void StopExecution();
    virtual void CommandDisplay(int show) { (void)show; }
    virtual void NotifyLoadFunctions(std::string_view, int) {}
    virtual void NotifyUpdateFunctions(int) {}
    virtual void NotifyEventFunctions(int) {}
    // The target starts (1) or stopped (0) running.
    virtual void NotifyStatusFunctions(int) {}
    // A session file was read (1) or written (0); never for layouts.
    virtual void NotifySessionFunctions(std::string_view, int) {}
};

struct KernelServices {
    TargetLayer* target = nullptr;
    FrameServices* frame = nullptr;
    DataViews* views = nullptr;
    Extensions* extensions = nullptr;
};

// Makes the given neighbours current; a null member stands for the default.
void SetKernelServices(const KernelServices& services);
TargetLayer& Target();
FrameServices& Frame();
DataViews& Views();
Extensions& Ext();

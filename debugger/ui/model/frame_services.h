// The frame as the kernel sees it: the kernel's `FrameServices` (command
// output, boxes, quitting, the shell, `pause`, the command files' pump) and
// the message pump of its `DataViews`, routed to the frame's modules.
#pragma once

#include "debugger/kernel/services.h"

class KivFrameServices : public FrameServices {
public:
    void WriteCommandOutput(std::string_view text) override;
    void ShowErrorBox(std::string_view text) override;
    void ShowWarning(std::string_view text) override;
    void QuitDebugger() override;
    void ExitDebugger(int code) override;
    void RunShellCommand(std::string_view command) override;
    void UpdateSourceViews() override;
    void EventsChanged() override;
    void SetSourcePath(std::optional<std::string_view> text) override;
    void CreateSourcePanes() override;
    void CloseSourceBrowsers(int all) override;
    void CloseListWindows() override;
    void ClearSourcePosition() override;
    void ToggleDisassemblyWindow() override;
    void MaximizeMainWindow() override;
    void MinimizeMainWindow() override;
    void LeftStatus(std::string_view text) override;
    void RightStatus(std::string_view text) override;
    void Pause(std::optional<long> milliseconds) override;
    bool IsEscapeDown() override;
    PumpResult PumpCommandFileMessages() override;
    // The menus and the tool bar follow the target's run state.
    void UpdateRunState(bool running) override;

    void CursorWait() override;
    void CursorStd() override;
    void ShowInformation(std::string_view caption, std::string_view text) override;
    void WriteTraceLog(std::string_view text, bool newline) override;
    void EnableBrowseMenu(bool enabled) override;
    bool KeepsSessionFiles() override { return true; }
    bool WriteSessionFile(const std::string& path, int session) override;
    void ReadSessionFile(const std::string& path, int session) override;
    // The load progress dialogs.
    void ShowFileLoadProgress(bool open, std::string_view file) override;
    void ShowDebugLoadProgress(bool open, uint32_t total) override;
    void ClearLoadProgress() override;
    void SetLoadProgressFile(std::string_view text) override;
    void SetLoadProgressItem(std::string_view text) override;
    void SetSegmentProgress(std::string_view name, uint32_t address, uint32_t size) override;
    void AdvanceLoadProgress(uint32_t amount) override;
    void ShowLoadProgressStep(uint32_t amount) override;
    void ClearSegmentProgress() override;
};

class KivDataViews : public DataViews {
public:
    void PollStopRequest() override;
    void ShowRegisterWindow(bool on) override;
    void ShowStackWindow(bool on) override;
    // The call stack as text in the command output (the stack window's
    // list does not exist yet).
    void PrintCallStack() override;
    // The register window paints its own nine-line text.
    void PaintRegisterText(std::string_view text) override;
    // The stack window's frame list and its refresh.
    void PushCallFrame(int core) override;
    void PopCallFrame(int core) override;
    void AppendCallFrame(int core, FunctionFrame* frame) override;
    void ClearCallFrames() override;
    void RefreshStackWindow(int reselect) override;
    // The Locals and Globals windows after a stop.
    void RefreshVariableViews() override;
    // After a load: the stack and register windows that were shown.
    void CreateStackPanes() override;
    void ReopenRegisterWindow() override;
    // The memory windows.
    void KivCodeMemUpdate(int restart) override;
    void KivDataMemUpdate(int restart) override;
    bool HasRealTimeMemoryWindow() override;
    void RefreshRealTimeMemoryWindow(int restart) override;
    // The disassembly window follows the PC after every stop and load.
    void RepaintDisassemblyWindow() override;
    void CreateDisassemblyPanes() override;
    // The project browser's trees follow the loaded program.
    void BuildProjectTrees(int build) override;
    void DestroyProjectTrees() override;
    // The Monitors window and the real-time monitors.
    void ShowMonitorWindow(int on) override;
    void InsertMonitorItems(MonitorEntry& entry) override;
    void DeleteMonitorItem(MonitorEntry& entry) override;
    void RefreshMonitors() override;
    bool MonitorWindowOpen() override;
    bool HasRealTimeMonitors() override;
    void RefreshRtMonitors() override;
    void FreeRealTimeMonitors(int number) override;
    const char* RealTimeMonitorCommand(const char* rest) override;
    // The aggregate windows.
    void ShowAggregateWindow(const ValueBlock& value, std::string_view text, int letter) override;
    void CloseAllAggregateWindows() override;
    void FreezeOrCloseAggregateWindows() override;
};

// The frame's kernel neighbours, made current with the given target layer
// (and extensions, none for the default).
void InstallFrameServices(TargetLayer* target, Extensions* extensions = nullptr);
void RemoveFrameServices();
KivFrameServices& TheFrameServices();

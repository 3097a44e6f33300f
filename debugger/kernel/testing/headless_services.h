// Headless neighbours of the kernel: a frame, data views and extensions
// with no display. They record what the kernel asks of them, so tests can
// check it, and they route command output the way the frame does (capture
// buffers first; nothing while the command window is closed and AUTOCMD is
// off; else the command window and the redirection file).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "debugger/kernel/services.h"

class HeadlessFrame : public FrameServices {
public:
    // The command window's text.
    std::string output;
    // Also copied here as it is written (the console harness's stdout).
    std::FILE* echo = nullptr;
    // Error boxes, each the joined text; shown inline in the output as
    // "[Error] " and the text when boxesInline is set.
    std::vector<std::string> errorBoxes;
    bool boxesInline = true;
    std::vector<std::string> warnings;

    // Capture buffers, in the order they are tried.
    std::optional<std::string> monitorCapture, stackCapture, generalCapture;
    bool commandWindowOpen = true;
    bool autocmd = false;

    // What the kernel asked for.
    int sourceViewUpdates = 0;
    int quitRequests = 0;
    std::vector<int> exitCodes;
    std::vector<std::string> shellCommands;
    std::vector<std::optional<long>> pauses;
    int maximizes = 0, minimizes = 0;

    // Command-file messages: Escape held down, and the results the pump
    // gives, one per call (None when the list is empty).
    bool escapeDown = false;
    std::deque<PumpResult> pumpResults;
    // Refuse to open any path that is not a plain name in the current
    // directory (the fuzz target's sandbox).
    bool plainNamesOnly = false;
    // Called with the path of each file the kernel opens, just before it is
    // opened (a test changes what the name is after the kernel looked at it).
    std::function<void(const std::string&)> beforeOpen;

    // Load progress: the advances made, and the advance (1-based) at which
    // the user presses the progress dialog's cancel button (0: never).
    int progressAdvances = 0;
    int cancelAtAdvance = 0;
    // Information boxes and multi-line message boxes, as "caption: text".
    std::vector<std::string> informationBoxes;
    std::vector<std::string> traceLog;
    // The variables browsers opened ("kind options function"); a browser of
    // a kind that is open stays as it is.
    std::vector<std::string> variableBrowsers;
    // Sessions and layouts written and read ("w path 1", "r path 0").
    std::vector<std::string> sessionFiles;

    void WriteCommandOutput(std::string_view text) override;
    void ShowErrorBox(std::string_view text) override;
    void ShowWarning(std::string_view text) override;
    void QuitDebugger() override { ++quitRequests; }
    void ExitDebugger(int code) override { exitCodes.push_back(code); }
    void RunShellCommand(std::string_view command) override { shellCommands.emplace_back(command); }
    std::FILE* OpenFile(const std::string& path, const char* mode, std::string* refused = nullptr) override;
    bool MayWriteFile(const std::string& path) override;
    bool RemoveFile(const std::string& path) override;
    void UpdateSourceViews() override { ++sourceViewUpdates; }
    // The texts of the status bar's first part, in order.
    std::vector<std::string> leftStatus;
    void LeftStatus(std::string_view text) override { leftStatus.emplace_back(text); }
    void MaximizeMainWindow() override { ++maximizes; }
    void MinimizeMainWindow() override { ++minimizes; }
    void Pause(std::optional<long> milliseconds) override { pauses.push_back(milliseconds); }
    // A quit or an exit request ends the command files as the session's end does.
    bool IsEscapeDown() override { return escapeDown || quitRequests > 0 || !exitCodes.empty(); }
    void AdvanceLoadProgress(uint32_t) override;
    void ShowInformation(std::string_view caption, std::string_view text) override;
    void WriteTraceLog(std::string_view text, bool newline) override;
    PumpResult PumpCommandFileMessages() override;
    // Told when a run or step starts (true) and when it has ended.
    std::function<void(bool)> onRunState;
    void UpdateRunState(bool running) override
    {
        FrameServices::UpdateRunState(running);
        if (onRunState)
            onRunState(running);
    }
    void OpenVariablesBrowser(int kind, FunctionFrame* frame, std::string_view options) override;
    bool WriteSessionFile(const std::string& path, int session) override;
    void ReadSessionFile(const std::string& path, int session) override;
};

class HeadlessViews : public DataViews {
public:
    int polls = 0;
    // Raise the stop flag at this poll (0: never): Escape pressed meanwhile.
    int stopAtPoll = 0;
    // Raise it at every multiple of this count (0: never).
    int stopEveryPolls = 0;
    std::function<void(int)> onPoll;
    std::vector<std::string> registerPaints;
    std::vector<bool> registerWindowShows, stackWindowShows;
    int callStackPrints = 0;

    void PollStopRequest() override;
    void PaintRegisterText(std::string_view text) override { registerPaints.emplace_back(text); }
    void ShowRegisterWindow(bool on) override { registerWindowShows.push_back(on); }
    void ShowStackWindow(bool on) override { stackWindowShows.push_back(on); }
    // The kernel's text of the call chain.
    void PrintCallStack() override;
};

class HeadlessExtensions : public Extensions {
public:
    // Command names of loaded extensions (compared case-sensitively over
    // the name's length), and the texts each received.
    std::vector<std::string> commandNames;
    std::vector<std::string> commandsRun;
    // While set, errors become the captured text instead of a box.
    bool capturing = false;
    std::string capturedError;
    int targetStarts = 0;
    std::vector<int> commandDisplays;
    // The load functions' calls: the file name, a blank and 0 or 1.
    std::vector<std::string> loadNotifications;

    bool RunExtensionCommand(std::string_view text) override;
    bool CaptureErrorText(std::string_view text) override;
    void StartTargetCode() override { ++targetStarts; }
    void StopExecution() override;
    void CommandDisplay(int show) override { commandDisplays.push_back(show); }
    void NotifyLoadFunctions(std::string_view name, int code) override
    {
        loadNotifications.push_back(std::string(name) + " " + std::to_string(code));
    }
};

// The extension interface as the kernel sees it: the command hook, the
// capture of error messages while an extension's command runs, the run
// started for an extension, and the notifications.
#pragma once

#include <optional>
#include <string>

#include "debugger/kernel/services.h"

class KivExtensions : public Extensions {
public:
    bool RunExtensionCommand(std::string_view text) override;
    bool CaptureErrorText(std::string_view text) override;
    void StartTargetCode() override;
    void StopExecution() override;
    void CommandDisplay(int show) override;
    void NotifyLoadFunctions(std::string_view fileName, int phase) override;
    void NotifyUpdateFunctions(int whatChanged) override;
    void NotifyEventFunctions(int eventNumber) override;
    void NotifyStatusFunctions(int running) override;
    void NotifySessionFunctions(std::string_view fileName, int phase) override;
};
KivExtensions& TheKivExtensions();

// The capture of ExecKivCommand: while active, error messages become the
// kept text (the last one of the command) instead of a box.
struct CommandCapture {
    bool active = false;
    std::optional<std::string> error;
};
CommandCapture& TheCommandCapture();

// StartTargetCode: "go" is posted to the GUI thread; a run is pending from
// then until it ended, and no second one is posted meanwhile.
void StartTargetRun();
bool TargetRunPending();

// The command window shown (1) or closed (0) when that changes its state.
void ShowCommandWindowState(int show);

// The pending-interrupt mask the target layer takes its interrupts from,
// and the flag the hardware-breakpoint dialogs set.
uint32_t* PendingInterruptMask();
void MarkPendingInterrupt(uint32_t vectorAddress);
int FindPendingInterrupt(const uint32_t* mask);
void ClearPendingInterrupt(int number, uint32_t* mask);
bool& BreakpointsChangedFlag();

// Every state of the API modules back to the start (tests).
void ResetExtensionApiState();

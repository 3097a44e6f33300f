/*
 * Connects the kernel to the extension code: the KivExtensions methods forward its commands and
 * notifications, and free functions hold the state shared with the extension API. That state
 * covers the error capture, a pending target run, the pending interrupt mask and the breakpoint
 * flag, and ResetExtensionApiState clears it together with the frame API's own.
 */
#include "debugger/ext/kernel_link.h"

#include "debugger/ext/ext_windows.h"
#include "debugger/ext/extension_loader.h"
#include "debugger/ext/notifiers.h"
#include "debugger/ext/kernel_calls.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/frame_ui.h"

namespace {
KivExtensions extensions;
CommandCapture capture;
bool run_pending = false;
uint32_t pending_mask[4] = {};
bool breakpoints_changed = false;
}  // namespace

KivExtensions& TheKivExtensions() { return extensions; }
CommandCapture& TheCommandCapture() { return capture; }

// The leading :: selects the loader's function; without it the method would call itself.
bool KivExtensions::RunExtensionCommand(std::string_view text) { return ::RunExtensionCommand(text); }

bool KivExtensions::CaptureErrorText(std::string_view text)
{
    // Text is taken only while a capture is active, and a later error replaces an earlier one.
    if (!capture.active)
        return false;
    capture.error = std::string(text);
    return true;
}

void KivExtensions::StartTargetCode() { StartTargetRun(); }
void KivExtensions::StopExecution() { Extensions::StopExecution(); }
void KivExtensions::CommandDisplay(int show) { ShowCommandWindowState(show); }

void KivExtensions::NotifyLoadFunctions(std::string_view fileName, int phase)
{
    ::NotifyLoadFunctions(std::string(fileName), phase);
}
void KivExtensions::NotifyUpdateFunctions(int whatChanged) { ::NotifyUpdateFunctions(whatChanged); }
void KivExtensions::NotifyEventFunctions(int eventNumber) { ::NotifyEventFunctions(eventNumber); }
void KivExtensions::NotifyStatusFunctions(int running) { ::NotifyStatusFunctions(running); }
void KivExtensions::NotifySessionFunctions(std::string_view fileName, int phase)
{
    ::NotifySessionFunctions(std::string(fileName), phase);
}

void StartTargetRun()
{
    if (run_pending || Frame().windows.running)
        return;
    run_pending = true;
    // The target may have started before the posted work runs, so running is tested again. The
    // pending flag drops after the command returns, so requests made meanwhile are ignored.
    ExtWindows().PostToGuiThread([] {
        if (!Frame().windows.running)
            RunDebuggerCommand("go", 1);
        run_pending = false;
    });
}

bool TargetRunPending() { return run_pending; }

void ShowCommandWindowState(int show)
{
    FrameState& frame = TheFrame();
    if ((show != 0) == frame.commandWindowShown)
        return;
    frame.commandWindowShown = show != 0;
    Ui().ShowCommandWindow(show != 0);
}

uint32_t* PendingInterruptMask() { return pending_mask; }

void MarkPendingInterrupt(uint32_t vectorAddress)
{
    if (vectorAddress < 0xFF00 || vectorAddress > 0xFFFE || (vectorAddress & 1) != 0)
        return;
    // Vectors are two bytes apart, counted down from the top: 0xFFFE is bit 0, 0xFFBE is bit 32
    // (word 1, bit 0) and 0xFF00 is bit 127.
    uint32_t bit = (0xFFFE - vectorAddress) / 2;
    pending_mask[bit / 32] |= 1u << (bit % 32);
}

int FindPendingInterrupt(const uint32_t* mask)
{
    if (mask == nullptr)
        return 0;
    // The lowest bit, hence the highest vector address, is found first. Numbers start at 1 because
    // 0 means none.
    for (int bit = 0; bit < 128; ++bit)
        if ((mask[bit / 32] & (1u << (bit % 32))) != 0)
            return bit + 1;
    return 0;
}

void ClearPendingInterrupt(int number, uint32_t* mask)
{
    if (mask == nullptr || number < 1 || number > 128)
        return;
    // Undoes the offset of FindPendingInterrupt: number 33 clears word 1, bit 0.
    mask[(number - 1) / 32] &= ~(1u << ((number - 1) % 32));
}

bool& BreakpointsChangedFlag() { return breakpoints_changed; }

void ResetExtensionApiState();  // api_frame.cpp resets its counters through ResetFrameApiState
void ResetFrameApiState();

void ResetExtensionApiState()
{
    capture = {};
    run_pending = false;
    for (uint32_t& word : pending_mask)
        word = 0;
    breakpoints_changed = false;
    ResetFrameApiState();
}

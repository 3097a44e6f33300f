/*
 * Routes printed text into one of three fixed in-memory areas or on to the command window and the
 * redirection. An area collects text between its begin and end calls; ending only clears the
 * active flag, so the text stays readable until the next rewind. Callers get pointers into these
 * static buffers, so a later capture overwrites what they point at. The trace log is separate and
 * opens on first use.
 */
#include "debugger/ui/model/output_routing.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/frame_ui.h"

namespace {

struct CaptureArea {
    std::array<char, CAPTURE_AREA_SIZE> bytes{};
    bool active = false;
    size_t position = 0;

    void rewind()
    {
        position = 0;
        bytes[0] = '\0';
    }
    // Appends what fits before the last byte, then a NUL.
    void append(std::string_view text)
    {
        size_t room = CAPTURE_AREA_SIZE - 1 - position;
        // position never passes CAPTURE_AREA_SIZE - 1, so room cannot wrap below zero; at a full
        // area n is 0 and the text is dropped.
        size_t n = text.size() < room ? text.size() : room;
        std::memcpy(bytes.data() + position, text.data(), n);
        position += n;
        bytes[position] = '\0';
    }
};

CaptureArea monitor_area, stack_area, general_area;
std::FILE* trace_file = nullptr;

CaptureArea& area(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Monitor: return monitor_area;
    case CaptureKind::Stack: return stack_area;
    default: return general_area;
    }
}

}  // namespace

// On a rewound area position goes from 0 to 1 and the text starts at byte 1; after "abc" position
// is 4 and the next text starts at 5. In a full area position stays on the last byte and the
// result is an empty string.
const char* WinitFakeIo()
{
    CaptureArea& g = general_area;
    g.active = true;
    g.bytes[g.position] = '\0';
    if (g.position + 1 < CAPTURE_AREA_SIZE)
        ++g.position;
    g.bytes[g.position] = '\0';
    return g.bytes.data() + g.position;
}

void WinSetFakeIo() { general_area.rewind(); }
void WinStopFakeIo() { general_area.active = false; }

const char* BeginMonitorCapture()
{
    monitor_area.active = true;
    monitor_area.rewind();
    Frame().windows.monitorCapture = true;
    return monitor_area.bytes.data();
}

const char* BeginStackCapture()
{
    stack_area.active = true;
    stack_area.rewind();
    return stack_area.bytes.data();
}

void EndMonitorCapture()
{
    monitor_area.active = false;
    Frame().windows.monitorCapture = false;
}

void EndStackCapture() { stack_area.active = false; }

void WriteCommandOutput(std::string_view text)
{
    // The order decides: a monitor capture takes the text even while a general capture is active,
    // and captured text reaches neither the window nor the redirection.
    for (CaptureArea* a : {&monitor_area, &stack_area, &general_area})
        if (a->active) {
            a->append(text);
            return;
        }
    // With no command window and autocmd off, the text is dropped before the redirection too.
    if (!Ui().ViewExists(ViewKind::Command)) {
        if (!TheFrame().autocmd)
            return;
        FrameCommand(MENU_COMMAND_WINDOW);
    }
    // The staging line: pieces of at most its size less the NUL.
    for (size_t at = 0; at < text.size(); at += STAGING_LINE_SIZE - 1)
        Ui().WriteCommandText(text.substr(at, STAGING_LINE_SIZE - 1));
    // The redirection gets the text whole; only the window sees pieces, for example 2500 bytes as
    // 1023, 1023 and 454.
    WriteRedirectedOutput(text);
}

void WriteTraceLog(std::string_view text, bool newline)
{
    if (trace_file == nullptr) {
        trace_file = std::fopen("KIV.LOG", "w");
        if (trace_file == nullptr) {
            PrintError({"CAN't OPEN/CREATE KIV.LOG"});
            Frame().ExitDebugger(EXIT_FAILURE_STATUS);
            return;
        }
    }
    std::fwrite(text.data(), 1, text.size(), trace_file);
    if (newline)
        std::fputc('\n', trace_file);
    // Flushed on every call, so the log is complete on disk even if the debugger dies.
    std::fflush(trace_file);
}

const char* CaptureAreaStart(CaptureKind kind) { return area(kind).bytes.data(); }
size_t CaptureAreaPosition(CaptureKind kind) { return area(kind).position; }
bool CaptureAreaActive(CaptureKind kind) { return area(kind).active; }

void ResetOutputRouting()
{
    for (CaptureArea* a : {&monitor_area, &stack_area, &general_area}) {
        a->active = false;
        a->rewind();
    }
    if (trace_file != nullptr)
        std::fclose(trace_file);
    trace_file = nullptr;
}

/*
 * Runs command lines and resets or reads frame state for the fixture through plain forwarding
 * calls, and flattens the open memory windows into one string that a test can compare whole.
 */
#include <cstdio>
#include <string>

#include "debugger/kernel/dispatch.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/output_routing.h"

void RunLine(const std::string& line) { RunCommandLine(line.c_str(), 1); }
void ResetFrameOutput() { ResetOutputRouting(); }
std::string GeneralCaptureText() { return CaptureAreaStart(CaptureKind::General); }
void ResetFrameMemoryWindows() { ResetMemoryWindows(); }

std::string MemoryWindowsText()
{
    std::string text;
    char line[96];
    for (const MemoryWindowState* w : MemoryWindows()) {
        // An entry is cut at 95 characters, so a long title can lose its end and the closing
        // semicolon.
        std::snprintf(line, sizeof line, "%c %x %d %d %d %s;", w->kind == MEMORY_CODE ? 'C' : 'D', w->firstAddress,
                      w->unitSize, w->format, w->showAscii, w->title.c_str());
        text += line;
    }
    return text;
}

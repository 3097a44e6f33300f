// Output routing: every text the debugger's commands print reaches
// `WriteCommandOutput`, which appends it to the first active capture area
// (monitor, stack, general) or shows it in the command window and copies it
// to the output redirection file. Also the trace file "KIV.LOG".
#pragma once

#include <cstddef>
#include <string_view>

// Each capture area holds this many bytes, its terminating NUL included;
// output past the end of an area is dropped. The command window receives
// text in staging lines of this many bytes (NUL included); a longer text
// is handed on in pieces.
constexpr size_t CAPTURE_AREA_SIZE = 20480;
constexpr size_t STAGING_LINE_SIZE = 1024;

// The general capture (exported to extensions).
// Starts a new general capture text after the previous one (separated by a
// NUL) and returns it.
const char* WinitFakeIo();
// Rewinds the general area to empty; its active flag is kept. Called before
// every message of the main loop.
void WinSetFakeIo();
void WinStopFakeIo();

// The monitor and stack captures of the data windows: set active, rewind,
// return the start of the area.
const char* BeginMonitorCapture();
const char* BeginStackCapture();
void EndMonitorCapture();
void EndStackCapture();

void WriteCommandOutput(std::string_view text);

// Writes to "KIV.LOG" in the current directory, made (or emptied) at the
// first line; a file that cannot be made ends the debugger with a failure.
void WriteTraceLog(std::string_view text, bool newline);

// The areas as they stand (for the views and the tests): the write
// position and whether the area is active.
enum class CaptureKind { Monitor, Stack, General };
const char* CaptureAreaStart(CaptureKind kind);
size_t CaptureAreaPosition(CaptureKind kind);
bool CaptureAreaActive(CaptureKind kind);
// Everything back to the start-up state (areas empty and inactive, the
// trace file closed).
void ResetOutputRouting();

// Session (".ssn") and layout (".lyt") files: the loaded program, the
// source path, the arrangement and places of the fixed windows, the memory
// windows, the user's events, the monitors and the real-time view of a
// debugging session, kept as INI text and mostly as command texts that are
// run again when the file is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/ui/model/frame_ui.h"

struct MemoryWindowState;

constexpr int SESSION_KIND = 1;
constexpr int LAYOUT_KIND = 0;

// A window whose place in the stacking order a session keeps: a fixed
// window, the events list or a memory window.
struct SessionWindowId {
    enum class Kind { Fixed, Events, Memory } kind = Kind::Fixed;
    ViewKind view = ViewKind::Source;
    const MemoryWindowState* memory = nullptr;
    bool operator==(const SessionWindowId&) const = default;
};

// What the session files need of the window layer. Hosts are given in the
// MDI client's coordinates (right = left + width, bottom = top + height).
class SessionWindows {
public:
    virtual ~SessionWindows() = default;
    // The main window's own area, as it is given back by MoveMainWindow.
    virtual Rect MainWindowRect() { return Ui().MainWindowScreenRect(); }
    virtual void MoveMainWindow(const Rect&) {}
    // A fixed window's host (Source, Disassembly, Command, Stack, Monitors,
    // Registers, Locals, Globals); none when it is closed.
    virtual std::optional<Rect> HostRect(ViewKind) { return std::nullopt; }
    virtual void MoveHost(ViewKind, const Rect&) {}
    // Opens or closes a fixed window through its Show menu command when it
    // is not as asked.
    virtual void ShowFixedWindow(ViewKind, bool) {}
    // A memory window's host, and its placing after it was opened.
    virtual std::optional<Rect> MemoryWindowRect(const MemoryWindowState&) { return std::nullopt; }
    virtual void PlaceMemoryWindow(MemoryWindowState&, const Rect&) {}
    // The events list's host; none when it is closed.
    virtual std::optional<Rect> EventsListRect() { return std::nullopt; }
    virtual void MoveEventsList(const Rect&) {}
    // The windows a session keeps, from the back to the front, and that
    // order given back to them (the last in front and active).
    virtual std::vector<SessionWindowId> StackingOrder() { return {}; }
    virtual void Restack(const std::vector<SessionWindowId>&) {}
};
void SetSessionWindows(SessionWindows* windows);
SessionWindows& TheSessionWindows();
// The target layer's real-time view writes and reads its own keys in a
// session file; a frame without a target layer sets none.
using RealTimeSessionFunction = void (*)(const std::string& file);
void SetRealTimeSessionFunctions(RealTimeSessionFunction save, RealTimeSessionFunction load);

// The numbers of a rectangle as written ("4294967292" for -4) and read back
// (at most ten characters each, modulo 2^32, one separator skipped).
std::string RectangleText(const Rect& rect);
// `end` (when given) receives where the reading stopped: past the last
// number's separator, or the end of the text.
std::vector<int32_t> ReadRectangleNumbers(std::string_view text, size_t count, size_t* end = nullptr);

// The [Events] entry of an event; none for the data-access events.
struct EventRecord;
std::optional<std::string> SessionEventText(const EventRecord& event);

// Writes a session (kind 1) or layout (kind 0) anew, and records its name
// and directory in "KIVDEBUG.INI" ([Session] or [Layout]). The file is
// replaced whole; false when it could not be written (it then keeps what it
// held, and nothing is recorded).
bool WriteSessionFile(const std::string& path, int kind);
// Restores one; "File: <path> Not a Session file" when the file has no
// [Windows] Kiv, "<path>: not a regular file" (or too large) when it is no
// file a session can be read from. The extensions' session functions are not called here
// (the `session` command and the dialogs call them).
void ReadSessionFile(const std::string& path, int kind);
// Records the name and directory of the file last used in "KIVDEBUG.INI".
void RecordSessionFile(const std::string& path, int kind);

// The dialogs' texts: title, filters, the extension and the start.
struct SessionDialogText {
    const char* title;
    std::vector<std::string> filters;  // "Session Files(*.ssn)" with its pattern after a tab
    const char* extension;
};
SessionDialogText SessionDialogTexts(int kind);
// The chosen name with the kind's extension added when it holds no '.'.
std::string SessionFileName(std::string chosen, int kind);
// The initial directory (with a trailing '/') and file name of the dialogs.
std::pair<std::string, std::string> SessionDialogStart(int kind);

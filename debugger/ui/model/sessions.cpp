#include "debugger/ui/model/sessions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <span>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/monitor_window.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/small_services.h"
#include "platform/profile.h"

namespace {

SessionWindows no_windows;
SessionWindows* session_windows = &no_windows;
RealTimeSessionFunction save_real_time = nullptr;
RealTimeSessionFunction load_real_time = nullptr;

// Values are read into a buffer of this size.
constexpr size_t VALUE_LIMIT = 1022;
constexpr size_t LOAD_LIMIT = 1004;

// The fixed windows after the source window, in the order of the file.
struct FixedWindow {
    const char* key;
    ViewKind view;
};
constexpr FixedWindow fixed_windows[] = {
    {"Disassembly", ViewKind::Disassembly}, {"Command", ViewKind::Command},     {"Stack", ViewKind::Stack},
    {"Monitors", ViewKind::Monitors},       {"Registers", ViewKind::Registers},
};
// The Locals and Globals windows come back where they were too; a file
// without their keys (written before they were kept) leaves them as they
// are.
constexpr FixedWindow variable_windows[] = {{"Locals", ViewKind::Locals}, {"Globals", ViewKind::Globals}};
constexpr std::span<const FixedWindow> window_lists[] = {fixed_windows, variable_windows};

std::string read(const std::string& file, const char* section, const std::string& key, const char* fallback = "",
                 size_t limit = VALUE_LIMIT)
{
    std::string value = get_profile_string(section, key, fallback, file);
    if (value.size() > limit)
        value.resize(limit);
    return value;
}

void write(const std::string& file, const char* section, const std::string& key, const std::string& value)
{
    write_profile_string(section, key, std::string_view(value), file);
}

std::string hex_digits(uint32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", value);
    return buf;
}

std::string unsigned_text(int32_t value) { return std::to_string(static_cast<uint32_t>(value)); }

// A host's entry: "YES," and left - 1, top - 1, right, bottom.
std::string host_entry(const std::optional<Rect>& host)
{
    if (!host)
        return "NO";
    return "YES," + RectangleText({host->left - 1, host->top - 1, host->right, host->bottom});
}

// A left or top read from a file, one further (a number at the top of the
// range stays there).
int32_t one_further(int32_t value) { return value == INT32_MAX ? value : value + 1; }

// Where a host entry's four numbers put the host. The written left and top
// are one less than the host's, so the host goes one further: a file read
// and written again gives the same numbers.
Rect host_place(std::string_view entry)
{
    std::vector<int32_t> n = ReadRectangleNumbers(entry.size() > 4 ? entry.substr(4) : std::string_view(), 4);
    return {one_further(n[0]), one_further(n[1]), n[2], n[3]};
}

// The fixed windows opened or closed as the file has them, the open ones
// moved to their places.
void apply_window(const std::string& entry, ViewKind view)
{
    const bool open = !entry.empty() && entry[0] == 'Y';
    session_windows->ShowFixedWindow(view, open);
    if (open)
        session_windows->MoveHost(view, host_place(entry));
}

void apply_fixed_windows(const std::string& path)
{
    for (const FixedWindow& w : fixed_windows)
        apply_window(read(path, "Windows", w.key, "NO"), w.view);
    for (const FixedWindow& w : variable_windows)
        if (const std::string entry = read(path, "Windows", w.key); !entry.empty())
            apply_window(entry, w.view);
}

// The name of a window in the stacking order ([Windows] "Order", back to
// front): the [Windows] key of a fixed window, "Events", or "Data" and the
// number of a memory window's [Data] entry; empty for one the kind of file
// does not keep.
std::string stacking_name(const SessionWindowId& id, bool session)
{
    switch (id.kind) {
    case SessionWindowId::Kind::Fixed:
        if (id.view == ViewKind::Source)
            return "Source";
        for (std::span<const FixedWindow> list : window_lists)
            for (const FixedWindow& w : list)
                if (w.view == id.view)
                    return w.key;
        return {};
    case SessionWindowId::Kind::Events: return session ? "Events" : "";
    case SessionWindowId::Kind::Memory: {
        if (!session || id.memory == nullptr || id.memory->realTime != 0)
            return {};
        int number = 0;
        for (const MemoryWindowState* w : MemoryWindows())
            if (w->realTime == 0) {
                ++number;
                if (w == id.memory)
                    return "Data" + std::to_string(number);
            }
        return {};
    }
    }
    return {};
}

std::optional<SessionWindowId> stacking_window(std::string_view name, bool session)
{
    SessionWindowId id;
    if (name == "Source")
        return id;
    for (std::span<const FixedWindow> list : window_lists)
        for (const FixedWindow& w : list)
            if (name == w.key) {
                id.view = w.view;
                return id;
            }
    if (!session)
        return std::nullopt;
    if (name == "Events") {
        id.kind = SessionWindowId::Kind::Events;
        return id;
    }
    if (name.substr(0, 4) != "Data" || name.size() == 4)
        return std::nullopt;
    uint32_t number = 0;
    const std::string digits(name.substr(4));
    if (ParseUnsignedNumber(digits.c_str(), digits.size(), number, 10) != digits.size())
        return std::nullopt;
    for (const MemoryWindowState* w : MemoryWindows())
        if (w->realTime == 0 && --number == 0) {
            id.kind = SessionWindowId::Kind::Memory;
            id.memory = w;
            return id;
        }
    return std::nullopt;
}

void write_stacking_order(const std::string& file, bool session)
{
    std::string order;
    for (const SessionWindowId& id : session_windows->StackingOrder())
        if (const std::string name = stacking_name(id, session); !name.empty())
            order += (order.empty() ? "" : ",") + name;
    if (!order.empty())
        write(file, "Windows", "Order", order);
}

void read_stacking_order(const std::string& file, bool session)
{
    const std::string order = read(file, "Windows", "Order");
    std::vector<SessionWindowId> windows;
    for (size_t start = 0; start < order.size();) {
        const size_t comma = std::min(order.find(',', start), order.size());
        if (std::optional<SessionWindowId> id = stacking_window(std::string_view(order).substr(start, comma - start), session))
            windows.push_back(*id);
        start = comma + 1;
    }
    if (!windows.empty())
        session_windows->Restack(windows);
}

// The events list open at its place, or closed, as the file has it; a file
// without the key leaves it as it is.
void apply_events_list(const std::string& file)
{
    const std::string entry = read(file, "Windows", "Events");
    if (entry.empty())
        return;
    SourceView* open = nullptr;
    for (const auto& v : SourceViews())
        if (v->kind == VIEW_EVENTS)
            open = v.get();
    if (entry[0] != 'Y') {
        if (open != nullptr)
            DestroyView(*open);
        return;
    }
    const bool any = std::any_of(Events().begin(), Events().end(), [](const EventRecord& e) { return e.user != 0; });
    if (open == nullptr && any)
        open = OpenEventsList();
    if (open != nullptr)
        session_windows->MoveEventsList(host_place(entry));
}

void write_data_section(const std::string& file)
{
    int number = 0;
    for (const MemoryWindowState* w : MemoryWindows()) {
        if (w->realTime != 0)
            continue;
        Rect r = session_windows->MemoryWindowRect(*w).value_or(Rect{});
        // Left, right, top and bottom, each one less than the host's.
        const std::string place = unsigned_text(r.left - 1) + "," + unsigned_text(r.right - 1) + "," +
                                  unsigned_text(r.top - 1) + "," + unsigned_text(r.bottom - 1);
        std::string entry;
        if (w->kind == MEMORY_CODE)
            entry = "C," + hex_digits(w->firstAddress) + "," + place;
        else
            entry = "D," + hex_digits(w->firstAddress) + "," + std::to_string(w->bytesPerLine) + "," +
                    std::to_string(w->showAscii != 0 ? 1 : 0) + "," + std::to_string(w->unitSize) + "," +
                    std::to_string(w->format) + "," + place;
        // The window's title after the numbers ("data:table" stays so).
        if (!w->title.empty())
            entry += "," + w->title;
        write(file, "Data", std::to_string(++number), entry);
    }
}

void write_events_section(const std::string& file)
{
    int number = 0;
    for (const EventRecord& e : Events())
        if (e.user != 0)
            if (std::optional<std::string> text = SessionEventText(e))
                write(file, "Events", std::to_string(++number), *text);
}

void write_monitors_section(const std::string& file)
{
    int number = 0;
    for (const MonitorEntry& m : Monitors()) {
        std::string text = "monit ";
        if (m.format != ' ' && m.format != '\0')
            text += std::string("/") + static_cast<char>(std::tolower(static_cast<unsigned char>(m.format))) + " ";
        // The line feed after the command is trimmed away by the profile
        // functions; the value is the command alone.
        write(file, "Monitors", std::to_string(++number), text + m.text);
    }
}

// Each numbered value from "1" up to the first empty one.
template <class F>
void each_entry(const std::string& file, const char* section, F f)
{
    for (int n = 1;; ++n) {
        const std::string value = read(file, section, std::to_string(n));
        if (value.empty())
            return;
        f(value);
    }
}

// The real-time monitors, one `rmonit` line each; the line feed after the
// command is trimmed away by the profile functions as for the monitors.
constexpr size_t RT_MONITOR_LIMIT = 2046;

void write_rt_monitors_section(const std::string& file)
{
    int number = 0;
    for (std::string line : RtMonitorSessionLines()) {
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        write(file, "RTMonitors", std::to_string(++number), line);
    }
}

void read_rt_monitors_section(const std::string& file)
{
    std::vector<std::string> lines;
    for (int n = 1;; ++n) {
        std::string value = read(file, "RTMonitors", std::to_string(n), "", RT_MONITOR_LIMIT);
        if (value.empty())
            break;
        lines.push_back(std::move(value));
    }
    ReadRtMonitorLines(lines);
}

void read_data_section(const std::string& file)
{
    CloseAllMemoryWindows();
    each_entry(file, "Data", [&](const std::string& value) {
        const bool code = value[0] == 'C';
        std::string_view rest = value.size() > 2 ? std::string_view(value).substr(2) : std::string_view();
        if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
            rest.remove_prefix(2);
        uint32_t address = 0;
        size_t digits = ParseUnsignedNumber(rest.data(), rest.find(',') == std::string_view::npos ? rest.size()
                                                                                               : rest.find(','),
                                            address, 16);
        rest.remove_prefix(std::min(rest.size(), digits + 1));
        size_t used = 0;
        std::vector<int32_t> n = ReadRectangleNumbers(rest, code ? 4 : 8, &used);
        const size_t at = code ? 0 : 4;
        // The title kept after the numbers; a file without one names the
        // address.
        std::string title = used < rest.size() ? std::string(rest.substr(used)) : std::string();
        if (title.empty())
            title = std::string(code ? "code:" : "data:") + "0x" + hex_digits(address);
        MemoryWindowState* w =
            code ? OpenMemoryWindow(MEMORY_TYPE_CODE, 0, 0, 0, 0, address, title, 0)
                 : OpenMemoryWindow(MEMORY_TYPE_DATA, n[0], n[1], n[2], n[3], address, title, 0);
        // Back where it was, in any arrangement, as the fixed windows are.
        if (w != nullptr)
            session_windows->PlaceMemoryWindow(
                *w, {one_further(n[at]), one_further(n[at + 2]), one_further(n[at + 1]), one_further(n[at + 3])});
    });
}

// The part of a path after its last separator, and the part before it.
std::pair<std::string, std::string> split_path(const std::string& path)
{
    const size_t cut = path.find_last_of(":\\/");
    if (cut == std::string::npos)
        return {path, ""};
    return {path.substr(cut + 1), path.substr(0, cut)};
}

const char* record_section(int kind) { return kind != 0 ? "Session" : "Layout"; }

}  // namespace

void SetSessionWindows(SessionWindows* windows) { session_windows = windows != nullptr ? windows : &no_windows; }
SessionWindows& TheSessionWindows() { return *session_windows; }

void SetRealTimeSessionFunctions(RealTimeSessionFunction save, RealTimeSessionFunction load)
{
    save_real_time = save;
    load_real_time = load;
}

std::string RectangleText(const Rect& r)
{
    return unsigned_text(r.left) + "," + unsigned_text(r.top) + "," + unsigned_text(r.right) + "," +
           unsigned_text(r.bottom);
}

std::vector<int32_t> ReadRectangleNumbers(std::string_view text, size_t count, size_t* end)
{
    std::vector<int32_t> numbers(count, 0);
    size_t at = 0;
    for (size_t i = 0; i < count && at < text.size(); ++i) {
        uint32_t value = 0;
        size_t used = 0;
        while (used < 10 && at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10u + static_cast<uint32_t>(text[at] - '0');
            ++at;
            ++used;
        }
        numbers[i] = static_cast<int32_t>(value);
        ++at;  // the comma
    }
    if (end != nullptr)
        *end = std::min(at, text.size());
    return numbers;
}

std::optional<std::string> SessionEventText(const EventRecord& e)
{
    if (e.dataAccess())
        return std::nullopt;
    std::string text = e.nonStopping != 0 ? "watch " : "break ";
    if (e.enabled == 0)
        text += "/i ";
    if (e.count > 1)
        text += "/C:" + std::to_string(e.count);
    text += " ";
    switch (e.kind) {
    case 't':
        text += e.function != nullptr ? e.function->name + "()" : (e.file != nullptr ? e.file->name : "");
        if (e.firstLine == 0) {
            text += ":";
        } else {
            text += ":" + std::to_string(e.firstLine);
            if (e.lastLine != e.firstLine)
                text += ":" + std::to_string(e.lastLine);
        }
        break;
    case 'a': text += "@0x" + hex_digits(e.key); break;
    case 's': text += e.symbolName; break;
    default: text += e.value ? e.value->text : std::string(); break;
    }
    if (!e.command.empty())
        text += " {" + e.command + "}";
    return text;
}

namespace {

// The program as the session names it: its whole name, so that the session
// loads it from any directory.
std::string whole_program_name(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(name, error);
    return error ? name : whole.lexically_normal().string();
}

// The program a session names. A name that is not whole (written so by an
// earlier session) and that names no file from the current directory is
// the file of that name beside the session.
std::string session_program(const std::string& session, const std::string& name)
{
    std::error_code error;
    const std::filesystem::path program(name);
    if (name.empty() || program.is_absolute() || std::filesystem::exists(program, error))
        return name;
    const std::filesystem::path beside = std::filesystem::path(session).parent_path() / program;
    return std::filesystem::is_regular_file(beside, error) ? beside.string() : name;
}

}  // namespace

bool WriteSessionFile(const std::string& path, int kind)
{
    // Written whole in memory, then put in place of the old file at once:
    // no old key survives, and a file that cannot be written whole keeps
    // what it held. The program loaded or a command file being read is not
    // written over (by the command or the Save dialog alike).
    if (RefuseOverwritingInput(path, path, kind != 0 ? "session file" : "layout file") ||
        !hold_profile_file(path, true))
        return false;
    CursorWait();
    const bool session = kind != 0;
    if (session) {
        if (!ProgramFileName().empty())
            write(path, "Load", "File", whole_program_name(ProgramFileName()));
        if (Frame().settings.searchPath && !Frame().settings.searchPath->empty())
            write(path, "Options", "Path", *Frame().settings.searchPath);
        if (std::optional<std::string> exten = Ui().ExtensionPath(); exten && !exten->empty())
            write(path, "Options", "ExtenPath", *exten);
    }
    write(path, "Options", "Tile", ArrangementText(TheFrame().arrangement));
    write(path, "Windows", "Kiv", "YES," + RectangleText(session_windows->MainWindowRect()));
    write(path, "Windows", "Source", host_entry(session_windows->HostRect(ViewKind::Source)));
    for (const FixedWindow& w : fixed_windows)
        write(path, "Windows", w.key, host_entry(session_windows->HostRect(w.view)));
    for (const FixedWindow& w : variable_windows)
        write(path, "Windows", w.key, host_entry(session_windows->HostRect(w.view)));
    if (session)
        write(path, "Windows", "Events", host_entry(session_windows->EventsListRect()));
    write_stacking_order(path, session);
    if (session) {
        write_data_section(path);
        write_events_section(path);
        write_monitors_section(path);
        write_rt_monitors_section(path);
        if (save_real_time != nullptr)
            save_real_time(path);
    }
    const bool written = commit_profile_file(path);
    release_profile_file(path);
    if (written)
        RecordSessionFile(path, kind);
    CursorStd();
    return written;
}

void ReadSessionFile(const std::string& path, int kind)
{
    // The file is read once, and only when it is a regular file of a size a
    // session can have.
    std::string problem;
    if (!hold_profile_file(path, false, &problem)) {
        PrintError({path, ": ", problem, "\n"});
        return;
    }
    if (read(path, "Windows", "Kiv").empty()) {
        release_profile_file(path);
        PrintError({"File: ", path, " Not a Session file\n"});
        return;
    }
    CursorWait();
    const bool session = kind != 0;
    if (session) {
        ClearCallFrames();
        const std::string program = session_program(path, read(path, "Load", "File", "", LOAD_LIMIT));
        if (!program.empty())
            RunCommandLine(("load " + program).c_str(), 0);
        const std::string list = read(path, "Options", "Path", "", LOAD_LIMIT);
        if (!list.empty())
            RunCommandLine(("path \"" + list + "\"").c_str(), 0);
    }
    switch (FirstLetter(read(path, "Options", "Tile", "Cascade"))) {
    case 'h':
    case 'H': FrameCommand(191); break;
    case 'v':
    case 'V': FrameCommand(192); break;
    case 'f':
    case 'F': FrameCommand(MENU_FREE); break;
    default: TheFrame().arrangement = ARRANGE_CASCADE; break;
    }
    const std::string main_entry = read(path, "Windows", "Kiv");
    std::vector<int32_t> m = ReadRectangleNumbers(main_entry.size() > 4 ? main_entry.substr(4) : "", 4);
    session_windows->MoveMainWindow({m[0], m[1], m[2], m[3]});
    const std::string source = read(path, "Windows", "Source");
    if (!source.empty())
        session_windows->MoveHost(ViewKind::Source, host_place(source));
    apply_fixed_windows(path);
    if (session) {
        read_data_section(path);
        each_entry(path, "Events", [](const std::string& v) { RunCommandLine(v.c_str(), 1); });
        each_entry(path, "Monitors", [](const std::string& v) { RunCommandLine(v.c_str(), 0); });
        read_rt_monitors_section(path);
        if (load_real_time != nullptr)
            load_real_time(path);
        // Each replayed command shows the program counter again: at the
        // entry point of a program without source there that opens the
        // disassembly window the file closed. The file has the last word.
        apply_fixed_windows(path);
        apply_events_list(path);
    }
    // Tiled, the windows the file opened or moved take their tiles (the
    // events list among them); then the order they stood in, the one in
    // front active.
    MDIUpdate();
    read_stacking_order(path, session);
    release_profile_file(path);
    CursorStd();
}

void RecordSessionFile(const std::string& path, int kind)
{
    auto [name, directory] = split_path(path);
    WriteSetting(record_section(kind), "File", name);
    WriteSetting(record_section(kind), "Directory", directory);
}

SessionDialogText SessionDialogTexts(int kind)
{
    if (kind != 0)
        return {"Session File", {"Session Files(*.ssn)\t*.ssn", "All Files(*.*)\t*.*"}, ".ssn"};
    return {"Layout File",
            {"Layout Files(*.lyt)\t*.lyt", "Session Files(*.ssn)\t*.ssn", "All Files(*.*)\t*.*"},
            ".lyt"};
}

std::string SessionFileName(std::string chosen, int kind)
{
    if (!chosen.empty() && chosen.find('.') == std::string::npos)
        chosen += SessionDialogTexts(kind).extension;
    return chosen;
}

std::pair<std::string, std::string> SessionDialogStart(int kind)
{
    std::string directory = ReadSetting(record_section(kind), "Directory", "", SETTING_SCRATCH);
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\')
        directory += '/';
    return {directory, ReadSetting(record_section(kind), "File", "", SETTING_SCRATCH)};
}

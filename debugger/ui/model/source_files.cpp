/*
 * Finds source files along a '|'-separated directory list and turns them into text for the views.
 * Loading goes through find_asking, which repeats LocateSourceFile until the file turns up or the
 * user declines, and then through load_marked, which reads the bytes and has them marked for the
 * kind SourceFileKind returned. The list is shared state in the frame settings: ReadPathSettings
 * fills it, SetSourcePath edits it and then has the views look again. GetSrcLine works apart from
 * this on unmarked bytes, which it keeps for one file at a time.
 */
#include "debugger/ui/model/source_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/source_lines.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_marking.h"
#include "debugger/ui/model/source_panes.h"

namespace {

// The single-line cache of GetSrcLine.
struct LineCache {
    std::string name;
    // Tells a cache that was never filled from one filled for an empty name.
    bool named = false;
    // Stays empty when the file was not found or not read. That failure is cached too, so asking
    // for further lines of the same file does not ask the user again.
    std::optional<std::string> text;
    std::array<char, SOURCE_LINE_RESULT_SIZE> result{};
} line_cache;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A name as this system opens it: either separator reads as "/".
std::string host_path(std::string_view name)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Only a regular file, or a link to one, passes; a directory of the same name does not end the
// search.
bool readable_file(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Both "/src/a.c" and "c:\src\a.c" count as absolute.
bool absolute_name(std::string_view name)
{
    return (!name.empty() && is_separator(name[0])) || (name.size() > 1 && name[1] == ':');
}

// Finds the file, asking as the loaders do; none when the user gave up.
std::optional<std::string> find_asking(std::string_view name, bool ask, const char* cantOpen, bool keepTrailing)
{
    // Each pass searches afresh, because EditSourcePath may have changed the list. The loop ends
    // when the file is found, when asking is not wanted, when a command file is running, or when
    // the user answers no.
    for (;;) {
        if (std::optional<std::string> path = LocateSourceFile(name, keepTrailing))
            return path;
        if (!ask)
            return std::nullopt;
        if (CommandFileRunning()) {
            PrintError({cantOpen, name, "\n"});
            return std::nullopt;
        }
        if (::AskYesNo(JoinTexts({"Can't Open ", name, "\n Would you like to change the PATH ??"})) == 0)
            return std::nullopt;
        Ui().EditSourcePath();
    }
}

// The name serves the message and the path opens the file. Reading comes before the busy cursor,
// so the failure return has no cursor to restore.
std::optional<std::string> load_marked(std::string_view name, const std::string& path, int kind,
                                       const SourceFileRecord* file)
{
    std::optional<std::string> bytes = ReadUserInput(path);
    if (!bytes) {
        PrintError({"Can't Open ", name, "\n"});
        return std::nullopt;
    }
    CursorWait();
    std::string text = MarkSourceText(*bytes, kind, file);
    CursorStd();
    return text;
}

bool ends_with(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// With the list "a|b", the text "|b|c" gives "a|b|c", "c|" gives "c|a|b" and "x" gives "x". An
// empty text replaces as well and so clears the list.
std::string CombineSourcePath(std::string_view list, std::string_view text)
{
    // Splits the list on each call and compares whole entries, so "src" is not taken as present
    // because of "src2". The test for an empty list keeps it from yielding one empty entry.
    auto holds = [&](std::string_view entry) {
        for (const std::string& e : [&] {
                 std::vector<std::string> all;
                 size_t start = 0;
                 while (start <= list.size() && !list.empty()) {
                     size_t bar = list.find('|', start);
                     if (bar == std::string_view::npos)
                         bar = list.size();
                     all.emplace_back(list.substr(start, bar - start));
                     start = bar + 1;
                 }
                 return all;
             }())
            if (e == entry)
                return true;
        return false;
    };
    // The new entries of the text, in order, without empty ones and without
    // those the list holds.
    auto fresh = [&](std::string_view entries) {
        std::string kept;
        size_t start = 0;
        while (start < entries.size()) {
            size_t bar = entries.find('|', start);
            if (bar == std::string_view::npos)
                bar = entries.size();
            std::string_view entry = entries.substr(start, bar - start);
            if (!entry.empty() && !holds(entry))
                kept += (kept.empty() ? "" : "|") + std::string(entry);
            start = bar + 1;
        }
        return kept;
    };
    // The leading bar is tested first, so "|c|" appends. A bar alone adds nothing and returns the
    // list as it was.
    if (!text.empty() && text.front() == '|') {
        std::string kept = fresh(text.substr(1));
        return list.empty() ? kept : kept.empty() ? std::string(list) : std::string(list) + "|" + kept;
    }
    if (!text.empty() && text.back() == '|') {
        std::string kept = fresh(text.substr(0, text.size() - 1));
        return list.empty() ? kept : kept.empty() ? std::string(list) : kept + "|" + std::string(list);
    }
    return std::string(text);
}

// "a|b||c" gives a and b only, and a list that begins with a bar gives no directories.
std::vector<std::string> SearchDirectories(std::string_view list)
{
    std::vector<std::string> dirs;
    size_t start = 0;
    while (start < list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string_view::npos)
            bar = list.size();
        if (bar == start)
            break;  // an empty entry ends the list
        dirs.emplace_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return dirs;
}

std::optional<std::string> LocateSourceFile(std::string_view name, bool keepTrailing)
{
    if (name.empty())
        return std::nullopt;
    for (std::string dir : SearchDirectories(Frame().settings.searchPath.value_or(""))) {
        // The root "/" is cut to an empty string here; the "/" put in below restores it. The loop
        // variable is a copy, so the stored list is not altered.
        if (!keepTrailing && !dir.empty() && is_separator(dir.back()))
            dir.pop_back();
        // An absolute name is joined to each directory too; it is tried as it stands only after
        // the list is used up.
        std::string path = host_path(dir) + "/" + host_path(name);
        if (path.size() <= SOURCE_PATH_LIMIT && readable_file(path))
            return path;
    }
    std::string direct = absolute_name(name) ? host_path(name) : "./" + host_path(name);
    if (direct.size() <= SOURCE_PATH_LIMIT && readable_file(direct))
        return direct;
    // Last, beside the program file: a program started from another
    // directory finds the sources it was built from.
    std::string beside = PathBesideProgram(name);
    if (!beside.empty() && beside.size() <= SOURCE_PATH_LIMIT && readable_file(beside))
        return beside;
    return std::nullopt;
}

void ReadPathSettings()
{
    FrameSettings& settings = Frame().settings;
    std::string path = ReadSetting("Options", "Path", "", 10238);
    // Cleared first because both branches fill it anew, and entries of an earlier call must not
    // remain.
    settings.programDirectories.clear();
    if (path.empty()) {
        // The directory the debugger starts in, taken as the directory of
        // the program it is started for: a later program's comes first.
        char cwd[256] = {};
        // getcwd fails when the directory and its NUL do not fit the 256 bytes; the path then
        // stays empty.
        if (::getcwd(cwd, sizeof cwd) != nullptr)
            path = cwd;
        settings.searchPath = path;
        settings.programDirectories.push_back(path);
        return;
    }
    settings.searchPath = path;
    // The entries the debugger put on the path itself, as it saved them.
    settings.programDirectories = SourcePathEntries(ReadSetting("Options", "ProgramPaths", "", 10238));
    SourcePathSet(false);
}

void SetSourcePath(std::optional<std::string_view> text)
{
    if (!text) {
        PrintText({"\"", Frame().settings.searchPath.value_or(""), "\"\n"});
        return;
    }
    // The new list has to be stored before the calls below, since LocateSourceFile reads it from
    // the frame.
    Frame().settings.searchPath = CombineSourcePath(Frame().settings.searchPath.value_or(""), *text);
    // True when the text replaced the list, false when it added to it. The test for empty comes
    // first because front() and back() need at least one character.
    SourcePathSet(text->empty() || (text->front() != '|' && text->back() != '|'));
    ReloadMissingTexts();
    ForgetPaneFiles();
    UpdateSourceViews();
}

// A record in the debug information decides before the file name does. It means C only when it has
// at least two function records and the first name does not begin with '.'; an unnamed first
// record also counts as C.
int SourceFileKind(std::string_view name)
{
    for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next) {
        if (f->name != name)
            continue;
        FunctionRecord* first = f->functions;
        bool c = first != nullptr && first->next != nullptr && (first->name.empty() || first->name[0] != '.');
        return c ? SOURCE_C : SOURCE_ASSEMBLY;
    }
    // The length test asks for a character before the suffix, so ".asm" alone is not assembly.
    // Mixed case such as "x.Asm" matches no suffix here and ends up plain.
    if (name.size() >= 5 && (ends_with(name, ".asm") || ends_with(name, ".ASM")))
        return SOURCE_ASSEMBLY;
    if (name.size() <= 2)
        return SOURCE_PLAIN;
    for (const char* tail : {".H", ".h", ".C", ".c"})
        if (ends_with(name, tail))
            return SOURCE_C;
    if (ends_with(name, ".S") || ends_with(name, ".s"))
        return SOURCE_ASSEMBLY;
    return SOURCE_PLAIN;
}

std::optional<std::string> LoadSourceText(std::string_view name, bool ask)
{
    std::optional<std::string> path = find_asking(name, ask, "Can't Open ", false);
    if (!path)
        return std::nullopt;
    NoteSourceShown(name, *path);
    int kind = SourceFileKind(name);
    // Looked up by the given name, not by the path found, because records are compared by name.
    // Without a record the text gets no #define or typedef colours.
    const SourceFileRecord* file = FindSourceFile(std::string(name));
    return load_marked(name, *path, kind, file);
}

std::optional<std::string> LoadSourceFileText(SourceFileRecord& file, bool ask, int* kind)
{
    std::optional<std::string> path = find_asking(file.name, ask, "Can't open ", false);
    if (!path)
        return std::nullopt;
    NoteSourceShown(file.name, *path);
    int k = SourceFileKind(file.name);
    // Set before the file is read, so the caller has the kind even when reading fails; it is
    // untouched when the file is not found.
    if (kind != nullptr)
        *kind = k;
    return load_marked(file.name, *path, k, &file);
}

std::optional<std::string> ReadSourceBytes(std::string_view name)
{
    std::optional<std::string> path = LocateSourceFile(name);
    return path ? ReadUserInput(*path) : std::nullopt;
}

const char* GetSrcLine(std::string_view name, int line, int prefix)
{
    LineCache& c = line_cache;
    if (!c.named || c.name != name) {
        c.name = std::string(name);
        c.named = true;
        c.text.reset();
        if (std::optional<std::string> path = find_asking(name, true, "Can't open ", true))
            c.text = ReadUserInput(*path);
    }
    // The buffer holds its NUL; every piece is cut to what is left.
    size_t at = 0;
    // Keeps `at` at 511 or less, so the NUL always fits. With 510 characters stored, a piece of
    // four is cut to one, and later pieces add nothing.
    auto put = [&](std::string_view s) {
        size_t room = SOURCE_LINE_RESULT_SIZE - 1 - at;
        size_t n = s.size() < room ? s.size() : room;
        std::memcpy(c.result.data() + at, s.data(), n);
        at += n;
        c.result[at] = '\0';
    };
    c.result[0] = '\0';
    // "name:line" is written even without `prefix`, because it is the answer when the file has no
    // text. Once there is text and no prefix is wanted, it is discarded again.
    put(name);
    put(":");
    put(std::to_string(line));
    if (!c.text)
        return c.result.data();
    if (prefix != 0)
        put(" | ");
    else
        at = 0, c.result[0] = '\0';
    const std::string& text = *c.text;
    size_t start = 0;
    for (int n = 1; n < line && start != std::string::npos; ++n) {
        start = text.find('\n', start);
        if (start != std::string::npos)
            ++start;
    }
    if (line < 1 || start == std::string::npos || start >= text.size())
        return c.result.data();
    // Counts the line's own characters, so the prefix does not shift the tab stops.
    int column = 0;
    for (size_t i = start; i < text.size() && text[i] != '\n'; ++i) {
        char ch = text[i];
        // Dropped so that lines ending in CR LF do not carry the CR into the result.
        if (ch == '\r')
            continue;
        if (ch == '\t') {
            int blanks = 7 - (column % 8);
            put(std::string(static_cast<size_t>(blanks), ' '));
            column += blanks;
        } else {
            put(std::string_view(&ch, 1));
            ++column;
        }
    }
    return c.result.data();
}

// Also clears the result buffer, so a pointer returned earlier by GetSrcLine now reads as an empty
// string.
void ResetSourceLineCache() { line_cache = LineCache{}; }

std::optional<std::string> FindDefine(const SourceFileRecord* file, std::string_view name, bool show)
{
    if (file == nullptr)
        return std::nullopt;
    // Names and values are paired by index, and the shorter list ends the loop. The first match
    // wins.
    for (size_t i = 0; i < file->defineNodes.size() && i < file->defineValues.size(); ++i) {
        const std::string& text = file->defineNodes[i]->text;
        // The first two characters of a node's text are not part of the name. The length test
        // comes first because substr throws when its start lies past the end.
        if (text.size() < 2 || std::string_view(text).substr(2) != name)
            continue;
        const std::string& value = file->defineValues[i];
        if (show)
            Ui().ShowMessageDialog("Define", JoinTexts({"#define ", "\x01\x10", name, "\x01\x01 ", value}));
        return value;
    }
    return std::nullopt;
}

bool FindTypedef(const SourceFileRecord* file, std::string_view name, bool show)
{
    // The typedefs of a file are read from the variables of the last function record in its chain;
    // a file without function records has none.
    auto scope_of = [](const SourceFileRecord* f) -> const FunctionRecord* {
        const FunctionRecord* last = f->functions;
        while (last != nullptr && last->next != nullptr)
            last = last->next;
        return last;
    };
    auto search = [&](const SourceFileRecord* f) -> const VariableRecord* {
        const FunctionRecord* scope = scope_of(f);
        if (scope == nullptr)
            return nullptr;
        for (const VariableRecord& v : scope->variableSpan())
            if (v.storageClass == SC_TTYPE && v.name == name)
                return &v;
        return nullptr;
    };
    // The given file comes first, so its own typedef wins over one of the same name elsewhere.
    // With a null file the search starts directly with the table.
    const VariableRecord* found = file != nullptr ? search(file) : nullptr;
    for (const SourceFileRecord* f = Tables().files; found == nullptr && f != nullptr; f = f->next)
        found = search(f);
    if (found == nullptr)
        return false;
    if (show)
        Ui().ShowMessageDialog("Typedef", JoinTexts({name, "\x01\x01 ", DescribeTypeFully(*found, 0)}));
    return true;
}

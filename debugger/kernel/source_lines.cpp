/*
 * Finds source files, reads their lines through one shared reader, keeps the program's directory
 * on the search path and lists the program's files and functions. ReadSourceLine resolves a name
 * with FindSourceFilePath and keeps the file open between calls, so lines asked for in rising
 * order need no reopening. The path and the list of directories the debugger added itself live in
 * the frame's settings; SourcePathSet must run after each change of the path by the user to keep
 * the two in step. PutProgramDirectoryOnPath also drops the open file and the record of reported
 * files, so that a new program starts afresh.
 */
#include "debugger/kernel/source_lines.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/services.h"

namespace {

// The source reader: one file at a time, read in blocks of 128 bytes.
struct SourceReader {
    std::optional<std::string> name;
    std::FILE* file = nullptr;
    uint32_t counter = 0;  // the number of the next line
    unsigned char buffer[128] = {};
    size_t fill = 0, position = 0;
    // Set by a failed read and kept until another open, so the error is printed once and next()
    // then gives EOF without reading again.
    bool error = false;

    void close()
    {
        // The name and counter stay; a caller that wants the next request to open the file again
        // must reset the name as well.
        if (file != nullptr)
            std::fclose(file);
        file = nullptr;
        fill = position = 0;
    }
    // The next byte, or EOF.
    int next()
    {
        if (position == fill) {
            if (file == nullptr || error)
                return EOF;
            fill = std::fread(buffer, 1, sizeof buffer, file);
            position = 0;
            if (fill == 0) {
                if (std::ferror(file) != 0) {
                    error = true;
                    PrintError({GetMessageText(8), "\n"});
                }
                return EOF;
            }
        }
        // The buffer is unsigned, so a byte 0xFF comes back as 255 and is not mistaken for EOF.
        return buffer[position++];
    }
} reader;

// The source files said to be newer than the program since its load.
std::set<std::string> newer_sources;

bool regular_file(const std::string& path, struct stat* st = nullptr)
{
    struct stat own {};
    struct stat& s = st != nullptr ? *st : own;
    return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

bool absolute_source_name(std::string_view name)
{
    // A colon in second place is enough, so "C:main.c" counts as absolute too.
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

}  // namespace

// The first empty entry ends the list: "a|b||c" gives a and b, and "|a" gives nothing. No returned
// entry is empty, which FindSourceFilePath relies on when it calls back().
std::vector<std::string> SourcePathEntries(std::string_view list)
{
    std::vector<std::string> entries;
    for (size_t start = 0; start < list.size();) {
        size_t bar = list.find('|', start);
        if (bar == std::string_view::npos)
            bar = list.size();
        if (bar == start)
            break;
        entries.emplace_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return entries;
}

// Tries the path entries in order, then the name as it stands, then the place beside the program;
// the first regular file wins. Absolute names skip the path entries, and a joined path that is too
// long is passed over while the search goes on.
std::optional<std::string> FindSourceFilePath(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    const std::string host = HostPath(name);
    if (!absolute_source_name(name))
        for (std::string entry : SourcePathEntries(Frame().settings.searchPath.value_or(""))) {
            if (entry.back() == '\\' || entry.back() == '/')
                entry.pop_back();
            const std::string path = HostPath(entry) + "/" + host;
            if (path.size() <= COMMAND_FILE_PATH && regular_file(path))
                return path;
        }
    if (regular_file(host))
        return host;
    if (const std::string beside = PathBesideProgram(name); !beside.empty() && regular_file(beside))
        return beside;
    return std::nullopt;
}

void PutProgramDirectoryOnPath()
{
    // Closes the reader, since the same source name may resolve to another file under the new
    // program.
    ReadSourceLine(nullptr, 0);
    newer_sources.clear();
    const std::string program = ProgramFileName();
    if (program.empty())
        return;
    std::error_code failed;
    // Made absolute so that the entry does not depend on the working directory later; the
    // normalising is textual and resolves no symbolic links.
    const std::filesystem::path file = std::filesystem::absolute(HostPath(program), failed).lexically_normal();
    if (failed || !file.has_parent_path())
        return;
    std::string directory = file.parent_path().string();
    if (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    FrameSettings& settings = Frame().settings;
    std::vector<std::string> entries = SourcePathEntries(settings.searchPath.value_or(""));
    std::vector<std::string>& own = settings.programDirectories;
    auto is_own = [&](const std::string& e) { return std::find(own.begin(), own.end(), e) != own.end(); };
    // A directory the user put on the path stays where the user put it.
    if (std::find(entries.begin(), entries.end(), directory) != entries.end() && !is_own(directory))
        return;
    // The directory is taken out first, so loading the same program again moves it instead of
    // doubling it. It then goes before the first of the debugger's own entries: "u|/p1" with /p1
    // its own becomes "u|/p2|/p1". With no own entry left it goes to the end, behind the user's.
    entries.erase(std::remove(entries.begin(), entries.end(), directory), entries.end());
    auto first_own = std::find_if(entries.begin(), entries.end(), is_own);
    entries.insert(first_own, directory);
    // Rebuilt from what is on the path now, so own directories that have left it are forgotten.
    std::vector<std::string> kept{directory};
    for (const std::string& e : entries)
        if (e != directory && is_own(e))
            kept.push_back(e);
    own = std::move(kept);
    // What stood behind an empty entry (the end of every search) is dropped.
    std::string list;
    for (const std::string& e : entries)
        list += (list.empty() ? "" : "|") + e;
    settings.searchPath = list;
}

void SourcePathSet(bool replaced)
{
    FrameSettings& settings = Frame().settings;
    // A replaced path belongs wholly to the user, even where it repeats a directory the debugger
    // had added.
    if (replaced) {
        settings.programDirectories.clear();
        return;
    }
    const std::vector<std::string> entries = SourcePathEntries(settings.searchPath.value_or(""));
    std::erase_if(settings.programDirectories, [&](const std::string& e) {
        return std::find(entries.begin(), entries.end(), e) == entries.end();
    });
}

void NoteSourceShown(std::string_view name, const std::string& path)
{
    struct stat source {}, program {};
    // A path is reported once until the next program; one that passed as old enough is not
    // recorded and is checked again at its next opening.
    if (newer_sources.count(path) != 0 || !regular_file(path, &source) ||
        !regular_file(HostPath(ProgramFileName()), &program))
        return;
    // Changed two seconds or more after the program was made (files copied
    // together, or times kept to two seconds, are not told apart).
    if (source.st_mtim.tv_sec < program.st_mtim.tv_sec + 2)
        return;
    newer_sources.insert(path);
    PrintText({name, ": source newer than program\n"});
}

std::optional<std::string> ReadSourceLine(const std::string* fileName, uint32_t line)
{
    if (fileName == nullptr) {
        reader.close();
        reader.name.reset();
        return std::nullopt;
    }
    if (!reader.name || *reader.name != *fileName || (line != 0 && line < reader.counter)) {
        reader.close();
        reader.name = *fileName;
        reader.error = false;
        if (const std::optional<std::string> path = FindSourceFilePath(*fileName)) {
            reader.file = Frame().OpenFile(*path, "r");
            if (reader.file != nullptr)
                NoteSourceShown(*fileName, *path);
        }
        if (reader.file == nullptr)
            return std::string(GetMessageText(75)) + ": " + *fileName;
        reader.counter = 1;
    }
    if (reader.file == nullptr)
        return std::nullopt;
    if (line != 0) {
        while (reader.counter < line) {
            int c;
            while ((c = reader.next()) != EOF && c != '\n') {
            }
            if (c == EOF)
                break;
            ++reader.counter;
        }
    }
    std::string text;
    bool any = false;
    int c;
    while ((c = reader.next()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        // The rest of an overlong line is still consumed, so that the next call starts at the next
        // line.
        if (text.size() >= SOURCE_LINE_LENGTH)
            continue;
        // Tabs fill up to the next multiple of 4: after "ab" two spaces, after "abcd" four.
        if (c == '\t')
            text.append(4 - text.size() % 4, ' ');
        else
            text += static_cast<char>(c);
    }
    // The length is tested before a tab is expanded, so the text can be up to three characters too
    // long here.
    if (text.size() > SOURCE_LINE_LENGTH)
        text.resize(SOURCE_LINE_LENGTH);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (!any) {
        reader.close();
        reader.name.reset();
        return std::nullopt;
    }
    ++reader.counter;
    return text;
}

void ListSourceFiles()
{
    for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
        if ((f->flags & FILE_DUPLICATE) == 0)
            PrintText({"          ", f->name, "\n"});
}

void ListFunctions(const std::string* fileName, bool prototypes)
{
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
        // A file asked for by name is listed even when flagged as a duplicate; the flag counts
        // only when all files are listed.
        if (fileName != nullptr ? !SourceFileNameMatches(file->name, *fileName) : (file->flags & FILE_DUPLICATE) != 0)
            continue;
        PrintText({GetMessageText(78), ": ", file->name, "\n"});
        // The walk ends at the record without a successor, which is itself not printed.
        for (FunctionRecord* f = file->functions; f != nullptr && f->next != nullptr; f = f->next) {
            if (!f->name.empty() && f->name[0] == '.')
                continue;
            // A named function without an entry node is left out; a record with an empty name
            // passes and shows address 0 if it has none.
            if (!f->name.empty() && f->entryNode == nullptr)
                continue;
            const char* mark = f->active == 2 ? " (act)  " : f->active != 0 ? " (on)   " : " (off)  ";
            std::string head = prototypes ? (f->returnText != nullptr ? *f->returnText : std::string()) + f->name + "(" +
                                                (f->argumentText != nullptr ? *f->argumentText : std::string()) + ")"
                                          : f->name + "()";
            uint32_t address = f->entryNode != nullptr ? f->entryNode->address : 0;
            PrintText({mark, head, " at ", FormatHexAlt(address), "\n"});
        }
        PrintText({"\n"});
        // Only the first matching file is listed; reaching the end of the loop with a name
        // therefore means that none matched.
        if (fileName != nullptr)
            return;
    }
    // A named file the program does not have: say so, not nothing.
    if (fileName != nullptr)
        PrintError({GetMessageText(75), ": ", *fileName, "\n"});
}

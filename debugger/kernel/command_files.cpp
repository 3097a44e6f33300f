/*
 * Runs files of debugger commands line by line and keeps the two files a session can write as it
 * goes: the record and the redirected output. RunCommandFile() enters the nest, opens the file
 * through the search path, notes its identity in files_read and hands each line to run_line(),
 * whose commands may lead back here for another file. That list and the two open write streams are
 * checked against each other from both sides, so that no command file is read while it is being
 * written. The state is file-wide, and ResetCommandFiles() closes the streams and clears the nest.
 */
#include "debugger/kernel/command_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/options.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/string_routines.h"
#include "debugger/kernel/text_fragments.h"
#include "platform/file_check.h"
#include "platform/output_file.h"

namespace {

bool command_file_flag = false;
// The nest of command files and session reads inside each other.
int nest_depth = 0;
// Unlike the depth it does not fall when a file ends, so it also bounds a file that runs many
// short files one after another.
int nest_entries = 0;        // entered since the outermost began
bool nest_overflow = false;  // the bound was passed: the nest below the outermost ends
std::FILE* record_file = nullptr;
std::FILE* redirection = nullptr;
// The names are kept as the user gave them, for the lost-output report that may come long after
// the file was opened.
std::string redirection_name;
std::string record_name;
bool record_suspended = false;

// A file written by a user's command lost what was written: said once.
void report_lost_output(const std::string& name)
{
    PrintError({name, ": output lost (disk full or write error)\n"});
}

// Every statement of the line, at least one (so an empty line is reported
// as an empty command), as a typed line runs.
void run_line(const char* line)
{
    // The loop tests at its end, so docmd() sees even an empty line once. Runs of ";" are skipped
    // together: "g;;s" runs two statements, not three. A "}" ends the line, as do a quit and a
    // nest that is ending.
    const char* at = line;
    do {
        const char* rest = docmd(at, 1);
        if (rest == at)
            return;  // a line that starts with ";" is a comment as a whole
        at = SkipWhiteSpace(rest);
        while (*at == ';')
            at = SkipWhiteSpace(at + 1);
    } while (*at != '\0' && *at != '}' && !QuitFlag() && !CommandNestEnding());
}

void say_not_regular(const std::string& path) { PrintError({path, ": not a regular file\n"}); }

// The command files being read, outermost first, by the file each is. The
// output redirection and the record file never land on one of them, and
// none is read while the session writes it: either way the session would
// read its own output back without end.
struct ReadFile {
    // Device and inode together identify a file whatever path or link led to it; the name serves
    // only for messages.
    dev_t dev;
    ino_t ino;
    std::string name;
};
std::vector<ReadFile> files_read;

// Asks the open stream and not the path, so the answer holds even if the name has since come to
// mean another file. A null stream gives none, which lets callers pass a redirection or record
// file that is not open.
std::optional<ReadFile> file_of(std::FILE* f, const std::string& name)
{
    struct stat st;
    if (f == nullptr || ::fileno(f) < 0 || ::fstat(::fileno(f), &st) != 0)
        return std::nullopt;
    return ReadFile{st.st_dev, st.st_ino, name};
}

// The command file being read that `path` names, when it names one.
const ReadFile* command_file_named(const std::string& path)
{
    // stat() follows symbolic links, so a link to a running command file is found as well. A path
    // that does not exist yet cannot be one of them and gives null.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return nullptr;
    for (const ReadFile& file : files_read)
        if (file.dev == st.st_dev && file.ino == st.st_ino)
            return &file;
    return nullptr;
}

}  // namespace

// Looks first at the command files being read, then at the loaded program, and says only the first
// clash. With no program loaded the second test is passed over. `path` is what gets compared;
// `name` is the user's spelling and appears only in the message.
bool RefuseOverwritingInput(const std::string& path, std::string_view name, std::string_view role)
{
    if (const ReadFile* file = command_file_named(path)) {
        PrintError({role, " ", name, " would overwrite command file ", file->name, "\n"});
        return true;
    }
    const std::string& program = ProgramFileName();
    if (program.empty() || !same_file_names(path, program))
        return false;
    PrintError({role, " ", name, " would overwrite program file ", program, "\n"});
    return true;
}

bool RefuseSpecialFile(const std::string& path)
{
    if (input_kind_refusal(path).empty())
        return false;
    say_not_regular(path);
    return true;
}

std::FILE* OpenUserInput(const std::string& path, bool binary, bool* refused)
{
    std::string kind;
    std::FILE* f = Frame().OpenFile(path, binary ? "rb" : "r", &kind);
    if (!kind.empty())
        say_not_regular(path);
    // Set on every call that passes it, to false as well, so a caller can tell a refusal already
    // reported from a file that merely did not open and is still unreported.
    if (refused != nullptr)
        *refused = !kind.empty();
    return f;
}

// Opened as binary, so the bytes come back unchanged, NULs included. An empty file gives an empty
// string, while none means it was refused, not opened or failed while being read.
std::optional<std::string> ReadUserInput(const std::string& path, bool* refused)
{
    std::FILE* f = OpenUserInput(path, true, refused);
    if (f == nullptr)
        return std::nullopt;
    std::string bytes;
    char piece[16384];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;)
        bytes.append(piece, n);
    // Asked before fclose(), after which the stream may no longer be used. fread() returns 0 both
    // at the end and on an error, and only this tells a whole file from a piece of one.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return bytes;
}

bool WriteUserFile(const std::string& path, std::string_view text, std::string_view failure)
{
    // Both checks say their own refusal, so `failure` is not said on top of it, and they come
    // before anything is created.
    if (RefuseSpecialFile(path) || RefuseOverwritingInput(path, path, "file"))
        return false;
    std::FILE* f = Frame().MayWriteFile(path) ? create_output_file(path) : nullptr;
    // The order matters: the commit is reached only when every byte was accepted, so a short write
    // never replaces the old file. Empty text skips fwrite() and commits an empty file.
    if (f != nullptr && (text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size()) &&
        commit_output_file(f))
        return true;
    discard_output_file(f);
    PrintError({failure, path});
    return false;
}

// Tries the name alone, then each directory in turn. A refusal ends the search like a success
// does: the special file was already reported, and going on could open a different file of the
// same name. With no search path set, the first try is the only one.
std::FILE* OpenOnSearchPath(const std::string& name, bool binary)
{
    bool refused = false;
    std::FILE* f = OpenUserInput(HostPath(name), binary, &refused);
    if (f != nullptr || refused || !Frame().settings.searchPath)
        return f;
    const std::string& list = *Frame().settings.searchPath;
    size_t start = 0;
    // For the list "a|b/" the entries are "a" and "b/", which try "a/name" and "b/name". The last
    // entry has no bar, so its end is taken as the list's size, 4; start then becomes 5 and the
    // loop ends.
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos)
            bar = list.size();
        std::string entry = list.substr(start, bar - start);
        if (entry.empty())
            break;
        if (entry.back() == '\\' || entry.back() == '/')
            entry.pop_back();
        std::string path = entry + "/" + name;
        // An entry that makes the path too long is passed over, and the search goes on with the
        // next one.
        if (path.size() <= COMMAND_FILE_PATH) {
            f = OpenUserInput(HostPath(path), binary, &refused);
            if (f != nullptr || refused)
                return f;
        }
        start = bar + 1;
    }
    return nullptr;
}

std::string HostPath(std::string_view name)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool CommandFileRunning() { return command_file_flag; }

// Each true result must be paired with one LeaveCommandNest(); a false one has counted nothing and
// must not be.
bool EnterCommandNest(std::string_view name)
{
    if (nest_depth == 0)
        nest_entries = 0;
    // With 32 files open inside each other the 33rd is refused. The 4097th entry is refused too,
    // however shallow it is, until the outermost file has ended and a new one resets the count.
    if (nest_depth >= MAX_COMMAND_FILE_NESTING || nest_entries >= MAX_COMMAND_FILES_PER_RUN) {
        // Said once; everything below the outermost file or session then
        // ends, so a nest that runs itself stops at once.
        if (!nest_overflow)
            PrintError({name, ": ", GetMessageText(30), "\n"});
        // At depth 1 only the outermost file is open, and it must go on after the refusal, so the
        // flag stays clear. Deeper down it makes each file stop after its current line.
        nest_overflow = nest_depth > 1;
        return false;
    }
    ++nest_depth;
    ++nest_entries;
    return true;
}

void LeaveCommandNest()
{
    // The test keeps the depth from going below 0 when ResetCommandFiles() has already zeroed it.
    if (nest_depth > 0)
        --nest_depth;
    // Back at the outermost file or session, the ending is over and commands run again.
    if (nest_depth <= 1)
        nest_overflow = false;
}

bool CommandNestEnding() { return nest_overflow; }

// Every return after the nest is entered must leave it again. The result is 0 for a file that was
// not run, for whichever reason; a file stopped half-way by Escape still gives 1.
int RunCommandFile(const char* name)
{
    if (name == nullptr)
        return 1;
    // Entered before the file is opened, so a nest that is too deep costs no further open file.
    if (!EnterCommandNest(name))
        return 0;
    std::FILE* f = OpenOnSearchPath(name, false);
    if (f == nullptr) {
        LeaveCommandNest();
        PrintError({name, ": ", GetMessageText(22), "\n"});
        return 0;
    }
    const std::optional<ReadFile> file = file_of(f, name);
    auto written_here = [&](std::FILE* written) {
        const std::optional<ReadFile> other = file_of(written, "");
        return file && other && file->dev == other->dev && file->ino == other->ino;
    };
    // The counterpart of RefuseOverwritingInput(): that one guards a file about to be written,
    // this one a file about to be read that the session already has open for writing.
    const char* role = written_here(redirection) ? "output file" : written_here(record_file) ? "record file" : nullptr;
    if (role != nullptr) {
        std::fclose(f);
        LeaveCommandNest();
        PrintError({"command file ", name, " is the ", role, " being written\n"});
        return 0;
    }
    // Pushed and popped under the same condition, so the last element is this file's own again
    // when its loop ends, whatever nested files did in between.
    if (file)
        files_read.push_back(*file);
    // A close request does not break the loop: the remaining lines still run, and the debugger
    // quits once the file is done.
    bool close_requested = false;
    char line[COMMAND_FILE_LINE + 1];
    for (;;) {
        size_t n = ReadLine(f, line, COMMAND_FILE_LINE);
        if (n == 0)
            break;
        line[n] = '\0';
        // Looked at before the echo, so a line read after Escape is neither shown nor run.
        if (Frame().IsEscapeDown())
            break;
        // Set again for each line, because a nested file clears it when it ends.
        command_file_flag = true;
        if (!Frame().settings.quiet)
            Frame().WriteCommandOutput({line, n});
        // The line end, LF or CRLF.
        if (n > 0 && line[n - 1] == '\n')
            line[--n] = '\0';
        // The echo above has used the text with its line end; from here on it is cut off, first
        // LF, then CR, so "go\r\n" runs as "go".
        if (n > 0 && line[n - 1] == '\r')
            line[--n] = '\0';
        run_line(line);
        if (Frame().IsEscapeDown() || QuitFlag() || CommandNestEnding())
            break;
        PumpResult pump = Frame().PumpCommandFileMessages();
        if (pump == PumpResult::Escape)
            break;
        if (pump == PumpResult::Close)
            close_requested = true;
    }
    command_file_flag = false;
    LeaveCommandNest();
    if (file)
        files_read.pop_back();
    std::fclose(f);
    // Quitting waits until the file is closed and the nest left, so this call's own state is
    // already unwound.
    if (close_requested) {
        SetQuitFlag();
        Frame().QuitDebugger();
    }
    return 1;
}

const char* HandleInputCommand(const char* rest, int)
{
    // Only a tab, ";" or "}" ends the name, so it may contain spaces. The returned text starts at
    // that character, which leaves the next statement to the caller.
    size_t n = std::strcspn(rest, "\t;}");
    const std::string name(rest, n);
    RunCommandFile(name.c_str());
    return rest + n;
}

void WriteRecordLine(const char* text)
{
    if (record_file == nullptr || record_suspended)
        return;
    std::fputs(text, record_file);
    std::fputc('\n', record_file);
    // Flushed line by line, so the record is complete up to the last line if the session dies, and
    // a full disk shows at once. After a failure the file is dropped, and later lines are ignored
    // without another report.
    if (std::fflush(record_file) != 0 || std::ferror(record_file) != 0) {
        std::fclose(record_file);
        record_file = nullptr;
        report_lost_output(record_name);
    }
}

bool RecordFileOpen() { return record_file != nullptr; }
void SuspendRecordFile(bool suspended) { record_suspended = suspended; }

// Without a name it closes the record; with one it opens a record, unless one is already open. The
// whole remaining text is the name, so a ";" in it ends nothing.
const char* SetRecordFile(const char* rest, int)
{
    if (*rest == '\0') {
        if (record_file != nullptr) {
            // An earlier error must be read before fclose() ends the stream; fclose() itself can
            // fail when it writes out the last buffered bytes.
            const bool lost = std::ferror(record_file) != 0;
            if (std::fclose(record_file) != 0 || lost)
                report_lost_output(record_name);
            record_file = nullptr;
        }
    } else if (record_file != nullptr) {
        PrintError({GetMessageText(36), "\n"});
    } else if (!RefuseSpecialFile(HostPath(rest)) && !RefuseOverwritingInput(HostPath(rest), rest, "record file")) {
        record_file = Frame().OpenFile(HostPath(rest), "w+");
        record_name = rest;
        if (record_file == nullptr)
            PrintError({GetMessageText(37), " ", rest, "\n"});
    }
    return EmptyText();
}

// The current redirection is closed first in every case, so a blank name simply ends it and counts
// as success, and the messages of a failed open do not land in the old file.
int OpenOutputRedirection(std::string_view name, bool append)
{
    CloseOutputRedirection();
    size_t skip = 0;
    while (skip < name.size() && IsWhiteSpace(name[skip]))
        ++skip;
    name.remove_prefix(skip);
    if (name.empty())
        return 1;
    // A FIFO would block the session once it is full, a device is no file.
    if (RefuseSpecialFile(HostPath(name)) || RefuseOverwritingInput(HostPath(name), name, "output file"))
        return 0;
    redirection = Frame().OpenFile(HostPath(name), append ? "a+" : "w+");
    if (redirection != nullptr) {
        redirection_name = std::string(name);
        return 1;
    }
    PrintError({"Can't Open ", name, " for output redirection\n"});
    return 0;
}

void WriteRedirectedOutput(std::string_view text)
{
    if (redirection == nullptr)
        return;
    // The count is not looked at here: a failed write leaves the stream's error flag set, which
    // the next test sees.
    std::fwrite(text.data(), 1, text.size(), redirection);
    if (std::fflush(redirection) != 0 || std::ferror(redirection) != 0) {
        // Closed first, so that the report does not go to it again.
        std::fclose(redirection);
        redirection = nullptr;
        report_lost_output(redirection_name);
    }
}

void CloseOutputRedirection()
{
    if (redirection == nullptr)
        return;
    std::FILE* f = redirection;
    // Cleared before closing, so that a lost-output report does not come back to a stream that is
    // already closed.
    redirection = nullptr;
    const bool lost = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || lost)
        report_lost_output(redirection_name);
}

bool OutputRedirectionOpen() { return redirection != nullptr; }

const char* HandleOutputCommand(const char* rest, int)
{
    OptionSet options;
    if (!ReadOptions(rest, "A", options, "Unknown Option "))
        return EmptyText();
    rest = SkipWhiteSpace(rest);
    const char* end = FindStatementEnd(rest);
    const std::string name(rest, end);
    // Only the first 40 characters of a name that is too long are shown, which keeps the message
    // readable.
    if (name.size() > OUTPUT_NAME) {
        PrintError({GetMessageText(14), ": ", name.substr(0, 40), "...\n"});
        return EmptyText();
    }
    OpenOutputRedirection(name, options.has('A'));
    return end;
}

const char* HandleWriteCommand(const char* rest, int)
{
    OptionSet options;
    if (!ReadOptions(rest, "EMF", options, "Unknown Option "))
        return EmptyText();
    rest = SkipWhiteSpace(rest);
    int kinds = 0;
    if (options.has('E'))
        kinds |= WRITE_EVENTS;
    if (options.has('M'))
        kinds |= WRITE_MONITORS;
    // With no option letter at all, both kinds are written.
    if (options.letters.empty())
        kinds = WRITE_EVENTS | WRITE_MONITORS;
    WriteCommandsToFile(kinds, rest);
    return EmptyText();
}

void WriteCommandsToFile(int kinds, const std::string& name)
{
    // Through a temporary that replaces the file only when all of it was
    // written: a full disk keeps the old file whole.
    const std::string path = HostPath(name);
    if (RefuseSpecialFile(path) || RefuseOverwritingInput(path, name, "file"))
        return;
    std::FILE* f = Frame().MayWriteFile(path) ? create_output_file(path) : nullptr;
    if (f == nullptr) {
        PrintError({GetMessageText(37), " ", name, "\n"});
        return;
    }
    if (kinds & WRITE_EVENTS)
        WriteEventsAsCommands(f);
    if (kinds & WRITE_MONITORS)
        WriteMonitorsAsCommands(f);
    if (!commit_output_file(f))
        report_lost_output(name);
}

// The nest counters go to zero together with the overflow flag and the list of files, so the next
// command file starts as an outermost one.
void ResetCommandFiles()
{
    if (record_file != nullptr)
        std::fclose(record_file);
    record_file = nullptr;
    CloseOutputRedirection();
    command_file_flag = false;
    nest_depth = nest_entries = 0;
    nest_overflow = false;
    files_read.clear();
}

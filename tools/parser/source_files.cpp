/*
 * Keeps a stack of open files and hands out their physical lines, popping each file at its end so
 * that reading goes on in the one below. Opening a file also adds a record, which stays until the
 * reset while the stack entry goes with its stream. The position given for messages comes from the
 * replay state first, then from the #line override, then from the file on top. open_output_files
 * must run before the sources are opened, because it notes the names that the run reads and writes
 * and open_source_file checks each opened name for a clash.
 */
#include "tools/parser/source_files.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <deque>
#include <memory>
#include <set>

#include "platform/file_check.h"
#include "platform/output_file.h"
#include "tools/common/cmdfile.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/logical_lines.h"
#include "tools/parser/settings.h"

namespace {

struct OpenFile {
    std::FILE* stream = nullptr;
    // The stream of a text reads straight from these bytes, so they must live until it is closed;
    // sharing them keeps their address when the stack grows and moves its entries.
    std::shared_ptr<std::string> text;  // the bytes of a file made from a text
    ParserFileRecord* record = nullptr;
    // Becomes false with the first character of a line and true after its line end, so a line
    // delivered in several pieces is counted once.
    bool at_line_start = true;
};

// A deque keeps the addresses of its elements when it grows at the end, so the record pointers in
// the list and on the stack stay valid.
std::deque<ParserFileRecord> records_store;
std::vector<ParserFileRecord*> records;
std::vector<OpenFile> file_stack;  // back() is the current file
std::vector<std::string> directories;

int32_t override_line = 0;
bool override_active = false;
std::string override_name;
bool override_name_set = false;

bool replay_active = false;
int32_t replay_line = 0;
const std::string* replay_name = nullptr;

FileEndHook file_end_hook = nullptr;
// The source file, read to its end, whose end the hook has not been told yet.
ParserFileRecord* ended_source = nullptr;

std::FILE* output = nullptr;
bool output_is_file = false;
std::string output_name;

// Dependency line of -md.
std::set<std::string> dependency_names;
size_t dependency_column = 1;

bool (*open_filter)(const std::string& path) = nullptr;

// Files opened in this run, against the bound of all opens.
size_t files_opened = 0;
// The first name found that is no file (a directory, device, FIFO or
// socket), said when nothing else opens.
std::string refusal;

// Opens a file for reading; what is no file does not open.
std::FILE* open_regular(const std::string& path) {
    // The filter sees each path tried, including the form with forward slashes and every directory
    // candidate, not just the name as given.
    if (open_filter && !open_filter(path)) return nullptr;
    std::string kind;
    std::FILE* stream = open_input_file(path, kind, true);
    if (!kind.empty() && refusal.empty()) refusal = not_a_file_text(path, kind);
    return stream;
}

std::string with_forward_slashes(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Opens a path as given (a backslash may be part of a file's name here),
// else with every backslash taken as a separator; `opened` is the path that
// opened.
std::FILE* open_as_given(const std::string& path, std::string& opened) {
    if (std::FILE* stream = open_regular(path)) {
        opened = path;
        return stream;
    }
    std::string slashes = with_forward_slashes(path);
    // Without a backslash the second attempt would only repeat the first.
    if (slashes == path) return nullptr;
    std::FILE* stream = open_regular(slashes);
    if (stream) opened = slashes;
    return stream;
}

void add_dependency(const std::string& name) {
    // The full path decides what is a duplicate, so under xp both x/a.h and y/a.h are listed, each
    // as a.h.
    if (!dependency_names.insert(name).second) return;
    std::string shown = name;
    if (parser_settings.xp) {
        size_t sep = find_last_separator(shown);
        if (sep != std::string::npos) shown = shown.substr(sep + 1);
    }
    if (shown.find(' ') != std::string::npos) shown = "\"" + shown + "\"";
    // The extra one is the blank before the name. At column 70 a name of 7 characters gives 78 and
    // still fits; one of 8 gives 79, so the line is continued and the column restarts at 9.
    if (dependency_column + shown.size() + 1 > 78) {
        std::fputs(" \\\n", stdout);
        dependency_column = shown.size() + 1;
    } else {
        dependency_column += shown.size() + 1;
    }
    std::fputc(' ', stdout);
    std::fputs(shown.c_str(), stdout);
}

// Leaves every file opened above the source file, as at their ends (a file
// that includes itself, once or more, then costs one descent).
void abandon_included_files() {
    // The bottom entry stays, so reading resumes in the source file.
    while (file_stack.size() > 1) {
        OpenFile& file = file_stack.back();
        // The result is ignored, unlike at a normal file end, so no unclosed comment is reported
        // from here.
        close_open_comment();
        // The hook runs before the pop, while current_file_record still gives this file.
        if (parser_settings.x && file_end_hook) file_end_hook(*file.record);
        std::fclose(file.stream);
        file_stack.pop_back();
    }
}

}  // namespace

void set_include_directories(std::vector<std::string> list) { directories = std::move(list); }

void set_open_filter(bool (*accept)(const std::string& path)) { open_filter = accept; }

bool open_source_file(std::string_view given, bool search, const DiagnosticPosition* at) {
    // With 200 files open the next searched open is refused. An open without search is not bounded
    // here.
    if (search && file_stack.size() >= kMaxIncludeDepth) {
        if (at)
            report_diagnostic_at(*at, "#include nesting too deep");
        else
            report_diagnostic("#include nesting too deep");
        abandon_included_files();
        return false;
    }
    std::string name(given);
    std::string opened = name;
    refusal.clear();
    std::FILE* stream = name.empty() ? nullptr : open_as_given(name, opened);
    if (!stream && search && !name.empty() && name[0] != '/' && name[0] != '\\') {
        for (const std::string& dir : directories) {
            // The one stands for the separator: a directory of 500 characters and a name of 10
            // make 511 and are skipped, but the later directories are still tried.
            if (dir.size() + 1 + name.size() > kMaxPathLength) {
                std::string text =
                    format_message("path too long: %.*s...", std::string_view(dir).substr(0, 40));
                if (at)
                    report_diagnostic_at(*at, text);
                else
                    report_diagnostic(text);
                continue;
            }
            std::string candidate = dir;
            // An empty directory gets no slash, as that would turn the name into a path from the
            // root.
            if (!candidate.empty() && !is_path_separator(candidate.back())) candidate += '/';
            candidate += name;
            stream = open_as_given(candidate, opened);
            if (stream) break;
        }
    }
    std::string problem;
    if (!stream) {
        // A directory or device met during the search explains the failure better than the general
        // message, so it goes first.
        problem = refusal.empty() ? format_message("can't open %s", given) : refusal;
    } else if (std::string clash = check_late_input(opened, search ? "include file" : "source"); !clash.empty()) {
        // Nothing the run writes is read: that file would not stay as it is.
        problem = clash;
    } else if (files_opened >= kMaxOpenedFiles) {
        // Files that include each other more than once would be read without
        // end: said once, and every file above the source is left.
        problem = files_opened++ == kMaxOpenedFiles ? format_message("too many files opened: %s", opened) : "";
        std::fclose(stream);
        // Cleared so that the common failure path does not close the stream a second time; a clash
        // leaves it open for that path to close.
        stream = nullptr;
    } else {
        ++files_opened;
    }
    if (!stream || !problem.empty()) {
        if (stream) std::fclose(stream);
        if (!problem.empty() && at)
            report_diagnostic_at(*at, problem);
        else if (!problem.empty())
            report_diagnostic(problem);
        if (files_opened > kMaxOpenedFiles) abandon_included_files();
        return false;
    }
    // Reached only after all checks, so a refused file never enters the dependency line.
    if (parser_settings.md) add_dependency(opened);
    records_store.emplace_back();
    ParserFileRecord* record = &records_store.back();
    record->name = opened;
    records.push_back(record);
    file_stack.push_back(OpenFile{stream, nullptr, record, true});
    return true;
}

bool open_source_text(std::string_view name, std::string_view text) {
    auto copy = std::make_shared<std::string>(text);
    // fmemopen may fail for a size of zero, so an empty text reads from the null device.
    std::FILE* stream = copy->empty() ? std::fopen("/dev/null", "rb")
                                      : fmemopen(copy->data(), copy->size(), "rb");
    if (!stream) return false;
    records_store.emplace_back();
    ParserFileRecord* record = &records_store.back();
    record->name = std::string(name);
    records.push_back(record);
    file_stack.push_back(OpenFile{stream, copy, record, true});
    return true;
}

void use_output_stream(std::FILE* stream) {
    output = stream;
    // The stream stays the caller's: close_output_file only flushes it, and the reset does not
    // discard it.
    output_is_file = false;
}

// The text is appended and `out` is not cleared. `max_chars` must be at least 1, since a pass that
// reads nothing is taken as the end of the file.
bool read_source_line(std::string& out, size_t max_chars) {
    while (!file_stack.empty()) {
        OpenFile& file = file_stack.back();
        size_t taken = 0;
        int c = EOF;
        bool started = false;
        while (taken < max_chars) {
            c = std::getc(file.stream);
            if (c == EOF) break;
            // Counting at the first character rather than at the line end includes a last line
            // without a newline and leaves an empty file at 0. With a limit of 4, "abcdef" arrives
            // as "abcd" and "ef", and only the first piece counts.
            if (!started) {
                started = true;
                if (file.at_line_start) {
                    ++file.record->line_count;
                    if (override_active && override_line < INT32_MAX) ++override_line;
                }
                file.at_line_start = false;
            }
            // A carriage return with a line feed becomes one newline; a lone one is kept as an
            // ordinary character and what follows it is put back.
            if (c == '\r') {
                int next = std::getc(file.stream);
                if (next == '\n') {
                    c = '\n';
                } else if (next != EOF) {
                    std::ungetc(next, file.stream);
                }
            }
            out.push_back(char(c));
            ++taken;
            if (c == '\n') {
                file.at_line_start = true;
                break;
            }
        }
        // Text cut short by the end of the file is delivered first; the next call reads nothing
        // and then does the end handling.
        if (started) return true;
        // End of this file.
        if (close_open_comment()) report_diagnostic("unclosed comment at end of file");
        if (file_stack.size() == 1)
            ended_source = file.record;
        else if (parser_settings.x && file_end_hook)
            file_end_hook(*file.record);
        std::fclose(file.stream);
        file_stack.pop_back();
    }
    return false;
}

// Records outlive their streams, so this stays true after the last file is closed, until the
// reset.
bool source_file_open() { return !records.empty() || replay_active; }

int32_t current_line() {
    if (replay_active) return replay_line;
    if (override_active) return override_line;
    if (file_stack.empty()) return records.empty() ? 0 : records.back()->line_count;
    return file_stack.back().record->line_count;
}

std::string current_source_name() {
    if (replay_active && replay_name) return *replay_name;
    if (override_name_set) return override_name;
    if (!file_stack.empty()) return file_stack.back().record->name;
    if (!records.empty()) return records.front()->name;
    return parser_settings.source_name;
}

void set_line_override(int32_t next_line, const std::string& name) {
    // The counter is raised when the next physical line is read.
    override_line = next_line - 1;
    override_active = true;
    if (!name.empty()) {
        override_name = name;
        override_name_set = true;
    }
}

// Only the pointer is kept, so the string must outlive the replay. With a null name the line still
// comes from the replay, but the file name from the override or the stack.
void set_replay_position(bool active, int32_t line, const std::string* name) {
    replay_active = active;
    replay_line = line;
    replay_name = name;
}

bool open_output_files(const std::string& source_name) {
    const ParserSettings& s = parser_settings;
    // Nothing is opened for writing over a file the run reads, or twice.
    forget_run_files();
    note_input_file(with_forward_slashes(source_name), "source");
    for (const std::string& header : s.h.texts()) note_input_file(with_forward_slashes(header), "header file");
    if (s.error_file && !s.error_file->empty()) note_output_file(*s.error_file, "error file");
    else note_standard_error();
    // Under md the -o name is no file to write but the target printed before the dependencies.
    if (s.output && !s.output->empty() && !s.md) note_output_file(with_forward_slashes(*s.output), "output file");
    else note_standard_output();
    if (std::string clash = find_file_clash(); !clash.empty()) {
        report_file_header(stderr, source_name, true);
        std::fprintf(stderr, "%s\n", clash.c_str());
        return false;
    }
    if (s.error_file && !s.error_file->empty()) {
        if (!open_error_file(*s.error_file)) {
            report_file_header(stderr, source_name, true);
            std::fprintf(stderr, "can't create %s\n", s.error_file->c_str());
            return false;
        }
    }
    if (!s.output || s.output->empty() || s.md) {
        if (!s.e) {
            report_file_header(stderr, source_name, true);
            std::fputs("missing output file name\n", stderr);
            return false;
        }
        output = stdout;
        output_is_file = false;
        if (s.md) {
            if (s.output && !s.output->empty()) {
                std::fputs(s.output->c_str(), stdout);
                std::fputc(':', stdout);
                // Counts the target and its colon, so "a.o" starts the column at 4 and the first
                // name wraps correctly.
                dependency_column = s.output->size() + 1;
            } else {
                dependency_column = 1;
            }
        }
        return true;
    }
    output_name = with_forward_slashes(*s.output);
    output = create_output_file(output_name);
    if (!output) {
        report_file_header(stderr, source_name, true);
        std::fprintf(stderr, "can't create %s\n", output_name.c_str());
        return false;
    }
    output_is_file = true;
    return true;
}

std::FILE* output_stream() { return output ? output : stdout; }

bool close_output_file(bool remove_it) {
    bool ok = true;
    if (output && output_is_file) {
        if (remove_it) discard_output_file(output);
        else ok = commit_output_file(output);
    } else if (output) {
        // ferror also catches a write that failed earlier, even when this last flush succeeds.
        ok = std::fflush(output) == 0 && !std::ferror(output);
    }
    // Clearing the stream makes a second call do nothing and return true.
    output = nullptr;
    output_is_file = false;
    return ok;
}

void end_dependency_line() {
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void set_file_end_hook(FileEndHook hook) { file_end_hook = hook; }

const std::vector<ParserFileRecord*>& file_records() { return records; }

void end_source_file() {
    ParserFileRecord* record = ended_source;
    // Cleared before the hook runs, so a repeated call does not report the same file twice.
    ended_source = nullptr;
    if (record && parser_settings.x && file_end_hook) file_end_hook(*record);
}

ParserFileRecord* current_file_record() {
    return file_stack.empty() ? ended_source : file_stack.back().record;
}

ParserFileRecord* source_file_record() {
    return file_stack.empty() ? ended_source : file_stack.front().record;
}

void reset_source_files() {
    ended_source = nullptr;
    files_opened = 0;
    refusal.clear();
    forget_run_files();
    // Streams are closed before the stack is cleared, because clearing it frees the bytes that
    // text streams read. The open filter and the file end hook stay set.
    for (OpenFile& f : file_stack) std::fclose(f.stream);
    file_stack.clear();
    records.clear();
    records_store.clear();
    directories.clear();
    override_line = 0;
    override_active = false;
    override_name.clear();
    override_name_set = false;
    replay_active = false;
    replay_name = nullptr;
    // A file output still open here was never committed, so it is dropped.
    if (output && output_is_file) discard_output_file(output);
    output = nullptr;
    output_is_file = false;
    output_name.clear();
    dependency_names.clear();
    dependency_column = 1;
}

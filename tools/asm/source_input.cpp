// Input stack, include search, file records, overrides, .source lines and
// the dependency line.
#include "tools/asm/source_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_check.h"
#include "tools/asm/assembler.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/expression.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/listing.h"
#include "tools/asm/macros.h"
#include "tools/asm/symbols.h"
#include "tools/common/strutil.h"

namespace {

struct FileRecord {
    std::string name;
    long lines = 0;
};

// The lines of an open file, read through a buffer of its own (straight from
// its descriptor: a pipe's lines are delivered as they come).
class LineReader {
public:
    explicit LineReader(std::FILE* file) : file_(file), start_(lseek(fileno(file), 0, SEEK_CUR)) {}
    ~LineReader() { std::fclose(file_); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its end (and without a carriage return before
    // it), valid until the next call; false at the end of the file. Of a line
    // longer than `max` the first `max` characters are kept and `too_long` is
    // set.
    bool read(std::string_view& line, bool& too_long, size_t max = kLineMax) {
        too_long = false;
        if (pos_ == len_ && !fill()) return false;
        const char* start = buffer_.get() + pos_;
        const char* end = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
        if (end) {
            // The common case: the whole line is in the buffer.
            size_t n = size_t(end - start);
            pos_ += n + 1;
            line = std::string_view(start, std::min(n, max));
            too_long = n > max;
        } else {
            // The line goes on past the buffer (or the file ends without a line end).
            spill_.clear();
            for (;;) {
                if (pos_ == len_ && !fill()) break;
                start = buffer_.get() + pos_;
                end = static_cast<const char*>(std::memchr(start, '\n', len_ - pos_));
                size_t n = end ? size_t(end - start) : len_ - pos_;
                size_t room = max - std::min(spill_.size(), max);
                if (n > room) too_long = true;
                spill_.append(start, std::min(n, room));
                pos_ += n;
                if (end) {
                    ++pos_;
                    break;
                }
            }
            line = spill_;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }

    void rewind() {
        lseek(fileno(file_), start_ < 0 ? 0 : start_, SEEK_SET);
        pos_ = len_ = 0;
    }

private:
    static constexpr size_t kBufferSize = 1 << 15;

    bool fill() {
        pos_ = len_ = 0;
        for (;;) {
            ssize_t n = ::read(fileno(file_), buffer_.get(), kBufferSize);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            len_ = size_t(n);
            return true;
        }
    }

    std::FILE* file_;
    off_t start_;  // after a byte order mark
    std::unique_ptr<char[]> buffer_{new char[kBufferSize]};
    size_t pos_ = 0;
    size_t len_ = 0;
    std::string spill_;  // a line that does not lie whole in the buffer
};

struct Input {
    std::unique_ptr<LineReader> file;
    MacroExpansion* expansion = nullptr;
    int record = -1;
};

std::vector<FileRecord> records;
std::vector<Input> stack;  // back() is the current input
int current_record = -1;
bool end_seen = false;
bool unwinding = false;
bool from_expansion = false;
long source_lines = 0;

// Position override of #line / .sfile.
bool override_set = false;
std::string override_name;
long long override_offset = 0;

// -md dependency line.
int dep_column = 0;

// A line made by a macro expansion or for the listing.
std::string built_line;

// .source state.
std::unique_ptr<LineReader> listing_source;
std::string listing_source_name;
long listing_source_line = 0;
long source_first = 0;
long source_left = 0;
long last_first = -1, last_last = -1;

// Files opened in this pass, against the bound of all opens.
size_t opens_in_pass = 0;
// Why the last file could not be opened, when it is no file ("" otherwise).
std::string refusal;

// Opens a file for reading; a directory, device, FIFO or socket does not
// count as a file (`refusal` says what it is).
std::FILE* open_text(const std::string& path) {
    std::string kind;
    std::FILE* f = open_input_file(path, kind, true);
    refusal = kind.empty() ? std::string() : not_a_file_text(path, kind);
    return f;
}

std::string os_path(std::string_view name) {
    std::string p(name);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

void print_dependency(const std::string& name) {
    for (const FileRecord& r : records)
        if (r.name == name) return;
    bool quote = name.find(' ') != std::string::npos;
    int width = 1 + int(name.size()) + (quote ? 2 : 0);
    if (dep_column + width > 78) {
        std::fputs(" \\\n", stdout);
        dep_column = 0;
    }
    if (quote) std::printf(" \"%s\"", name.c_str());
    else std::printf(" %s", name.c_str());
    dep_column += width;
}

void enter_file(std::FILE* f, const std::string& name) {
    int index = -1;
    if (asm_state.pass == 0) {
        if (asm_options.make_depend) print_dependency(name);
        records.push_back({name, 0});
        index = int(records.size()) - 1;
    } else {
        for (size_t i = size_t(current_record + 1); i < records.size(); ++i)
            if (records[i].name == name) {
                index = int(i);
                break;
            }
        if (index < 0) {
            if (records.empty()) records.push_back({name, 0});
            index = 0;
        }
    }
    records[size_t(index)].lines = 0;
    stack.push_back({std::make_unique<LineReader>(f), nullptr, index});
    current_record = index;
}

void pop_input() {
    stack.pop_back();
    if (stack.empty()) return;  // the last position stays for end-of-pass reports
    current_record = -1;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->record >= 0) {
            current_record = it->record;
            break;
        }
}

// Reads one line of a file; false at its end. A line longer than the buffer is diagnosed.
bool read_file_line(LineReader& file, std::string_view& line) {
    bool too_long = false;
    if (!file.read(line, too_long)) return false;
    if (too_long) record_error("line too long");
    return true;
}

// The next line of the listing's source (a C line shown before its code),
// as a comment line: "; 12 " and the line, whole however long it is (it is
// no statement of the assembler's source).
bool next_listing_source_line(std::string& line) {
    while (source_left > 0 && listing_source) {
        std::string_view text;
        bool cut = false;
        if (!listing_source->read(text, cut, std::string::npos)) {
            source_left = 0;
            return false;
        }
        ++listing_source_line;
        if (listing_source_line < source_first) continue;
        --source_left;
        char head[32];
        std::snprintf(head, sizeof head, listing_source_line < 100000 ? "; %ld " : ";%ld ",
                      listing_source_line);
        line.assign(head);
        line.append(text);
        return true;
    }
    return false;
}

}  // namespace

void start_source_input() {
    records.clear();
    current_record = -1;
    dep_column = 0;
    listing_source.reset();
    listing_source_name.clear();
    last_first = last_last = -1;
}

void start_pass_input() {
    while (!stack.empty()) pop_input();
    current_record = -1;
    end_seen = false;
    unwinding = false;
    override_set = false;
    override_name.clear();
    override_offset = 0;
    source_lines = 0;
    source_left = 0;
    opens_in_pass = 0;
}

bool open_source_file(const std::string& name) {
    std::FILE* f = open_text(os_path(name));
    if (!f) return false;
    enter_file(f, name);
    return true;
}

bool open_input_file(const std::string& name) {
    std::string opened = name;
    std::FILE* f = open_text(os_path(name));
    if (!f && !name.empty() && name[0] != '\\' && name[0] != '/') {
        for (const std::string& dir : asm_options.include_dirs) {
            if (dir.size() + name.size() + 1 > 510) {
                record_error("path too long: %.*s...", std::string_view(dir).substr(0, 40));
                continue;
            }
            std::string path = dir + "\\" + name;
            f = open_text(os_path(path));
            if (f) {
                opened = path;
                break;
            }
        }
    }
    if (!f) {
        if (refusal.empty()) record_error_now("can't open %s", name);
        else record_error_now("%s", refusal);
        return false;
    }
    // Nothing the run writes is read: that file would not stay as it is.
    if (std::string clash = check_late_input(os_path(opened), "include file"); !clash.empty()) {
        std::fclose(f);
        record_error_now("%s", clash);
        return false;
    }
    if (!input_depth_available()) {
        std::fclose(f);
        return false;
    }
    // A tree of files that include each other more than once would be read
    // without end: the opens of a pass are bounded too (said once).
    if (opens_in_pass >= kMaxInputFiles) {
        std::fclose(f);
        if (opens_in_pass++ == kMaxInputFiles) record_error_now("too many files opened: %s", opened);
        unwinding = true;
        return false;
    }
    ++opens_in_pass;
    enter_file(f, opened);
    return true;
}

const std::string& last_open_refusal() { return refusal; }

bool input_depth_available() {
    if (stack.size() < kMaxInputDepth) return true;
    record_error_now("nesting too deep");
    // Every nested input is left, so that inputs calling themselves more than
    // once cannot multiply the work.
    unwinding = true;
    return false;
}

void push_expansion(MacroExpansion* expansion) { stack.push_back({nullptr, expansion, -1}); }

MacroExpansion* current_expansion() {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->expansion) return it->expansion;
    return nullptr;
}

bool read_line(std::string_view& line) {
    from_expansion = false;
    if (asm_state.listing_pass && next_listing_source_line(built_line)) {
        line = built_line;
        return true;
    }
    while (unwinding && stack.size() > 1) {
        MacroExpansion* done = stack.back().expansion;
        if (done) {
            stack.pop_back();
            finish_expansion(done);
        } else {
            pop_input();
        }
    }
    unwinding = false;
    while (!stack.empty()) {
        Input& top = stack.back();
        if (top.expansion) {
            if (next_expansion_line(top.expansion, built_line)) {
                line = built_line;
                ++asm_state.global_line;
                from_expansion = true;
                return true;
            }
            MacroExpansion* done = top.expansion;
            stack.pop_back();
            finish_expansion(done);
            continue;
        }
        if (!end_seen && read_file_line(*top.file, line)) {
            ++records[size_t(top.record)].lines;
            ++asm_state.global_line;
            // A NUL would end the line early without a word.
            if (line.find('\0') != std::string_view::npos) record_error_now("bad character %s", visible_character(0));
            return true;
        }
        end_seen = false;
        if (stack.size() == 1) source_lines = records[size_t(top.record)].lines;
        pop_input();
    }
    return false;
}

void set_end_seen() { end_seen = true; }
bool line_from_expansion() { return from_expansion; }

long current_line_number() {
    return current_record >= 0 ? records[size_t(current_record)].lines : 0;
}
std::string current_file_name() {
    return current_record >= 0 ? records[size_t(current_record)].name : std::string("command_line");
}
std::string diagnostic_file_name() {
    return override_set ? override_name : current_file_name();
}
long diagnostic_line_number() {
    return override_set ? long(asm_state.global_line - override_offset) : current_line_number();
}
long source_line_count() { return source_lines; }

void start_dependency_line(int column) { dep_column = column; }

void finish_dependency_line() {
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

void directive_include(const KeywordEntry&, std::string_view) {
    int t = asm_read_token();
    if (t != kTokString) {
        record_error("bad file name");
        scanner_skip_statement();
        return;
    }
    std::string name = asm_token.text;
    scanner_skip_statement();
    open_input_file(name);
    open_local_scope();
}

void directive_line(const KeywordEntry&, std::string_view) {
    AsmExpression e;
    asm_parse_expression(e);
    int t = asm_read_token();
    if (t == kTokString) {
        std::string name;
        const std::string& s = asm_token.text;
        for (size_t i = 0; i < s.size(); ++i) {
            name.push_back(s[i]);
            if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') ++i;
        }
        override_name = name;
        override_set = true;
    } else {
        asm_unread_token(t);
    }
    // The next line counts as line n.
    override_offset = asm_state.global_line + 1 - e.value;
}

void directive_sfile(const KeywordEntry&, std::string_view) {
    int t = asm_read_token();
    if (t != kTokString) {
        asm_unread_token(t);
        override_set = false;
        override_name.clear();
        return;
    }
    std::string name = asm_token.text;
    if (!asm_expect_token(kTokComma)) {
        override_set = false;
        return;
    }
    AsmExpression e;
    asm_parse_expression(e);
    if (!e.is_absolute()) {
        record_error("relocatable expression not allowed");
        override_set = false;
        return;
    }
    override_set = true;
    override_name = name;
    override_offset = asm_state.global_line + 1 - e.value;
}

void directive_source(const KeywordEntry&, std::string_view) {
    int t = asm_read_token();
    if (t != kTokString) {
        record_error("missing string");
        scanner_skip_statement();
        return;
    }
    std::string spec = asm_token.text;
    listing_set_not_listed();
    if (!asm_state.listing_pass) return;
    size_t colon = spec.rfind(':');
    long first = -1, last = -1;
    bool ok = colon != std::string::npos;
    if (ok) {
        std::string_view range = std::string_view(spec).substr(colon + 1);
        size_t i = 0;
        auto number = [&](long& v) {
            size_t start = i;
            v = 0;
            while (i < range.size() && range[i] >= '0' && range[i] <= '9') v = v * 10 + (range[i++] - '0');
            return i > start;
        };
        ok = number(first);
        if (ok && i < range.size() && range[i] == '-') {
            ++i;
            ok = number(last);
            if (last < first) last = first;
        } else {
            last = first;
        }
        if (i != range.size()) ok = false;
    }
    if (!ok) {
        record_error("bad .source directive");
        return;
    }
    std::string name = spec.substr(0, colon);
    if (name != listing_source_name || !listing_source) {
        std::FILE* f = open_text(os_path(name));
        listing_source.reset(f ? new LineReader(f) : nullptr);
        listing_source_name = name;
        listing_source_line = 0;
        last_first = last_last = -1;
        if (!listing_source) {
            record_error("can't open source %s", name);
            return;
        }
    }
    if (first == last_first && last == last_last) return;
    last_first = first;
    last_last = last;
    if (first <= listing_source_line) {
        listing_source->rewind();
        listing_source_line = 0;
    }
    source_first = first;
    source_left = last - first + 1;
}

void directive_end(const KeywordEntry&, std::string_view) { set_end_seen(); }

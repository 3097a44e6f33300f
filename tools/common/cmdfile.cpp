// Numbers, command files, path lists from the environment, directory lists
// for include searches and small path helpers.
#include "tools/common/cmdfile.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/environ.h"
#include "platform/file_check.h"
#include "tools/common/fatal.h"

namespace {

// The cast matters: isspace is undefined for a negative char, which bytes above 127 can be.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_quote(char c) { return c == '"' || c == '\''; }

// Value of a digit character in any radix: decimal digits always count with
// their value, letters A..Z / a..z are 10..35.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

// One word found on a command-file line.
struct LineWord {
    size_t begin = 0;      // first character of the text
    size_t end = 0;        // one past its last character
    size_t terminator = 0; // where the word ends in the line (closing quote or blank)
    bool unmatched = false;
};

// Splits a line into words: blanks separate, "#" where a word would begin
// ends the line, a quoted word runs to the same quote character (quotes dropped).
std::vector<LineWord> split_line(std::string_view line) {
    std::vector<LineWord> words;
    size_t pos = 0;
    for (;;) {
        while (pos < line.size() && is_blank(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] == '#') break;
        LineWord w;
        if (is_quote(line[pos])) {
            // Only the same quote character closes the word, so "it's" keeps its apostrophe. An
            // empty pair of quotes gives an empty word, which still counts as a word.
            size_t close = line.find(line[pos], pos + 1);
            w.begin = pos + 1;
            if (close == std::string_view::npos) {
                w.end = w.terminator = line.size();
                w.unmatched = true;
                pos = line.size();
            } else {
                w.end = w.terminator = close;
                // No blank is needed after the closing quote: "a"b gives the two words a and b.
                pos = close + 1;
            }
        } else {
            // Quotes and "#" are special only where a word begins, so a#b stays one word.
            w.begin = pos;
            while (pos < line.size() && !is_blank(line[pos])) ++pos;
            w.end = w.terminator = pos;
        }
        words.push_back(w);
    }
    return words;
}

// A line of the file that holds at least one word.
struct KeptLine {
    std::string text;   // the line without its line end
    bool has_line_end;
    int number;
};

std::string format_line_too_long(int line, const std::string& path) {
    return "line " + std::to_string(line) + " too long in file " + path;
}

enum class ReadFailure { none, cannot_open, too_long, no_command, unmatched };

// Works in two passes. The first checks the whole file for length and read errors before any word
// is stored; the second fills `words`, so only an unmatched quote can leave some words behind.
// `failed_line` is written only for a line that is too long or a quote without its mate, so the
// caller presets it.
ReadFailure read_words(const std::string& path, std::vector<CommandFileWord>& words,
                       std::string& error, int& failed_line) {
    words.clear();
    std::string kind;
    FILE* f = open_input_file(existing_path(path), kind, true);
    if (!f) {
        error = kind.empty() ? "can't open file " + path : not_a_file_text(path, kind);
        return ReadFailure::cannot_open;
    }
    // First pass: lines, their bound, and which hold words.
    std::vector<KeptLine> kept;
    size_t word_count = 0;
    std::string line;
    int number = 0;
    bool at_end = false;
    while (!at_end) {
        line.clear();
        int c;
        bool has_line_end = false;
        while ((c = std::fgetc(f)) != EOF) {
            if (c == '\n') {
                has_line_end = true;
                break;
            }
            // Beyond the bound the line is only too long (a pipe may never end it).
            if (line.size() <= size_t(kCommandLineMax)) line += char(c);
        }
        if (c == EOF) {
            at_end = true;
            // A file that ends with a newline has no further empty line after it.
            if (line.empty()) break;
        }
        // Counted before blank and comment lines are skipped, so the numbers agree with the file
        // as an editor shows it.
        ++number;
        // Removed before the length test, so a CR LF pair counts as one character there.
        if (!line.empty() && line.back() == '\r' && has_line_end) line.pop_back();
        // With a line end 10237 characters of text still fit; a last line without one may hold
        // 10238.
        if (line.size() + (has_line_end ? 1 : 0) > size_t(kCommandLineMax)) {
            std::fclose(f);
            error = format_line_too_long(number, path);
            failed_line = number;
            return ReadFailure::too_long;
        }
        if (std::ferror(f)) break;  // a directory, or a file that cannot be read
        size_t n = split_line(line).size();
        if (n == 0) continue;
        word_count += n;
        kept.push_back({line, has_line_end, number});
    }
    // The error state has to be read before fclose, since the stream cannot be used afterwards.
    bool unreadable = std::ferror(f) != 0;
    std::fclose(f);
    if (unreadable) {
        error = "can't open file " + path;
        return ReadFailure::cannot_open;
    }
    if (word_count == 0) {
        error = "no command found in " + path;
        return ReadFailure::no_command;
    }
    // Second pass: the words in file order; a quote without its mate fails.
    words.reserve(word_count);
    for (const auto& k : kept) {
        std::vector<LineWord> split = split_line(k.text);
        for (size_t i = 0; i < split.size(); ++i) {
            const LineWord& w = split[i];
            if (w.unmatched) {
                // `begin` lies one past the opening quote, so the character before it tells which
                // kind lacks its mate.
                char quote = k.text[w.begin - 1];
                // Words split off the line before end it at its first word.
                std::string shown = i == 0 ? k.text + (k.has_line_end ? "\n" : "")
                                           : k.text.substr(0, split[0].terminator);
                error = std::string("unmatched ") + quote + " in: " + shown;
                failed_line = k.number;
                return ReadFailure::unmatched;
            }
            words.push_back({k.text.substr(w.begin, w.end - w.begin), k.number});
        }
    }
    return ReadFailure::none;
}

void add_directory(OptionList& list, std::string directory) {
    // Growing first means the add below finds a free slot; a list of capacity 0 grows to 1, then
    // 2, then 4.
    if (list.free_slots <= 0) list = grow_path_list(list);
    list.add({std::move(directory), 0});
}

}  // namespace

// Skips blanks, takes one optional sign and an optional prefix, then reads digits up to the first
// character that is not one. It reports no error itself: a caller compares the returned position
// with the text length to notice trailing characters.
size_t scan_number(std::string_view text, long* result, int radix) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    size_t after_sign = i;
    auto hex_prefix = [&] {
        return i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    };
    if (radix == 1) {
        if (hex_prefix()) {
            radix = 16;
            i += 2;
        } else if (i < text.size() && text[i] == '0') {
            // The leading 0 is not skipped, so that a lone "0" still counts as a digit read.
            radix = 8;
        } else {
            radix = 10;
        }
    } else if (radix == 16 && hex_prefix()) {
        i += 2;
    }
    // Unsigned, so a number too large for 32 bits wraps around instead of overflowing.
    uint32_t value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d = digit_value(c);
        if (d < 0) break;
        // Only letters are checked against the radix. The octal "019" therefore runs 0, 0*8+1 = 1,
        // 1*8+9 = 17, while an "a" in it would stop the scan.
        if (!(c >= '0' && c <= '9') && d >= radix) break;
        value = value * uint32_t(radix) + uint32_t(d);
        any = true;
    }
    if (!any) {
        *result = 0;
        // Without digits the position goes back to before any prefix: "0xg" returns 0, not 2.
        return after_sign;
    }
    // Negation is done modulo 2^32 and the cast then restores the sign: "-1" becomes 0xFFFFFFFF
    // and then -1. "4294967295" gives -1 in the same way.
    if (negative) value = 0u - value;
    *result = static_cast<int32_t>(value);
    return i;
}

std::optional<std::string> read_command_file(const std::string& path,
                                             std::vector<CommandFileWord>& words, int* failed_line) {
    std::string error;
    int line = 0;
    ReadFailure failure = read_words(path, words, error, line);
    // Stored on success too, as 0, so the caller's variable never keeps an old value.
    if (failed_line) *failed_line = line;
    if (failure == ReadFailure::none) return std::nullopt;
    return error;
}

void read_path_variable(OptionList& list, const char* variable) {
    std::optional<std::string> value = get_environment(variable);
    if (!value) return;
    std::string_view rest = *value;
    while (!rest.empty()) {
        size_t cut = rest.find(';');
        std::string piece(rest.substr(0, cut));
        // An empty piece between two separators is still added, so "a;;b" makes three entries, but
        // a ";" at the very end adds none.
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (!piece.empty() && piece.back() == '\\') piece.pop_back();
        if (!list.add({std::move(piece), 0})) {
            write_stderr("too many pathnames\n");
            std::exit(1);
        }
    }
}

OptionList grow_path_list(const OptionList& list) {
    // Doubling zero would stay at zero, hence the 1. The entries are added in their old order, so
    // the search order of the directories survives the growth.
    OptionList bigger(list.capacity > 0 ? list.capacity * 2 : 1);
    for (const OptionValue* v : list.in_order()) bigger.add(*v);
    return bigger;
}

void read_directory_file(OptionList& list, const std::string& path) {
    std::vector<CommandFileWord> words;
    std::string error;
    int failed_line = 0;
    switch (read_words(path, words, error, failed_line)) {
    case ReadFailure::none:
        for (auto& w : words) add_directory(list, existing_path(w.text));
        break;
    case ReadFailure::cannot_open:
    // A file that cannot be opened or holds no words simply contributes no directories.
    case ReadFailure::no_command:
        break;
    default:
        // A malformed file is reported but does not end the program, and none of its directories
        // are added, not even those read before the bad line.
        std::fputs((error + "\n").c_str(), stdout);
        std::fflush(stdout);
        break;
    }
}

OptionList build_directory_list(OptionList& paths, long capacity) {
    OptionList directories(capacity);
    // Lists fill from the highest slot downwards, so this walks the paths in the order they were
    // added. The entries are changed in place, so `paths` loses its trailing separators too.
    for (long slot = paths.capacity; slot > paths.free_slots; --slot) {
        std::string& entry = paths.slots[size_t(slot)].text;
        // One trailing separator goes; a root directory keeps its own.
        if (entry.size() > 1 && is_path_separator(entry.back())) entry.pop_back();
        std::string name = existing_path(entry);
        struct stat st {};
        // Paths that do not exist are dropped without a message.
        if (::stat(name.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            add_directory(directories, name);
        } else if (S_ISREG(st.st_mode)) {
            // Gets the entry rather than `name`, because read_words looks for the existing form
            // itself.
            read_directory_file(directories, entry);
        }
    }
    return directories;
}

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

std::string native_path(std::string_view path) {
    std::string out(path);
    for (auto& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::string existing_path(const std::string& path) {
    struct stat st {};
    // Without a "\" both forms are the same, so the stat call is saved.
    if (path.find('\\') != std::string::npos && ::stat(path.c_str(), &st) == 0) return path;
    return native_path(path);
}

size_t find_last_separator(std::string_view path) { return path.find_last_of("\\/"); }

std::string make_absolute_path(const std::string& path) {
    std::string_view rest = path;
    bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                 path[1] == ':';
    if (drive) rest.remove_prefix(2);
    // Tested after the drive is removed, so "C:\x" and "\x" both count as absolute and come back
    // unchanged.
    if (!rest.empty() && is_path_separator(rest[0])) return path;
    // A drive has no current directory of its own on this system.
    if (drive) return path;
    char buffer[1025];
    if (!::getcwd(buffer, sizeof buffer)) return path;
    std::string directory = buffer;
    for (;;) {
        // Only leading "./" and "../" steps are resolved; later ones stay in the result. From
        // /home/u the path "../x/y" cuts the directory to /home and gives /home/x/y.
        if (rest.size() >= 2 && rest[0] == '.' && is_path_separator(rest[1])) {
            rest.remove_prefix(2);
        } else if (rest.size() >= 3 && rest[0] == '.' && rest[1] == '.' &&
                   is_path_separator(rest[2])) {
            // An empty directory means the root was already reached, so a path that climbs further
            // is returned as given.
            if (directory.empty()) return path;
            size_t cut = find_last_separator(directory);
            directory.resize(cut == std::string::npos ? 0 : cut);
            rest.remove_prefix(3);
        } else {
            break;
        }
    }
    // Also restores the root: after climbing from /a the directory is empty and becomes "/".
    if (directory.empty() || !is_path_separator(directory.back())) directory += '/';
    directory += rest;
    return directory;
}

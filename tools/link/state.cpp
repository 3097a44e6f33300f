// Link-wide state, the message prefix and small text helpers.
#include <cstdio>

#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/common/strutil.h"
#include "tools/link/model.h"

// Messages, aliases and segment numbers in the other functions all go through this one object, so
// a second link in the same process has to start from a reset one.
LinkState L;

namespace {
std::FILE* message_stream = nullptr;
}

void set_error_file(std::FILE* file) { message_stream = file; }

// This text goes straight to stderr even when set_error_file has chosen another stream. The
// exception then unwinds the link, so code after a call is not reached.
void abort_link(std::string_view text) {
    write_stderr(visible_text(program_name + ": " + std::string(text) + "\n"));
    throw LinkAbort{1};
}

void link_message(const LinkWord* word, std::string_view text) {
    std::string file = word ? word->file : L.current_file;
    int line = word ? word->line : 1;
    std::string out;
    if (L.editor_messages)
        out = file + ":" + std::to_string(line) + ":1: ";
    else
        out = "#error " + program_name + " " + file + ":" + std::to_string(line) + " ";
    out += text;
    // A link file's words and names may hold control characters: shown as codes.
    out = visible_text(out) + "\n";
    std::FILE* f = message_stream ? message_stream : stderr;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fflush(f);
    ++L.messages;
}

std::string hex(uint64_t v, int width) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    // The loop runs once before the test, so zero gives "0" and not an empty string; hex(0x1f, 4)
    // gives "001f".
    do {
        s.insert(s.begin(), digits[v & 15]);
        v >>= 4;
    } while (v);
    while (int(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

std::string dec(int64_t v, int width) {
    std::string s = std::to_string(v);
    while (int(s.size()) < width) s.insert(s.begin(), ' ');
    return s;
}

// A negative width aligns to the right: pad("ab", -4) gives two spaces and "ab". Longer text is
// not cut.
std::string pad(std::string_view s, int width) {
    std::string out(s);
    if (width < 0) {
        while (int(out.size()) < -width) out.insert(out.begin(), ' ');
    } else {
        while (int(out.size()) < width) out.push_back(' ');
    }
    return out;
}

std::string host_path(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool is_debug_or_info(std::string_view name) { return name == ".debug" || name == ".info."; }

bool LinkInput::all_removed() const {
    // An input that had no sections at all does not count as removed.
    if (sections.empty()) return false;
    for (const InputSection& s : sections)
        if (!s.removed()) return false;
    return true;
}

/*
 * Turns physical source lines into preprocessing tokens in two steps. read_logical_line joins
 * lines at backslash-newline and notes where each physical line begins; a Cutter then splits the
 * text and uses those notes to give tokens their line and column. An open comment carries over
 * from one scanned line to the next through in_comment, so lines must be scanned in the order they
 * were read. A single line can be handed back, together with the comment state it started in.
 */
#include "tools/parser/logical_lines.h"

#include <cstring>
#include <deque>
#include <set>

#include "tools/parser/diagnostics.h"
#include "tools/parser/directives.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"

namespace {

// Set when read_source_line fails. That same call may still deliver text gathered before the
// failure; later calls return false unless a line was given back.
bool end_of_input = false;
bool have_pending = false;  // a line given back by unread_logical_line
LogicalLine pending;
bool pending_comment = false;
bool in_comment = false;
// Characters taken by the current line and those read after it with `continuing`; it limits how
// much the next read may take.
size_t buffer_used = 0;
// Inserting into a std::set never moves its elements, so the addresses handed out stay valid until
// the set is cleared.
std::set<std::string> file_names;

// Punctuators by text, longest first within each starting character.
struct Punctuator {
    const char* text;
    // Becomes the token's kind unchanged, so "#" and "##" must keep the values of PP_HASH and
    // PP_HASHHASH.
    uint16_t code;
};
// The first match wins: "<<=" must come before "<<", and "<<" before "<", or the longer punctuator
// would be split.
const Punctuator kPunctuators[] = {
    {"...", 7},  {"<<=", 86}, {">>=", 87}, {"!=", 80}, {"##", 21}, {"%=", 85}, {"&&", 91},
    {"&=", 88},  {"*=", 83},  {"++", 14},  {"+=", 81}, {"--", 15}, {"-=", 82}, {"->", 8},
    {"/=", 84},  {"<<", 70},  {"<=", 78},  {"==", 79}, {">=", 76}, {">>", 71}, {"^=", 89},
    {"||", 92},  {"|=", 90},  {"!", 61},   {"#", 20},  {"%", 69},  {"&", 104}, {"(", 10},
    {")", 11},   {"*", 99},   {"+", 97},   {",", 1},   {"-", 98},  {".", 6},   {"/", 68},
    {":", 2},    {";", 3},    {"<", 75},   {"=", 95},  {">", 77},  {"?", 9},   {"@", 5},
    {"[", 12},   {"]", 13},   {"^", 73},   {"{", 16},  {"|", 74},  {"}", 17},  {"~", 62},
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_ident_start(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_ident_start(c) || is_digit(c); }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void replace_trigraphs(std::string& text, size_t from) {
    static const char kFrom[] = "(/)'<!>-=";
    static const char kTo[] = "[\\]^{|}~#";
    size_t out = from;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '?' && i + 2 < text.size() && text[i + 1] == '?') {
            const char* p = std::strchr(kFrom, text[i + 2]);
            // strchr also finds the terminating null, so a null byte in the text has to be
            // excluded.
            if (p && text[i + 2] != 0) {
                text[out++] = kTo[p - kFrom];
                i += 2;
                continue;
            }
        }
        text[out++] = text[i];
    }
    text.resize(out);
}

// The tokenizer over one text. `starts` maps offsets to physical lines.
struct Cutter {
    std::string_view text;
    const std::vector<PhysicalLineStart>* starts = nullptr;
    int32_t fixed_line = 0;
    const std::string* file = nullptr;
    bool* comment = nullptr;
    bool report = true;
    bool asm_comments = false;  // ";" starts a comment (asm block, not a directive)

    void position(size_t offset, PpToken& t) const {
        if (!starts || starts->empty()) {
            t.line = fixed_line;
            t.column = 0;
            return;
        }
        size_t k = 0;
        while (k + 1 < starts->size() && (*starts)[k + 1].offset <= offset) ++k;
        t.line = (*starts)[k].line;
        t.column = uint16_t(offset - (*starts)[k].offset);
    }

    DiagnosticPosition diag_at(size_t offset, size_t length) const {
        PpToken t;
        position(offset, t);
        return DiagnosticPosition{t.line, t.column, int(length)};
    }

    // Each round gathers white space and comments, then one token. Joining `space` and `text` of
    // all tokens gives back the input exactly.
    PpList run() {
        PpList out;
        size_t i = 0;
        const size_t n = text.size();
        const ParserSettings& s = parser_settings;
        bool line_comments = !(s.sa && !s.c99);
        while (true) {
            size_t space_start = i;
            // White space and comments.
            while (i < n) {
                if (*comment) {
                    size_t end = text.find("*/", i);
                    if (end == std::string_view::npos) {
                        i = n;
                        break;
                    }
                    i = end + 2;
                    *comment = false;
                    continue;
                }
                char c = text[i];
                if (is_space(c)) {
                    ++i;
                } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
                    *comment = true;
                    i += 2;
                } else if ((c == '/' && i + 1 < n && text[i + 1] == '/' && line_comments) ||
                           (c == ';' && asm_comments)) {
                    size_t end = text.find('\n', i);
                    i = end == std::string_view::npos ? n : end;
                } else {
                    break;
                }
            }
            PpToken t;
            t.file = file;
            t.space = std::string(text.substr(space_start, i - space_start));
            position(i, t);
            if (i >= n) {
                t.kind = PP_END_OF_LINE;
                out.push_back(std::move(t));
                return out;
            }
            size_t start = i;
            char c = text[i];
            if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(text[i + 1]))) {
                // A sign after "e" does not continue a hex number unless `sa` is set: "0x1e+2"
                // gives "0x1e", "+", "2", but a single token with `sa`. "1e+5" is one token either
                // way.
                bool hex = c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X');
                ++i;
                while (i < n) {
                    char d = text[i];
                    if ((d == 'e' || d == 'E') && i + 1 < n &&
                        (text[i + 1] == '+' || text[i + 1] == '-') && !(hex && !s.sa)) {
                        i += 2;
                    } else if ((d == 'p' || d == 'P') && s.c99 && i + 1 < n &&
                               (text[i + 1] == '+' || text[i + 1] == '-')) {
                        i += 2;
                    } else if (d == '.' || is_ident_char(d)) {
                        ++i;
                    } else {
                        break;
                    }
                }
                t.kind = PP_NUMBER;
            } else if (c == '"' || c == '\'' ||
                       (c == 'L' && i + 1 < n && (text[i + 1] == '"' || text[i + 1] == '\''))) {
                // `start` stays on the L, so the prefix remains in the token's text. This branch
                // must precede the identifier branch, which would take the L alone.
                if (c == 'L') ++i;
                char quote = text[i++];
                bool closed = false;
                while (i < n && text[i] != '\n') {
                    char d = text[i];
                    if (d == quote) {
                        ++i;
                        closed = true;
                        break;
                    }
                    // Escapes are skipped whole so that \" does not end a string. An octal escape
                    // takes at most three digits. After an unknown escape only the backslash is
                    // skipped and the next character is examined as usual.
                    if (d == '\\' && i + 1 < n) {
                        char e = text[i + 1];
                        if (is_octal(e)) {
                            i += 2;
                            for (int k = 0; k < 2 && i < n && is_octal(text[i]); ++k) ++i;
                            continue;
                        }
                        if (e == 'x' || e == 'X') {
                            i += 2;
                            while (i < n && is_hex(text[i])) ++i;
                            continue;
                        }
                        if (std::strchr("\"'?\\abfnrtv", e) && e != 0) {
                            i += 2;
                            continue;
                        }
                    }
                    ++i;
                }
                // An unclosed literal still becomes a token of its kind, reaching up to the line
                // end, whether or not it is reported.
                if (!closed && report && !asm_comments && is_active() &&
                    !in_asm_block()) {
                    char q[2] = {quote, 0};
                    report_diagnostic_at(diag_at(start, i - start), format_message("unbalanced %c", q));
                }
                t.kind = quote == '"' ? PP_STRING : PP_CHARACTER;
            } else if (is_ident_start(c)) {
                while (i < n && is_ident_char(text[i])) ++i;
                t.kind = PP_IDENTIFIER;
            } else if (c == '\\' && i + 1 < n && text[i + 1] == '#') {
                i += 2;
                t.kind = PP_BACKSLASH_HASH;
            } else {
                t.kind = PP_BAD_CHARACTER;
                for (const Punctuator& p : kPunctuators) {
                    size_t len = std::strlen(p.text);
                    if (text.substr(i, len) == p.text) {
                        t.kind = p.code;
                        i += len;
                        break;
                    }
                }
                // One character is consumed even without a match, which keeps the loop advancing.
                if (t.kind == PP_BAD_CHARACTER) ++i;
            }
            t.text = std::string(text.substr(start, i - start));
            out.push_back(std::move(t));
        }
    }
};

}  // namespace

const std::string* intern_file_name(const std::string& name) {
    return &*file_names.insert(name).first;
}

// There is one slot: a second call before the next read replaces the first line. `comment_before`
// must be the state from before the line was scanned, since scanning changes it.
void unread_logical_line(LogicalLine line, bool comment_before) {
    pending = std::move(line);
    pending_comment = comment_before;
    have_pending = true;
}

bool read_logical_line(bool continuing, LogicalLine& out) {
    if (have_pending) {
        // The line given back blocks further joining until a caller asks for a new line.
        if (continuing) return false;
        out = std::move(pending);
        in_comment = pending_comment;
        have_pending = false;
        buffer_used = out.text.size();
        return true;
    }
    if (end_of_input) return false;
    if (!continuing) buffer_used = 0;
    if (buffer_used + 1 >= kLogicalBufferSize) return false;
    // One character is held back for the newline that may be appended below. With 20000 used, 479
    // remain.
    const size_t space = kLogicalBufferSize - 1 - buffer_used;
    out.text.clear();
    out.starts.clear();
    bool cut = false;
    while (true) {
        size_t before = out.text.size();
        size_t room = space > before ? space - before : 0;
        if (room == 0) {
            cut = true;
            break;
        }
        if (!read_source_line(out.text, room)) {
            end_of_input = true;
            if (out.text.empty()) return false;
            break;
        }
        out.starts.push_back(PhysicalLineStart{before, current_line()});
        // Either the room ran out, which counts as cut, or the input's last line has no newline.
        if (out.text.back() != '\n') {
            if (out.text.size() - before == room) cut = true;
            out.text.push_back('\n');
        }
        replace_trigraphs(out.text, before);
        size_t len = out.text.size();
        // A cut line is never joined: its newline was added here, so a backslash before it need
        // not be at the real line end.
        if (!cut && len >= 2 && out.text[len - 2] == '\\') {
            // Drops backslash and newline, so "ab\" plus newline shrinks from 4 to 2 characters
            // and the next physical line starts at offset 2.
            out.text.resize(len - 2);
            continue;
        }
        break;
    }
    if (out.text.empty() || out.text.back() != '\n') out.text.push_back('\n');
    out.file = intern_file_name(current_source_name());
    // Reported at the start of the line's first physical line.
    DiagnosticPosition start{out.starts.empty() ? current_line() : out.starts.front().line, 0, 0};
    if (cut) {
        report_diagnostic_at(start, "line too long");
    } else if (out.text.size() > kLogicalLineWarn) {
        report_diagnostic_at(start, "logical line too long");
    }
    buffer_used += out.text.size();
    return true;
}

// Scanning updates in_comment, so scanning a line again requires restoring the earlier state
// first, as unread_logical_line arranges.
PpList scan_pp_tokens(const LogicalLine& line) {
    Cutter cutter;
    cutter.text = line.text;
    cutter.starts = &line.starts;
    cutter.file = line.file;
    cutter.comment = &in_comment;
    // In an #asm block ";" starts a comment on lines that are not directives.
    if (in_asm_block()) {
        size_t k = line.text.find_first_not_of(" \t\v\f\r");
        bool directive = k != std::string::npos && (line.text[k] == '#' ||
                         line.text.compare(k, 2, "\\#") == 0);
        cutter.asm_comments = !directive;
    }
    return cutter.run();
}

PpList scan_text_tokens(std::string_view text, int32_t line, const std::string* file) {
    bool comment = false;
    Cutter cutter;
    cutter.text = text;
    cutter.fixed_line = line;
    cutter.file = file;
    cutter.comment = &comment;
    cutter.report = false;
    return cutter.run();
}

bool comment_open() { return in_comment; }

bool close_open_comment() {
    bool was = in_comment;
    in_comment = false;
    return was;
}

// Can already be true while the last line is being processed or a line given back still waits.
bool input_ended() { return end_of_input; }

// Frees the interned names, so tokens and lines from before the call must not have their `file`
// used afterwards. pending_comment needs no reset, as it is read only while have_pending is set.
void reset_logical_lines() {
    file_names.clear();
    end_of_input = false;
    have_pending = false;
    pending = LogicalLine{};
    in_comment = false;
    buffer_used = 0;
}

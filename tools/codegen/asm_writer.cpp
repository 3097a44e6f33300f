// The assembly writer and its notation.
#include "tools/codegen/asm_writer.h"

#include <string>
#include <vector>

#include "tools/codegen/branch_forms.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/sections.h"

int gpage_state = 1;
bool uses_sgconst = false, uses_sgdata = false;

namespace {

// Indexed by the format byte minus 8, so the order is part of the notation: byte 8 writes "lea"
// and byte 11 followed by "d" writes "ldd". Moving an entry changes the meaning of every template
// that uses it.
constexpr const char* kStems[24] = {"lea", "st", "sex ", "ld",  "psh", "clr", "cmp", "add",
                                    "sub", "inc", "dec", "asr", "lsr", "ror", "lsl", "rol",
                                    "and", "bit", "or",  "eor", "tst", "cp",  "neg", "com"};

std::FILE* output = stdout;
unsigned char buffer[128];
size_t fill = 0;
int last_written = '\n';

// These modes outlive a call: a comment, quote or verbatim text opened by one asm_printf carries
// on in the next.
bool comment_mode = false;
bool verbatim_mode = false;
bool name_prefix_mode = false;
bool quote_pending = false;
bool percent_pending = false;
bool literal_separators = false;

// Filled while code is written and listed by write_helper_xrefs; a helper noted after that call
// gets no xref line.
std::vector<std::string> helpers;  // newest first when written
std::vector<std::string> xrefs;

void put(char c) { asm_putc(static_cast<unsigned char>(c)); }
void puts_raw(std::string_view s) {
    for (char c : s) put(c);
}

// The text of a debug record (the quoted operand of a ".d..." line) holds at
// most the 255 characters a record takes: a longer one (long names in it)
// is cut here, where it is written, in its longest name, so that what
// follows the name stays.
constexpr size_t kDebugTextMax = 255;
// State of the current output line. A debug line is known by its first three characters, a tab
// followed by ".d".
int line_column = 0;
bool debug_line = false;
bool in_debug_text = false;
std::string debug_text;

void write_byte(int c) {
    if (fill == sizeof buffer) {
        fill = 0;
        if (std::fwrite(buffer, 1, sizeof buffer, output) != sizeof buffer) panic("can't write!");
    }
    buffer[fill++] = static_cast<unsigned char>(c);
    last_written = c;
}

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Keeps the error from being repeated for each record of the same file.
std::string refused_debug_file;  // the last file named too long for a debug record

// Texts of up to 255 characters pass unchanged. One of 260 whose longest name has 40 characters
// loses the last five of that name.
void write_debug_text() {
    if (debug_text.size() > kDebugTextMax) {
        // A name of the source file that begins the text is never cut: the
        // debugger opens the file by it. Only what follows it may be.
        const std::string file = source_path();
        size_t from = 0;
        if (file.size() > 1 && debug_text.compare(0, file.size(), file) == 0) from = file.size();
        size_t best = 0, best_length = 0;
        for (size_t i = from; i < debug_text.size();) {
            size_t j = i;
            while (j < debug_text.size() && is_name_character(debug_text[j])) ++j;
            // The strict comparison lets the first of several equally long names be the one cut.
            if (j - i > best_length) {
                best = i;
                best_length = j - i;
            }
            // A character outside a name is stepped over singly, so the scan moves on even when no
            // name starts here.
            i = j > i ? j : i + 1;
        }
        size_t excess = debug_text.size() - kDebugTextMax;
        // The longest name gives way, the file's name counting as one whole:
        // where that is the file's, or no other name can take the excess,
        // the file is refused (its name or the numbers cut would make a wrong
        // record), and nothing is written.
        bool file_too_long = from > 0 && (best_length <= from || excess >= best_length);
        if (file_too_long) {
            if (file != refused_debug_file) report_error("file name too long for the debug information: ", file);
            refused_debug_file = file;
        } else if (excess < best_length) {
            debug_text.erase(best + best_length - excess, excess);
        } else {
            // Reached only without a leading file name, when no name is longer than the excess;
            // the end of the text goes instead.
            debug_text.resize(kDebugTextMax);
        }
    }
    for (char c : debug_text) write_byte(static_cast<unsigned char>(c));
    debug_text.clear();
}

// Takes a byte of the output; false when it is held in a debug text.
bool debug_text_takes(int c) {
    // A newline ends a quote left open: the held text is written first, then the newline, and the
    // next line starts afresh.
    if (c == '\n') {
        if (in_debug_text) write_debug_text();
        line_column = 0;
        debug_line = in_debug_text = false;
        return true;
    }
    const int column = line_column++;
    if (column < 3) {
        // Each column builds on the one before, so debug_line is settled only at the third
        // character.
        debug_line = column == 0 ? c == '\t' : debug_line && c == (column == 1 ? '.' : 'd');
        return true;
    }
    if (!debug_line) return true;
    if (c == '"') {
        // The held text must go out before its closing quote. The quotes themselves are written
        // directly and do not count towards the 255.
        if (in_debug_text) write_debug_text();
        in_debug_text = !in_debug_text;
        return true;
    }
    if (!in_debug_text) return true;
    debug_text += char(c);
    return false;
}

void put_number(int64_t v, bool is_signed, int radix) {
    char digits[32];
    uint64_t u;
    if (is_signed && v < 0) {
        put('-');
        u = static_cast<uint64_t>(-v);
    } else {
        u = static_cast<uint64_t>(v);
    }
    // Digits come out lowest first and are written backwards; the do loop gives zero its one
    // digit.
    int n = 0;
    do {
        int d = static_cast<int>(u % radix);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        u /= radix;
    } while (u);
    while (n) put(digits[--n]);
}

struct Args {
    const FmtArg* it;
    const FmtArg* end;
    // Reading past the last argument gives a number argument of 0 instead of running off the span.
    const FmtArg* next() {
        static const FmtArg none(0);
        return it == end ? &none : it++;
    }
};

int printf_with(std::string_view format, Args& args);

// With pending set, the next ';' that ends the line also writes the closing quote. The head for %O
// leaves it clear, so its format has to close the quote itself.
void directive_head(std::string_view word, bool pending) {
    put('\t');
    puts_raw(word);
    put('\t');
    put('"');
    quote_pending = pending;
}

// One %-code; a letter that is not one of the writer's is written after a "%".
void percent_code(char c, Args& args) {
    switch (c) {
        case '%': put('%'); return;
        case '~': put('~'); return;
        case 'l': put_number(static_cast<int32_t>(args.next()->number), true, 10); return;
        // The number is cut to 16 bits before printing, so 65535 prints as -1 here and as 65535
        // under %u.
        case 'i': put_number(static_cast<int16_t>(args.next()->number), true, 10); return;
        case 'u': put_number(static_cast<uint16_t>(args.next()->number), false, 10); return;
        case 'o': put_number(static_cast<uint16_t>(args.next()->number), false, 8); return;
        case 'x': put_number(static_cast<uint16_t>(args.next()->number), false, 16); return;
        case 'n': puts_raw(label_text(static_cast<uint32_t>(args.next()->number))); return;
        // The text is run through the notation again, with no arguments: a blank in it becomes a
        // tab and '~' an underscore. Text that must appear as it stands has to be wrapped by
        // verbatim().
        case 'p': {
            const FmtArg* a = args.next();
            Args none{nullptr, nullptr};
            printf_with(a->text, none);
            return;
        }
        case 'E': directive_head(".dentry", true); return;
        case 'F': directive_head(".dendfn", true); return;
        case 'G': directive_head(".dfile", true); return;
        case 'I': directive_head(".dline", true); return;
        case 'J': directive_head(".dstart", true); return;
        case 'Q': directive_head(".dquit", true); return;
        case 'T': directive_head(".dtable", true); return;
        case 'O': directive_head(".dopt", false); return;
        case 'S': {
            directive_head(".dstring", true);
            // put bypasses the notation, so a real '~' is written here, where one in a format
            // would give '_'.
            put('~');
            const FmtArg* a = args.next();
            Args none{nullptr, nullptr};
            printf_with(a->text, none);
            return;
        }
        default:
            put('%');
            break;
    }
    // Any other letter is an ordinary character.
    std::string_view rest(&c, 1);
    Args none{nullptr, nullptr};
    printf_with(rest, none);
}

int printf_with(std::string_view format, Args& args) {
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        unsigned char uc = static_cast<unsigned char>(c);
        // After '<' has written its underscore, quotes are skipped and a single '@', '^' or '&' is
        // dropped: "<'@foo" gives "_foo". Any other character ends the mode and is handled as
        // usual.
        if (name_prefix_mode) {
            if (c == '\'') continue;
            name_prefix_mode = false;
            if (c == '@' || c == '^' || c == '&') continue;
        }
        // This test stands before the percent and stem handling, so inside verbatim text only byte
        // 6 has a meaning.
        if (verbatim_mode) {
            if (uc == 6)
                verbatim_mode = false;
            else
                put(c);
            continue;
        }
        if (percent_pending) {
            percent_pending = false;
            percent_code(c, args);
            continue;
        }
        // The range includes the tab and newline bytes, so a format cannot hold them directly: a
        // blank writes the tab and ';' the newline.
        if (uc >= 8 && uc <= 31) {
            put('\t');
            puts_raw(kStems[uc - 8]);
            continue;
        }
        switch (c) {
            case 1: break;
            case 6: verbatim_mode = true; break;
            case 7: {
                // The blanks around the mnemonic become tabs in the nested call, and opt.pic picks
                // the relative call.
                Args none{nullptr, nullptr};
                printf_with(opt.pic ? " lbsr " : " jsr ", none);
                break;
            }
            case ' ': put(comment_mode || literal_separators ? ' ' : '\t'); break;
            case '$': put('*'); break;
            case '/':
                put(';');
                comment_mode = true;
                break;
            // Ends a line: a pending quote is closed before the newline, and comment mode stops
            // either way.
            case ';':
                if (literal_separators) {
                    put(';');
                } else {
                    if (quote_pending) {
                        put('"');
                        quote_pending = false;
                    }
                    put('\n');
                }
                comment_mode = false;
                break;
            case '<':
                put('_');
                name_prefix_mode = true;
                break;
            case '>': put('L'); break;
            case '~': put('_'); break;
            // Drops the rest of the format and returns 0. Inside a %p text it ends only that text,
            // as the result is not looked at there.
            case '`': return 0;
            case '%':
                if (i + 1 == format.size()) {
                    // A '%' at the end of a format takes its letter from the start of the next
                    // call, along with that call's arguments.
                    percent_pending = true;
                } else {
                    percent_code(format[++i], args);
                }
                break;
            default: put(c); break;
        }
    }
    return 1;
}

}  // namespace

int asm_printf(std::string_view format, std::span<const FmtArg> args) {
    Args a{args.data(), args.data() + args.size()};
    return printf_with(format, a);
}

// A negative value flushes the buffer. Text still held for a debug record is not part of it; only
// a quote or a newline releases that.
void asm_putc(int c) {
    if (c < 0 && fill > 0) {
        size_t n = fill;
        fill = 0;
        if (std::fwrite(buffer, 1, n, output) != n) panic("can't write!");
        std::fflush(output);
    }
    if (c >= 0 && debug_text_takes(c)) write_byte(c);
}

// Buffered bytes are not written first, so they would go to the new stream; call asm_putc(-1)
// before switching.
void set_asm_output(std::FILE* out) { output = out; }

// Bytes still in the buffer are thrown away. The output stream stays as it was set.
void reset_asm_writer() {
    fill = 0;
    line_column = 0;
    debug_line = in_debug_text = false;
    debug_text.clear();
    last_written = '\n';
    comment_mode = verbatim_mode = name_prefix_mode = quote_pending = false;
    percent_pending = literal_separators = false;
    helpers.clear();
    xrefs.clear();
    gpage_state = 1;
    uses_sgconst = uses_sgdata = false;
}

void set_literal_separators(bool on) { literal_separators = on; }

std::string verbatim(std::string_view text) {
    std::string out = "\x06";
    // A byte 6 within the text would end verbatim mode early, so it is left out.
    for (char c : text)
        if (c != 6) out += c;
    out += '\x06';
    return out;
}

// Writes the label in octal, lowest digit first: label 10 is octal 12 and gives "L21". Labels stay
// distinct, since the last digit is zero only for label 0.
std::string label_text(unsigned label) {
    std::string s = "L";
    do {
        s += static_cast<char>('0' + (label & 7));
        label >>= 3;
    } while (label);
    return s;
}

void write_marker(std::string_view marker) {
    if (!optimizer_runs()) return;
    std::string line(marker);
    line += ":;";
    asm_printf(line);
}

// A name ends at a NUL, ';', '?' or '"', so "emuld;x" counts five characters.
size_t name_length(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && text[n] != 0 && text[n] != ';' && text[n] != '?' && text[n] != '"') ++n;
    return n;
}

// Only the name part is compared, so two texts that differ after the name count as one helper.
void note_helper(std::string_view name) {
    std::string_view key = name.substr(0, name_length(name));
    for (const auto& h : helpers)
        if (std::string_view(h).substr(0, name_length(h)) == key) return;
    helpers.emplace_back(name);
}

void write_helper_xrefs() {
    for (auto it = helpers.rbegin(); it != helpers.rend(); ++it) {
        std::string name = it->substr(0, name_length(*it));
        asm_printf(" xref c~%p;", {name});
    }
}

void call_helper(std::string_view name) {
    note_helper(name);
    // The literal is split because "\x07c" would be read as one longer hex escape.
    std::string text = "\x07" "c~";
    text += name;
    text += ';';
    asm_printf(text);
}

// The text is returned still in the notation, so it has to go through asm_printf to become a jump
// to "c_" and the name.
std::string helper_jump_text(std::string_view name) {
    note_helper(name);
    std::string text = " jmp c~";
    text += name;
    text += ';';
    return text;
}

void note_xref(std::string_view name) {
    for (const auto& x : xrefs)
        if (x == name) return;
    xrefs.emplace_back(name);
}

void write_xrefs() {
    for (auto it = xrefs.rbegin(); it != xrefs.rend(); ++it) asm_printf(" xref %p;", {*it});
}

void write_header_comment() {
    const char* processor = "68HC12";
    switch (opt.processor) {
        case 2: processor = "68HCS12"; break;
        case 3: processor = "S12X"; break;
        case 4: processor = "S12XE"; break;
        default: break;
    }
    bool period = opt.processor >= 3 && optimizer_runs() && (gpage_state & 3);
    asm_printf("/ C Compiler for %p [VARNEL Software]%p;", {processor, period ? "." : ""});
    // The parser's strings come from the header, and verbatim keeps any character in them from
    // acting as notation.
    asm_printf("/ Parser %p - %p;", {verbatim(header.parser_version), verbatim(header.parser_date)});
    asm_printf("/ Generator %p - %p;", {kGeneratorVersion, kGeneratorDate});
    if (opt.pic) asm_printf(" pic on;");
    set_branch_forms(opt.no_optimizer != 0, opt.pic != 0);
}

void write_end() {
    // Whatever a damaged input left open, the last lines stand alone.
    comment_mode = verbatim_mode = name_prefix_mode = quote_pending = percent_pending = false;
    literal_separators = false;
    // The newline also releases debug text from an unclosed quote: last_written is then the
    // opening quote, so this branch is taken. It has to come before the final flush, which would
    // leave that text out.
    if (last_written != '\n') asm_putc('\n');
    if (current_section_kind() == kKindDebug) write_marker("XL");
    asm_printf(" end;");
    asm_putc(-1);
}

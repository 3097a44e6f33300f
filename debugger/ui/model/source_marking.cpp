/*
 * Copies the bytes of a source file to a display text in one pass from left to right, putting
 * colour markers around the pieces it recognises. MarkSourceText picks the scanner by kind:
 * mark_assembly needs only the word at hand, while mark_c also carries the state of a string
 * literal from step to step and asks the debug information about names its word tables do not
 * settle. Neither scanner drops or changes an input byte; they only add markers.
 */
#include "debugger/ui/model/source_marking.h"

#include <algorithm>
#include <cctype>

#include "debugger/target/opcode_table.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_files.h"

namespace {

// The assembler's directives.
constexpr std::string_view directives[] = {
    "align",  "base",   "bropt",   "bsct",    "clist",  "dc",      "dc.b",    "dc.l",    "dc.w",   "dcb",
    "dcb.b",  "dcb.l",  "dcb.w",   "dlist",   "ds",     "ds.b",    "ds.l",    "ds.w",    "else",   "elsec",
    "end",    "endc",   "endif",   "endm",    "endr",   "equ",     "even",    "fail",    "fcb",    "fcc",
    "fdb",    "funa",   "if",      "ifc",     "ifdef",  "ifeq",    "ifge",    "ifgt",    "ifle",   "iflt",
    "ifnc",   "ifndef", "ifne",    "include", "irp",    "list",    "lit",     "local",   "macro",  "messg",
    "mexit",  "mlist",  "mrepeat", "nol",     "nolist", "nopage",  "offset",  "optbr",   "org",    "page",
    "plen",   "proc",   "reg",     "repeat",  "repeatl", "restore", "rexit",  "rmb",     "save",   "scross",
    "section", "set",   "setdp",   "spc",     "subttl", "switch",  "tabs",    "title",   "ttl",    "xbit",
    "xbit.b", "xbit.w", "xdef",    "xref",    "xrefb",  "xref.5",  "xref.9",  "xref.b",  "xref.l", "xref.w",
};

// Digits count, so "0x1F" is taken as one word. The cast is needed because isalnum is undefined
// for negative values, which bytes above 0x7F can be where char is signed.
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; }
bool printable(char c) { return c >= 0x21 && c <= 0x7E; }

void open(std::string& out, uint8_t colour)
{
    out += MARKER;
    out += static_cast<char>(colour);
}
// Goes back to the normal colour, not to the one before, so marked pieces cannot nest.
void close(std::string& out) { open(out, MARK_NORMAL); }

bool in_table(std::span<const KeywordHelp> table, std::string_view word)
{
    return std::any_of(table.begin(), table.end(), [&](const KeywordHelp& k) { return word == k.name; });
}

bool library_function(std::string_view word)
{
    for (const LibraryHelp& l : CLibraryFunctions())
        if (word == l.name)
            return true;
    return false;
}

void mark_assembly(std::string_view in, std::string& out)
{
    size_t i = 0;
    while (i < in.size()) {
        char c = in[i];
        if (c == ';') {
            // The line feed is taken into the comment, so the closing marker lands at the start of
            // the next line. Without a line feed the comment runs to the end of the text.
            size_t end = in.find('\n', i);
            end = end == std::string_view::npos ? in.size() : end + 1;
            open(out, MARK_COMMENT);
            out.append(in.substr(i, end - i));
            close(out);
            i = end;
        } else if (printable(c) && c != ',' && c != ':') {
            // Commas and colons end a word but dots do not: "loop:" is looked up as "loop", while
            // "dc.b" stays whole.
            size_t end = i;
            while (end < in.size() && printable(in[end]) && in[end] != ',' && in[end] != ':')
                ++end;
            std::string_view word = in.substr(i, end - i);
            // The mnemonic is tried first and wins for a word in both tables. Zero means no
            // colour, and the word is copied bare.
            uint8_t colour = IsInstructionMnemonic(word) ? MARK_MNEMONIC
                             : IsAssemblerDirective(word) ? MARK_KEYWORD
                                                          : 0;
            if (colour != 0)
                open(out, colour);
            out.append(word);
            if (colour != 0)
                close(out);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
}

void mark_c(std::string_view in, std::string& out, const SourceFileRecord* file)
{
    bool in_string = false;
    size_t i = 0;
    while (i < in.size()) {
        char c = in[i];
        if (c == '"') {
            bool escaped = i > 0 && in[i - 1] == '\\';
            // The character constant '"' neither starts nor ends a string literal.
            bool quoted_char = i > 0 && in[i - 1] == '\'' && i + 1 < in.size() && in[i + 1] == '\'';
            if (!escaped && !quoted_char)
                in_string = !in_string;
            out += c;
            ++i;
        } else if (c == '/' && i + 1 < in.size() && in[i + 1] == '/') {
            // A line comment, inside a string literal as well; the literal
            // cannot go on past its line.
            size_t end = in.find('\n', i);
            if (end == std::string_view::npos)
                end = in.size();
            open(out, MARK_COMMENT);
            out.append(in.substr(i, end - i));
            close(out);
            in_string = false;
            i = end;
        } else if (!in_string && c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
            size_t end = in.find("*/", i + 2);
            end = end == std::string_view::npos ? in.size() : end + 2;
            open(out, MARK_COMMENT);
            for (size_t k = i; k < end; ++k) {
                out += in[k];
                // Each further line of the comment gets its own opening marker, so a line taken by
                // itself still has its colour. None is added after the last byte, where the
                // closing marker follows.
                if (in[k] == '\n' && k + 1 < end)
                    open(out, MARK_COMMENT);
            }
            close(out);
            i = end;
        } else if (!in_string && ident_char(c)) {
            size_t end = i;
            while (end < in.size() && ident_char(in[end]))
                ++end;
            std::string_view word = in.substr(i, end - i);
            uint8_t colour = 0;
            if (in_table(CKeywords(), word)) {
                colour = MARK_KEYWORD;
            } else if (library_function(word)) {
                // A library name is coloured only when "(" follows, with blanks or tabs allowed
                // between. Otherwise it can still be a #define or typedef name below.
                size_t next = end;
                while (next < in.size() && (in[next] == ' ' || in[next] == '\t'))
                    ++next;
                if (next < in.size() && in[next] == '(')
                    colour = MARK_LIBRARY;
            }
            // Without this test FindTypedef would, for a null file, search all files of the
            // program and colour names in a text the program does not describe. `show` is false
            // because true would open a dialog for each name found.
            if (colour == 0 && file != nullptr) {
                if (FindDefine(file, word, false))
                    colour = MARK_DEFINE;
                else if (FindTypedef(file, word, false))
                    colour = MARK_TYPEDEF;
            }
            if (colour != 0)
                open(out, colour);
            out.append(word);
            if (colour != 0)
                close(out);
            i = end;
        } else if (!in_string && c == '#') {
            // The word includes the '#' and ends at the first blank, so "# define" is looked up as
            // "#" alone.
            size_t end = i + 1;
            while (end < in.size() && printable(in[end]))
                ++end;
            std::string_view word = in.substr(i, end - i);
            bool directive = in_table(PreprocessorDirectives(), word);
            if (directive)
                open(out, MARK_PREPROCESSOR);
            out.append(word);
            if (directive)
                close(out);
            i = end;
        } else {
            // A literal ends with its line, so an unpaired quote affects the colours of that line
            // only.
            if (c == '\n')
                in_string = false;
            out += c;
            ++i;
        }
    }
}

}  // namespace

// Upper case is accepted, unlike in IsAssemblerDirective, because the word is lowered before the
// look-up.
bool IsInstructionMnemonic(std::string_view word)
{
    if (word.empty() || word.size() > 8)
        return false;
    std::string lower(word);
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    int number = LookupMnemonic(lower);
    // The name is compared again so that a number whose own name differs from the word does not
    // count as a match.
    return number > 0 && mnemonic_name(number) == lower;
}

// The comparison is exact and the table is in lower case, so "DC.B" is not found.
bool IsAssemblerDirective(std::string_view word)
{
    return std::find(std::begin(directives), std::end(directives), word) != std::end(directives);
}

std::string MarkSourceText(std::string_view bytes, int kind, const SourceFileRecord* file)
{
    std::string out;
    // Leaves room for a quarter more than the input, 1251 bytes for 1000, to save reallocations;
    // the string still grows when the markers need more.
    out.reserve(bytes.size() + bytes.size() / 4 + 1);
    // Only C marking uses `file`. Any kind other than C or assembly is copied without markers.
    if (kind == SOURCE_ASSEMBLY)
        mark_assembly(bytes, out);
    else if (kind == SOURCE_C)
        mark_c(bytes, out, file);
    else
        out.assign(bytes);
    return out;
}

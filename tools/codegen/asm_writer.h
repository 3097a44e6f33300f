// The assembly writer: one printf-like writer with the generator's compact
// notation (";" ends a line, a blank is the field TAB, "<" starts a C name,
// ">" a compiler label, control bytes 8-31 are mnemonic stems), the output
// buffer, and the lists of helper routines and external symbols declared at
// the end of the file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// One argument of asm_printf: a number or a text.
struct FmtArg {
    FmtArg(int v) : number(v) {}
    FmtArg(unsigned v) : number(v) {}
    FmtArg(long v) : number(v) {}
    FmtArg(unsigned long v) : number(static_cast<int64_t>(v)) {}
    FmtArg(long long v) : number(v) {}
    FmtArg(const char* t) : is_text(true), text(t ? t : "") {}
    FmtArg(std::string_view t) : is_text(true), text(t) {}
    FmtArg(const std::string& t) : is_text(true), text(t) {}
    bool is_text = false;
    int64_t number = 0;
    std::string_view text;
};

// Writes a format in writer notation. Returns 1 when the format ended at its
// end and 0 when it stopped at a backquote.
int asm_printf(std::string_view format, std::span<const FmtArg> args);
inline int asm_printf(std::string_view format, std::initializer_list<FmtArg> args = {}) {
    return asm_printf(format, std::span<const FmtArg>(args.begin(), args.size()));
}
// Appends one byte to the output buffer; a negative value only flushes.
void asm_putc(int c);
// Where the text goes (standard output until set).
void set_asm_output(std::FILE* out);
// Clears the writer's modes, lists and buffer (tests, start of a run).
void reset_asm_writer();
// Sets the literal-separator mode of text blocks (blank and ";" kept).
void set_literal_separators(bool on);

// A text that the writer copies unchanged (wrapped between two 0x06 bytes;
// any 0x06 byte inside is dropped).
std::string verbatim(std::string_view text);
// "L" and the label's octal digits, lowest first.
std::string label_text(unsigned label);

// Writes a marker label line ("FL", "XL", "VL", ...) when the optimiser runs.
void write_marker(std::string_view marker);

void note_helper(std::string_view name);
void write_helper_xrefs();
// Remembers the helper and writes a call to it ("jsr" or "lbsr" under "cr").
void call_helper(std::string_view name);
// Remembers the helper and returns " jmp c~name;".
std::string helper_jump_text(std::string_view name);
void note_xref(std::string_view name);
// A name the code generator writes with a leading label number (">" and the
// number: a static function, its static frame) belongs to its file: it is
// neither an xdef nor an xref.
inline bool file_local_name(std::string_view name) {
    return !name.empty() && (name[0] == '>' || (name[0] >= '0' && name[0] <= '9'));
}
void write_xrefs();
// Characters before the first zero, ";", "?" or double quote.
size_t name_length(std::string_view text);

// The three header comment lines (and "pic" under "cr").
void write_header_comment();
// The "end" line, after an XL marker when the debug section is current.
void write_end();

// GPAGE state of the unit (1 at the start); read by the header comment.
extern int gpage_state;
// Set by the code when it used the global page constant or data helpers;
// "__sgconst" and "__sgdata" are then declared at the end of the unit.
extern bool uses_sgconst, uses_sgdata;

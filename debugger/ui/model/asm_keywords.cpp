/*
 * Recognises the words of an assembly source by scanning two constant tables from the top, and
 * formats the help text of a directive. Both look-ups first put the word in lower case into a
 * buffer on their own stack and then compare whole names, so a prefix such as "ld" matches
 * nothing. The scans end at a row with a null name, which the spans handed to callers leave out.
 * FindAsmDirective does the search for ShowAsmDirectiveHelp, which passes the row it gets on to
 * AsmDirectiveHelpText. Nothing here changes after start-up, so the look-ups can be called in any
 * order.
 */
#include "debugger/ui/model/asm_keywords.h"

#include <cctype>
#include <cstring>

#include "debugger/ui/model/frame_ui.h"

namespace {

// The instruction mnemonics of the HC12/HCS12, in alphabetical order.
constexpr AsmMnemonicRow mnemonics[] = {
    {0, "aba"}, {0, "adca"}, {0, "adcb"}, {0, "adda"}, {0, "addb"}, {0, "addd"}, {0, "anda"}, {0, "andb"},
    {0, "andcc"}, {0, "asl"}, {0, "asla"}, {0, "aslb"}, {0, "asld"}, {0, "asr"}, {0, "asra"}, {0, "asrb"},
    {0, "bcc"}, {0, "bclr"}, {0, "bcs"}, {0, "beq"}, {0, "bge"}, {0, "bgnd"}, {0, "bgt"}, {0, "bhi"},
    {0, "bhs"}, {0, "bita"}, {0, "bitb"}, {0, "ble"}, {0, "blo"}, {0, "bls"}, {0, "blt"}, {0, "bmi"},
    {0, "bne"}, {0, "bpl"}, {0, "bra"}, {0, "brclr"}, {0, "brn"}, {0, "brset"}, {0, "bset"}, {0, "bsr"},
    {0, "bvc"}, {0, "bvs"}, {0, "call"}, {0, "cba"}, {0, "clr"}, {0, "clra"}, {0, "clrb"}, {0, "cmpa"},
    {0, "cmpb"}, {0, "com"}, {0, "coma"}, {0, "comb"}, {0, "cpd"}, {0, "cps"}, {0, "cpx"}, {0, "cpy"},
    {0, "daa"}, {0, "dbeq"}, {0, "dbne"}, {0, "dec"}, {0, "deca"}, {0, "decb"}, {0, "dex"}, {0, "dey"},
    {0, "ediv"}, {0, "edivs"}, {0, "emacs"}, {0, "emaxd"}, {0, "emaxm"}, {0, "emind"}, {0, "eminm"},
    {0, "emul"}, {0, "emuls"}, {0, "eora"}, {0, "eorb"}, {0, "etbl"}, {0, "exg"}, {0, "fdiv"}, {0, "ibeq"},
    {0, "ibne"}, {0, "idiv"}, {0, "idivs"}, {0, "inc"}, {0, "inca"}, {0, "incb"}, {0, "inx"}, {0, "iny"},
    {0, "jmp"}, {0, "jsr"}, {0, "lbcc"}, {0, "lbcs"}, {0, "lbeq"}, {0, "lbge"}, {0, "lbgt"}, {0, "lbhi"},
    {0, "lbhs"}, {0, "lble"}, {0, "lblo"}, {0, "lbls"}, {0, "lblt"}, {0, "lbmi"}, {0, "lbne"}, {0, "lbpl"},
    {0, "lbra"}, {0, "lbrn"}, {0, "lbsr"}, {0, "lbvc"}, {0, "lbvs"}, {0, "ldaa"}, {0, "ldab"}, {0, "ldd"},
    {0, "lds"}, {0, "ldx"}, {0, "ldy"}, {0, "leas"}, {0, "leax"}, {0, "leay"}, {0, "lsl"}, {0, "lsla"},
    {0, "lslb"}, {0, "lsld"}, {0, "lsr"}, {0, "lsra"}, {0, "lsrb"}, {0, "lsrd"}, {0, "maxa"}, {0, "maxm"},
    {0, "mem"}, {0, "mina"}, {0, "minm"}, {0, "movb"}, {0, "movw"}, {0, "mul"}, {0, "neg"}, {0, "nega"},
    {0, "negb"}, {0, "nop"}, {0, "oraa"}, {0, "orab"}, {0, "orcc"}, {0, "psha"}, {0, "pshb"}, {0, "pshc"},
    {0, "pshd"}, {0, "pshx"}, {0, "pshy"}, {0, "pula"}, {0, "pulb"}, {0, "pulc"}, {0, "puld"}, {0, "pulx"},
    {0, "puly"}, {0, "rev"}, {0, "revw"}, {0, "rol"}, {0, "rola"}, {0, "rolb"}, {0, "ror"}, {0, "rora"},
    {0, "rorb"}, {0, "rtc"}, {0, "rti"}, {0, "rts"}, {0, "sba"}, {0, "sbca"}, {0, "sbcb"}, {0, "sex"},
    {0, "staa"}, {0, "stab"}, {0, "std"}, {0, "stop"}, {0, "sts"}, {0, "stx"}, {0, "sty"}, {0, "suba"},
    {0, "subb"}, {0, "subd"}, {0, "swi"}, {0, "tab"}, {0, "tba"}, {0, "tbeq"}, {0, "tbl"}, {0, "tbne"},
    {0, "tfr"}, {0, "tst"}, {0, "tsta"}, {0, "tstb"}, {0, "wai"}, {0, "wav"},
    {0, nullptr},
};

// The assembler directives, ordered by their first character (the look-up
// stops at the first row whose name begins after the word).
constexpr AsmDirectiveRow directives[] = {
    {"abs", 0, "Absolute Section"},
    {"align", 0, "Align next instruction"},
    {"base", 0, "Default base for constants"},
    {"bsct", 0, "Switch to .bsct section"},
    {"bss", 0, "Switch to .bss section"},
    {"clist", 0, "Control listing of excluded code"},
    {"dc", 0, "Allocate constants"},
    {"dc.b", 0, "Allocate bytes"},
    {"dc.l", 0, "Allocate longs (4 bytes)"},
    {"dc.w", 0, "Allocate words"},
    {"dcb", 0, "Allocate constant block"},
    {"dcb.b", 0, "Allocate constant block of bytes"},
    {"dcb.l", 0, "Allocate constant block of longs"},
    {"dcb.w", 0, "Allocate constant block of words"},
    {"dlist", 0, "Control debug directives listing"},
    {"ds.b", 0, "Allocate space in bytes"},
    {"ds.l", 0, "Allocate space in longs"},
    {"ds.w", 0, "Allocate space in words"},
    {"else", 0, "Conditionnal assembly directive"},
    {"elsec", 0, "Conditionnal assembly directive"},
    {"end", 0, "Stop Assembly"},
    {"endc", 0, "End conditionnal assembly"},
    {"endif", 0, "End conditionnal assembly"},
    {"endm", 0, "End MACRO definition"},
    {"equ", 0, "Give permanent value to a symbol"},
    {"even", 0, "Force next byte at even boundary"},
    {"fail", 0, "Generate error message"},
    {"fcb", 0, ""},
    {"fcc", 0, ""},
    {"fdb", 0, ""},
    {"hilo", 0, ""},
    {"if", 0, "End conditionnal assembly"},
    {"ifc", 0, "End conditionnal assembly"},
    {"ifeq", 0, "End conditionnal assembly"},
    {"ifge", 0, "End conditionnal assembly"},
    {"ifgt", 0, "End conditionnal assembly"},
    {"ifle", 0, "End conditionnal assembly"},
    {"iflt", 0, "End conditionnal assembly"},
    {"ifnc", 0, "End conditionnal assembly"},
    {"ifne", 0, "End conditionnal assembly"},
    {"include", 0, "Include a file"},
    {"list", 0, "Control assembly listing"},
    {"macro", 0, "Define a MACRO"},
    {"mexit", 0, "Terminate a MACRO definition"},
    {"mlist", 0, "Control MACRO listings"},
    {"nol", 0, ""},
    {"nolist", 0, "Turn off listings"},
    {"nopage", 0, "Disable pagination in listing"},
    {"offset", 0, "Create absolute OFFSET"},
    {"org", 0, "Set location counter"},
    {"page", 0, "Start a page in the listing"},
    {"plen", 0, "Define page length for listings"},
    {"rmb", 0, ""},
    {"section", 0, "Define a new section"},
    {"set", 0, "Give a resettable value to a symbol"},
    {"spc", 0, "Insert blank lines"},
    {"switch", 0, "Route output to a given section"},
    {"tabs", 0, "Specify tab width"},
    {"title", 0, "Define default header"},
    {"ttl", 0, ""},
    {"xdef", 0, "Declare a variable"},
    {"xref", 0, "Declare a variable as defined elsewhere"},
    {"xrefb", 0, "Declare a variable as defined elsewhere"},
    {"xref.b", 0, "Declare a variable as defined elsewhere"},
    {"xref.l", 0, "Declare a variable as defined elsewhere"},
    {"xref.w", 0, "Declare a variable as defined elsewhere"},
    {"zpage", 0, "Declare a variable as defined elsewhere"},
    {nullptr, 0, nullptr},
};

// The word in lower case in the caller's buffer; false when it is longer
// than the look-ups accept (no keyword is that long).
bool lower_word(std::string_view word, char (&buffer)[ASM_KEYWORD_WORD_LIMIT + 1])
{
    // The size is tested before anything is copied: the buffer has 64 bytes, so a word of 63
    // characters fills 0 to 62 and leaves 63 for the terminator, while one more would write past
    // the end.
    if (word.size() > ASM_KEYWORD_WORD_LIMIT)
        return false;
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char above 127 can have.
    for (size_t i = 0; i < word.size(); ++i)
        buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
    // A string_view need not end in a zero byte, but the strcmp calls of the look-ups need one. An
    // empty word becomes an empty string and still counts as a success here.
    buffer[word.size()] = '\0';
    return true;
}

}  // namespace

// The end row is taken off the size here and in the directive span. A new row therefore belongs
// before the null row, or the scans would never reach it.
std::span<const AsmMnemonicRow> AsmMnemonicTable() { return {mnemonics, std::size(mnemonics) - 1}; }
std::span<const AsmDirectiveRow> AsmDirectiveTable() { return {directives, std::size(directives) - 1}; }

// Returns the length of the table name, which equals the word's length because only whole words
// match; 0 can stand for "no match" since no name is empty. The unnamed parameters are ignored and
// give this look-up the same parameter types as ShowAsmDirectiveHelp.
int FindInstructionMnemonic(std::string_view word, void*, int)
{
    char lower[ASM_KEYWORD_WORD_LIMIT + 1];
    if (!lower_word(word, lower))
        return 0;
    // Goes through the rows up to the null name without relying on their alphabetical order, so a
    // row out of place would still be found.
    for (const AsmMnemonicRow* row = mnemonics; row->name != nullptr; ++row)
        if (std::strcmp(row->name, lower) == 0)
            return static_cast<int>(std::strlen(row->name));
    return 0;
}

// Returns a pointer into the constant table, which stays valid for the whole run and is not the
// caller's to free.
const AsmDirectiveRow* FindAsmDirective(std::string_view word)
{
    char lower[ASM_KEYWORD_WORD_LIMIT + 1];
    if (!lower_word(word, lower))
        return nullptr;
    // For an empty word this is the terminator, 0. The first row begins with 'a', which is
    // greater, so the scan ends at once with null.
    const unsigned char first = static_cast<unsigned char>(lower[0]);
    for (const AsmDirectiveRow* row = directives; row->name != nullptr; ++row) {
        // Gives up as soon as the names have passed the word's first character: "move" is compared
        // with the rows up to "mlist" and ends at "nol". A row placed after one with a later first
        // character could not be found. Within one character the order is free, and "xrefb" does
        // stand before "xref.b", so a binary search over whole names would not work on this table.
        if (static_cast<unsigned char>(row->name[0]) > first)
            return nullptr;
        if (std::strcmp(row->name, lower) == 0)
            return row;
    }
    return nullptr;
}

// Joins the pieces in the caller's buffer and returns a view into it, so the view lasts no longer
// than the buffer. The row must be a real one: the null name of the end row cannot be made into a
// string_view.
std::string_view AsmDirectiveHelpText(const AsmDirectiveRow& row, char* buffer, size_t capacity)
{
    size_t n = 0;
    // The bytes 1 5 and 1 1 are the style marks before the name and before the description. For
    // "org" the pieces have 2, 3, 2, 2 and 20 characters, 29 in all.
    for (std::string_view piece : {std::string_view("\x01\x05"), std::string_view(row.name), std::string_view("\n\n"),
                                   std::string_view("\x01\x01"), std::string_view(row.description)})
        for (char c : piece)
            if (n + 1 < capacity)
                buffer[n++] = c;
    // The copy keeps one byte free for this terminator and drops what does not fit: a capacity of
    // 8 holds the marks, "org" and both line feeds, then the zero. With capacity 0 the buffer is
    // not touched and the view is empty.
    if (capacity != 0)
        buffer[n] = '\0';
    return {buffer, n};
}

// The result does not depend on `show`: with 0 the call is a plain test of the word, otherwise a
// match also opens the dialog before its length is returned.
int ShowAsmDirectiveHelp(std::string_view word, void*, int show)
{
    const AsmDirectiveRow* row = FindAsmDirective(word);
    if (row == nullptr)
        return 0;
    if (show != 0) {
        char text[256];
        // The view refers to `text`, which exists only inside this block. The longest description
        // has 39 characters, so the names and texts of the table fit into 256 bytes uncut.
        Ui().ShowMessageDialog("Assembler Directive", AsmDirectiveHelpText(*row, text, sizeof text));
    }
    return static_cast<int>(std::strlen(row->name));
}

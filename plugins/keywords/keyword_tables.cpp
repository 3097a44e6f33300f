// The assembler's keywords as the editor host sees them: the directive and
// mnemonic tables with their help contexts, and the two texts the host
// colours with. The texts are kept as they stand rather than built from the
// tables: they differ from them on purpose (see keyword_tables.h).
#include "plugins/keywords/keyword_tables.h"

namespace mnemlist {

// Ordered by the first letter of the name: the directive look-up stops at
// the first row whose name starts after the word.
const DirectiveEntry kDirectives[] = {
    {"align", 1, 1, "Align next instruction"},
    {"base", 2, 2, "Default base for constants"},
    {"bropt", 0, 0, " "},
    {"bsct", 3, 3, "Switch to .bsct section"},
    {"clist", 4, 4, "Control listing of excluded code"},
    {"dc", 5, 5, "Allocate constants"},
    {"dc.b", 5, 5, "Allocate bytes"},
    {"dc.l", 5, 5, "Allocate longs (4 bytes)"},
    {"dc.w", 5, 5, "Allocate words"},
    {"dcb", 6, 6, "Allocate constant block"},
    {"dcb.b", 6, 6, "Allocate constant block of bytes"},
    {"dcb.l", 6, 6, "Allocate constant block of longs"},
    {"dcb.w", 6, 6, "Allocate constant block of words"},
    {"dlist", 7, 7, "Control debug directives listing"},
    {"ds", 43, 8, "Allocate space"},
    {"ds.b", 43, 8, "Allocate space in bytes"},
    {"ds.l", 43, 8, "Allocate space in longs"},
    {"ds.w", 43, 8, "Allocate space in words"},
    {"else", 9, 9, "Conditionnal assembly directive"},
    {"elsec", 10, 10, "Conditionnal assembly directive"},
    {"end", 11, 11, "Stop Assembly"},
    {"endc", 12, 12, "End conditionnal assembly"},
    {"endif", 13, 13, "End conditionnal assembly"},
    {"endm", 14, 50, "End MACRO definition"},
    {"endr", 0, 0, "End Repeat"},
    {"equ", 16, 16, "Give permanent value to a symbol"},
    {"even", 17, 17, "Force next byte at even boundary"},
    {"fail", 18, 18, "Generate error message"},
    {"fcb", 0, 0, ""},
    {"fcc", 0, 0, ""},
    {"fdb", 0, 0, ""},
    {"funa", 0, 0, ""},
    {"if", 44, 19, "Conditionnal assembly"},
    {"ifc", 19, 20, "Conditionnal assembly"},
    {"ifdef", 20, 21, "Conditionnal assembly"},
    {"ifeq", 21, 22, "Conditionnal assembly"},
    {"ifge", 22, 23, "Conditionnal assembly"},
    {"ifgt", 23, 24, "Conditionnal assembly"},
    {"ifle", 45, 25, "Conditionnal assembly"},
    {"iflt", 24, 26, "Conditionnal assembly"},
    {"ifnc", 25, 27, "Conditionnal assembly"},
    {"ifndef", 0, 0, ""},
    {"ifne", 27, 29, "Conditionnal assembly"},
    {"include", 28, 30, "Include a file"},
    {"irp", 0, 0, ""},
    {"list", 29, 31, "Control assembly listing"},
    {"lit", 0, 0, ""},
    {"local", 0, 0, ""},
    {"macro", 30, 32, "Define a MACRO"},
    {"messg", 0, 0, ""},
    {"mexit", 31, 33, "Terminate a MACRO definition"},
    {"mlist", 32, 34, "Control MACRO listings"},
    {"mrepeat", 0, 0, ""},
    {"nol", 0, 0, ""},
    {"nolist", 46, 35, "Turn off listings"},
    {"nopage", 34, 36, "Disable pagination in listing"},
    {"offset", 35, 37, "Create absolute OFFSET"},
    {"optbr", 0, 0, ""},
    {"org", 36, 38, "Set location counter"},
    {"page", 37, 39, "Start a page in the listing"},
    {"plen", 38, 40, "Define page length for listings"},
    {"proc", 0, 0, ""},
    {"reg", 0, 0, ""},
    {"repeat", 0, 0, ""},
    {"repeatl", 0, 0, ""},
    {"restore", 0, 0, ""},
    {"rexit", 0, 0, ""},
    {"rmb", 0, 0, ""},
    {"save", 0, 0, ""},
    {"scross", 0, 0, ""},
    {"section", 41, 43, "Define a new section"},
    {"set", 42, 44, "Give a resettable value to a symbol"},
    {"setdp", 0, 0, ""},
    {"spc", 47, 51, "Insert blank lines"},
    {"subttl", 0, 0, ""},
    {"switch", 48, 45, "Route output to a given section"},
    {"tabs", 49, 46, "Specify tab width"},
    {"title", 50, 47, "Define default header"},
    {"ttl", 0, 0, ""},
    {"xbit", 0, 0, ""},
    {"xbit.b", 0, 0, ""},
    {"xbit.w", 0, 0, ""},
    {"xdef", 51, 52, "Declare a variable"},
    {"xref", 52, 48, "Declare a variable as defined elsewhere"},
    {"xrefb", 52, 48, "Declare a variable as defined elsewhere"},
    {"xref.5", 0, 0, ""},
    {"xref.9", 0, 0, ""},
    {"xref.b", 52, 48, "Declare a variable as defined elsewhere"},
    {"xref.l", 52, 48, "Declare a variable as defined elsewhere"},
    {"xref.w", 52, 48, "Declare a variable as defined elsewhere"},
    {nullptr, 0, 0, nullptr},
};

// Sorted by name.
const MnemonicEntry kMnemonics[] = {
    {1, "aba"}, {2, "abx"}, {3, "aby"}, {4, "adca"}, {5, "adcb"}, {6, "adda"},
    {7, "addb"}, {8, "addd"}, {9, "anda"}, {10, "andb"}, {11, "andcc"}, {12, "asl"},
    {13, "asla"}, {15, "aslb"}, {16, "asld"}, {17, "asr"}, {18, "asra"}, {19, "asrb"},
    {20, "bcc"}, {21, "bclr"}, {22, "bcs"}, {23, "beq"}, {24, "bge"}, {25, "bgnd"},
    {26, "bgt"}, {27, "bhi"}, {28, "bhs"}, {29, "bita"}, {30, "bitb"}, {31, "ble"},
    {32, "blo"}, {33, "bls"}, {34, "blt"}, {35, "bmi"}, {36, "bne"}, {37, "bpl"},
    {38, "bra"}, {39, "brclr"}, {40, "brn"}, {41, "brset"}, {42, "bset"}, {43, "bsr"},
    {44, "bvc"}, {45, "bvs"}, {46, "call"}, {47, "cba"}, {50, "clr"}, {51, "clra"},
    {52, "clrb"}, {54, "cmpa"}, {55, "cmpb"}, {56, "com"}, {57, "coma"}, {58, "comb"},
    {59, "cpd"}, {60, "cps"}, {61, "cpx"}, {63, "cpy"}, {64, "daa"}, {65, "dbeq"},
    {66, "dbne"}, {67, "dec"}, {68, "deca"}, {69, "decb"}, {71, "dex"}, {72, "dey"},
    {73, "ediv"}, {74, "edivs"}, {75, "emacs"}, {76, "emaxd"}, {77, "emaxm"}, {78, "emind"},
    {79, "eminm"}, {80, "emul"}, {81, "emuls"}, {82, "eora"}, {83, "eorb"}, {84, "etbl"},
    {85, "exg"}, {86, "fdiv"}, {87, "ibeq"}, {88, "ibne"}, {89, "idiv"}, {90, "idivs"},
    {91, "inc"}, {92, "inca"}, {93, "incb"}, {95, "inx"}, {96, "iny"}, {97, "jmp"},
    {98, "jsr"}, {99, "lbcc"}, {100, "lbcs"}, {101, "lbeq"}, {102, "lbge"}, {103, "lbgt"},
    {104, "lbhi"}, {105, "lbhs"}, {106, "lble"}, {107, "lblo"}, {108, "lbls"}, {109, "lblt"},
    {110, "lbmi"}, {111, "lbne"}, {112, "lbpl"}, {113, "lbra"}, {114, "lbrn"}, {115, "lbvc"},
    {116, "lbvs"}, {117, "ldaa"}, {118, "ldab"}, {119, "ldd"}, {120, "lds"}, {121, "ldx"},
    {122, "ldy"}, {123, "leas"}, {124, "leax"}, {125, "leay"}, {126, "lsl"}, {127, "lsla"},
    {128, "lslb"}, {129, "lsld"}, {130, "lsr"}, {131, "lsra"}, {132, "lsrb"}, {133, "lsrd"},
    {134, "maxa"}, {135, "maxm"}, {136, "mem"}, {137, "mina"}, {138, "minm"}, {139, "movb"},
    {140, "movw"}, {141, "mul"}, {142, "neg"}, {143, "nega"}, {154, "negb"}, {144, "nop"},
    {145, "oraa"}, {146, "orab"}, {147, "orcc"}, {148, "psha"}, {149, "pshb"}, {150, "pshc"},
    {151, "pshd"}, {152, "pshx"}, {153, "pshy"}, {155, "pula"}, {156, "pulb"}, {157, "pulc"},
    {158, "puld"}, {159, "pulx"}, {160, "puly"}, {162, "rev"}, {163, "revw"}, {164, "rol"},
    {165, "rola"}, {166, "rolb"}, {167, "ror"}, {168, "rora"}, {169, "rorb"}, {170, "rtc"},
    {171, "rti"}, {172, "rts"}, {173, "sba"}, {174, "sbca"}, {175, "sbcb"}, {179, "sex"},
    {180, "staa"}, {181, "stab"}, {182, "std"}, {183, "stop"}, {14, "sts"}, {184, "stx"},
    {185, "sty"}, {186, "suba"}, {187, "subb"}, {188, "subd"}, {189, "swi"}, {190, "tab"},
    {192, "tba"}, {193, "tbeq"}, {194, "tbl"}, {195, "tbne"}, {196, "tfr"}, {199, "tst"},
    {200, "tsta"}, {201, "tstb"}, {206, "wai"}, {207, "wav"},
    {0, nullptr},
};

// Holds the same names in the same order as `kDirectives`, but nothing ties the two together: a
// directive added to one place only is either coloured without being recognised by the look-up or
// recognised without being listed here. Names without help, such as "bropt", belong here too. The
// compiler joins the string pieces with nothing between them, so each piece but the last must end
// in a blank; without it "ds.w" and "else" would merge into "ds.welse". `getDirectives` hands out
// this array itself, not a copy, so the pointer is good for as long as the library stays loaded.
const char kDirectiveText[] =
    "align base bropt bsct clist dc dc.b dc.l dc.w dcb dcb.b dcb.l dcb.w dlist ds ds.b ds.l ds.w "
    "else elsec end endc endif endm endr equ even fail fcb fcc fdb funa if ifc ifdef ifeq ifge ifgt "
    "ifle iflt ifnc ifndef ifne include irp list lit local macro messg mexit mlist mrepeat nol "
    "nolist nopage offset optbr org page plen proc reg repeat repeatl restore rexit rmb save scross "
    "section set setdp spc subttl switch tabs title ttl xbit xbit.b xbit.w xdef xref xrefb xref.5 "
    "xref.9 xref.b xref.l xref.w";

// Colouring and look-up disagree for a few words because of this text: "lbsr" is listed, yet
// `isMnemonic` returns 0 for it, while "abx" is not listed and returns 3. Building the text from
// `kMnemonics` would change both cases. The two blanks after "tstb" produce the empty word when
// the text is split at single blanks, so tidying them changes what a host reads. As in the
// directive text, the blank at the end of each piece keeps its last word apart from the next
// piece's first, here "beq" from "bge".
const char kMnemonicText[] =
    "aba adca adcb adda addb addd anda andb andcc asl asla aslb asld asr asra asrb bcc bclr bcs beq "
    "bge bgnd bgt bhi bhs bita bitb ble blo bls blt bmi bne bpl bra brclr brn brset bset bsr bvc bvs "
    "call cba clr clra clrb cmpa cmpb com coma comb cpd cps cpx cpy daa dbeq dbne dec deca decb dex "
    "dey ediv edivs emacs emaxd emaxm emind eminm emul emuls eora eorb etbl exg fdiv ibeq ibne idiv "
    "idivs inc inca incb inx iny jmp jsr lbcc lbcs lbeq lbge lbgt lbhi lbhs lble lblo lbls lblt lbmi "
    "lbne lbpl lbra lbrn lbsr lbvc lbvs ldaa ldab ldd lds ldx ldy leas leax leay lsl lsla lslb lsld "
    "lsr lsra lsrb lsrd maxa maxm mem mina minm movb movw mul neg nega negb nop oraa orab orcc psha "
    "pshb pshc pshd pshx pshy pula pulb pulc puld pulx puly rev revw rol rola rolb ror rora rorb rtc "
    "rti rts sba sbca sbcb sex staa stab std stop sts stx sty suba subb subd swi tab tba tbeq tbl "
    "tbne tfr tst tsta tstb  wai wav";

}  // namespace mnemlist

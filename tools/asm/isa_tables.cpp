// Instruction set tables of the CPU12 and CPU12X: mnemonic list, opcode rows
// (from the published opcode maps), register names and register-pair tables.
#include "tools/asm/isa_tables.h"

#include <array>

#include "tools/asm/ascii.h"

namespace {

// Builds the assembler's instruction, register and register-pair tables as compile-time constants
// and answers lookups on them. A mnemonic's number is its position in this list plus one, so 0 can
// mean "none"; the opcode rows store that number instead of the name. Rows are written through
// group macros that call mn(), then FirstRows indexes them so that isa_rows() can return one
// mnemonic's rows as a slice. Register names go through a small hash table instead, also filled at
// compile time. The returned spans and pointers refer to these static tables, so they stay valid
// for the whole run, and no call changes any state.
constexpr std::array<std::string_view, 284> kMnemonics = {
    "aba", "abx", "aby", "adca", "adcb", "adda", "addb", "addd", "addx", "addy",
    "aded", "adex", "adey", "anda", "andb", "andcc", "andx", "andy", "asl", "asla",
    "aslb", "asld", "aslw", "aslx", "asly", "asr", "asra", "asrb", "asrw", "asrx",
    "asry", "bcc", "bclr", "bcs", "beq", "bge", "bgnd", "bgt", "bhi", "bhs",
    "bita", "bitb", "bitx", "bity", "ble", "blo", "bls", "blt", "bmi", "bne",
    "bpl", "bra", "brclr", "brn", "brset", "bset", "bsr", "btas", "bvc", "bvs",
    "call", "cba", "clc", "cli", "clr", "clra", "clrb", "clrd", "clrw", "clrx",
    "clry", "clv", "cmpa", "cmpb", "com", "coma", "comb", "comw", "comx", "comy",
    "cpd", "cped", "cpes", "cpex", "cpey", "cps", "cpx", "cpy", "daa", "dbeq",
    "dbne", "dec", "deca", "decb", "decw", "decx", "decy", "des", "dex", "dey",
    "ediv", "edivs", "emacs", "emaxd", "emaxm", "emind", "eminm", "emul", "emuls", "eora",
    "eorb", "eorx", "eory", "etbl", "exg", "fdiv", "gldaa", "gldab", "gldd", "glds",
    "gldx", "gldy", "gstaa", "gstab", "gstd", "gsts", "gstx", "gsty", "ibeq", "ibne",
    "idiv", "idivs", "inc", "inca", "incb", "incw", "incx", "incy", "ins", "inx",
    "iny", "jmp", "jsr", "lbcc", "lbcs", "lbeq", "lbge", "lbgt", "lbhi", "lbhs",
    "lble", "lblo", "lbls", "lblt", "lbmi", "lbne", "lbpl", "lbra", "lbrn", "lbsr",
    "lbvc", "lbvs", "ldaa", "ldab", "ldd", "lds", "ldx", "ldy", "leas", "leax",
    "leay", "lsl", "lsla", "lslb", "lsld", "lslw", "lslx", "lsly", "lsr", "lsra",
    "lsrb", "lsrd", "lsrw", "lsrx", "lsry", "maxa", "maxm", "mem", "mina", "minm",
    "movb", "movw", "mul", "neg", "nega", "negb", "negw", "negx", "negy", "nop",
    "oraa", "orab", "orcc", "orx", "ory", "psha", "pshb", "pshc", "pshcw", "pshd",
    "pshx", "pshy", "pula", "pulb", "pulc", "pulcw", "puld", "pulx", "puly", "rev",
    "revw", "rol", "rola", "rolb", "rolw", "rolx", "roly", "ror", "rora", "rorb",
    "rorw", "rorx", "rory", "rtc", "rti", "rts", "sba", "sbca", "sbcb", "sbed",
    "sbex", "sbey", "sec", "sei", "sev", "sex", "staa", "stab", "std", "stop",
    "sts", "stx", "sty", "suba", "subb", "subd", "subx", "suby", "swi", "sys",
    "tab", "tap", "tba", "tbeq", "tbl", "tbne", "tfr", "tpa", "trap", "tst",
    "tsta", "tstb", "tstd", "tstw", "tstx", "tsty", "tsx", "tsy", "txs", "tys",
    "wai", "wav", "xgdx", "xgdy",
};

// The list is in alphabetical order: a binary search keeps the compile-time
// lookups of the opcode table below cheap.
constexpr bool sorted_names() {
    // The comparison is strict, so a duplicate name fails as well as a misplaced one. If names are
    // removed without lowering the array size, the empty strings that fill the tail sort before
    // the last real name and fail here too.
    for (size_t i = 1; i < kMnemonics.size(); ++i)
        if (!(kMnemonics[i - 1] < kMnemonics[i])) return false;
    return true;
}
// Without this check a misplaced name could make the binary search in mn() miss entries that are
// present.
static_assert(sorted_names());

// Maps a name to its 1-based number with a lower-bound search: lo ends on the first entry not less
// than the name. "aba" ends at index 0 and gives 1; "xgdy", the last entry, gives 284. The match
// is exact, so names in the opcode rows must be lower case.
constexpr uint32_t mn(std::string_view name) {
    size_t lo = 0, hi = kMnemonics.size();
    // The candidates are the half-open range lo..hi. An entry equal to the name moves hi down to
    // it, so the loop ends with lo on that entry.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (kMnemonics[mid] < name)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The size test has to come first, because a name that sorts after the last entry leaves lo
    // one past the end. Reaching the throw while kRows is evaluated as a constant is a compile
    // error, so a misspelt mnemonic in a row stops the build.
    if (lo == kMnemonics.size() || kMnemonics[lo] != name) throw "unknown mnemonic in opcode table";
    return static_cast<uint32_t>(lo + 1);
}

// As a row's prefix, this value selects the same opcode byte on the second page: bcc is 0x24 with
// prefix 0, and lbcc is 0x24 with this prefix.
constexpr uint8_t P2 = 0x18;  // second opcode page
constexpr uint8_t ALL = kProcAll;
constexpr uint8_t X = kProcX;

// Row groups. Operand opcodes of the regular groups follow the opcode map's
// columns: immediate i, direct i+0x10, indexed i+0x20, extended i+0x30.
#define INH(n, op, pre, proc) {mn(n), op, pre, proc, kFormInherent}
// Takes no processor argument: branches made with this macro are valid on every variant. Short and
// long branches both get kFormBranch, so only the prefix tells them apart.
#define REL(n, op, pre) {mn(n), op, pre, ALL, kFormBranch}
#define IDX(n, op, pre, proc) {mn(n), op, pre, proc, kFormIndexed}
// One line yields four rows. adca with 0x89 gives immediate 0x89, direct 0x99, extended 0xB9 and
// indexed 0xA9, in that order. The highest immediate opcode that fits is 0xCF, whose extended form
// is 0xFF; a larger one would not fit the byte field, and the braces reject such a narrowing
// constant.
#define IMM_DEI(n, imm, form, pre, proc)                                 \
    {mn(n), imm, pre, proc, form}, {mn(n), (imm) + 0x10, pre, proc, kFormDirect}, \
    {mn(n), (imm) + 0x30, pre, proc, kFormExtended},                     \
    {mn(n), (imm) + 0x20, pre, proc, kFormIndexed}
#define A8(n, imm) IMM_DEI(n, imm, kFormImm8, 0, ALL)
#define A16(n, imm) IMM_DEI(n, imm, kFormImm16, 0, ALL)
// The CPU12X word instructions reuse the opcode bytes of first-page ones behind the 0x18 prefix:
// addx immediate is 0x18 0x8B, where 0x8B alone is adda. Their immediate is 16 bits wide even
// where the first-page instruction takes 8.
#define X16(n, imm) IMM_DEI(n, imm, kFormImm16, P2, X)
// Stores and global accesses: direct d, indexed d+0x10, extended d+0x20.
#define DEI(n, dir, pre, proc)                                              \
    {mn(n), dir, pre, proc, kFormDirect}, {mn(n), (dir) + 0x20, pre, proc, kFormExtended}, \
    {mn(n), (dir) + 0x10, pre, proc, kFormIndexed}
// Memory read-modify-write: extended e, indexed e-0x10.
#define MEM(n, ext, pre, proc) \
    {mn(n), ext, pre, proc, kFormExtended}, {mn(n), (ext) - 0x10, pre, proc, kFormIndexed}

// All rows of one mnemonic must stand together, because isa_rows() returns them as one contiguous
// slice; a row placed elsewhere would make that slice take in a neighbour's rows. Move rows carry
// their form as a plain number, destination in the high digit and source in the low one: movb with
// 0x25 has an extended destination and an 8-bit immediate source. The closing zero row has
// mnemonic 0, which belongs to no name.
constexpr OpcodeEntry kRows[] = {
    INH("aba", 0x06, P2, ALL),
    INH("abx", 0xE5, 0x1A, ALL),
    INH("aby", 0xED, 0x19, ALL),
    A8("adca", 0x89), A8("adcb", 0xC9), A8("adda", 0x8B), A8("addb", 0xCB),
    A16("addd", 0xC3),
    X16("addx", 0x8B), X16("addy", 0xCB), X16("aded", 0xC3), X16("adex", 0x89), X16("adey", 0xC9),
    A8("anda", 0x84), A8("andb", 0xC4),
    {mn("andcc"), 0x10, 0, ALL, kFormImm8},
    X16("andx", 0x84), X16("andy", 0xC4),
    MEM("asl", 0x78, 0, ALL), INH("asla", 0x48, 0, ALL), INH("aslb", 0x58, 0, ALL),
    INH("asld", 0x59, 0, ALL),
    MEM("aslw", 0x78, P2, X), INH("aslx", 0x48, P2, X), INH("asly", 0x58, P2, X),
    MEM("asr", 0x77, 0, ALL), INH("asra", 0x47, 0, ALL), INH("asrb", 0x57, 0, ALL),
    MEM("asrw", 0x77, P2, X), INH("asrx", 0x47, P2, X), INH("asry", 0x57, P2, X),
    REL("bcc", 0x24, 0),
    {mn("bclr"), 0x4D, 0, ALL, kFormMask | kFormDirect},
    {mn("bclr"), 0x1D, 0, ALL, kFormMask | kFormExtended},
    {mn("bclr"), 0x0D, 0, ALL, kFormMask | kFormIndexed},
    REL("bcs", 0x25, 0), REL("beq", 0x27, 0), REL("bge", 0x2C, 0),
    INH("bgnd", 0x00, 0, ALL),
    REL("bgt", 0x2E, 0), REL("bhi", 0x22, 0), REL("bhs", 0x24, 0),
    A8("bita", 0x85), A8("bitb", 0xC5), X16("bitx", 0x85), X16("bity", 0xC5),
    REL("ble", 0x2F, 0), REL("blo", 0x25, 0), REL("bls", 0x23, 0), REL("blt", 0x2D, 0),
    REL("bmi", 0x2B, 0), REL("bne", 0x26, 0), REL("bpl", 0x2A, 0), REL("bra", 0x20, 0),
    {mn("brclr"), 0x4F, 0, ALL, kFormBranch | kFormMask | kFormDirect},
    {mn("brclr"), 0x1F, 0, ALL, kFormBranch | kFormMask | kFormExtended},
    {mn("brclr"), 0x0F, 0, ALL, kFormBranch | kFormMask | kFormIndexed},
    REL("brn", 0x21, 0),
    {mn("brset"), 0x4E, 0, ALL, kFormBranch | kFormMask | kFormDirect},
    {mn("brset"), 0x1E, 0, ALL, kFormBranch | kFormMask | kFormExtended},
    {mn("brset"), 0x0E, 0, ALL, kFormBranch | kFormMask | kFormIndexed},
    {mn("bset"), 0x4C, 0, ALL, kFormMask | kFormDirect},
    {mn("bset"), 0x1C, 0, ALL, kFormMask | kFormExtended},
    {mn("bset"), 0x0C, 0, ALL, kFormMask | kFormIndexed},
    REL("bsr", 0x07, 0),
    {mn("btas"), 0x35, P2, X, kFormMask | kFormDirect},
    {mn("btas"), 0x36, P2, X, kFormMask | kFormExtended},
    {mn("btas"), 0x37, P2, X, kFormMask | kFormIndexed},
    REL("bvc", 0x28, 0), REL("bvs", 0x29, 0),
    {mn("call"), 0x4A, 0, ALL, kFormExtended},
    {mn("call"), 0x4B, 0, ALL, kFormIndexed},
    INH("cba", 0x17, P2, ALL),
    INH("clc", 0xFE, 0x10, ALL), INH("cli", 0xEF, 0x10, ALL),
    MEM("clr", 0x79, 0, ALL), INH("clra", 0x87, 0, ALL), INH("clrb", 0xC7, 0, ALL),
    INH("clrd", 0xC7, 0x87, ALL),
    MEM("clrw", 0x79, P2, X), INH("clrx", 0x87, P2, X), INH("clry", 0xC7, P2, X),
    INH("clv", 0xFD, 0x10, ALL),
    A8("cmpa", 0x81), A8("cmpb", 0xC1),
    MEM("com", 0x71, 0, ALL), INH("coma", 0x41, 0, ALL), INH("comb", 0x51, 0, ALL),
    MEM("comw", 0x71, P2, X), INH("comx", 0x41, P2, X), INH("comy", 0x51, P2, X),
    A16("cpd", 0x8C),
    X16("cped", 0x8C), X16("cpes", 0x8F), X16("cpex", 0x8E), X16("cpey", 0x8D),
    A16("cps", 0x8F), A16("cpx", 0x8E), A16("cpy", 0x8D),
    INH("daa", 0x07, P2, ALL),
    {mn("dbeq"), 0x04, 0, ALL, kFormLoop}, {mn("dbne"), 0x04, 0, ALL, kFormLoop},
    MEM("dec", 0x73, 0, ALL), INH("deca", 0x43, 0, ALL), INH("decb", 0x53, 0, ALL),
    MEM("decw", 0x73, P2, X), INH("decx", 0x43, P2, X), INH("decy", 0x53, P2, X),
    INH("des", 0x9F, 0x1B, ALL),
    INH("dex", 0x09, 0, ALL), INH("dey", 0x03, 0, ALL),
    INH("ediv", 0x11, 0, ALL), INH("edivs", 0x14, P2, ALL),
    {mn("emacs"), 0x12, P2, ALL, kFormExtended},
    IDX("emaxd", 0x1A, P2, ALL), IDX("emaxm", 0x1E, P2, ALL),
    IDX("emind", 0x1B, P2, ALL), IDX("eminm", 0x1F, P2, ALL),
    INH("emul", 0x13, 0, ALL), INH("emuls", 0x13, P2, ALL),
    A8("eora", 0x88), A8("eorb", 0xC8), X16("eorx", 0x88), X16("eory", 0xC8),
    IDX("etbl", 0x3F, P2, ALL),
    {mn("exg"), 0xB7, 0, ALL, kFormRegPair},
    INH("fdiv", 0x11, P2, ALL),
    DEI("gldaa", 0x96, P2, X), DEI("gldab", 0xD6, P2, X), DEI("gldd", 0xDC, P2, X),
    DEI("glds", 0xDF, P2, X), DEI("gldx", 0xDE, P2, X), DEI("gldy", 0xDD, P2, X),
    DEI("gstaa", 0x5A, P2, X), DEI("gstab", 0x5B, P2, X), DEI("gstd", 0x5C, P2, X),
    DEI("gsts", 0x5F, P2, X), DEI("gstx", 0x5E, P2, X), DEI("gsty", 0x5D, P2, X),
    {mn("ibeq"), 0x04, 0, ALL, kFormLoop}, {mn("ibne"), 0x04, 0, ALL, kFormLoop},
    INH("idiv", 0x10, P2, ALL), INH("idivs", 0x15, P2, ALL),
    MEM("inc", 0x72, 0, ALL), INH("inca", 0x42, 0, ALL), INH("incb", 0x52, 0, ALL),
    MEM("incw", 0x72, P2, X), INH("incx", 0x42, P2, X), INH("incy", 0x52, P2, X),
    INH("ins", 0x81, 0x1B, ALL),
    INH("inx", 0x08, 0, ALL), INH("iny", 0x02, 0, ALL),
    {mn("jmp"), 0x06, 0, ALL, kFormExtended}, {mn("jmp"), 0x05, 0, ALL, kFormIndexed},
    {mn("jsr"), 0x17, 0, ALL, kFormDirect}, {mn("jsr"), 0x16, 0, ALL, kFormExtended},
    {mn("jsr"), 0x15, 0, ALL, kFormIndexed},
    REL("lbcc", 0x24, P2), REL("lbcs", 0x25, P2), REL("lbeq", 0x27, P2),
    REL("lbge", 0x2C, P2), REL("lbgt", 0x2E, P2), REL("lbhi", 0x22, P2),
    REL("lbhs", 0x24, P2), REL("lble", 0x2F, P2), REL("lblo", 0x25, P2),
    REL("lbls", 0x23, P2), REL("lblt", 0x2D, P2), REL("lbmi", 0x2B, P2),
    REL("lbne", 0x26, P2), REL("lbpl", 0x2A, P2), REL("lbra", 0x20, P2),
    REL("lbrn", 0x21, P2), REL("lbsr", 0xFA, 0x15), REL("lbvc", 0x28, P2),
    REL("lbvs", 0x29, P2),
    A8("ldaa", 0x86), A8("ldab", 0xC6),
    A16("ldd", 0xCC), A16("lds", 0xCF), A16("ldx", 0xCE), A16("ldy", 0xCD),
    IDX("leas", 0x1B, 0, ALL), IDX("leax", 0x1A, 0, ALL), IDX("leay", 0x19, 0, ALL),
    MEM("lsl", 0x78, 0, ALL), INH("lsla", 0x48, 0, ALL), INH("lslb", 0x58, 0, ALL),
    INH("lsld", 0x59, 0, ALL),
    MEM("lslw", 0x78, P2, X), INH("lslx", 0x48, P2, X), INH("lsly", 0x58, P2, X),
    MEM("lsr", 0x74, 0, ALL), INH("lsra", 0x44, 0, ALL), INH("lsrb", 0x54, 0, ALL),
    INH("lsrd", 0x49, 0, ALL),
    MEM("lsrw", 0x74, P2, X), INH("lsrx", 0x44, P2, X), INH("lsry", 0x54, P2, X),
    IDX("maxa", 0x18, P2, ALL), IDX("maxm", 0x1C, P2, ALL),
    INH("mem", 0x01, 0, ALL),
    IDX("mina", 0x19, P2, ALL), IDX("minm", 0x1D, P2, ALL),
    {mn("movb"), 0x0B, P2, ALL, 0x25}, {mn("movb"), 0x08, P2, ALL, 0x35},
    {mn("movb"), 0x0C, P2, ALL, 0x22}, {mn("movb"), 0x09, P2, ALL, 0x32},
    {mn("movb"), 0x0D, P2, ALL, 0x23}, {mn("movb"), 0x0A, P2, ALL, 0x33},
    {mn("movw"), 0x03, P2, ALL, 0x26}, {mn("movw"), 0x00, P2, ALL, 0x36},
    {mn("movw"), 0x04, P2, ALL, 0x22}, {mn("movw"), 0x01, P2, ALL, 0x32},
    {mn("movw"), 0x05, P2, ALL, 0x23}, {mn("movw"), 0x02, P2, ALL, 0x33},
    INH("mul", 0x12, 0, ALL),
    MEM("neg", 0x70, 0, ALL), INH("nega", 0x40, 0, ALL), INH("negb", 0x50, 0, ALL),
    MEM("negw", 0x70, P2, X), INH("negx", 0x40, P2, X), INH("negy", 0x50, P2, X),
    INH("nop", 0xA7, 0, ALL),
    A8("oraa", 0x8A), A8("orab", 0xCA),
    {mn("orcc"), 0x14, 0, ALL, kFormImm8},
    X16("orx", 0x8A), X16("ory", 0xCA),
    INH("psha", 0x36, 0, ALL), INH("pshb", 0x37, 0, ALL), INH("pshc", 0x39, 0, ALL),
    INH("pshcw", 0x39, P2, X), INH("pshd", 0x3B, 0, ALL), INH("pshx", 0x34, 0, ALL),
    INH("pshy", 0x35, 0, ALL),
    INH("pula", 0x32, 0, ALL), INH("pulb", 0x33, 0, ALL), INH("pulc", 0x38, 0, ALL),
    INH("pulcw", 0x38, P2, X), INH("puld", 0x3A, 0, ALL), INH("pulx", 0x30, 0, ALL),
    INH("puly", 0x31, 0, ALL),
    INH("rev", 0x3A, P2, ALL), INH("revw", 0x3B, P2, ALL),
    MEM("rol", 0x75, 0, ALL), INH("rola", 0x45, 0, ALL), INH("rolb", 0x55, 0, ALL),
    MEM("rolw", 0x75, P2, X), INH("rolx", 0x45, P2, X), INH("roly", 0x55, P2, X),
    MEM("ror", 0x76, 0, ALL), INH("rora", 0x46, 0, ALL), INH("rorb", 0x56, 0, ALL),
    MEM("rorw", 0x76, P2, X), INH("rorx", 0x46, P2, X), INH("rory", 0x56, P2, X),
    INH("rtc", 0x0A, 0, ALL), INH("rti", 0x0B, 0, ALL), INH("rts", 0x3D, 0, ALL),
    INH("sba", 0x16, P2, ALL),
    A8("sbca", 0x82), A8("sbcb", 0xC2),
    X16("sbed", 0x83), X16("sbex", 0x82), X16("sbey", 0xC2),
    INH("sec", 0x01, 0x14, ALL), INH("sei", 0x10, 0x14, ALL), INH("sev", 0x02, 0x14, ALL),
    {mn("sex"), 0xB7, 0, ALL, kFormRegPair},
    DEI("staa", 0x5A, 0, ALL), DEI("stab", 0x5B, 0, ALL), DEI("std", 0x5C, 0, ALL),
    INH("stop", 0x3E, P2, ALL),
    DEI("sts", 0x5F, 0, ALL), DEI("stx", 0x5E, 0, ALL), DEI("sty", 0x5D, 0, ALL),
    A8("suba", 0x80), A8("subb", 0xC0), A16("subd", 0x83),
    X16("subx", 0x80), X16("suby", 0xC0),
    INH("swi", 0x3F, 0, ALL),
    INH("sys", 0xA7, P2, kProcXE),
    INH("tab", 0x0E, P2, ALL), INH("tap", 0x02, 0xB7, ALL), INH("tba", 0x0F, P2, ALL),
    {mn("tbeq"), 0x04, 0, ALL, kFormLoop},
    IDX("tbl", 0x3D, P2, ALL),
    {mn("tbne"), 0x04, 0, ALL, kFormLoop},
    {mn("tfr"), 0xB7, 0, ALL, kFormRegPair},
    INH("tpa", 0x20, 0xB7, ALL),
    {mn("trap"), 0x18, 0, ALL, kFormImm8}, {mn("trap"), 0x18, 0, ALL, kFormDirect},
    MEM("tst", 0xF7, 0, ALL), INH("tsta", 0x97, 0, ALL), INH("tstb", 0xD7, 0, ALL),
    INH("tstd", 0x9E, 0x6C, ALL),
    MEM("tstw", 0xF7, P2, X), INH("tstx", 0x97, P2, X), INH("tsty", 0xD7, P2, X),
    INH("tsx", 0x75, 0xB7, ALL), INH("tsy", 0x76, 0xB7, ALL),
    INH("txs", 0x57, 0xB7, ALL), INH("tys", 0x67, 0xB7, ALL),
    INH("wai", 0x3E, 0, ALL), INH("wav", 0x3C, P2, ALL),
    INH("xgdx", 0xC5, 0xB7, ALL), INH("xgdy", 0xC6, 0xB7, ALL),
    {0, 0, 0, 0, 0},  // end of table
};

}  // namespace

std::span<const OpcodeEntry> isa_opcode_table() {
    // The length leaves out the closing zero row, so loops over the span need no end test.
    return {kRows, std::size(kRows) - 1};
}
int isa_mnemonic_count() { return static_cast<int>(kMnemonics.size()); }

namespace {

// Several names may share a number, as "s" and "sp" do. A name longer than kMaxRegisterName would
// never be found, because isa_find_register() turns down longer input, and the number of names
// must stay below the 64 slots of RegisterIndex.
constexpr RegisterName kRegisters[] = {
    {"a", kRegA, 0},       {"b", kRegB, 0},       {"ccr", kRegCcr, 0},   {"d", kRegD, 0},
    {"x", kRegX, 0},       {"y", kRegY, 0},       {"s", kRegSp, 0},      {"sp", kRegSp, 0},
    {"pc", kRegPc, 0},     {"pcr", kRegPcr, 0},   {"ccrh", kRegCcrh, 2}, {"ccrl", kRegCcrl, 2},
    {"ccrw", kRegCcrw, 2}, {"xh", kRegXh, 2},     {"xl", kRegXl, 2},     {"yh", kRegYh, 2},
    {"yl", kRegYl, 2},     {"sh", kRegSph, 2},    {"sph", kRegSph, 2},   {"sl", kRegSpl, 2},
    {"spl", kRegSpl, 2},
};

// Field codes of the transfer/exchange postbyte: a 0, b 1, ccr 2, d 4, x 5, y 6, sp 7.
constexpr uint8_t field(uint8_t reg) {
    // These codes differ from the kReg numbers and skip 3. Each fits in three bits, which leaves
    // bit 3 of a postbyte built from them clear; that bit marks the CPU12X pairs.
    switch (reg) {
    case kRegA: return 0;
    case kRegB: return 1;
    case kRegCcr: return 2;
    case kRegD: return 4;
    case kRegX: return 5;
    case kRegY: return 6;
    // Meant for sp, the one register in kBase without its own case. Any other register number
    // would also be encoded as sp, so pass only members of kBase.
    default: return 7;
    }
}

// Seven registers give 7 * 7 = 49 pairs, the 49 in the sizes of kTfrPairs and kExgPairs. A
// register added here needs a case in field() and a new size there.
constexpr uint8_t kBase[] = {kRegA, kRegB, kRegCcr, kRegD, kRegX, kRegY, kRegSp};

// CPU12 pairs: every base register to every base register; `exg` sets bit 7.
template <size_t N>
constexpr std::array<RegisterPair, N> make_pairs(uint8_t exg_bit,
                                                 std::initializer_list<RegisterPair> extra) {
    // N has to be 49 plus the number of extra pairs. With a smaller N the writes run past the
    // array, which a constant evaluation rejects; with a larger N the tail silently keeps all-zero
    // pairs.
    std::array<RegisterPair, N> out{};
    size_t n = 0;
    // The source code goes into bits 4 to 6 and the destination code into bits 0 to 2. For d to x
    // with the exg bit this is 0x80 | 4 << 4 | 5 = 0xC5, the same byte that the xgdx row has as
    // its opcode.
    for (uint8_t s : kBase)
        for (uint8_t d : kBase)
            out[n++] = {s, d, static_cast<uint8_t>(exg_bit | field(s) << 4 | field(d))};
    // The extra pairs are copied as they are, without exg_bit, so their postbytes must already
    // contain it.
    for (const RegisterPair& p : extra) out[n++] = p;
    return out;
}

// Pastes kReg in front of both names, so XP(A, Xh, 0x0D) is the pair kRegA, kRegXh with postbyte
// 0x0D.
#define XP(s, d, pb) RegisterPair{kReg##s, kReg##d, pb}

// CPU12X additions (postbyte bit 3 set): a byte register to the high or low
// half of a word register and back, and the whole condition code word.
#define X_PAIRS(E)                                                                          \
    XP(A, Ccrh, E | 0x0A), XP(B, Ccrl, E | 0x1A), XP(Ccrw, Ccrw, E | 0x2A),                \
    XP(D, Ccrw, E | 0x4A), XP(X, Ccrw, E | 0x5A), XP(Y, Ccrw, E | 0x6A),                   \
    XP(Sp, Ccrw, E | 0x7A), XP(Ccrw, D, E | 0x2C), XP(Ccrw, X, E | 0x2D),                  \
    XP(Ccrw, Y, E | 0x2E), XP(Ccrw, Sp, E | 0x2F), XP(A, Xh, E | 0x0D),                    \
    XP(A, Yh, E | 0x0E), XP(A, Sph, E | 0x0F), XP(B, Xl, E | 0x1D), XP(B, Yl, E | 0x1E),   \
    XP(B, Spl, E | 0x1F), XP(Ccrh, A, E | 0x28), XP(Ccrl, B, E | 0x29),                    \
    XP(Xh, A, E | 0x58), XP(Yh, A, E | 0x68), XP(Sph, A, E | 0x78), XP(Xl, B, E | 0x59),   \
    XP(Yl, B, E | 0x69), XP(Spl, B, E | 0x79)

// The 25 is the number of entries in X_PAIRS and must change with it. No exg bit is set in either
// half of the table.
constexpr auto kTfrPairs = make_pairs<49 + 25>(0x00, {X_PAIRS(0x00)});
// 0x80 is passed twice because make_pairs() applies its first argument to the base pairs only.
// Both must agree, or the CPU12X half would hold tfr postbytes.
constexpr auto kExgPairs = make_pairs<49 + 25>(0x80, {X_PAIRS(0x80)});

// The first twelve postbytes also occur in kTfrPairs: a to d is 0x04 in both. Since sex and tfr
// share opcode 0xB7 as well, the encoded bytes alone do not tell which of the two names was
// written.
constexpr RegisterPair kSexPairs[] = {
    XP(A, D, 0x04), XP(A, X, 0x05), XP(A, Y, 0x06), XP(A, Sp, 0x07),
    XP(B, D, 0x14), XP(B, X, 0x15), XP(B, Y, 0x16), XP(B, Sp, 0x17),
    XP(Ccr, D, 0x24), XP(Ccr, X, 0x25), XP(Ccr, Y, 0x26), XP(Ccr, Sp, 0x27),
    // CPU12X: d sign-extended into the 32-bit pair x:d or y:d.
    XP(D, X, 0x4D), XP(D, Y, 0x4E),
};

// The value column tells the two xref keywords apart by number; the other keywords leave it 0.
constexpr IsaKeywordEntry kKeywords[] = {
    {"xref.5", IsaKeyword::kXref5, 0}, {"xref.9", IsaKeyword::kXref9, 1},
    {".nobank", IsaKeyword::kNobank, 0}, {"setdp", IsaKeyword::kSetdp, 0},
    {"pic", IsaKeyword::kPic, 0},
};

// Both sides are folded, so neither argument has to be lower case. The length test comes first
// because the loop indexes b with positions taken from a.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

// First row and row count of each mnemonic, worked out at compile time.
struct FirstRows {
    // Indexed directly by the 1-based mnemonic number, so 1 to 284 are the entries that lookups
    // use. The size is a literal and has to grow with kMnemonics.
    std::array<int, 286> first{};
    std::array<int, 286> count{};
    constexpr FirstRows() {
        // Marks each number as having no rows until the loop below finds one; isa_rows() turns the
        // -1 into an empty span.
        first.fill(-1);
        constexpr size_t n = std::size(kRows) - 1;
        // Runs from the last row to the first, so the final write for a mnemonic is its lowest row
        // index. adca, number 4, fills rows 3 to 6 and ends with first 3 and count 4. Testing
        // before the decrement lets the unsigned index stop at 0 without wrapping.
        for (size_t i = n; i-- > 0;) {
            first[kRows[i].mnemonic] = static_cast<int>(i);
            ++count[kRows[i].mnemonic];
        }
        first[285] = static_cast<int>(n);
    }
};
// Being a compile-time constant, it is ready even for code that runs during static initialization.
constexpr FirstRows kFirstRows;
const FirstRows& first_rows() { return kFirstRows; }

char lower(char c) { return ascii_lower(c); }

}  // namespace

IsaVariant isa_variant_from_name(std::string_view name) {
    // Only the first two characters count, in either case, and a missing one reads as 0. An empty
    // name therefore passes all the tests below and gives variant 0.
    char c0 = name.empty() ? 0 : lower(name[0]);
    char c1 = name.size() > 1 ? lower(name[1]) : 0;
    // The two-letter tests must precede the one-letter ones: "xe" would otherwise stop at the x
    // test and give variant 2 instead of 3, and "sp" would lose its movable direct page if the s
    // test came first.
    if (c0 == 'e' || (c0 == 'x' && c1 == 'e')) return {3, true};
    if (c0 == 'x') return {2, true};
    if (c0 == 'p' || (c0 == 's' && c1 == 'p')) return {1, true};
    if (c0 == 's') return {1, false};
    return {0, false};
}

// Variants 2 and 3 are the CPU12X ones and give 7; 0 and 1 give 5.
int isa_processor_type(int variant) { return variant >= 2 ? 7 : 5; }

std::string_view isa_mnemonic_name(int number) {
    // Number 0, the "not found" result of isa_find_mnemonic(), falls out here and gives an empty
    // name, so the result of a failed search can be passed straight in.
    if (number < 1 || number > isa_mnemonic_count()) return {};
    return kMnemonics[number - 1];
}

int isa_find_mnemonic(std::string_view name) {
    // A plain scan that accepts either case, unlike mn(), which needs exact lower case and serves
    // the table build.
    for (size_t i = 0; i < kMnemonics.size(); ++i)
        if (same_letters(kMnemonics[i], name)) return static_cast<int>(i + 1);
    return 0;
}

int isa_first_row(int mnemonic) {
    // The range test must come before the array access. It also keeps out index 0, which no
    // mnemonic uses.
    if (mnemonic < 1 || mnemonic > isa_mnemonic_count()) return -1;
    return first_rows().first[mnemonic];
}

std::span<const OpcodeEntry> isa_rows(int mnemonic) {
    int first = isa_first_row(mnemonic);
    // The test has to precede the conversion to size_t, where -1 would become a huge offset.
    if (first < 0) return {};
    // For adca this is subspan(3, 4): its immediate, direct, extended and indexed rows.
    return isa_opcode_table().subspan(size_t(first), size_t(first_rows().count[size_t(mnemonic)]));
}

std::vector<const OpcodeEntry*> isa_rows_with_opcode(uint8_t page, uint8_t opcode) {
    std::vector<const OpcodeEntry*> out;
    for (const OpcodeEntry& r : isa_opcode_table()) {
        // For page 0 or 0x18 the prefix comparison below already drops these rows; this test
        // matters for another page value. Page 0x1A with opcode 0xE5 does not return abx, whose
        // prefix 0x1A is also the opcode of leax. lbsr has prefix 0x15 but a branch form, so it is
        // returned for page 0x15 and opcode 0xFA.
        bool translated = r.prefix != 0 && r.prefix != 0x18 && r.form == kFormInherent;
        // Synonyms are kept side by side: page 0 with opcode 0x24 gives bcc and then bhs. The
        // caller has to choose among them.
        if (!translated && r.prefix == page && r.opcode == opcode) out.push_back(&r);
    }
    return out;
}

std::span<const RegisterName> isa_registers() { return kRegisters; }

namespace {

// A name of one to four characters packed into a number with its length, lower case.
constexpr uint64_t packed_name(std::string_view name) {
    // Starting from the length keeps names of different lengths apart. "a" packs to 0x161 and "sp"
    // to 0x27370; four characters need 40 bits at most, well within the 64.
    uint64_t key = name.size();
    // The cast to unsigned char stops a negative char from being sign-extended over the bits
    // already packed.
    for (char c : name) key = key << 8 | static_cast<unsigned char>(ascii_lower(c));
    return key;
}

// The register table by packed name: an open-addressed table, made at compile time.
struct RegisterIndex {
    // A null reg marks a free slot, which ends both the insertion probe and the lookup probe.
    struct Slot {
        uint64_t key = 0;
        const RegisterName* reg = nullptr;
    };
    std::array<Slot, 64> slots{};
    // The shift by 58 keeps the top six bits of the product, a slot from 0 to 63. The table size,
    // this shift and the mask 63 used when probing belong together and must change together.
    static constexpr size_t home(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 58); }
    constexpr RegisterIndex() {
        for (const RegisterName& r : kRegisters) {
            uint64_t key = packed_name(r.name);
            // On a collision the entry moves to the next free slot, wrapping from 63 to 0. With 21
            // names in 64 slots a free one always exists, so the probing here and in
            // isa_find_register() ends.
            size_t i = home(key);
            while (slots[i].reg) i = (i + 1) & 63;
            // Stores a pointer into kRegisters, not a copy, so number and min_variant are read
            // from the one table.
            slots[i] = {key, &r};
        }
    }
};

constexpr RegisterIndex register_index;

}  // namespace

int isa_find_register(std::string_view name, int variant) {
    // The length limit also keeps packed_name() from shifting bits out of its 64-bit result, which
    // could make a long name equal to a register's key.
    if (name.empty() || name.size() > kMaxRegisterName) return 0;
    const RegisterIndex& index = register_index;
    uint64_t key = packed_name(name);
    // Probes from the same home slot and in the same direction as the insertion did, so reaching a
    // free slot proves that the name is absent.
    for (size_t i = RegisterIndex::home(key); index.slots[i].reg; i = (i + 1) & 63)
        if (index.slots[i].key == key)
            return variant >= index.slots[i].reg->min_variant ? index.slots[i].reg->number : 0;
    return 0;
}

// The pair tables take no variant and include the CPU12X pairs, so a caller working for variant 0
// or 1 has to leave out postbytes with bit 3 set.
std::span<const RegisterPair> isa_tfr_pairs() { return kTfrPairs; }
std::span<const RegisterPair> isa_exg_pairs() { return kExgPairs; }
std::span<const RegisterPair> isa_sex_pairs() { return kSexPairs; }
std::span<const IsaKeywordEntry> isa_keywords() { return kKeywords; }

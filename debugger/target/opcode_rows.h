// The rows of the CPU12 opcode table as constants: one row per instruction
// form, with the bus-cycle patterns of the HC12 and HCS12 cores (letters as
// in the CPU12 access detail: P program word, O optional, f free, r/R read,
// w/W write, s/S stack write, u/U stack read, V vector, I indirect pointer,
// g/n page cycles; "/" separates the alternatives of indexed variants or
// taken/not taken). The table of opcode_table.h is built from them; the
// simulator's engine reads them at compile time.
#pragma once

#include <array>
#include <string_view>

#include "debugger/target/opcode_table.h"
#include "debugger/target/sim_semantics.h"

namespace opcode_rows {

using namespace semantics;

// A mnemonic's number is its index here plus one: "aba" is 1, "wav" is 189. Rows store that
// number, mnemonic_name() turns it back with number - 1, and LookupMnemonic() runs a binary
// search, so the list must stay in ascending order. Adding a name renumbers those after it and
// needs MNEMONIC_COUNT raised to match; too few names would leave empty entries at the end and
// upset the search. MNEMONIC_WAV_RESUME (190) must stay clear of the numbers used here.
inline constexpr std::array<std::string_view, MNEMONIC_COUNT> kMnemonics = {
    "aba",   "adca",  "adcb",  "adda",  "addb",  "addd",  "anda",  "andb",  "andcc", "asl",
    "asla",  "aslb",  "asld",  "asr",   "asra",  "asrb",  "bcc",   "bclr",  "bcs",   "beq",
    "bge",   "bgnd",  "bgt",   "bhi",   "bhs",   "bita",  "bitb",  "ble",   "blo",   "bls",
    "blt",   "bmi",   "bne",   "bpl",   "bra",   "brclr", "brn",   "brset", "bset",  "bsr",
    "bvc",   "bvs",   "call",  "cba",   "clr",   "clra",  "clrb",  "cmpa",  "cmpb",  "com",
    "coma",  "comb",  "cpd",   "cps",   "cpx",   "cpy",   "daa",   "dbeq",  "dbne",  "dec",
    "deca",  "decb",  "dex",   "dey",   "ediv",  "edivs", "emacs", "emaxd", "emaxm", "emind",
    "eminm", "emul",  "emuls", "eora",  "eorb",  "etbl",  "exg",   "fdiv",  "ibeq",  "ibne",
    "idiv",  "idivs", "inc",   "inca",  "incb",  "inx",   "iny",   "jmp",   "jsr",   "lbcc",
    "lbcs",  "lbeq",  "lbge",  "lbgt",  "lbhi",  "lbhs",  "lble",  "lblo",  "lbls",  "lblt",
    "lbmi",  "lbne",  "lbpl",  "lbra",  "lbrn",  "lbsr",  "lbvc",  "lbvs",  "ldaa",  "ldab",
    "ldd",   "lds",   "ldx",   "ldy",   "leas",  "leax",  "leay",  "lsl",   "lsla",  "lslb",
    "lsld",  "lsr",   "lsra",  "lsrb",  "lsrd",  "maxa",  "maxm",  "mem",   "mina",  "minm",
    "movb",  "movw",  "mul",   "neg",   "nega",  "negb",  "nop",   "oraa",  "orab",  "orcc",
    "psha",  "pshb",  "pshc",  "pshd",  "pshx",  "pshy",  "pula",  "pulb",  "pulc",  "puld",
    "pulx",  "puly",  "rev",   "revw",  "rol",   "rola",  "rolb",  "ror",   "rora",  "rorb",
    "rtc",   "rti",   "rts",   "sba",   "sbca",  "sbcb",  "sex",   "staa",  "stab",  "std",
    "stop",  "sts",   "stx",   "sty",   "suba",  "subb",  "subd",  "swi",   "tab",   "tba",
    "tbeq",  "tbl",   "tbne",  "tfr",   "tst",   "tsta",  "tstb",  "wai",   "wav",
};

// Mnemonic number of a name, evaluated at compile time (0 for the prefix row).
consteval uint8_t M(std::string_view name)
{
    // The resume form of opcode 0x3C is absent from the sorted list, so it has to be answered
    // before the search, which would otherwise end in the throw. mnemonic_name() makes the same
    // exception in the other direction.
    if (name == "[wav]")
        return MNEMONIC_WAV_RESUME;
    // Number 0 belongs to no name. The table's constructor in opcode_table.cpp skips such rows
    // when it fills its look-up slots, so FindOpcodeEntry() returns null for the bare prefix byte.
    if (name.empty())
        return 0;
    // A linear search is enough because it costs nothing at run time. The result is the index plus
    // one, so "adca" at index 1 gives 2, and the largest result, 189, still fits the uint8_t field
    // of a row.
    for (size_t i = 0; i < kMnemonics.size(); ++i)
        if (kMnemonics[i] == name)
            return static_cast<uint8_t>(i + 1);
    // Reached when no name matched. A throw is not a constant expression, so a misspelt row stops
    // the build instead of entering the table with a wrong number.
    throw "unknown mnemonic";  // a compile-time error
}

// Reserved byte: 0x18 marks the rows of page-2 opcodes.
inline constexpr uint8_t P2 = 0x18;

// Cycle patterns of the common operand families (HC12, HCS12).
#define RD8_IMM "P", nullptr
// Each of these macros fills the last two fields of a row, the HC12 pattern and then the HCS12
// one, with one letter per bus cycle. A nullptr second half makes cycle_pattern() fall back to the
// first. Because of the comma inside, ALU_ROWS can take the macro as one argument but must place
// it straight into the row; handing it on to another function-like macro would split it in two.
// Here both cores need three cycles, and the HCS12 fetches before its free cycle.
#define RD8_DIR "rfP", "rPf"
// Three cycles as in the direct form, but the longer instruction, with its two address bytes, has
// an optional cycle where the direct form has a free one. The memory form of tst at 0xF7 shares
// this pattern.
#define RD8_EXT "rOP", "rPO"
// The five alternatives follow the CPU12 index forms in order: short offset or register, 9-bit
// offset, 16-bit offset, indirect through D, and indirect through a 16-bit offset. Their lengths
// are 3, 3, 4, 6 and 6 cycles on both cores; the last two contain the pointer read I. A consumer
// picks by position, so the order must not change.
#define RD8_IDX "rfP/rPO/frPP/fIfrfP/fIPrfP", "rPf/rPO/frPP/fIfrPf/fIPrPf"
// A word immediate takes two cycles where the byte immediate takes one, since the instruction is a
// byte longer. The cores differ just in whether the optional cycle comes before or after the
// fetch.
#define RD16_IMM "OP", "PO"
// The same shape as the byte form with R for r: a word read is counted as one cycle, like a byte
// read, so the total stays at three.
#define RD16_DIR "RfP", "RPf"
// Word counterpart of RD8_EXT, three cycles on either core. It serves compares and loads as well
// as addd and subd, because the bus activity is the same whatever is done with the value.
#define RD16_EXT "ROP", "RPO"
// Matches RD8_IDX position by position with R in place of r, so the lengths are again 3, 3, 4, 6
// and 6. A change to the order of one has to be made in the other.
#define RD16_IDX "RfP/RPO/fRPP/fIfRfP/fIPRfP", "RPf/RPO/fRPP/fIfRPf/fIPRPf"
// The fetch comes before the write, in two cycles. The cores agree, hence the nullptr; spelling
// the pattern out twice would give the same result from cycle_pattern().
#define WR8_DIR "Pw", nullptr
// Three cycles on both cores, but the HC12 writes first and the HCS12 fetches first. The clr row
// at 0x79 uses it too, as clearing a byte is listed as a plain write without a prior read.
#define WR8_EXT "wOP", "PwO"
// The first three alternatives are the same on both cores. The indirect ones are not: "PIfPw" is
// five cycles on the HC12 and "PIfw" four on the HCS12, which drops one program fetch, so the
// second string is needed here.
#define WR8_IDX "Pw/PwO/PwP/PIfPw/PIPPw", "Pw/PwO/PwP/PIfw/PIPw"
// Word form of WR8_DIR, still two cycles because W counts once, as w does. It covers std, sty, stx
// and sts.
#define WR16_DIR "PW", nullptr
// Follows WR8_EXT with W for w: the HC12 puts the write in its first cycle, the HCS12 in its
// second, and both take three.
#define WR16_EXT "WOP", "PWO"
// As with the byte stores, the two indirect alternatives cost the HC12 five cycles and the HCS12
// four, while the first three, of 2, 3 and 3 cycles, are common to both.
#define WR16_IDX "PW/PWO/PWP/PIfPW/PIPPW", "PW/PWO/PWP/PIfW/PIPW"
// Read and write in one instruction, four cycles in total. The HC12 writes in the last cycle, the
// HCS12 in the third with an optional cycle after it, which matters to anything that follows the
// bus order and not just the length.
#define RMW_EXT "rOPw", "rPwO"
// Lengths are 3, 4, 5, 6 and 6 on both cores. Just the second and third alternatives differ, and
// there only in order: "rPOw" against "rPwO", and "frPPw" against "frPwP". The clr row beside
// these opcodes takes WR8_IDX instead, since it has no read.
#define RMW_IDX "rPw/rPOw/frPPw/fIfrPw/fIPrPw", "rPw/rPwO/frPwP/fIfrPw/fIPrPw"
// One cycle for the single-byte register operations, with no data access. The same pattern serves
// nop, and tsta and tstb, which need no memory operand.
#define INH1 "O", nullptr
// The two-byte counterpart for page-2 register operations such as aba and tab: the prefix byte
// 0x18 makes the instruction one byte longer, and it costs two cycles instead of one.
#define INH2 "OO", nullptr
// Here the slash separates taken from not taken: three fetches refill the instruction queue when
// the branch is taken, one suffices when it falls through. bra and brn do not use the macro,
// because their outcome is fixed and each row carries a single alternative, "PPP" or "P".
#define BR8 "PPP/P", nullptr
// Four cycles when taken and three when not, so a long branch costs more than a short one either
// way. lbra and lbrn again spell out just the half that applies to them, "OPPP" and "OPO".
#define BR16 "OPPP/OPO", nullptr
// Each alternative is the RD8_IDX one with an O in front for the page-2 prefix, giving 4, 4, 5, 7
// and 7 cycles. It belongs to maxa and mina, which leave the result in a register and so need no
// write.
#define MM8_IDX "OrfP/OrPO/OfrPP/OfIfrfP/OfIPrfP", "OrPf/OrPO/OfrPP/OfIfrPf/OfIPrPf"
// RD16_IDX with the same leading O, for emaxd and emind. Keep it in step with RD16_IDX: "RPf"
// there is "ORPf" here on the HCS12.
#define MM16_IDX "ORfP/ORPO/OfRPP/OfIfRfP/OfIPRfP", "ORPf/ORPO/OfRPP/OfIfRPf/OfIPRPf"
// maxm and minm store their result in memory, so a w appears in each alternative. The strings are
// the HCS12 half of RMW_IDX behind an O, at 4, 5, 6, 7 and 7 cycles, and both cores share them.
#define MMW8_IDX "OrPw/OrPwO/OfrPwP/OfIfrPw/OfIPrPw", nullptr
// Word version for emaxm and eminm, with R and W for r and w and the same five lengths as the byte
// version.
#define MMW16_IDX "ORPW/ORPWO/OfRPWP/OfIfRPW/OfIPRPW", nullptr
// A read, a modify and a write as in RMW_EXT, also four cycles long, though this instruction
// carries a mask byte behind its address. The HC12 puts the write last, the HCS12 third.
#define BIT_DIR "rPOw", "rPwO"
// With two address bytes and a mask, the instruction needs a second certain fetch where the direct
// form has an optional cycle: "rPPw" against "rPOw". The total remains four.
#define BIT_EXT "rPPw", "rPwP"
// Three alternatives, not five, because bset and bclr have no indirect forms; a look-up by index
// form must not go past the third. With a 16-bit offset the HCS12 is the slower core, "frPwPO"
// being six cycles against five for "frPPw".
#define BIT_IDX "rPOw/rPPw/frPPw", "rPwO/rPwP/frPwPO"
// One pattern without a slash: brset and brclr fetch three words whether or not they branch, so
// the time is four cycles in both cases, unlike BR8.
#define BRB_DIR "rPPP", nullptr
#define BRB_EXT "rfPPP", nullptr
// The slashes here stand for the three direct index forms, not for taken and not taken. The HC12
// needs 4, 6 and 8 cycles and the HCS12 4, 5 and 6, so the choice of core changes the timing of
// polling loops built on these branches.
#define BRB_IDX "rPPP/rffPPP/frPffPPP", "rPPP/rfPPP/PrfPPP"
// No r or R occurs, because the effective address itself is the result and memory at that address
// is not touched. There are no indirect forms, so the list ends after three alternatives of two
// cycles each.
#define LEA_IDX "Pf/PO/PP", nullptr
// The operand address is the jump target, so the first three alternatives read no data; the last
// two read the target through the pointer cycle I. The lengths are 3, 3, 4, 6 and 6, each ending
// in the three fetches that refill the queue.
#define JMP_IDX "PPP/PPP/fPPP/fIfPPP/fIfPPP", nullptr
// Each alternative is the JMP_IDX one with a final S, the push of the return address, making 4, 4,
// 5, 7 and 7 cycles. The extended and direct jsr rows differ by core in where that push falls, but
// this one does not.
#define JSR_IDX "PPPS/PPPS/fPPPS/fIfPPPS/fIfPPPS", nullptr
// Besides the word push S, a call stacks the old page as a byte, s, and has the page cycles g and
// n. The HCS12 saves the free cycle in the first three forms, 7, 7 and 8 cycles against 8, 8 and
// 9, while the indirect forms take ten on both. The comma before the line continuation matters:
// without it the two literals would join into one string and leave the HCS12 field null.
#define CALL_IDX "gnfSsPPP/gnfSsPPP/fgnfSsPPP/fIignSsPPP/fIignSsPPP", \
                 "gnSsPPP/gnSsPPP/fgnSsPPP/fIignSsPPP/fIignSsPPP"

// Rows: opcode, mnemonic, mode, reserved, routine, HC12 cycles, HCS12 cycles.
inline constexpr OpcodeEntry kRows[] = {
    {0x00, M("bgnd"), 0x00, 0, sim_bgnd, "VfPPP", nullptr},
    {0x01, M("mem"), 0x00, 0, sim_mem, "RRfOw", nullptr},
    {0x02, M("iny"), 0x60, 0, sim_inc16, INH1},
    {0x03, M("dey"), 0x60, 0, sim_dec16, INH1},
    {0x04, M("dbeq"), 0x06, 0, sim_loop, "PPP/PPO", nullptr},
    {0x04, M("dbne"), 0x06, 0, sim_loop, "PPP/PPO", nullptr},
    {0x04, M("tbeq"), 0x06, 0, sim_loop, "PPP/PPO", nullptr},
    {0x04, M("tbne"), 0x06, 0, sim_loop, "PPP/PPO", nullptr},
    {0x04, M("ibeq"), 0x06, 0, sim_loop, "PPP/PPO", nullptr},
    {0x04, M("ibne"), 0x06, 0, sim_loop, "PPP/PPO", nullptr},
    {0x05, M("jmp"), 0x05, 0, sim_jmp, JMP_IDX},
    {0x06, M("jmp"), 0x04, 0, sim_jmp, "PPP", nullptr},
    {0x07, M("bsr"), 0x08, 0, sim_bsr, "PPPS", "SPPP"},
    {0x08, M("inx"), 0x50, 0, sim_inc16, INH1},
    {0x09, M("dex"), 0x50, 0, sim_dec16, INH1},
    {0x0A, M("rtc"), 0x00, 0, sim_rtc, "uUnfPPP", "uUnPPP"},
    {0x0B, M("rti"), 0x00, 0, sim_rti, "uUUUUPPP", nullptr},
    {0x0C, M("bset"), 0xF5, 0, sim_bset, BIT_IDX},
    {0x0D, M("bclr"), 0xF5, 0, sim_bclr, BIT_IDX},
    {0x0E, M("brset"), 0xFD, 0, sim_brset, BRB_IDX},
    {0x0F, M("brclr"), 0xFD, 0, sim_brclr, BRB_IDX},
    {0x10, M("andcc"), 0x37, 0, sim_andcc, "P", nullptr},
    {0x11, M("ediv"), 0x00, 0, sim_ediv, "ffffffffffO", nullptr},
    {0x12, M("mul"), 0x00, 0, sim_mul, "ffO", "O"},
    {0x13, M("emul"), 0x00, 0, sim_emul, "ffO", nullptr},
    {0x14, M("orcc"), 0x37, 0, sim_orcc, "P", nullptr},
    {0x15, M("jsr"), 0x05, 0, sim_jsr, JSR_IDX},
    {0x16, M("jsr"), 0x04, 0, sim_jsr, "PPPS", "SPPP"},
    {0x17, M("jsr"), 0x03, 0, sim_jsr, "PPPS", "SPPP"},
    {0x18, M(""), 0x00, 0, nullptr, nullptr, nullptr},
    {0x19, M("leay"), 0x65, 0, sim_lea, LEA_IDX},
    {0x1A, M("leax"), 0x55, 0, sim_lea, LEA_IDX},
    {0x1B, M("leas"), 0x75, 0, sim_lea, LEA_IDX},
    {0x1C, M("bset"), 0xF4, 0, sim_bset, BIT_EXT},
    {0x1D, M("bclr"), 0xF4, 0, sim_bclr, BIT_EXT},
    {0x1E, M("brset"), 0xFC, 0, sim_brset, "rfPPP", nullptr},
    {0x1F, M("brclr"), 0xFC, 0, sim_brclr, "rfPPP", nullptr},
    {0x20, M("bra"), 0x08, 0, sim_branch, "PPP", nullptr},
    {0x21, M("brn"), 0x08, 0, sim_branch, "P", nullptr},
    {0x22, M("bhi"), 0x08, 0, sim_branch, BR8},
    {0x23, M("bls"), 0x08, 0, sim_branch, BR8},
    {0x24, M("bcc"), 0x08, 0, sim_branch, BR8},
    {0x24, M("bhs"), 0x08, 0, sim_branch, BR8},
    {0x25, M("bcs"), 0x08, 0, sim_branch, BR8},
    {0x25, M("blo"), 0x08, 0, sim_branch, BR8},
    {0x26, M("bne"), 0x08, 0, sim_branch, BR8},
    {0x27, M("beq"), 0x08, 0, sim_branch, BR8},
    {0x28, M("bvc"), 0x08, 0, sim_branch, BR8},
    {0x29, M("bvs"), 0x08, 0, sim_branch, BR8},
    {0x2A, M("bpl"), 0x08, 0, sim_branch, BR8},
    {0x2B, M("bmi"), 0x08, 0, sim_branch, BR8},
    {0x2C, M("bge"), 0x08, 0, sim_branch, BR8},
    {0x2D, M("blt"), 0x08, 0, sim_branch, BR8},
    {0x2E, M("bgt"), 0x08, 0, sim_branch, BR8},
    {0x2F, M("ble"), 0x08, 0, sim_branch, BR8},
    {0x30, M("pulx"), 0x50, 0, sim_pull, "UfO", nullptr},
    {0x31, M("puly"), 0x60, 0, sim_pull, "UfO", nullptr},
    {0x32, M("pula"), 0x10, 0, sim_pull, "ufO", nullptr},
    {0x33, M("pulb"), 0x20, 0, sim_pull, "ufO", nullptr},
    {0x34, M("pshx"), 0x50, 0, sim_push, "OS", nullptr},
    {0x35, M("pshy"), 0x60, 0, sim_push, "OS", nullptr},
    {0x36, M("psha"), 0x10, 0, sim_push, "Os", nullptr},
    {0x37, M("pshb"), 0x20, 0, sim_push, "Os", nullptr},
    {0x38, M("pulc"), 0x30, 0, sim_pull, "ufO", nullptr},
    {0x39, M("pshc"), 0x30, 0, sim_push, "Os", nullptr},
    {0x3A, M("puld"), 0x40, 0, sim_pull, "UfO", nullptr},
    {0x3B, M("pshd"), 0x40, 0, sim_push, "OS", nullptr},
    {0x3C, M("[wav]"), 0x00, 0, sim_trap, "UUUrr", nullptr},
    {0x3D, M("rts"), 0x00, 0, sim_rts, "UfPPP", nullptr},
    {0x3E, M("wai"), 0x00, 0, sim_wai, "OSSSSsf", "OSSSSsf"},
    {0x3F, M("swi"), 0x00, 0, sim_swi, "VSPSSPSsP", nullptr},
    {0x40, M("nega"), 0x10, 0, sim_neg, INH1},
    {0x41, M("coma"), 0x10, 0, sim_com, INH1},
    {0x42, M("inca"), 0x10, 0, sim_inc, INH1},
    {0x43, M("deca"), 0x10, 0, sim_dec, INH1},
    {0x44, M("lsra"), 0x10, 0, sim_lsr, INH1},
    {0x45, M("rola"), 0x10, 0, sim_rol, INH1},
    {0x46, M("rora"), 0x10, 0, sim_ror, INH1},
    {0x47, M("asra"), 0x10, 0, sim_asr, INH1},
    {0x48, M("lsla"), 0x10, 0, sim_asl, INH1},
    {0x48, M("asla"), 0x10, 0, sim_asl, INH1},
    {0x49, M("lsrd"), 0x40, 0, sim_lsr, INH1},
    {0x4A, M("call"), 0x04, 0, sim_call, "gnfSsPPP", "gnSsPPP"},
    {0x4B, M("call"), 0x05, 0, sim_call, CALL_IDX},
    {0x4C, M("bset"), 0xF3, 0, sim_bset, BIT_DIR},
    {0x4D, M("bclr"), 0xF3, 0, sim_bclr, BIT_DIR},
    {0x4E, M("brset"), 0xFB, 0, sim_brset, BRB_DIR},
    {0x4F, M("brclr"), 0xFB, 0, sim_brclr, BRB_DIR},
    {0x50, M("negb"), 0x20, 0, sim_neg, INH1},
    {0x51, M("comb"), 0x20, 0, sim_com, INH1},
    {0x52, M("incb"), 0x20, 0, sim_inc, INH1},
    {0x53, M("decb"), 0x20, 0, sim_dec, INH1},
    {0x54, M("lsrb"), 0x20, 0, sim_lsr, INH1},
    {0x55, M("rolb"), 0x20, 0, sim_rol, INH1},
    {0x56, M("rorb"), 0x20, 0, sim_ror, INH1},
    {0x57, M("asrb"), 0x20, 0, sim_asr, INH1},
    {0x58, M("lslb"), 0x20, 0, sim_asl, INH1},
    {0x58, M("aslb"), 0x20, 0, sim_asl, INH1},
    {0x59, M("lsld"), 0x40, 0, sim_asl, INH1},
    {0x59, M("asld"), 0x40, 0, sim_asl, INH1},
    {0x5A, M("staa"), 0x13, 0, sim_store, WR8_DIR},
    {0x5B, M("stab"), 0x23, 0, sim_store, WR8_DIR},
    {0x5C, M("std"), 0x43, 0, sim_store, WR16_DIR},
    {0x5D, M("sty"), 0x63, 0, sim_store, WR16_DIR},
    {0x5E, M("stx"), 0x53, 0, sim_store, WR16_DIR},
    {0x5F, M("sts"), 0x73, 0, sim_store, WR16_DIR},
    {0x60, M("neg"), 0xE5, 0, sim_neg, RMW_IDX},
    {0x61, M("com"), 0xE5, 0, sim_com, RMW_IDX},
    {0x62, M("inc"), 0xE5, 0, sim_inc, RMW_IDX},
    {0x63, M("dec"), 0xE5, 0, sim_dec, RMW_IDX},
    {0x64, M("lsr"), 0xE5, 0, sim_lsr, RMW_IDX},
    {0x65, M("rol"), 0xE5, 0, sim_rol, RMW_IDX},
    {0x66, M("ror"), 0xE5, 0, sim_ror, RMW_IDX},
    {0x67, M("asr"), 0xE5, 0, sim_asr, RMW_IDX},
    {0x68, M("lsl"), 0xE5, 0, sim_asl, RMW_IDX},
    {0x68, M("asl"), 0xE5, 0, sim_asl, RMW_IDX},
    {0x69, M("clr"), 0xE5, 0, sim_clr, WR8_IDX},
    {0x6A, M("staa"), 0x15, 0, sim_store, WR8_IDX},
    {0x6B, M("stab"), 0x25, 0, sim_store, WR8_IDX},
    {0x6C, M("std"), 0x45, 0, sim_store, WR16_IDX},
    {0x6D, M("sty"), 0x65, 0, sim_store, WR16_IDX},
    {0x6E, M("stx"), 0x55, 0, sim_store, WR16_IDX},
    {0x6F, M("sts"), 0x75, 0, sim_store, WR16_IDX},
    {0x70, M("neg"), 0xE4, 0, sim_neg, RMW_EXT},
    {0x71, M("com"), 0xE4, 0, sim_com, RMW_EXT},
    {0x72, M("inc"), 0xE4, 0, sim_inc, RMW_EXT},
    {0x73, M("dec"), 0xE4, 0, sim_dec, RMW_EXT},
    {0x74, M("lsr"), 0xE4, 0, sim_lsr, RMW_EXT},
    {0x75, M("rol"), 0xE4, 0, sim_rol, RMW_EXT},
    {0x76, M("ror"), 0xE4, 0, sim_ror, RMW_EXT},
    {0x77, M("asr"), 0xE4, 0, sim_asr, RMW_EXT},
    {0x78, M("lsl"), 0xE4, 0, sim_asl, RMW_EXT},
    {0x78, M("asl"), 0xE4, 0, sim_asl, RMW_EXT},
    {0x79, M("clr"), 0xE4, 0, sim_clr, WR8_EXT},
    {0x7A, M("staa"), 0x14, 0, sim_store, WR8_EXT},
    {0x7B, M("stab"), 0x24, 0, sim_store, WR8_EXT},
    {0x7C, M("std"), 0x44, 0, sim_store, WR16_EXT},
    {0x7D, M("sty"), 0x64, 0, sim_store, WR16_EXT},
    {0x7E, M("stx"), 0x54, 0, sim_store, WR16_EXT},
    {0x7F, M("sts"), 0x74, 0, sim_store, WR16_EXT},
#define ALU_ROWS(base, kind, r8, r16)                                             \
    {base + 0x0, M("suba"), 0x10 | kind, 0, sim_sub, r8},                          \
    {base + 0x1, M("cmpa"), 0x10 | kind, 0, sim_cmp, r8},                          \
    {base + 0x2, M("sbca"), 0x10 | kind, 0, sim_sbc, r8},                          \
    {base + 0x3, M("subd"), 0x40 | kind, 0, sim_sub, r16},                         \
    {base + 0x4, M("anda"), 0x10 | kind, 0, sim_and, r8},                          \
    {base + 0x5, M("bita"), 0x10 | kind, 0, sim_bit, r8},                          \
    {base + 0x6, M("ldaa"), 0x10 | kind, 0, sim_load, r8}
#define ALU_ROWS2(base, kind, r8, r16)                                            \
    {base + 0x8, M("eora"), 0x10 | kind, 0, sim_eor, r8},                          \
    {base + 0x9, M("adca"), 0x10 | kind, 0, sim_adc, r8},                          \
    {base + 0xA, M("oraa"), 0x10 | kind, 0, sim_or, r8},                           \
    {base + 0xB, M("adda"), 0x10 | kind, 0, sim_add, r8},                          \
    {base + 0xC, M("cpd"), 0x40 | kind, 0, sim_cmp, r16},                          \
    {base + 0xD, M("cpy"), 0x60 | kind, 0, sim_cmp, r16},                          \
    {base + 0xE, M("cpx"), 0x50 | kind, 0, sim_cmp, r16},                          \
    {base + 0xF, M("cps"), 0x70 | kind, 0, sim_cmp, r16}
    ALU_ROWS(0x80, 7, RD8_IMM, RD16_IMM),
    {0x87, M("clra"), 0x10, 0, sim_clr, INH1},
    ALU_ROWS2(0x80, 7, RD8_IMM, RD16_IMM),
    ALU_ROWS(0x90, 3, RD8_DIR, RD16_DIR),
    {0x97, M("tsta"), 0x10, 0, sim_tst, INH1},
    ALU_ROWS2(0x90, 3, RD8_DIR, RD16_DIR),
    ALU_ROWS(0xA0, 5, RD8_IDX, RD16_IDX),
    {0xA7, M("nop"), 0x00, 0, sim_nop, INH1},
    ALU_ROWS2(0xA0, 5, RD8_IDX, RD16_IDX),
    ALU_ROWS(0xB0, 4, RD8_EXT, RD16_EXT),
    {0xB7, M("tfr"), 0x06, 0, sim_tfr, "P", nullptr},
    {0xB7, M("sex"), 0x06, 0, sim_tfr, "P", nullptr},
    {0xB7, M("exg"), 0x06, 0, sim_exg, "P", nullptr},
    ALU_ROWS2(0xB0, 4, RD8_EXT, RD16_EXT),
#define ALU_ROWS_B(base, kind, r8, r16)                                  \
    {base + 0x0, M("subb"), 0x20 | kind, 0, sim_sub, r8},                          \
    {base + 0x1, M("cmpb"), 0x20 | kind, 0, sim_cmp, r8},                          \
    {base + 0x2, M("sbcb"), 0x20 | kind, 0, sim_sbc, r8},                          \
    {base + 0x3, M("addd"), 0x40 | kind, 0, sim_add, r16},                         \
    {base + 0x4, M("andb"), 0x20 | kind, 0, sim_and, r8},                          \
    {base + 0x5, M("bitb"), 0x20 | kind, 0, sim_bit, r8},                          \
    {base + 0x6, M("ldab"), 0x20 | kind, 0, sim_load, r8}
#define ALU_ROWS_B2(base, kind, r8, r16)                                          \
    {base + 0x8, M("eorb"), 0x20 | kind, 0, sim_eor, r8},                          \
    {base + 0x9, M("adcb"), 0x20 | kind, 0, sim_adc, r8},                          \
    {base + 0xA, M("orab"), 0x20 | kind, 0, sim_or, r8},                           \
    {base + 0xB, M("addb"), 0x20 | kind, 0, sim_add, r8},                          \
    {base + 0xC, M("ldd"), 0x40 | kind, 0, sim_load, r16},                         \
    {base + 0xD, M("ldy"), 0x60 | kind, 0, sim_load, r16},                         \
    {base + 0xE, M("ldx"), 0x50 | kind, 0, sim_load, r16},                         \
    {base + 0xF, M("lds"), 0x70 | kind, 0, sim_load, r16}
    ALU_ROWS_B(0xC0, 7, RD8_IMM, RD16_IMM),
    {0xC7, M("clrb"), 0x20, 0, sim_clr, INH1},
    ALU_ROWS_B2(0xC0, 7, RD8_IMM, RD16_IMM),
    ALU_ROWS_B(0xD0, 3, RD8_DIR, RD16_DIR),
    {0xD7, M("tstb"), 0x20, 0, sim_tst, INH1},
    ALU_ROWS_B2(0xD0, 3, RD8_DIR, RD16_DIR),
    ALU_ROWS_B(0xE0, 5, RD8_IDX, RD16_IDX),
    {0xE7, M("tst"), 0xE5, 0, sim_tst, RD8_IDX},
    ALU_ROWS_B2(0xE0, 5, RD8_IDX, RD16_IDX),
    ALU_ROWS_B(0xF0, 4, RD8_EXT, RD16_EXT),
    {0xF7, M("tst"), 0xE4, 0, sim_tst, RD8_EXT},
    ALU_ROWS_B2(0xF0, 4, RD8_EXT, RD16_EXT),
};

// Page-2 rows (behind the prefix 0x18), in opcode order.
inline constexpr OpcodeEntry kPage2Rows[] = {
    {0x00, M("movw"), 0x57, P2, sim_movw, "OPPW", nullptr},
    {0x01, M("movw"), 0x54, P2, sim_movw, "OPROW", "OPRPW"},
    {0x02, M("movw"), 0x55, P2, sim_movw, "ORPWO", nullptr},
    {0x03, M("movw"), 0x47, P2, sim_movw, "OPWPO", nullptr},
    {0x04, M("movw"), 0x44, P2, sim_movw, "ORPWPO", nullptr},
    {0x05, M("movw"), 0x45, P2, sim_movw, "ORPWP", nullptr},
    {0x06, M("aba"), 0x10, P2, sim_aba, INH2},
    {0x07, M("daa"), 0x10, P2, sim_daa, "OfO", nullptr},
    {0x08, M("movb"), 0x57, P2, sim_movb, "OPwO", nullptr},
    {0x09, M("movb"), 0x54, P2, sim_movb, "OPrOw", "OPrPw"},
    {0x0A, M("movb"), 0x55, P2, sim_movb, "OrPwO", nullptr},
    {0x0B, M("movb"), 0x47, P2, sim_movb, "OPwP", nullptr},
    {0x0C, M("movb"), 0x44, P2, sim_movb, "OrPwPO", nullptr},
    {0x0D, M("movb"), 0x45, P2, sim_movb, "OrPwP", nullptr},
    {0x0E, M("tab"), 0x20, P2, sim_tab, INH2},
    {0x0F, M("tba"), 0x10, P2, sim_tba, INH2},
    {0x10, M("idiv"), 0x00, P2, sim_idiv, "OffffffffffO", nullptr},
    {0x11, M("fdiv"), 0x00, P2, sim_fdiv, "OffffffffffO", nullptr},
    {0x12, M("emacs"), 0x04, P2, sim_emacs, "ORROfffRRfWWP", nullptr},
    {0x13, M("emuls"), 0x00, P2, sim_emuls, "OfO", nullptr},
    {0x14, M("edivs"), 0x00, P2, sim_edivs, "OffffffffffO", nullptr},
    {0x15, M("idivs"), 0x00, P2, sim_idivs, "OffffffffffO", nullptr},
    {0x16, M("sba"), 0x10, P2, sim_sba, INH2},
    {0x17, M("cba"), 0x10, P2, sim_cba, INH2},
    {0x18, M("maxa"), 0x15, P2, sim_minmax, MM8_IDX},
    {0x19, M("mina"), 0x15, P2, sim_minmax, MM8_IDX},
    {0x1A, M("emaxd"), 0x45, P2, sim_minmax, MM16_IDX},
    {0x1B, M("emind"), 0x45, P2, sim_minmax, MM16_IDX},
    {0x1C, M("maxm"), 0x15, P2, sim_minmax, MMW8_IDX},
    {0x1D, M("minm"), 0x15, P2, sim_minmax, MMW8_IDX},
    {0x1E, M("emaxm"), 0x45, P2, sim_minmax, MMW16_IDX},
    {0x1F, M("eminm"), 0x45, P2, sim_minmax, MMW16_IDX},
    {0x20, M("lbra"), 0x08, P2, sim_branch, "OPPP", nullptr},
    {0x21, M("lbrn"), 0x08, P2, sim_branch, "OPO", nullptr},
    {0x22, M("lbhi"), 0x08, P2, sim_branch, BR16},
    {0x23, M("lbls"), 0x08, P2, sim_branch, BR16},
    {0x24, M("lbcc"), 0x08, P2, sim_branch, BR16},
    {0x24, M("lbhs"), 0x08, P2, sim_branch, BR16},
    {0x25, M("lbcs"), 0x08, P2, sim_branch, BR16},
    {0x25, M("lblo"), 0x08, P2, sim_branch, BR16},
    {0x26, M("lbne"), 0x08, P2, sim_branch, BR16},
    {0x27, M("lbeq"), 0x08, P2, sim_branch, BR16},
    {0x28, M("lbvc"), 0x08, P2, sim_branch, BR16},
    {0x29, M("lbvs"), 0x08, P2, sim_branch, BR16},
    {0x2A, M("lbpl"), 0x08, P2, sim_branch, BR16},
    {0x2B, M("lbmi"), 0x08, P2, sim_branch, BR16},
    {0x2C, M("lbge"), 0x08, P2, sim_branch, BR16},
    {0x2D, M("lblt"), 0x08, P2, sim_branch, BR16},
    {0x2E, M("lbgt"), 0x08, P2, sim_branch, BR16},
    {0x2F, M("lble"), 0x08, P2, sim_branch, BR16},
    {0x3A, M("rev"), 0x00, P2, sim_rev, "Orf(t,tx)O", nullptr},
    {0x3B, M("revw"), 0x00, P2, sim_revw, "ORf(t,Tx)O", nullptr},
    {0x3C, M("wav"), 0x00, P2, sim_wav, "Of(frr,ffff)O", nullptr},
    {0x3D, M("tbl"), 0x15, P2, sim_tbl, "OrrffffP", "ORfffP"},
    {0x3E, M("stop"), 0x00, P2, sim_stop, "OOSSSfSs", "OOSSSSsf"},
    {0x3F, M("etbl"), 0x45, P2, sim_etbl, "ORRffffffP", nullptr},
};

#undef RD8_IMM
#undef RD8_DIR
#undef RD8_EXT
#undef RD8_IDX
#undef RD16_IMM
#undef RD16_DIR
#undef RD16_EXT
#undef RD16_IDX
#undef WR8_DIR
#undef WR8_EXT
#undef WR8_IDX
#undef WR16_DIR
#undef WR16_EXT
#undef WR16_IDX
#undef RMW_EXT
#undef RMW_IDX
#undef INH1
#undef INH2
#undef BR8
#undef BR16
#undef MM8_IDX
#undef MM16_IDX
#undef MMW8_IDX
#undef MMW16_IDX
#undef BIT_DIR
#undef BIT_EXT
#undef BIT_IDX
#undef BRB_DIR
#undef BRB_EXT
#undef BRB_IDX
#undef LEA_IDX
#undef JMP_IDX
#undef JSR_IDX
#undef CALL_IDX
#undef ALU_ROWS
#undef ALU_ROWS2
#undef ALU_ROWS_B
#undef ALU_ROWS_B2

}  // namespace opcode_rows

// Instruction set tables of the CPU12 family (68HC12, HCS12) and its CPU12X
// extension (HCS12X): processor variants, register names, the mnemonic list,
// the opcode table and the register-pair tables of tfr, exg and sex.
// These tables are the one source of opcodes for the assembler and for any
// decoder that needs the same facts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Addressing form of an opcode row.
enum : uint8_t {
    kFormInherent = 0x00,
    kFormDirect = 0x01,
    kFormExtended = 0x02,
    kFormIndexed = 0x03,
    kFormRegPair = 0x04,      // exg, sex, tfr
    kFormImm8 = 0x05,
    kFormImm16 = 0x06,
    kFormMask = 0x08,         // added to direct/extended/indexed: bclr, bset, btas
    kFormBranch = 0x10,       // relative branch; added to a mask form: brclr, brset
    kFormLoop = 0x14,         // dbeq dbne ibeq ibne tbeq tbne
    // moves: destination form * 16 + source form (0x22 .. 0x36)
};

// Processor byte of a row.
enum : uint8_t {
    kProcAll = 0,    // every variant
    kProcX = 1,      // CPU12X variants (2, 3)
    kProcXE = 2,     // variant 3 only
};

// One opcode row (8 bytes). For the translated inherent instructions the
// prefix is the first byte of their two-byte encoding.
struct OpcodeEntry {
    uint32_t mnemonic;   // 1-based number into the mnemonic list
    uint8_t opcode;
    uint8_t prefix;      // 0, 0x18, or the first byte of a translated inherent
    uint8_t processor;   // kProcAll / kProcX / kProcXE
    uint8_t form;
};

// One row of a register-pair table.
struct RegisterPair {
    uint8_t source;      // register numbers (isa_registers)
    uint8_t dest;
    uint8_t postbyte;    // bit 3 set: CPU12X only
};

// A register name: reserved symbol of the assembler whose value is `number`.
struct RegisterName {
    const char* name;    // lower case; the assembler enters upper case as well
    uint8_t number;
    uint8_t min_variant; // 0 for every variant, 2 for CPU12X only
};

// Register numbers.
enum : uint8_t {
    kRegA = 1, kRegB = 2, kRegCcr = 3, kRegD = 4, kRegX = 5, kRegY = 6, kRegSp = 7,
    kRegPc = 8, kRegPcr = 9, kRegCcrh = 10, kRegCcrl = 11, kRegCcrw = 12,
    kRegXh = 13, kRegXl = 14, kRegYh = 15, kRegYl = 16, kRegSph = 17, kRegSpl = 18,
};

// Processor variant chosen by the -n name.
struct IsaVariant {
    int variant;             // 0..3
    bool movable_direct_page;
};
IsaVariant isa_variant_from_name(std::string_view name);
// Processor type of the object header: 5 (CPU12) or 7 (CPU12X).
int isa_processor_type(int variant);

// The mnemonic list (284 names).
int isa_mnemonic_count();
std::string_view isa_mnemonic_name(int number);          // 1-based; "" if out of range
int isa_find_mnemonic(std::string_view name);             // either case; 0 if none

// The opcode table (531 rows, without its terminating zero row).
std::span<const OpcodeEntry> isa_opcode_table();
// Index of the mnemonic's first row in isa_opcode_table(); -1 if none.
int isa_first_row(int mnemonic);
// The rows of one mnemonic.
std::span<const OpcodeEntry> isa_rows(int mnemonic);

// Rows encoded with `page` (0 for the first opcode page, 0x18 for the second)
// and `opcode`, in table order: what a decoder needs. Several rows share an
// opcode (synonyms such as bcc/bhs, the loop primitives, tfr/exg/sex); the
// translated inherent instructions are not returned (their first byte is an
// ordinary instruction's opcode).
std::vector<const OpcodeEntry*> isa_rows_with_opcode(uint8_t page, uint8_t opcode);

std::span<const RegisterName> isa_registers();
// The longest register name.
constexpr size_t kMaxRegisterName = 4;
// Register number of `name` (either case) on `variant`, 0 when it is no register there.
int isa_find_register(std::string_view name, int variant);

std::span<const RegisterPair> isa_tfr_pairs();
std::span<const RegisterPair> isa_exg_pairs();
std::span<const RegisterPair> isa_sex_pairs();

// Processor keywords that join the assembler's directive table.
enum class IsaKeyword { kXref5, kXref9, kNobank, kSetdp, kPic };
struct IsaKeywordEntry {
    const char* name;
    IsaKeyword keyword;
    int value;  // xref.5: 0, xref.9: 1; others 0
};
std::span<const IsaKeywordEntry> isa_keywords();

// The CPU12 opcode table (page 1 and the page-2 opcodes behind the prefix
// byte 0x18) and the alphabetical mnemonic list, shared by the decoder, the
// disassembler and the instruction simulator.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The table's row type lives in its own namespace: the assembler's
// instruction tables have a row type of the same name, and both are linked
// into one program.
namespace cpu12 {
struct OpcodeEntry;
}
using cpu12::OpcodeEntry;
struct SimContext;

// Semantic routine of an instruction: runs it on the decoded operand.
using SimRoutine = void (*)(SimContext& context, const OpcodeEntry& entry, uint32_t operand);

// Operand kinds (low three bits of the mode byte).
enum OperandKind : uint8_t {
    KIND_NONE = 0,
    KIND_DIRECT = 3,
    KIND_EXTENDED = 4,
    KIND_INDEXED = 5,
    KIND_REGISTER = 6,
    KIND_IMMEDIATE = 7,
};

constexpr uint8_t MODE_RELATIVE = 0x08;    // a relative branch offset follows
constexpr uint8_t MODE_REG_MEMORY = 0xE0;  // register field: a memory byte operand
constexpr uint8_t MODE_REG_BITS = 0xF0;    // register field: bit operation, mask follows

constexpr int MNEMONIC_COUNT = 189;
constexpr int MNEMONIC_WAV_RESUME = 190;  // opcode 0x3C, shown as "[wav]"
constexpr int OPCODE_ENTRY_COUNT = 326;

namespace cpu12 {
struct OpcodeEntry {
    uint8_t opcode;
    uint8_t mnemonic;  // 1-189, 190 for "[wav]", 0 for the prefix byte 0x18
    uint8_t mode;
    uint8_t reserved;
    SimRoutine simulate;         // semantic routine
    const char* cycles_hc12;     // bus-cycle pattern of the HC12 core
    const char* cycles_hcs12;    // that of the HCS12 core; null when equal

    constexpr uint8_t kind() const { return mode & 7; }
    constexpr uint8_t reg() const { return mode >> 4; }
    constexpr bool relative() const { return (mode & MODE_RELATIVE) != 0; }
};
}  // namespace cpu12

// The table, in opcode order (a page-2 entry directly follows the page-1
// entry of the same opcode byte).
std::span<const OpcodeEntry> opcode_table();
// Mnemonic number 1-190 to its name ("[wav]" for 190); "" otherwise.
std::string_view mnemonic_name(int number);
// Binary search of the alphabetical list; 0 when unknown.
int LookupMnemonic(std::string_view text);
// The entry of an opcode (prefix 0 or 0x18); null for none.
const OpcodeEntry* FindOpcodeEntry(int prefix, int opcode);
// The first entry of the mnemonic (and operand kind when not 0); `count`
// receives how many entries with the same opcode byte precede it.
const OpcodeEntry* FindOpcodeEntryByMnemonic(int mnemonic, int kind, int& count);
// 1 when the value is below -128 or at least 128.
int IsOutsideSignedByte(long value);
// True for the page-2 entry (it follows the page-1 entry of its opcode).
bool is_page2_entry(const OpcodeEntry& entry);
// The cycle pattern of the chosen core (HCS12 when `hcs12`).
const char* cycle_pattern(const OpcodeEntry& entry, bool hcs12);
// For the entries chosen by a postbyte (opcode 0x04 loop primitives, opcode
// 0xB7 transfers): the entry the postbyte selects among the rows that follow
// `first`; null for a postbyte that encodes no instruction.
const OpcodeEntry* select_postbyte_entry(const OpcodeEntry* first, uint8_t postbyte);

// The opcode table of the disassembler against the assembler's instruction
// tables, two transcriptions of the same opcode map: every CPU12 row of the
// assembler must decode here to the same mnemonic and operand kind.
#include <gtest/gtest.h>

#include <string>

#include "debugger/target/cpu12x_rows.h"
#include "debugger/target/opcode_table.h"

namespace {

// The operand kind (and relative flag) the assembler's form byte means.
struct Expected {
    int kind;
    bool relative;
};

Expected expected_kind(uint8_t form)
{
    switch (form) {
    case 0x00: return {KIND_NONE, false};
    case 0x01: return {KIND_DIRECT, false};
    case 0x02: return {KIND_EXTENDED, false};
    case 0x03: return {KIND_INDEXED, false};
    case 0x04: return {KIND_REGISTER, false};
    case 0x05: case 0x06: return {KIND_IMMEDIATE, false};
    case 0x09: return {KIND_DIRECT, false};
    case 0x0A: return {KIND_EXTENDED, false};
    case 0x0B: return {KIND_INDEXED, false};
    case 0x10: return {KIND_NONE, true};
    case 0x14: return {KIND_REGISTER, false};
    case 0x19: return {KIND_DIRECT, true};
    case 0x1A: return {KIND_EXTENDED, true};
    case 0x1B: return {KIND_INDEXED, true};
    default: return {-1, false};  // moves: checked by their mode byte below
    }
}

}  // namespace

TEST(OpcodeTable, AgreesWithTheAssemblersTables)
{
    int compared = 0;
    for (const IsaRowView& row : isa_cpu12_rows()) {
        std::string name(row.mnemonic);
        // Translated inherents (abx = leax b,x ...), lbsr (a jsr form) and
        // trap (the unimplemented page-2 opcodes) have no row of their own here.
        if ((row.prefix != 0 && row.prefix != 0x18) || name == "trap")
            continue;
        const OpcodeEntry* entry = FindOpcodeEntry(row.prefix, row.opcode);
        ASSERT_NE(entry, nullptr) << name << " " << std::hex << int(row.opcode);
        // Synonyms: the table decodes to the first name of a pair; the loop
        // primitives and transfers share one opcode.
        bool found = false;
        for (const OpcodeEntry& candidate : opcode_table()) {
            if (candidate.opcode == row.opcode && is_page2_entry(candidate) == (row.prefix == 0x18) &&
                mnemonic_name(candidate.mnemonic) == name) {
                entry = &candidate;
                found = true;
                break;
            }
        }
        ASSERT_TRUE(found) << name << " " << std::hex << int(row.prefix) << " " << int(row.opcode);
        Expected want = expected_kind(row.form);
        if (want.kind < 0) {
            // moves: destination form in the high digit (2 ext, 3 idx), source in
            // the low digit (2 ext, 3 idx, 5/6 immediate)
            auto kind = [](int digit) { return digit == 2 ? KIND_EXTENDED : digit == 3 ? KIND_INDEXED : KIND_IMMEDIATE; };
            EXPECT_EQ(entry->mode & 7, kind(row.form & 0xF)) << name;
            EXPECT_EQ((entry->mode >> 4) & 7, kind(row.form >> 4)) << name;
        } else {
            EXPECT_EQ(entry->kind(), want.kind) << name << " form " << int(row.form);
            if (row.form != 0x14) {  // the loop primitives carry their offset in the postbyte
                EXPECT_EQ(entry->relative(), want.relative) << name;
            }
            bool mask = row.form == 0x09 || row.form == 0x0A || row.form == 0x0B || (row.form >= 0x19 && row.form <= 0x1B);
            EXPECT_EQ(entry->reg() == 0xF, mask) << name;
        }
        ++compared;
    }
    EXPECT_GT(compared, 250);
}

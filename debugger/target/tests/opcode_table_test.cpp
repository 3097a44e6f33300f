/*
 * Checks the instruction table against itself and against fixed expectations, with no target
 * attached. The first test ties rows to mnemonic numbers and names, the second checks the row
 * order and the lookups by opcode and by name, and the third checks the form of the cycle strings
 * for both core variants. The tests share only the table, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "debugger/target/opcode_table.h"

TEST(OpcodeTable, CountsAndMnemonicList)
{
    auto rows = opcode_table();
    ASSERT_EQ(rows.size(), static_cast<size_t>(OPCODE_ENTRY_COUNT));
    // Rows without an instruction put mnemonic 0 in this set, and the loop over the names starts
    // at 0, so the table must hold at least one such row.
    std::set<int> used;
    int page2 = 0;
    for (const OpcodeEntry& row : rows) {
        used.insert(row.mnemonic);
        page2 += is_page2_entry(row) ? 1 : 0;
    }
    EXPECT_EQ(page2, 56);  // 54 page-2 opcodes and the synonyms lbhs, lblo
    for (const OpcodeEntry& row : rows)  // every instruction has its semantic routine
        EXPECT_EQ(row.simulate != nullptr, row.mnemonic != 0) << int(row.opcode);
    // Every name has a row except "lbsr", which the list carries but the
    // instruction set lacks.
    for (int number = 0; number <= MNEMONIC_WAV_RESUME; ++number) {
        EXPECT_EQ(used.count(number), mnemonic_name(number) == "lbsr" ? 0u : 1u) << number;
    }
    // Alphabetical, and the binary search finds every name.
    for (int number = 1; number <= MNEMONIC_COUNT; ++number) {
        EXPECT_EQ(LookupMnemonic(mnemonic_name(number)), number);
        if (number > 1) {
            // The comparison is strict, so a repeated name fails as well as a misplaced one; a
            // binary search needs this order.
            EXPECT_LT(mnemonic_name(number - 1), mnemonic_name(number));
        }
    }
    EXPECT_EQ(mnemonic_name(1), "aba");
    EXPECT_EQ(mnemonic_name(189), "wav");
    // '[' (0x5B) sorts before 'w' (0x77), so number 190 would break the ascending order; the
    // sorted range has to end before it.
    EXPECT_EQ(mnemonic_name(190), "[wav]");
    // A failed name lookup gives 0, the number that rows without an instruction carry, so callers
    // must test for it.
    EXPECT_EQ(LookupMnemonic("trap"), 0);
    EXPECT_EQ(LookupMnemonic(""), 0);
}

TEST(OpcodeTable, LayoutAndLookup)
{
    auto rows = opcode_table();
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_LE(rows[i - 1].opcode, rows[i].opcode) << i;
        if (rows[i - 1].opcode == rows[i].opcode) {  // page 1 before page 2
            // Equality is allowed because synonyms share both opcode and page, as lbcc and lbhs do
            // at 0x24. The lookup cases below expect lbcc and lbcs from such pairs.
            EXPECT_LE(is_page2_entry(rows[i - 1]), is_page2_entry(rows[i])) << i;
        }
    }
    struct Case {
        int prefix, opcode;
        const char* name;
    } cases[] = {
        {0, 0x24, "bcc"}, {0x18, 0x24, "lbcc"}, {0, 0x25, "bcs"}, {0x18, 0x25, "lbcs"},
        {0, 0x48, "lsla"}, {0, 0x68, "lsl"}, {0, 0x59, "lsld"}, {0, 0x04, "dbeq"},
        {0x18, 0x04, "movw"}, {0, 0xB7, "tfr"}, {0x18, 0x3C, "wav"}, {0, 0x3C, "[wav]"},
        {0x18, 0x3F, "etbl"}, {0, 0x00, "bgnd"}, {0, 0xFF, "lds"}, {0x18, 0x1F, "eminm"},
    };
    for (const Case& c : cases) {
        const OpcodeEntry* entry = FindOpcodeEntry(c.prefix, c.opcode);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(mnemonic_name(entry->mnemonic), c.name);
        EXPECT_EQ(is_page2_entry(*entry), c.prefix == 0x18) << c.name;
    }
    EXPECT_EQ(FindOpcodeEntry(0, 0x18), nullptr);  // the prefix itself
    for (int opcode : {0x30, 0x39, 0x40, 0x80, 0xFF})
        EXPECT_EQ(FindOpcodeEntry(0x18, opcode), nullptr) << opcode;

    // Starts at -1 so that a lookup which leaves the count unwritten fails the check for 0.
    int count = -1;
    const OpcodeEntry* entry = FindOpcodeEntryByMnemonic(LookupMnemonic("ldaa"), KIND_EXTENDED, count);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->opcode, 0xB6);
    EXPECT_EQ(count, 0);
    entry = FindOpcodeEntryByMnemonic(LookupMnemonic("lbra"), 0, count);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(IsOutsideSignedByte(-129), 1);
    EXPECT_EQ(IsOutsideSignedByte(-128), 0);
    EXPECT_EQ(IsOutsideSignedByte(127), 0);
    EXPECT_EQ(IsOutsideSignedByte(128), 1);
}

// The cycle patterns have one alternative per indexed variant (five, or
// three for the forms without indirection) and two for conditional branches.
TEST(OpcodeTable, CyclePatternShapes)
{
    for (const OpcodeEntry& row : opcode_table()) {
        if (row.mnemonic == 0)
            continue;
        std::string name(mnemonic_name(row.mnemonic));
        for (bool hcs12 : {false, true}) {
            const char* pattern = cycle_pattern(row, hcs12);
            ASSERT_NE(pattern, nullptr) << name;
            std::string text(pattern);
            // Counts separators plus one, and only those outside parentheses: "a(b/c)/d" has two
            // alternatives, not three.
            int alternatives = 1;
            int depth = 0;
            for (char c : text) {
                depth += c == '(' ? 1 : c == ')' ? -1 : 0;
                if (c == '/' && depth == 0)
                    ++alternatives;
            }
            bool move = name == "movb" || name == "movw";
            if (row.kind() == KIND_INDEXED && !move) {
                bool short_forms = name.rfind("lea", 0) == 0 || row.reg() == 0xF;
                bool only_short = name == "tbl" || name == "etbl";
                EXPECT_EQ(alternatives, only_short ? 1 : short_forms ? 3 : 5) << name << " " << text;
            } else if (row.relative() && name != "bra" && name != "brn" && name != "lbra" &&
                       name != "lbrn" && name != "bsr" && row.reg() != 0xF) {
                EXPECT_EQ(alternatives, 2) << name;
            } else if (row.kind() == KIND_REGISTER && row.opcode == 0x04) {
                EXPECT_EQ(alternatives, 2) << name;
            } else {
                EXPECT_EQ(alternatives, 1) << name << " " << text;
            }
        }
    }
}

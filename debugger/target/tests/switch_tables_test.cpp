// The switch tables a function's code holds: told apart from its
// instructions by their dispatch, with every case inside the function.
#include "debugger/target/switch_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "debugger/target/disassembler.h"
#include "debugger/target/stack_depths.h"
#include "debugger/target/tests/fake_target.h"

namespace {

struct DispatchCase {
    const char* name;
    uint32_t base;  // where the code lies (paged)
    std::vector<uint8_t> code;
    uint32_t at;                  // the dispatch instruction
    std::vector<uint32_t> cases;  // none: no table there
    bool relative = false;
    const char* routine = "c_jptab";  // the symbol at 0x5000
};

const DispatchCase dispatch_cases[] = {
    {"in place, byte compare",
     0x4000,
     // cmpb #3; bhs $400F; lsld; jmp [d,pc]; $400D, $400E, $400D; nop; nop; rts
     {0xC1, 0x03, 0x24, 0x0B, 0x59, 0x05, 0xFF, 0x40, 0x0D, 0x40, 0x0E, 0x40, 0x0D, 0xA7, 0xA7, 0x3D},
     0x4005,
     {0x400D, 0x400E, 0x400D}},
    {"in place, word compare, in the program window",
     0x3E8000,
     // cpd #2; lbhs $800F; lsld; jmp [d,pc]; $800E, $800F; nop; rts
     {0x8C, 0x00, 0x02, 0x18, 0x24, 0x00, 0x08, 0x59, 0x05, 0xFF, 0x80, 0x0E, 0x80, 0x0F, 0xA7, 0x3D},
     0x3E8008,
     {0x3E800E, 0x3E800F}},
    {"c_jptab called PC-relative",
     0x4000,
     // cmpb #2; bhs $400E; jsr c_jptab,pc; 6, 5; nop; nop; nop; rts
     {0xC1, 0x02, 0x24, 0x0A, 0x15, 0xFA, 0x0F, 0xF8, 0x00, 0x06, 0x00, 0x05, 0xA7, 0xA7, 0xA7, 0x3D},
     0x4004,
     {0x400E, 0x400F},
     true},
    {"c_jptab called extended",
     0x4000,
     // cmpb #2; bhs $400D; jsr c_jptab; 6, 5; nop; nop; nop; rts
     {0xC1, 0x02, 0x24, 0x09, 0x16, 0x50, 0x00, 0x00, 0x06, 0x00, 0x05, 0xA7, 0xA7, 0xA7, 0x3D},
     0x4004,
     {0x400D, 0x400E},
     true},
    {"no lsld before the jump",
     0x4000,
     {0xC1, 0x02, 0x24, 0x0A, 0x3B, 0x05, 0xFF, 0x40, 0x0B, 0x40, 0x0C, 0xA7, 0x3D},
     0x4005,
     {}},
    {"a case outside the function",
     0x4000,
     {0xC1, 0x02, 0x24, 0x09, 0x59, 0x05, 0xFF, 0x40, 0x0B, 0x60, 0x00, 0xA7, 0x3D},
     0x4005,
     {}},
    {"more words than the function holds",
     0x4000,
     {0xC1, 0x09, 0x24, 0x09, 0x59, 0x05, 0xFF, 0x40, 0x0B, 0x40, 0x0C, 0xA7, 0x3D},
     0x4005,
     {}},
    {"a call of another function",
     0x4000,
     {0xC1, 0x02, 0x24, 0x09, 0x16, 0x50, 0x00, 0x00, 0x06, 0x00, 0x05, 0xA7, 0xA7, 0xA7, 0x3D},
     0x4004,
     {},
     false,
     "_mark"},
};

TEST(SwitchTables, TheDispatchTellsTheTableAndItsCases)
{
    for (const DispatchCase& c : dispatch_cases) {
        SCOPED_TRACE(c.name);
        FakeTarget t;
        for (size_t i = 0; i < c.code.size(); ++i)
            t.memory[c.base + static_cast<uint32_t>(i)] = c.code[i];
        t.symbols.push_back({c.routine, 0x5000});
        InstructionFacts facts;
        ASSERT_GT(DecodeInstruction(t, c.at, facts), 0);
        const std::optional<SwitchTable> table =
            SwitchTableAt(t, c.at, facts, c.base, c.base + static_cast<uint32_t>(c.code.size()));
        ASSERT_EQ(table.has_value(), !c.cases.empty());
        if (!table)
            continue;
        EXPECT_EQ(table->first, c.at + static_cast<uint32_t>(facts.length));
        EXPECT_EQ(table->relative, c.relative);
        std::vector<uint32_t> cases;
        for (uint32_t n = 0; n < table->count; ++n)
            cases.push_back(SwitchCase(t, *table, n));
        EXPECT_EQ(cases, c.cases);
    }
}

// The stack depths go on at the cases, with what the code pushed before
// the dispatch; the table's words are no instructions.
TEST(SwitchTables, StackDepthsFollowTheCases)
{
    FakeTarget t;
    // pshd; cmpb #2; bhs $400E; lsld; jmp [d,pc]; $400C, $400E; puld; rts; puld; rts
    const uint8_t code[] = {0x3B, 0xC1, 0x02, 0x24, 0x09, 0x59, 0x05, 0xFF, 0x40, 0x0C, 0x40, 0x0E, 0x3A, 0x3D, 0x3A, 0x3D};
    for (size_t i = 0; i < sizeof code; ++i)
        t.memory[0x4000 + static_cast<uint32_t>(i)] = code[i];
    const StackDepths depths = FollowStackDepths(t, 0x4000, 0x4000 + sizeof code);
    EXPECT_EQ(StackDepthAt(depths, 0x400C), std::optional<uint32_t>(2));
    EXPECT_EQ(StackDepthAt(depths, 0x400D), std::optional<uint32_t>(0));
    EXPECT_EQ(StackDepthAt(depths, 0x400E), std::optional<uint32_t>(2));
    EXPECT_FALSE(StackDepthAt(depths, 0x4008));
    EXPECT_FALSE(StackDepthAt(depths, 0x400A));
}

}  // namespace

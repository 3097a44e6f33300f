// Flow walks and register liveness over small blocks.
#include <gtest/gtest.h>

#include "tools/optim/engine.h"
#include "tools/optim/flow.h"
#include "tools/optim/tests/fixture.h"

using namespace optim_test;

namespace {

struct FlowTest : testing::Test {
    void TearDown() override {
        reset_walk_state();
        pop_path(true);
        discard_block();
    }
};

TEST_F(FlowTest, LivenessAtReturnsFollowsTheHints) {
    load_block("\tldaa\t#1\n\trts\n");
    EXPECT_FALSE(regs_dead(find_line("rts"), kA));
    load_block("\tldaa\t#1\n\tnod\n\trts\n");
    apply_result_hints();
    EXPECT_TRUE(regs_dead(find_line("rts"), kA));
    EXPECT_TRUE(regs_dead(find_line("rts"), kD | kX));
    EXPECT_FALSE(regs_dead(find_line("rts"), kSP));
}

TEST_F(FlowTest, ProvenDeadRegistersGoWithAnyChange) {
    // X is dead after the load, through the branch target; a walk proves it
    // at L1. Each kind of change after that must make the next walk look again.
    load_block("\tldx\t_v\n\ttstb\n\tjbeq\tL1\n\tincb\nL1:\n\tstab\t_w\n\tnod\n\trts\n");
    apply_result_hints();
    AsmLine* load = find_line("ldx _v");
    AsmLine* store = find_line("stab _w");
    EXPECT_TRUE(regs_dead(load->next, kX));
    EXPECT_TRUE(regs_dead(load->next, kX));
    AsmLine* reader = insert_after(store, parse_line("stx _u"));
    EXPECT_FALSE(regs_dead(load->next, kX));
    delete_line(reader);
    EXPECT_TRUE(regs_dead(load->next, kX));
    // A line changed in place.
    store->reads |= kX;
    line_changed();
    EXPECT_FALSE(regs_dead(load->next, kX));
    store->reads &= ~kX;
    line_changed();
    EXPECT_TRUE(regs_dead(load->next, kX));
    // A branch given another target.
    AsmLine* later = insert_after(find_line("rts"), parse_line("L2:"));
    insert_after(later, parse_line("stx _u"));
    insert_after(later->next, parse_line("rts"));
    later->refs() = std::make_unique<LabelRefs>();
    AsmLine* branch = find_line("jbeq L1");
    detach_reference(branch);
    branch->text() = "L2";
    attach_reference(later, branch);
    EXPECT_FALSE(regs_dead(load->next, kX));
}

TEST_F(FlowTest, LivenessOverLongStraightCodeSeesEveryChange) {
    // Thousands of lines that do not touch C lie between the start and the
    // line that reads it: walks pass them a group at a time, and a change
    // anywhere among them (in place, a line added, a line gone) must count.
    std::string body = "\tldaa\t#1\n";
    for (int i = 0; i < 5000; ++i) body += "\tldab\t_q" + std::to_string(i) + "\n";
    load_block(body + "\tadca\t#2\n\tstaa\t_w\n\tldx\t#0\n\trts\n");
    AsmLine* start = find_line("ldaa #1");
    AsmLine* middle = find_line("ldab _q2500");
    EXPECT_FALSE(regs_dead(start->next, kC));
    EXPECT_TRUE(regs_dead(start->next, kX));
    EXPECT_FALSE(regs_dead(start->next, kA));
    middle->writes |= kC;
    line_changed(middle);
    EXPECT_TRUE(regs_dead(start->next, kC));
    AsmLine* reader = insert_after(find_line("ldab _q1000"), parse_line("adcb #1"));
    EXPECT_FALSE(regs_dead(start->next, kC));
    delete_line(reader);
    EXPECT_TRUE(regs_dead(start->next, kC));
    middle->writes &= ~kC;
    line_changed(middle);
    EXPECT_FALSE(regs_dead(start->next, kC));
    // Numbering the lines afresh changes nothing; a write of C far ahead
    // of the reader makes it dead.
    number_lines();
    EXPECT_FALSE(regs_dead(start->next, kC));
    insert_after(find_line("ldab _q4000"), parse_line("clc"));
    EXPECT_TRUE(regs_dead(start->next, kC));
}

TEST_F(FlowTest, ResultHintsAdjustTheReturn) {
    struct Case {
        const char* hint;
        uint32_t reads_left;
        bool flags_written;
    };
    const Case cases[] = {
        {"nod", kSP, true},
        {"nof", kD | kX | kSP, true},
        {"noa", kB | kSP, false},
        {"nox", kD | kSP, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        load_block(std::string("\tldab\t#1\n\t") + c.hint + "\n\trts\n");
        apply_result_hints();
        AsmLine* rts = find_line("rts");
        EXPECT_EQ(find_line(c.hint), nullptr);
        EXPECT_EQ(rts->reads, c.reads_left);
        EXPECT_EQ((rts->writes & kCCR) == kCCR, c.flags_written);
    }
    // Before a call the hint skips instructions that do not use its registers.
    load_block("\tnod\n\tldy\t#3\n\tjsr\t_g\n\trts\n");
    apply_result_hints();
    EXPECT_EQ(find_line("jsr _g")->reads, 0u);
    // It stops at a line that reads or sets them (a push is no call): the call
    // keeps its reads, and so does the push.
    for (const char* body : {"\tnod\n\tpshd\n\tjsr\t_g\n\trts\n", "\tnxd\n\tldd\t#3\n\tjsr\t_g\n\trts\n",
                             "\tnxd\n\tpshb\n\tjsr\t_g\n\trts\n"}) {
        SCOPED_TRACE(body);
        load_block(body);
        apply_result_hints();
        EXPECT_EQ(find_line("jsr _g")->reads, kA | kB | kX);
        AsmLine* push = find_line("pshd") ? find_line("pshd") : find_line("pshb");
        if (push) {
            EXPECT_NE(push->reads & kD, 0u);
        }
    }
}

TEST_F(FlowTest, NextInstructionModes) {
    load_block("L1:\n\tldaa\t#1\n\tjbr\tL2\n\tldab\t#0\nL2:\n\tstaa\t_x\n\tjbr\tL1\n");
    AsmLine* jump = find_line("jbr L2");
    EXPECT_EQ(next_instruction(jump, 0), find_line("staa _x"));
    reset_walk_state();
    EXPECT_EQ(next_instruction(jump, kWalkIgnoreFlow), find_line("ldab #0"));
    EXPECT_EQ(next_instruction(jump, kWalkToLabel), find_line("L2:"));
    reset_walk_state();
    EXPECT_EQ(next_instruction(find_line("ldab #0"), kWalkStraight), nullptr);
    EXPECT_EQ(next_instruction(find_line("ldab #0"), 0), find_line("staa _x"));
    // Around the loop and back: a label passed once ends the walk.
    AsmLine* line = find_line("ldaa #1");
    int steps = 0;
    while ((line = next_instruction(line, 0)) && steps < 10) ++steps;
    EXPECT_LT(steps, 10);
    // Straight-line code follows a jump to a label it is the one way into,
    // and stops at a join that another branch or the line before reaches.
    load_block("\ttstb\n\tjbne\tL1\n\tjbr\tL2\nL1:\n\trts\nL2:\n\tstaa\t_x\n\tjbr\tL3\nL4:\n\tclrb\nL3:\n"
               "\tstab\t_y\n\tjbeq\tL4\n\trts\n");
    EXPECT_EQ(next_instruction(find_line("jbr L2"), kWalkStraight), find_line("staa _x"));
    reset_walk_state();
    EXPECT_EQ(next_instruction(find_line("jbr L3"), kWalkStraight), nullptr);
    reset_walk_state();
    EXPECT_EQ(next_instruction(find_line("jbr L3"), 0), find_line("stab _y"));
}

TEST_F(FlowTest, LivenessAcrossConditionalBranches) {
    // Read only on the target path: live.
    load_block("\tldaa\t#1\n\ttstb\n\tjbne\tL1\n\tclra\n\trts\nL1:\n\tstaa\t_x\n\trts\n");
    EXPECT_FALSE(regs_dead(find_line("tstb"), kA));
    // Written on both paths before any read: dead.
    load_block("\tldaa\t#1\n\ttstb\n\tjbne\tL1\n\tclra\n\trts\nL1:\n\tldaa\t#2\n\trts\n");
    EXPECT_TRUE(regs_dead(find_line("tstb"), kA | kCCR));
    EXPECT_FALSE(regs_dead(find_line("tstb"), kB));
    // A loop whose body never reads X: dead; one that reads it: live.
    load_block("L1:\n\tinca\n\tjbne\tL1\n\tldx\t#0\n\tnod\n\trts\n");
    EXPECT_TRUE(regs_dead(find_line("inca"), kX));
    load_block("L1:\n\tinca\n\tstaa\t0,x\n\tjbne\tL1\n\tldx\t#0\n\trts\n");
    EXPECT_FALSE(regs_dead(find_line("inca"), kX));
}

TEST_F(FlowTest, LivenessThroughAJumpTable) {
    const char* body =
        "\tldy\t#1\n\tjmp\t[d,x]\n\tdc.w\tL1\n\tdc.w\tL2\nL1:\n\tldy\t#0\n\tnod\n\trts\nL2:\n\tsty\t_x\n\tnod\n\trts\n";
    load_block(body);
    EXPECT_FALSE(regs_dead(find_line("jmp [d,x]"), kY));
    load_block(
        "\tldy\t#1\n\tjmp\t[d,x]\n\tdc.w\tL1\n\tdc.w\tL2\nL1:\n\tldy\t#0\n\tnod\n\trts\nL2:\n\tldy\t#2\n\tnod\n\trts\n");
    EXPECT_TRUE(regs_dead(find_line("jmp [d,x]"), kY));
}

TEST_F(FlowTest, PreviousInstructionThroughLabels) {
    load_block("\tldaa\t#1\n\tjbr\tL2\nL1:\n\tldab\t#1\n\trts\nL2:\n\tstaa\t_x\n\tjbr\tL1\n");
    // L2 is reached only by one bra, and the line before it is a return.
    EXPECT_EQ(previous_instruction(find_line("staa _x"), false), find_line("jbr L2"));
    EXPECT_EQ(previous_instruction(find_line("ldab #1"), false), find_line("jbr L1"));
    // A label entered by falling through and by a branch needs the multi-path walk.
    load_block("\ttsta\n\tjbeq\tL1\n\tldab\t#1\nL1:\n\tstab\t_x\n\trts\n");
    EXPECT_EQ(previous_instruction(find_line("stab _x"), false), nullptr);
    pop_path(true);
    EXPECT_EQ(previous_instruction(find_line("stab _x"), true), find_line("ldab #1"));
    AsmLine* next = pop_path(false);
    EXPECT_EQ(next, find_line("jbeq L1"));
    EXPECT_EQ(pop_path(false), nullptr);
}

TEST_F(FlowTest, WalkFlagDecidesWhetherAMarkedLabelEndsTheWalkBack) {
    // A forward walk that follows the jump marks L1; walking back from the
    // line after it passes L1 all the same, unless the walk flag is set.
    load_block("\tldaa\t_v\n\tjbr\tL1\nL2:\n\tnod\n\trts\nL1:\n\tstaa\t_w\n\tjbr\tL2\n");
    EXPECT_EQ(next_instruction(find_line("jbr L1"), kWalkToLabel), find_line("L1:"));
    EXPECT_EQ(previous_instruction(find_line("staa _w"), false), find_line("jbr L1"));
    set_walk_flag(true);
    EXPECT_EQ(previous_instruction(find_line("staa _w"), false), nullptr);
    reset_walk_state();
    // Flagged, the walk marks L1 itself: the second time it is refused.
    EXPECT_EQ(previous_instruction(find_line("staa _w"), false), find_line("jbr L1"));
    EXPECT_EQ(previous_instruction(find_line("staa _w"), false), nullptr);
    set_walk_flag(false);
    reset_walk_state();
    // A loop that nothing enters: a walk back round it ends, with the walk
    // flag (the second time round) and without it.
    load_block("\tnod\n\trts\nL1:\n\tinca\n\tstaa\t_w\n\tjbr\tL1\n");
    for (bool flagged : {true, false}) {
        set_walk_flag(flagged);
        int steps = 0;
        for (AsmLine* p = previous_instruction(find_line("staa _w"), false); p && steps < 100000;
             p = previous_instruction(p, false))
            ++steps;
        EXPECT_LE(steps, flagged ? 4 : 1000) << flagged;
        reset_walk_state();
    }
    set_walk_flag(false);
}

TEST_F(FlowTest, PendingPathSetHoldsSixteen) {
    std::string body = "\ttsta\n";
    for (int i = 0; i < 17; ++i) body += "\tjbeq\tL1\n";
    body += "\tclra\nL1:\n\trts\n";
    load_block(body);
    pop_path(true);
    EXPECT_FALSE(push_paths(find_line("L1:")));
    pop_path(true);
    load_block("\ttsta\n\tjbeq\tL1\n\tjbne\tL1\n\tclra\nL1:\n\trts\n");
    pop_path(true);
    EXPECT_TRUE(push_paths(find_line("L1:")));
    EXPECT_TRUE(push_paths(find_line("L1:")));  // already marked
    EXPECT_NE(pop_path(false), nullptr);
    EXPECT_NE(pop_path(false), nullptr);
    EXPECT_EQ(pop_path(false), nullptr);
}

}  // namespace

// The address of a bit instruction is what comes before its mask (and the
// branch target of brset/brclr): a bit set in a stack slot or a variable may
// change a word read from the same place.
TEST(MayAlias, BitInstructionsNameTheirAddressBeforeTheMask) {
    struct Case {
        const char* a;
        const char* b;
        bool alias;
    };
    const Case cases[] = {
        {"OFST-1,s,2", "OFST-2,s", true}, {"_f,4", "_f", true},         {"_f,#4,L3", "_f+1", true},
        {"2,x,$80", "0,x", true},         {"OFST-1,s,2", "_f", false},  {"_f,4", "_g", false},
        {"OFST-2,s", "2,x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(may_alias(c.a, false, c.b, false), c.alias) << c.a << " " << c.b;
}

// An index register after the last "," names the object, in either case and
// with auto increment or decrement; any other word there (a mask, a branch
// target) leaves the address before it as the object.
TEST(MayAlias, IndexRegisterNamesInAnyCase) {
    struct Case {
        const char* a;
        const char* b;
        bool alias;
    };
    const Case cases[] = {
        {"_a,X", "_a", false},  {"_a,x", "_a", false},    {"_a,Sp", "_a", false},  {"_a,PCR", "_a", false},
        {"_a,y]", "_a", false}, {"_a,xs", "_a", true},    {"_a,spcr", "_a", true}, {"_a,4", "_a", true},
        {"1,sp+", "2,sp", true}, {"2,-x", "0,x", true},   {"0,y", "0,x", false},   {"_a,", "_a", true},
    };
    for (const Case& c : cases) EXPECT_EQ(may_alias(c.a, false, c.b, false), c.alias) << c.a << " " << c.b;
}

TEST_F(FlowTest, ChangesAreSeenWhereAWalkLooked) {
    load_block("\tldab\t_v\n\tclra\nL1:\n\tcmpb\t#4\n\tjbhs\tL1\n\tlsld\n\tstd\t_w\n\tnod\n\trts\n");
    // A walk back from lsld over every path looks at the whole block up to it.
    AsmLine* from = find_line("lsld");
    WalkExtent extent;
    extent.add(from);
    pop_path(true);
    for (AsmLine* x = previous_instruction(from, true, extent); x; x = previous_instruction(x, true, extent)) {
    }
    pop_path(true);
    auto seen = [&](auto change) {
        const ChangeStamp since = change_stamp();
        change();
        return changed_between(since, extent.low, extent.high);
    };
    EXPECT_FALSE(seen([] { insert_after(find_line("std _w"), parse_line("nop")); }));
    EXPECT_FALSE(seen([] { line_changed(find_line("std _w")); }));
    EXPECT_TRUE(seen([] { line_changed(find_line("clra")); }));
    EXPECT_TRUE(seen([] { delete_line(find_line("clra")); }));
    EXPECT_TRUE(seen([] { insert_after(nullptr, parse_line("clrb")); }));
    EXPECT_TRUE(seen([] { insert_after(find_line("cmpb #4"), parse_line("nop")); }));
    // Another way into the label the walk passed, from a branch it did not pass.
    AsmLine* branch = insert_after(find_line("std _w"), parse_line("jbne L1"));
    EXPECT_TRUE(seen([&] { attach_reference(find_line("L1:"), branch); }));
    // More changes elsewhere than the log keeps, or the lines numbered afresh.
    EXPECT_TRUE(seen([] {
        for (int i = 0; i < 100; ++i) line_changed(find_line("rts"));
    }));
    EXPECT_TRUE(seen([] { number_lines(); }));
}

// Past what the exact log keeps, a change still counts at its own line
// only: a pass of a large block changes hundreds of lines, and the records
// of the lines whose rules looked next to one of them (as every line near
// a change did) must still hold.
TEST_F(FlowTest, ChangesBeyondTheLogCountAtTheirLineOnly) {
    std::string body;
    for (int i = 0; i < 300; ++i) body += "\tclra\tl" + std::to_string(i) + "\n";
    load_block(body + "\trts\n");
    number_lines();
    // A record's stretch: from the first line to the last, whole.
    auto changed_at = [](ChangeStamp since, const char* first, const char* last) {
        return changed_between(since, find_line(first)->position >> 32 << 32, find_line(last)->position | 0xFFFFFFFFu);
    };
    const ChangeStamp since = change_stamp();
    for (int i = 0; i < 200; ++i) line_changed(find_line("clra l" + std::to_string(100 + i % 2 * 50)));
    EXPECT_TRUE(changed_at(since, "clra l100", "clra l100"));
    EXPECT_TRUE(changed_at(since, "clra l0", "clra l299"));
    EXPECT_TRUE(changed_at(since, "clra l140", "clra l160"));
    EXPECT_FALSE(changed_at(since, "clra l99", "clra l99"));
    EXPECT_FALSE(changed_at(since, "clra l101", "clra l149"));
    EXPECT_FALSE(changed_at(since, "clra l151", "rts"));
    // The same once the window the changes fell in is the older one.
    open_change_window();
    EXPECT_TRUE(changed_at(since, "clra l150", "clra l150"));
    EXPECT_FALSE(changed_at(since, "clra l101", "clra l149"));
}

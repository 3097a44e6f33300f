// The line parser, operand analysis, label tables and list operations.
#include <gtest/gtest.h>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/large_tables.h"
#include "tools/optim/optimizer.h"
#include "tools/optim/tests/fixture.h"

using namespace optim_test;

namespace {

TEST(ParseLine, InstructionsAndTheirSets) {
    struct Case {
        const char* text;
        const char* mnemonic;
        const char* operand;
        uint32_t reads, writes;
    };
    const uint32_t nzv = kN | kZ | kV;
    const Case cases[] = {
        {"\tLDAA\t2,X", "ldaa", "2,x", kX, kA | nzv | kLoad},
        {"\tldaa\t2,x+", "ldaa", "2,x+", kX, kA | kX | nzv | kLoad},
        {"\tldab\t1,-SP", "ldab", "1,-sp", kSP, kB | kSP | nzv | kLoad},
        {"\tldd\t[d,x]", "ldd", "[d,x]", kA | kB | kX, kD | nzv | kLoad},
        {"\tldaa\tOFST-2,s", "ldaa", "OFST-2,s", kSP, kA | nzv | kLoad},
        {"\tldaa\t#12 ; twelve", "ldaa", "#12", 0, kA | nzv | kLoad},
        {"\tldx\t_p // pointer", "ldx", "_p", 0, kX | nzv | kLoad},
        {"\ttfr\td,x", "tfr", "d,x", kD, kX},
        {"\tsex\tb,d", "sex", "b,d", kB, kD},
        {"\texg\ta,b", "exg", "a,b", kA | kB, kA | kB},
        {"\tdbne\td,L3", "dbne", "d,L3", kPC | kD, kPC | kD | kBranch},
        {"\ttbeq\ta,L3", "tbeq", "a,L3", kPC | kA, kPC | kBranch},
        {"\tstaa\tPPAGE", "staa", "PPAGE", kA, nzv | kStore | kPPage},
        {"\tldaa\tPPAGE", "ldaa", "PPAGE", kPPage, kA | nzv | kLoad},
        {"\tmovb\tPPAGE,_x", "movb", "PPAGE,_x", kPPage, kMem},
        {"\tmovb\t#1,PPAGE", "movb", "#1,PPAGE", 0, kMem | kPPage},
        {"\tjsr\tc_lmul", "jsr", "c_lmul", kA | kB | kX | kY | kCall, kA | kB | kX | kSP | kCCR},
        {"\tjsr\t_f", "jsr", "_f", kA | kB | kX, kA | kB | kX | kY | kSP | kCCR | kPages},
        {"\tjmp\tc_jtab", "jmp", "c_jtab", kA | kB | kY | kCall, kA | kB | kX | kY | kPC | kExit | kCCR},
        {"\tldaa\tc_lmul", "ldaa", "c_lmul", 0, kA | nzv | kLoad},
        {"\tjbne\tL5", "jbne", "L5", kPC | kZ, kPC | kBranch},
        {"\trts", "rts", "", kA | kB | kX | kSP, kA | kB | kX | kY | kSP | kPC | kExit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AsmLine* line = parse_line(c.text);
        ASSERT_TRUE(line->is_instruction());
        EXPECT_EQ(mnemonic_name(line), c.mnemonic);
        EXPECT_EQ(line->text(), c.operand);
        EXPECT_EQ(line->reads, c.reads);
        EXPECT_EQ(line->writes, c.writes);
        free_line(line);
    }
}

TEST(ParseLine, LabelsAndOtherLines) {
    struct Case {
        const char* text;
        uint16_t kind;
        const char* stored;
    };
    const Case cases[] = {
        {"L5:", kLabelLine, "L5:"},
        {"L5:  ; loop head", kLabelLine, "L5:"},
        {"_main:\t// entry", kLabelLine, "_main:"},
        {"; comment", kOtherLine, "; comment"},
        {"\t.info\t\"x\"  ", kOtherLine, "\t.info\t\"x\""},
        {"\txdef\t_main", kOtherLine, "\txdef\t_main"},
        {"_x:\tequ\t5", kOtherLine | kNamesLabel, "_x:\tequ\t5"},
        {"L3:\tldaa\t0,x", kOtherLine | kNamesLabel, "L3:\tldaa\t0,x"},
        {"", kOtherLine, ""},
        {" \t ", kOtherLine, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AsmLine* line = parse_line(c.text);
        EXPECT_EQ(line->kind, c.kind);
        EXPECT_EQ(line->text(), c.stored);
        free_line(line);
    }
}

TEST(ParseLine, StackOffsetLine) {
    AsmLine* line = parse_line("OFST:\tset\t-6");
    EXPECT_TRUE(line->is_other());
    EXPECT_EQ(stack_offset_value(), -6);
    free_line(line);
}

TEST(ParseLine, BitTestBranchFlag) {
    bit_test_branch_seen() = false;
    free_line(parse_line("\tjbne\tL1"));
    EXPECT_FALSE(bit_test_branch_seen());
    free_line(parse_line("\tbrset\t0,x,#1,L1"));
    EXPECT_TRUE(bit_test_branch_seen());
}

TEST(SplitLabelLine, LabelBeforeAnInstructionIsSplit) {
    AsmLine* line = parse_line("L3:\tldaa\t0,x");
    auto rest = split_label_line(line);
    ASSERT_TRUE(rest);
    EXPECT_EQ(line->kind, kLabelLine | kUntouchable);
    EXPECT_EQ(line->text(), "L3:");
    AsmLine* instr = parse_line(*rest);
    EXPECT_EQ(mnemonic_name(instr), "ldaa");
    EXPECT_EQ(instr->text(), "0,x");
    free_line(instr);
    free_line(line);

    AsmLine* equate = parse_line("_x:\tequ\t5");
    EXPECT_FALSE(split_label_line(equate));
    EXPECT_EQ(equate->kind, kOtherLine);
    free_line(equate);
}

TEST(LabelTables, TableLinesNameWholeLabels) {
    load_block("\tjmp\t[d,x]\n\tdc.w\tL1\n\tdc.w\tL12\n\tdc.l\tL1-L12\nL1:\n\trts\nL12:\n\trts\n");
    AsmLine* l1 = find_line("L1:");
    AsmLine* l12 = find_line("L12:");
    ASSERT_TRUE(l1 && l12);
    EXPECT_EQ(find_line("\tdc.w\tL1")->target, l1);
    EXPECT_EQ(find_line("\tdc.w\tL12")->target, l12);
    EXPECT_EQ(find_line("\tdc.l\tL1-L12")->target, l1);
    EXPECT_EQ(l1->refs()->lines.size(), 2u);
    EXPECT_EQ(l12->refs()->lines.size(), 1u);
    discard_block();
}

TEST(LabelTables, LabelNumbersBeyondSixteenBits) {
    // L1, L65537 and L131073 share their low 16 bits: each keeps its own
    // references, and a whole run with every rule on keeps them apart.
    const std::string body =
        "\tldab\t_v\n\tjbeq\tL65537\n\tjbmi\tL131073\n\tjmp\t[d,x]\n\tdc.w\tL1\n\tdc.w\tL65537\n"
        "L1:\n\tincb\n\tstab\t_w\nL65537:\n\tstab\t_u\n\tnod\n\trts\nL131073:\n\tclr\t_x\n\tjbr\tL1\n";
    load_block(body);
    AsmLine* low = find_line("L1:");
    AsmLine* mid = find_line("L65537:");
    AsmLine* high = find_line("L131073:");
    ASSERT_TRUE(low && mid && high);
    EXPECT_EQ(find_line("jbeq L65537")->target, mid);
    EXPECT_EQ(find_line("jbmi L131073")->target, high);
    EXPECT_EQ(find_line("\tdc.w\tL1")->target, low);
    EXPECT_EQ(find_line("\tdc.w\tL65537")->target, mid);
    EXPECT_EQ(mid->refs()->lines.size(), 2u);
    discard_block();
    std::string text = "; 1\n; 2\n; 3\n";
    for (int block = 0; block < 4; ++block) {
        const std::string n = std::to_string(65534 + 2 * block);
        text += "_f" + n + ":\nFL:\n\ttstb\n\tjbne\tL" + n + "\n\tincb\nL" + n + ":\n\tnod\n\trts\nFL:\n";
    }
    text += "_g:\nFL:\n" + body + "FL:\n";
    const std::string out = optimize_text(text, {});
    for (const char* expected : {"\tbne\tL65534\n", "\tbne\tL65540\n", "\tbeq\tL65537\n", "\tbmi\tL131073\n",
                                 "\tdc.w\tL1\n", "\tdc.w\tL65537\n", "\nL1:\n", "\nL65537:\n", "\nL131073:\n"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << " in\n" << out;
}

TEST(LabelTables, UnreferencedLabelsGoAndBlockExitsStay) {
    load_block("L1:\n\tldaa\t#1\n\tjbr\tL9\nL2:\n\tjbr\tL2\n");
    EXPECT_EQ(find_line("L1:"), nullptr);
    AsmLine* exit = find_line("jbr L9");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->writes & (kExit | kBranch), kExit);
    ASSERT_NE(find_line("L2:"), nullptr);
    EXPECT_EQ(find_line("jbr L2")->target, find_line("L2:"));
    discard_block();
}

TEST(LabelTables, LabelsNamedByOtherOperandsStay) {
    // A switch table's label is named by an immediate operand only.
    load_block("\tldy\t#L5\n\tjmp\tc_jtab\nL5:\n\tdc.w\t3\n\tdc.w\tL7\nL6:\nL7:\n\tldab\t#1\n\tnod\n\trts\n"
               "\tdc.w\tL9-L6\nL9:\n\trts\n");
    AsmLine* table = find_line("L5:");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->is_other());
    // L6 is named in an expression: it stays and is not merged away.
    merge_labels();
    ASSERT_NE(find_line("L6:"), nullptr);
    EXPECT_TRUE(find_line("L6:")->untouchable() || find_line("L6:")->is_other());
    EXPECT_NE(find_line("L7:"), nullptr);
    discard_block();
}

TEST(LabelTables, ConditionalBranchOutOfTheBlockStopsIt) {
    discard_block();
    reset_reader();
    std::istringstream in("_f:\nFL:\n\ttstb\n\tjbne\tL77\n\trts\nFL:\n");
    LineSource source(in);
    read_block(source);
    EXPECT_EQ(build_label_tables(), std::optional<std::string>("L77"));
    discard_block();
    // The run stops at the block; what came before is written.
    const std::string good = "; 1\n_f:\nFL:\n\ttstb\n\tbne\tL1\n\tincb\nL1:\n\trts\nFL:\n";
    std::string error;
    const std::string out = optimize_text(good, {}, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(optimize_text(good + "_g:\nFL:\n\tbeq\tL5\n\trts\nFL:\n", {}, &error), out);
    EXPECT_EQ(error, "bad branch label L5");
}

TEST(LabelTables, TwoLabelsOfOneNameAndManyLabels) {
    // The first label of a name takes the references (the other one, named
    // by nothing, goes), when the tables are built and when a line is named
    // later; once it leaves the chain, a name finds no label.
    load_block("\tldaa\t_v\n\tjbne\tL1\nL1:\n\tinca\nL1:\n\tdeca\n\tjbr\tL1\n\tnod\n\trts\n");
    AsmLine* first = find_line("L1:");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(find_line("L1:", 1), nullptr);
    EXPECT_EQ(find_line("jbne L1")->target, first);
    EXPECT_EQ(find_line("jbr L1")->target, first);
    auto name_later = [](AsmLine* after) {
        AsmLine* branch = insert_after(after, parse_line("jbr L1"));
        add_reference(branch);
        return static_cast<AsmLine*>(branch->target);
    };
    EXPECT_EQ(name_later(find_line("deca")), first);
    EXPECT_EQ(first->refs()->lines.size(), 3u);
    remove_from_chain(first);
    EXPECT_EQ(name_later(find_line("deca")), nullptr);
    discard_block();
    // Thousands of labels, each named by the branch before the next one.
    std::string body;
    for (int i = 0; i < 5000; ++i) body += "\tjbne\tL" + std::to_string(i) + "\nL" + std::to_string(i) + ":\n\tinca\n";
    load_block(body + "\tnod\n\trts\n");
    int named = 0;
    for (AsmLine* l = block_list().head; l; l = l->next)
        if (l->target) {
            EXPECT_EQ(l->target, l->next) << l->text();
            ++named;
        }
    EXPECT_EQ(named, 5000);
    discard_block();
}

TEST(LabelTables, NameIndexAsLabelsLeave) {
    // Thousands of labels, some with names longer than the index keeps in
    // itself; a third leave the chain in a scattered order (the index then
    // closes the gaps they leave), and each name named later finds its label,
    // or none once it has gone.
    auto name = [](int i) { return (i % 7 ? "L" : "Llong_label_name_") + std::to_string(i); };
    constexpr int kLabels = 3000;
    std::string body;
    for (int i = 0; i < kLabels; ++i) body += "\tjbne\t" + name(i) + "\n" + name(i) + ":\n\tinca\n";
    load_block(body + "\tnod\n\trts\n");
    std::vector<AsmLine*> label(kLabels, nullptr);
    int i = 0;
    for (AsmLine* l = block_list().head; l; l = l->next)
        if (l->target) label[size_t(i++)] = l->target;
    ASSERT_EQ(i, kLabels);
    for (int k = 0; k < kLabels; ++k) {
        const int gone = k * 1237 % kLabels;
        if (gone % 3 == 0) remove_from_chain(label[size_t(gone)]);
    }
    AsmLine* last = block_list().tail;
    for (int k = 0; k < kLabels; ++k) {
        AsmLine* branch = insert_after(last, parse_line("jbr " + name(k)));
        add_reference(branch);
        EXPECT_EQ(branch->target, k % 3 ? label[size_t(k)] : nullptr) << name(k);
    }
    discard_block();
}

TEST(LabelTables, MergeMovesEveryReference) {
    // More references than the old fixed table held: all of them follow the merge.
    std::string body = "L1:\n; between\nL2:\nL3:\n\trts\n";
    for (int i = 0; i < 1500; ++i) body += "\tjbr\tL2\n";
    body += "\tjbne\tL1\n\tdc.w\tL3\n";
    load_block(body);
    merge_labels();
    AsmLine* l1 = find_line("L1:");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(find_line("L2:"), nullptr);
    EXPECT_EQ(find_line("L3:"), nullptr);
    EXPECT_EQ(l1->refs()->lines.size(), 1502u);
    int named = 0;
    for (AsmLine* l = block_list().head; l; l = l->next) {
        if (l->target) {
            EXPECT_EQ(l->target, l1);
            ++named;
        }
        EXPECT_EQ(l->text().find("L2"), std::string::npos);
        EXPECT_EQ(l->text().find("L3"), std::string::npos);
    }
    EXPECT_EQ(named, 1502);
    EXPECT_NE(find_line("\tdc.w\tL1"), nullptr);
    // Deleting the references one by one removes the label with the last one.
    for (AsmLine* l = block_list().head; l;) {
        AsmLine* next = l->next;
        if (l->target) delete_line(l);
        l = next;
    }
    EXPECT_EQ(find_line("L1:"), nullptr);
    EXPECT_EQ(block_list().first_label, nullptr);
    discard_block();
}

TEST(ListOperations, DeleteUnderCommentsNamesTheRule) {
    load_block("\tldaa\t2,s\nL1:\n\trts\n\tjbr\tL1\n");
    run_state().keep_comments = true;
    run_state().rule_id = "L1";
    AsmLine* load = find_line("ldaa 2,s");
    EXPECT_EQ(delete_line(load), load);
    EXPECT_EQ(load->text(), ";***** ldaa 2,s ***** L1");
    EXPECT_TRUE(load->is_other());
    // A label is removed outright, even under -c.
    AsmLine* label = find_line("L1:");
    delete_line(label);
    EXPECT_EQ(find_line("L1:"), nullptr);
    EXPECT_EQ(find_line("jbr L1")->target, nullptr);
    run_state() = OptimizerRunState{};
    discard_block();
}

TEST(ListOperations, InsertMoveAndNewLabel) {
    load_block("\tldaa\t#1\n\tldab\t#2\n\tjbr\tL1\nL1:\n\trts\n");
    AsmLine* a = find_line("ldaa #1");
    AsmLine* b = find_line("ldab #2");
    EXPECT_EQ(move_after(a, b), b);
    EXPECT_EQ(b->next, a);
    AsmLine* head = block_list().head;
    EXPECT_EQ(move_after(a, nullptr), find_line("jbr L1"));
    EXPECT_EQ(block_list().head, a);
    EXPECT_EQ(a->next, head);
    AsmLine* fresh = new_label(find_line("rts"), 1);
    EXPECT_EQ(fresh->text(), "LC001:");
    EXPECT_EQ(fresh->next, find_line("rts"));
    AsmLine* jump = insert_after(find_line("rts"), parse_line("jbr LC001"));
    add_reference(jump);
    EXPECT_EQ(jump->target, fresh);
    ASSERT_EQ(fresh->refs()->lines.size(), 1u);
    // The chain stays in list order: L1 then LC001.
    EXPECT_EQ(block_list().first_label, find_line("L1:"));
    EXPECT_EQ(find_line("L1:")->next_label(), fresh);
    discard_block();
}

TEST(ListOperations, PositionsFollowTheListAndTheChainBothWays) {
    load_block("L1:\n\tldaa\t#1\n\tjbr\tL2\nL2:\n\tldab\t#2\n\tjbr\tL1\n");
    // Many lines put in at one place use up the room between two positions;
    // the lines around it are spread out again, not the whole list.
    for (int i = 0; i < 40; ++i) append_line(parse_line("clra"));
    const uint64_t tail_position = block_list().tail->position;
    AsmLine* a = find_line("ldaa #1");
    for (int i = 0; i < 80; ++i) insert_after(a, parse_line("nop"));
    for (int i = 0; i < 80; ++i) insert_after(a->next, parse_line("nop"));
    EXPECT_EQ(block_list().tail->position, tail_position);
    move_after(find_line("ldab #2"), a);
    AsmLine* fresh = new_label(find_line("jbr L2"), 1);
    for (AsmLine* l = block_list().head; l && l->next; l = l->next) ASSERT_LT(l->position, l->next->position);
    // The chain in list order, and linked back: L1, LC001, L2.
    AsmLine* l1 = find_line("L1:");
    AsmLine* l2 = find_line("L2:");
    EXPECT_EQ(l1->next_label(), fresh);
    EXPECT_EQ(fresh->prev_label(), l1);
    EXPECT_EQ(fresh->next_label(), l2);
    EXPECT_EQ(l2->prev_label(), fresh);
    // Gone from the chain, a label is found by its name no more.
    AsmLine* jump = insert_after(block_list().tail, parse_line("jbr L2"));
    delete_line(find_line("jbr L2"));
    EXPECT_EQ(find_line("L2:"), nullptr);
    add_reference(jump);
    EXPECT_EQ(jump->target, nullptr);
    EXPECT_EQ(fresh->next_label(), nullptr);
    AsmLine* back = insert_after(block_list().tail, parse_line("jbr LC001"));
    add_reference(back);
    EXPECT_EQ(back->target, fresh);
    discard_block();
}

// The lines of a large block take the line store's tables into use in
// several steps: the links between them, both ways, and each line's own
// text hold across the steps, as lines go and others take their slots, and
// when the next block takes the slots afresh.
TEST(ListOperations, LinksAndTextsOfALargeBlock) {
    constexpr int kLines = 40000;
    for (int block = 0; block < 2; ++block) {
        load_block("L0:\n\tjbr\tL0\n");
        AsmLine* label = find_line("L0:");
        ASSERT_NE(label, nullptr);
        for (int i = 0; i < kLines; ++i) {
            append_line(parse_line("\tldaa\t_v" + std::to_string(i)));
            AsmLine* jump = parse_line("\tjbr\tL0");
            append_line(jump);
            add_reference(jump);
        }
        ASSERT_EQ(label->refs()->lines.size(), size_t(kLines) + 1);
        // Every other load goes; a store takes its slot, after the jump before it.
        int i = 0;
        for (AsmLine* l = find_line("ldaa _v0"); l;) {
            AsmLine* next = l->next ? l->next->next : nullptr;
            if (i % 2 == 1) {
                AsmLine* before = l->prev;
                delete_line(l);
                insert_after(before, parse_line("\tstaa\t_w" + std::to_string(i)));
            }
            l = next;
            ++i;
        }
        int count = 0;
        AsmLine* last = nullptr;
        for (AsmLine* l = find_line("ldaa _v0"); l; l = l->next->next, ++count) {
            const std::string name = (count % 2 ? "_w" : "_v") + std::to_string(count);
            ASSERT_EQ(l->text(), name);
            ASSERT_EQ(l->next->text(), "L0");
            ASSERT_EQ(l->next->target, label);
            ASSERT_EQ(l->next->prev, l);
            last = l->next;
        }
        EXPECT_EQ(count, kLines);
        EXPECT_EQ(block_list().tail, last);
        for (AsmLine* l = last; l != label; l = l->prev) ASSERT_EQ(l->prev->next, l);
        discard_block();
    }
}

// A label's own fields lie in a table of their own, taken into use a step
// at a time: a chain of more labels than a step holds, with labels let go and
// others made in their places, keeps the list's order, its links both ways
// and each label's references.
TEST(ListOperations, LabelChainOfALargeBlock) {
    constexpr int kLabels = 70000;
    std::string body;
    for (int i = 0; i < kLabels; ++i) body += "L" + std::to_string(i) + ":\n\tldaa\t_v" + std::to_string(i) + "\n";
    for (int i = 0; i < kLabels; ++i) body += "\tjbr\tL" + std::to_string(i) + "\n";
    for (int block = 0; block < 2; ++block) {
        load_block(body);
        std::vector<AsmLine*> loads;
        std::vector<AsmLine*> jumps;
        for (AsmLine* l = block_list().head; l; l = l->next) {
            if (l->is_instruction() && l->text().compare(0, 2, "_v") == 0) loads.push_back(l);
            if (l->is_instruction() && l->target) jumps.push_back(l);
        }
        ASSERT_EQ(loads.size(), size_t(kLabels));
        ASSERT_EQ(jumps.size(), size_t(kLabels));
        // Every other label goes with its only reference; a new label takes
        // its place, named by a new jump at the end.
        for (int i = 1; i < kLabels; i += 2) delete_line(jumps[size_t(i)]);
        for (int i = 1; i < kLabels; i += 2) {
            AsmLine* label = new_label(loads[size_t(i)], 1);
            AsmLine* jump = parse_line("\tjbr\t" + std::string(label_name(label)));
            append_line(jump);
            add_reference(jump);
        }
        std::vector<AsmLine*> in_list;
        for (AsmLine* l = block_list().head; l; l = l->next)
            if (l->is_label()) in_list.push_back(l);
        std::vector<AsmLine*> in_chain;
        for (AsmLine* l = block_list().first_label; l; l = l->next_label()) {
            if (!in_chain.empty()) {
                ASSERT_EQ(l->prev_label(), in_chain.back());
            }
            in_chain.push_back(l);
        }
        ASSERT_EQ(in_chain, in_list);
        int ours = 0;
        for (AsmLine* l : in_chain) {
            if (l->next != loads[size_t(ours)]) continue;
            const std::string name(label_name(l));
            EXPECT_EQ(name.compare(0, 2, "LC") == 0, ours % 2 == 1) << name;
            ASSERT_TRUE(l->refs());
            ASSERT_EQ(l->refs()->lines.size(), 1u) << name;
            EXPECT_EQ(l->refs()->lines[0]->target, l) << name;
            EXPECT_EQ(l->refs()->lines[0]->text(), name) << name;
            ++ours;
        }
        EXPECT_EQ(ours, kLabels);
        discard_block();
    }
}

TEST(ListOperations, ReplaceKeepsPageReads) {
    load_block("\tldd\t#0\nPL:\n\tstd\t_x\n\trts\n");
    AsmLine* load = find_line("ldd #0");
    AsmLine* now = replace_line(load, "clra");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, find_line("clra"));
    EXPECT_TRUE(now->reads & kPPage);
    AsmLine* b = insert_text_after(now, "clrb", now);
    EXPECT_EQ(b->next, find_line("std _x"));
    EXPECT_TRUE(b->reads & kPPage);
    EXPECT_EQ(find_line("ldd #0"), nullptr);
    discard_block();
}

TEST(RenderLine, BranchFormsAndOtherLines) {
    const std::pair<const char*, const char*> cases[] = {
        {"\tjbne\tL1", "\tbne\tL1\n"},
        {"\tjbr\tL1", "\tbra\tL1\n"},
        {"\tlbne\tL1", "\tlbne\tL1\n"},
        {"\tLDAA\t2,X  ; c", "\tldaa\t2,x\n"},
        {"L1:  ; c", "L1:\n"},
        {"\t.info  ", "\t.info\n"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(render_line(parse_line(in)), out) << in;
}

TEST(OperandText, OffsetsNumbersAndConditions) {
    const std::tuple<const char*, uint32_t, const char*> offsets[] = {
        {"var", 3, "var+1"},   {"var+1", 2, "var"},   {"2,x", 3, "3,x"},     {"1,x", 2, "0,x"},
        {"OFST-2,s", 4, "OFST-1,s"}, {"_x+3", 1, "_x+2"}, {"-1,x", 3, "0,x"}, {"_x", 1, "_x-1"},
    };
    for (auto [text, kind, want] : offsets) EXPECT_EQ(offset_operand(text, kind), want) << text;
    EXPECT_TRUE(is_number("#12", true));
    EXPECT_TRUE(is_number("#-1", true));
    EXPECT_FALSE(is_number("12", true));
    EXPECT_TRUE(is_number("+7", false));
    EXPECT_FALSE(is_number("#_x", true));
    const std::pair<const char*, int> conditions[] = {
        {"jbeq", 2}, {"beq", 2}, {"lbeq", 2}, {"bne", 12}, {"jbr", 14}, {"jmp", 17},
        {"bra", -1}, {"brset", -1}, {"ldaa", -1}};
    for (auto [name, want] : conditions)
        EXPECT_EQ(branch_condition(unsigned(lookup_mnemonic(name))), want) << name;
}

// Tables below and beyond a large page keep their alignment and their
// contents as they grow (the engine's records are aligned to cache lines).
TEST(LargeTables, GrowingTablesKeepAlignmentAndContents) {
    struct alignas(64) Record {
        uint64_t value = 0;
    };
    std::vector<Record, LargeTableAllocator<Record>> records;
    for (uint64_t i = 0; i < 100000; ++i) {
        records.push_back({i * 7});
        ASSERT_EQ(reinterpret_cast<uintptr_t>(records.data()) % 64, 0u) << "at " << i;
    }
    for (uint64_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].value, i * 7);
    for (size_t bytes : {size_t(0), size_t(1), size_t(4096), size_t(2) << 20, (size_t(2) << 20) + 1}) {
        void* table = allocate_large_table(bytes, 64);
        ASSERT_NE(table, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 64, 0u) << bytes;
        if (bytes) static_cast<char*>(table)[bytes - 1] = 1;
        free_large_table(table);
    }
}

}  // namespace

// Function text, label blocks, reachability, branch sizing and the body writer.
#include <gtest/gtest.h>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/branch_forms.h"
#include "tools/codegen/branch_sizing.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/tests/test_support.h"
#include "tools/codegen/trees.h"

namespace {

using cg_test::Capture;

// A function built by hand: blocks in list order, items appended to them.
class Fn {
public:
    Fn() {
        opt = GenOptions{};
        opt.no_optimizer = 1;
        header = HeaderState{};
        func = FunctionInfo{};
        func.name = "<@main";
        position = SourcePosition{};
        position.file_buffer = " t.c";
        reset_function_text();
        next_label = 0;
        epilogue_size = 1;
        set_branch_forms(true, false);
    }
    LabelBlock* block(uint16_t flags = kBlockLive) {
        LabelBlock* b = find_label(take_label());
        place_block(b);
        b->flags = flags;
        return b;
    }
    CodeItem* add(LabelBlock* b, CodeItem* item) {
        CodeItem** p = &b->items;
        while (*p) p = &(*p)->next;
        *p = item;
        return item;
    }
    CodeItem* code(LabelBlock* b, const std::string& text, int size) {
        int32_t start = ftext.mark;
        text_append(text + "`");
        CodeItem* item = new_code_item(kItemCode, nullptr, size);
        item->text = start;
        return add(b, item);
    }
    CodeItem* branch(LabelBlock* b, int kind, LabelBlock* target) {
        target->use_count++;
        return add(b, new_code_item(kind, target, branch_row(branch_entry_of_kind(kind)).attributes & 7));
    }
    CodeItem* ret(LabelBlock* b) { return add(b, new_code_item(kItemReturn, nullptr, 0)); }
    std::string written(std::string_view epilogue = " rts;") {
        Capture cap;
        size_branches(first_block());
        write_function_body(epilogue);
        return cap.text();
    }
};

TEST(FunctionText, PieceAcrossBlockBoundary) {
    Fn f;
    LabelBlock* b = f.block();
    std::string filler;
    while (filler.size() < 500) filler += " nop;";
    f.code(b, filler, 100);
    CodeItem* second = f.code(b, " ldd #1234; std 2,s;", 5);
    EXPECT_LT(second->text, 511);
    EXPECT_GT(ftext.pos, 512);
    Capture cap;
    write_text_piece(second->text);
    EXPECT_EQ(cap.text(), "\tldd\t#1234\n\tstd\t2,s\n");
}

TEST(BranchSizing, JumpOverJumpBecomesOneInvertedBranch) {
    Fn f;
    LabelBlock* a = f.block();
    LabelBlock* c = f.block();
    LabelBlock* d = f.block();
    f.branch(a, 138, c);  // jbeq c
    f.branch(a, 139, d);  // jbr d
    f.code(c, " nop;", 1);
    f.code(d, " swi;", 1);
    EXPECT_EQ(f.written(), "\tbne\tL6\n\tnop\nL6:\n\tswi\n");
    EXPECT_EQ(c->use_count, 0);
}

TEST(BranchSizing, JumpToTheNextInstructionDisappears) {
    Fn f;
    LabelBlock* a = f.block();
    LabelBlock* b = f.block();
    f.code(a, " nop;", 1);
    f.branch(a, 139, b);
    f.code(b, " swi;", 1);
    EXPECT_EQ(f.written(), "\tnop\n\tswi\n");
    EXPECT_EQ(b->use_count, 0);
}

TEST(BranchSizing, ShortRangeLimits) {
    struct Case {
        int kind;
        int filler;  // bytes between the branch and its target
        const char* mnemonic;
    };
    // A long branch of s bytes at 3; its target lies s + filler bytes after it.
    const Case cases[] = {
        {139, 126, "\tbra\t"}, {139, 127, "\tjmp\t"},    // 129 and 130 bytes
        {138, 125, "\tbeq\t"}, {138, 126, "\tlbeq\t"},  // 129 and 130 bytes
    };
    for (const Case& c : cases) {
        Fn f;
        LabelBlock* a = f.block();
        LabelBlock* t = f.block();
        f.branch(a, c.kind, t);
        f.code(a, " swi;", c.filler);
        f.code(t, " nop;", 1);
        std::string text = f.written();
        EXPECT_EQ(text.substr(0, text.find('L')), c.mnemonic) << c.kind << " " << c.filler;
    }
}

// A loop's backward branch after forward branches that shrink in the same
// walk, all in one block (the blocks of their labels moved behind the jumps
// that reached them): its reach is measured between places of one layout.
TEST(BranchSizing, BackwardBranchAfterBranchesThatShrink) {
    struct Case {
        int body;  // bytes of the loop before its branch
        const char* branch;
    };
    // Three forward branches shrink by 2 bytes each before the loop. A body
    // of 2 put the loop's label 4 bytes past the branch's address carried on
    // from the shrunk sizes: it was dropped as a branch to the next line. A
    // body of 129 was 123 bytes away by those addresses: a short branch out
    // of reach.
    const Case cases[] = {{2, "\tbeq\t"}, {6, "\tbeq\t"}, {126, "\tbeq\t"}, {127, "\tlbeq\t"}, {129, "\tlbeq\t"}};
    for (const Case& c : cases) {
        Fn f;
        LabelBlock* a = f.block();
        LabelBlock* moved[3];
        for (LabelBlock*& m : moved) m = f.block(0);
        LabelBlock* loop = f.block(0);
        for (LabelBlock* m : moved) {
            f.branch(a, 138, m);  // jbeq over one byte
            f.code(a, " nop;", 1);
            f.add(a, new_code_item(kItemPlaced, m, 0));
        }
        f.add(a, new_code_item(kItemPlaced, loop, 0));
        f.code(a, " swi;", c.body);
        f.branch(a, 138, loop);
        std::string text = f.written();
        const std::string label = label_text(loop->label);
        EXPECT_NE(text.find(label + ":\n"), std::string::npos) << c.body << "\n" << text;
        EXPECT_NE(text.find(c.branch + label + "\n"), std::string::npos) << c.body << "\n" << text;
    }
}

TEST(BranchSizing, ReturnPointsShareOneEpilogue) {
    Fn f;
    epilogue_size = 5;
    LabelBlock* a = f.block();
    LabelBlock* b = f.block();
    LabelBlock* c = f.block();
    f.code(a, " inca;", 1);
    f.ret(a);
    f.code(b, " incb;", 1);
    f.ret(b);
    f.code(c, " inx;", 1);
    f.ret(c);
    epilogue_size = 5;
    std::string text = f.written(" leas 2,s; rts;");
    EXPECT_EQ(cg_test::count_lines_with(text, "rts"), 1) << text;
    EXPECT_EQ(text, "\tinca\n\tbra\tL01\n\tincb\nL01:\n\tleas\t2,s\n\trts\n\tinx\n\tbra\tL01\n");
}

TEST(Reachability, BlocksMoveBehindTheirJumpAndDeadBlocksVanish) {
    Fn f;
    LabelBlock* entry = f.block(kBlockRoot);
    LabelBlock* dead = f.block(0);
    LabelBlock* hop = f.block(0);
    LabelBlock* target = f.block(0);
    f.code(entry, " inca;", 1);
    f.branch(entry, 138, hop);  // jbeq hop, which only jumps on: threaded to target
    f.branch(entry, 139, target);
    f.code(dead, " swi;", 1);
    f.branch(hop, 139, target);
    f.code(target, " incb;", 1);
    f.ret(target);
    mark_all_reachable();
    EXPECT_FALSE(dead->flags & kBlockLive);
    EXPECT_EQ(hop->use_count, 0);
    // target's code now follows the jump that reached it; the branch to it is
    // a branch to the next instruction and disappears. The label stays: the
    // jump of the unreached block still counts as a use.
    EXPECT_EQ(f.written(), "\tinca\nL01:\n\tincb\n\trts\n");
}

TEST(BodyWriter, DebugTextsAndHints) {
    Fn f;
    header.debug_mode = 1;
    opt.no_optimizer = 0;
    func.result_type = 2;
    LabelBlock* a = f.block(kBlockRoot | kBlockLive | kBlockMarkVL);
    a->use_count = 1;
    LabelBlock* b = f.block();
    f.code(a, " inca;", 1);
    f.ret(a);
    f.code(b, " incb;", 1);
    f.ret(b);
    std::string text = f.written();
    EXPECT_EQ(text,
              "L2:\nVL:\n\tinca\n\t.dquit\t\"t.c~main:0\"\n\tnoa\n\trts\n"
              "\tincb\n\t.dquit\t\"t.c~main:1\"\n\tnoa\n\trts\n");
}

TEST(BodyWriter, TableJumps) {
    Fn f;
    LabelBlock* a = f.block();
    CodeItem* t = f.add(a, new_code_item(kItemTable, nullptr, 8));
    t->table_label = 9;
    Capture cap;
    write_function_body(" rts;");
    EXPECT_EQ(cap.take(), "\tldy\t#L11\n\tjmp\tc_jtab\n");
    opt.pic = 1;
    t->kind = kItemLongTable;
    write_function_body(" rts;");
    EXPECT_EQ(cap.take(), "\tleay\tL11,pcr\n\tlbra\tc_jltab\n");
}

TEST(BranchTable, RowsAndForms) {
    // 22 entries: short forms, then the long forms in the same order.
    int kinds = 0;
    for (int e = 0; e < kBranchEntries; ++e) {
        const BranchRow& r = branch_row(e);
        EXPECT_EQ(branch_entry_of_kind(r.kind), e);
        EXPECT_EQ(r.attributes & 7, e == 0 ? 2 : e == 11 ? 3 : e < 11 ? 2 : 4);
        if (e % 11 != 0) {
            // The inverse of the inverse is the entry itself.
            int inv = branch_entry_of_kind(r.inverse_short);
            EXPECT_EQ(branch_row(inv).inverse_short, branch_row(e < 11 ? e : e - 11).kind);
        }
        ++kinds;
    }
    EXPECT_EQ(kinds, 22);
    set_branch_forms(false, false);
    EXPECT_EQ(branch_mnemonic(11), "jbr");
    EXPECT_EQ(branch_mnemonic(21), "jbhs");
    set_branch_forms(true, false);
    EXPECT_EQ(branch_mnemonic(11), "jmp");
    EXPECT_EQ(branch_mnemonic(12), "lblt");
    set_branch_forms(false, true);
    EXPECT_EQ(branch_mnemonic(11), "lbra");
    EXPECT_EQ(branch_mnemonic(16), "jbeq");
}

}  // namespace

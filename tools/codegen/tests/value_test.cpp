// Moves, index folding and frame temporaries.
#include <gtest/gtest.h>

#include "tools/codegen/code_state.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/template_engine.h"
#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::Capture;

class Values : public ::testing::Test {
protected:
    void SetUp() override {
        opt = GenOptions{};
        opt.no_optimizer = 1;
        header = HeaderState{};
        func = FunctionInfo{};
        func.name = "<f";
        reset_function_text();
        begin_function_code();
        next_label = 0;
    }
    std::string text_of(int32_t start) {
        text_append("`");
        Capture cap;
        write_text_piece(start);
        return cap.text();
    }
};

TEST_F(Values, FoldingAStackPlaceAddsThePushedBytes) {
    CodeNode n;
    n.loc.addr_class = kClassDS;
    n.loc.offset = -4;
    n.loc.name = "";
    push_depth = 2;
    int32_t start = ftext.pos;
    EXPECT_EQ(fold_index_offset(&n, 0x2DE, false), 0x2DEu);
    EXPECT_EQ(text_of(start), "\taddd\t#-2+OFST\n");
    EXPECT_EQ(n.loc.offset, 0);
    // D,X with an offset: lea folds D into X and frees D.
    CodeNode x;
    x.loc.addr_class = 13;
    x.loc.offset = 4;
    x.loc.name = "";
    start = ftext.pos;
    EXPECT_EQ(fold_index_offset(&x, 0x2DC, false), 0x2DDu);
    EXPECT_EQ(text_of(start), "\tleax\td,x\n");
    EXPECT_EQ(x.loc.addr_class, kClassX);
    // Without an offset nothing is needed unless forced.
    CodeNode y;
    y.loc.addr_class = 14;
    y.loc.name = "";
    EXPECT_EQ(fold_index_offset(&y, 0x2DA, false), 0x2DAu);
    EXPECT_EQ(y.loc.addr_class, 14);
}

TEST_F(Values, DeepMovesFailWhileARegisterIsBusy) {
    CodeNode dst, src;
    set_loc(&dst, 3, 0, kClassD, 0);
    set_loc(&src, 3, 0, kClassX, 0);
    move_depth = 1;
    EXPECT_EQ(move_value(&dst, &src, 0x2DE), 0u);
    EXPECT_EQ(move_depth, 1);  // given back: later moves get their depth
}

// With every register free, running out of depth cannot be a lack of
// registers: the generator stops with an internal error.
TEST_F(Values, DeepMoveWithEveryRegisterFreeIsFatal) {
    CodeNode dst, src;
    set_loc(&dst, 3, 0, kClassD, 0);
    set_loc(&src, 3, 0, kClassX, 0);
    move_depth = 1;
    EXPECT_EXIT(move_value(&dst, &src, 0x2DF), ::testing::ExitedWithCode(1), "PANIC! MOVCNT");
    move_depth = 10;
}

// A char in memory is widened in D on its way into X or Y: without D free the
// value cannot be forced there, with D free it can.
TEST_F(Values, CharIntoIndexRegisterNeedsD) {
    for (unsigned free : {kRegX | kRegY, kRegD | kRegX | kRegY}) {
        CodeNode c;
        set_loc(&c, 1, 0, 0, 1);
        c.loc.name = "<c";
        c.desc = c.loc;
        unsigned left = force_value(&c, FORM_XY, free, 3);
        if (free & kRegD) {
            EXPECT_NE(left, 0u);
            EXPECT_TRUE(c.loc.addr_class == kClassX || c.loc.addr_class == kClassY) << int(c.loc.addr_class);
        } else {
            EXPECT_EQ(left, 0u);
        }
    }
}

// a + b wanted in D while D is busy: the left operand fails in the first
// order, which ends the tries (a later order that saves the left operand
// would stop the generator on that same failure).
TEST_F(Values, LeftFailureEndsTheOrders) {
    CodeNode a, b, sum;
    set_loc(&a, 3, 0, 0, 1);
    set_loc(&b, 3, 0, 0, 1);
    a.loc.name = "<a";
    b.loc.name = "<b";
    a.desc = a.loc;
    b.desc = b.loc;
    init_op_node(&sum, 222, 3, 0, &a, &b);
    sum.desc.name = "";
    sum.loc.name = "";
    const TemplateEntry* entry = match_template(&sum, false, 0x2DF);
    ASSERT_NE(entry, nullptr);
    int32_t start = ftext.pos;
    for (unsigned free : {kRegX | kRegY, kRegX | kRegY | KEEP_D}) {
        EXPECT_EQ(gen_by_template(&sum, FORM_D, free, entry), 0u) << free;
        EXPECT_EQ(ftext.pos, start);
    }
}

TEST_F(Values, FrameTemporariesBelowSixteenRecountShortReferences) {
    LabelBlock* b = find_label(take_label());
    place_block(b);
    CodeItem* item = new_code_item(kItemCode, nullptr, 5);
    item->scratch = 2;
    b->items = item;
    short_frame_refs = 3;
    code_size = 10;
    EXPECT_EQ(alloc_frame_temp(8), -8);
    EXPECT_EQ(item->size, 5);  // still inside -16
    EXPECT_EQ(alloc_frame_temp(10), -18);
    EXPECT_EQ(func.frame_low, -18);
    EXPECT_EQ(item->size, 7);
    EXPECT_EQ(item->scratch, 0);
    EXPECT_EQ(code_size, 13);
    EXPECT_EQ(short_frame_refs, 0);
    EXPECT_TRUE(func.page_use & 0x02);
}

TEST_F(Values, SameLocation) {
    CodeNode a, b;
    set_loc(&a, 3, 0, kClassFrame, 1);
    set_loc(&b, 5, 0, kClassFrame, 1);
    a.loc.offset = b.loc.offset = -2;
    EXPECT_TRUE(same_location(&a, &b));  // int and unsigned int share a width
    b.loc.offset = -4;
    EXPECT_FALSE(same_location(&a, &b));
    b.loc.offset = -2;
    a.loc.attr = b.loc.attr = 0x81;  // volatile places are never the same
    EXPECT_FALSE(same_location(&a, &b));
}

}  // namespace

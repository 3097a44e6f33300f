// Function framing: frames, epilogues, interrupt saves, page equates, and
// the choice of conditions for constant comparisons.
#include <gtest/gtest.h>

#include "tools/codegen/branch_sizing.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/conditions.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/framing.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/global_records.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/sections.h"
#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::Capture;

// One row of the table below. The first four values after the text are copied into func and header
// before write_prologue runs; the last three are what it must give back. The entry text may stand
// anywhere in the head, while the epilogue and its size must match exactly.
struct Frame {
    const char* what;
    SpaceFlags flags;
    int32_t frame_low;
    // Bit 0x20 goes with PPAGE: interrupt rows with 0x22 expect the register saved and restored,
    // while rows with 0x02 do not mention it.
    uint16_t page_use;
    int alignment;
    const char* entry;     // expected in the head
    const char* epilogue;  // writer notation
    int epilogue_size;
};

class Framing : public ::testing::Test {
protected:
    // Framing state is global, so it is rebuilt here for each test. The less-than sign in front of
    // the name is not printed: the label comes out as _f.
    void SetUp() override {
        opt = GenOptions{};
        header = HeaderState{};
        reset_framing();
        init_sections();
        func = FunctionInfo{};
        func.name = "<f";
        func.plain_name = "f";
        reset_code_state();
    }
};

// The two PPAGE rows sit on either side of a limit. Six bytes of locals plus the saved byte make
// 7, which one auto-decrement store can open and one auto-increment load can release. Eight plus
// one make 9, beyond the 8 such an access can step, so a leas and a push are needed. In the sizes
// nof counts as no bytes: leas 1,s and rts give 2 + 1 = 3.
TEST_F(Framing, FramesAndEpilogues) {
    const Frame cases[] = {
        {"one byte of locals", 0, -1, 0x02, 0, "\tpshb\nOFST:\tset\t1\n", " leas 1,s; nof; rts;", 3},
        {"aligned: two bytes", 0, -1, 0x02, 0x1C, "\tpshd\nOFST:\tset\t2\n", " puly; nof; rts;", 2},
        {"aligned: an odd frame grows by one byte", 0, -5, 0x02, 0x1C, "\tleas\t-6,s\nOFST:\tset\t6\n",
         " leas 6,s; nof; rts;", 3},
        {"no frame", 0, 0, 0, 0, "_f:\n", " nof; rts;", 1},
        {"far", kSpFar, -4, 0x02, 0, "\tleas\t-4,s\n", " leas 4,s; nof; rtc;", 3},
        {"interrupt and far", kSpInterrupt | kSpFar, 0, 0, 0, "_f:\n\t.nobank\n", " rti;", 1},
        {"interrupt, 6 bytes, PPAGE: small frame", kSpInterrupt | kSpFar, -6, 0x22, 0,
         "\tldab\tPPAGE\n\tstab\t7,-s\n", " ldab 7,s+; stab PPAGE; rti;", 5},
        {"interrupt, 8 bytes, PPAGE: large frame", kSpInterrupt | kSpFar, -8, 0x22, 0,
         "\tldab\tPPAGE\n\tleas\t-8,s\n\tpshb\n", " pulb; leas 8,s; stab PPAGE; rti;", 6},
    };
    for (const Frame& c : cases) {
        // The framework calls SetUp once per test, not once per row, so it is repeated here to
        // keep a row from inheriting the state of the one before.
        SetUp();
        func.flags = c.flags;
        func.frame_low = c.frame_low;
        func.page_use = c.page_use;
        header.alignment = c.alignment;
        Capture cap;
        // One call does both jobs: it writes the head to the captured output and returns the
        // epilogue, so the capture must already be open.
        std::string epilogue = write_prologue();
        std::string head = cap.text();
        EXPECT_NE(head.find(c.entry), std::string::npos) << c.what << "\n" << head;
        EXPECT_EQ(epilogue, c.epilogue) << c.what;
        EXPECT_EQ(epilogue_size, c.epilogue_size) << c.what;
    }
}

// Nothing is reset between the two calls, so the second function finds the equate already written.
TEST_F(Framing, PageEquateOncePerUnit) {
    Capture cap;
    for (int i = 0; i < 2; ++i) {
        func.flags = kSpFar;
        func.page_use = 0x20;
        write_prologue();
    }
    EXPECT_EQ(cg_test::count_lines_with(cap.text(), "PPAGE:\tequ\t48"), 1) << cap.text();
}

TEST_F(Framing, PageEquateBeforeTheFirstFunctionThatReadsPpage) {
    Capture cap;
    const char* names[] = {"<a", "<b", "<c"};
    const uint16_t uses[] = {0, 0x20, 0x20};
    for (int i = 0; i < 3; ++i) {
        func.name = names[i];
        func.flags = kSpFar;
        func.page_use = uses[i];
        write_prologue();
    }
    std::string text = cap.text();
    // The position must be checked first: npos is the largest size_t, and the order comparisons
    // below would mean nothing against it.
    size_t equate = text.find("PPAGE:\tequ\t48");
    ASSERT_NE(equate, std::string::npos) << text;
    EXPECT_LT(text.find("_a:"), equate) << text;
    EXPECT_LT(equate, text.find("_b:")) << text;
}

// The sizes follow the indexed offset forms: -16 to 15 fits in 5 bits and takes 2 bytes, -256 to
// 255 takes 3, and anything wider 4. The depth moves against the sign, so leas -16,s leaves
// push_depth at 16.
TEST(StackAdjust, SizesAndDepth) {
    struct Case {
        int n;
        const char* text;
        int size;
    };
    const Case cases[] = {{0, "", 0}, {-16, " leas -16,s", 2}, {15, " leas 15,s", 2},
                          {-17, " leas -17,s", 3}, {255, " leas 255,s", 3}, {256, " leas 256,s", 4}};
    for (const Case& c : cases) {
        code_size = 0;
        push_depth = 0;
        EXPECT_EQ(stack_adjust_text(c.n), c.text);
        EXPECT_EQ(code_size, c.size) << c.n;
        EXPECT_EQ(push_depth, -c.n);
    }
}

CodeNode* constant(int type, int32_t value) {
    CodeNode* n = new_node();
    n->desc.type = static_cast<TypeWord>(type);
    n->desc.offset = value;
    return n;
}

// Both operands are known, so the answer must be 139 (always) or 161 (never) whatever comparison
// was asked for.
TEST(ChooseCondition, ConstantsCompareAsTheirTypeSays) {
    struct Case {
        int type;
        int32_t left, right;
        int kind;
        int result;
    };
    const Case cases[] = {
        // 1 < 0xFFFFFFFF holds for unsigned long, not for long (-1).
        {8, 1, -1, 141, 139},
        {6, 1, -1, 141, 161},
        // Unsigned int: 0x8000 > 1.
        {5, 0x8000, 1, 136, 139},
        {3, 5, 5, 138, 139},
        {3, 5, 6, 143, 139},
        {3, 7, 6, 142, 161},
        {3, 6, 6, 135, 139},
    };
    for (const Case& c : cases) {
        CodeNode* l = constant(c.type, c.left);
        CodeNode* r = constant(c.type, c.right);
        CodeNode* cmp = new_node();
        EXPECT_EQ(choose_condition(cmp, l, r, c.kind), c.result) << c.type << " " << c.left << " " << c.right;
    }
}

// Here the left side is a variable, so the type alone must decide. An unsigned value cannot be
// below 0, which turns 142 (less or equal) into 138 (equal).
TEST(ChooseCondition, UnsignedAgainstZero) {
    struct Case {
        int kind, result;
    };
    // < never, <= equal, > not equal, >= always, against an unsigned 0.
    const Case cases[] = {{141, 161}, {142, 138}, {136, 143}, {135, 139}, {138, 138}, {143, 143}};
    for (const Case& c : cases) {
        CodeNode* l = new_node("<u");
        l->desc.type = 5;
        l->desc.level = 1;
        CodeNode* r = constant(5, 0);
        CodeNode* cmp = new_node();
        EXPECT_EQ(choose_condition(cmp, l, r, c.kind), c.result) << c.kind;
    }
}

// The fatal exit happens in a child process, so the test program survives it; the pattern is
// matched against the child's error output.
TEST(GenNode, UnknownOperatorIsFatal) {
    EXPECT_EXIT(
        {
            CodeNode* n = new_node();
            n->op = 250;
            gen_node(n, WANT_VOID, 0x2DF, 3);
        },
        ::testing::ExitedWithCode(1), "FIXOP");
}

}  // namespace

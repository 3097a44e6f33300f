// Template matching and expansion, operand writing, the code state and the
// number and float helpers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tools/codegen/code_state.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/template_engine.h"
#include "tools/codegen/tests/test_support.h"
#include "tools/codegen/trees.h"

namespace {

using cg_test::Capture;

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        opt = GenOptions{};
        header = HeaderState{};
        func = FunctionInfo{};
        func.name = "<f";
        reset_function_text();
        reset_code_state();
        next_label = 0;
        literal_label_floor = 0;
        cc_needed = 0;
    }
    // A leaf placed at `cls`/`level` with the given value and name.
    CodeNode* leaf(int type, int cls, int level, int32_t offset, const char* name = "", uint16_t attr = 0) {
        CodeNode* n = &pool_[used_++];
        *n = CodeNode{};
        n->desc.type = static_cast<TypeWord>(type);
        n->desc.addr_class = static_cast<uint8_t>(cls);
        n->desc.level = static_cast<uint8_t>(level);
        n->desc.offset = offset;
        n->desc.name = name;
        n->desc.attr = attr;
        n->loc = n->desc;
        return n;
    }
    CodeNode* op(int code, int type, CodeNode* l, CodeNode* r) {
        CodeNode* n = &pool_[used_++];
        *n = CodeNode{};
        init_op_node(n, code, static_cast<TypeWord>(type), 0, l, r);
        n->desc.name = "";
        n->loc.name = "";
        return n;
    }
    // Runs `work` and returns the text it appended, as the writer prints it.
    template <typename F>
    std::string written(F work) {
        int32_t start = ftext.pos;
        work();
        text_append("`");
        Capture cap;
        write_text_piece(start);
        return cap.text();
    }
    std::string operand(const CodeNode* v, int adjust = 0, char width = 'W') {
        return written([&] { EXPECT_EQ(emit_operand(v, adjust, width), 1); });
    }

private:
    std::array<CodeNode, 32> pool_;
    int used_ = 0;
};

TEST_F(Engine, ExpansionEndsAndLabels) {
    CodeNode* l = leaf(3, kClassD, 0, 0);
    CodeNode* n = op(222, 3, l, empty_node());
    struct Case {
        const char* text;
        const char* out;
        int size;
    };
    const Case cases[] = {
        // A final line end and one byte for the opcode.
        {"Mab #I2", "\tldab\t#2\n", 2},
        // "Y" last: the exchange line, one more byte, no extra line end.
        {"Y", "\texg\td,x\n", 3},
        // T only referenced: defined after the last line.
        {" bra T", "\tbra\tL2\nL2:\n", 2},
        // T defined before its use: defined in place and not again.
        {"T: dbne a,T", "L2:\n\tdbne\ta,L2\n", 2},
        // The end label.
        {" beq $$;Z4b", "\tbeq\tL2\n\tcomb\nL2:\n", 3},
        // Conditions choose one branch: X is free (condition 2).
        {"?2 tsx? tsy?", "\ttsx\n", 1},
        {"?4 inl? lib?", "\tlib\n", 1},
        // Raw text in quotes.
        {"\"VL:;\"Z1b", "VL:\n\ttstb\n", 1},
    };
    for (const Case& c : cases) {
        next_label = 0;
        code_size = 0;
        std::string out = written([&] { EXPECT_EQ(expand_template(n, c.text, kRegX | kRegY), 1); });
        EXPECT_EQ(out, c.out) << c.text;
        EXPECT_EQ(code_size, c.size) << c.text;
    }
}

TEST_F(Engine, DoubleOperandsEndWithoutLineEnd) {
    CodeNode* n = op(226, 10, leaf(10, 0, 1, 0, "<a"), leaf(10, 0, 1, 0, "<b"));
    code_size = 0;
    // "O" loads both addresses and, as the last character, adds no line end or size.
    std::string out = written([&] { EXPECT_EQ(expand_template(n, "O", 7), 1); });
    EXPECT_EQ(out, "\tldx\t#_a\n\tldy\t#_b\n");
    EXPECT_EQ(code_size, 6);
    EXPECT_EQ(left_of(n)->loc.level, 1);
}

TEST_F(Engine, MarkerLinesOnlyForTheOptimiser) {
    CodeNode* l = leaf(3, 0, 1, 0, "<v", 0x80 | 0x08);
    CodeNode* n = op(222, 3, l, empty_node());
    opt.processor = 2;
    std::string with = written([&] { expand_template(n, "Md L", 7); });
    EXPECT_EQ(with, "\tldd\t_v\nVL:\nPL:\n");
    opt.no_optimizer = 1;
    std::string without = written([&] { expand_template(n, "Md L", 7); });
    EXPECT_EQ(without, "\tldd\t_v\n");
}

TEST_F(Engine, LibraryCallRecordsTheHelper) {
    CodeNode* l = leaf(6, kClassXD, 0, 0);
    CodeNode* n = op(226, 6, l, empty_node());
    code_size = 0;
    std::string out = written([&] { expand_template(n, "Klmul", 7); });
    EXPECT_EQ(out, "\tjsr\tc_lmul\n");
    EXPECT_EQ(code_size, 4);  // call 2, K 1, end of text 1
    opt.pic = 1;
    code_size = 0;
    out = written([&] { expand_template(n, "Klmul", 7); });
    EXPECT_EQ(out, "\tlbsr\tc_lmul\n");
    EXPECT_EQ(code_size, 5);
}

TEST_F(Engine, OperandTexts) {
    // Frame operand: offset 10, push depth 4, frame low -8: OFST+14,s with a 9-bit offset.
    func.frame_low = -8;
    push_depth = 4;
    code_size = 0;
    EXPECT_EQ(operand(leaf(3, kClassFrame, 1, 10)), "OFST+14,s");
    EXPECT_EQ(code_size, 2);
    EXPECT_EQ(short_frame_refs, 0);
    // Inside -16..15 after the frame adjustment: a 5-bit offset, counted.
    push_depth = 0;
    func.frame_low = 0;
    code_size = 0;
    EXPECT_EQ(operand(leaf(3, kClassFrame, 1, -4)), "OFST-4,s");
    EXPECT_EQ(code_size, 1);
    EXPECT_EQ(short_frame_refs, 1);

    CodeNode* imm = leaf(8, 0, 0, 0x12345678);
    EXPECT_EQ(operand(imm, 0, 'S'), "#4660");      // high word
    EXPECT_EQ(operand(imm, 2, 'S'), "#22136");     // SU: low word
    EXPECT_EQ(operand(imm, 4, 'S'), "#18");        // SUU: high byte of the high word
    EXPECT_EQ(operand(imm, 0, 'B'), "#120");
    EXPECT_EQ(operand(imm, 0, 'H'), "#86");
    // Absolute memory in unsigned decimal; a named operand with a negative offset.
    EXPECT_EQ(operand(leaf(3, 0, 1, 0xFFF0)), "65520");
    EXPECT_EQ(operand(leaf(3, 0, 1, -2, "<tab")), "_tab-2");
    EXPECT_EQ(operand(leaf(3, 0, 1, 4, "<tab")), "_tab+4");
    EXPECT_EQ(operand(leaf(3, kClassX, 1, 0)), "0,x");
    EXPECT_EQ(operand(leaf(3, kClassX, 2, 6)), "[6,x]");
    EXPECT_EQ(operand(leaf(3, kClassY, 0, 0)), "y");
    opt.pic = 1;
    EXPECT_EQ(operand(leaf(3, 0, 1, 0, "<k", 0x300)), "_k,pcr");
    // D cannot be memory.
    EXPECT_EQ(emit_operand(leaf(3, kClassD, 1, 0), 0, 'W'), 0);
}

TEST_F(Engine, ClassFitsByFormAndRange) {
    CodeNode* schar = leaf(1, 0, 1, 0, "<c");
    // With the operand's form known a signed char does not fit an unsigned-char class.
    EXPECT_FALSE(class_fits(schar, 0x82, FORM_MEM, 1));
    EXPECT_TRUE(class_fits(schar, 0x82, 0, 1));
    // Constants fit narrower classes by value.
    EXPECT_TRUE(class_fits(leaf(3, 0, 0, 200), 0xA2, FORM_IMM, 3));
    EXPECT_FALSE(class_fits(leaf(3, 0, 0, 300), 0xA2, FORM_IMM, 3));
    EXPECT_TRUE(class_fits(leaf(3, 0, 0, -1), 0x09, 0, 3));
    EXPECT_TRUE(class_fits(leaf(3, 0, 0, 2048), 0x26, 0, 3));
    EXPECT_TRUE(class_fits(leaf(3, 0, 0, 24), 0x2F, 0, 3));
    EXPECT_FALSE(class_fits(leaf(3, 0, 0, 0, "<a"), 0x0F, 0, 3));
    EXPECT_TRUE(class_fits(leaf(3, 0, 0, 0, "<a"), 0x27, 0, 3));
    EXPECT_TRUE(class_fits(leaf(6, 0, 0, 0x10000), 0x0C, 0, 6));
}

TEST_F(Engine, MatchFiltersRows) {
    // Compare of an unsigned char in memory with a constant, for condition-code use.
    CodeNode* l = leaf(2, 0, 1, 0, "<c");
    CodeNode* r = leaf(2, 0, 0, 5);
    CodeNode* n = op(174, 0, l, r);
    cc_needed = 0x28;  // bls/bhi
    for (int processor : {0, 2, 3}) {
        opt.processor = processor;
        const TemplateEntry* row = match_template(n, false, 7);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->flags & cc_needed, cc_needed);
        if (processor < 3) {
            EXPECT_FALSE(row->flags & TF_S12X);
        }
    }
    cc_needed = 0;
    opt.processor = 2;
    EXPECT_NE(match_template(n, false, 7), nullptr);
    // S12X-only rows are never taken below type 3: scan every list.
    for (const auto& list : kTemplateLists)
        for (const TemplateEntry& row : list)
            if (row.flags & TF_S12X) {
                EXPECT_NE(&row, match_template(n, false, 7));
            }
}

// An unsigned long against a plain constant for bls/bhi on the HCS12: the
// inline rows lack the flags, and the skip row behind them passes over the
// memory and handler rows, so the library compare is chosen.
TEST_F(Engine, CompareSkipRowLeadsToTheLibraryCompare) {
    opt.processor = 2;
    CodeNode* l = leaf(8, 0, 1, 0, "<ul");
    CodeNode* r = leaf(8, 0, 0, 5);
    CodeNode* n = op(174, 0, l, r);
    cc_needed = 0x28;
    const TemplateEntry* row = match_template(n, false, 7);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->left, 0x48);
    EXPECT_EQ(row->right, 0x78);
    EXPECT_STREQ(row->text, "&R?6Kpcmp?Klcmp?");
    // For equality the inline row before the skip is taken.
    cc_needed = 0x08;
    row = match_template(n, false, 7);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->text, "Z2x SR; bne T;Z2d SUR");
}

TEST_F(Engine, CheckpointKeepsLiteralLabels) {
    next_label = 40;
    CodeState state;
    save_code_state(state, 9);
    literal_label_floor = 46;
    next_label = 50;
    code_size = 12;
    text_append("Z1b;");
    EXPECT_EQ(restore_code_state(state), 9);
    EXPECT_EQ(next_label, 46);
    EXPECT_EQ(code_size, 0);
    EXPECT_EQ(ftext.pos, state.text_pos);
}

TEST_F(Engine, RegisterVocabulary) {
    EXPECT_EQ(label_ref(10), ">21");
    EXPECT_EQ(label_ref(64), ">001");
    EXPECT_EQ(label_ref(0), ">");
    CodeNode* paged = leaf(3, 0, 1, 0, "<p", 0x08);
    const std::pair<int, const char*> names[] = {{0, "DPAGE"}, {1, "PPAGE"}, {2, "PPAGE"}, {3, "RPAGE"}};
    for (auto [processor, name] : names) {
        opt.processor = processor;
        EXPECT_EQ(page_register_name(paged), name) << processor;
    }
    EXPECT_EQ(mask_register_name(0x03), "x:d");
    EXPECT_EQ(register_of_mask(0x20), kClassS);
    EXPECT_EQ(class_register_name(99), "s");
    EXPECT_EQ(bitfield_mask(static_cast<TypeWord>((3 << 10) | (4 << 4) | 4)), 0x70u);
    EXPECT_EQ(bitfield_mask(static_cast<TypeWord>((32 << 10) | 7)), 0u);
    EXPECT_EQ(number_text(-1, 16), "ffff");
    EXPECT_EQ(number_text_a(-5, -10), "-5");
}

TEST(PackTargetFloat, Conversions) {
    struct Case {
        double value;
        bool as_double;
        std::array<uint8_t, 8> bytes;
    };
    const Case cases[] = {
        {1.5, false, {0x3F, 0xC0, 0, 0, 0, 0, 0, 0}},
        {1.5, true, {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {0.0, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, false, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, true, {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {1e39, false, {0x7F, 0x80, 0, 0, 0, 0, 0, 0}},
        {-1e39, false, {0xFF, 0x80, 0, 0, 0, 0, 0, 0}},
        {1e-46, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1e-40, false, {0x00, 0x01, 0x16, 0xC2, 0, 0, 0, 0}},
        {-2.0, false, {0xC0, 0x00, 0, 0, 0, 0, 0, 0}},
        // Rounded to the nearest float, ties to even, as run-time conversions are.
        {-0.1, false, {0xBD, 0xCC, 0xCC, 0xCD, 0, 0, 0, 0}},
        {0x1.000001p0, false, {0x3F, 0x80, 0x00, 0x00, 0, 0, 0, 0}},
        {0x1.000003p0, false, {0x3F, 0x80, 0x00, 0x02, 0, 0, 0, 0}},
        {0x1.ffffffp0, false, {0x40, 0x00, 0x00, 0x00, 0, 0, 0, 0}},
        {0x1.ffffffp127, false, {0x7F, 0x80, 0x00, 0x00, 0, 0, 0, 0}},
        {0x1.fffffffp-127, false, {0x00, 0x80, 0x00, 0x00, 0, 0, 0, 0}},
        {0x1.8p-149, false, {0x00, 0x00, 0x00, 0x02, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 8> b;
        std::memcpy(b.data(), &c.value, 8);
        pack_target_float(b, c.as_double);
        EXPECT_EQ(b, c.bytes) << c.value << " double=" << c.as_double;
    }
}

}  // namespace

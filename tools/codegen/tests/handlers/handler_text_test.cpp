// The texts handlers build for cases the C front end reaches only on some
// configurations: global block moves, compares of fields with constants,
// 32-bit immediates and the register choices of 4-byte moves.
#include <gtest/gtest.h>

#include <string>

#include "tools/codegen/code_state.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/template_handlers.h"

namespace {

struct Fixture {
    CodeNode node, left, right;
    Fixture() {
        node.desc.aux = &left;
        node.desc.right = &right;
        opt = GenOptions{};
        opt.no_optimizer = 1;
    }
};

std::string text_of(std::optional<std::string> t) { return t ? *t : std::string("<none>"); }

TEST(HandlerText, GlobalBlockMoveCounters) {
    struct Case {
        int size;
        const char* count;  // the counter set-up and push
        const char* step;   // the counter step on the stack
        const char* pop;
    } cases[] = {
        {300, "Mab #I150; pshb", "; dec I0,s; bne T", "; pulb"},
        {600, "Md #II300; pshd", "; decw I0,s; bne T", "; puld"},
        {40, "Maa #I40", "; dbne Ia,T", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Fixture f;
        opt.processor = 3;
        f.node.desc.size = c.size;
        f.left.loc.addr_class = kClassY;
        f.right.loc.addr_class = kClassX;
        f.left.loc.space = kSpGpage;
        f.right.loc.space = kSpGpage;
        unsigned free = kRegD | kRegX | kRegY;
        TemplateEntry row;
        std::string t = text_of(block_move_handler(&f.node, free, row, &free));
        EXPECT_NE(t.find(c.count), std::string::npos) << t;
        EXPECT_NE(t.find(c.step), std::string::npos) << t;
        if (*c.pop) {
            EXPECT_NE(t.find(c.pop), std::string::npos) << t;
        }
        EXPECT_NE(t.find(" Igld"), std::string::npos) << t;
        EXPECT_NE(t.find(" Igst"), std::string::npos) << t;
    }
}

TEST(HandlerText, FieldCompares) {
    struct Case {
        TypeWord type;
        int32_t value;
        const char* text;
    } cases[] = {
        // A 3-bit char field at bit 1 against 0: bitb with the field mask.
        {static_cast<TypeWord>(13 | (1 << 4) | (3 << 10)), 0, "Mab BL;N2b #14I"},
        // A whole byte at bit 0 against 0: the load alone sets the flags.
        {static_cast<TypeWord>(13 | (0 << 4) | (8 << 10)), 0, "Mab BL"},
        // Against 3: masked and compared with the shifted constant.
        {static_cast<TypeWord>(13 | (1 << 4) | (3 << 10)), 3, "Mab BL;N1b #14I;Xb #6I"},
        // A constant with bits outside the field: a 16-bit compare that fails.
        {static_cast<TypeWord>(13 | (1 << 4) | (3 << 10)), 9, "Mab BL;N1b #14I;Qa;F2d #18II"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.left.loc.type = c.type;
        f.left.loc.level = 1;
        f.right.loc.offset = c.value;
        TemplateEntry row;
        unsigned free = kRegD | kRegX | kRegY;
        EXPECT_EQ(text_of(bitfield_compare_handler(&f.node, free, row, &free)), c.text);
    }
}

TEST(HandlerText, LongImmediatesAndCompares) {
    Fixture f;
    opt.processor = 2;
    f.right.desc.type = f.right.loc.type = kTypeULong;
    f.right.loc.offset = 0x34567;
    TemplateEntry eq{0x48, 0x27, 0x88, 15, ""};
    unsigned free = kRegD | kRegX | kRegY;
    EXPECT_EQ(text_of(compare_long_immediate_handler(&f.node, free, eq, &free)), "Z2x #-31385II; bne T;Xa #13I");
    TemplateEntry order{0x48, 0x27, 0x90, 15, ""};
    EXPECT_EQ(text_of(compare_long_immediate_handler(&f.node, free, order, &free)), "YF2d #-31385II;Y sbca #13I");
    // A push of the immediate 0: four zero bytes, no X needed.
    f.right.loc.offset = 0;
    TemplateEntry push{0x18, 0x27, 0x80, 14, ""};
    free = kRegD;
    EXPECT_EQ(text_of(load_long_immediate_handler(&f.node, free, push, &free)), "Qa;Qb;Pd;Pd");
    // Without D free nothing is loaded: the caller tries another order.
    free = kRegX | kRegY;
    EXPECT_EQ(text_of(load_long_immediate_handler(&f.node, free, push, &free)), "<none>");
}

TEST(HandlerText, FourByteMoveRegisters) {
    struct Case {
        unsigned free;
        const char* text;
    } cases[] = {
        {kRegD | kRegX, "SMd UR;Cd UL;Md R;Cd L"},
        {kRegX, "SMx UR;Cx UL;Mx R;Cx L"},
        {kRegY, "SMy UR;Cy UL;My R;Cy L"},
        {0, "Pd;SMd UR;Cd UL;Md R;Cd L;Gd"},
    };
    for (const Case& c : cases) {
        Fixture f;
        TemplateEntry row;
        unsigned free = c.free;
        EXPECT_EQ(text_of(long_move_handler(&f.node, c.free, row, &free)), c.text);
    }
}

}  // namespace

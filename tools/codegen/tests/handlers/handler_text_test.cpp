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

TEST(HandlerText, AddConstant) {
    struct Case {
        const char* what;
        int processor;
        int level;       // 1: the int in memory; 0: in the register of `cls`
        int cls;
        uint16_t attr;   // 0x4000: reached by global addressing
        const char* op;  // the row's argument: "+" or "-"
        int32_t value;
        unsigned free;
        const char* text;
        int right_class;  // the class the constant takes for lea (0: unchanged)
    } cases[] = {
        {"S12X memory plus 1: incw", 3, 1, 0, 0, "+", 1, kRegD | kRegX | kRegY, "F3wI L", 0},
        {"S12X memory minus 1: decw", 3, 1, 0, 0, "-", 1, kRegD | kRegX | kRegY, "F4wI L", 0},
        {"HCS12 memory plus 1 with Y free: ldy, iny, sty", 2, 1, 0, 0, "+", 1, kRegD | kRegX | kRegY,
         "My L; iny;Cy L", 0},
        {"HCS12 memory plus 1 with only D free: ldd, addd, std", 2, 1, 0, 0, "+", 1, kRegD, "Md L;F1d R;Cd L", 0},
        {"memory plus 300 with D and X free: outside lea's byte offsets, through D", 2, 1, 0, 0, "+", 300,
         kRegD | kRegX, "Md L;F1d R;Cd L", 0},
        {"memory plus 5 with only X free: leax 5,x", 2, 1, 0, 0, "+", 5, kRegX, "Mx L; Ax R;Cx L", kClassX},
        {"memory minus 1 with Y free: dey", 2, 1, 0, 0, "-", 1, kRegY, "My L; dey;Cy L", 0},
        {"global memory plus 1 on the S12X: global load and store, no incw", 3, 1, 0, 0x4000, "+", 1,
         kRegD | kRegX | kRegY, " gldy L; iny; gsty L", 0},
        {"no register free for memory: no text", 2, 1, 0, 0, "+", 7, 0, "<none>", 0},
        {"D plus a constant: addd", 2, 0, kClassD, 0, "+", 40, kRegX, "F1d R", 0},
        {"X plus 1: inx", 2, 0, kClassX, 0, "+", 1, 0, " inL", 0},
        {"Y minus 1: dey", 2, 0, kClassY, 0, "-", 1, 0, " deL", 0},
        {"Y minus 6: lea of -6 on Y", 2, 0, kClassY, 0, "-", 6, 0, "AL R", kClassY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        opt.processor = static_cast<uint8_t>(c.processor);
        f.left.loc.level = static_cast<uint8_t>(c.level);
        f.left.loc.addr_class = static_cast<uint8_t>(c.cls);
        f.left.loc.attr = c.attr;
        f.left.loc.type = 3;
        f.right.loc.offset = c.value;
        TemplateEntry row{0x85, 0x0F, 0x80, 10, c.op};
        unsigned free = c.free;
        EXPECT_EQ(text_of(add_constant_handler(&f.node, c.free, row, &free)), c.text);
        if (c.right_class) {
            // The constant became the indexed operand value,r that lea adds.
            EXPECT_EQ(f.right.loc.addr_class, c.right_class);
            EXPECT_EQ(f.right.loc.level, 1);
            EXPECT_EQ(f.right.loc.offset, *c.op == '-' ? -c.value : c.value);
        }
    }
}

TEST(HandlerText, MultiplyByConstant) {
    struct Case {
        int32_t value;
        unsigned free;
        const char* text;
    } cases[] = {
        {0, kRegD, "Qa;Qb"},
        {10, kRegD | kRegY, "My R; emul"},
        // Y busy: shifts and one addition of the pushed copy (x10 = (x4 + x) * 2).
        {10, kRegD | kRegX, "D4d;Pd;D4d;D4d;F1dGG"},
        {3, kRegD, "Pd;D4d;F1dGG"},
        {7, kRegD, "Pd;D4d;D4d;D4d;F2dGG"},
        {15, kRegD, "Pd;D4d;D4d;D4d;D4d;F2dGG"},
        // x11 has no short form: Y is kept in X around emul, or pushed.
        {11, kRegD | kRegX, " tfr y,x;My R; emul; tfr x,y"},
        {11, kRegD, "Py;My R; emul;Gy"},
        // Only the low 16 bits of the constant count.
        {0x1000A, kRegD | kRegX, "D4d;Pd;D4d;D4d;F1dGG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Fixture f;
        f.left.loc.addr_class = kClassD;
        f.right.loc.offset = c.value;
        TemplateEntry row{0x45, 0x0F, 0x80, 11, ""};
        unsigned free = c.free;
        EXPECT_EQ(text_of(multiply_constant_handler(&f.node, c.free, row, &free)), c.text);
    }
}

}  // namespace

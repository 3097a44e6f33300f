// The expression parser with its conversions, folding and rewrites, seen as
// the trees it builds for short expressions over a few known variables.
#include <cmath>
#include <random>

#include "tools/parser/conversions.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/folding.h"
#include "tools/parser/ir_format.h"
#include "tools/parser/ir_writer_tree.h"
#include "tools/parser/operators.h"
#include "tools/parser/testing/ir_reader.h"
#include "test_support.h"

using parser_test::InProcess;

namespace {

// Parses short expressions in process and compares the resulting trees, as text, with the expected
// ones. Unit feeds the source to the parser and declares the variables the expressions use; show
// then turns a tree into prefix text, with op_name giving the operator's sign. Unary and binary *
// and & share a sign and differ in the number of operands shown. The parser works on shared tables
// that Unit clears on the way in and out, so a tree must not be used after its Unit is gone.
const char* op_name(int op) {
    switch (op) {
    case EOP_COMMA: return ",";
    case EOP_CONDITIONAL: return "?:";
    case EOP_POST_INC: return "post++";
    case EOP_POST_DEC: return "post--";
    case EOP_ARGUMENT: return "arg";
    case EOP_CONVERT: return "cast";
    case EOP_CALL: return "call";
    case EOP_NEGATE: return "neg";
    case EOP_INDIRECT: return "*";
    case EOP_ADDRESS: return "&";
    case EOP_NOT: return "!";
    case EOP_COMPLEMENT: return "~";
    case EOP_DIV: return "/";
    case EOP_MOD: return "%";
    case EOP_SHL: return "<<";
    case EOP_SHR: return ">>";
    case EOP_XOR: return "^";
    case EOP_OR: return "|";
    case EOP_LT: return "<";
    case EOP_GE: return ">=";
    case EOP_GT: return ">";
    case EOP_LE: return "<=";
    case EOP_EQ: return "==";
    case EOP_NE: return "!=";
    case EOP_ADD_ASSIGN: return "+=";
    case EOP_SUB_ASSIGN: return "-=";
    case EOP_MUL_ASSIGN: return "*=";
    case EOP_DIV_ASSIGN: return "/=";
    case EOP_MOD_ASSIGN: return "%=";
    case EOP_SHL_ASSIGN: return "<<=";
    case EOP_SHR_ASSIGN: return ">>=";
    case EOP_AND_ASSIGN: return "&=";
    case EOP_XOR_ASSIGN: return "^=";
    case EOP_OR_ASSIGN: return "|=";
    case EOP_ANDAND: return "&&";
    case EOP_OROR: return "||";
    case EOP_ASSIGN: return "=";
    case EOP_ADD: return "+";
    case EOP_SUB: return "-";
    case EOP_MUL: return "*";
    case EOP_AND: return "&";
    default: return "?";
    }
}

// A compact picture of a tree: symbols by name (& for an address), constants
// by value, reals with a trailing r, operators in prefix form.
std::string show(const ExprNode* e) {
    if (!e) return "null";
    if (e->op == EOP_LEAF) {
        // A leaf with LEAF_MEMORY stands for the stored value, one without it for the address. A
        // negative offset still gets the plus, as in &ga+-4.
        if (e->u.leaf & LEAF_SYMBOL) {
            std::string name(symbol_name(e->u.symbol));
            if (e->u.value) name += "+" + std::to_string(e->u.value);
            return (e->u.leaf & LEAF_MEMORY) ? name : "&" + name;
        }
        if (is_real_constant(e)) {
            char text[32];
            std::snprintf(text, sizeof text, "%gr", real_constant_value(e));
            return text;
        }
        if (e->u.leaf & LEAF_LITERAL) return "\"" + e->u.literal->bytes + "\"";
        // Memory at a fixed address has no symbol: *(int *)0x10 shows as [16].
        if (e->u.leaf & LEAF_MEMORY) return "[" + std::to_string(e->u.value) + "]";
        return std::to_string(e->u.value);
    }
    std::string text = std::string("(") + op_name(e->op);
    // Absent operands are skipped, so a unary operator shows one operand and ?: shows three.
    for (const ExprNode* operand : {e->u.left, e->u.middle, e->u.right})
        if (operand) text += " " + show(operand);
    return text + ")";
}

// A unit with file-level variables of several types and a function.
struct Unit {
    explicit Unit(const std::string& text, void (*configure)(ParserSettings&) = nullptr)
        : in(text, configure) {
        // What an earlier test left in the tables has to go before the first add installs into
        // them.
        reset_symbols();
        reset_types();
        reset_expressions();
        add("x", basic_type(TK_INT));
        add("y", basic_type(TK_INT));
        add("z", basic_type(TK_INT));
        add("u", basic_type(TK_UINT));
        add("c", basic_type(TK_UCHAR));
        add("l", basic_type(TK_LONG));
        add("d", basic_type(TK_DOUBLE));
        add("p", pointer_to(basic_type(TK_INT), 0));
        TypeNode* ints = new_type_node(TK_ARRAY, basic_type(TK_INT));
        // Ten elements. ga and gc differ in element size, which shows whether an index is scaled:
        // for ga by 2, for gc not at all.
        ints->info = 10;
        add("ga", ints);
        TypeNode* chars = new_type_node(TK_ARRAY, basic_type(TK_CHAR));
        chars->info = 10;
        add("gc", chars);
        add("q", pointer_to(basic_type(TK_INT), 0));
        add("v", basic_type(TK_INT))->space = SPACE_VOLATILE;
        add("r", basic_type(TK_INT))->storage = STORAGE_REGISTER;
        TypeNode* record = new_type_node(TK_STRUCT, nullptr);
        TypeNode* field = new_type_node(TK_BITFIELD_INT, nullptr);
        field->info = 3u << 8;  // bits 0..2
        SymbolNode* member = nullptr;
        member = install_symbol(member, intern_name("b"), STORAGE_MEMBER, field);
        record->members = member;
        record->size = 2;
        add("s", record);
        add("k", basic_type(TK_INT))->space = SPACE_CONST;
        TypeNode* f = new_type_node(TK_FUNCTION, basic_type(TK_INT));
        add("f", f)->space = SPACE_FUNCTION;
    }
    // Nodes point to symbols and types, and symbols to types, so they are released in that order.
    // The in member is destroyed after this body has run.
    ~Unit() {
        release_expr_nodes();
        reset_symbols();
        reset_types();
    }
    SymbolNode* add(const char* name, TypeNode* type) {
        SymbolNode* s = install_symbol(scopes.identifiers, intern_name(name), STORAGE_NONE, type);
        s->flags |= SYM_DECLARED;
        return s;
    }
    // Reads one expression and leaves the token that ends it unread; a caller with several
    // expressions passes the ';' with next_token.
    ExprNode* parse() { return parse_expression(false); }
    std::string messages() { return in.messages(); }
    InProcess in;
};

struct Case {
    const char* text;
    const char* tree;
};

// Each text gets a fresh Unit, so a flag set on a symbol by one case does not reach the next. A
// case with the right tree still fails if a message was reported.
void expect_trees(std::initializer_list<Case> cases, void (*configure)(ParserSettings&) = nullptr) {
    for (const Case& c : cases) {
        Unit unit(c.text, configure);
        ExprNode* e = unit.parse();
        EXPECT_EQ(show(e), c.tree) << c.text;
        EXPECT_EQ(unit.messages(), "") << c.text;
    }
}

// The trees also show rewrites: a product moves in front of a plain variable, a tested value
// becomes != 0, and a constant before a comma is dropped where a call is kept for its effects.
TEST(Expressions, GroupingAndPrecedence) {
    expect_trees({
        {"x - y - z", "(- (- x y) z)"},
        {"x = y = z", "(= x (= y z))"},
        {"x ? y : z ? x : y", "(?: (!= x 0) y (?: (!= z 0) x y))"},
        {"x + y * z << 1", "(<< (+ (* y z) x) 1)"},
        {"x < y == y > z", "(== (< x y) (> y z))"},
        {"x | y & z ^ x", "(| (^ (& y z) x) x)"},
        {"(f(), x)", "(, (call &f) x)"},
        {"(1, x)", "x"},
    });
}

TEST(Expressions, ConstantsAndTheirTypes) {
    struct TypeCase {
        const char* text;
        // The 32-bit pattern read as a signed number: 0x80000000L is an unsigned long and still
        // compares as INT32_MIN.
        int32_t value;
        unsigned kind;
    };
    // Results wrap at the width of their type: 0x7FFF + 1 is 32768, which as a 16-bit int is
    // -32768. A variable operand does not prevent folding when its range decides the result: c is
    // at most 255, so c == 300 is 0, and x | 4 has bit 2 set, so it cannot equal 0.
    const TypeCase cases[] = {
        {"-32768", -32768, TK_INT},        {"-2147483648", INT32_MIN, TK_LONG},
        {"32768", 32768, TK_LONG},         {"0x80000000L", INT32_MIN, TK_ULONG},
        {"0x7FFF + 1", -32768, TK_INT},    {"65535u + 1", 0, TK_UINT},
        {"(char)300", 44, TK_CHAR},        {"(unsigned char)-1", 255, TK_UCHAR},
        {"(int)1.9", 1, TK_INT},           {"(int)-1.9", -1, TK_INT},
        {"sizeof(long)", 4, TK_UINT},      {"sizeof x", 2, TK_UINT},
        {"~0", -1, TK_INT},                {"!5", 0, TK_INT},
        {"-1 < 1u", 0, TK_INT},            {"(long)-1 >> 1", -1, TK_LONG},
        {"-1u >> 1", 0x7FFF, TK_UINT},     {"1 - 1", 0, TK_INT},
        {"x - x", 0, TK_INT},              {"x & ~x", 0, TK_INT},
        {"c < 0", 0, TK_INT},              {"c >= 0", 1, TK_INT},
        {"c > 255", 0, TK_INT},            {"c == 300", 0, TK_INT},
        {"(x | 4) == 0", 0, TK_INT},       {"x < y && x > y", 0, TK_INT},
        {"(x ? 3 : 4) == 5", 0, TK_INT},   {"x && 0", 0, TK_INT},
        {"(x ? 0 : 0) != 0", 0, TK_INT},   {"(x ? 3 : 3) == 3", 1, TK_INT},
        {"(x ? 2 : 2) != 3", 1, TK_INT},   {"!(x ? 0 : 0)", 1, TK_INT},
    };
    for (const TypeCase& c : cases) {
        Unit unit(c.text);
        ExprNode* e = unit.parse();
        // The value and kind below are meant for an integer constant, so a tree that did not fold
        // ends the test here.
        ASSERT_TRUE(is_int_constant(e)) << c.text << " gives " << show(e);
        EXPECT_EQ(e->u.value, c.value) << c.text;
        EXPECT_EQ(e->type->kind, c.kind) << c.text;
    }
}

// An operand met with itself folds for integers; a floating NaN or infinity
// makes d - d and d / d NaN and d == d false, so those stay computed.
TEST(Expressions, SelfOperandsFoldForIntegersOnly) {
    expect_trees({
        {"x / x", "1"},
        {"x == x", "1"},
        {"x != x", "0"},
        {"d - d", "(- d d)"},
        {"d / d", "(/ d d)"},
        {"d == d", "(== d d)"},
        {"d != d", "(!= d d)"},
        {"d <= d", "(<= d d)"},
        {"d < d", "(< d d)"},
    });
}

// 0 - x is -x and 0 / x is 0 for integers only: for a real x = +0, 0 - x
// is +0 where -x is -0, and 0 / x is a NaN for a zero or NaN x and -0 for a
// negative one.
TEST(Expressions, ZeroLeftOperandFoldsForIntegersOnly) {
    expect_trees({
        {"0 / x", "0"},
        {"0 - d", "(- 0 d)"},
        {"0 / d", "(/ 0 d)"},
        {"0L - d", "(- 0 d)"},
    });
}

// An unsigned division by a power of two becomes a shift, a signed one stays: -1 / 4 is 0, but -1
// >> 2 is -1. A call times 0 keeps the call in front of a comma, since its effects must still
// happen. The constant moves to the right, where it can join another: (x + 1) + 2 becomes x + 3.
TEST(Expressions, ArithmeticRewrites) {
    // Constants are carried across operators: (x + 3) * 5 gives x * 5 + 15, and 10 - (x - 3) gives
    // 13 - x. Masks go where the range makes them useless: c >> 4 is at most 15, so & 0x0F is
    // dropped. In (u & 0xFF00) >> 4 the mask is shifted too and becomes 0x0FF0 = 4080. (c * 6) / 3
    // can be joined because 255 * 6 = 1530 fits an int.
    expect_trees({
        {"1 + x", "(+ x 1)"},
        {"x * 8", "(<< x 3)"},
        {"u / 4", "(>> u 2)"},
        {"u % 4", "(& u 3)"},
        {"x / 4", "(/ x 4)"},
        {"x / -1", "(neg x)"},
        {"u / -1", "(/ u -1)"},
        {"x * -1", "(neg x)"},
        {"x ^ -1", "(~ x)"},
        {"(x + 1) + 2", "(+ x 3)"},
        {"(x + 3) - 3", "x"},
        {"(x - 1) + 3", "(+ x 2)"},
        {"(x << 2) << 3", "(<< x 5)"},
        {"(x * 3) * 5", "(* x 15)"},
        {"(x / 3) / 5", "(/ x 15)"},
        {"(c * 6) / 3", "(* c 2)"},
        {"x * 0", "0"},
        {"f() * 0", "(, (call &f) 0)"},
        {"f() & 0", "(, (call &f) 0)"},
        {"x + x", "(<< x 1)"},
        {"x / 0", "(/ x 0)"},
        {"0 - x", "(neg x)"},
        // A negation that replaces a subtraction negates in the result type.
        {"0L - u", "(neg (cast u))"},
        {"0L - c", "(neg (cast c))"},
        {"(5L - u) - 5", "(neg (cast u))"},
        {"3L - (3L + u)", "(neg (cast u))"},
        {"3L - (u - -3L)", "(neg (cast u))"},
        {"-u / -u", "1"},
        {"-u / -(u + 1)", "(/ (neg u) (neg (+ u 1)))"},
        {"-x / -y", "(/ x y)"},
        {"-u * -l", "(* (neg u) (neg l))"},
        {"-(unsigned char)(x - y)", "(cast (neg (- x y)))"},
        {"(x + 1L) << 4", "(+ (<< (cast x) 4) 16)"},
        {"-(-x)", "x"},
        {"-(x - y)", "(- y x)"},
        {"1.5 * 2", "3r"},
        {"x * y + x * z", "(* (+ y z) x)"},
        {"(x & y) | (x & z)", "(& (| y z) x)"},
        {"(x << 2) | (y << 2)", "(<< (| x y) 2)"},
        {"~x & ~y", "(~ (| x y))"},
        {"(-x) - (-y)", "(- y x)"},
        {"(c >> 4) & 0x0F", "(>> c 4)"},
        {"(u >> 12) & 0x10", "0"},
        {"(x >> 4) & 0x0FFF", "(>> (cast x) 4)"},
        {"(x >> 4) & 0x0F", "(cast (& (>> (cast x) 4) 15))"},
        {"(u >> 2) & 0x3", "(cast (& (>> (cast u) 2) 3))"},
        {"(x >> 4) & 0xFF", "(& (>> x 4) 255)"},
        {"(x >> 8) & 0x0F", "(& (>> x 8) 15)"},
        {"(v >> 4) & 0x0F", "(& (>> v 4) 15)"},
        {"(u & 0xFFF0) >> 4", "(>> u 4)"},
        {"(u & 0xFF00) >> 4", "(& (>> u 4) 4080)"},
        {"10 - (x + 3)", "(- 7 x)"},
        {"10 - (10 - x)", "x"},
        {"10 - (x - 3)", "(- 13 x)"},
        {"(x + 1) + y", "(+ (+ x y) 1)"},
        {"(x + 3) * 5", "(+ (* x 5) 15)"},
        {"(x - 3) << 2", "(- (<< x 2) 12)"},
    });
}

// Reassociation stops where an intermediate value could overflow.
TEST(Expressions, ReassociationKeepsOverflowingForms) {
    // With x = 10000, x * 4 wraps from 40000 to -25536 and half of that is -12768, where x * 2
    // would give 20000. Likewise 300 * 300 = 90000 is no 16-bit divisor, 70000 * 70000 does not
    // fit 32 bits, and a joined shift by 18 would exceed the width.
    expect_trees({
        {"(x * 4) / 2", "(/ (<< x 2) 2)"},
        {"(x / 300) / 300", "(/ (/ x 300) 300)"},
        {"(x << 10) << 8", "(<< (<< x 10) 8)"},
        {"(x * 6) / 3", "(/ (* x 6) 3)"},
        {"(l / 70000) / 70000", "(/ (/ l 70000) 70000)"},
    });
}

// Side effects set the limits. (x < y) & (y < z) may become &&, but with a call on the right it
// keeps &, since && could skip the call. A comparison decided by range still evaluates f() in
// front of a comma, and v == v stays because v is volatile.
TEST(Expressions, TestsAndComparisons) {
    // The trailing || 0 makes the left side a test, where ((x & 0x20) >> 5) == 1 asks for bit 5
    // alone and becomes (x & 32) != 0.
    expect_trees({
        {"x < y || x == y", "(<= x y)"},
        {"x <= y && x >= y", "(== x y)"},
        {"1 && x", "(!= x 0)"},
        {"f() && 0", "(&& (!= (call &f) 0) 0)"},
        {"!p", "(== p 0)"},
        {"((x & 0x20) >> 5) == 1 || 0", "(!= (& x 32) 0)"},
        {"(x ? 3 : 4) == 3", "(!= x 0)"},
        {"(f() | 4) == 0", "(, (| (call &f) 4) 0)"},
        {"3 < x", "(> x 3)"},
        {"((x < y) & (y < z)) || 0", "(&& (< x y) (< y z))"},
        {"((x < y) & (f() < z)) || 0", "(!= (& (< x y) (< (call &f) z)) 0)"},
        {"!(x ? 1 : 0)", "(== x 0)"},
        {"(f() ? 0 : 0) == 0", "(, (!= (call &f) 0) 1)"},
        {"(f() ? 5 : 5) != 5", "(, (!= (call &f) 0) 0)"},
        {"(unsigned char)f() == 300", "(, (cast (call &f)) 0)"},
        {"v == v", "(== v v)"},
    });
}

TEST(Expressions, ConversionEdges) {
    // The low byte of a sum depends on the low bytes alone, so (char)(x + y) shows no cast; a
    // right shift brings higher bits down and keeps it. 0x300 has no bit in the low byte, hence 0.
    expect_trees({
        {"(char)(x + y)", "(+ x y)"},
        {"(char)(x >> 2)", "(cast (>> x 2))"},
        {"(unsigned char)(x & 0x300)", "0"},
        {"(float)1", "1r"},
    });
    {
        Unit unit("(char *)0x40");
        ExprNode* e = unit.parse();
        ASSERT_TRUE(is_int_or_pointer_constant(e));
        EXPECT_EQ(e->type->info & SPACE_SIZE, SPACE_TINY);
    }
    {
        // With cc set the value is kept; without it (char)300 folds to 300 - 256 = 44, as
        // ConstantsAndTheirTypes expects.
        Unit unit("(char)300", [](ParserSettings& s) { s.cc = 1; });
        EXPECT_EQ(unit.parse()->u.value, 300);
    }
    {
        Unit unit("(char)300.0");
        ExprNode* e = unit.parse();
        EXPECT_EQ(e->u.value, 300);
        EXPECT_EQ(e->type->kind, TK_CHAR);
    }
    struct ErrorCase {
        const char* text;
        const char* message;
    };
    const ErrorCase errors[] = {
        {"(@near char *)(@far char *)0x12345L", "invalid narrow pointer cast"},
        {"(float)p", "invalid cast operand"},
        {"(struct T)x", "invalid cast type"},
        {"(int)5e9", "float value too large for integer cast"},
    };
    for (const ErrorCase& c : errors) {
        // At level 0 warnings are silent, so level 1 lets a message given as a warning be found
        // too.
        Unit unit(c.text, [](ParserSettings& s) { s.warning_level = 1; });
        // Has to run before the parse, which meets @near and @far in the first case.
        install_space_modifiers();
        unit.parse();
        EXPECT_NE(unit.messages().find(c.message), std::string::npos) << c.text << ": " << unit.messages();
    }
}

// Comparisons are made as C makes them, with or without -sa: -1 meets an
// unsigned int as its largest value, a long holds every unsigned int. What
// the operand's range leaves open keeps its operands' types telling how it is
// made: a signed operand that a wider unsigned type compares is converted,
// and a long constant within a 16-bit operand's range takes its type.
TEST(Expressions, ComparisonsUseTheCommonType) {
    struct TypedCase {
        const char* text;
        const char* tree;
        unsigned right_kind;  // kind of the right operand, 0 when not checked
    };
    // -1 < 1u compares 65535 with 1 and gives 0, while -1L < 1u is made in long and gives 1. u <=
    // -1 holds for the whole range of u and folds, but u < -1 fails for 65535 and stays. Constants
    // print as signed 32-bit numbers, so 0x80000000UL appears as -2147483648.
    const TypedCase cases[] = {
        {"-1 < 1u", "0", 0},
        {"-1L < 1u", "1", 0},
        {"0xFFFFu == -1", "1", 0},
        {"c < 0", "0", 0},
        {"u < -1", "(< u -1)", TK_INT},
        {"u <= -1", "1", 0},
        {"u > -1", "0", 0},
        {"x < 40000u", "(< x 40000)", TK_UINT},
        {"x < 40000UL", "(< (cast x) 40000)", TK_ULONG},
        {"x < 100UL", "(< x 100)", TK_UINT},
        {"c < 100UL", "(< c 100)", TK_INT},
        {"l < 0x80000000UL", "(< l -2147483648)", TK_ULONG},
        {"u < 32768", "(< u 32768)", TK_UINT},
        {"u >= 65535L", "(>= u 65535)", TK_UINT},
        {"(x ? 65535u : 0u) == -1", "(!= x 0)", 0},
    };
    void (*strict)(ParserSettings&) = [](ParserSettings& s) { s.sa = 1; };
    // The cast gives both list elements one type; with a bare nullptr the list's type could not be
    // deduced.
    for (auto configure : {strict, static_cast<void (*)(ParserSettings&)>(nullptr)}) {
        for (const TypedCase& c : cases) {
            Unit unit(c.text, configure);
            ExprNode* e = unit.parse();
            EXPECT_EQ(show(e), c.tree) << c.text;
            if (c.right_kind && e->op != EOP_LEAF) {
                EXPECT_EQ(e->u.right->type->kind, c.right_kind) << c.text;
            }
        }
    }
}

// An int has 2 bytes: p + 1 adds 2, p[3] adds 6, (int *)0x100 + 1 is 258, and p - q is halved by a
// shift. In &ga[x + 1] the constant 1 * 2 joins the symbol's offset and x is scaled separately.
// (char *)0x12345 keeps the low 16 bits, 0x2345 = 9029.
TEST(Expressions, UnaryAndPointerForms) {
    expect_trees({
        {"*&x", "x"},
        {"&*p", "p"},
        {"*(int *)0x10", "[16]"},
        {"*(const int *)0x10", "(* 16)"},
        {"-c", "(cast (neg c))"},
        {"p + 1", "(+ p 2)"},
        {"p - q", "(>> (- p q) 1)"},
        {"p[3]", "(* (+ p 6))"},
        {"(int *)0x100 + 1", "258"},
        {"&ga[x + 1]", "(+ &ga+2 (<< x 1))"},
        {"&ga[x - 2]", "(+ &ga+-4 (<< x 1))"},
        {"&gc[c]", "(+ &gc c)"},
        {"(long)&ga + 3", "(cast &ga+3)"},
        {"(char *)0x12345", "9029"},
    });
}

// An assignment takes the compound form when x is the left operand or can be moved there, so x = y
// - x stays. For an unsigned u, -1 means 65535 and u /= -1 is no negation; -1UL makes x /= -1UL an
// unsigned division in the same way. x = y = 0 is split into two stores of the constant, and v = v
// stays as an access to a volatile.
TEST(Expressions, AssignmentRewrites) {
    expect_trees({
        {"x = x + 1", "(+= x 1)"},
        {"x = 1 + x", "(+= x 1)"},
        {"x = x - y", "(-= x y)"},
        {"x = y - x", "(= x (- y x))"},
        {"x *= 8", "(<<= x 3)"},
        {"u /= 8", "(>>= u 3)"},
        {"x /= 8", "(/= x 8)"},
        {"u %= 8", "(&= u 7)"},
        {"x *= 0", "(= x 0)"},
        {"x += 0", "x"},
        {"x %= 1", "(= x 0)"},
        {"x *= -1", "(= x (neg x))"},
        {"x /= -1", "(= x (neg x))"},
        {"u /= -1", "(/= u -1)"},
        {"x /= -1UL", "(/= x -1)"},
        {"x |= -1", "(= x -1)"},
        {"x -= x", "(= x 0)"},
        {"x /= x", "(= x 1)"},
        {"d -= d", "(-= d d)"},
        {"d /= d", "(/= d d)"},
        {"d = d - d", "(-= d d)"},
        {"x += x", "(<<= x 1)"},
        {"v = v", "(= v v)"},
        {"x = y = 0", "(, (= y 0) (= x 0))"},
        {"p = p + 1", "(+= p 2)"},
        {"x++", "(post++ x 1)"},
    });
}

// The trees are not looked at: the parser has to report the message and still return.
TEST(Expressions, DiagnosticsKeepParsing) {
    struct ErrorCase {
        const char* text;
        const char* message;
    };
    const ErrorCase cases[] = {
        {"5 = x", "invalid lvalue"},
        {"(int)x = 3", "invalid lvalue"},
        {"k = 1", "const assignment"},
        {"p * 2", "invalid pointer operation"},
        {"p += 1.5", "incompatible pointer operand"},
        {"p *= 2", "incompatible pointer operation"},
        {"d % 2.0", "invalid floating point operation"},
        {"~1.0", "invalid operand type"},
        {"&(x + y)", "invalid address expression"},
        {"x +", "missing expression"},
        {"(x", "missing )"},
        {"p(1)", "invalid function type"},
        {"x ? y", "missing :"},
        {"&r", "invalid address operand"},
        {"d %= 2", "invalid floating point operation"},
        {"!s", "invalid operand type"},
        {"&s.b", "invalid address type"},
    };
    for (const ErrorCase& c : cases) {
        Unit unit(c.text);
        unit.parse();
        EXPECT_NE(unit.messages().find(c.message), std::string::npos)
            << c.text << ": " << unit.messages();
    }
}

TEST(Expressions, LeavesOfLiteralsAndAddresses) {
    Unit unit("\"ab\" ; &x ; &s.b");
    ExprNode* text = unit.parse();
    // Compared for equality, so the other leaf flags must be clear; the same holds for the address
    // leaf below.
    EXPECT_EQ(text->u.leaf, LEAF_LITERAL);
    EXPECT_EQ(text->type->kind, TK_ARRAY);
    // Two characters and the terminating zero.
    EXPECT_EQ(text->type->info, 3u);
    next_token();
    ExprNode* address = unit.parse();
    EXPECT_EQ(address->u.leaf, LEAF_SYMBOL);
    EXPECT_TRUE(address->u.symbol->flags & SYM_UNTRACKED);
}

TEST(Expressions, SameExpressionAndNegation) {
    Unit unit("x + y ; y + x ; x - y ; y - x ; f() ; v ; x < y && z == x");
    std::vector<ExprNode*> e;
    for (int i = 0; i < 7; ++i) {
        e.push_back(unit.parse());
        next_token();
    }
    // Operands of + may be swapped, those of - may not. With true, a call and a volatile read do
    // not even match themselves, since a second evaluation may give another value; with false the
    // volatile read does.
    EXPECT_TRUE(same_expression(e[0], e[1], true));
    EXPECT_FALSE(same_expression(e[2], e[3], true));
    EXPECT_FALSE(same_expression(e[4], e[4], true));
    EXPECT_FALSE(same_expression(e[5], e[5], true));
    EXPECT_TRUE(same_expression(e[5], e[5], false));
    // Negation swaps && for || and inverts both comparisons: x < y becomes x >= y, and z == x
    // becomes z != x.
    EXPECT_EQ(show(negate_condition(e[6])), "(|| (>= x y) (!= z x))");
}

TEST(Expressions, DeepNestingIsBounded) {
    // One message, and the rest of the statement is skipped.
    auto lines = [](const std::string& token, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += token + (i % 50 == 49 ? "\n" : " ");
        return text;
    };
    // The first two texts nest 5000 and 6000 deep; the third has 3000 operators in a row on one
    // level and must parse without a message.
    for (const std::string& text : {lines("(", 5000) + "1" + lines(")", 5000) + ";",
                                    lines("-", 3000) + lines("~", 3000) + "x;",
                                    lines("x +", 3000) + "x;"}) {
        Unit unit(text);
        unit.parse();
        std::string messages = unit.messages();
        size_t first = messages.find("expression too complex");
        if (text[0] == 'x') {
            EXPECT_EQ(messages, "");  // a long left-grouping chain is no nesting
            continue;
        }
        EXPECT_NE(first, std::string::npos);
        // The first line break is the last character, so exactly one message line was written.
        EXPECT_EQ(messages.find('\n'), messages.size() - 1) << messages;
        // The ';' itself is not skipped, so parsing can go on from the end of the statement.
        EXPECT_EQ(next_token().code, T_SEMICOLON);
    }
}

// Host folding has a defined result for every operand.
TEST(Folding, NeverTraps) {
    struct FoldCase {
        int op;
        int32_t left, right;
        IntWidth width;
        bool unsigned_left;
        int32_t result;
    };
    const FoldCase cases[] = {
        {68, INT32_MIN, -1, IntWidth::Int32, false, INT32_MIN},
        {69, INT32_MIN, -1, IntWidth::Int32, false, 0},
        {68, -32768, -1, IntWidth::Int16, false, -32768},
        {70, 1, 33, IntWidth::Int32, false, 2},
        {70, 1, 16, IntWidth::Int16, false, 0},
        {71, -1, 40, IntWidth::Int32, false, -1},
        {71, -1, 4, IntWidth::UInt16, true, 0x0FFF},
        {99, 0x10000, 0x10000, IntWidth::UInt32, true, 0},
        {97, 0x7FFF, 1, IntWidth::Int16, false, -32768},
        {68, 7, -2, IntWidth::Int16, false, -3},
        {69, -7, 2, IntWidth::Int16, false, -1},
    };
    for (const FoldCase& c : cases) {
        int32_t r = 0;
        // r counts after a true return; otherwise its initial 0 would pass in the rows that expect
        // 0.
        ASSERT_TRUE(fold_integer(c.op, c.left, c.right, c.width, c.unsigned_left, r));
        EXPECT_EQ(r, c.result) << c.op << " " << c.left << " " << c.right;
    }
    int32_t r = 0;
    // The operator code that folds 7 and -2 above refuses a right operand of 0 and returns false.
    EXPECT_FALSE(fold_integer(68, 1, 0, IntWidth::Int16, false, r));
    EXPECT_EQ(real_to_integer(std::nan("")), 0);
    // The low 32 bits remain: 5000000000 - 4294967296 = 705032704. C++ leaves the conversion of an
    // out-of-range real undefined, so real_to_integer needs fixed answers: here 0 for a NaN, -1
    // for 1e30 and 0 for -1e30.
    EXPECT_EQ(real_to_integer(5e9), int32_t(uint32_t(5000000000ull)));
    EXPECT_EQ(real_to_integer(-1.9), -1);
    EXPECT_EQ(real_to_integer(1e30), -1);
    EXPECT_EQ(real_to_integer(-1e30), 0);
}

}  // namespace

namespace {

// Random expressions over the unit's variables: whatever parses without an
// error must be written as a tree that the strict reader accepts.
std::string random_expression(std::mt19937& rng, int depth) {
    // The names must be ones that Unit declares and be used according to their types; otherwise
    // the text gives an error and the test skips it.
    static const char* kLeaves[] = {"x", "y", "u", "c", "l", "d", "p[1]", "*q", "3", "40000u",
                                    "70000L", "2.5", "0", "-1", "f()", "ga[x]", "gc[2]"};
    static const char* kBinary[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "<",
                                    "<=", ">", ">=", "==", "!=", "&&", "||", ","};
    static const char* kAssign[] = {"x =", "x +=", "x -=", "x *=", "x /=", "x %=", "x <<=",
                                    "x >>=", "x &=", "x |=", "x ^=", "u =", "u /=", "u %=",
                                    "c =", "l =", "d =", "d *="};
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    if (depth == 0 || pick(4) == 0) return kLeaves[pick(std::size(kLeaves))];
    std::string a = random_expression(rng, depth - 1);
    // Two of the seven draws fall to default, the binary operators. Operands stand in parentheses,
    // so an assignment can appear inside another operator.
    switch (pick(7)) {
    case 0: return std::string("-(") + a + ")";
    case 1: return std::string("!(") + a + ")";
    case 2: return "(" + a + ") ? (" + random_expression(rng, depth - 1) + ") : (" +
                   random_expression(rng, depth - 1) + ")";
    case 3: return std::string(kAssign[pick(std::size(kAssign))]) + " (" + a + ")";
    case 4: return "(long)(" + a + ")";
    default:
        return "(" + a + ") " + kBinary[pick(std::size(kBinary))] + " (" +
               random_expression(rng, depth - 1) + ")";
    }
}

TEST(Expressions, EveryParsedTreeIsWrittenReadably) {
    std::mt19937 rng(7);
    int written = 0;
    for (int i = 0; i < 600; ++i) {
        std::string text = random_expression(rng, 4);
        Unit unit(text + ";");
        ExprNode* e = unit.parse();
        ASSERT_NE(e, nullptr) << text;
        // Skipped before the capture starts, so no output is left open.
        if (!unit.messages().empty()) continue;  // an error such as a pointer operation
        // The tree needs a frame that the reader accepts: header, function start, code, function
        // end. The capture has to begin before the header is written.
        capture_ir_output();
        write_header();
        put_byte(ir::REC_FUNCTION);
        write_name_record("g", 0, 0x84);
        put_u16(0x0800);
        put_u32(0);
        // The same tree is written twice, as a statement and as the condition of a jump, so both
        // ways of writing it are tried.
        write_expression_statement(e);
        // The number is drawn before the condition that jumps to it, and write_jump_label then
        // places the label inside the function, so the jump has its target.
        uint16_t label = uint16_t(new_label_number());
        write_condition(e, label, false);
        write_jump_label(0, label, 0, false);
        put_byte(ir::REC_FUNCTION_END);
        std::string bytes = take_captured_ir();
        close_ir_output();
        IrReadResult r = read_intermediate(bytes);
        EXPECT_TRUE(r.ok) << text << ": " << r.error;
        EXPECT_EQ(unit.messages(), "") << text;
        ++written;
    }
    // Guards against a pass in which nearly all texts were skipped: more than half of the 600 must
    // be written and read back.
    EXPECT_GT(written, 300);
}

}  // namespace

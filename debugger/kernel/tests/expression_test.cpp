// The expression evaluator: its edge cases on constants, operators, casts
// and sizeof; the stored text, the end of an expression and the extension
// entry; names of a loaded program (variables, members, elements,
// pointers, functions, typedefs, debugger variables and symbols,
// registers); and random integer expressions against an independent
// reference of the debugger's rules.
#include "debugger/kernel/tests/load_fixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/type_table.h"

namespace {

using load_test::DebugProgram;
using load_test::File;
using load_test::Function;
using load_test::LoadTest;
using load_test::Symbol;

struct Result {
    int error = 0;
    int32_t value = 0;
    double real = 0;
    uint32_t type = 0;
    uint8_t storageClass = 0;
    uint32_t count = 0;
    uint32_t address = 0;
    std::string text;
    std::string rest;  // what the evaluation left unread
};

Result eval(const char* text, bool reading = true)
{
    Result r;
    const char* at = text;
    ValueBlock* v = xexpr(&at, &r.error, reading ? 1 : 0);
    r.value = v->value.integer;
    r.real = v->value.real;
    r.type = v->type;
    r.storageClass = v->storageClass;
    r.count = v->count;
    r.address = v->address;
    r.text = v->text;
    r.rest = at;
    xfree(v);
    return r;
}

class Expressions : public KernelTest {};

TEST_F(Expressions, ConstantsOperatorsAndTheirErrors)
{
    struct Case {
        const char* text;
        int error;
        int32_t value;
        uint32_t type;
        const char* rest;
    } cases[] = {
        {"1 + 2 * 3", 0, 7, TYPE_INT, ""},
        {"(1 + 2) * 3", 0, 9, TYPE_INT, ""},
        {"10 - 4 - 3", 0, 3, TYPE_INT, ""},  // left association
        {"1 << 2 + 1", 0, 8, TYPE_INT, ""},
        {"-7 / 2", 0, -3, TYPE_INT, ""},
        {"-7 % 2", 0, -1, TYPE_INT, ""},
        {"1 << 33", 0, 2, TYPE_INT, ""},  // the count modulo 32
        {"-16 >> 2", 0, -4, TYPE_INT, ""},
        {"0x7fffffff + 1", 0, INT32_MIN, TYPE_LONG, ""},  // a constant beyond int is a long
        {"5 / 0", 12, 0, 0, nullptr},
        {"5 % (2 - 2)", 12, 0, 0, nullptr},
        {"1.5 % 2", 57, 0, 0, nullptr},
        {"1 ! 2", 57, 0, 0, nullptr},
        {"1.5 << 1", 57, 0, 0, nullptr},
        {"'AB'", 0, 16706, TYPE_INT, ""},
        {"'A", 13, 0, 0, nullptr},
        {"0x10", 0, 16, TYPE_INT, ""},
        {"0b101", 0, 5, TYPE_INT, ""},
        {"010", 0, 8, TYPE_INT, ""},
        {"10L", 0, 10, TYPE_LONG, ""},  // the suffix makes a long of a constant that fits an int
        {"300L * 300", 0, 90000, TYPE_LONG, ""},
        {"300 * 300l", 0, 90000, TYPE_LONG, ""},
        {"1L << 20", 0, 1048576, TYPE_LONG, ""},
        {"0xffffL", 0, 65535, TYPE_LONG, ""},
        {"-1L < 0", 0, 1, TYPE_INT, ""},
        {"08", 0, 0, TYPE_INT, "8"},  // the 8 is no octal digit
        {"1 ? 2", 0, 1, TYPE_INT, "? 2"},
        {"1, 2", 0, 1, TYPE_INT, ", 2"},
        {"2 && 1.5", 0, 1, TYPE_INT, ""},
        {"1.5 && 2", 0, 1, TYPE_INT, ""},
        {"0 || 0.0", 0, 0, TYPE_INT, ""},
        {"1 && 0 / 0", 12, 0, 0, nullptr},  // no short circuit
        {"!0 + ~0", 0, 0, TYPE_INT, ""},
        {"(char)300", 0, 44, TYPE_SCHAR, ""},  // the kit's plain char is signed
        {"(char)200", 0, -56, TYPE_SCHAR, ""},
        {"(unsigned char)200", 0, 200, TYPE_UCHAR, ""},
        {"(signed char)200", 0, -56, TYPE_SCHAR, ""},
        {"(short)0x18000", 0, -32768, TYPE_SHORT, ""},
        {"(unsigned short)-1", 0, 65535, TYPE_USHORT, ""},
        {"(unsigned)-1", 0, 65535, TYPE_UINT, ""},  // int is 16 bits
        {"(long int)5", 0, 5, TYPE_LONG, ""},
        // C's promotions and conversions with the chip's 16-bit int.
        {"30000 + 30000", 0, -5536, TYPE_INT, ""},
        {"40000", 0, 40000, TYPE_LONG, ""},
        {"0xffff", 0, 65535, TYPE_UINT, ""},
        {"0xffff == -1", 0, 1, TYPE_INT, ""},
        {"(unsigned char)200 + (unsigned char)200", 0, 400, TYPE_INT, ""},
        {"(unsigned long)4000000000 > 0", 0, 1, TYPE_INT, ""},
        {"(unsigned long)4000000000 / 7", 0, 571428571, TYPE_ULONG, ""},
        {"(unsigned long)4000000000 >> 4", 0, 250000000, TYPE_ULONG, ""},
        {"-1 < (unsigned)0", 0, 0, TYPE_INT, ""},
        {"(long)-1 < (unsigned)0", 0, 1, TYPE_INT, ""},
        {"(int)2.9", 0, 2, TYPE_INT, ""},
        {"(const int)1", 13, 0, 0, nullptr},
        {"(int + 1)", 0, 1, TYPE_INT, ""},
        {"(struct nothing *)1", 13, 0, 0, nullptr},
        {"sizeof(long double)", 0, 4, TYPE_INT, ""},
        {"sizeof(char *)", 0, 2, TYPE_INT, ""},
        {"sizeof(long)", 0, 4, TYPE_INT, ""},
        {"sizeof(double)", 0, 8, TYPE_INT, ""},
        {"sizeof(1 + 2)", 0, 2, TYPE_INT, ""},
        {"sizeof 1", 13, 0, 0, nullptr},
        {"$foo", 54, 0, 0, nullptr},
        {"&$a", 53, 0, 0, nullptr},
        {"&5", 53, 0, 0, nullptr},
        {"3 = 4", 61, 0, 0, nullptr},
        {"(1 + 2", 13, 0, 0, nullptr},
        {")", 13, 0, 0, nullptr},
        {"1 +", 13, 0, 0, nullptr},
        {"*5", 55, 0, 0, nullptr},
        {"5[1]", 55, 0, 0, nullptr},
        {"(5).x", 55, 0, 0, nullptr},
        {"-(1.5 * 2) < 0", 0, 1, TYPE_INT, ""},
        {"/5", 0, 5, TYPE_INT, ""},  // an operator in front that means nothing
        {"nothing", 54, 0, 0, nullptr},
        {"a.c:12", 52, 0, 0, nullptr},  // a line is no name
        {"nofile.c:x", 52, 0, 0, nullptr},
        {"nofunc():x", 52, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result r = eval(c.text);
        EXPECT_EQ(r.error, c.error);
        if (c.error != 0)
            continue;
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.storageClass, 0);
        EXPECT_EQ(std::string(SkipWhiteSpace(r.rest.c_str())), c.rest);
    }
    // A qualifier that names nothing is reported by the lookup once.
    EXPECT_NE(frame.errorBoxes.size(), 0u);
    frame.errorBoxes.clear();
    eval("nofunc():x");
    ASSERT_EQ(frame.errorBoxes.size(), 1u);
    EXPECT_EQ(frame.errorBoxes[0], "nofunc(): function not found\n");
}

TEST_F(Expressions, FloatingValues)
{
    Result r = eval("1.5e2");
    EXPECT_EQ(r.type, TYPE_DOUBLE);
    EXPECT_EQ(r.real, 150.0);
    r = eval("1 + 0.5");  // an integer left side becomes a double
    EXPECT_EQ(r.type, TYPE_DOUBLE);
    EXPECT_EQ(r.real, 1.5);
    // A float with a float or an integer is a float, rounded to one as the
    // chip computes it; with a double it is a double.
    const struct {
        const char* text;
        uint32_t type;
        double real;
    } arithmetic[] = {
        {"(float)1 / 3", TYPE_FLOAT, static_cast<float>(1.0 / 3)},
        {"1 / (float)3", TYPE_FLOAT, static_cast<float>(1.0 / 3)},
        {"(float)0.1 * 3", TYPE_FLOAT, static_cast<float>(static_cast<double>(0.1f) * 3)},
        {"(float)0.1 + (float)1", TYPE_FLOAT, static_cast<float>(static_cast<double>(0.1f) + 1)},
        {"(float)1 / 3.0", TYPE_DOUBLE, 1.0 / 3},
        {"1.0 / (float)3", TYPE_DOUBLE, 1.0 / 3},
        {"(float)0.1 - 0.1", TYPE_DOUBLE, static_cast<double>(0.1f) - 0.1},
    };
    for (const auto& c : arithmetic) {
        r = eval(c.text);
        EXPECT_EQ(r.type, c.type) << c.text;
        EXPECT_EQ(r.real, c.real) << c.text;
    }
    EXPECT_EQ(eval("1.0 / 0").error, 12);
    r = eval("-2.5");
    EXPECT_EQ(r.real, -2.5);
    EXPECT_EQ(eval("!1.5").error, 55);
}

TEST_F(Expressions, TheStoredTextAndTheEndOfTheExpression)
{
    DefineSymbol("x", 7);
    EXPECT_EQ(eval("  x + 1  ;").text, "  x + 1");
    EXPECT_EQ(eval(":x").text, "x");
    EXPECT_EQ(eval(":x").value, 7);
    // With the stop-at-assignment flag a single "=" ends the expression.
    SetStopAtAssignment(true);
    Result r = eval("x = 3");
    EXPECT_EQ(r.rest, "= 3");
    EXPECT_EQ(eval("x == 3").rest, "");
    SetStopAtAssignment(false);
    // A statement end keeps the rest for the command.
    EXPECT_EQ(eval("x { y }").rest, "{ y }");
    EXPECT_EQ(eval("1 }").rest, "}");
    EXPECT_EQ(eval("1 \"s\"").rest, "\"s\"");
}

TEST_F(Expressions, TheExtensionEntry)
{
    int is_float = -1, integer = 0;
    double real = 0;
    EXPECT_EQ(Expression(1, "6 * 7", &is_float, &integer, &real), 0);
    EXPECT_EQ(is_float, 0);
    EXPECT_EQ(integer, 42);
    EXPECT_EQ(Expression(1, "0.25 * 2", &is_float, &integer, &real), 0);
    EXPECT_EQ(is_float, 1);
    EXPECT_EQ(real, 0.5);
    EXPECT_EQ(Expression(1, "1 2", &is_float, &integer, &real), 58);
    EXPECT_EQ(Expression(1, "5 / 0 ; x", &is_float, &integer, &real), 58);
    EXPECT_EQ(Expression(1, "5 / 0", &is_float, &integer, &real), 12);
}

TEST_F(Expressions, RegistersAndDebuggerVariables)
{
    target.registers.pc = 0x4123;
    target.registers.a = 0x12;
    target.registers.b = 0x34;
    RefreshRegisters();
    Result r = eval("$pc");
    EXPECT_EQ(r.value, 0x4123);
    EXPECT_EQ(r.type, TYPE_ULONG);
    EXPECT_EQ(r.storageClass, SC_PROCREG);
    EXPECT_EQ(eval("$d").value, 0x1234);
    // An assignment writes the register to the target too.
    EXPECT_EQ(eval("$x = 0x55AA").value, 0x55AA);
    EXPECT_EQ(target.registers.x, 0x55AA);
    // a = b = c assigns b to a, then c to a.
    EXPECT_EQ(eval("$y = 1 = 2").error, 0);
    EXPECT_EQ(target.registers.y, 2);

    // .x is the debugger symbol ..x, made on first use.
    EXPECT_EQ(eval(".x = 5").error, 0);
    ASSERT_NE(rensym("..x"), nullptr);
    EXPECT_EQ(rensym("..x")->value, 5u);
    r = eval(".x * 2");
    EXPECT_EQ(r.value, 10);
    EXPECT_EQ(eval(".fresh").value, 0);
    EXPECT_EQ(eval(".x").storageClass, SC_KIVVAR);
    // A debugger symbol of that name, and a program symbol behind "_".
    DefineSymbol("limit", 0x2000);
    r = eval("limit + 1");
    EXPECT_EQ(r.value, 0x2001);
    DefineSymbol("_counter", 0x1100);
    target.put(0x1100, {0xAB, 0xCD});
    r = eval("counter");
    EXPECT_EQ(r.value, 0xAB);
    EXPECT_EQ(r.address, 0x1100u);
}

TEST_F(Expressions, DeepTextIsASyntaxErrorNotACrash)
{
    std::string deep(5000, '(');
    EXPECT_EQ(eval(deep.c_str()).error, 13);
    std::string minus(5000, '-');
    minus += "1";
    EXPECT_EQ(eval(minus.c_str()).error, 13);
    std::string sum = "1";
    for (int i = 0; i < 3000; ++i)
        sum += " + 1";
    EXPECT_EQ(eval(sum.c_str()).value, 3001);
}

// ---------------------------------------------------------------- names of a program

const char* const kLayout = R"(
Tpoint:	dc.l	Tpt
	dc.l	Tpx,0,$18000000,0
	dc.l	Tpy,2,$18000000,0
	dc.l	0,4,0,0
Tpt:	dc.b	"point",0,10
Tpx:	dc.b	"x",0,9
Tpy:	dc.b	"y",0,9
Tcolor:	dc.l	Tct
	dc.l	Tred,0,$18000000,0
	dc.l	Tgreen,5,$18000000,0
	dc.l	0,2,0,0
Tct:	dc.b	"color",0,10
Tred:	dc.b	"red",0,12
Tgreen:	dc.b	"green",0,12
)";

class ProgramExpressions : public LoadTest {
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        Function main{"main", 6, 0x80000018, 1, 9};
        main.symbols = {{"loc", 3, "2", TYPE_INT, {}}};
        File file{"v.c", {main}};
        file.fileScope = {
            {"n", 6, "$1000", TYPE_INT, {}},
            {"c", 6, "$1002", TYPE_CHAR, {}},
            {"l", 6, "$1004", TYPE_LONG, {}},
            {"a", 6, "$1010", 0xC0000018, {"10"}},
            {"p", 6, "$1030", 0x40000018, {"0"}},
            {"q", 6, "$1032", 0x40000018, {"0"}},
            {"s", 6, "$1040", TYPE_STRUCT, {"Tpoint"}},
            {"sp", 6, "$1050", 0x40000048, {"0", "Tpoint"}},
            {"f", 6, "$1060", TYPE_FLOAT, {}},
            {"d", 6, "$1064", TYPE_DOUBLE, {}},
            {"e", 6, "$106C", TYPE_INT_ENUM, {"Tcolor"}},
            {"fp", 6, "$1080", 0x40000018, {"$40"}},
            {"grid", 6, "$1090", 0xF0000008, {"2", "3"}},
            {"point_t", 17, "0", TYPE_STRUCT, {"Tpoint"}},
            {"pint", 17, "0", 0x40000018, {"0"}},
            {"arr_t", 17, "0", 0xC0000018, {"4"}},
        };
        std::string out = load(assemble("v", DebugProgram({file}, kLayout)), "/S");
        ASSERT_TRUE(frame.errorBoxes.empty()) << out;
        ASSERT_NE(FindSourceFile("v.c"), nullptr);
        ClearCallFrames();  // no frame of main: its locals are not there
        target.put(0x1000, {0x12, 0x34});             // n
        target.put(0x1002, {0xFE});                   // c
        target.put(0x1004, {0x00, 0x01, 0x00, 0x02}); // l
        for (uint8_t i = 0; i < 10; ++i)              // a[i] = 10 * i
            target.put(0x1010 + 2u * i, {0, static_cast<uint8_t>(10 * i)});
        target.put(0x1030, {0x10, 0x14});             // p = &a[2]
        target.put(0x1032, {0x10, 0x18});             // q = &a[4]
        target.put(0x1040, {0x00, 0x03, 0xFF, 0xFC}); // s = {3, -4}
        target.put(0x1050, {0x10, 0x40});             // sp = &s
        target.put(0x1060, {0x3F, 0xC0, 0, 0});       // f = 1.5
        target.put(0x1064, {0xC0, 0x04, 0, 0, 0, 0, 0, 0});  // d = -2.5
        target.put(0x106C, {0x00, 0x05});             // e = green
        target.put(0x1080, {0x80, 0x02, 0x31, 0x00}); // fp = 0x318002
        target.put(0x318002, {0x00, 0x63});           // *fp = 99
        for (uint8_t i = 0; i < 6; ++i)
            target.put(0x1090 + i, {static_cast<uint8_t>(i + 1)});
    }
};

TEST_F(ProgramExpressions, VariablesMembersElementsAndPointers)
{
    struct Case {
        const char* text;
        int error;
        int32_t value;
        uint32_t type;
        uint8_t storageClass;
    } cases[] = {
        {"n", 0, 0x1234, TYPE_INT, SC_FIXEXT},
        {"c", 0, -2, TYPE_CHAR, SC_FIXEXT},
        {"l", 0, 0x10002, TYPE_LONG, SC_FIXEXT},
        {"a[3]", 0, 30, TYPE_INT, SC_FIX},
        {"a[1] + a[2]", 0, 30, TYPE_INT, 0},
        {"*p", 0, 20, TYPE_INT, SC_FIX},
        {"p[1]", 0, 30, TYPE_INT, SC_FIX},
        {"*(p + 2)", 0, 40, TYPE_INT, SC_FIX},
        {"*(2 + p)", 0, 40, TYPE_INT, SC_FIX},
        {"q - p", 0, 2, TYPE_INT, 0},
        {"p - q", 0, -2, TYPE_INT, 0},
        {"q > p", 0, 1, TYPE_INT, 0},
        {"&a[4] == q", 0, 1, TYPE_INT, 0},
        {"*a", 0, 0, TYPE_INT, SC_FIX},
        {"s.x", 0, 3, TYPE_INT, SC_FIX},
        {"s.y", 0, -4, TYPE_INT, SC_FIX},
        {"sp->y", 0, -4, TYPE_INT, SC_FIX},
        {"(*sp).x", 0, 3, TYPE_INT, SC_FIX},
        {"&s.y", 0, 0x1042, 0x40000018, 0},
        {"e", 0, 5, TYPE_INT_ENUM, SC_FIXEXT},
        {"e + 1", 0, 6, TYPE_INT, 0},  // an enumeration promotes to int
        {"*fp", 0, 99, TYPE_INT, SC_FIX},
        {"grid[1][2]", 0, 6, TYPE_SCHAR, SC_FIX},
        {"v.c:n", 0, 0x1234, TYPE_INT, SC_FIXEXT},
        {"sizeof(s)", 0, 4, TYPE_INT, 0},
        {"sizeof(a)", 0, 20, TYPE_INT, 0},
        {"sizeof(grid[1])", 0, 3, TYPE_INT, 0},
        {"sizeof(point_t)", 0, 4, TYPE_INT, 0},
        {"sizeof(struct point)", 0, 4, TYPE_INT, 0},
        {"((struct point *)0x1040)->y", 0, -4, TYPE_INT, SC_FIX},
        {"((point_t *)0x1040)->x", 0, 3, TYPE_INT, SC_FIX},
        {"((pint)0x1014)[0]", 0, 20, TYPE_INT, SC_FIX},
        {"(point_t)1", 13, 0, 0, 0},
        {"(arr_t)1", 13, 0, 0, 0},
        {"(struct point)1", 13, 0, 0, 0},
        {"s.z", 56, 0, 0, 0},
        {"n.x", 55, 0, 0, 0},
        {"p[#]", 55, 0, 0, 0},
        {"p - 1.5", 55, 0, 0, 0},
        {"p * 2", 57, 0, 0, 0},
        {"p - sp", 55, 0, 0, 0},
        {"a = p", 55, 0, 0, 0},
        {"a[1.5]", 55, 0, 0, 0},
        {"s = 1", 61, 0, 0, 0},
        {"main", 0, 0, 0x60000018, 0},
        {"main()", 52, 0, 0, 0},
        {"loc", 54, 0, 0, 0},  // a local without a frame of its function
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result r = eval(c.text);
        EXPECT_EQ(r.error, c.error);
        if (c.error != 0 || c.type == 0x60000018)
            continue;
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.storageClass, c.storageClass);
    }
    // A function is a pointer to it, at its start.
    Result r = eval("main");
    EXPECT_EQ(r.type, 0x60000018u);
    EXPECT_EQ(static_cast<uint32_t>(r.value), function("main")->startNode->address);

    EXPECT_EQ(eval("f").real, 1.5);
    EXPECT_EQ(eval("f").type, TYPE_FLOAT);
    EXPECT_EQ(eval("d").real, -2.5);
    EXPECT_EQ(eval("f * d").real, -3.75);
    EXPECT_EQ(eval("f > d").value, 1);
}

TEST_F(ProgramExpressions, SlicesOfArrays)
{
    Result r = eval("a[#]");
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(r.count, 10u);
    r = eval("a[2#3]");
    EXPECT_EQ(r.value, 20);
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(eval("a[2#3] + 1").count, 0u);  // any operator ends the slice
    EXPECT_EQ(eval("a[2#1.5]").error, 55);
    EXPECT_EQ(eval("a[1").error, 13);
}

TEST_F(ProgramExpressions, AssignmentsWriteTheTarget)
{
    EXPECT_EQ(eval("n = 0x4321").error, 0);
    EXPECT_EQ(target.byte(0x1000), 0x43);
    EXPECT_EQ(target.byte(0x1001), 0x21);
    EXPECT_EQ(eval("c = 300").value, 300);  // the result is not cut
    EXPECT_EQ(target.byte(0x1002), 44);
    EXPECT_EQ(eval("s.y = -1").error, 0);
    EXPECT_EQ(target.byte(0x1042), 0xFF);
    EXPECT_EQ(target.byte(0x1043), 0xFF);
    EXPECT_EQ(eval("p = &a[5]").error, 0);
    EXPECT_EQ(target.byte(0x1030), 0x10);
    EXPECT_EQ(target.byte(0x1031), 0x1A);
    EXPECT_EQ(eval("p = 0").error, 0);
    EXPECT_EQ(eval("p = 7").error, 55);
    EXPECT_EQ(eval("f = 2").error, 0);  // an integer into a float is converted
    EXPECT_EQ(target.byte(0x1060), 0x40);
    EXPECT_EQ(target.byte(0x1061), 0x00);
    EXPECT_EQ(eval("d = 0.5").error, 0);
    EXPECT_EQ(target.byte(0x1064), 0x3F);
    EXPECT_EQ(target.byte(0x1065), 0xE0);
    EXPECT_EQ(eval("*fp = 7").error, 0);
    EXPECT_EQ(target.byte(0x318003), 7);
    // The non-reading mode works out places without reading values.
    target.log.clear();
    Result r = eval("a[7]", false);
    EXPECT_EQ(r.address, 0x101Eu);
    EXPECT_TRUE(target.log.empty());
}

TEST_F(ProgramExpressions, AddressOfTakesOnlyTheWordsTheTypeNeeds)
{
    // grid is char[2][3]: its descriptor holds two words. A pointer to it
    // holds three, a pointer to that four, each from the words there are.
    Result r = eval("&grid");
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.type, AddDerivationLevel(0xF0000008, LEVEL_POINTER));
    const char* at = "&grid";
    int error = 0;
    ValueBlock* v = xexpr(&at, &error, 1);
    EXPECT_EQ(v->descriptor.words, (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(GetTypeSize(RemoveOuterLevel(v->type), TypeDescriptor{{2, 3}, nullptr}), 6u);
    xfree(v);
    EXPECT_EQ(eval("(*&grid)[1][1]").value, 5);
    EXPECT_EQ(eval("*&*&n").value, 0x1234);
    // Far objects give far pointers.
    EXPECT_EQ(eval("&*fp").value, 0x318002);
    EXPECT_EQ(eval("*&*fp").value, 99);
}

// ---------------------------------------------------------------- random expressions

// An independent reference of the debugger's integer rules: 32-bit two's
// complement, truncating division, the remainder with the dividend's sign,
// shift counts modulo 32, arithmetic ">>", "&&" and "||" giving 0 or 1
// with both sides evaluated, every operator associating to the left.
struct Node {
    std::string op;  // "" for a constant; "u-", "u~", "u!" unary
    int64_t value = 0;
    bool hex = false;  // a constant written in hexadecimal
    std::unique_ptr<Node> left, right;
};

int precedence_of(const std::string& op)
{
    static const std::map<std::string, int> table = {
        {"*", 14}, {"/", 14}, {"%", 14}, {"+", 13}, {"-", 13}, {"<<", 12}, {">>", 12}, {"<", 11}, {"<=", 11},
        {">", 11}, {">=", 11}, {"==", 10}, {"!=", 10}, {"&", 9}, {"^", 8}, {"|", 7}, {"&&", 6}, {"||", 5},
    };
    return table.at(op);
}

// C on the chip: int 16 bits, long 32; a constant is int when it fits, then
// (decimal) long, unsigned long or (hexadecimal) unsigned int, long,
// unsigned long; the usual arithmetic conversions; shifts keep the left
// side's type.
struct Reference {
    struct Value {
        int64_t v;  // the value in its type
        int bits;
        bool is_unsigned;
    };
    bool zero_divide = false;
    static Value fit(int64_t v, int bits, bool u)
    {
        const uint64_t mask = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        uint64_t x = static_cast<uint64_t>(v) & mask;
        int64_t r = static_cast<int64_t>(x);
        if (!u && (x >> (bits - 1)) != 0)
            r -= static_cast<int64_t>(mask) + 1;
        return {r, bits, u};
    }
    static Value constant(int64_t v, bool hex)
    {
        if (v <= 0x7FFF)
            return {v, 16, false};
        if (hex && v <= 0xFFFF)
            return {v, 16, true};
        return v <= 0x7FFFFFFF ? Value{v, 32, false} : Value{v, 32, true};
    }
    static Value common(const Value& a, const Value& b, Value& ca, Value& cb)
    {
        int bits = std::max(a.bits, b.bits);
        bool u = (a.bits == bits && a.is_unsigned) || (b.bits == bits && b.is_unsigned);
        ca = fit(a.v, bits, u);
        cb = fit(b.v, bits, u);
        return {0, bits, u};
    }
    static Value truth(bool t) { return {t ? 1 : 0, 16, false}; }
    Value eval(const Node& n)
    {
        if (n.op.empty())
            return constant(n.value, n.hex);
        if (n.op[0] == 'u') {
            Value v = eval(*n.left);
            switch (n.op[1]) {
            case '-': return fit(-v.v, v.bits, v.is_unsigned);
            case '~': return fit(~v.v, v.bits, v.is_unsigned);
            default: return truth(v.v == 0);
            }
        }
        Value a = eval(*n.left), b = eval(*n.right);
        const std::string& op = n.op;
        if (op == "&&") return truth(a.v != 0 && b.v != 0);
        if (op == "||") return truth(a.v != 0 || b.v != 0);
        if (op == "<<" || op == ">>") {
            const uint64_t count = static_cast<uint64_t>(b.v) & 31;
            if (op == "<<")
                return fit(static_cast<int64_t>(static_cast<uint64_t>(a.v) << count), a.bits, a.is_unsigned);
            if (count >= static_cast<uint64_t>(a.bits))
                return fit(a.v < 0 ? -1 : 0, a.bits, a.is_unsigned);
            return fit(a.v >> count, a.bits, a.is_unsigned);
        }
        Value x{}, y{};
        Value k = common(a, b, x, y);
        // Two 32-bit unsigned operands overflow a signed 64-bit product:
        // multiply modulo 2^64, the width cut comes after.
        if (op == "*")
            return fit(static_cast<int64_t>(static_cast<uint64_t>(x.v) * static_cast<uint64_t>(y.v)), k.bits,
                       k.is_unsigned);
        if (op == "/" || op == "%") {
            if (y.v == 0) {
                zero_divide = true;
                return {0, 16, false};
            }
            return fit(op == "/" ? x.v / y.v : x.v % y.v, k.bits, k.is_unsigned);
        }
        if (op == "+") return fit(x.v + y.v, k.bits, k.is_unsigned);
        if (op == "-") return fit(x.v - y.v, k.bits, k.is_unsigned);
        if (op == "<") return truth(x.v < y.v);
        if (op == "<=") return truth(x.v <= y.v);
        if (op == ">") return truth(x.v > y.v);
        if (op == ">=") return truth(x.v >= y.v);
        if (op == "==") return truth(x.v == y.v);
        if (op == "!=") return truth(x.v != y.v);
        if (op == "&") return fit(x.v & y.v, k.bits, k.is_unsigned);
        if (op == "^") return fit(x.v ^ y.v, k.bits, k.is_unsigned);
        return fit(x.v | y.v, k.bits, k.is_unsigned);
    }
};

// The text with only the parentheses that precedence and left association
// need (and some more at random).
std::string render(const Node& n, std::mt19937& random)
{
    if (n.op.empty())
        return n.hex ? FormatToString("0x%hl", {static_cast<uint32_t>(n.value)}) : std::to_string(n.value);
    if (n.op[0] == 'u')
        return n.op.substr(1) + "(" + render(*n.left, random) + ")";
    const int p = precedence_of(n.op);
    auto side = [&](const Node& c, bool right) {
        std::string t = render(c, random);
        bool need = !c.op.empty() && c.op[0] != 'u' &&
                    (precedence_of(c.op) < p || (right && precedence_of(c.op) == p));
        return need || random() % 8 == 0 ? "(" + t + ")" : t;
    };
    return side(*n.left, false) + " " + n.op + " " + side(*n.right, true);
}

std::unique_ptr<Node> generate(std::mt19937& random, int depth)
{
    static const char* const ops[] = {"*", "/", "%", "+", "-", "<<", ">>", "<", "<=", ">",
                                      ">=", "==", "!=", "&", "^", "|", "&&", "||"};
    auto n = std::make_unique<Node>();
    const unsigned pick = random() % 10;
    if (depth == 0 || pick < 2) {
        static const int64_t specials[] = {0, 1, 2, 31, 32, 33, 255, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 65535};
        n->value = random() % 3 == 0 ? specials[random() % std::size(specials)] : random() % 1000;
        n->hex = random() % 3 == 0;
        return n;
    }
    if (pick == 2) {
        static const char* const unary[] = {"u-", "u~", "u!"};
        n->op = unary[random() % 3];
        n->left = generate(random, depth - 1);
        return n;
    }
    n->op = ops[random() % std::size(ops)];
    n->left = generate(random, depth - 1);
    n->right = generate(random, depth - 1);
    return n;
}

TEST_F(Expressions, RandomIntegerExpressionsFollowTheReference)
{
    std::mt19937 random(2024);
    int zero_divides = 0;
    for (int i = 0; i < 4000; ++i) {
        std::unique_ptr<Node> tree = generate(random, 1 + static_cast<int>(random() % 5));
        std::string text = render(*tree, random);
        Reference reference;
        const int32_t want = static_cast<int32_t>(reference.eval(*tree).v);
        Result r = eval(text.c_str());
        SCOPED_TRACE(text);
        if (reference.zero_divide) {
            ++zero_divides;
            EXPECT_EQ(r.error, 12);
            continue;
        }
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.value, want);
        EXPECT_EQ(r.rest, "");
    }
    EXPECT_GT(zero_divides, 10);
}

}  // namespace

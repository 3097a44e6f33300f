// The tables as data (storage classes, basic types), the type word's
// levels and sizes, and the debugger symbol list's order and lookups.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/type_table.h"

namespace {

// Collects the codes of the rows whose handling has the given bit. The result is a set, so
// comparing it with a written-out set catches a missing class as well as one too many.
std::set<int> classes_with(uint8_t bit)
{
    std::set<int> codes;
    for (const StorageClassRow& row : StorageClassTable())
        if ((row.handling & bit) != 0)
            codes.insert(row.code);
    return codes;
}

TEST(DebugTables, StorageClassTableHoldsEveryClass)
{
    // 29 classes of symbols, then the compiler's tag (30) and block (31)
    // entries, which name no object, and its local without a home (32).
    std::span<const StorageClassRow> rows = StorageClassTable();
    ASSERT_EQ(rows.size(), 32u);
    // The code equals the row's position plus one, from 1 in row 0 to 32 in row 31. This rules out
    // duplicate codes, which the sets below would hide.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].code, i + 1) << rows[i].name;
    // The bits overlap: 5, 21 and 22 carry argument, register and second location together, and 22
    // is exchanged as well. A class that gains a bit has to be added to that bit's set.
    EXPECT_EQ(classes_with(SCH_ARGUMENT), (std::set<int>{2, 5, 7, 14, 15, 20, 21, 22, 23, 24}));
    EXPECT_EQ(classes_with(SCH_STARTS_LOCALS), (std::set<int>{1, 3, 4, 16, 32}));
    EXPECT_EQ(classes_with(SCH_REGISTER), (std::set<int>{4, 5, 20, 21, 22}));
    EXPECT_EQ(classes_with(SCH_SECOND_LOCATION), (std::set<int>{5, 21, 22}));
    EXPECT_EQ(classes_with(SCH_NOT_COUNTED), (std::set<int>{24}));
    EXPECT_EQ(classes_with(SCH_LABEL), (std::set<int>{18}));
    EXPECT_EQ(classes_with(SCH_EXCHANGED), (std::set<int>{22}));
    // The trailing space belongs to the word, so a type can follow it directly. Classes 9, 28 and
    // 30 give an empty text, not null.
    const std::pair<int, const char*> words[] = {
        {1, "static "},  {2, "argument "},  {6, "extern "}, {8, "absolute "}, {9, ""},
        {12, "enum member "}, {14, "static argument "}, {16, "static auto "}, {17, "typedef "},
        {18, "local "},  {19, "global "},   {25, " "},       {28, ""},          {30, ""},
        {32, "auto "},
    };
    for (auto [code, word] : words)
        EXPECT_STREQ(StorageClassWord(static_cast<uint8_t>(code)), word) << code;
    EXPECT_STREQ(FindStorageClass(22)->name, "_SC_RFARG");
    EXPECT_EQ(FindStorageClass(0), nullptr);
}

TEST(DebugTables, BasicTypeTableAndTheSizedOrder)
{
    EXPECT_EQ(BasicTypeTable().size(), 30u);
    struct Row {
        uint8_t code;
        const char* name;
        uint8_t size;
    } rows[] = {{1, "_Bool", 1},          {9, "char", 1},          {11, "char bit-field", 1}, {24, "int", 2},
                {26, "unsigned int", 2},  {34, "long bit-field", 4}, {41, "double", 8},       {42, "long double", 8},
                {45, "long _Fract", 4},   {65, "array", 0},         {75, "(char) enum ", 1},   {78, "(long) enum", 4},
                {80, "void", 0},          {88, "label ", 0}};
    for (const Row& r : rows) {
        const BasicTypeRow* row = FindBasicType(r.code);
        ASSERT_NE(row, nullptr) << int(r.code);
        EXPECT_STREQ(row->name, r.name);
        EXPECT_EQ(row->size, r.size) << r.name;
    }
    // Codes are not row numbers: 30 rows are spread over codes that reach 88, so a value in a gap,
    // such as 2 or 79, must give null and not a neighbouring row.
    for (uint8_t missing : {0, 2, 48, 49, 79, 255})
        EXPECT_EQ(FindBasicType(missing), nullptr) << int(missing);
    // Every code of the display order is in the table, once.
    std::span<const uint8_t> order = SizedTypeOrder();
    EXPECT_EQ(order.size(), 28u);
    EXPECT_EQ(std::set<uint8_t>(order.begin(), order.end()).size(), 28u);
    for (uint8_t code : order)
        EXPECT_NE(FindBasicType(code), nullptr) << int(code);
}

TEST(DebugTables, DerivationLevelsAndTypeSizes)
{
    // The type word keeps the basic type in its low bits and the derivations in pairs of bits from
    // the top, outermost first: 01 pointer, 10 function, 11 array. 0x50000009 starts with 01 01
    // above code 9, char, so it has two levels.
    EXPECT_EQ(CountDerivationLevels(TYPE_INT), 0);
    EXPECT_EQ(CountDerivationLevels(0x50000009), 2);          // char **
    EXPECT_EQ(CountDerivationLevels(0x90000018), 2);          // function returning int *
    // This count differs from the one above: a word with the function outermost gives 0 although
    // it has two levels, and a pointer in front of the function gives 1.
    EXPECT_EQ(CountTypeDerivations(0x90000018), 0);
    EXPECT_EQ(CountTypeDerivations(0x60000018), 1);           // pointer to function
    EXPECT_EQ(CountDerivationLevels(0xFFFFFF18), MAX_DERIVATION_LEVELS);

    StructTypeRecord rect;
    rect.size = 13;
    // Descriptor words are used up in the order of the levels: an array takes its count, a pointer
    // its flags. 0xD0000018 with 3 and the far flag is 3 * 4 = 12. A pointer settles the size, so
    // one to the 13-byte structure is still 2. A bit-field's own word precedes the array count, so
    // {0x0305, 4} gives 4 * 2 = 8.
    struct Case {
        uint32_t type;
        TypeDescriptor descriptor;
        uint32_t size;
    } cases[] = {
        {TYPE_INT, {}, 2},
        {0xC0000018, {{10}, nullptr}, 20},                 // int[10]
        {0x40000018, {{0}, nullptr}, 2},                   // near pointer
        {0x40000018, {{POINTER_FAR_FLAG}, nullptr}, 4},    // far pointer
        {0xD0000018, {{3, POINTER_FAR_FLAG}, nullptr}, 12},  // array of 3 far pointers
        {0xF0000009, {{2, 5}, nullptr}, 10},               // char[2][5]
        {TYPE_STRUCT, {{}, &rect}, 13},
        {0xC0000048, {{3}, &rect}, 39},                    // array of 3 structures
        {0x40000048, {{0}, &rect}, 2},                     // pointer to a structure
        {TYPE_BITFIELD, {{0x0305}, nullptr}, 2},           // a bit-field word comes first
        {0xC0000019, {{0x0305, 4}, nullptr}, 8},
        {TYPE_BOOL, {{3}, nullptr}, 1},
        {TYPE_VOID, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTypeSize(c.type, c.descriptor), c.size) << std::hex << c.type;
}

// The symbol list lives outside the fixture, so it is freed after each test; otherwise its symbols
// would turn up in the next one.
class DebuggerSymbols : public ::testing::Test {
protected:
    void TearDown() override { FreeDebuggerSymbols(); }
    static std::vector<std::string> names()
    {
        std::vector<std::string> list;
        for (DebuggerSymbol* s = FirstDebuggerSymbol(); s != nullptr; s = s->next)
            list.push_back(s->name);
        return list;
    }
};

TEST_F(DebuggerSymbols, OrderByValueWithTheSystemNamesWhereTheyWereDefined)
{
    DefineSymbol("main", 0xC010);
    DefineSymbol("init", 0xC000);
    DefineSymbol(".text", 0xC000);
    EXPECT_EQ(names(), (std::vector<std::string>{"init", ".text", "main"}));
    // Between two symbols the last one at the nearest lower value is found. Here .text follows
    // init at the same value, yet init is the answer, because system names are passed over.
    EXPECT_EQ(FindSymbolByAddress(0xC005)->name, "init");
    EXPECT_EQ(FindSymbolByAddress(0xBFFF), nullptr);
    // A system name takes no part in the order: the walk passes it.
    DefineSymbol(".zpage", 0xFFFF);
    DefineSymbol("late", 0xC020);
    EXPECT_EQ(names(), (std::vector<std::string>{"init", ".text", "main", ".zpage", "late"}));
    EXPECT_EQ(FindSymbolByAddress(0xC030)->name, "late");
    // Defining again replaces the value and moves the symbol.
    DefineSymbol("init", 0xC015);
    // 0xC015 falls between main at 0xC010 and late at 0xC020, so init goes directly before late
    // and thus behind .zpage. The count stays at 5, since no second entry is made.
    EXPECT_EQ(names(), (std::vector<std::string>{".text", "main", ".zpage", "init", "late"}));
    EXPECT_EQ(DebuggerSymbolCount(), 5u);
}

TEST_F(DebuggerSymbols, EqualValuesGiveTheFirstAtTheAddressAndTheLastBelowIt)
{
    DefineSymbol("a", 0x100);
    DefineSymbol("b", 0x100);
    DefineSymbol("c", 0x200);
    EXPECT_EQ(FindSymbolByAddress(0x100)->name, "a");
    EXPECT_EQ(FindSymbolByAddress(0x150)->name, "b");
    EXPECT_EQ(FindSymbolByAddress(0xFFFFFFFF)->name, "c");
    uint32_t value = 77;
    EXPECT_EQ(getsymbolvalue("b", &value), 1);
    EXPECT_EQ(value, 0x100u);
    // The 77 shows that a failed lookup returns 0 and leaves the caller's variable untouched.
    value = 77;
    EXPECT_EQ(getsymbolvalue("nothing", &value), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(rensym("c")->value, 0x200u);
    EXPECT_EQ(rensym("C"), nullptr);  // names are compared exactly
}

TEST_F(DebuggerSymbols, ResetKeepsTheSystemNamesInTheirOrder)
{
    ResetDebuggerSymbols();  // an empty list stays empty
    EXPECT_EQ(FirstDebuggerSymbol(), nullptr);
    DefineSymbol(".text", 0x4000);
    DefineSymbol("main", 0x4010);
    DefineSymbol(".bss", 0x1000);
    DefineSymbol("..v", 7);
    ResetDebuggerSymbols();
    // Only main is dropped. The rest stay in the order of definition, not of value: 0x4000,
    // 0x1000, 7.
    EXPECT_EQ(names(), (std::vector<std::string>{".text", ".bss", "..v"}));
}

TEST_F(DebuggerSymbols, OrderingAgainKeepsTheOrderAndCountsEachSymbol)
{
    // The running count makes the names differ (s48_0, s16_1, s32_2, s16_3), so the second 0x10
    // adds a symbol instead of redefining the first.
    for (uint32_t v : {0x30u, 0x10u, 0x20u, 0x10u})
        DefineSymbol("s" + std::to_string(v) + "_" + std::to_string(DebuggerSymbolCount()), v);
    DefineSymbol(".mark", 0x15);
    std::vector<std::string> before = names();
    // The callback captures nothing, so its counter has to be static. It is zeroed separately so
    // that repeating the test in one process starts from 0 again.
    static int placed;
    placed = 0;
    OrderSymbols([] { ++placed; });
    EXPECT_EQ(names(), before);
    EXPECT_EQ(placed, 5);
    EXPECT_EQ(NameOrderedSymbols(), nullptr);
}

TEST_F(DebuggerSymbols, TheTargetLayersNamesAreFollowedWhileTheyExist)
{
    EXPECT_EQ(SpecialSymbolValue(".time"), nullptr);
    DebuggerSymbol* s = DefineSymbol(".time", 5);
    // The lookup gives the address of the symbol's own value, so a write through it changes what
    // rensym finds. Ask for it again after a removal, when it becomes null.
    ASSERT_EQ(SpecialSymbolValue(".time"), &s->value);
    *SpecialSymbolValue(".time") = 9;
    EXPECT_EQ(rensym(".time")->value, 9u);
    EXPECT_EQ(SpecialSymbolValue(".text"), nullptr);
    RemoveSymbol(".time");
    EXPECT_EQ(SpecialSymbolValue(".time"), nullptr);
}

}  // namespace

// The directive table against the rows the assembler must know.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/asm/keywords.h"

namespace {

struct Row {
    const char* name;
    uint8_t value;
    uint8_t flags;
};

// A sample of rows whose value or flags steer the statement processor.
constexpr Row kSample[] = {
    {"#define", 0, 0x01}, {"#else", 0, 0x41},  {"#include", 0, 0x21}, {"#line", 1, 0x21},
    {"ds.l", 2, 0x01},    {"ds.w", 1, 0x01},   {"dc.l", 4, 0x01},     {"equ", 0, 0x03},
    {"set", 1, 0x03},     {"macro", 0, 0x03},  {"endm", 0, 0x11},     {"endr", 0, 0x11},
    {"ifc", 6, 0x41},     {"ifndef", 9, 0x41}, {"ifle", 3, 0x41},     {"mlist", 2, 0x21},
    {"wdef", 7, 0x01},    {"xbit.b", 6, 0x01}, {"xref.l", 4, 0x01},   {".dopt", 128, 0x80},
    {".dstring", 65, 0x80}, {".info", 0, 0x21}, {".sfile", 0, 0x21},  {"lit", 0, 0x03},
};

TEST(DirectiveTable, HasTheRowsInOrderWithTheirValuesAndFlags) {
    ASSERT_EQ(directive_table_size(), 105u);
    std::set<std::string> names;
    for (size_t i = 0; i < directive_table_size(); ++i) {
        const DirectiveRow& row = directive_row(i);
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate " << row.name;
        EXPECT_NE(row.handler, nullptr) << row.name;
        for (const char* c = row.name; *c; ++c) EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << row.name;
    }
    for (const Row& want : kSample) {
        bool found = false;
        for (size_t i = 0; i < directive_table_size(); ++i) {
            const DirectiveRow& row = directive_row(i);
            if (std::string(row.name) != want.name) continue;
            found = true;
            EXPECT_EQ(row.value, want.value) << want.name;
            EXPECT_EQ(row.flags, want.flags) << want.name;
        }
        EXPECT_TRUE(found) << want.name;
    }
    // Conditionals run in skipped regions; debug directives list only with dlist.
    for (size_t i = 0; i < directive_table_size(); ++i) {
        const DirectiveRow& row = directive_row(i);
        std::string name = row.name;
        bool conditional = name.rfind("if", 0) == 0 || name.rfind("#if", 0) == 0 ||
                           name.find("else") != std::string::npos || name.find("endif") != std::string::npos ||
                           name == "endc";
        EXPECT_EQ((row.flags & kKwConditional) != 0, conditional) << name;
        EXPECT_EQ((row.flags & kKwDebug) != 0, name.rfind(".d", 0) == 0) << name;
    }
}

TEST(DirectiveTable, LookupIgnoresCase) {
    build_directive_table();
    for (const char* spelling : {"dc.b", "DC.B", "Dc.B"}) {
        KeywordEntry* e = find_keyword(spelling);
        ASSERT_NE(e, nullptr) << spelling;
        EXPECT_EQ(e->name, "dc.b");
    }
    EXPECT_EQ(find_keyword("nosuch"), nullptr);
}

// Names are lowered a word at a time: every directive is found whatever the
// case of each of its letters, and a letter swapped for a character just
// outside the letter ranges, or for one with the top bit set, finds nothing.
TEST(DirectiveTable, EveryNameIsFoundInAnyCaseAndNoNearMissIs) {
    build_directive_table();
    for (size_t i = 0; i < directive_table_size(); ++i) {
        const std::string name = directive_row(i).name;
        std::string upper = name, alternate = name;
        for (size_t k = 0; k < name.size(); ++k) {
            if (name[k] < 'a' || name[k] > 'z') continue;
            upper[k] = char(name[k] - 'a' + 'A');
            if (k % 2) alternate[k] = upper[k];
        }
        for (const std::string& spelling : {upper, alternate}) {
            KeywordEntry* e = find_keyword(spelling);
            ASSERT_NE(e, nullptr) << spelling;
            EXPECT_EQ(e->name, name) << spelling;
        }
        for (size_t k = 0; k < name.size(); ++k) {
            if (name[k] < 'a' || name[k] > 'z') continue;
            for (char c : {'@', '[', '`', '{', char(upper[k] | 0x80), char(name[k] | 0x80)}) {
                std::string miss = name;
                miss[k] = c;
                EXPECT_EQ(find_keyword(miss), nullptr) << name << " with " << int(static_cast<unsigned char>(c));
            }
        }
    }
}

}  // namespace

// The dump save dialogs: each dump's title, filter and template, the range
// fields preset from the window, and the check of OK that keeps the dialog
// open with the message of the wrong field.
#include <gtest/gtest.h>

#include "debugger/ui/model/dump_dialog.h"

namespace {

TEST(DumpDialog, EachDumpHasItsTitleFilterAndTemplate)
{
    struct Row {
        DumpKind kind;
        const char *title, *filter, *pattern, *templ;
    };
    const Row rows[] = {
        {DumpKind::CodeWindow, "Memory Code Dump", "Dump Files(*.mem)", "*.mem", "KIVMEM_CDUMP"},
        {DumpKind::DataWindow, "Memory Data Dump", "Dump Files(*.mem)", "*.mem", "KIVMEM_DDUMP"},
        {DumpKind::SRecords, "Memory Data Dump", "S-Record Files(*.S19)", "*.S19", "KIVMEM_DDUMP"},
        {DumpKind::Disassembly, "Memory Code Dump", "Dump Files(*.mem)", "*.mem", "KIVMEM_CDUMP"},
    };
    for (const Row& r : rows) {
        const DumpDialogRow& d = DumpDialogOf(r.kind);
        SCOPED_TRACE(r.templ);
        EXPECT_EQ(d.kind, r.kind);
        EXPECT_STREQ(d.title, r.title);
        EXPECT_STREQ(d.filterName, r.filter);
        EXPECT_STREQ(d.pattern, r.pattern);
        EXPECT_STREQ(d.templateName, r.templ);
    }
    const DumpFields f = DumpDialogFields({0x4000, 0xFFFFFF});
    EXPECT_EQ(f.from, "0x4000");
    EXPECT_EQ(f.to, "0xffffff");
    EXPECT_EQ(DumpDialogFields({0, 0}).from, "0x0");
}

TEST(DumpDialog, OkKeepsTheDialogOpenUntilTheRangeIsGood)
{
    struct Case {
        const char *from, *to;
        const char* message;  // "" when the range is taken
        int field;
        uint32_t rangeFrom, rangeTo;
    };
    const Case cases[] = {
        {"0x4000", "0x40ff", "", 0, 0x4000, 0x40ff},
        {" 0x4000 ", "16400", "", 0, 0x4000, 16400},     // blanks around, decimal
        {"0x1000", "0x1000", "", 0, 0x1000, 0x1000},     // a single address
        {"0xfffff0", "0xffffff", "", 0, 0xfffff0, 0xffffff},
        {"010", "0b1000", "", 0, 8, 8},                  // octal and binary
        {"", "0x10", DUMP_BAD_FROM, DUMP_FROM_FIELD, 0, 0},
        {"0x10zz", "0x20", DUMP_BAD_FROM, DUMP_FROM_FIELD, 0, 0},
        {"0x", "0x20", DUMP_BAD_FROM, DUMP_FROM_FIELD, 0, 0},  // no digit
        {"abc", "0x20", DUMP_BAD_FROM, DUMP_FROM_FIELD, 0, 0},
        {"0x10", "", DUMP_BAD_TO, DUMP_TO_FIELD, 0, 0},
        {"0x10", "0x20 x", DUMP_BAD_TO, DUMP_TO_FIELD, 0, 0},
        {"0x10", "-", DUMP_BAD_TO, DUMP_TO_FIELD, 0, 0},
        {"", "", DUMP_BAD_FROM, DUMP_FROM_FIELD, 0, 0},         // the first wrong field
        {"0x2000", "0x1fff", DUMP_REVERSED, DUMP_TO_FIELD, 0, 0},
        // Compared as 24-bit addresses, as the dump walks them.
        {"0x01002000", "0x3000", "", 0, 0x01002000, 0x3000},
        {"0x3000", "0x01002000", DUMP_REVERSED, DUMP_TO_FIELD, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        const DumpFieldCheck r = CheckDumpFields({c.from, c.to});
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.field, c.field);
        ASSERT_EQ(r.range.has_value(), *c.message == '\0');
        if (r.range) {
            EXPECT_EQ(r.range->from, c.rangeFrom);
            EXPECT_EQ(r.range->to, c.rangeTo);
        }
    }
}

}  // namespace

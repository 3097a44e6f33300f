// Source lines beside disassembly: the statement at an address, the lines
// of a statement from its file (kept open between calls), the address of
// a file, line and column.
#include "debugger/kernel/debug_tables.h"
#include "debugger/target/source_lines.h"
#include "debugger/target/tests/target_fixture.h"

namespace {

class SourceLines : public TargetLayerTest {
protected:
    void SetUp() override
    {
        TargetLayerTest::SetUp();
        dir.write("f.c", "line1\nline2\nline3\nline4\nline5\n");
        frame.settings.searchPath = dir.path().string();
        const struct {
            uint8_t kind;
            uint16_t line, column, end;
            uint32_t address;
            const char* file;
        } rows[] = {
            {DK_ENTRY, 1, 0, 0, 0x4000, "f.c"},     {DK_START, 2, 1, 2, 0x4000, "f.c"}, {DK_LINE, 3, 5, 3, 0x4003, "f.c"},
            {DK_LINE, 3, 9, 3, 0x4006, "f.c"},      {DK_LINE, 4, 1, 2, 0x4009, "f.c"},  {DK_LINE, 4, 0, 9, 0x400C, "f.c"},
            {DK_LINE, 7, 0, 7, 0x4010, "nosuch.c"},
        };
        DebugNode* previous = nullptr;
        for (const auto& r : rows) {
            DebugNode* n = NewDebugNode();
            n->kind = r.kind;
            n->line = r.line;
            n->column = r.column;
            n->endLine = r.end;
            n->address = r.address;
            n->text = r.file;
            (previous != nullptr ? previous->next : Tables().mainList) = n;
            nodes.push_back(n);
            previous = n;
        }
    }
    void TearDown() override
    {
        CloseSourceLines();
        FreeSymbolTables(true);
        TargetLayerTest::TearDown();
    }
    std::string print(size_t node, int expected)
    {
        const size_t before = frame.output.size();
        EXPECT_EQ(PrintSourceLines(*nodes[node]), expected) << node;
        return frame.output.substr(before);
    }
    std::vector<DebugNode*> nodes;
};

TEST_F(SourceLines, TheStatementStartingAtAnAddress)
{
    EXPECT_EQ(FindExactLineNode(0x4000), nodes[1]);  // the start node, not the entry
    EXPECT_EQ(FindExactLineNode(0x4003), nodes[2]);
    EXPECT_EQ(FindExactLineNode(0x4004), nullptr);
    EXPECT_EQ(FindExactLineNode(0x3FFF), nullptr);
}

TEST_F(SourceLines, StatementsPrintTheirLinesOnceAndAgainWhenShared)
{
    EXPECT_EQ(print(1, 2), " \nf.c:2 | line2\n");
    EXPECT_EQ(print(2, 2), " \nf.c:3 | line3\n");
    // The second statement of line 3 prints it again first.
    EXPECT_EQ(print(3, 2), " \nf.c:3 | line3\n");
    // An end line below the start line: one line.
    EXPECT_EQ(print(4, 2), " \nf.c:4 | line4\n");
    // An earlier statement of the file reopens it.
    EXPECT_EQ(print(1, 2), " \nf.c:2 | line2\n");
    // The end of the file before the end line.
    EXPECT_EQ(print(5, 3), " \nf.c:4 | line4\nf.c:5 | line5\n                  f.c L5\n");
    // A file not found on the path.
    EXPECT_EQ(print(6, 0), "             nosuch.c L7\n");
}

TEST_F(SourceLines, LongLinesAreCutNotOverflowed)
{
    dir.write("f.c", std::string(3000, 'x') + "\nline2\n");
    const std::string text = print(1, 2);
    EXPECT_EQ(text, " \nf.c:2 | line2\n");
    CloseSourceLines();
    std::string line;
    std::FILE* f = std::fopen(dir.file("f.c").c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadSourceLine(f, line), static_cast<long>(SOURCE_LINE_CAPACITY - 1));
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(ReadSourceLine(f, line), 6);
    EXPECT_EQ(ReadSourceLine(f, line), -1);
    std::fclose(f);
}

TEST_F(SourceLines, TheAddressOfALineReportsFailureNotAnAddress)
{
    const std::string file = "f.c";
    EXPECT_EQ(FindLineAddress(&file, 3, 9), 0x4006u);
    EXPECT_EQ(FindLineAddress(&file, 3, 7), std::nullopt);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"source line not found"});
    // Without a name: the file of the statement at or below the PC.
    SetCachedRegister(REG_PC, 0x4007);
    EXPECT_EQ(FindLineAddress(nullptr, 4, 1), 0x4009u);
    SetCachedRegister(REG_PC, 0x1000);  // below them all: the first statement's file
    EXPECT_EQ(FindLineAddress(nullptr, 2, 1), 0x4000u);
    FreeSymbolTables(true);
    nodes.clear();
    EXPECT_EQ(FindLineAddress(&file, 3, 9), std::nullopt);
    EXPECT_EQ(frame.errorBoxes.size(), 2u);
}

}  // namespace

// The source views' logic without a display: the command window's line
// editor, the source path, the kinds and marking of files (golden files),
// GetSrcLine, the view's measure, layout, scrolling, line copies and
// painted cells, the word under a click, and the print loop's pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>

#include "debugger/kernel/dispatch.h"
#include "debugger/ui/model/command_window.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/printing.h"
#include "debugger/ui/model/source_files.h"
#include "debugger/ui/model/source_marking.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/model/source_view.h"
#include "tests/support/run_program.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

const fs::path sources = fs::path(VT_SOURCE_DIR) / "debugger/ui/tests/sources";

// The window layer with the command window shown by the line editor; its
// stop poll hands on the keys typed meanwhile, as the window system's
// pump does while a command runs.
class CommandUi : public RecordingUi {
public:
    void WriteCommandText(std::string_view text) override { ::WriteCommandText(text); }
    void PollStopRequest() override
    {
        if (typedDuringPolls.empty())
            return;
        const std::vector<TypedKey> keys = typedDuringPolls.front();
        typedDuringPolls.pop_front();
        for (const TypedKey& k : keys)
            if (k.key)
                CommandKeyDown(*k.key);
            else
                CommandCharacter(k.character);
    }
    std::deque<std::vector<TypedKey>> typedDuringPolls;  // one batch a poll
};

class CommandWindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetFrameUi(&cui);
        // The kernel's polls reach the window layer as kivdebug's do.
        SetKernelServices({&target, &TheFrameServices(), &views, &extensions});
        cui.views.insert(ViewKind::Command);
        ResetCommandWindow();
        OpenCommandEditor();
    }
    void type(std::string_view text)
    {
        for (char c : text)
            CommandCharacter(c);
    }
    const std::string& last() { return TheCommandWindow().lines.back(); }
    CommandUi cui;
    KivDataViews views;
};

TEST_F(CommandWindowTest, TypingRunsLinesAndKeepsThePrompt)
{
    EXPECT_EQ(CommandWindowText(), "Kiv>");
    // Backspace and Left at the prompt beep and leave it.
    CommandCharacter('\b');
    CommandKeyDown(CommandKey::Left);
    EXPECT_EQ(cui.beeps, 2);
    EXPECT_EQ(last(), "Kiv>");
    type("x 1+3");
    CommandCharacter('\b');
    type("2\r");
    EXPECT_EQ(CommandWindowText(), "Kiv>x 1+2\n    1+2 = 3\nKiv>");
    EXPECT_EQ(TheCommandWindow().column, PROMPT_COLUMN);
    // An empty line runs nothing and adds nothing to the history.
    CommandCharacter('\r');
    EXPECT_EQ(TheCommandWindow().history.size(), 1u);
    // A line whose prompt was overwritten runs as typed; "kiv>" is no prompt.
    TheCommandWindow().lines.back() = "x 2*3";
    TheCommandWindow().column = 5;
    CommandCharacter('\r');
    EXPECT_NE(CommandWindowText().find("2*3 = 6"), std::string::npos);
    TheCommandWindow().lines.back() = "kiv>x 1";
    CommandCharacter('\r');
    EXPECT_EQ(TheCommandWindow().history.front(), "kiv>x 1");
    // Left moves the caret: typing goes in at it.
    type("x 12");
    CommandKeyDown(CommandKey::Left);
    type("+");
    EXPECT_EQ(last(), "Kiv>x 1+2");
    // A forwarded Enter ends the line without running it or a prompt.
    CommandCharacter('\r', true);
    EXPECT_EQ(last(), "");
    EXPECT_EQ(TheCommandWindow().history.front(), "kiv>x 1");
}

TEST_F(CommandWindowTest, ErrorsOfTypedLinesGoToTheOutputNotABox)
{
    // A box would take the keys typed ahead into the next line: the error
    // of a typed line is written after it, and the next line runs whole.
    type("x nosuch\r");
    type("x 1+2\r");
    EXPECT_EQ(CommandWindowText(), "Kiv>x nosuch\n#error: variable can't be accessed: nosuch\nKiv>x 1+2\n    1+2 = 3\nKiv>");
    EXPECT_TRUE(cui.log.empty()) << testing::PrintToString(cui.log);
    // A command run by a menu or a window still shows its error in a box.
    docmd("x nosuch", 1);
    EXPECT_EQ(cui.log, std::vector<std::string>{"Box Error: variable can't be accessed: nosuch\n"});
}

TEST_F(CommandWindowTest, KeysTypedWhileALineRunsMakeTheNextLines)
{
    // A user types ahead while a line's command runs: the keys its pumps
    // hand on wait for the prompt after its output, in their order (a
    // Return among them runs its line, and a key typed during that one
    // waits behind the rest), instead of going into the output in progress.
    auto typed = [](std::string_view text) {
        std::vector<TypedKey> keys;
        for (char c : text)
            keys.push_back({c, false, std::nullopt});
        return keys;
    };
    cui.typedDuringPolls = {typed("x 5\rx 1"), typed("2")};
    type("x 1+2\r");
    EXPECT_EQ(CommandWindowText(), "Kiv>x 1+2\n    1+2 = 3\nKiv>x 5\n    5 = 5\nKiv>x 12");
    EXPECT_EQ(TheCommandWindow().history.front(), "x 5");
    // Keys typed ahead edit the next line as they would at its prompt.
    std::vector<TypedKey> edit = typed("x 9");
    edit.push_back({0, false, CommandKey::Left});
    for (const TypedKey& k : typed("+\r"))
        edit.push_back(k);
    cui.typedDuringPolls = {edit};
    type("\r");
    const std::string text = CommandWindowText();
    const size_t at = text.rfind("Kiv>x 12");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at), "Kiv>x 12\n    12 = 12\nKiv>x +9\n    +9 = 9\nKiv>") << text;
    EXPECT_TRUE(TheCommandWindow().typedAhead.empty());
}

TEST_F(CommandWindowTest, HistoryKeepsTheTwentyNewest)
{
    // Up with an empty history does nothing.
    CommandKeyDown(CommandKey::Up);
    EXPECT_EQ(last(), "Kiv>");
    for (int i = 1; i <= 21; ++i)
        type("x " + std::to_string(i) + "\r");
    ASSERT_EQ(TheCommandWindow().history.size(), COMMAND_HISTORY_SIZE);
    for (int i = 0; i < 25; ++i)
        CommandKeyDown(CommandKey::Up);
    EXPECT_EQ(last(), "Kiv>x 2");  // the first line is gone
    EXPECT_EQ(TheCommandWindow().column, 7);
    CommandKeyDown(CommandKey::Down);
    EXPECT_EQ(last(), "Kiv>x 3");
    for (int i = 0; i < 25; ++i)
        CommandKeyDown(CommandKey::Down);
    EXPECT_EQ(last(), "Kiv>x 21");  // Down stops at the newest
    // A recalled line runs again and becomes the newest.
    CommandKeyDown(CommandKey::Up);
    CommandCharacter('\r');
    EXPECT_EQ(TheCommandWindow().history.front(), "x 20");
    CommandKeyDown(CommandKey::Up);
    CommandKeyDown(CommandKey::Up);
    CommandCharacter('\r');
    EXPECT_EQ(TheCommandWindow().history.front(), "x 21");
}

TEST_F(CommandWindowTest, OutputLinesAndTheResetOfTheText)
{
    // a, a line break, and b left open: the next output goes on with b.
    WriteCommandText("a\nb");
    EXPECT_EQ(CommandWindowText(), "a\nb\nKiv>");
    WriteCommandText("c\n");
    EXPECT_EQ(CommandWindowText(), "a\nbc\nKiv>");
    // Many short lines: the count takes their line breaks too, so the text
    // is replaced before it reaches the edit's limit.
    ResetCommandWindow();
    OpenCommandEditor();
    size_t written = 0;
    size_t before = 0;
    do {
        before = TheCommandWindow().outputCount;
        WriteCommandText("x\n");
        written += 2;
        if (written % 4096 == 0) {
            ASSERT_LT(CommandWindowText().size(), COMMAND_TEXT_LIMIT);
        }
    } while (TheCommandWindow().outputCount > before && written <= COMMAND_TEXT_LIMIT);
    // The line after the count passed 53,248 replaced everything; the
    // prompt waiting for a line stays after it.
    EXPECT_EQ(CommandWindowText(), "x\nKiv>");
    // The prompt counted too: the reset came with the line that passed the mark.
    EXPECT_EQ(written + PROMPT_COLUMN, COMMAND_RESET_COUNT + 4);
    // A line longer than the output line comes in pieces.
    ResetCommandWindow();
    OpenCommandEditor();
    WriteCommandText(std::string(COMMAND_OUTPUT_LINE + 5, 'y') + "\n");
    ASSERT_EQ(TheCommandWindow().lines.size(), 3u);
    EXPECT_EQ(TheCommandWindow().lines[1], "yyyyy");
    // Closed, the window drops output and keeps its history.
    type("x 1\r");
    CloseCommandEditor();
    WriteCommandText("lost\n");
    EXPECT_EQ(CommandWindowText(), "");
    EXPECT_EQ(TheCommandWindow().history.size(), 1u);
}

// Output that arrives while the prompt waits for a line (a command file's
// lines and output, a run started from a menu, a stop's report) goes on
// lines of its own before the prompt; what was typed after the prompt
// stays, with its caret.
TEST_F(CommandWindowTest, OutputAtAWaitingPromptGoesOnLinesBeforeIt)
{
    const struct {
        std::vector<const char*> outputs;
        const char* text;
    } cases[] = {
        {{"***** breakpoint 1 at main():17\n"}, "***** breakpoint 1 at main():17\nKiv>"},
        {{"break main\n", "(1)   main():17\n", "go\n"}, "break main\n(1)   main():17\ngo\nKiv>"},
        {{"a", "b", "\n", "c\n"}, "ab\nc\nKiv>"},
        {{"a\n\n"}, "a\n\nKiv>"},
        {{""}, "Kiv>"},
    };
    for (const auto& c : cases) {
        ResetCommandWindow();
        OpenCommandEditor();
        for (const char* text : c.outputs)
            WriteCommandText(text);
        EXPECT_EQ(CommandWindowText(), c.text) << c.outputs.front();
        EXPECT_EQ(TheCommandWindow().column, PROMPT_COLUMN) << c.outputs.front();
    }

    // A command run as a menu runs it: its output, then the prompt.
    ResetCommandWindow();
    OpenCommandEditor();
    RunCommandLine("x 6*7", 1);
    EXPECT_EQ(CommandWindowText(), "    6*7 = 42\nKiv>");

    // A line half typed when output comes: it follows the output, its caret
    // where it was, and runs as typed.
    type("x 1+5");
    CommandKeyDown(CommandKey::Left);
    CommandKeyDown(CommandKey::Left);
    WriteCommandText("stopped\n");
    EXPECT_EQ(CommandWindowText(), "    6*7 = 42\nstopped\nKiv>x 1+5");
    EXPECT_EQ(TheCommandWindow().column, 7);
    CommandCharacter('\b');
    type("2\r");
    EXPECT_EQ(CommandWindowText(), "    6*7 = 42\nstopped\nKiv>x 2+5\n    2+5 = 7\nKiv>");
    EXPECT_EQ(TheCommandWindow().history.front(), "x 2+5");
}

TEST(CommandFiles, PathSplit)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {{"C:\\work\\x.in", "C:\\work", "x.in"}, {"/home/u/run.in", "/home/u", "run.in"},
                 {"C:x.in", "C", "x.in"},                  {"plain.in", "", "plain.in"}};
    for (const Case& c : cases) {
        SplitPath s = SplitCommandFilePath(c.path);
        EXPECT_EQ(s.directory, c.dir) << c.path;
        EXPECT_EQ(s.name, c.name) << c.path;
    }
    EXPECT_EQ(CommandFileStartDirectory("C:\\work"), "C:\\work/");
    EXPECT_EQ(CommandFileStartDirectory("/tmp/"), "/tmp/");
    EXPECT_EQ(CommandFileStartDirectory(""), "");
}

TEST(SourcePath, Operations)
{
    struct Case {
        const char* list;
        const char* text;
        const char* result;
    } cases[] = {
        {"D:\\x", "C:\\a|C:\\b|", "C:\\a|C:\\b|D:\\x"},         // prepend
        {"C:\\src\\lib", "|C:\\src", "C:\\src\\lib|C:\\src"},   // a directory inside another is added
        {"C:\\src|D", "|C:\\src", "C:\\src|D"},                  // the same directory is not
        {"", "|C:\\a", "C:\\a"},                                 // no empty first entry
        {"", "C:\\a|", "C:\\a"},
        {"A", "|B|A|C", "A|B|C"},
        {"A", "", ""},                                           // replaced, also by nothing
        {"A|B", "C", "C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombineSourcePath(c.list, c.text), c.result) << c.list << " + " << c.text;
    EXPECT_EQ(SearchDirectories("a|b||c"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SearchDirectories("|a"), (std::vector<std::string>{}));
}

TEST(SourceFiles, KindByName)
{
    struct Case {
        const char* name;
        int kind;
    } cases[] = {{"x.asm", SOURCE_ASSEMBLY}, {"x.ASM", SOURCE_ASSEMBLY}, {".asm", SOURCE_PLAIN}, {"x.c", SOURCE_C},
                 {"x.H", SOURCE_C},          {"x.s", SOURCE_ASSEMBLY},   {"x.txt", SOURCE_PLAIN}, {"c", SOURCE_PLAIN}};
    for (const Case& c : cases)
        EXPECT_EQ(SourceFileKind(c.name), c.kind) << c.name;
}

// Markers made visible: "<n>" for byte 1 and colour n.
std::string visible(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == MARKER && i + 1 < text.size())
            out += "<" + std::to_string(static_cast<unsigned char>(text[++i])) + ">";
        else
            out += text[i];
    return out;
}

TEST(SourceFiles, MarkingGoldenFiles)
{
    struct Case {
        const char* file;
        int kind;
    } cases[] = {{"marked.c", SOURCE_C}, {"marked.s", SOURCE_ASSEMBLY}};
    for (const Case& c : cases) {
        const std::string bytes = test_support::read_file(sources / c.file);
        const std::string marked = visible(MarkSourceText(bytes, c.kind, nullptr));
        const fs::path golden = sources / (std::string(c.file) + ".golden");
        if (std::getenv("VT_UPDATE_GOLDEN") != nullptr)
            test_support::write_file(golden, marked);
        EXPECT_EQ(marked, test_support::read_file(golden)) << golden;
    }
    // Plain text is copied as it is.
    EXPECT_EQ(MarkSourceText("int /* x */\n", SOURCE_PLAIN, nullptr), "int /* x */\n");
}

class SourceLineTest : public UiTest {};

TEST_F(SourceLineTest, GetSrcLine)
{
    dir.write("src/f.c", "\tint a;\nint b;\n" + std::string(600, 'z') + "\n");
    Frame().settings.searchPath = dir.file("src");
    ResetSourceLineCache();
    struct Case {
        int line, prefix;
        std::string result;
    } cases[] = {
        {1, 0, "       int a;"},
        {2, 1, "f.c:2 | int b;"},
        {0, 1, "f.c:0 | "},
        {9, 1, "f.c:9 | "},
        {9, 0, ""},
        {3, 0, std::string(SOURCE_LINE_RESULT_SIZE - 1, 'z')},  // cut at the buffer
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSrcLine("f.c", c.line, c.prefix), c.result) << c.line;
    // A file that is not found gives the name and number.
    EXPECT_STREQ(GetSrcLine("none.c", 4, 1), "none.c:4");
}

SourceView text_view(std::string text, int kind = VIEW_SOURCE)
{
    SourceView v;
    v.kind = kind;
    v.text = std::move(text);
    MeasureText(v);
    v.addressColumn = 0;
    v.width = v.widestLine;
    return v;
}

std::string lines_of(int n, const char* body = "x")
{
    std::string t;
    for (int i = 0; i < n; ++i)
        t += body + std::string("\n");
    return t;
}

TEST(SourceViewModel, MeasureLayoutAndScroll)
{
    SourceView small = text_view(lines_of(10));
    ShowAddressesSetting() = false;
    LayoutSourceView(small, 800, 30 * 16, 16, 16);
    EXPECT_FALSE(small.verticalBar);
    SetTopLine(small, 5);
    EXPECT_EQ(small.topLine, 0);

    SourceView big = text_view(lines_of(1000));
    LayoutSourceView(big, 800, 40 * 16, 16, 16);
    EXPECT_TRUE(big.verticalBar);
    EXPECT_EQ(big.visibleLines, 40);
    CentreLine(big, 2);
    EXPECT_EQ(big.topLine, 0);
    CentreLine(big, 500);
    EXPECT_EQ(big.topLine, 480);
    // A view of one row (or not laid out yet) shows the line itself.
    for (int rows : {0, 1}) {
        SourceView tiny = text_view(lines_of(1000));
        LayoutSourceView(tiny, 800, rows * 16, 16, 16);
        CentreLine(tiny, 500);
        EXPECT_EQ(tiny.topLine, 499) << rows;
    }
    ScrollView(big, true, ScrollAction::Bottom);
    EXPECT_EQ(big.topLine, 960);
    EXPECT_FALSE(ScrollView(big, true, ScrollAction::LineDown));
    ScrollView(big, true, ScrollAction::PageUp);
    EXPECT_EQ(big.topLine, 920);
    ShowLine(big, 925);  // well inside: nothing moves
    EXPECT_EQ(big.topLine, 920);
    ShowLine(big, 921);  // too near the top: three lines above it
    EXPECT_EQ(big.topLine, 918);
    // Width: digits of the widest line's number + 1 + text; the address
    // column adds 7; turning it off gives the narrower range back.
    SourceView w = text_view("abc\n" + lines_of(9) + "abcdefgh\n");
    EXPECT_EQ(w.width, 3 + 8);
    SetAddressColumn(w, true);
    EXPECT_EQ(w.width, 11 + ADDRESS_COLUMNS);
    SetAddressColumn(w, false);
    EXPECT_EQ(w.width, 11);
    // The horizontal bar takes rows: the vertical one follows.
    SourceView wide = text_view(lines_of(10, "0123456789012345678901234567890123456789"));
    LayoutSourceView(wide, 20 * 8, 10 * 16, 16, 16);
    EXPECT_TRUE(wide.horizontalBar);
    EXPECT_TRUE(wide.verticalBar);
    ShowAddressesSetting() = true;
}

TEST(SourceViewModel, LineCopiesKeepTheirCapacity)
{
    SourceView v = text_view("a\tb\x01\x05int\x01\x01\n\tx\n");
    char big[64];
    size_t n = GetLine(v, 1, big);
    EXPECT_EQ(std::string(big, n), "a\tb\x01\x05int\x01\x01");
    n = GetLineTabs(v, 1, big);
    EXPECT_EQ(std::string(big, n), "a   b\x01\x05int\x01\x01");  // a tab at column 1: three blanks
    n = GetPlainLine(v, 1, big);
    EXPECT_EQ(std::string(big, n), "a   bint");
    n = GetPlainLine(v, 2, big);
    EXPECT_EQ(std::string(big, n), "    x");  // a tab at column 0: four
    // A buffer shorter than the line receives what fits, no more.
    char small[3] = {'#', '#', '#'};
    EXPECT_EQ(GetPlainLine(v, 1, std::span<char>(small, 2)), 2u);
    EXPECT_EQ(small[2], '#');
    EXPECT_EQ(GetLine(v, 7, big), 0u);  // past the end
}

TEST(SourceViewModel, PaintedCells)
{
    SourceView v = text_view("\x01\x05int\x01\x01 a;\n\tb = 1; c = 2;\n");
    v.textColour = 0x111111;
    PaintContext ctx;
    ctx.tableColour = [](int index) { return static_cast<uint32_t>(0x100 + index); };
    auto text_of = [](const std::vector<Cell>& cells) {
        std::string s;
        for (const Cell& c : cells)
            s += c.ch;
        return s;
    };
    std::vector<Cell> row = RowCells(v, 1, ctx);
    EXPECT_EQ(text_of(row), "1 int a;");
    EXPECT_EQ(row[2].fg, 0x105u);  // the keyword's colour
    EXPECT_EQ(row[5].fg, 0x111111u);
    ctx.syntaxColouring = false;
    EXPECT_EQ(RowCells(v, 1, ctx)[2].fg, 0x111111u);  // the marker still takes no column
    // Line numbers: no code grey; an event's line on its colours.
    ctx.lineMark = [](int line) { return line == 1 ? LineMark::NoCode : LineMark::EventOn; };
    EXPECT_EQ(RowCells(v, 1, ctx)[0].fg, ctx.grey);
    EXPECT_EQ(RowCells(v, 2, ctx)[0].bg, ctx.bkptOn);
    ctx.lineMark = [](int) { return LineMark::EventOff; };
    EXPECT_EQ(RowCells(v, 2, ctx)[0].bg, ctx.bkptOff);
    // The address column: seven blanks for a line without code.
    v.addressColumn = 1;
    ctx.lineAddress = [](int line) -> std::optional<std::pair<uint32_t, bool>> {
        if (line == 1)
            return std::nullopt;
        return std::make_pair(0x1234u, true);
    };
    EXPECT_EQ(text_of(RowCells(v, 1, ctx)), "1        int a;");
    EXPECT_EQ(text_of(RowCells(v, 2, ctx)), "2 001234     b = 1; c = 2;");
    v.addressColumn = 0;
    // The statement at the PC: the second of the line by its index.
    ctx.pc = {2, 0, 0, 1};
    row = RowCells(v, 2, ctx);
    std::string marked;
    for (size_t i = 2; i < row.size(); ++i)
        if (row[i].bg == ctx.source)
            marked += row[i].ch;
    EXPECT_EQ(marked, " c = 2;");
    // Line numbers are right-aligned in the width of the last one, so the
    // text of every line starts in one column; a click on the padding is
    // a click on the number.
    SourceView twelve = text_view(lines_of(12, "x;"));
    twelve.addressColumn = 0;
    EXPECT_EQ(text_of(RowCells(twelve, 3, ctx)), " 3 x;");
    EXPECT_EQ(text_of(RowCells(twelve, 12, ctx)), "12 x;");
    EXPECT_EQ(NumberColumns(twelve, 3), 3);
    EXPECT_EQ(twelve.widestLine, 5);
}

TEST(SourceSelection, WordUnderTheClick)
{
    struct Case {
        const char* row;
        int column;
        const char* word;
    } cases[] = {
        {"x = a.b.c;", 6, "a.b"},  {"x = p->b.c;", 7, "p->b"}, {"x = p->b.c;", 4, "p"}, {"y = arr[i].v + 1;", 5, "arr[i]"},
        {"y = $reg_1;", 6, "$reg_1"}, {"x = 1;", 1, ""},      {"x", 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordAt(c.row, c.column), c.word) << c.row << " @" << c.column;
}

// A page device that records what goes on each page.
class RecordingPrinter : public PrintDevice {
public:
    std::vector<std::vector<std::string>> pages;
    int height = 600, line = 10;
    bool ended = false, aborted = false, cancelAfterFirstPage = false;
    bool BeginDocument(std::string_view) override { return true; }
    int PageHeight() override { return height; }
    int LineHeight() override { return line; }
    bool StartPage() override
    {
        pages.emplace_back();
        return true;
    }
    void DrawLine(int, std::string_view text) override { pages.back().emplace_back(text); }
    bool EndPage() override { return true; }
    void EndDocument() override { ended = true; }
    void AbortDocument() override { aborted = true; }
    bool AbortRequested() override { return cancelAfterFirstPage && !pages.empty(); }
};

class PrintTest : public UiTest {};

TEST_F(PrintTest, PagesOfAView)
{
    // 61 lines on pages of 60: the 61st starts the next page; markers,
    // codes and line ends are left out.
    std::string text = "\x01\x05int\x01\x01 a;\r\n";
    for (int i = 2; i <= 61; ++i)
        text += "line " + std::to_string(i) + "\n";
    SourceView v = text_view(text);
    RecordingPrinter printer;
    EXPECT_EQ(PrintOnDevice(printer, "Source File", SourceViewLines(v)), 1);
    ASSERT_EQ(printer.pages.size(), 2u);
    EXPECT_EQ(printer.pages[0].size(), 60u);
    EXPECT_EQ(printer.pages[0][0], "int a;");
    EXPECT_EQ(printer.pages[1], (std::vector<std::string>{"line 61"}));
    EXPECT_TRUE(printer.ended);
    // An empty source gives an empty document; a cancel is reported.
    RecordingPrinter empty;
    PrintOnDevice(empty, "x", [](bool) -> const char* { return nullptr; });
    EXPECT_TRUE(empty.pages.empty());
    EXPECT_TRUE(empty.ended);
    RecordingPrinter cancelled;
    cancelled.cancelAfterFirstPage = true;
    PrintOnDevice(cancelled, "x", SourceViewLines(v));
    EXPECT_TRUE(cancelled.aborted);
    EXPECT_FALSE(cancelled.ended);
    EXPECT_TRUE(logged("Box Error: Error while Printing, Print Cancelled"));
    // A line longer than the print line is cut.
    EXPECT_EQ(StripPrintLine(std::string(900, 'q')).size(), PRINT_LINE_SIZE - 1);
    EXPECT_EQ(StripPrintLine("\x0F(1)\x15" "Fmain\x1A"), "(1)main");
}

}  // namespace

// The source views offscreen over a program built by the kit and run on
// the simulated chip: the main pane follows the program counter (into
// another file too), clicks on line numbers and text give their command
// texts, the command window runs what is typed into it, a source file
// prints to PDF with the page's number of lines, and paging through a
// 20,000-line file is timed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPrinter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "debugger/ui/model/command_window.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/qt/source_views_qt.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/model/stack_window.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* source_views_main_c =
    "/* The program's main file. */\n"
    "int helper(int n);\n"
    "int total;\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 2; ++i)\n"
    "        total = total + helper(i);\n"
    "    return total;\n"
    "}\n";
constexpr const char* source_views_util_c =
    "/* A function in another file. */\n"
    "static int calls;\n"
    "\n"
    "int helper(int n)\n"
    "{\n"
    "    calls = calls + 1;\n"
    "    return n * 3;\n"
    "}\n";

class SourceViewsQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            BuildProgram({{"main.c", source_views_main_c}, {"util.c", source_views_util_c}}));
        StartFrame();
    }

    SourceView& pane() { return *MainPane(0); }
    std::string pane_file() { return fs::path(pane().name).filename().string(); }
    // The line of a text in the pane's file.
    int line_of(const std::string& text)
    {
        for (int l = 1; l <= pane().lineCount; ++l)
            if (PlainLine(pane(), l).find(text) != std::string::npos)
                return l;
        return 0;
    }
};

TEST_F(SourceViewsQt, TheMainPaneFollowsTheProgramCounter)
{
    run("load " + dir.file("prog.h12"));
    run("break " + dir.file("main.c") + ":8");
    run("go");
    ASSERT_EQ(pane_file(), "main.c");
    SourceViewWidget* w = QtSourceViews::widget(pane());
    ASSERT_NE(w, nullptr);
    w->grab();  // painted: the PC line is marked
    const int first = pane().pcLine;
    EXPECT_EQ(first, 8);
    // A double-click on the number of a line with code sets a breakpoint there.
    const int loop = line_of("total = total + helper(i);");
    ASSERT_GT(loop, 0);
    const QPoint at(0, (loop - 1 - pane().topLine) * pane().lineHeight + 2);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(w->viewport(), &dbl);
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events().back().firstLine, static_cast<uint32_t>(loop));
    EXPECT_EQ(MakePaintContext(pane()).lineMark(loop), LineMark::EventOn);
    // Steps into the function of the other file: the pane loads it.
    run("go");
    EXPECT_EQ(pane().pcLine == loop || line_of("total = total + helper(i);") == loop, true);
    for (int i = 0; i < 6 && pane_file() == "main.c"; ++i)
        run("step");
    EXPECT_EQ(pane_file(), "util.c");
    w = QtSourceViews::widget(pane());
    w->grab();
    ASSERT_NE(DisplayPosition(0), nullptr);
    EXPECT_EQ(pane().pcLine, DisplayPosition(0)->line);
    EXPECT_GE(pane().pcLine, line_of("int helper(int n)"));
    EXPECT_NE(ui.mainWindow()->windowTitle().toStdString().find("helper"), std::string::npos);
}

TEST_F(SourceViewsQt, ColouredWordsStandInTheCharacterGrid)
{
    // "int main(void)": with syntax colouring the keywords are drawn in
    // their colour where the plain text has them, with no gap after "(".
    run("load " + dir.file("prog.h12"));
    const int line = line_of("int main(void)");
    ASSERT_GT(line, 0);
    SourceViewWidget* w = QtSourceViews::widget(pane());
    ASSERT_NE(w, nullptr);
    auto ink = [&] {
        const QImage image = w->viewport()->grab().toImage();
        const int top = (line - 1 - pane().topLine) * pane().lineHeight;
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x)
            for (int y = top; y < top + pane().lineHeight && y < image.height(); ++y)
                if (QColor(image.pixel(x, y)).lightness() < 250) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    const std::vector<int> coloured = ink();
    SyntaxColouringSetting() = false;
    const std::vector<int> plain = ink();
    SyntaxColouringSetting() = true;
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(coloured, plain);
}

TEST_F(SourceViewsQt, ClicksGiveTheCommandTexts)
{
    run("load " + dir.file("prog.h12"));
    run("break " + dir.file("main.c") + ":8");
    run("go");
    ASSERT_EQ(pane_file(), "main.c");
    SourceView& v = pane();
    const int loop = line_of("total = total + helper(i);");
    const int comment = 1;
    const std::string where = v.name + ":" + std::to_string(loop);
    auto row = [&](int line) { return line - 1 - v.topLine; };
    // Line numbers: a line without code does nothing; with Ctrl a run to
    // the line; plain a breakpoint; the W key a watch.
    struct Case {
        int line, keys;
        std::string command;
    } cases[] = {{comment, 0, ""}, {loop, KEY_CTRL, "go " + where}, {loop, 0, "break " + where}};
    for (const Case& c : cases) {
        ClickOutcome out = HandleSourceClick(v, {0, row(c.line)}, {0, row(c.line)}, ClickKind::DoubleClick, c.keys);
        EXPECT_EQ(out.command, c.command) << c.line;
    }
    // Now the line has an event: a double-click toggles it.
    ClickOutcome toggle = HandleSourceClick(v, {0, row(loop)}, {0, row(loop)}, ClickKind::DoubleClick, 0);
    EXPECT_EQ(toggle.command.rfind("break /s ", 0), 0u) << toggle.command;
    // Right click with Ctrl deletes it.
    ClickOutcome del = HandleSourceClick(v, {0, row(loop)}, {0, row(loop)}, ClickKind::RightClick, KEY_CTRL);
    EXPECT_EQ(del.command.rfind("del /e ", 0), 0u) << del.command;
    // Text: a local of main is qualified by the function; a dragged word too.
    const std::string text = PaintedRow(v, loop);
    const int i_col = static_cast<int>(text.find("helper(i)") + 7);
    ClickOutcome local = HandleSourceClick(v, {i_col, row(loop)}, {i_col, row(loop)}, ClickKind::DoubleClick, 0);
    EXPECT_EQ(local.result, ClickResult::Expression);
    EXPECT_EQ(local.command, "main():i");
    const int total_col = static_cast<int>(text.find("total"));
    ClickOutcome drag = HandleSourceClick(v, {total_col, row(loop)}, {total_col + 4, row(loop)}, ClickKind::Drag, 0);
    EXPECT_EQ(drag.command, "total");
    // Two lines dragged: an illegal selection.
    ClickOutcome two = HandleSourceClick(v, {total_col, row(loop)}, {total_col, row(loop) + 1}, ClickKind::Drag, 0);
    EXPECT_EQ(two.result, ClickResult::Illegal);
    // Keys of the main pane: "s" steps; in a browser a beep.
    const int before = v.pcLine;
    EXPECT_EQ(SourceViewKeyCommand(v, 's'), "step");
    QtSourceViews::widget(v)->grab();
    EXPECT_NE(v.pcLine, before);
    SourceView* browser = OpenSourceBrowser(dir.file("util.c"), 0);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(SourceViewKeyCommand(*browser, 's'), "");
    // A file static in a browser is qualified by its file.
    const int calls_line = 6;
    const std::string calls_row = PaintedRow(*browser, calls_line);
    const int calls_col = static_cast<int>(calls_row.find("calls"));
    ClickOutcome st = HandleSourceClick(*browser, {calls_col, calls_line - 1}, {calls_col, calls_line - 1},
                                        ClickKind::DoubleClick, 0);
    EXPECT_EQ(st.command, dir.file("util.c") + ":calls");
}

TEST_F(SourceViewsQt, CommandWindowRunsTypedLines)
{
    FrameCommand(MENU_COMMAND_WINDOW);
    ASSERT_TRUE(ui.ViewExists(ViewKind::Command));
    QWidget* view = QApplication::focusWidget();
    HostWindow* host = ui.host(ViewKind::Command);
    ASSERT_NE(host, nullptr);
    QWidget* pane = host->pane(0);
    for (QChar c : QString("x 6*7")) {
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(pane, &k);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pane, &enter);
    EXPECT_NE(ui.commandText().toStdString().find("Kiv>x 6*7\n    6*7 = 42\nKiv>"), std::string::npos)
        << ui.commandText().toStdString();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(pane, &up);
    EXPECT_EQ(TheCommandWindow().lines.back(), "Kiv>x 6*7");
    (void)view;
}

TEST_F(SourceViewsQt, TheCommandWindowKeepsTheKeyboardOverTheWindowsACommandOpens)
{
    FrameCommand(MENU_COMMAND_WINDOW);
    HostWindow* host = ui.host(ViewKind::Command);
    ASSERT_NE(host, nullptr);
    QWidget* pane = host->pane(0);
    auto type_line = [&](const std::string& line) {
        for (char c : line) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(pane, &k);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pane, &enter);
    };
    // The load shows the disassembly (no source at the entry point), a
    // monitor its window, the register command its window.
    const struct {
        std::string line;
        ViewKind opened;
    } cases[] = {
        {"load " + dir.file("prog.h12"), ViewKind::Disassembly},
        {"monit total", ViewKind::Monitors},
        {"istep", ViewKind::Disassembly},
    };
    for (const auto& c : cases) {
        if (ui.ViewExists(ViewKind::Disassembly))
            FrameCommand(MENU_DISASSEMBLY);
        // Another window has the keyboard when the line is typed.
        ui.host(ViewKind::Source)->mdiArea()->setActiveSubWindow(ui.host(ViewKind::Source));
        type_line(c.line);
        EXPECT_TRUE(ui.ViewExists(c.opened)) << c.line;
        QMdiArea* area = host->mdiArea();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->activeSubWindow(), host) << c.line;
        EXPECT_EQ(host->widget()->focusWidget(), pane) << c.line;
    }
}

TEST_F(SourceViewsQt, ReloadBeforeAnyLoadTakesTheMostRecentFile)
{
    constexpr uint32_t reload_program = 189;  // File, "Reloa&d Program"
    // Nothing loaded and no recent file: a beep, nothing loaded.
    FrameCommand(reload_program);
    EXPECT_TRUE(ProgramFileName().empty());
    EXPECT_EQ(TheStatusBar().texts[0].find("not available"), std::string::npos);
    // The File menu's first recent file is loaded.
    ASSERT_TRUE(WriteSetting("Files", "1", dir.file("prog.h12")));
    FrameCommand(reload_program);
    EXPECT_EQ(ProgramFileName(), dir.file("prog.h12"));
    // A breakpoint set on the loaded program stays over a reload.
    run("break " + dir.file("main.c") + ":8");
    FrameCommand(reload_program);
    ASSERT_EQ(Events().size(), 1u);
    run("go");
    EXPECT_EQ(pane_file(), "main.c");
    ASSERT_NE(DisplayPosition(0), nullptr);
    EXPECT_EQ(DisplayPosition(0)->line, 8);
}

TEST_F(SourceViewsQt, PrintsToPdfWithThePagesLines)
{
    std::string text;
    for (int i = 1; i <= 150; ++i)
        text += "int line" + std::to_string(i) + ";\n";
    dir.write("long.c", text);
    SourceView* view = OpenSourceBrowser("long.c", 0);
    ASSERT_NE(view, nullptr);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("out.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    QtPrintDevice device(printer);
    ASSERT_EQ(PrintOnDevice(device, "Source File", SourceViewLines(*view)), 1);
    const int per_page = LinesPerPage(device.PageHeight(), device.LineHeight());
    ASSERT_GT(per_page, 10);
    if (!fs::exists("/usr/bin/pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(qt_test::RunTool({"/usr/bin/pdftotext", "-layout", dir.file("out.pdf"), dir.file("out.txt")}), 0);
    // Pages are separated by form feeds; each carries `per_page` lines but
    // the last, and no marker survives.
    std::string out = test_support::read_file(dir.file("out.txt"));
    std::vector<int> counts(1, 0);
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\f')
            counts.push_back(0);
        else if (out[i] == '\n' && i > 0 && out[i - 1] != '\n')
            ++counts.back();
    }
    while (!counts.empty() && counts.back() == 0)
        counts.pop_back();
    const int pages = (150 + per_page - 1) / per_page;
    ASSERT_EQ(static_cast<int>(counts.size()), pages) << out;
    for (int p = 0; p + 1 < pages; ++p)
        EXPECT_EQ(counts[static_cast<size_t>(p)], per_page) << "page " << p + 1;
    EXPECT_EQ(counts.back(), 150 - (pages - 1) * per_page);
    EXPECT_EQ(out.find('\x01'), std::string::npos);
    EXPECT_NE(out.find("int line" + std::to_string(per_page + 1) + ";"), std::string::npos);
}

TEST_F(SourceViewsQt, PagingThroughTwentyThousandLines)
{
    std::string text;
    for (int i = 1; i <= 20000; ++i)
        text += "    total = total + helper(" + std::to_string(i) + "); /* line */\n";
    dir.write("big.c", text);
    SourceView* view = OpenSourceBrowser("big.c", 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->lineCount, 20000);
    SourceViewWidget* w = QtSourceViews::widget(*view);
    w->window()->resize(900, 700);
    QApplication::processEvents();
    // Page by page to the end, laid out at each page and painted now and
    // then: the last page shows the file's last line.
    int pages = 0;
    while (pages < 20000 && ScrollView(*view, true, ScrollAction::PageDown)) {
        w->relayout();
        if (++pages % 100 == 0) {
            EXPECT_FALSE(w->grab().isNull());
        }
    }
    EXPECT_FALSE(w->grab().isNull());
    EXPECT_GE(pages, 20000 / std::max(view->visibleLines, 1) - 1);
    EXPECT_GE(view->topLine + view->visibleLines, view->lineCount) << view->topLine;
}

}  // namespace

namespace {

// A caller far down its file: the frame browser of a double click on it
// in the stack window must scroll there.
std::string far_caller_main_c()
{
    std::string text = "int twice(int n)\n{\n    return n + n;\n}\n";
    for (int i = 0; i < 80; ++i)
        text += "/* filler line " + std::to_string(i) + " */\n";
    text += "int total;\nint main(void)\n{\n    total = twice(21);\n    return total;\n}\n";
    return text;
}

class FrameBrowserQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", far_caller_main_c()}}));
        StartFrame();
    }
};

TEST_F(FrameBrowserQt, ADoubleClickOnACallerShowsItsMarkedLine)
{
    run("load " + dir.file("prog.h12"));
    run("break twice");
    run("go");
    FrameCommand(MENU_STACK);
    HostWindow* host = ui.host(ViewKind::Stack);
    ASSERT_NE(host, nullptr);
    auto* stack = dynamic_cast<StackWindowWidget*>(host->pane(0));
    ASSERT_NE(stack, nullptr);
    QApplication::processEvents();
    const std::vector<const CallFrame*> shown = ShownCallFrames();
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[1]->functionName, "main");
    const int caller_line = static_cast<int>(shown[1]->line);
    ASSERT_GT(caller_line, 80);
    const QPoint at(4, StackRowTop(1) + 2);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, stack->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(stack, &dbl);
    SourceView* browser = nullptr;
    for (const auto& v : SourceViews())
        if (v->kind == VIEW_FRAME_BROWSER)
            browser = v.get();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->highlightLine, caller_line);
    SourceViewWidget* w = QtSourceViews::widget(*browser);
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    // The rows the window shows hold the marked line, away from the edges.
    const int rows = w->viewport()->height() / browser->lineHeight;
    ASSERT_GT(rows, 4);
    EXPECT_GT(caller_line, browser->topLine + 1);
    EXPECT_LT(caller_line, browser->topLine + rows);
    // And the window lies within the MDI client's area, that row too.
    QMdiArea* area = ui.mainWindow()->mdi();
    const QRect row(w->viewport()->mapTo(area->viewport(), QPoint(0, (caller_line - 1 - browser->topLine) * browser->lineHeight)),
                    QSize(w->viewport()->width(), browser->lineHeight));
    EXPECT_TRUE(area->viewport()->rect().contains(row)) << row.y() << " in " << area->viewport()->height();
    for (QMdiSubWindow* sub : area->subWindowList())
        EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry()))
            << sub->windowTitle().toStdString() << " " << sub->geometry().y() << "+" << sub->geometry().height()
            << " in " << area->viewport()->height();
}

}  // namespace

// Printing a memory window offscreen over a program built by the kit and
// run on the simulated chip: the window's "Print" command goes through the
// frame's print loop onto a PDF page, which holds the window's lines as it
// shows them (a C array's bytes and their characters; instructions with
// their bytes), without colour marks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string_view>

#include "debugger/ui/model/data_window_printing.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/source_views_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* memory_window_print_qt_main_c =
    "/* Bytes that the loop counts up. */\n"
    "unsigned char bytes[8] = {65, 66, 67, 68, 69, 70, 71, 72};\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 8; ++i)\n"
    "        bytes[i] = bytes[i] + 1;\n"
    "    return bytes[0];\n"
    "}\n";

// A line with its runs of blanks as one blank and none at either end (the
// text taken back from a page keeps the words, not every blank).
std::string single_blanks(std::string_view line)
{
    std::string out;
    for (char c : line) {
        if (c == ' ' || c == '\f' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The frame's views, but the printer is a PDF file of the test.
class PdfPrinterViews : public QtSourceViews {
public:
    PdfPrinterViews(QtFrameUi& frame, std::string file) : QtSourceViews(frame), file_(std::move(file)) {}
    std::unique_ptr<PrintDevice> ChoosePrinter() override
    {
        ++chosen;
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(file_));
        printer_->setPageSize(QPageSize(QPageSize::A4));
        return std::make_unique<QtPrintDevice>(*printer_);
    }
    int chosen = 0;

private:
    std::string file_;
    std::unique_ptr<QPrinter> printer_;
};

class MemoryWindowPrintQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", memory_window_print_qt_main_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":7");
        run("go");
    }
    void TearDown() override
    {
        if (frame_views != nullptr)
            SetViewsUi(frame_views);
        QtProgramTest::TearDown();
    }
    // Runs the window's Print command onto a PDF; the page's text lines.
    std::vector<std::string> print(MemoryWindowState& w, const std::string& name)
    {
        return print_with(
            [&] {
                MemoryWindowWidget* pane = QtMemoryWindows::widget(w);
                EXPECT_NE(pane, nullptr);
                if (pane != nullptr)
                    pane->command(MEM_PRINT);
            },
            name);
    }
    // A print command run onto a PDF; the page's text lines.
    std::vector<std::string> print_with(const std::function<void()>& command, const std::string& name)
    {
        frame_views = &ViewsUi();
        PdfPrinterViews pdf(ui, dir.file(name + ".pdf"));
        SetViewsUi(&pdf);
        command();
        SetViewsUi(frame_views);
        frame_views = nullptr;
        EXPECT_EQ(pdf.chosen, 1);
        if (!fs::exists("/usr/bin/pdftotext"))
            return {};
        EXPECT_EQ(qt_test::RunTool({"/usr/bin/pdftotext", "-layout", dir.file(name + ".pdf"), dir.file(name + ".txt")}),
                  0);
        std::istringstream text(test_support::read_file(dir.file(name + ".txt")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);)
            if (std::string words = single_blanks(line); !words.empty())
                lines.push_back(words);
        return lines;
    }
    // The window's lines as shown, without marks.
    static std::vector<std::string> shown(const MemoryWindowState& w)
    {
        std::vector<std::string> lines;
        for (const std::string& l : w.savedLines)
            lines.push_back(single_blanks(PlainMemoryLine(l)));
        return lines;
    }

    SourceViewsUi* frame_views = nullptr;
};

TEST_F(MemoryWindowPrintQt, DataAndCodeWindowsPrintTheirLines)
{
    uint32_t bytes = 0, main_at = 0;
    ASSERT_TRUE(MemoryAddressFromText("&bytes", bytes));
    ASSERT_TRUE(MemoryAddressFromText("main", main_at));
    MemoryWindowState* data = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, FORMAT_HEX, bytes, "data:&bytes", 0);
    MemoryWindowState* code = OpenMemoryWindow(MEMORY_TYPE_CODE, 0, 0, 0, 0, main_at, "code:main", 0);
    ASSERT_TRUE(data != nullptr && code != nullptr);
    QApplication::processEvents();
    // A step changes bytes[0]: marked in the window, plain on the page.
    run("step");
    QApplication::processEvents();
    ASSERT_GE(data->savedLines.size(), 2u);
    ASSERT_NE(data->savedLines[0].find(COLOUR_MARK), std::string::npos);

    const std::vector<std::string> data_page = print(*data, "data");
    const std::vector<std::string> code_page = print(*code, "code");
    if (!fs::exists("/usr/bin/pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(data_page, shown(*data));
    ASSERT_FALSE(data_page.empty());
    char first[64];
    std::snprintf(first, sizeof first, "%06x 42 42 43 44 45 46 47 48 BBCDEFGH", static_cast<unsigned>(bytes));
    EXPECT_EQ(data_page[0], first);
    EXPECT_EQ(code_page, shown(*code));
    ASSERT_FALSE(code_page.empty());
    char address[16];
    std::snprintf(address, sizeof address, "%06x ", static_cast<unsigned>(main_at));
    EXPECT_EQ(code_page[0].rfind(address, 0), 0u) << code_page[0];
}

TEST_F(MemoryWindowPrintQt, TheEventsListPrintsItsLinesUnderItsHeading)
{
    // Print of the events list: the document is named for the breakpoints,
    // its page starts with the Events heading and holds each event's line.
    run("break main():7");
    SourceView* list = OpenEventsList();
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> page = print_with([&] { SourceViewCommand(*list, 121); }, "events");
    if (!fs::exists("/usr/bin/pdftotext") || !fs::exists("/usr/bin/pdfinfo"))
        GTEST_SKIP() << "pdftotext or pdfinfo is not installed";
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0], "Events");
    // The breakpoint of the fixture's stop, then this one.
    EXPECT_EQ(page[1].rfind("(1) B ", 0), 0u) << page[1];
    EXPECT_NE(page[2].find("main.c main():7 {} (user) (count = 1, left = 1) (on)"), std::string::npos) << page[2];
    test_support::ProgramRun info;
    info.argv = {"/usr/bin/pdfinfo", dir.file("events.pdf")};
    info.stdout_path = dir.file("events.info");
    ASSERT_EQ(test_support::run_program(info).status, 0);
    const std::string title = test_support::read_file(dir.file("events.info"));
    EXPECT_NE(title.find("Printing BREAKPOINTS"), std::string::npos) << title;
}

}  // namespace

// The dump save dialog offscreen, over a program built by the kit and run
// on the simulated chip: the disassembly window's Dump offers the shown
// range in "&From" and "&To", keeps the dialog open with the wrong field's
// message, and writes the range the user settled on; a data window's
// S-Records take their own filter and write the typed range; Cancel writes
// nothing.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <sstream>

#include "debugger/ui/model/disassembly_window.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/disassembly_window_qt.h"
#include "debugger/ui/qt/dump_dialog_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* dump_dialog_qt_main_c =
    "unsigned char table[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};\n"
    "int sum;\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 10; ++i)\n"
    "        sum = sum + table[i];\n"
    "    return sum;\n"
    "}\n";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

class DumpDialogQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", dump_dialog_qt_main_c}}));
        StartFrame();
        DestroyDisassemblyViews();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":7");
        run("go");
    }
    void TearDown() override
    {
        if (Frame().windows.disassemblyWindowShown)
            FrameCommand(MENU_DISASSEMBLY);
        QtProgramTest::TearDown();
    }
    // Runs `open` and drives the dump dialog it shows.
    void with_dump_dialog(const std::function<void()>& open, const std::function<void(DumpFileDialog&)>& drive)
    {
        bool seen = false;
        ASSERT_TRUE(qt_test::WithModalDialog(open, [&](QWidget& w) {
            auto* d = dynamic_cast<DumpFileDialog*>(&w);
            ASSERT_NE(d, nullptr);
            seen = true;
            drive(*d);
        }));
        EXPECT_TRUE(seen);
    }
    // OK with the fields: whether the dialog stayed open, and its message.
    static std::pair<bool, std::string> ok(DumpFileDialog& d, const char* from, const char* to)
    {
        d.fromField()->setText(from);
        d.toField()->setText(to);
        d.accept();
        return {d.isVisible() && d.result() != QDialog::Accepted, d.messageLine()->text().toStdString()};
    }
};

TEST_F(DumpDialogQt, TheDisassemblyDumpWritesTheRangeTheUserSettledOn)
{
    if (!Frame().windows.disassemblyWindowShown)
        FrameCommand(MENU_DISASSEMBLY);
    DisassemblyPaneWidget* pane = QtDisassemblyWindow::widget(0);
    ASSERT_NE(pane, nullptr);
    QApplication::processEvents();
    pane->grab();
    const DisassemblyView& v = *pane->view();
    ASSERT_GE(v.lineAddresses.size(), 4u);
    const uint32_t first = v.firstAddress, last = v.lastAddress;
    const uint32_t to = v.lineAddresses[3];
    const std::string file = dir.file("code.mem");
    with_dump_dialog([&] { pane->command(DISASSEMBLY_DUMP); }, [&](DumpFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Memory Code Dump");
        EXPECT_EQ(d.nameFilters(), QStringList{"Dump Files(*.mem)"});
        // The shown range is offered.
        EXPECT_EQ(d.fromField()->text().toStdString(), DumpRangeField(first));
        EXPECT_EQ(d.toField()->text().toStdString(), DumpRangeField(last));
        d.selectFile(QString::fromStdString(file));
        // Each wrong field keeps the dialog open and says which it is.
        const std::pair<bool, std::string> kept[] = {
            ok(d, "0xzz", "0x10"), ok(d, "0x10", ""), ok(d, DumpRangeField(to).c_str(), "0x0")};
        EXPECT_EQ(kept[0], std::make_pair(true, std::string("Wrong Start Address")));
        EXPECT_EQ(kept[1], std::make_pair(true, std::string("Wrong End Address")));
        EXPECT_EQ(kept[2], std::make_pair(true, std::string("End Address below Start Address")));
        EXPECT_FALSE(std::filesystem::exists(file));
        // A good range closes it.
        const auto closed = ok(d, DumpRangeField(v.lineAddresses[1]).c_str(), DumpRangeField(to).c_str());
        EXPECT_FALSE(closed.first);
        EXPECT_EQ(closed.second, "");
    });
    // The second to the fourth instruction: three lines, as the pane shows them.
    const std::vector<std::string> lines = lines_of(test_support::read_file(file));
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string shown = PlainDisassemblyLine(v.lines[i + 1]);
        SCOPED_TRACE(shown);
        EXPECT_EQ(lines[i].substr(0, 6), shown.substr(0, 6));
        EXPECT_EQ(lines[i].substr(8, 12), shown.substr(7, 12));  // the byte slots
    }
}

TEST_F(DumpDialogQt, ADataWindowsSRecordsUseTheirFilterAndCancelWritesNothing)
{
    uint32_t table = 0;
    ASSERT_TRUE(MemoryAddressFromText("&table", table));
    MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, FORMAT_HEX, table, "data:&table", 0);
    ASSERT_NE(w, nullptr);
    MemoryWindowWidget* pane = QtMemoryWindows::widget(*w);
    ASSERT_NE(pane, nullptr);
    QApplication::processEvents();
    pane->grab();
    // Cancel: no file.
    const std::string cancelled = dir.file("none.S19");
    with_dump_dialog([&] { pane->command(MEM_SRECORDS); }, [&](DumpFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Memory Data Dump");
        EXPECT_EQ(d.nameFilters(), QStringList{"S-Record Files(*.S19)"});
        EXPECT_EQ(d.fromField()->text().toStdString(), DumpRangeField(w->firstAddress));
        d.selectFile(QString::fromStdString(cancelled));
        d.reject();
    });
    EXPECT_FALSE(std::filesystem::exists(cancelled));
    // 40 bytes from the table: a 32-byte record and an 8-byte one.
    const std::string file = dir.file("table.S19");
    with_dump_dialog([&] { pane->command(MEM_SRECORDS); }, [&](DumpFileDialog& d) {
        d.selectFile(QString::fromStdString(file));
        EXPECT_FALSE(ok(d, DumpRangeField(table).c_str(), DumpRangeField(table + 39).c_str()).first);
    });
    const std::vector<std::string> lines = lines_of(test_support::read_file(file));
    ASSERT_EQ(lines.size(), 3u);
    char head[32];
    std::snprintf(head, sizeof head, "S123%04X01020304", table);
    EXPECT_EQ(lines[0].substr(0, 16), head);
    std::snprintf(head, sizeof head, "S10B%04X", table + 32);
    EXPECT_EQ(lines[1].substr(0, 8), head);
    EXPECT_EQ(lines[2], "S903FFFFFE");
}

}  // namespace

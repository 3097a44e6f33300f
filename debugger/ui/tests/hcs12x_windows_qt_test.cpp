// The data windows offscreen over an HCS12X program built by the kit and
// run on the simulated HCS12X: far data in paged RAM and global data name
// their bytes as the console does, in a memory window opened by a name and
// in the Globals window's addresses; the register window shows the page
// registers beside PPAGE.
#include <QTreeWidget>

#include "debugger/kernel/registers.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/variable_windows_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* far_data_c =
    "@far int far_table[4] = {0x1111, 0x2222, 0x3333, 0x4444};\n"
    "@gpage long g_total = 0x55667788;\n"
    "int near_value = 0x0102;\n"
    "int main(void)\n"
    "{\n"
    "    far_table[1] = 0x2323;\n"
    "    return far_table[1] + (int)g_total + near_value;\n"
    "}\n";

class Hcs12xWindowsQt : public QtProgramTest {
protected:
    Hcs12xWindowsQt() : QtProgramTest(ChipVariant::HCS12X) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", far_data_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":7");
        run("go");
    }
    // The first line of a data window opened by the address dialog's text.
    std::string first_line(const std::string& text)
    {
        const size_t before = MemoryWindows().size();
        EXPECT_TRUE(OpenMemoryWindowFromDialog(MEMORY_TYPE_DATA, text)) << text;
        EXPECT_EQ(MemoryWindows().size(), before + 1);
        if (MemoryWindows().size() != before + 1)
            return "";
        MemoryWindowState& w = *MemoryWindows().back();
        w.charWidth = 8;
        w.lineHeight = 16;
        MemoryWindowResized(w, 400, 64);
        BuildMemoryLines(w);
        return w.savedLines.empty() ? "" : PlainMemoryLine(w.savedLines[0]);
    }
};

TEST_F(Hcs12xWindowsQt, AMemoryWindowOnAFarOrGlobalNameShowsItsBytes)
{
    ASSERT_EQ(ReadPagedPC() & 0xFFFF0000, 0u) << "stopped in main";
    // As the console shows them: the global addresses, the program's bytes.
    EXPECT_EQ(first_line("far_table").substr(0, 27), "0fc000 1111 2323 3333 4444 ");
    EXPECT_EQ(first_line("&g_total").substr(0, 17), "0fa000 5566 7788 ");
    EXPECT_EQ(first_line("0xfc002").substr(0, 12), "0fc002 2323 ");
    EXPECT_EQ(first_line("&near_value").substr(0, 12), "002000 0102 ");
    // A scalar's name opens where it lies, never at what it holds.
    EXPECT_EQ(first_line("g_total").substr(0, 17), "0fa000 5566 7788 ");
    EXPECT_EQ(first_line("near_value").substr(0, 12), "002000 0102 ");
}

TEST_F(Hcs12xWindowsQt, TheGlobalsWindowShowsTheAddressesTheConsoleShows)
{
    FrameCommand(MENU_GLOBALS);
    HostWindow* host = ui.host(ViewKind::Globals);
    ASSERT_NE(host, nullptr);
    auto* pane = dynamic_cast<VariableWindowWidget*>(host->pane(0));
    ASSERT_NE(pane, nullptr);
    host->grab();
    std::string shown;
    for (QTreeWidgetItemIterator it(pane->tree(0)); *it != nullptr; ++it)
        shown += (*it)->text(0).toStdString() + "\n";
    EXPECT_NE(shown.find("far_table     at 0xfc000 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("g_total = 1432778632     at 0xfa000 "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("0x10f"), std::string::npos) << shown;
}

TEST_F(Hcs12xWindowsQt, TheRegisterWindowShowsThePageRegisters)
{
    // The window opens tall enough for its twelve lines.
    FrameCommand(MENU_REGISTERS);
    HostWindow* host = ui.host(ViewKind::Registers);
    ASSERT_NE(host, nullptr);
    auto* pane = dynamic_cast<RegisterWindowWidget*>(host->pane(0));
    ASSERT_NE(pane, nullptr);
    pane->grab();
    EXPECT_GE(pane->height(), 12 * TheRegisterWindow().lineHeight);
    const std::string text = FormatRegisterLine();
    EXPECT_NE(text.find(" \n   rpage:fc \n   epage:fe \n   gpage:0f \n    pc:"), std::string::npos) << text;
    ASSERT_EQ(RegisterLayoutRows().size(), 12u);
    EXPECT_EQ(RegisterLayoutRows()[7].code, REG_RPAGE);
    // Typed into its row, RPAGE reaches the chip.
    BeginRegisterEdit(9, 7);
    RegisterEditKey('f');
    RegisterEditKey('d');
    EndRegisterEdit();
    EXPECT_EQ(chip.read_paged(0x16), 0xFD);
    EXPECT_EQ(GetCachedRegister(REG_RPAGE), 0xFDu);
}

}  // namespace

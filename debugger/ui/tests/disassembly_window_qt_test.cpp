// The disassembly window offscreen over a program built by the kit and run
// on the simulated chip: its lines agree with an independent disassembler
// on addresses, lengths and bytes, it follows the PC through steps and
// runs, a click in the address column sets a breakpoint the run stops at,
// and a typed "i" steps one instruction.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "debugger/kernel/events.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/disassembly_window.h"
#include "debugger/ui/qt/disassembly_window_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* disassembly_window_main_c =
    "unsigned char bytes[8] = {17, 34, 51, 68, 85, 102, 119, 136};\n"
    "int total; int scale(int n, int k);\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 8; ++i)\n"
    "        bytes[i] = bytes[i] + 1;\n"
    "    total = scale(bytes[0], 2);\n"
    "    return total;\n"
    "}\n"
    "int scale(int n, int k)\n"
    "{\n"
    "    long wide = (long)n * k;\n"
    "    return (int)(wide >> 1) + n;\n"
    "}\n";

class DisassemblyWindowQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", disassembly_window_main_c}}));
        StartFrame();
        DestroyDisassemblyViews();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":7");
        run("go");
        if (!Frame().windows.disassemblyWindowShown)
            FrameCommand(MENU_DISASSEMBLY);
        pane = QtDisassemblyWindow::widget(0);
        ASSERT_NE(pane, nullptr);
        QApplication::processEvents();
        pane->grab();
    }
    void TearDown() override
    {
        if (Frame().windows.disassemblyWindowShown)
            FrameCommand(MENU_DISASSEMBLY);
        QtProgramTest::TearDown();
    }
    const DisassemblyView& view() const { return *pane->view(); }
    bool shows_pc() const
    {
        const uint32_t pc = ReadPagedPC() & 0xFFFFFF;
        return std::find(view().lineAddresses.begin(), view().lineAddresses.end(), pc) != view().lineAddresses.end();
    }

    DisassemblyPaneWidget* pane = nullptr;
};

TEST_F(DisassemblyWindowQt, LinesAgreeWithAnIndependentDisassembler)
{
    const DisassemblyView& v = view();
    ASSERT_GE(v.lines.size(), 8u);
    HostWindow* host = ui.host(ViewKind::Disassembly);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->hostClass().name, "ASMHOST");
    EXPECT_EQ(host->windowTitle(), "Disassembly");
    // The bytes of the shown range, as a flat file for the oracle.
    const uint32_t first = v.lineAddresses.front();
    const uint32_t end = v.lineAddresses.back() + 6;
    std::string code;
    InvalidateMemoryReadWindow();
    for (uint32_t a = first; a < end; ++a)
        code += static_cast<char>(ReadTargetByte(a));
    dir.write("code.bin", code);
    ASSERT_EQ(e2e::shell("m68hc11-objdump -b binary -m m68hc12 -D --adjust-vma=" +
                         FormatToString("0x%hl", {first}) + " " + dir.file("code.bin") + " > " + dir.file("code.txt")),
              0);
    // "  addr:\tbb bb bb \tmnemonic": the address and the bytes of each line.
    std::vector<std::string> oracle;
    std::istringstream in(test_support::read_file(dir.file("code.txt")));
    static const std::regex row(R"(^\s+([0-9a-f]+):\t([0-9a-f ]+)\t)");
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, row)) {
            std::string bytes = m[2];
            bytes.erase(std::remove(bytes.begin(), bytes.end(), ' '), bytes.end());
            char address[8];
            std::snprintf(address, sizeof address, "%06lx", std::stoul(m[1], nullptr, 16));
            oracle.push_back(std::string(address) + " " + bytes);
        }
    std::vector<std::string> ours;
    for (const std::string& line : v.lines) {
        std::string plain = PlainDisassemblyLine(line).substr(0, 19);
        plain.erase(plain.find_last_not_of(' ') + 1);
        ours.push_back(plain);
    }
    // The last line may run past the bytes given to the oracle.
    ours.pop_back();
    ASSERT_GE(oracle.size(), ours.size());
    oracle.resize(ours.size());
    EXPECT_EQ(ours, oracle);
}

TEST_F(DisassemblyWindowQt, TheWindowFollowsThePcThroughStepsAndRuns)
{
    EXPECT_TRUE(shows_pc());
    const uint32_t pc = ReadPagedPC() & 0xFFFFFF;
    // The PC's C line is the highlighted range.
    EXPECT_LE(view().lineStart, pc);
    EXPECT_GT(view().lineEnd, pc);
    for (int i = 0; i < 3; ++i) {
        run("istep");
        EXPECT_TRUE(shows_pc()) << i;
    }
    // A run into the other function moves the lines there.
    run("del *");
    run("break " + dir.file("main.c") + ":14");
    run("go");
    pane->grab();
    EXPECT_TRUE(shows_pc());
    EXPECT_EQ(view().lineStart, view().firstAddress);
    // A typed "i" steps one instruction; the view follows.
    const uint32_t before = ReadPagedPC();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier, "i");
    QApplication::sendEvent(pane, &key);
    EXPECT_NE(ReadPagedPC(), before);
    EXPECT_TRUE(shows_pc());
}

TEST_F(DisassemblyWindowQt, AClickInTheAddressColumnSetsABreakpoint)
{
    run("del *");
    const DisassemblyView& v = view();
    ASSERT_GE(v.lineAddresses.size(), 3u);
    const uint32_t target_address = v.lineAddresses[2];
    const QPoint at(v.charWidth + 1, 2 * v.lineHeight + 1);
    QMouseEvent press(QEvent::MouseButtonPress, at, pane->viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &press);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events().front().kind, 'a');
    EXPECT_EQ(Events().front().key & 0xFFFFFF, target_address);
    EXPECT_EQ(MemoryLineEventState(target_address), 1);
    pane->grab();
    run("go");
    EXPECT_EQ(ReadPagedPC() & 0xFFFFFF, target_address);
    EXPECT_TRUE(shows_pc());
    // A double click on the byte columns does nothing.
    const QPoint bytes(10 * v.charWidth + 1, 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, bytes, pane->viewport()->mapToGlobal(bytes), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &dbl);
    EXPECT_EQ(Events().size(), 1u);
    // Closing the window forgets its panes.
    FrameCommand(MENU_DISASSEMBLY);
    QApplication::processEvents();
    EXPECT_EQ(DisassemblyPane(0), nullptr);
    run("istep");  // a stop with the window closed
}

TEST_F(DisassemblyWindowQt, LettersHeldWithAltControlOrMetaAreNoCommands)
{
    // "s" and "i" step one instruction; with a modifier they are another
    // key's (a menu's or the key table's) and leave the target alone.
    for (Qt::KeyboardModifier modifier : {Qt::AltModifier, Qt::ControlModifier, Qt::MetaModifier})
        for (auto [key, text] : {std::pair{Qt::Key_S, "s"}, std::pair{Qt::Key_I, "i"}}) {
            SCOPED_TRACE(std::string(text) + " with " + std::to_string(modifier));
            const uint32_t before = ReadPagedPC();
            QKeyEvent press(QEvent::KeyPress, key, modifier, text);
            QApplication::sendEvent(pane, &press);
            EXPECT_EQ(ReadPagedPC(), before);
        }
    const uint32_t before = ReadPagedPC();
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
    QApplication::sendEvent(pane, &plain);
    EXPECT_NE(ReadPagedPC(), before);
}

}  // namespace

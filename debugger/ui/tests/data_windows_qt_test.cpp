// The data windows offscreen over a program built by the kit and run on
// the simulated chip: a memory window shows a C array, marks what a step
// changed, and writes what is typed into it; a code window sets a
// breakpoint from its address column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/stack_window.h"
#include "debugger/ui/qt/data_windows_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* data_windows_main_c =
    "/* Bytes that the loop counts up. */\n"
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
    "    return n * k;\n"
    "}\n";

// The simulated chip, counting the round trips of memory and register reads.
class CountingTarget : public SimTargetLayer {
public:
    using SimTargetLayer::SimTargetLayer;
    int memoryReads = 0;
    size_t bytesRead = 0;
    int registerReads = 0;
    bool ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address) override
    {
        ++memoryReads;
        bytesRead += buffer.size();
        return SimTargetLayer::ReadTargetMemory(buffer, address);
    }
    bool ReadCpuRegisters(CpuRegisterSet& r) override
    {
        ++registerReads;
        return SimTargetLayer::ReadCpuRegisters(r);
    }
};

class DataWindowsQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", data_windows_main_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":8");
        run("go");
    }

    std::unique_ptr<SimTargetLayer> MakeTarget() override
    {
        auto t = std::make_unique<CountingTarget>(chip, context);
        counting = t.get();
        return t;
    }

    uint32_t address_of(const std::string& text)
    {
        uint32_t a = 0;
        EXPECT_TRUE(MemoryAddressFromText(text, a)) << text;
        return a;
    }
    // A window opened and laid out by the window layer.
    MemoryWindowWidget* shown(MemoryWindowState* w)
    {
        EXPECT_NE(w, nullptr);
        if (w == nullptr)
            return nullptr;
        MemoryWindowWidget* pane = QtMemoryWindows::widget(*w);
        EXPECT_NE(pane, nullptr);
        QApplication::processEvents();
        pane->grab();
        return pane;
    }
    void double_click(MemoryWindowWidget* pane, int column, int row)
    {
        const MemoryWindowState& w = *pane->state();
        const QPoint at((column - w.hScroll) * w.charWidth + 1, row * w.lineHeight + 1);
        QMouseEvent e(QEvent::MouseButtonDblClick, at, pane->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &e);
    }
    void type(MemoryWindowWidget* pane, const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(pane, &k);
        }
    }

    CountingTarget* counting = nullptr;
};

TEST_F(DataWindowsQt, AMemoryWindowShowsMarksAndEditsAnArray)
{
    const uint32_t bytes = address_of("&bytes");
    MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, FORMAT_HEX, bytes, "data:&bytes", 0);
    MemoryWindowWidget* pane = shown(w);
    ASSERT_NE(pane, nullptr);
    ASSERT_GE(w->lineCount, 2);
    // The window is an MDI child of the frame, in its host class.
    HostWindow* host = QtMemoryWindows::host(*w);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->hostClass().name, "MEMHOST");
    EXPECT_EQ(host->windowTitle(), "data:&bytes");
    EXPECT_EQ(PlainMemoryLine(w->savedLines[0]).substr(7, 24), "11 22 33 44 55 66 77 88 ");

    // A step counts the first byte up: marked in the "Memory" colour.
    run("step");
    pane->grab();
    EXPECT_EQ(w->savedLines[0].substr(7, 6), "\x01\x0a" "12\x01\x09");
    EXPECT_EQ(w->savedLines[0].find('\x01', 13), std::string::npos);

    // Typed over the third byte, "a5" reaches the target.
    double_click(pane, 7 + 2 * 3, 0);
    ASSERT_EQ(w->caretMode, 2);
    type(pane, "a5");
    InvalidateMemoryReadWindow();
    EXPECT_EQ(ReadTargetByte(bytes + 2), 0xA5);
    run("x bytes[2]");
    EXPECT_EQ(PlainMemoryLine(w->savedLines[0]).substr(13, 3), "a5 ");
    pane->grab();

    // A digit held with Alt or Control is not typed into the byte.
    double_click(pane, 7 + 2 * 3, 0);
    ASSERT_EQ(w->caretMode, 2);
    for (Qt::KeyboardModifier modifier : {Qt::AltModifier, Qt::ControlModifier}) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_7, modifier, "7");
        QApplication::sendEvent(pane, &held);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pane, &enter);
        InvalidateMemoryReadWindow();
        EXPECT_EQ(ReadTargetByte(bytes + 2), 0xA5) << modifier;
        double_click(pane, 7 + 2 * 3, 0);
    }
    MemoryWindowEscape(*w);

    // Scrolling a line from the bar's arrow moves eight bytes.
    pane->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->firstAddress, bytes + 8);
    host->close();
    EXPECT_TRUE(MemoryWindows().empty());
}

TEST_F(DataWindowsQt, ACodeWindowSetsBreakpointsFromItsAddressColumn)
{
    const uint32_t pc = ReadPagedPC();
    MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_CODE, 0, 0, 0, 0, pc, "code:pc", 0);
    MemoryWindowWidget* pane = shown(w);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(w->pc, pc);
    ASSERT_GE(w->lineCount, 2);
    // Every line shows its address, the line at the PC too (its colours
    // start after the address).
    const QImage image = pane->viewport()->grab().toImage();
    for (int row : {0, 1}) {
        int dark = 0;
        for (int y = row * w->lineHeight; y < (row + 1) * w->lineHeight; ++y)
            for (int x = 0; x < 6 * w->charWidth; ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(dark, 0) << "row " << row;
    }
    const uint32_t second = w->snapshot[1];
    const size_t events = Events().size();

    double_click(pane, 1, 1);
    ASSERT_EQ(Events().size(), events + 1);
    EXPECT_EQ(MemoryLineEventState(second), 1);
    EXPECT_EQ(MemoryLineEventState(w->snapshot[0]), 0);
    run("go");
    EXPECT_EQ(ReadPagedPC(), second);
}

// A code window is a memory window as a data window is (one window class,
// one icon): both show the picture of the tool bar button that opens
// them, not a mark of one kind.
TEST_F(DataWindowsQt, MemoryWindowsOfBothKindsShowThePictureOfTheButtonThatOpensThem)
{
    const QImage button = FrameIcon("Memory").pixmap(16, 16).toImage();
    for (int type : {MEMORY_TYPE_CODE, MEMORY_TYPE_DATA}) {
        MemoryWindowState* w = OpenMemoryWindow(type, 8, 1, 1, FORMAT_HEX, ReadPagedPC(), "memory", 0);
        ASSERT_NE(w, nullptr) << type;
        HostWindow* host = QtMemoryWindows::host(*w);
        ASSERT_NE(host, nullptr) << type;
        EXPECT_EQ(host->windowIcon().pixmap(16, 16).toImage(), button) << type;
        host->close();
    }
}

TEST_F(DataWindowsQt, TheRegisterWindowMarksAStepAndWritesAnEdit)
{
    FrameCommand(MENU_REGISTERS);
    HostWindow* host = ui.host(ViewKind::Registers);
    ASSERT_NE(host, nullptr);
    auto* pane = dynamic_cast<RegisterWindowWidget*>(host->pane(0));
    ASSERT_NE(pane, nullptr);
    pane->grab();
    const RegisterWindowState& r = TheRegisterWindow();
    EXPECT_EQ(r.text, FormatRegisterLine());
    EXPECT_EQ(std::count(r.changed.begin(), r.changed.end(), true), 0);
    // A step moves the PC: its digits, and only changed ones, are marked.
    const std::string before = r.text;
    run("step");
    pane->grab();
    ASSERT_NE(r.text, before);
    const size_t pc = r.text.find("    pc:");
    bool pc_marked = false;
    for (size_t i = 0; i < r.text.size(); ++i) {
        EXPECT_EQ(r.changed[i], i < before.size() && r.text[i] != before[i]) << i;
        pc_marked = pc_marked || (r.changed[i] && i > pc && i < pc + 12);
    }
    EXPECT_TRUE(pc_marked);
    // Hex digits typed over Y reach the target's register.
    const QPoint at(7 * r.charWidth + 1, 4 * r.lineHeight + 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, pane->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(pane, &dbl);
    ASSERT_TRUE(r.editing);
    for (QChar c : QString("beef")) {
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(pane, &k);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pane, &enter);
    EXPECT_FALSE(r.editing);
    TheRegisterCache().y = 0;
    RefreshRegisters();
    EXPECT_EQ(TheRegisterCache().y, 0xBEEF);
    EXPECT_NE(r.text.find("     y:beef "), std::string::npos);
    pane->grab();
}

TEST_F(DataWindowsQt, TheStackWindowListsTheCallsAndSavesThem)
{
    FrameCommand(MENU_STACK);
    HostWindow* host = ui.host(ViewKind::Stack);
    ASSERT_NE(host, nullptr);
    auto* pane = dynamic_cast<StackWindowWidget*>(host->pane(0));
    ASSERT_NE(pane, nullptr);
    run("del *");
    run("break " + dir.file("main.c") + ":14");
    run("go");
    pane->grab();
    const std::vector<const CallFrame*> shown = ShownCallFrames();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->text, "scale(n=18,k=2)");
    EXPECT_EQ(shown[1]->text, "main()");
    // The rows sit at the bottom of the pane; the lowest is the outermost.
    const StackWindowState& s = TheStackWindow();
    EXPECT_EQ(StackFrameAt(s.clientHeight - 1), shown[1]);
    EXPECT_EQ(StackFrameAt(s.clientHeight - s.lineHeight - 1), shown[0]);
    EXPECT_EQ(StackFrameAt(0), nullptr);
    ASSERT_TRUE(SaveStack(dir.file("calls.stk")));
    EXPECT_EQ(test_support::read_file(dir.file("calls.stk")), "\n\t\tStack Layout\n\n\tscale(n=18,k=2)\n\tmain()\n");
    // The list follows the kernel's frames after a step.
    run("step");
    size_t kernel_frames = 0;
    for (FunctionFrame* f = InnermostFrame(0); f != nullptr; f = f->next)
        kernel_frames += f->function != nullptr && f->function->name[0] != '.' ? 1 : 0;
    EXPECT_EQ(ShownCallFrames().size(), kernel_frames);
}

// Each step refreshes a 4 KB data window and the register window: the
// window reads only its rows, in blocks of the read-ahead copy (512 bytes),
// never byte by byte. VT_DATA_WINDOW_STEPS sets the number of steps (100).
TEST_F(DataWindowsQt, RefreshingAfterEachStepReadsOnlyWhatIsShown)
{
    const char* env = std::getenv("VT_DATA_WINDOW_STEPS");
    const int steps = env != nullptr ? std::max(1, std::atoi(env)) : 100;
    MemoryWindowState* w = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, FORMAT_HEX, 0x1000, "data:0x1000", 0);
    ASSERT_NE(shown(w), nullptr);
    // 512 rows of 8 bytes: 4 KB on the screen.
    MemoryWindowResized(*w, 400, 512 * w->lineHeight);
    FrameCommand(MENU_REGISTERS);
    ASSERT_TRUE(Frame().windows.registerWindowShown);
    run("del *");
    // One refresh of the window alone.
    counting->memoryReads = 0;
    counting->bytesRead = 0;
    KivDataMemUpdate(0);
    ASSERT_GE(w->lineCount, 512);
    const size_t shownBytes = static_cast<size_t>(w->lineCount) * 8u;
    EXPECT_EQ(counting->memoryReads, static_cast<int>((shownBytes + 511) / 512));  // 512 bytes a block
    EXPECT_GE(counting->bytesRead, shownBytes);
    EXPECT_LE(counting->bytesRead, shownBytes + 8u);
    // Steps: each stop refreshes both windows.
    counting->memoryReads = 0;
    counting->bytesRead = 0;
    counting->registerReads = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
        run("istep");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d steps: %.3f ms a step, %.1f memory reads, %.0f bytes and %.1f register reads a step\n", steps,
                ms / steps, static_cast<double>(counting->memoryReads) / steps,
                static_cast<double>(counting->bytesRead) / steps, static_cast<double>(counting->registerReads) / steps);
    EXPECT_LT(counting->memoryReads, steps * 20);
}

}  // namespace

// The main window's caption and the stop poll offscreen over a program
// built by the kit: the caption follows the stop position, and an Escape
// taken by the poll during a long operation raises the stop flag without
// reaching the window it was meant for.
#include <QKeyEvent>
#include <QLineEdit>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/run_state.h"
#include "debugger/ui/model/message_texts.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* main_window_title_main_c =
    "int total;\n"
    "int main(void)\n"
    "{\n"
    "    total = 1;\n"
    "    total = total + 2;\n"
    "    return total;\n"
    "}\n";

class MainWindowTitleQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", main_window_title_main_c}}));
        StartFrame();
    }
    std::string caption() const { return ui.mainWindow()->windowTitle().toStdString(); }
};

// Counts the key presses that reach it.
class KeyCounter : public QLineEdit {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keys;
        QLineEdit::keyPressEvent(event);
    }
};

TEST_F(MainWindowTitleQt, TheCaptionFollowsTheStopPosition)
{
    const std::string program = dir.file("prog.h12");
    run("load " + program);
    run("break main");
    run("go");
    const DebugNode* at = CurrentPositionNode();
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(caption(), "Kiv (" + program + ")  main():" + at->text + ":" + std::to_string(at->line) + " ");
    EXPECT_EQ(MainWindowTitle(), caption());
}

TEST_F(MainWindowTitleQt, OutsideTheProgramsFunctionsTheSourceShowsMainAndTheCaptionNoPosition)
{
    // After the load the PC stands at the entry point, in the start-up code:
    // the source window shows main's file (not nothing), the caption no
    // position.
    const std::string program = dir.file("prog.h12");
    run("load " + program);
    SourceView* pane = MainPane(0);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->name, dir.file("main.c"));
    EXPECT_NE(pane->text.value_or("").find("total + 2;"), std::string::npos);
    EXPECT_EQ(caption(), "Kiv (" + program + ")");
    // Stopped in main, the caption names it; once the program has ended
    // (the PC back in the start-up code) it no longer does, and the source
    // window keeps main's file.
    run("break main");
    run("go");
    EXPECT_NE(caption().find("main():"), std::string::npos) << caption();
    run("go");
    EXPECT_EQ(caption(), "Kiv (" + program + ")");
    EXPECT_EQ(pane->name, dir.file("main.c"));
    EXPECT_NE(pane->text.value_or("").find("total + 2;"), std::string::npos);
}

TEST_F(MainWindowTitleQt, ARefusedLoadLeavesNoNameOfItsProgram)
{
    // Files the load refuses: an ELF file and a raw image larger than the
    // CPU's 64 KB, each after a program that loaded.
    const std::string program = dir.file("prog.h12");
    dir.write("prog.elf", std::string("\x7f" "ELF") + std::string(60, '\0'));
    dir.write("big.bin", std::string(0x10010, '\x01'));
    for (const char* refused : {"prog.elf", "big.bin"}) {
        SCOPED_TRACE(refused);
        run("load " + program);
        ASSERT_NE(caption().find(program), std::string::npos) << caption();
        run("load " + dir.file(refused));
        EXPECT_EQ(caption().find(refused), std::string::npos) << caption();
        EXPECT_EQ(caption().find(program), std::string::npos) << caption();
        EXPECT_EQ(caption(), "Kiv ");
        SourceView* pane = MainPane(0);
        ASSERT_NE(pane, nullptr);
        EXPECT_FALSE(pane->text.has_value()) << pane->name;
        EXPECT_EQ(pane->name.find(refused), std::string::npos) << pane->name;
    }
}

TEST_F(MainWindowTitleQt, TheStopPollConsumesAnEscape)
{
    ui.InstallMessageFilter();
    auto* field = new KeyCounter;
    field->show();
    QApplication::processEvents();
    ClearStop();
    Frame().windows.running = true;
    QApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b"));
    Views().PollStopRequest();
    EXPECT_TRUE(StopRequested());
    EXPECT_FALSE(Frame().windows.running);
    EXPECT_EQ(field->keys, 0);
    ClearStop();

    // Outside the poll the key is delivered.
    QApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    Views().PollStopRequest();
    EXPECT_FALSE(StopRequested());
    EXPECT_EQ(field->keys, 1);
    delete field;
}

}  // namespace

// The fixed windows' places offscreen over a program built by the kit and
// run on the simulated chip: a session read back closes the disassembly
// window it says "NO" to and it stays closed at the next stop on a source
// line (a stop without source still opens it); in the free arrangement the
// data windows open at the places of KIVDEBUG.INI and keep the place they
// had when closed; a session's places survive the windows' later openings.
#include <QApplication>
#include <QMdiSubWindow>

#include "debugger/kernel/run_engine.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/sessions.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* session_places_main_c =
    "int total;\n"
    "int twice(int n)\n"
    "{\n"
    "    return n + n;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 3; ++i)\n"
    "        total = total + twice(i);\n"
    "    return total;\n"
    "}\n";

class SessionPlacesQt : public QtProgramTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", session_places_main_c}})); }
    void TearDown() override
    {
        for (auto [kind, command] : {std::pair{ViewKind::Disassembly, MENU_DISASSEMBLY},
                                     std::pair{ViewKind::Registers, MENU_REGISTERS}, std::pair{ViewKind::Stack, MENU_STACK},
                                     std::pair{ViewKind::Monitors, MENU_MONITORS}, std::pair{ViewKind::Locals, MENU_LOCALS},
                                     std::pair{ViewKind::Globals, MENU_GLOBALS}})
            if (started && ui.host(kind) != nullptr)
                FrameCommand(static_cast<uint32_t>(command));
        QtProgramTest::TearDown();
    }
    // A session of the program with the fixed windows' entries.
    std::string write_session(const std::string& windows)
    {
        const std::string path = dir.file("kept.ssn");
        dir.write("kept.ssn", "[Load]\nFile=" + dir.file("prog.h12") + "\n[Options]\nTile=FREE\n[Windows]\n"
                                  "Kiv=YES,0,0,1000,700\nSource=YES,4294967295,4294967295,600,400\n" + windows);
        return path;
    }
    QRect place(ViewKind kind)
    {
        QApplication::processEvents();
        HostWindow* host = ui.host(kind);
        return host != nullptr ? host->geometry() : QRect();
    }
};

TEST_F(SessionPlacesQt, DisassemblyNoStaysClosedAtTheNextStopOnASourceLine)
{
    StartFrame();
    // The program's entry point has no source: the load shows it in the
    // disassembly window; the breakpoint and the monitor are made again
    // after the windows.
    ReadSessionFile(write_session("Disassembly=NO\nCommand=NO\nStack=NO\nMonitors=NO\nRegisters=NO\n"
                                  "[Events]\n1=break " + dir.file("main.c") + ":10\n"
                                  "[Monitors]\n1=monit total\n"),
                    SESSION_KIND);
    EXPECT_EQ(ui.host(ViewKind::Disassembly), nullptr);
    EXPECT_FALSE(Frame().windows.disassemblyWindowShown);
    run("go");
    EXPECT_EQ(ui.host(ViewKind::Disassembly), nullptr) << "opened at a stop on main.c:10";
    run("go");
    EXPECT_EQ(ui.host(ViewKind::Disassembly), nullptr);
    // An instruction step leaves the PC inside a statement: the window opens.
    run("istep");
    EXPECT_NE(ui.host(ViewKind::Disassembly), nullptr);
}

}  // namespace

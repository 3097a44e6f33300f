// The fixed windows' places offscreen over a program built by the kit and
// run on the simulated chip: a session read back closes the disassembly
// window it says "NO" to and it stays closed at the next stop on a source
// line (a stop without source still opens it); in the free arrangement the
// data windows open at the places of KIVDEBUG.INI and keep the place they
// had when closed; a session's places survive the windows' later openings.
#include <QApplication>

#include <filesystem>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "debugger/kernel/program_file.h"
#include "debugger/kernel/run_engine.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/memory_windows.h"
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
    // A host's place as "left,top widthxheight"; "none" when it is closed.
    std::string place(ViewKind kind)
    {
        QApplication::processEvents();
        HostWindow* host = ui.host(kind);
        return host != nullptr ? text(host->geometry()) : "none";
    }
    // The open fixed windows from the back to the front.
    std::string stacking()
    {
        QApplication::processEvents();
        std::string out;
        for (QMdiSubWindow* w : ui.mainWindow()->mdi()->subWindowList(QMdiArea::StackingOrder))
            for (ViewKind kind : {ViewKind::Source, ViewKind::Disassembly, ViewKind::Command, ViewKind::Stack,
                                  ViewKind::Monitors, ViewKind::Registers})
                if (w->isVisible() && w == ui.host(kind))
                    out += (out.empty() ? "" : " ") + w->windowTitle().toStdString();
        return out;
    }
    // Every shown window from the back to the front.
    std::string all_stacking()
    {
        QApplication::processEvents();
        std::string out;
        for (QMdiSubWindow* w : ui.mainWindow()->mdi()->subWindowList(QMdiArea::StackingOrder))
            if (w->isVisible())
                out += (out.empty() ? "" : " ") + w->windowTitle().toStdString();
        return out;
    }
    static std::string text(const QRect& r)
    {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    }
};

TEST_F(SessionPlacesQt, DisassemblyNoStaysClosedAtTheNextStopOnASourceLine)
{
    StartFrame();
    // The program's entry point has no source: the load shows it in the
    // disassembly window; the breakpoint and the monitor are made again
    // after the windows.
    ReadSessionFile(write_session("Disassembly=NO\nCommand=NO\nStack=YES,299,259,700,420\nMonitors=NO\n"
                                  "Registers=YES,619,59,800,294\n"
                                  "[Events]\n1=break " + dir.file("main.c") + ":10\n"
                                  "[Monitors]\n1=monit total\n"),
                    SESSION_KIND);
    EXPECT_EQ(ui.host(ViewKind::Disassembly), nullptr);
    EXPECT_FALSE(Frame().windows.disassemblyWindowShown);
    // The windows the session opened are where it put them, in front of
    // the source window (closing the disassembly window does not bring
    // the source window over them).
    EXPECT_EQ(place(ViewKind::Stack), "300,260 400x160");
    EXPECT_EQ(place(ViewKind::Registers), "620,60 180x234");
    EXPECT_EQ(stacking(), "Source Stack Registers");
    run("go");
    EXPECT_EQ(stacking(), "Source Stack Registers");
    // A window closed while another is active leaves that one active (the
    // command window a command was typed in keeps the input).
    FrameCommand(MENU_COMMAND_WINDOW);
    ASSERT_NE(ui.host(ViewKind::Command), nullptr);
    FrameCommand(MENU_STACK);
    EXPECT_EQ(stacking(), "Source Registers Command");
    EXPECT_EQ(ui.mainWindow()->mdi()->activeSubWindow(), ui.host(ViewKind::Command));
    // The active window closed by its close box: the one in front of the
    // others becomes active.
    ui.host(ViewKind::Command)->close();
    EXPECT_EQ(stacking(), "Source Registers");
    EXPECT_EQ(ui.mainWindow()->mdi()->activeSubWindow(), ui.host(ViewKind::Registers));
    EXPECT_EQ(ui.host(ViewKind::Disassembly), nullptr) << "opened at a stop on main.c:10";
    run("go");
    EXPECT_EQ(ui.host(ViewKind::Disassembly), nullptr);
    // An instruction step leaves the PC inside a statement: the window opens.
    run("istep");
    EXPECT_NE(ui.host(ViewKind::Disassembly), nullptr);
}

TEST_F(SessionPlacesQt, TheEventsListAndTheWindowsStackingOrderComeBack)
{
    StartFrame();
    run("load " + dir.file("prog.h12"));
    run("break " + dir.file("main.c") + ":10");
    run("go");
    // Memory windows, the monitors opened after them (in front), and the
    // events list moved by hand, in front of all.
    ASSERT_NE(OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 2, FORMAT_HEX, 0x1000, "data:one", 0), nullptr);
    ASSERT_NE(OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 2, FORMAT_HEX, 0x1100, "data:two", 0), nullptr);
    FrameCommand(MENU_MONITORS);
    FrameCommand(621);
    QMdiArea* area = ui.mainWindow()->mdi();
    QMdiSubWindow* list = area->activeSubWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->windowTitle(), "BREAKPOINTS");
    list->setGeometry(420, 300, 380, 140);
    // The monitors clicked into last, in front of the list.
    area->setActiveSubWindow(ui.host(ViewKind::Monitors));
    const std::string order = all_stacking();
    EXPECT_EQ(order.substr(order.size() - 29), "data:two BREAKPOINTS Monitors");
    WriteSessionFile(dir.file("kept.ssn"), SESSION_KIND);
    // Everything closed, then the session read back.
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->windowTitle() == "BREAKPOINTS")
            w->close();
    FrameCommand(MENU_MONITORS);
    CloseAllMemoryWindows();
    ReadSessionFile(dir.file("kept.ssn"), SESSION_KIND);
    EXPECT_EQ(all_stacking(), order);
    ASSERT_NE(area->activeSubWindow(), nullptr);
    EXPECT_EQ(area->activeSubWindow()->windowTitle(), "Monitors");
    list = nullptr;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->windowTitle() == "BREAKPOINTS")
            list = w;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(text(list->geometry()), "420,300 380x140");
    // Tiled, the events list takes a tile of its own like every window,
    // wherever the file had it.
    FrameCommand(191);
    WriteSessionFile(dir.file("tiled.ssn"), SESSION_KIND);
    std::string tiled = dir.read("tiled.ssn");
    const size_t events = tiled.find("Events=YES,");
    ASSERT_NE(events, std::string::npos) << tiled;
    tiled.replace(events, tiled.find('\n', events) - events, "Events=YES,49,49,300,200");
    dir.write("tiled.ssn", tiled);
    ReadSessionFile(dir.file("tiled.ssn"), SESSION_KIND);
    QApplication::processEvents();
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    for (QMdiSubWindow* w : windows)
        for (QMdiSubWindow* other : windows)
            if (w != other && w->isVisible() && other->isVisible()) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << w->windowTitle().toStdString() << " over " << other->windowTitle().toStdString();
            }
}

TEST_F(SessionPlacesQt, MemoryLocalsAndGlobalsComeBackWhereTheyWereInTheCascade)
{
    StartFrame();
    // Before the load Locals and Globals stand where the cascade put them.
    FrameCommand(MENU_LOCALS);
    FrameCommand(MENU_GLOBALS);
    const std::string path = dir.file("kept.ssn");
    dir.write("kept.ssn", "[Load]\nFile=" + dir.file("prog.h12") + "\n[Options]\nTile=CASCADE\n[Windows]\n"
                          "Kiv=YES,0,0,1000,700\nSource=YES,4294967295,4294967295,600,400\nDisassembly=NO\n"
                          "Command=NO\nStack=NO\nMonitors=NO\nRegisters=YES,619,59,800,294\n"
                          "Locals=YES,9,409,300,600\nGlobals=YES,309,409,600,600\n"
                          "[Data]\n1=D,1000,8,1,2,4,650,940,300,500,data:total\n");
    ReadSessionFile(path, SESSION_KIND);
    EXPECT_EQ(TheFrame().arrangement, ARRANGE_CASCADE);
    EXPECT_EQ(place(ViewKind::Locals), "10,410 290x190");
    EXPECT_EQ(place(ViewKind::Globals), "310,410 290x190");
    ASSERT_EQ(MemoryWindows().size(), 1u);
    QMdiSubWindow* memory = nullptr;
    for (QMdiSubWindow* w : ui.mainWindow()->mdi()->subWindowList())
        if (w->windowTitle() == "data:total")
            memory = w;
    ASSERT_NE(memory, nullptr) << "no window titled data:total";
    EXPECT_EQ(text(memory->geometry()), "651,301 290x200");
    // Written again, the file holds the same places and title.
    WriteSessionFile(dir.file("again.ssn"), SESSION_KIND);
    const std::string again = dir.read("again.ssn");
    for (const char* entry : {"Locals=YES,9,409,300,600\n", "Globals=YES,309,409,600,600\n",
                              "1=D,1000,8,1,2,4,650,940,300,500,data:total\n"})
        EXPECT_NE(again.find(entry), std::string::npos) << entry << again;
}

// Each data window with the place KIVDEBUG.INI gives it, and the command
// that opens and closes it.
struct SessionPlacesWindow {
    ViewKind kind;
    int command;
    const char* section;
    QRect place;
};
const SessionPlacesWindow session_places_windows[] = {
    {ViewKind::Locals, MENU_LOCALS, "LocalsWindow", QRect(30, 40, 300, 180)},
    {ViewKind::Globals, MENU_GLOBALS, "GlobalsWindow", QRect(340, 40, 310, 170)},
    {ViewKind::Stack, MENU_STACK, "StackWindow", QRect(50, 230, 280, 120)},
    {ViewKind::Monitors, MENU_MONITORS, "MonWindow", QRect(360, 230, 260, 150)},
    {ViewKind::Disassembly, MENU_DISASSEMBLY, "DisaWindow", QRect(20, 300, 420, 200)},
    {ViewKind::Registers, MENU_REGISTERS, "RegWindow", QRect(640, 20, 150, 260)},
};

std::string session_places_ini()
{
    std::string ini = "[Options]\nTile=FREE\n";
    for (const SessionPlacesWindow& w : session_places_windows) {
        const QRect& r = w.place;
        ini += std::string("[") + w.section + "]\nLeft=" + std::to_string(r.left()) + "\nTop=" + std::to_string(r.top()) +
               "\nRight=" + std::to_string(r.left() + r.width()) + "\nBottom=" + std::to_string(r.top() + r.height()) +
               "\n";
    }
    return ini;
}

TEST_F(SessionPlacesQt, InTheFreeArrangementDataWindowsOpenAtTheirSettingsPlaces)
{
    dir.write("KIVDEBUG.INI", session_places_ini());
    StartFrame();
    TheFrame().arrangement = ARRANGE_FREE;
    ReadWindowPositions({0, 0, 1000, 700});
    run("load " + dir.file("prog.h12"));
    run("break " + dir.file("main.c") + ":10");
    run("go");
    for (const SessionPlacesWindow& w : session_places_windows) {
        SCOPED_TRACE(w.section);
        if (ui.host(w.kind) == nullptr)
            FrameCommand(static_cast<uint32_t>(w.command));
        ASSERT_NE(ui.host(w.kind), nullptr);
        // The register window keeps the size its nine lines need.
        if (w.kind == ViewKind::Registers)
            EXPECT_EQ(ui.host(w.kind)->pos(), w.place.topLeft());
        else
            EXPECT_EQ(place(w.kind), text(w.place));
        // Moved and closed: it opens again at its new place.
        HostWindow* host = ui.host(w.kind);
        const QRect moved = host->geometry().translated(7, 5);
        host->setGeometry(moved);
        host->close();
        QApplication::processEvents();
        if (ui.host(w.kind) != nullptr)
            FrameCommand(static_cast<uint32_t>(w.command));
        ASSERT_EQ(ui.host(w.kind), nullptr);
        FrameCommand(static_cast<uint32_t>(w.command));
        EXPECT_EQ(place(w.kind), text(moved));
    }
    // Another arrangement does not use the places.
    for (const SessionPlacesWindow& w : session_places_windows)
        FrameCommand(static_cast<uint32_t>(w.command));
    TheFrame().arrangement = ARRANGE_CASCADE;
    FrameCommand(MENU_LOCALS);
    ASSERT_NE(ui.host(ViewKind::Locals), nullptr);
    EXPECT_NE(ui.host(ViewKind::Locals)->pos(), QPoint(37, 45));
}

TEST_F(SessionPlacesQt, ASessionLoadsItsProgramFromAnyDirectory)
{
    StartFrame();
    const std::filesystem::path home = std::filesystem::current_path();
    // The program loaded by a name relative to its own directory.
    std::filesystem::current_path(dir.path());
    run("load prog.h12");
    WriteSessionFile(dir.file("kept.ssn"), SESSION_KIND);
    // A session of an earlier version, which kept the name as typed.
    dir.write("typed.ssn", "[Load]\nFile=prog.h12\n[Windows]\nKiv=YES,0,0,1000,700\n");
    std::filesystem::current_path(dir.path().root_path());
    for (const char* session : {"kept.ssn", "typed.ssn"}) {
        SCOPED_TRACE(session);
        run("load " + dir.file("nothing.h12"));
        ReadSessionFile(dir.file(session), SESSION_KIND);
        std::error_code error;
        EXPECT_TRUE(std::filesystem::equivalent(ProgramFileName(), dir.file("prog.h12"), error)) << ProgramFileName();
        EXPECT_NE(ui.mainWindow()->windowTitle().toStdString().find("prog.h12"), std::string::npos);
    }
    std::filesystem::current_path(home);
}

}  // namespace

// Session and layout files: their texts, a session written, read and
// written again byte for byte, what a layout restores, the fixed windows.
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/monitors.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/monitor_window.h"
#include "debugger/ui/model/sessions.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/kernel/events.h"
#include "tests/support/full_disk.h"
#include "ui_fixture.h"

namespace {

// Windows as plain records: hosts open or closed, and their places.
class FakeSessionWindows : public SessionWindows {
public:
    Rect main{-4, -4, 1276, 996};
    std::map<ViewKind, Rect> hosts;
    std::map<const MemoryWindowState*, Rect> memory;
    std::vector<std::string> shown;

    Rect MainWindowRect() override { return main; }
    void MoveMainWindow(const Rect& r) override
    {
        main = r;
        ++mainMoves;
    }
    int mainMoves = 0;  // one per file read
    std::optional<Rect> HostRect(ViewKind v) override
    {
        auto it = hosts.find(v);
        return it == hosts.end() ? std::nullopt : std::optional<Rect>(it->second);
    }
    void MoveHost(ViewKind v, const Rect& r) override { hosts[v] = r; }
    void ShowFixedWindow(ViewKind v, bool on) override
    {
        if (on == (hosts.count(v) != 0))
            return;
        shown.push_back(std::to_string(static_cast<int>(v)) + (on ? " on" : " off"));
        if (on)
            hosts[v] = {0, 0, 100, 100};
        else
            hosts.erase(v);
    }
    std::optional<Rect> MemoryWindowRect(const MemoryWindowState& w) override
    {
        auto it = memory.find(&w);
        return it == memory.end() ? std::nullopt : std::optional<Rect>(it->second);
    }
    void PlaceMemoryWindow(MemoryWindowState& w, const Rect& r) override { memory[&w] = r; }
    // The events list: open while the views have one.
    Rect eventsPlace{};
    std::optional<Rect> EventsListRect() override
    {
        for (const auto& v : SourceViews())
            if (v->kind == VIEW_EVENTS)
                return eventsPlace;
        return std::nullopt;
    }
    void MoveEventsList(const Rect& r) override { eventsPlace = r; }
    std::vector<SessionWindowId> order;
    std::vector<std::vector<SessionWindowId>> restacked;
    std::vector<SessionWindowId> StackingOrder() override { return order; }
    void Restack(const std::vector<SessionWindowId>& windows) override { restacked.push_back(windows); }
};

class SessionsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ResetMemoryWindows();
        SetSessionWindows(&windows);
    }
    void TearDown() override
    {
        SetSessionWindows(nullptr);
        ResetMemoryWindows();
        UiTest::TearDown();
    }
    std::vector<std::string> event_texts() const
    {
        std::vector<std::string> texts;
        for (const EventRecord& e : Events())
            texts.push_back(SessionEventText(e).value_or("(not kept)"));
        return texts;
    }
    std::vector<std::string> monitor_texts() const
    {
        std::vector<std::string> texts;
        for (const MonitorEntry& m : Monitors())
            texts.push_back(std::string(1, m.format) + m.text);
        return texts;
    }
    // A scripted state: events with counts and commands, monitors, fixed
    // windows, data windows in the free arrangement.
    void script()
    {
        DefineSymbol("TIMER", 0x4040);
        run("break /C:3 @0x4000 {print 1}");
        run("break /s 1");
        run("watch @0x4010");
        run("break TIMER");
        run("monit /x 1+2");
        run("monit 7");
        TheFrame().arrangement = ARRANGE_FREE;
        Frame().settings.searchPath = "/src/app|/src/lib";
        windows.hosts[ViewKind::Source] = {0, 0, 700, 450};
        windows.hosts[ViewKind::Registers] = {-8, 460, 300, 700};
        windows.hosts[ViewKind::Command] = {310, 460, 900, 700};
        MemoryWindowState* data = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 1, FORMAT_DECIMAL, 0x1000, "data", 0);
        MemoryWindowState* code = OpenMemoryWindow(MEMORY_TYPE_CODE, 0, 0, 0, 0, 0x4000, "code", 0);
        ASSERT_TRUE(data != nullptr && code != nullptr);
        windows.memory[data] = {20, 30, 420, 230};
        windows.memory[code] = {-3, 40, 300, 240};
    }
    void run(const std::string& command) { docmd(command.c_str(), 1); }
    void forget_state()
    {
        rmevent(-1, 0);
        RemoveMonitor(-1);
        CloseAllMemoryWindows();
        windows.hosts.clear();
        windows.memory.clear();
        windows.main = {};
        Frame().settings.searchPath.reset();
        TheFrame().arrangement = ARRANGE_CASCADE;
    }

    FakeSessionWindows windows;
};

}  // namespace

TEST(SessionTexts, NumbersNamesAndDialogs)
{
    EXPECT_EQ(RectangleText({-4, 0, 1280, -1}), "4294967292,0,1280,4294967295");
    const struct {
        const char* text;
        std::vector<int32_t> numbers;
    } reads[] = {
        {"4294967292,0,1280,4294967295", {-4, 0, 1280, -1}},
        {"1,2", {1, 2, 0, 0}},
        {"12345678901,5,6,7", {static_cast<int32_t>(1234567890u), 0, 5, 6}},  // ten digits, one skipped
        {"", {0, 0, 0, 0}},
        {"4294967296,1,1,1", {0, 1, 1, 1}},  // modulo 2^32
    };
    for (const auto& r : reads)
        EXPECT_EQ(ReadRectangleNumbers(r.text, 4), r.numbers) << r.text;
    const struct {
        const char* chosen;
        int kind;
        const char* name;
    } names[] = {
        {"/home/u/work", SESSION_KIND, "/home/u/work.ssn"},
        {"/home/u/work", LAYOUT_KIND, "/home/u/work.lyt"},
        {"/home/u/work.old", SESSION_KIND, "/home/u/work.old"},
        {"/home/u.d/work", SESSION_KIND, "/home/u.d/work"},  // a '.' anywhere: nothing added
    };
    for (const auto& n : names)
        EXPECT_EQ(SessionFileName(n.chosen, n.kind), n.name);
    // Data-access events are not kept.
    EventRecord access;
    access.eventClass = 'D';
    access.kind = 'A';
    EXPECT_EQ(SessionEventText(access), std::nullopt);
    EXPECT_STREQ(SessionDialogTexts(SESSION_KIND).title, "Session File");
    EXPECT_EQ(SessionDialogTexts(LAYOUT_KIND).filters.size(), 3u);
}

TEST_F(SessionsTest, EventAndMonitorEntries)
{
    script();
    EXPECT_EQ(event_texts(), (std::vector<std::string>{"break /i /C:3 @0x4000 {print 1}", "watch  @0x4010",
                                                         "break  TIMER"}));
    run("monit /C 5");
    WriteSessionFile(dir.file("s.ssn"), SESSION_KIND);
    const std::string text = dir.read("s.ssn");
    EXPECT_NE(text.find("[Monitors]\n1=monit /x 1+2\n2=monit 7\n3=monit /c 5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Events]\n1=break /i /C:3 @0x4000 {print 1}\n2=watch  @0x4010\n3=break  TIMER\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Kiv=YES,4294967292,4294967292,1276,996\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Registers=YES,4294967287,459,300,700\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Disassembly=NO\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1=D,1000,8,1,1,3,19,419,29,229,data\n2=C,4000,4294967292,299,39,239,code\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("[Load]"), std::string::npos);  // no program loaded
    // The file's name and directory are kept for the dialogs.
    EXPECT_EQ(SessionDialogStart(SESSION_KIND), std::make_pair(dir.path().string() + "/", std::string("s.ssn")));
}

TEST_F(SessionsTest, WrittenReadAndWrittenAgainIsTheSame)
{
    ASSERT_NO_FATAL_FAILURE(script());
    const std::vector<std::string> events = event_texts(), monitors = monitor_texts();
    const Rect main = windows.main;
    const auto hosts = windows.hosts;
    WriteSessionFile(dir.file("first.ssn"), SESSION_KIND);
    forget_state();
    ReadSessionFile(dir.file("first.ssn"), SESSION_KIND);
    EXPECT_EQ(event_texts(), events);
    EXPECT_EQ(monitor_texts(), monitors);
    EXPECT_EQ(windows.main, main);
    EXPECT_EQ(windows.hosts, hosts);
    EXPECT_EQ(TheFrame().arrangement, ARRANGE_FREE);
    EXPECT_EQ(Frame().settings.searchPath, "/src/app|/src/lib");
    ASSERT_EQ(MemoryWindows().size(), 2u);
    EXPECT_EQ(MemoryWindows()[0]->format, FORMAT_DECIMAL);
    EXPECT_EQ(MemoryWindows()[1]->firstAddress, 0x4000u);
    WriteSessionFile(dir.file("second.ssn"), SESSION_KIND);
    EXPECT_EQ(dir.read("second.ssn"), dir.read("first.ssn"));
}

TEST_F(SessionsTest, LayoutsAndFixedWindows)
{
    ASSERT_NO_FATAL_FAILURE(script());
    WriteSessionFile(dir.file("s.ssn"), SESSION_KIND);
    WriteSessionFile(dir.file("l.lyt"), LAYOUT_KIND);
    const std::string layout = dir.read("l.lyt");
    EXPECT_EQ(layout.find("[Events]"), std::string::npos);
    EXPECT_EQ(layout.find("[Data]"), std::string::npos);
    EXPECT_EQ(SessionDialogStart(LAYOUT_KIND).second, "l.lyt");

    // A layout read from a session file: windows only, the events stay.
    rmevent(-1, 0);
    run("break @0x4020");
    windows.hosts.erase(ViewKind::Registers);
    windows.hosts[ViewKind::Disassembly] = {1, 1, 50, 50};
    TheFrame().arrangement = ARRANGE_CASCADE;
    ReadSessionFile(dir.file("s.ssn"), LAYOUT_KIND);
    EXPECT_EQ(event_texts(), std::vector<std::string>{"break  @0x4020"});
    EXPECT_EQ(windows.hosts.count(ViewKind::Disassembly), 0u);  // "NO" closes it
    ASSERT_EQ(windows.hosts.count(ViewKind::Registers), 1u);    // 'Y' opens it at its place
    EXPECT_EQ(windows.hosts[ViewKind::Registers], (Rect{-8, 460, 300, 700}));
    EXPECT_EQ(MemoryWindows().size(), 2u);  // untouched
}

TEST_F(SessionsTest, EveryWindowComesBackWhereItWasWithItsTitle)
{
    // The cascade arrangement of a fresh settings file, windows moved by
    // hand: the memory windows come back at their places with their titles,
    // Locals and Globals at theirs (not hidden behind the windows the
    // session opens).
    ASSERT_NO_FATAL_FAILURE(script());
    TheFrame().arrangement = ARRANGE_CASCADE;
    MemoryWindowState* table = OpenMemoryWindow(MEMORY_TYPE_DATA, 8, 1, 2, FORMAT_HEX, 0x102A, "data:table", 0);
    ASSERT_NE(table, nullptr);
    windows.memory[table] = {851, 302, 851 + 426, 302 + 303};
    windows.hosts[ViewKind::Locals] = {0, 480, 400, 700};
    windows.hosts[ViewKind::Globals] = {410, 480, 840, 700};
    const auto hosts = windows.hosts;
    WriteSessionFile(dir.file("s.ssn"), SESSION_KIND);
    forget_state();
    windows.hosts[ViewKind::Locals] = {0, 0, 100, 100};  // open elsewhere before the load
    ReadSessionFile(dir.file("s.ssn"), SESSION_KIND);
    EXPECT_EQ(TheFrame().arrangement, ARRANGE_CASCADE);
    EXPECT_EQ(windows.hosts, hosts);
    ASSERT_EQ(MemoryWindows().size(), 3u);
    const struct {
        const char* title;
        Rect place;
    } expected[] = {{"data", {20, 30, 420, 230}}, {"code", {-3, 40, 300, 240}}, {"data:table", {851, 302, 1277, 605}}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(MemoryWindows()[i]->title, expected[i].title);
        EXPECT_EQ(windows.memory[MemoryWindows()[i]], expected[i].place);
    }
    EXPECT_EQ(MemoryWindows()[2]->firstAddress, 0x102Au);

    // A file written without titles and without the Locals and Globals
    // keys: the address names the window, Locals and Globals stay as they
    // are.
    dir.write("old.ssn", "[Windows]\nKiv=YES,0,0,1000,700\n[Data]\n1=D,102a,8,1,2,4,9,99,19,119\n");
    forget_state();
    windows.hosts[ViewKind::Globals] = {5, 5, 50, 50};
    ReadSessionFile(dir.file("old.ssn"), SESSION_KIND);
    ASSERT_EQ(MemoryWindows().size(), 1u);
    EXPECT_EQ(MemoryWindows()[0]->title, "data:0x102a");
    EXPECT_EQ(windows.memory[MemoryWindows()[0]], (Rect{10, 20, 100, 120}));
    EXPECT_EQ(windows.hosts[ViewKind::Globals], (Rect{5, 5, 50, 50}));
}

TEST_F(SessionsTest, TheEventsListAndTheStackingOrderComeBack)
{
    ASSERT_NO_FATAL_FAILURE(script());
    ASSERT_NE(OpenEventsList(), nullptr);
    windows.eventsPlace = {500, 300, 900, 420};
    windows.hosts[ViewKind::Monitors] = {600, 0, 900, 200};
    const MemoryWindowState* data = MemoryWindows()[0];
    const MemoryWindowState* code = MemoryWindows()[1];
    using Kind = SessionWindowId::Kind;
    const SessionWindowId source{Kind::Fixed, ViewKind::Source, nullptr};
    const SessionWindowId monitors{Kind::Fixed, ViewKind::Monitors, nullptr};
    const SessionWindowId events{Kind::Events, ViewKind::Source, nullptr};
    // Back to front: the source, the code window, the monitors over it, the
    // data window, the events list in front.
    windows.order = {source, {Kind::Memory, ViewKind::Source, code}, monitors, {Kind::Memory, ViewKind::Source, data},
                     events};
    WriteSessionFile(dir.file("s.ssn"), SESSION_KIND);
    EXPECT_NE(dir.read("s.ssn").find("Order=Source,Data2,Monitors,Data1,Events\n"), std::string::npos)
        << dir.read("s.ssn");
    forget_state();
    ResetSourceViews();
    windows.order.clear();
    ReadSessionFile(dir.file("s.ssn"), SESSION_KIND);
    // The list is open again at its place, and the order is given back
    // with the windows the file opened.
    ASSERT_TRUE(windows.EventsListRect().has_value());
    EXPECT_EQ(windows.eventsPlace, (Rect{500, 300, 900, 420}));
    ASSERT_EQ(MemoryWindows().size(), 2u);
    ASSERT_EQ(windows.restacked.size(), 1u);
    EXPECT_EQ(windows.restacked[0],
              (std::vector<SessionWindowId>{source, {Kind::Memory, ViewKind::Source, MemoryWindows()[1]}, monitors,
                                            {Kind::Memory, ViewKind::Source, MemoryWindows()[0]}, events}));
    // A layout keeps the order of the fixed windows only; "NO" closes the
    // events list.
    windows.order = {monitors, events, source};
    WriteSessionFile(dir.file("l.lyt"), LAYOUT_KIND);
    EXPECT_NE(dir.read("l.lyt").find("Order=Monitors,Source\n"), std::string::npos) << dir.read("l.lyt");
    EXPECT_EQ(dir.read("l.lyt").find("Events="), std::string::npos);
    dir.write("closed.ssn", "[Windows]\nKiv=YES,0,0,1000,700\nEvents=NO\n");
    ReadSessionFile(dir.file("closed.ssn"), SESSION_KIND);
    EXPECT_FALSE(windows.EventsListRect().has_value());
    ResetSourceViews();
}

TEST_F(SessionsTest, NotASessionFile)
{
    run("break @0x4020");
    for (const char* text : {"", "[Windows]\nSource=YES,1,2,3,4\n", "[Load]\nFile=x.h12\n"}) {
        dir.write("bad.ssn", text);
        ui.log.clear();
        ReadSessionFile(dir.file("bad.ssn"), SESSION_KIND);
        EXPECT_EQ(ui.log,
                  std::vector<std::string>{"Box Error: File: " + dir.file("bad.ssn") + " Not a Session file\n"});
        EXPECT_EQ(dir.read("bad.ssn"), text);
    }
    EXPECT_EQ(event_texts(), std::vector<std::string>{"break  @0x4020"});
}

TEST_F(SessionsTest, TheCommandsWriteAndReadSessions)
{
    ASSERT_NO_FATAL_FAILURE(script());
    run("session /s " + dir.file("cmd.ssn"));
    run("layout /s " + dir.file("cmd.lyt"));
    ASSERT_NE(dir.read("cmd.ssn").find("[Events]"), std::string::npos);
    ASSERT_NE(dir.read("cmd.lyt").find("[Windows]"), std::string::npos);
    forget_state();
    run("session /l " + dir.file("cmd.ssn"));
    EXPECT_EQ(event_texts().size(), 3u);
    EXPECT_EQ(Monitors().size(), 2u);
    // A file that cannot be made is reported and nothing is written.
    ui.log.clear();
    run("session /s " + dir.file("no/such/dir/x.ssn"));
    ASSERT_FALSE(ui.log.empty());
    EXPECT_NE(ui.log.back().find("Can't Write Session File: "), std::string::npos);
}

// A session or layout saved on a full disk keeps the file it replaces whole
// and says so; a FIFO, a device or a directory is neither read (nothing
// waits for a writer or reads /dev/zero) nor written.
TEST_F(SessionsTest, FullDisksAndFilesThatAreNoFiles)
{
    ASSERT_NO_FATAL_FAILURE(script());
    run("session /s " + dir.file("kept.ssn"));
    run("layout /s " + dir.file("kept.lyt"));
    const std::string session = dir.read("kept.ssn"), layout = dir.read("kept.lyt");
    ASSERT_NE(session.find("[Events]"), std::string::npos);
    for (const char* command : {"session /s ", "layout /s "}) {
        SCOPED_TRACE(command);
        ui.log.clear();
        const std::string file = dir.file(command[0] == 's' ? "kept.ssn" : "kept.lyt");
        {
            test_support::FullDisk disk;
            run(command + file);
        }
        EXPECT_EQ(ui.log.back(), std::string("Box Error: Can't Write ") + (command[0] == 's' ? "Session" : "Layout") +
                                     " File: " + file + "\n");
    }
    EXPECT_EQ(dir.read("kept.ssn"), session);
    EXPECT_EQ(dir.read("kept.lyt"), layout);

    const std::string fifo = dir.file("fifo.ssn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero"), dir.path().string()}) {
        SCOPED_TRACE(name);
        for (const char* command : {"session /l ", "layout /l ", "session /s ", "layout /s "}) {
            ui.log.clear();
            run(command + name);
            EXPECT_EQ(ui.log, std::vector<std::string>{"Box Error: " + name + ": not a regular file\n"});
        }
        // The reader itself, as the Load Session dialog calls it.
        ui.log.clear();
        ReadSessionFile(name, SESSION_KIND);
        EXPECT_EQ(ui.log, std::vector<std::string>{"Box Error: " + name + ": not a regular file\n"});
        EXPECT_FALSE(WriteSessionFile(name, LAYOUT_KIND));
    }
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A session or layout saved under the name of the program loaded, or through
// a link to it, is refused and the program stays as it was.
TEST_F(SessionsTest, ASessionOverTheProgramLoadedIsRefused)
{
    const std::string program = dir.file("prog.s19"), link = dir.file("link.s19");
    const std::string records = "S107100001020304E1\nS9030000FC\n";
    dir.write("prog.s19", records);
    ASSERT_EQ(::symlink(program.c_str(), link.c_str()), 0);
    run("load " + program);
    for (const std::string& name : {program, link}) {
        for (const char* command : {"session /s ", "layout /s "}) {
            SCOPED_TRACE(command + name);
            ui.log.clear();
            run(command + name);
            const bool session = command[0] == 's';
            EXPECT_EQ(ui.log, (std::vector<std::string>{
                                  "Box Error: " + std::string(session ? "session" : "layout") + " file " + name +
                                      " would overwrite program file " + program + "\n",
                                  "Box Error: Can't Write " + std::string(session ? "Session" : "Layout") +
                                      " File: " + name + "\n"}));
        }
        // The Save dialog writes through the same function.
        EXPECT_FALSE(WriteSessionFile(name, SESSION_KIND));
    }
    EXPECT_EQ(dir.read("prog.s19"), records);
}

// A command file and a session that read each other twice: the nest of
// files and sessions is bounded as a whole, said once, and everything below
// the outermost file ends at once (it would otherwise read the session 2^16
// times); the outermost goes on.
TEST_F(SessionsTest, FilesAndSessionsThatReadEachOtherEnd)
{
    const std::string cmd = dir.file("a.cmd"), ssn = dir.file("s.ssn");
    dir.write("a.cmd", "session /L " + ssn + "\nsession /L " + ssn + "\n");
    dir.write("s.ssn", "[Windows]\nKiv=YES,0,0,800,600\n[Monitors]\n1=input " + cmd + "\n");
    dir.write("outer.cmd", "output " + dir.file("out.txt") + "\ninput " + cmd + "\nx 7\noutput\n");
    TheFrame().autocmd = true;  // output goes to the command window and the file
    RunCommandFile(dir.file("outer.cmd").c_str());
    EXPECT_LE(windows.mainMoves, MAX_COMMAND_FILE_NESTING);
    const std::string out = dir.read("out.txt");
    size_t overflows = 0;
    for (size_t at = 0; (at = out.find("stack overflow", at)) != std::string::npos; ++at)
        ++overflows;
    EXPECT_EQ(overflows, 1u) << out;
    EXPECT_NE(out.find("x 7\n    7 = 7\n"), std::string::npos) << out;
}

namespace {

// The real-time monitors need the frame's data views behind the kernel.
class RtMonitorSessionsTest : public SessionsTest {
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        InstallFrameServices(&target, &extensions);
    }
    void TearDown() override
    {
        forget_rt_monitors();
        SessionsTest::TearDown();
    }
    void forget_rt_monitors()
    {
        FreeRealTimeMonitors(-1);
        OpenRtMonitorWindow(false);
    }
    std::vector<std::string> rt_monitors() const
    {
        std::vector<std::string> out;
        for (const MonitorEntry& m : RtMonitors())
            out.push_back(std::to_string(m.number) + std::string(1, m.format) + m.text);
        return out;
    }
};

}  // namespace

TEST_F(RtMonitorSessionsTest, EveryFormatLetterComesBackAndTheFileStaysTheSame)
{
    struct Case {
        const char* command;
        char letter;       // as the monitor keeps it
        const char* line;  // its [RTMonitors] value
    } cases[] = {
        {"rmonit 1+2", ' ', "rmonit 1+2"},  {"rmonit /x 3", 'x', "rmonit /x 3"}, {"rmonit /D 4", 'd', "rmonit /d 4"},
        {"rmonit /u 5", 'u', "rmonit /u 5"}, {"rmonit /o 6", 'o', "rmonit /o 6"}, {"rmonit /b 7", 'b', "rmonit /b 7"},
        {"rmonit /c 8", 'c', "rmonit /c 8"}, {"rmonit /C 9", 'C', "rmonit /C 9"}, {"rmonit /s 10", 'S', "rmonit /S 10"},
    };
    std::string section = "[RTMonitors]\n";
    int key = 0;
    for (const Case& c : cases) {
        run(c.command);
        ASSERT_FALSE(RtMonitors().empty()) << c.command;
        EXPECT_EQ(RtMonitors().back().format, c.letter) << c.command;
        section += std::to_string(++key) + "=" + c.line + "\n";
    }
    run("monit /x 1+2");
    windows.hosts[ViewKind::Source] = {0, 0, 700, 450};
    const std::vector<std::string> before = rt_monitors();
    WriteSessionFile(dir.file("first.ssn"), SESSION_KIND);
    const std::string first = dir.read("first.ssn");
    EXPECT_NE(first.find(section), std::string::npos) << first;
    // After the monitors, before the target layer's own keys.
    EXPECT_LT(first.find("[Monitors]"), first.find("[RTMonitors]"));

    // A layout keeps none; reading one leaves the monitors as they are.
    WriteSessionFile(dir.file("l.lyt"), LAYOUT_KIND);
    EXPECT_EQ(dir.read("l.lyt").find("RTMonitors"), std::string::npos);
    ReadSessionFile(dir.file("first.ssn"), LAYOUT_KIND);
    EXPECT_EQ(rt_monitors(), before);

    forget_rt_monitors();
    RemoveMonitor(-1);
    ASSERT_FALSE(TheRtMonitorTree().open);
    ReadSessionFile(dir.file("first.ssn"), SESSION_KIND);
    EXPECT_EQ(rt_monitors(), before);
    EXPECT_TRUE(TheRtMonitorTree().open);
    EXPECT_EQ(TheRtMonitorTree().roots.size(), before.size());
    EXPECT_EQ(Monitors().size(), 1u);
    WriteSessionFile(dir.file("second.ssn"), SESSION_KIND);
    EXPECT_EQ(dir.read("second.ssn"), first);
}

TEST_F(RtMonitorSessionsTest, ReplayStopsAtTheFirstEmptyKeyAndGoesOnAfterABadLine)
{
    dir.write("hand.ssn", "[Windows]\nKiv=YES,0,0,800,600\n[RTMonitors]\n1=rmonit /x 3\n2=rmonit /q 4\n"
                          "3=rmonit 5\n5=rmonit 6\n");
    ReadSessionFile(dir.file("hand.ssn"), SESSION_KIND);
    EXPECT_EQ(rt_monitors(), (std::vector<std::string>{"1x3", "2 5"}));
    EXPECT_TRUE(logged("Box Error: Unknown Option q 4")) << testing::PrintToString(ui.log);
}

// The Monitors and real-time monitors windows offscreen over a program
// built by the kit and run on the simulated chip: a monitored structure
// unfolds and follows a step, formats, the Update dialog's refusal of a bad
// text, the saved ".mon" file, `rmonit` and a real-time monitor that
// changes while the program runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/value_block.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "debugger/ui/model/frame_services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/aggregate_windows.h"
#include "debugger/ui/model/memory_dumps.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/monitor_window.h"
#include "debugger/ui/model/output_routing.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/qt/monitor_window_qt.h"
#include "debugger/ui/qt/qt_frame.h"
#include "debugger/ui/tests/qt_program_fixture.h"
#include "tests/e2e/e2e_run.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* monitor_window_main_c =
    "struct point { int x; int y; };\n"
    "struct shape { struct point at; unsigned char tag[3]; char name[4]; };\n"
    "struct shape s = {{1, 2}, {7, 8, 9}, \"box\"};\n"
    "struct shape *p = &s;\n"
    "int i = 5;\n"
    "unsigned int ticks;\n"
    "int main(void)\n"
    "{\n"
    "    s.at.x = 3;\n"
    "    s.at.y = 4;\n"
    "    i = 6;\n"
    "    for (;;)\n"
    "        ++ticks;\n"
    "    return 0;\n"
    "}\n";

int run_tool(std::vector<std::string> argv) { return qt_test::RunTool(std::move(argv)); }

// The dump tests use this fixture too, under the alias MemoryDumps, so a change to its setup
// affects both groups of tests.
class MonitorWindowQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", monitor_window_main_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":9");
        run("go");
    }

    // Monitors and aggregate windows are reached through free functions, not through the fixture,
    // so whatever is left here would show up in the next test. The argument -1 stands for the
    // whole list instead of one monitor number.
    void TearDown() override
    {
        FreeRealTimeMonitors(-1);
        OpenRtMonitorWindow(false);
        RemoveMonitor(-1);
        CloseAllAggregateWindows();
        QtProgramTest::TearDown();
        ShowMonitorTree(TheMonitorTree(), false);
    }

    // What the error boxes said during a call (offscreen they go to the
    // standard error output).
    static std::string errors_of(const std::function<void()>& call)
    {
        // GoogleTest permits a single stderr capture at a time, so the call passed in must not
        // itself use errors_of.
        testing::internal::CaptureStderr();
        call();
        return testing::internal::GetCapturedStderr();
    }

    // Pending Qt events are handled first so that a window just requested has its widget. The
    // ordinary tree is found through the Monitors host, the real-time one by searching the
    // application's widgets for a pane whose tree is marked realTime. The result is null when
    // there is no such window, so callers assert on it before use.
    MonitorWindowWidget* pane(const MonitorTree& tree)
    {
        QApplication::processEvents();
        HostWindow* host = ui.host(ViewKind::Monitors);
        if (!tree.realTime)
            return host != nullptr ? static_cast<MonitorWindowWidget*>(host->pane(0)) : nullptr;
        for (QWidget* top : QApplication::allWidgets())
            if (auto* m = dynamic_cast<MonitorWindowWidget*>(top); m != nullptr && m->tree().realTime)
                return m;
        return nullptr;
    }

    // The shown tree as indented lines, as the window's items hold them.
    static void lines_of(QTreeWidgetItem* item, int depth, std::string& out)
    {
        // Parents come before their children, with one tab per level: s.at.x at depth 2 gets two
        // tabs. Children of a collapsed item are left out, which also keeps its placeholder out of
        // the text.
        out += std::string(static_cast<size_t>(depth), '\t') + item->text(0).toStdString() + "\n";
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                lines_of(item->child(i), depth + 1, out);
    }
    static std::string shown(MonitorWindowWidget* w)
    {
        std::string out;
        for (int i = 0; i < w->topLevelItemCount(); ++i)
            lines_of(w->topLevelItem(i), 0, out);
        return out;
    }

};

TEST_F(MonitorWindowQt, AMonitoredStructureUnfoldsAndFollowsAStep)
{
    run("monit s, i, *p");
    MonitorWindowWidget* w = pane(TheMonitorTree());
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(ui.host(ViewKind::Monitors)->hostClass().name, "MONHOST");
    const std::string before = shown(w);
    // Cutting at "i = " isolates the first monitor, since that text occurs nowhere in the lines of
    // s. Plain char elements print as decimal numbers, so "box" reads 98, 111, 120 and the closing
    // 0.
    EXPECT_EQ(before.substr(0, before.find("i = ")),
              "s\n\ts.at\n\t\ts.at.x = 1\n\t\ts.at.y = 2\n\ts.tag\n\t\ts.tag[0] = 7\n\t\ts.tag[1] = 8\n"
              "\t\ts.tag[2] = 9\n\ts.name\n\t\ts.name[0] = 98\n\t\ts.name[1] = 111\n\t\ts.name[2] = 120\n"
              "\t\ts.name[3] = 0\n")
        << before;
    // The leading newline ties the match to the outermost level; an indented entry would have a
    // tab before the i.
    EXPECT_NE(before.find("\ni = 5\n"), std::string::npos) << before;
    // Members through a pointer are reached as "(*p)." and the name.
    EXPECT_NE(before.find("\t(*p).at\n\t\t(*p).at.x = 1\n"), std::string::npos) << before;

    run("step");
    const std::string after = shown(w);
    EXPECT_NE(after.find("\t\ts.at.x = 3\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\t\t(*p).at.x = 3\n"), std::string::npos) << after;

    // Collapsing discards the members; expanding evaluates them afresh.
    QTreeWidgetItem* top = w->topLevelItem(0);
    top->setExpanded(false);
    QApplication::processEvents();
    // The one child left is a placeholder, which keeps the item expandable although its real
    // members are gone.
    ASSERT_EQ(TheMonitorTree().roots[0]->children.size(), 1u);
    EXPECT_TRUE(TheMonitorTree().roots[0]->children[0]->placeholder());
    run("step");
    w->topLevelItem(0)->setExpanded(true);
    QApplication::processEvents();
    EXPECT_NE(shown(w).find("\t\ts.at.y = 4\n"), std::string::npos) << shown(w);
}

TEST_F(MonitorWindowQt, FormatsStringsAndTheSavedFile)
{
    run("monit s.name, i");
    MonitorTree& tree = TheMonitorTree();
    ASSERT_EQ(tree.roots.size(), 2u);
    MonitorItem& name = *tree.roots[0];
    // A char array as a string is one line without an expand button; in
    // hexadecimal it unfolds again.
    SetMonitorFormat(tree, name, 'S');
    EXPECT_EQ(name.text, "s.name = \"box\"");
    EXPECT_TRUE(name.children.empty());
    SetMonitorFormat(tree, name, 'x');
    // Leaving the string format does not evaluate the elements at once: the item comes back closed
    // with a placeholder, and ExpandMonitorItem then creates the four elements of name[4]. They
    // take over the parent's 'x', so 'b' is shown as 0x62.
    ASSERT_EQ(name.children.size(), 1u);
    EXPECT_TRUE(name.children[0]->placeholder());
    ExpandMonitorItem(tree, name, true);
    ASSERT_EQ(name.children.size(), 4u);
    EXPECT_EQ(name.children[0]->entry->format, 'x');
    EXPECT_EQ(name.children[0]->text, "s.name[0] = 0x62");
    // Saved: the heading, the expanded items, no placeholder.
    ExpandMonitorItem(tree, name, false);
    // With s.name collapsed, the file gets its name alone, without value or elements, while the
    // simple variable keeps its value. The later save into a directory that does not exist must
    // return false.
    ASSERT_TRUE(SaveMonitorTree(tree, dir.file("w.mon")));
    std::ifstream in(dir.file("w.mon"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\n\t\tMonitors\n\ns.name\ni = 5\n");
    EXPECT_FALSE(SaveMonitorTree(tree, dir.file("missing/w.mon")));
}

TEST_F(MonitorWindowQt, AddressOfGrowsOnlyItsOwnEntryAndBadUpdatesWriteNothing)
{
    run("monit i, s");
    MonitorTree& tree = TheMonitorTree();
    MonitorItem& i = *tree.roots[0];
    // The path runs from s to s.at to s.at.x, and works without an explicit expansion because
    // monit unfolds nested structures at once.
    MonitorItem& child = *tree.roots[1]->children[0]->children[0];  // s.at.x
    // "&Address of" as often as wanted, on a top entry and a child entry:
    // the text grows, its neighbours keep theirs.
    MonitorPopupRows(tree, &child);
    // MonitorCommand receives no item; it acts on the one given to the latest MonitorPopupRows
    // call. That call must therefore come first, and again before switching to i. Each round puts
    // one more & in front, so eight rounds give eight.
    for (int n = 0; n < 8; ++n)
        MonitorCommand(tree, MONITOR_FORMAT_ADDRESS);
    EXPECT_EQ(child.entry->text, "&&&&&&&&s.at.x");
    EXPECT_EQ(tree.roots[1]->children[0]->children[1]->entry->text, "s.at.y");
    MonitorPopupRows(tree, &i);
    for (int n = 0; n < 7; ++n)
        MonitorCommand(tree, MONITOR_FORMAT_ADDRESS);
    EXPECT_EQ(i.entry->text, "&&&&&&&i");
    EXPECT_EQ(Monitors().back().text, "s");

    // The Update dialog: the value shown, a good text written, a bad one not.
    const uint32_t at = [&] {
        // The address of the target's i is worked out once, so that the checks below read memory
        // directly and do not rely on the monitor code under test. The value block is released
        // only after its number has been copied out.
        const char* text = "&i";
        int error = 0;
        ValueBlock* v = xexpr(&text, &error, 1);
        const uint32_t a = static_cast<uint32_t>(v->integerValue());
        xfree(v);
        return a;
    }();
    EXPECT_EQ(MonitorUpdateValue("i"), " 5");
    EXPECT_EQ(MonitorUpdateCaption("i"), "Update  i");
    struct Case {
        const char* text;
        bool written;
        int value;
    } cases[] = {
        {"7", true, 7}, {"i+1", true, 8}, {"nosuchname", false, 8}, {"3 3", false, 8}, {"(", false, 8}, {"", false, 8},
    };
    // The cases share one variable and depend on their order: 7 is stored first, "i+1" then
    // evaluates to 8, and each refused text must leave that 8 in memory.
    for (const Case& c : cases) {
        EXPECT_EQ(MonitorUpdateOk("i", c.text), c.written) << c.text;
        bool ok = true;
        EXPECT_EQ(ReadTargetWord(at, &ok), c.value) << c.text;
    }
}

TEST_F(MonitorWindowQt, RealTimeMonitorsFollowTheRunningProgram)
{
    run("rmonit /x ticks, i");
    MonitorWindowWidget* w = pane(TheRtMonitorTree());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(RtMonitors().size(), 2u);
    // rfind with position 0 can match only at the start, so comparing with 0 is a prefix test. The
    // counter is an uninitialised global, hence zero, and the loop that raises it has not been
    // reached yet.
    EXPECT_EQ(TheRtMonitorTree().roots[0]->text.rfind("ticks = 0x0000", 0), 0u) << TheRtMonitorTree().roots[0]->text;
    // Structures unfold here too; arrays stay one line.
    run("rmonit s");
    ASSERT_EQ(TheRtMonitorTree().roots.size(), 3u);
    const MonitorItem& s = *TheRtMonitorTree().roots[2];
    EXPECT_EQ(s.text, "s");
    ASSERT_GE(s.children.size(), 3u);
    EXPECT_EQ(s.children[1]->text.rfind("s.tag = ", 0), 0u);
    EXPECT_TRUE(s.children[1]->children.empty());

    run("del *");
    // The real-time timer's part while the program runs: each pass of the
    // frame's message pump refreshes the monitors; the run stops once the
    // watched text changed (or after a bound of passes).
    MonitorItem* watched = TheRtMonitorTree().roots[0].get();
    const std::string before = watched->text;
    long polls = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++polls;
        RefreshMonitorTree(TheRtMonitorTree());
        // main loops for ever, so this request is what ends the run. The bound keeps the test from
        // hanging if the text never changes; the check after the run then fails and reports the
        // number of passes.
        if (watched->text != before || polls > 200000)
            RequestStop();
    });
    // An interval of 0 makes the timer fire on each pass of the event loop, and it must be started
    // before go because that command returns only when the run has ended.
    timer.start(0);
    run("go");
    timer.stop();
    EXPECT_NE(watched->text, before) << "after " << polls << " passes";
    EXPECT_EQ(watched->text.rfind("ticks = 0x", 0), 0u) << watched->text;
    // ticks is the first root, so the widget's text must begin with exactly the line the model
    // holds.
    EXPECT_EQ(shown(w).substr(0, watched->text.size()), watched->text);
}

}  // namespace

namespace {

TEST_F(MonitorWindowQt, RmonitOptionsNumbersAndTheSessionRoundTrip)
{
    // The cases build on one list, so their order counts. An option applies to each name after it:
    // "/x i, ticks" gives "xx". A bad name ends its command, so p is missing after the /d case and
    // arrives with /b. After a comma "/o" is taken as an expression and fails, while s.name before
    // it stays with the letter S.
    struct Case {
        const char* command;
        const char* letters;  // the list's letters afterwards, in number order
        const char* error;    // the beginning of the error output, "" for none
    } cases[] = {
        {"rmonit /x i, ticks", "xx", ""},
        {"rmonit i", " x", ""},           // the same text: only its letter changes
        {"rmonit /q s", " x", "Unknown Option q s"},
        {"rmonit /d s, nosuchname, p", " xd", "variable can't be accessed"},  // those before stay
        {"rmonit /b p", " xdb", ""},
        {"rmonit /c s.at.x", " xdbc", ""},
        {"rmonit /C s.at.y", " xdbcC", ""},
        {"rmonit /s s.name, /o", " xdbcCS", "variable can't be accessed: /o"},
    };
    for (const Case& c : cases) {
        const std::string out = errors_of([&] { run(c.command); });
        std::string letters;
        for (const MonitorEntry& m : RtMonitors())
            letters += m.format;
        EXPECT_EQ(letters, c.letters) << c.command;
        // A case without an expected error must print nothing at all, so a stray message fails it
        // too.
        if (*c.error == 0)
            EXPECT_EQ(out, "") << c.command;
        else
            EXPECT_NE(out.find(c.error), std::string::npos) << c.command << ": " << out;
    }
    // Deleting number 2 of the list: the next monitor takes number 2.
    FreeRealTimeMonitors(2);
    run("rmonit i+1");
    std::vector<int> numbers;
    for (const MonitorEntry& m : RtMonitors())
        numbers.push_back(m.number);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(RtMonitors().begin()->format, ' ');
    EXPECT_EQ(std::next(RtMonitors().begin())->text, "i+1");

    // The session lines bring back every monitor with its letter, the
    // binary and both character forms included, in the same order.
    const std::vector<std::string> lines = RtMonitorSessionLines();
    // Index 0 is monitor number 1, whose blank letter yields a line without an option; index 3 is
    // number 4, p in binary.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "rmonit i\n");
    EXPECT_EQ(lines[3], "rmonit /b p\n");
    std::vector<std::pair<char, std::string>> before;
    for (const MonitorEntry& m : RtMonitors())
        before.emplace_back(m.format, m.text);
    FreeRealTimeMonitors(-1);
    // The window is closed as well, so finding the tree open afterwards shows that reading the
    // lines reopened it.
    OpenRtMonitorWindow(false);
    ASSERT_TRUE(RtMonitors().empty());
    ReadRtMonitorLines(lines);
    EXPECT_TRUE(TheRtMonitorTree().open);
    std::vector<std::pair<char, std::string>> after;
    for (const MonitorEntry& m : RtMonitors())
        after.emplace_back(m.format, m.text);
    EXPECT_EQ(after, before);
    EXPECT_EQ(TheRtMonitorTree().roots.size(), 7u);
    // Only numbers 1 to 7 exist, so 9 must give a message and leave the list as it was.
    const std::string missing = errors_of([] { FreeRealTimeMonitors(9); });
    EXPECT_NE(missing.find("monitor not found"), std::string::npos) << missing;
    EXPECT_EQ(RtMonitors().size(), 7u);
}

}  // namespace

namespace {

// Goes one level deep only; nested members need a call on their own item.
std::string children_of(const AggregateItem& item)
{
    std::string out;
    for (const auto& c : item.children)
        out += c->text + "\n";
    return out;
}

TEST_F(MonitorWindowQt, AnEvaluatedStructureOpensAnAggregateWindowUntilTheNextStop)
{
    run("eval s");
    ASSERT_EQ(AggregateWindows().size(), 1u);
    AggregateWindowState& w = *AggregateWindows().front();
    ASSERT_NE(w.window, nullptr);
    auto* pane = static_cast<AggregateWindowWidget*>(w.window);
    auto* host = HostOfPane(pane);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->windowTitle().toStdString().rfind("s  [0x", 0), 0u) << host->windowTitle().toStdString();
    // The members at their addresses, in the order of their texts; the
    // nested structure and the arrays wait for an expansion.
    const std::string members = children_of(*w.top);
    EXPECT_NE(members.find(" name\n"), std::string::npos) << members;
    ASSERT_EQ(w.top->children.size(), 3u) << members;
    AggregateItem& at = *w.top->children[0];
    EXPECT_EQ(at.record.name, "at");
    // A closed structure holds a single placeholder, so at.children has the real x and y only
    // after ExpandAggregateItem.
    ASSERT_EQ(at.children.size(), 1u);
    EXPECT_TRUE(at.children[0]->placeholder);
    ExpandAggregateItem(w, at, true);
    const std::string point = children_of(at);
    EXPECT_NE(point.find("  x = 1\n"), std::string::npos) << point;
    EXPECT_NE(point.find("  y = 2\n"), std::string::npos) << point;
    // Elements of an array in hexadecimal.
    AggregateItem& tag = *w.top->children[1];
    ExpandAggregateItem(w, tag, true);
    // 348 is the command number for hexadecimal, the one MonitorFormatLetter maps to 'x'. Given
    // for the array, it changes the texts of its elements.
    AggregateCommandOn(w, &tag, 348);
    const std::string tags = children_of(tag);
    EXPECT_NE(tags.find("  tag[2] = 0x09\n"), std::string::npos) << tags;

    // Update: a good text is written, a bad one is not.
    AggregateItem& x = *at.children[0];
    EXPECT_EQ(AggregateUpdateField(x), "1");
    EXPECT_TRUE(AggregateUpdateOk(w, x, "11"));
    EXPECT_NE(x.text.find("x = 11"), std::string::npos) << x.text;
    for (const char* bad : {"nosuchname", "1 1", ")", ""})
        EXPECT_FALSE(AggregateUpdateOk(w, x, bad)) << bad;
    // Reading s.at.x through the monitor code shows that the 11 reached the target and not just
    // the window's own text. The value comes with a leading space.
    EXPECT_EQ(MonitorUpdateValue("s.at.x"), " 11");

    // Frozen at the next stop; an auto-remove window closes there.
    AggregateCommandOn(w, nullptr, AGGREGATE_FROZEN);
    run("eval p->at");
    ASSERT_EQ(AggregateWindows().size(), 2u);
    run("step");
    ASSERT_EQ(AggregateWindows().size(), 1u);
    EXPECT_EQ(&w, AggregateWindows().front().get());
    EXPECT_TRUE(w.frozen);
    EXPECT_EQ(w.status, "Frozen - Manual Remove");
    EXPECT_NE(children_of(at).find("  x = 11\n"), std::string::npos);  // unchanged by the step
    AggregateCommandOn(w, nullptr, AGGREGATE_AUTO_REMOVE);
    // This stop removes the window from the list, so w and the item references taken from it must
    // not be used from here on.
    run("step");
    EXPECT_TRUE(AggregateWindows().empty());
    QApplication::processEvents();

    // A structure at address 0 opens nothing.
    const std::string null = errors_of([&] { run("eval *(struct point *)0"); });
    EXPECT_TRUE(AggregateWindows().empty());
    EXPECT_NE(null.find("has NULL address"), std::string::npos) << null;
}

}  // namespace

namespace {

using MemoryDumps = MonitorWindowQt;

// An expression that cannot be evaluated gives 0, which looks the same as a real value of 0, so
// pass only names the program defines.
uint32_t value_of(const char* expression)
{
    int error = 0;
    ValueBlock* v = xexpr(&expression, &error, 1);
    const uint32_t a = v != nullptr ? static_cast<uint32_t>(v->integerValue()) : 0;
    xfree(v);
    return a;
}

// A file that cannot be opened gives an empty string, so callers see a failed comparison rather
// than an error.
std::string file_text(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The target's bytes of [from, to].
std::string target_bytes(uint32_t from, uint32_t to)
{
    // Both ends count: s to s + 10 is 11 bytes. The end must not lie below the start, because the
    // unsigned difference would wrap to a huge size.
    std::string bytes(to - from + 1, '\0');
    ReadTargetBlock(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), from);
    return bytes;
}

TEST_F(MemoryDumps, SRecordsReadBackToTheSameBytes)
{
    const uint32_t s = value_of("&s");
    // Records carry at most 32 data bytes here, so the 33 bytes from 0x1000 to 0x1020 split into
    // 32 and 1. A range passing 0xFFFF needs three-byte addresses and therefore ends with S8
    // instead of S9.
    struct Case {
        uint32_t from, to;
        std::vector<size_t> recordBytes;  // data bytes per record
        const char* end;
    } cases[] = {
        {s, s + 10, {11}, "S903FFFFFE"},
        {s, s, {1}, "S903FFFFFE"},
        {0x1000, 0x1020, {32, 1}, "S903FFFFFE"},
        {0xFFF0, 0x10010, {32, 1}, "S804FFFFFFFE"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> text = SRecordText({c.from, c.to});
        ASSERT_TRUE(text);
        std::vector<size_t> sizes;
        std::istringstream lines(*text);
        std::string line, last;
        while (std::getline(lines, line)) {
            // The count field also covers the address and the checksum: 2 + 1 bytes for S1, 3 + 1
            // for S2. A count of 0E in an S1 record thus means 14 - 3 = 11 data bytes.
            if (line.rfind("S1", 0) == 0 || line.rfind("S2", 0) == 0)
                sizes.push_back(std::stoul(line.substr(2, 2), nullptr, 16) - (line[1] == '1' ? 3 : 4));
            last = line;
        }
        EXPECT_EQ(sizes, c.recordBytes) << *text;
        EXPECT_EQ(last, c.end);
        ASSERT_TRUE(WriteDumpFile(dir.file("d.S19"), *text));
        const int status = run_tool({"/usr/bin/m68hc11-objcopy", "-I", "srec", "-O", "binary", dir.file("d.S19"), dir.file("d.bin")});
        ASSERT_EQ(status, 0) << *text;
        // objcopy's binary output starts at the lowest address in the records, so the file
        // compares directly with the target's bytes and needs no offset.
        EXPECT_EQ(file_text(dir.file("d.bin")), target_bytes(c.from, c.to)) << std::hex << c.from;
    }
    const std::string unwritten =
        errors_of([&] { EXPECT_FALSE(WriteDumpFile(dir.file("missing/d.S19"), "S903FFFFFE\n")); });
    EXPECT_NE(unwritten.find("Can't write "), std::string::npos) << unwritten;
}

TEST_F(MemoryDumps, CodeDumpsAgreeWithAnIndependentDisassembler)
{
    const uint32_t from = value_of("main");
    const uint32_t to = from + 47;
    const std::optional<std::string> text = CodeDumpText({from, to});
    ASSERT_TRUE(text);
    // The same bytes through the independent disassembler.
    {
        std::ofstream bin(dir.file("code.bin"), std::ios::binary);
        // Eight bytes beyond the range are added so that an instruction starting near the end is
        // decoded whole instead of being cut off.
        const std::string bytes = target_bytes(from, to + 8);
        bin.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    test_support::ProgramRun r;
    char vma[32];
    // A raw binary has no addresses of its own; shifting it to the address of main lets both
    // listings be matched by address.
    std::snprintf(vma, sizeof vma, "--adjust-vma=0x%x", from);
    r.stdout_path = dir.file("objdump.txt");
    r.argv = {"/usr/bin/m68hc11-objdump", "-D", "-b", "binary", "-m", "m68hc12", vma, dir.file("code.bin")};
    ASSERT_EQ(test_support::run_program(r).status, 0);
    const std::string listing = file_text(dir.file("objdump.txt"));
    // address -> bytes per instruction, from both.
    std::map<uint32_t, std::string> theirs, ours;
    std::istringstream o(listing);
    std::string line;
    while (std::getline(o, line)) {
        // Instruction lines have the address, a colon and a tab, then the bytes up to the next
        // tab. Headings lack that pattern and are skipped.
        const size_t colon = line.find(":\t");
        if (colon == std::string::npos)
            continue;
        const uint32_t a = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        std::string bytes = line.substr(colon + 2, line.find('\t', colon + 2) - colon - 2);
        bytes.erase(std::remove(bytes.begin(), bytes.end(), ' '), bytes.end());
        theirs[a] = bytes;
    }
    std::istringstream d(*text);
    size_t count = 0;
    while (std::getline(d, line)) {
        // The dump has fixed columns: six hex digits of address, two spaces, then twelve columns
        // of bytes. The length is checked first because the substr calls below rely on it.
        ASSERT_GE(line.size(), 20u) << line;
        EXPECT_EQ(line.substr(6, 2), "  ");
        const uint32_t a = static_cast<uint32_t>(std::stoul(line.substr(0, 6), nullptr, 16));
        std::string bytes = line.substr(8, 12);
        bytes.erase(std::remove(bytes.begin(), bytes.end(), ' '), bytes.end());
        ours[a] = bytes;
        ++count;
    }
    // Without a minimum, an empty dump would pass, since the loop below would have nothing to
    // compare.
    ASSERT_GE(count, 5u);
    // Only our addresses are looked up, because the other listing also covers the extra bytes past
    // the end.
    for (const auto& [a, bytes] : ours) {
        ASSERT_TRUE(theirs.count(a)) << std::hex << a << "\n" << *text << listing;
        EXPECT_EQ(bytes, theirs[a]) << std::hex << a;
    }
}

TEST_F(MemoryDumps, DataDumpsAndTheDialogsFields)
{
    MemoryWindowState w;
    w.bytesPerLine = 8;
    w.unitSize = 2;
    w.format = FORMAT_HEX;
    w.showAscii = 1;
    const uint32_t s = value_of("&s");
    const std::optional<std::string> text = DataDumpText(w, {s, s + 8});
    ASSERT_TRUE(text);
    char first[16];
    std::snprintf(first, sizeof first, "%06x ", s);
    // Two lines: x, y, the tags and the name's first byte, then the rest.
    EXPECT_EQ(text->substr(0, 35), std::string(first) + "0001 0002 0708 0962 .......b") << *text;
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 2);

    struct Field {
        const char* from;
        const char* to;
        bool good;
    } fields[] = {{"0x1000", "0x1020", true}, {"4096", "0x10", true},  {"", "0x10", false},
                  {"0x10", "", false},        {"0x1g", "0x10", false}, {"0x10", "12 3", false}};
    // Decimal and hexadecimal are both accepted, and 4096 to 0x10 passes although the end is below
    // the start: the order is not checked here. An empty field or trailing characters, as in
    // "0x1g" and "12 3", refuse the whole range.
    for (const Field& f : fields)
        EXPECT_EQ(ParseDumpRange(f.from, f.to).has_value(), f.good) << f.from << " " << f.to;
    EXPECT_EQ(DumpRangeField(0x1a2b), "0x1a2b");

    struct Fill {
        FillFields fields;
        const char* error;
    } fills[] = {
        {{1, false, false, "0x1000", "0x1003", "0x5a"}, ""},
        {{2, false, false, "x", "0x1003", "1"}, "Wrong Start Address"},
        {{2, false, false, "0x1000", "", "1"}, "Wrong End Address"},
        {{2, false, false, "0x1000", "0x1003", "z"}, "Wrong value"},
        {{4, false, true, "0x1000", "0x1003", ""}, ""},
    };
    // The last case has an empty value and is still accepted because its third field is set;
    // without that flag a value that does not parse, such as "z", is an error.
    for (const Fill& f : fills)
        EXPECT_EQ(AcceptFillDialog(f.fields), f.error) << f.fields.from << f.fields.to << f.fields.value;
    // The stored request comes back as the dialog's fields; a fill writes it.
    ASSERT_EQ(AcceptFillDialog({3, true, false, std::to_string(s), std::to_string(s + 3), "0x5a"}), "");
    const FillFields back = FillDialogFields();
    EXPECT_EQ(back.unitSize, 2);
    EXPECT_TRUE(back.verify);
    EXPECT_EQ(back.value, "0x5a");
    EXPECT_TRUE(RunFillRequest());
    // Each two-byte unit holds 0x5a with its high byte first: 00 5a 00 5a. The explicit length 4
    // is needed because the literal begins with a NUL, which would otherwise end the string at
    // once.
    EXPECT_EQ(target_bytes(s, s + 3), std::string("\0\x5a\0\x5a", 4));
}

}  // namespace

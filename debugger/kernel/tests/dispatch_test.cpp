// Command dispatch: the table and its lookup, the dispatcher's flag tests
// and refresh, the internals mode, messages and the routing of errors.
#include "debugger/kernel/tests/kernel_fixture.h"

#include <cstring>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/run_state.h"

namespace {

// The command table, row by row: name, match length, flags.
struct Row {
    const char* name;
    int match;
    int flags;
};
// The order counts, as the table is compared with this list index by index. Names match as whole
// words, so short forms need rows of their own: "updat" and "update" are two entries.
const Row specified[80] = {
    {"internals", 9, 0},   {"a", 1, 0x10},       {"activ", 5, 0x10},  {"cmdwin", 6, 0},
    {"deact", 5, 0x10},    {"b", 1, 0x04},       {"break", 5, 0x04},  {"w", 1, 0},
    {"watch", 5, 0},       {"del", 3, 0},        {"delete", 6, 0},    {"db", 2, 0},
    {"dbreak", 6, 0},      {"dw", 2, 0},         {"dwatch", 6, 0},    {"disa", 4, 0x04},
    {"path", 4, 0},        {"g", 1, 0},          {"go", 2, 0},        {"start", 5, 0x100},
    {"status", 6, 0x100},  {"stop", 4, 0x100},   {"tgo", 3, 0},       {"tigo", 4, 0},
    {"record", 6, 0},      {"move", 4, 0x30},    {"l", 1, 0},         {"load", 4, 0},
    {"m", 1, 0},           {"maximize", 8, 0},   {"minimize", 8, 0},  {"monit", 5, 0},
    {"rtmem", 5, 0},       {"rmonit", 6, 0},     {"files", 5, 0x14},  {"funcs", 5, 0x14},
    {"print", 5, 0x10},    {"quit", 4, 0},       {"r", 1, 0},         {"regs", 4, 0},
    {"wregs", 5, 0},       {"s", 1, 0},          {"step", 4, 0},      {"si", 2, 0},
    {"istep", 5, 0},       {"mstep", 5, 0},      {"so", 2, 0},        {"ostep", 5, 0},
    {"stack", 5, 0},       {"wstack", 6, 0},     {"frame", 5, 0x34},  {"u", 1, 0x10},
    {"updat", 5, 0x10},    {"update", 6, 0x10},  {"v", 1, 0x14},      {"vars", 4, 0x14},
    {"write", 5, 0},       {"x", 1, 0},          {"eval", 4, 0},      {"zero", 4, 0},
    {"mess", 4, 0},        {"sys", 3, 0},        {"input", 5, 0},     {"output", 6, 0},
    {"*", 1, 0},           {"rem", 3, 0},        {"dump", 4, 0},      {"fill", 4, 0},
    {"finish", 6, 0},      {"mm", 2, 0},         {"fopen", 5, 0},     {"fclose", 6, 0},
    {"fread", 5, 0},       {"fwrite", 6, 0},     {"rewind", 6, 0},    {"remove", 6, 0},
    {"pause", 5, 0},       {"reset", 5, 0},      {"session", 7, 0},   {"layout", 6, 0},
};

TEST(CommandTable, HoldsTheEightySpecifiedRows)
{
    auto table = CommandTable();
    // The loop indexes the table up to row 79, so a wrong size has to end the test here.
    ASSERT_EQ(table.size(), 80u);
    for (size_t i = 0; i < 80; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_STREQ(table[i].name, specified[i].name);
        EXPECT_EQ(table[i].matchLength, specified[i].match);
        EXPECT_EQ(table[i].matchLength, std::strlen(table[i].name));
        EXPECT_EQ(table[i].flags, specified[i].flags);
        EXPECT_NE(table[i].handler, nullptr);
    }
    // Aliases share their command's handler.
    auto row = [](const char* name) { return FindCommand(name); };
    // An alias shares the handler but has its own row and flags, so a change of flags has to be
    // made in both rows. Only the first pair spells out its type; the type of the list is deduced
    // from it.
    for (auto [alias, full] : {std::pair{"a", "activ"}, {"b", "break"}, {"w", "watch"}, {"del", "delete"},
                               {"g", "go"}, {"l", "load"}, {"m", "monit"}, {"r", "regs"}, {"s", "step"},
                               {"si", "istep"}, {"so", "ostep"}, {"u", "update"}, {"v", "vars"}, {"x", "eval"}})
        EXPECT_EQ(row(alias)->handler, row(full)->handler) << alias;
}

TEST(CommandTable, FindCommandRule)
{
    // The mode is global and decides whether stop and status can be found, so it is set here and
    // switched off again at the end.
    SetInternalsMode(false);
    struct Case {
        const char* text;
        const char* found;  // null: unknown
    };
    // Case is ignored and the whole word has to match. A space, tab, semicolon, closing brace or a
    // character from 0x7f up ends the word; a letter, digit or plus sign carries it on, so "go}"
    // finds go while "go100" and "x+1" find nothing.
    const Case cases[] = {
        {"Go 100", "go"}, {"GO", "go"}, {"go100", nullptr}, {"goto", nullptr}, {"r;go", "r"},
        {"go\x80", "go"}, {"go\xff" "x", "go"}, {"go\x7f", "go"}, {"go}", "go"}, {"go\t1", "go"},
        {"*x", nullptr}, {"* x", "*"}, {"*", "*"}, {"rem x", "rem"}, {"remx", nullptr},
        {"", nullptr}, {";", nullptr}, {"stop", nullptr}, {"status", nullptr},
        {"internalsinternals", nullptr}, {"dw 1", "dw"}, {"dwatch", "dwatch"}, {"updat", "updat"},
        {"x+1", nullptr}, {"internals off", "internals"},
    };
    for (const Case& c : cases) {
        const CommandTableEntry* row = FindCommand(c.text);
        if (c.found == nullptr) {
            EXPECT_EQ(row, nullptr) << c.text;
        } else {
            ASSERT_NE(row, nullptr) << c.text;
            EXPECT_STREQ(row->name, c.found) << c.text;
        }
    }
    SetInternalsMode(true);
    EXPECT_STREQ(FindCommand("stop")->name, "stop");
    EXPECT_STREQ(FindCommand("STATUS")->name, "status");
    SetInternalsMode(false);
    // 17 characters and more: only the first 16 are compared.
    EXPECT_EQ(FindCommand("regsxxxxxxxxxxxxxxxxxx"), nullptr);
}

TEST(Messages, TextsByNumber)
{
    EXPECT_STREQ(GetMessageText(11), "unknown command");
    EXPECT_STREQ(GetMessageText(44), "missing input file name ");
    EXPECT_STREQ(GetMessageText(99), " illegal term ");
    // A number without a row still gets a text, built from the number, so callers receive no null
    // even for negative or very large ones.
    EXPECT_STREQ(GetMessageText(50), " **** Err 50 ****");
    EXPECT_STREQ(GetMessageText(-3), " **** Err -3 ****");
    EXPECT_STREQ(GetMessageText(100000), " **** Err 100000 ****");
    EXPECT_STREQ(GetMessageText(48), "not available here");  // a value optimised code does not hold there
    EXPECT_STREQ(GetMessageText(47), "unknown type name");      // a cast to a name that is no type
    EXPECT_EQ(MessageTable().size(), 69u);
    // Starting from 0 and demanding a strict rise proves that the numbers are positive, sorted and
    // without duplicates.
    int previous = 0;
    for (const MessageRow& r : MessageTable()) {
        EXPECT_GT(r.number, previous);
        previous = r.number;
    }
}

using Dispatch = KernelTest;

TEST_F(Dispatch, ErrorsGoWhereTheCommandCameFrom)
{
    // Typed: a box titled "Error" whose text ends with a newline.
    frame.boxesInline = false;
    // With boxes inline, as the other tests here expect, an error appears in the output as
    // "[Error] ..."; switched off, it is kept only in errorBoxes and run returns nothing.
    EXPECT_EQ(run("nosuch 1"), "");
    ASSERT_EQ(frame.errorBoxes.size(), 1u);
    EXPECT_EQ(frame.errorBoxes[0], "unknown command: nosuch 1\n");
    // From a command file: inline after "#error: ".
    EXPECT_EQ(run_file("nosuch\n"), "nosuch\n#error: unknown command: nosuch\n");
    // During an extension's command: the call's result, no box.
    extensions.capturing = true;
    run("nosuch 2");
    EXPECT_EQ(extensions.capturedError, "unknown command: nosuch 2\n");
    // Still the one box of the typed command: neither the command file nor the extension's command
    // added another.
    EXPECT_EQ(frame.errorBoxes.size(), 1u);
}

TEST_F(Dispatch, OutputRouting)
{
    run("output " + dir.file("red.txt"));
    run("r");
    // A capture buffer takes the output alone.
    frame.generalCapture = "";
    run("r");
    // 53 is the length of one register line with its newline, so the capture took exactly one. The
    // final comparison then shows that neither the file nor the window received it.
    EXPECT_EQ(frame.generalCapture->size(), 53u);
    frame.generalCapture.reset();
    // The command window closed and AUTOCMD off: nowhere.
    frame.commandWindowOpen = false;
    run("r");
    run("output");
    EXPECT_EQ(dir.read("red.txt"), frame.output);
    EXPECT_EQ(frame.output, "ccr:........ a:00 b:00 x:0000 y:0000 s:0000 pc:00000\n");
}

TEST_F(Dispatch, FlagTestsAndRefresh)
{
    struct Case {
        const char* line;
        std::string output;
        int refreshes;  // source view updates
    };
    // A command refused before its handler runs, because it is unknown or there is no C source,
    // causes no refresh. A remark takes the rest of its line, so the regs after "rem x;" prints
    // nothing.
    const Case cases[] = {
        {"files", "[Error] no C source defined\n", 0},
        {"vars", "[Error] no C source defined\n", 0},
        {"nosuch", "[Error] unknown command: nosuch\n", 0},
        {"* anything at all", "", 1},
        {"rem x; regs", "", 1},
        {"disa", "", 0},  // flagged for no refresh
        {"rtmem", "", 1},
    };
    for (const Case& c : cases) {
        frame.sourceViewUpdates = 0;
        EXPECT_EQ(run(c.line), c.output) << c.line;
        EXPECT_EQ(frame.sourceViewUpdates, c.refreshes) << c.line;
    }
    // An empty command given to docmd is an unknown one.
    frame.sourceViewUpdates = 0;
    docmd("", 1);
    EXPECT_EQ(frame.errorBoxes.back(), "unknown command: \n");
    EXPECT_EQ(frame.sourceViewUpdates, 0);
    // A command that failed still refreshes unless it set the flag itself.
    frame.sourceViewUpdates = 0;
    // The counter runs on from earlier commands, so it is compared with its value before. The
    // division by zero fails inside a command that was found and run, and therefore still counts.
    uint16_t good = GoodCommandCount();
    run("x 1/0");
    EXPECT_EQ(frame.sourceViewUpdates, 1);
    EXPECT_EQ(GoodCommandCount(), good + 1);
    // The register window is repainted after every command while shown.
    run("wregs");
    // The number is taken after wregs, which may paint too. One more paint must follow even for an
    // unknown command, although that one skips the source view.
    size_t paints = views.registerPaints.size();
    run("nosuch");
    EXPECT_EQ(views.registerPaints.size(), paints + 1);
}

TEST_F(Dispatch, InternalsMode)
{
    EXPECT_EQ(run("stop"), "[Error] unknown command: stop\n");
    // Outside the internals mode stop is not found at all, so its handler cannot raise the flag.
    EXPECT_FALSE(StopRequested());
    run("internals");
    // A line's own stop flag is raised by `stop` and seen by what follows.
    run("stop; x 1");
    EXPECT_TRUE(StopRequested());
    EXPECT_EQ(run("status"), "STOPPED\n");
    frame.windows.running = true;
    EXPECT_EQ(run("status"), "RUNNING\n");
    frame.windows.running = false;
    run("start");
    EXPECT_EQ(extensions.targetStarts, 1);
    // The argument counts as off when it begins with lower-case "off". So "offline" switches the
    // mode off, while "OFF" is not recognised and switches it on, as a bare internals does.
    run("internals offline");
    EXPECT_FALSE(InternalsMode());
    run("internals OFF");
    EXPECT_TRUE(InternalsMode());
    run("internals off");
    EXPECT_FALSE(InternalsMode());
}

TEST_F(Dispatch, ExtensionCommandsComeFirst)
{
    // An extension's name matches as a prefix, unlike the table's: "regsx" goes to the extension.
    // It is handed the line uncut, so the r after the semicolon does not run and the output stays
    // empty.
    extensions.commandNames = {"regs"};
    // The extension takes the whole line; the rest of it is done with.
    EXPECT_EQ(run("regsx 1; r"), "");
    ASSERT_EQ(extensions.commandsRun.size(), 1u);
    EXPECT_EQ(extensions.commandsRun[0], "regsx 1; r");
}

TEST_F(Dispatch, QuitSkipsTheRefreshOfLaterCommands)
{
    run("quit");
    EXPECT_EQ(frame.quitRequests, 1);
    EXPECT_TRUE(QuitFlag());
    // Zeroed so that only the refreshes of r are counted; the quit flag stays up beyond the line
    // that raised it.
    frame.sourceViewUpdates = 0;
    run("r");
    EXPECT_EQ(frame.sourceViewUpdates, 0);
}

TEST_F(Dispatch, RecordFileGetsEveryTextGivenToDocmd)
{
    run("record " + dir.file("rec.txt"));
    run("x 1; x 2");
    run(";comment");
    run("record " + dir.file("other.txt"));
    run("record");
    // The text is written before the command runs, so the line that opened the file is absent,
    // while the refused second record and the closing one are there. After the first command of "x
    // 1; x 2" the remainder goes through docmd again, which gives the extra line "x 2".
    EXPECT_EQ(dir.read("rec.txt"), "x 1; x 2\nx 2\n;comment\nrecord " + dir.file("other.txt") + "\nrecord\n");
    EXPECT_FALSE(dir.exists("other.txt"));
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"log file already opened\n"});
    run("record /nonexistent/dir/r.txt");
    EXPECT_EQ(frame.errorBoxes.back(), "cannot create file /nonexistent/dir/r.txt\n");
}

TEST_F(Dispatch, WindowCommands)
{
    struct Case {
        const char* line;
        std::string output;
    };
    // The values appear in the register lines below: 0xD5 is 1101 0101, printed as SX.I.Z.C with a
    // dot for each clear bit, and 0x3C is put before pc 8123 while paging is on.
    target.registers = CpuRegisterSet{0x8123, 0x3FF0, 0x1234, 0x5678, 0xD5, 0x12, 0x34, 0x3C};
    // The rows run in order and build on each other. For path, a list without an outer bar
    // replaces the old one, a bar at the end puts the new part in front ("c|" gives c|a|b), and a
    // bar at the start appends, leaving out what is already there ("|a|d" adds only d).
    const Case cases[] = {
        {"wregs", ""},
        // The program window is open from the start; WINDEF 0 turns paging off.
        {"regs", "ccr:SX.I.Z.C a:12 b:34 x:1234 y:5678 s:3ff0 pc:3c8123\n"},
        {"eval $windef = 0; r", "    $windef = 0 = 0x0\nccr:SX.I.Z.C a:12 b:34 x:1234 y:5678 s:3ff0 pc:08123\n"},
        {"eval $windef = 0x40; r", "    $windef = 0x40 = 0x40\nccr:SX.I.Z.C a:12 b:34 x:1234 y:5678 s:3ff0 pc:3c8123\n"},
        {"path", "\"\"\n"},
        {"path \"a|b\"; path", "\"a|b\"\n"},
        {"path \"c|\"; path", "\"c|a|b\"\n"},
        {"path \"|a|d\"; path", "\"c|a|b|d\"\n"},
        {"path x", "[Error] syntax error\n"},
        {"path \"open", "[Error] syntax error\n"},
        {"cmdwin /s /H", ""},
        {"cmdwin /q", "Unknown Option q\n"},
        {"sys ls -l", ""},
        {"pause 250", ""},
        {"pause; pause 9", ""},  // pause ends its line
        {"pause 0x10", ""},
        {"maximize; minimize", ""},
        {"minimize", ""},
        {"rmonit", "[Error] rmonit: command not available in this version\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.line), c.output) << c.line;
    EXPECT_EQ(extensions.commandDisplays, (std::vector<int>{1, 0}));
    EXPECT_EQ(frame.shellCommands, std::vector<std::string>{"ls -l"});
    // A pause without a number is passed on as no value, not as 0, and 0x10 is read as hexadecimal
    // 16. The missing 9 shows that the rest of that line was dropped.
    EXPECT_EQ(frame.pauses, (std::vector<std::optional<long>>{250, std::nullopt, 16}));
    EXPECT_EQ(views.registerWindowShows, std::vector<bool>{true});
    EXPECT_EQ(frame.maximizes, 1);
    EXPECT_EQ(frame.minimizes, 1);
}

}  // namespace

// The load driver and the commands around it: load with its options and
// entry points, a cancelled or failed load, the consistency pass, module
// markers, zero and reset, and the searches over the loaded debug list.
#include "debugger/kernel/tests/load_fixture.h"

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/program_commands.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/run_state.h"

namespace {

using load_test::DebugProgram;
using load_test::File;
using load_test::Function;
using load_test::LoadTest;
using load_test::Symbol;

// A program of two C functions and an assembly part in s.c, linked at
// 0x4000: one (0x4000-0x4004), two (0x4004-0x4006), an assembly function
// from 0x4006 whose lines 11 and 12 share an address.
class Loaded : public LoadTest {
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        target.put(0xFFFE, {0xC0, 0x00});
    }
    std::string program(const std::string& entryOption = "")
    {
        Function one{"one", 6, 0x80000018, 1, 5};
        one.code = "\tnop\n\t.dline\t\"s.c:3\"\n\tnop\n\tnop\n";
        one.symbols = {Symbol{"k", 3, "1", 24}};
        Function two{"two", 6, 0x80000018, 6, 8};
        File file{"s.c", {one, two}};
        file.fileScope = {Symbol{"g", 1, "$1000", 24}};
        std::string text = "\txdef\t_one\n\txdef\t_two\n" + DebugProgram({file}) +
                           "\t.dstart\t\"s.c~:10-12\"\n\t.dline\t\"s.c:10\"\n\tnop\n\t.dline\t\"s.c:11\"\n"
                           "\t.dline\t\"s.c:12\"\n\tnop\n\t.dendfn\t\"s.c:12-12\"\n";
        std::string path = link("s", "+seg .text -b0x4000 -n .text\n", {assemble("s", text)});
        return load(path, entryOption);
    }
};

TEST_F(Loaded, EntryPointsBySymbolNumberOrResetVector)
{
    struct Case {
        const char* option;
        const char* line;  // after "entry point at "
        uint32_t pc;
    } cases[] = {
        {"", "0x4000   \n", 0x4000},  // .text
        {"/O:one", "one (0x4000   )\n", 0x4000},
        {"/O:two", "two (0x4004   )\n", 0x4004},
        {"/O:0x4004", "0x4004    (_two)\n", 0x4004},
        {"/O:0x4002", "0x4002   \n", 0x4002},  // no symbol there: the PC goes there all the same
        {"/O:reset", "0xc000   \n", 0xC000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        std::string out = program(c.option);
        EXPECT_NE(out.find(std::string("entry point at ") + c.line), std::string::npos) << out;
        EXPECT_EQ(ReadPagedPC(), c.pc);
        EXPECT_EQ(target.registers.pc, c.pc);
        EXPECT_EQ(LoadedEntryPoint(), std::optional<uint32_t>(c.pc));
        EXPECT_TRUE(frame.errorBoxes.empty());
    }
    // A stop at a debug node is the current position; elsewhere it is none.
    program("/O:one");
    ASSERT_NE(CurrentPositionNode(), nullptr);
    EXPECT_EQ(CurrentPositionNode()->kind, DK_START);
    EXPECT_EQ(RunFlags().sourcePositionMissing, 0);
    program("/O:reset");
    EXPECT_EQ(CurrentPositionNode(), nullptr);
    EXPECT_EQ(RunFlags().sourcePositionMissing, 1);
    // Quiet: no entry line.
    frame.settings.quiet = true;
    EXPECT_EQ(program("/O:two").find("entry point"), std::string::npos);
}

TEST_F(Loaded, AnEntryNameWithoutItsSymbolEndsTheDebuggerWithAFailure)
{
    std::string out = program("/O:nosuch");
    EXPECT_NE(out.find("[Error] invalid entry point: nosuch\n"), std::string::npos) << out;
    EXPECT_EQ(frame.exitCodes, std::vector<int>{1});
    EXPECT_TRUE(tablesEmpty());
    EXPECT_EQ(extensions.loadNotifications.back().back(), '0');
}

TEST_F(Loaded, WithoutADefaultSymbolTheUserIsWarnedAndThePCStays)
{
    target.registers.pc = 0x1234;
    RefreshRegisters();
    load(write("d.h12", make_object_bytes("linked\nsection .data at 0x1000 data 01\n")));
    EXPECT_EQ(frame.warnings, std::vector<std::string>{"Cannot Find entry Point. Set PC to entry point"});
    EXPECT_EQ(ReadPagedPC(), 0x1234u);
    EXPECT_EQ(LoadedEntryPoint(), std::nullopt);
}

TEST_F(Loaded, TheLoadCommandsOptionsAndItsRefusals)
{
    program();
    ASSERT_NE(function("one"), nullptr);
    extensions.loadNotifications.clear();
    struct Case {
        const char* line;
        const char* output;
    } cases[] = {
        {"load", "[Error] missing input file name \n"},
        {"load   ", "[Error] missing input file name \n"},
        {"load /O main s.h12", "Wrong option O main s.h12"},
        {"load /X s.h12", "Unknown Option X s.h12\n"},
        {"load no such.h12", "[Error] DBCOM: can't open: no such.h12\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.line), c.output) << c.line;
    // None of them touched the program that was loaded.
    EXPECT_NE(function("one"), nullptr);
    EXPECT_TRUE(extensions.loadNotifications.empty());
    EXPECT_TRUE(frame.settings.loadCode);

    // A good load tells the extensions before and after.
    std::string path = dir.file("s.h12");
    load(path, "/S");
    EXPECT_EQ(extensions.loadNotifications, (std::vector<std::string>{path + " 0", path + " 1"}));
    EXPECT_TRUE(frame.settings.loadCode);  // /S held for that load only
}

TEST_F(Loaded, AReloadLoadsTheFileAgainAsTheProgramsNewTables)
{
    program();
    FunctionRecord* before = function("two");
    ASSERT_NE(before, nullptr);
    extensions.loadNotifications.clear();
    ReloadProgram(dir.file("s.h12"));
    ASSERT_NE(function("two"), nullptr);
    EXPECT_EQ(extensions.loadNotifications.size(), 2u);
    EXPECT_EQ(ReadPagedPC(), 0x4000u);
}

TEST_F(Loaded, ACancelledLoadFreesEveryTableItBuilt)
{
    program();
    const int advances = frame.progressAdvances;
    ASSERT_GT(advances, 20);
    for (int cancel = 1; cancel <= advances; ++cancel) {
        SCOPED_TRACE(cancel);
        frame.progressAdvances = 0;
        frame.cancelAtAdvance = cancel;
        std::string out = load(dir.file("s.h12"));
        EXPECT_TRUE(tablesEmpty());
        EXPECT_EQ(out.find("entry point"), std::string::npos);
        EXPECT_EQ(extensions.loadNotifications.back().back(), '0');
        EXPECT_EQ(StatementListEmpty(), true);
    }
    // The next load starts afresh.
    frame.cancelAtAdvance = 0;
    load(dir.file("s.h12"));
    EXPECT_NE(function("two"), nullptr);
}

TEST_F(Loaded, AssemblyStartsGetAPlaceholderFunctionInTheirFile)
{
    program();
    SourceFileRecord* s = file("s.c");
    ASSERT_NE(s, nullptr);
    FunctionRecord* dot = s->functions;
    ASSERT_EQ(dot->name, ".");
    EXPECT_EQ(dot->active, 0);
    EXPECT_EQ(dot->firstLine, 1u);
    EXPECT_EQ(dot->lastLine, 12u);
    ASSERT_NE(dot->startNode, nullptr);
    EXPECT_EQ(dot->startNode->address, 0x4006u);
    EXPECT_EQ(dot->endNode->kind, DK_ENDFN);
    EXPECT_EQ(FindFunctionByName(".", nullptr), nullptr);
    EXPECT_EQ(FindFunctionByName("", nullptr), nullptr);  // the file scope is never found
    const std::string name = "s.c", other = "t.c";
    EXPECT_EQ(FindFunctionByName("two", &name), function("two"));
    EXPECT_EQ(FindFunctionByName("two", &other), nullptr);
    // Every node knows its function.
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
        if (n->address >= 0x4000) {
            EXPECT_NE(n->function, nullptr);
            if (n->kind == DK_LINE) {
                EXPECT_EQ(n->function->name, n->line <= 5 ? "one" : n->line <= 8 ? "two" : ".");
            }
        }
}

TEST_F(Loaded, AProgramOfAssemblyRecordsWithoutAFileIsInconsistent)
{
    std::string out = load(write("a.o", make_object_bytes(
                                            "object\nsection .text code data 01 02\ndebug start 0 1 p.s~:1-2\n"
                                            "debug line 0 1 p.s:1\ndebug endfn 2 1 p.s:2-2\n")));
    EXPECT_NE(out.find("INCONSISTENT DEBUG INFO.\nFILE: p.s\nIS REREFENCED BUT CANNOT BE FOUND"), std::string::npos)
        << out;
    EXPECT_EQ(frame.exitCodes, std::vector<int>{1});
    EXPECT_TRUE(tablesEmpty());
}

TEST_F(Loaded, ModuleMarkersListTheInputSectionsOfEachOutputSection)
{
    load(write("m.h12", make_object_bytes(R"(
linked
section .text at 0x4000 data 01 02
section .data at 0x1000 data 03
section .debug data 00 00 00 08 00 00 00 00 6d 2e 63 00 8c
module m.o
msec 1 .text 0x4001
msec 2 .data 0x1000
msec 0 .gone 0
module lib/x.o
msec 1 .text 0x4000
msec 1 .text2 0x4001
debug file 0 3 m.c
)")));
    ASSERT_EQ(Tables().sectionMarkers.size(), 3u);
    std::vector<std::string> text_markers;
    for (ModuleSectionMarker* m = Tables().sectionMarkers[0]; m != nullptr; m = m->next)
        text_markers.push_back(m->module->path + " " + m->name + FormatToString(" 0x%hl", {m->physical}));
    EXPECT_EQ(text_markers,
              (std::vector<std::string>{"lib/x.o .text 0x4000", "m.o .text 0x4001", "lib/x.o .text2 0x4001"}));
    ASSERT_NE(Tables().sectionMarkers[1], nullptr);
    EXPECT_EQ(Tables().sectionMarkers[1]->name, ".data");
    EXPECT_EQ(Tables().sectionMarkers[1]->next, nullptr);
    EXPECT_EQ(Tables().sectionMarkers[2], nullptr);
    ASSERT_NE(Tables().modules, nullptr);
    EXPECT_EQ(Tables().modules->path, "lib/x.o");  // newest first
    EXPECT_EQ(Tables().modules->sourceFile, nullptr);
    EXPECT_EQ(Tables().modules->next->sourceFile, file("m.c"));
    for (const char* path : {".m.o", "m", "z.o"})
        EXPECT_EQ(FindSourceFileOfModule(path), nullptr) << path;
}

TEST_F(Loaded, ZeroAndResetPutTheProgramBackToItsStart)
{
    program("/O:reset");
    RegisterCache& cache = TheRegisterCache();
    // Right after a load whose entry point is the reset vector, zero resets
    // the registers; a second zero only sets the PC.
    cache.a = 5;
    cache.pc = 0x1111;
    run("zero");
    EXPECT_EQ(cache.a, 0);
    EXPECT_EQ(cache.ccr, 0x50);
    EXPECT_EQ(ReadPagedPC(), 0xC000u);
    cache.a = 5;
    cache.pc = 0x1111;
    run("zero");
    EXPECT_EQ(cache.a, 5);
    EXPECT_EQ(target.registers.pc, 0xC000);
    run("zero /R");
    EXPECT_EQ(cache.a, 0);

    // reset: the PC from the reset vector although the entry point is a symbol.
    program("/O:two");
    cache.a = 5;
    EXPECT_EQ(run("reset ; regs").substr(0, 4), "ccr:");  // the rest of its line runs
    EXPECT_EQ(cache.a, 0);
    EXPECT_EQ(ReadPagedPC(), 0xC000u);
    EXPECT_EQ(target.registers.pc, 0xC000);  // the target takes the reset registers too
    EXPECT_EQ(target.registers.ccr, 0x50);

    // zero at the entry point makes its node the current position.
    run("zero /e /m");
    EXPECT_EQ(ReadPagedPC(), 0x4004u);
    ASSERT_NE(CurrentPositionNode(), nullptr);
    EXPECT_EQ(CurrentPositionNode()->address, 0x4004u);
    EXPECT_EQ(RunFlags().sourcePositionMissing, 0);
    EXPECT_EQ(RunFlags().plantedMode, PLANTED_STALE);

    // An unknown option leaves the PC alone.
    cache.pc = 0x1111;
    EXPECT_EQ(run("zero /q"), "Unknown Option q\n");
    EXPECT_EQ(cache.pc, 0x1111);
}

TEST_F(Loaded, NodeSearchesOverTheLoadedList)
{
    program();
    DebugNode* start_two = FindNodeAtAddress(0x4004);  // past the end node of one
    ASSERT_NE(start_two, nullptr);
    EXPECT_EQ(start_two->kind, DK_START);
    EXPECT_EQ(start_two->functionName, "two");
    EXPECT_EQ(FindNodeAtAddress(0x4002), nullptr);   // inside a line
    EXPECT_EQ(FindNodeAtAddress(0x4003)->kind, DK_QUIT);
    EXPECT_EQ(FindNodeAtPC(0x4001, 0)->line, 3);
    EXPECT_EQ(FindLineNodeAtAddress(0x4002)->line, 3);  // the statement below it
    EXPECT_EQ(FindLineNodeAtAddress(0x4001)->line, 3);
    EXPECT_EQ(FindLineNodeAtAddress(0x3FFF), nullptr);
    EXPECT_EQ(FindNextLineNode(0x4001, true)->kind, DK_START);
    EXPECT_EQ(FindNextLineNode(0x4001, false)->kind, DK_ENDFN);
    EXPECT_EQ(FindCodeNodeAtOrBelow(0x4005)->kind, DK_LINE);
    EXPECT_EQ(FindEntryNodeOfFunction(start_two)->kind, DK_ENTRY);
    const std::string s = "s.c";
    EXPECT_EQ(FindDebugTableNode(&s, "two")->kind, DK_TABLE);
    EXPECT_EQ(FindDebugTableNode(nullptr, "one")->text, "s.c");
    EXPECT_EQ(FindDebugTableNode(nullptr, "three"), nullptr);
    // Two lines at one address: the line sibling is the later one.
    DebugNode* line11 = FindNodeAtAddress(0x4007);
    ASSERT_NE(line11, nullptr);
    EXPECT_EQ(line11->line, 11);
    EXPECT_EQ(FindSiblingNode(line11, DK_LINE)->line, 12);
    EXPECT_EQ(FindSiblingNode(line11, DK_QUIT), nullptr);
    // Lines of a file.
    EXPECT_EQ(FindLineNode(nullptr, s, 3, 0, true)->address, 0x4001u);
    EXPECT_EQ(FindLineNode(nullptr, s, 4, 0, false)->functionName, "one");  // the start holds 1-5
    EXPECT_EQ(FindLineNode(nullptr, s, 9, 0, false), nullptr);
    EXPECT_EQ(FindLineNode(nullptr, s, 6, 0, false)->kind, DK_START);  // the start of two holds 6-8
    EXPECT_EQ(GetLineMatch(file("s.c"), 3)->address, 0x4001u);
    EXPECT_EQ(GetLineMatch(file("s.c"), 4), nullptr);
    EXPECT_EQ(GetLineMatch(nullptr, 3), nullptr);
    EXPECT_TRUE(HasCodeAtLine(file("s.c"), 6));
    // The address box, and its one report for a line without code.
    ShowLineAddress(3, file("s.c"));
    EXPECT_EQ(frame.informationBoxes, std::vector<std::string>{"Address of: 0x4001"});
    ShowLineAddress(4, file("s.c"));
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{" No code at that location"});
    // The quit node at the PC.
    SetPagedPC(0x4003);
    EXPECT_EQ(FindQuitNodeAtPC(FindNodeAtAddress(0x4001))->address, 0x4003u);
}

TEST_F(Loaded, SourceBoundariesAreLineStartsAndPlacesInsideCFunctions)
{
    program();
    struct Case {
        uint32_t address;
        bool boundary;
    } cases[] = {
        {0x3FFF, false},  // before the first function
        {0x4000, true},   // the first line of one
        {0x4001, true},   // a line start
        {0x4002, true},   // inside a line of a C function
        {0x4005, true},
        {0x4006, true},   // an assembly start whose first line starts there
        {0x4007, true},   // a line of the assembly function
        {0x4008, false},  // behind the last end
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSourceBoundary(c.address), c.boundary) << std::hex << c.address;
}

TEST_F(Loaded, TargetStringsInQuotes)
{
    std::string text(300, 'x');
    for (size_t i = 0; i < text.size(); ++i)
        target.memory[0x2000 + static_cast<uint32_t>(i)] = static_cast<uint8_t>(text[i]);
    target.memory[0x2000 + 300] = 0;
    EXPECT_EQ(QuoteTargetString(0x2000), "\"" + std::string(250, 'x') + "...\"");
    EXPECT_EQ(QuoteTargetStringN(0x2000, 5), "\"xxxxx\"");
    target.memory[0x2003] = 0;
    EXPECT_EQ(QuoteTargetString(0x2000), "\"xxx\"");
}

}  // namespace

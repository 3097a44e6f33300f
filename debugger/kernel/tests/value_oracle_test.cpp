// The evaluator against the program's own printf on the simulated chip: a
// C program compiled by the kit prints globals, structure members, array
// elements, bit-fields, floats, far data, arguments and locals, and stops
// at a breakpoint in checkpoint() reached with go; at each stop `eval` of
// the same expressions in the caller's frame must print the same values.
// On the HCS12X the data sit at global addresses: near data in the fixed
// RAM pages, far data behind RPAGE, code of @far functions behind PPAGE.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "debugger/kernel/tests/load_fixture.h"
#include "debugger/target/cpu12_sim.h"
#include "debugger/target/disassembler.h"
#include "debugger/target/stack_depths.h"

namespace {

const std::string kPrograms = std::string(VT_SOURCE_DIR) + "/debugger/kernel/tests/programs/";

// A program of the directory built once per processor type.
const load_test::Built& program(const std::string& name, int type)
{
    static std::map<std::pair<std::string, int>, load_test::Built> programs;
    auto it = programs.find({name, type});
    if (it == programs.end())
        it = programs.emplace(std::pair(name, type),
                              load_test::build(kPrograms + name, test_support::process_scratch_directory("vt-values"),
                                               type)).first;
    return it->second;
}

class Oracle : public ::testing::Test {
protected:
    void start(int type)
    {
        kernel = std::make_unique<SimKernel>(type == 3);
        kernel->chip.sci_output = [this](uint8_t b) { printed += static_cast<char>(b); };
    }
    void TearDown() override { kernel.reset(); }
    void load(const std::string& name, int type)
    {
        const load_test::Built& built = program(name, type);
        ASSERT_FALSE(built.program.empty()) << built.log;
        std::string out = run("load " + built.program);
        ASSERT_TRUE(kernel->frame.errorBoxes.empty()) << out;
        ASSERT_TRUE(kernel->frame.exitCodes.empty()) << out;
    }
    std::string run(const std::string& line)
    {
        size_t before = kernel->frame.output.size();
        RunCommandLine(line.c_str(), 1);
        return kernel->frame.output.substr(before);
    }
    // Runs to the next stop at checkpoint() with go, and selects the
    // caller's frame.
    void go_to_checkpoint(const std::string& caller)
    {
        std::string out = run("go");
        ASSERT_EQ(SelectedFrame(0)->function->name, "checkpoint") << out << printed;
        run("move /u");
        ASSERT_EQ(SelectedFrame(0)->function->name, caller) << out;
    }
    // The printed lines not yet compared: eval each with its letter.
    void compare_printed()
    {
        std::istringstream lines(printed.substr(compared));
        compared = printed.size();
        static const std::regex row(R"(^(\S) (.*)=(.*)$)");
        std::smatch m;
        for (std::string line; std::getline(lines, line);) {
            ASSERT_TRUE(std::regex_match(line, m, row)) << line;
            const std::string letter = m[1], expression = m[2], want = m[3];
            SCOPED_TRACE(line);
            std::string command = "eval " + (letter == "-" || letter == "f" ? "" : "/" + letter + " ") + expression;
            std::string out = run(command);
            if (letter == "s") {  // an array: only its value
                EXPECT_EQ(out, "\"" + want + "\"\n");  // eval shows s as S
                ++checked;
                continue;
            }
            const std::string prefix = "    " + expression + " = ";
            ASSERT_EQ(out.compare(0, prefix.size(), prefix), 0) << out;
            std::string got = out.substr(prefix.size());
            if (!got.empty() && got.back() == '\n')
                got.pop_back();
            if (letter == "f") {
                double a = std::stod(got), b = std::stod(want);
                EXPECT_LE(std::fabs(a - b), 1e-9 * std::fabs(b)) << got;
            } else {
                EXPECT_EQ(got, want);
            }
            ++checked;
        }
    }

    std::unique_ptr<SimKernel> kernel;
    std::string printed;
    size_t compared = 0;
    int checked = 0;
};

class ValueOracle : public Oracle, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { start(GetParam()); }
};

TEST_P(ValueOracle, EvalAgreesWithThePrograms)
{
    load("values.c", GetParam());
    // From reset, as the chip starts, to the first stop: checkpoint
    // called from probe, called from main.
    run("zero");
    run("break checkpoint():30");  // its ++calls
    go_to_checkpoint("probe");
    compare_printed();
    EXPECT_GE(checked, 25);
    EXPECT_EQ(run("stack"), "checkpoint()\nprobe(first=7,second=100000,third=113)\nmain()\n");
    std::string lines = run("frame");
    EXPECT_NE(lines.find("| main():"), std::string::npos) << lines;
    EXPECT_NE(lines.find("probe(7, 100000L, 'q');"), std::string::npos) << lines;
    // Values the program did not print: a slice, a string, a structure.
    EXPECT_EQ(run("eval table[1#3]"), "    table[1#3] = {-20, 30, -40}\n");
    EXPECT_EQ(run("eval /S text"), "\"hello\"\n");
    EXPECT_EQ(run("eval path[0]"), "{x=1, y=2}\n");
    EXPECT_EQ(run("eval rec.at"), "{x=3, y=-4}\n");

    // The second stop: called from leaf, whose first argument stays in D.
    go_to_checkpoint("leaf");
    compare_printed();
    EXPECT_EQ(run("eval kept"), "    kept = 99\n");

    // Functions whose result goes through memory: the result's address lies
    // between the return address and the arguments.
    go_to_checkpoint("made");
    compare_printed();
    EXPECT_EQ(run("stack"), "checkpoint()\nmade(x=5,y=-6,z=122)\nmain()\n");
    go_to_checkpoint("halved");
    compare_printed();
    EXPECT_EQ(run("stack"), "checkpoint()\nhalved(n=9,m=70000)\nmain()\n");
    // A function with a static frame: its arguments and locals at their
    // fixed addresses.
    go_to_checkpoint("scaled");
    compare_printed();
    EXPECT_EQ(run("stack"), "checkpoint()\nscaled(v=6,k=-7)\nmain()\n");
    // An inner block's local in a function in the pages.
    go_to_checkpoint("blocked");
    compare_printed();
    EXPECT_EQ(run("eval t"), "    t = 42\n");
}

// The frames of optimised code at every instruction. A reference run on the
// simulator keeps the call chain the processor makes (a call pushes its
// callee with the argument in D, a return pops it) at each instruction of
// depth(); then every instruction of depth() gets an address breakpoint,
// and at each stop of go (which rebuilds the frames from the target stack)
// the stack and n are the chain's, and eval gives what the program printed.
// The frame record says what the code has pushed at every line.
TEST_P(ValueOracle, FramesOfOptimisedCodeAtEveryInstruction)
{
    load("depth.c", GetParam());
    FunctionRecord* depth = FindFunctionByName("depth", nullptr);
    ASSERT_TRUE(depth != nullptr && depth->startNode != nullptr && depth->entryNode != nullptr &&
                depth->endNode != nullptr);
    const uint32_t start = depth->startNode->address, end = depth->endNode->address;
    // At every line the code has pushed what the frame record says.
    const StackDepths pushes = FollowStackDepths(KernelTarget(), start, end);
    for (DebugNode* n = depth->entryNode; n != depth->endNode; n = n->next) {
        if (n->kind == DK_LINE) {
            EXPECT_EQ(StackDepthAt(pushes, n->address), depth->entryNode->endLine) << "line " << n->line;
        }
    }

    // The reference run.
    run("zero");
    struct Level {
        std::string function;
        int argument;
    };
    struct Visit {
        uint32_t pc;
        std::string stack;
        int n;
    };
    std::vector<Level> chain;
    std::vector<Visit> visits;
    SimContext& cpu = kernel->context;
    const uint32_t main_start = FindFunctionByName("main", nullptr)->startNode->address;
    auto paged = [&](uint16_t pc) { return pc >= 0x8000 && pc < 0xC000 ? uint32_t(kernel->chip.ppage()) << 16 | pc : pc; };
    for (int steps = 0; steps < 2000000; ++steps) {
        const uint32_t pc = paged(cpu.r.pc);
        const uint8_t opcode = cpu.bus->read8(cpu.r.pc);
        if (opcode == 0x00)  // the program's end
            break;
        if (pc >= start && pc < end) {
            std::string text;
            for (auto l = chain.rbegin(); l != chain.rend(); ++l)
                text += l->function == "depth" ? "depth(n=" + std::to_string(l->argument) + ")\n" : l->function + "()\n";
            visits.push_back({pc, text, chain.back().argument});
        }
        const bool call = opcode == 0x07 || opcode == 0x15 || opcode == 0x16 || opcode == 0x17 || opcode == 0x4A ||
                          opcode == 0x4B;
        const bool leave = opcode == 0x3D || opcode == 0x0A;
        const int d = static_cast<int16_t>(cpu.r.d());
        sim_step(cpu);
        if (call) {
            const uint32_t at = paged(cpu.r.pc);
            chain.push_back({at == start ? "depth" : at == main_start ? "main" : "?", d});
        } else if (leave && !chain.empty()) {
            chain.pop_back();
        }
    }
    ASSERT_GE(visits.size(), 50u);
    ASSERT_NE(printed.find("- v=10"), std::string::npos) << printed;

    // Every instruction a breakpoint; each stop a fresh walk.
    printed.clear();
    compared = 0;
    run("zero");
    for (uint32_t a = start; a < end;) {
        InstructionFacts f;
        ASSERT_GT(DecodeInstruction(KernelTarget(), a, f), 0);
        run("break @" + std::to_string(a));
        a += static_cast<uint32_t>(f.length);
    }
    for (const Visit& v : visits) {
        SCOPED_TRACE(std::string(FormatHexValue(v.pc)) + " " + v.stack);
        const std::string stop = run("go");
        ASSERT_EQ(ReadPagedPC(), v.pc) << stop;
        EXPECT_EQ(run("stack"), v.stack);
        EXPECT_EQ(run("eval n"), "    n = " + std::to_string(v.n) + "\n");
        compare_printed();
    }
    EXPECT_EQ(checked, 8);  // n and r of the four levels that print
}

// Values the optimiser keeps in registers: a local whose store sinks below
// its line, arguments the prologue does not save and whose register is used
// again, in the innermost frame and in callers. At every instruction of the
// functions, every argument on the stack line is C's value or not available
// here; at every line, each variable is C's value or not available, and
// shown where its home holds it; eval agrees with what the program printed.
TEST_P(ValueOracle, KeptValuesAreCsOrNotAvailable)
{
    load("kept.c", GetParam());
    const std::string not_available = "<" + std::string(GetMessageText(48)) + ">";
    // The arguments are never assigned: C's values hold at every instruction.
    const std::map<std::string, std::string> arguments = {
        {"twice", "v=21"}, {"scale", "k=4"}, {"tally", "k=4"}, {"main", ""}};
    run("zero");
    for (const char* name : {"twice", "scale", "tally"}) {
        FunctionRecord* f = FindFunctionByName(name, nullptr);
        ASSERT_TRUE(f != nullptr && f->startNode != nullptr && f->endNode != nullptr) << name;
        for (uint32_t a = f->startNode->address; a < f->endNode->address;) {
            InstructionFacts facts;
            ASSERT_GT(DecodeInstruction(KernelTarget(), a, facts), 0);
            run("break @" + std::to_string(a));
            a += static_cast<uint32_t>(facts.length);
        }
    }
    int stops = 0, shown = 0;
    for (std::string out = run("go"); out.find("program ended") == std::string::npos && stops < 500; out = run("go")) {
        ++stops;
        SCOPED_TRACE(std::string(FormatHexValue(ReadPagedPC())));
        std::istringstream lines(run("stack"));
        for (std::string line; std::getline(lines, line);) {
            const std::string name = line.substr(0, line.find('('));
            ASSERT_TRUE(arguments.count(name)) << line;
            const std::string& c = arguments.at(name);
            if (line == name + "(" + c + ")")
                ++shown;
            else
                EXPECT_EQ(line, name + "(" + c.substr(0, c.find('=') + 1) + not_available + ")");
        }
    }
    EXPECT_GT(stops, 30);
    EXPECT_GT(shown, stops);

    // Line by line: C's values there, and whether the home holds them.
    run("del *");
    run("zero");
    printed.clear();
    compared = 0;
    struct Value {
        const char* name;
        const char* c;
        bool shown;  // its home holds it there
    };
    struct Line {
        const char* function;
        int line;
        std::vector<Value> values;
    };
    const Line lines[] = {
        {"tally", 24, {{"k", "4", true}, {"s", "3", true}}},
        {"tally", 25, {{"k", "4", true}, {"s", "6", false}}},  // its store sank below the line
        {"tally", 26, {{"s", "6", true}}},
        {"tally", 27, {{"s", "21", true}}},
        {"tally", 28, {{"k", "4", true}, {"s", "21", true}}},
        {"scale", 16, {{"k", "4", true}}},
        {"scale", 17, {{"k", "4", false}}},  // D holds g
        {"twice", 11, {{"v", "21", true}}},
        {"main", 35, {{"r", "63", true}}},
    };
    for (const Line& l : lines)
        run("break " + std::string(l.function) + "():" + std::to_string(l.line));
    for (const Line& l : lines) {
        SCOPED_TRACE(std::string(l.function) + "():" + std::to_string(l.line));
        run("go");
        ASSERT_EQ(SelectedFrame(0)->function->name, l.function);
        ASSERT_EQ(SelectedFrame(0)->line, static_cast<uint32_t>(l.line));
        for (const Value& v : l.values) {
            const std::string out = run(std::string("eval ") + v.name);
            if (v.shown)
                EXPECT_EQ(out, "    " + std::string(v.name) + " = " + v.c + "\n");
            else
                EXPECT_NE(out.find(std::string(GetMessageText(48)) + ": " + v.name), std::string::npos) << out;
        }
        compare_printed();
    }
    EXPECT_EQ(checked, 3);  // k, s and r as printed
}

// C's conversions in the evaluator, against C's values computed here with
// the target's 16-bit int and its plain char: an unsigned long beyond the
// long range meets doubles, a plain char cast is signed (unsigned when the
// program was compiled with -pu), and an int shown with /x or /u is never
// cut to 16 bits.
TEST_P(ValueOracle, ConversionsFollowC)
{
    const uint32_t u32 = 3000000000u;
    const uint8_t u8 = 250;
    const int16_t s16 = -1234;
    const float fl = 2.5e9f;
    const double db = 3.5e9;
    auto number = [](auto v) { return std::to_string(v); };
    auto hex = [](uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", v);
        return std::string(text);
    };
    struct Row {
        std::string expression;
        std::string value;  // C's value (a floating one compared as a number)
        bool floating = false;
    };
    for (const bool unsigned_char : {false, true}) {
        SCOPED_TRACE(unsigned_char ? "unsigned plain char" : "signed plain char");
        kernel.reset();
        start(GetParam());
        printed.clear();
        compared = 0;
        load(unsigned_char ? "conversions_unsigned_char.c" : "conversions.c", GetParam());
        run("zero");
        run("break checkpoint():17");  // its ++calls
        go_to_checkpoint("main");
        compare_printed();
        // The kit's plain char.
        auto plain = [unsigned_char](int v) { return unsigned_char ? int(uint8_t(v)) : int(int8_t(v)); };
        const Row rows[] = {
            {"(double)g_u32", number(double(u32)), true},
            {"(float)g_u32", number(double(float(u32))), true},
            {"g_u32 > 0.5", number(int(u32 > 0.5))},
            {"g_fl < g_u32", number(int(fl < float(u32)))},
            {"g_u32 / 2.0 > 1e9", number(int(u32 / 2.0 > 1e9))},
            {"g_db - g_u32", number(db - u32), true},
            {"(unsigned long)g_db", number(uint32_t(db))},
            {"(double)g_s16", number(double(s16)), true},
            {"(char)g_u8", number(plain(u8))},
            {"(char)g_u8 < 0", number(int(plain(u8) < 0))},
            {"(char)g_u8 + 1", number(plain(u8) + 1)},
            {"(char)g_s16", number(plain(s16))},
            {"(signed char)g_u8", number(int(int8_t(u8)))},
            {"(unsigned char)(char)g_u8", number(int(uint8_t(plain(u8))))},
            {"/x g_s16", hex(uint32_t(int32_t(s16)))},
            {"/u g_s16", number(uint32_t(int32_t(s16)))},
            {"/x g_s16 * 2", hex(uint32_t(int32_t(int16_t(s16 * 2))))},
            {"/x g_u8", "0xfa"},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.expression);
            const std::string shown = r.expression[0] == '/' ? r.expression.substr(3) : r.expression;
            const std::string out = run("eval " + r.expression);
            const std::string prefix = "    " + shown + " = ";
            ASSERT_EQ(out.compare(0, prefix.size(), prefix), 0) << out;
            const std::string got = out.substr(prefix.size(), out.size() - prefix.size() - 1);
            if (r.floating)
                EXPECT_DOUBLE_EQ(std::stod(got), std::stod(r.value)) << got;
            else
                EXPECT_EQ(got, r.value);
        }
    }
}

// HCS12X data at global addresses: far data behind RPAGE and data behind
// GPAGE, read by the evaluator, dump and monitors and written by update,
// with the program's frame in a flash page behind the program window.
class PagedData : public Oracle {
protected:
    void SetUp() override { start(3); }
};

TEST_F(PagedData, EvalDumpMonitorsAndUpdateReachTheProgramsPlaces)
{
    load("paged_values.c", 3);
    run("zero");
    run("monit far_table[3], g_long");
    // A breakpoint in the paged function, after its loop over far data.
    run("break in_page():32");
    run("go");
    ASSERT_EQ(SelectedFrame(0)->function->name, "in_page") << printed;
    EXPECT_EQ(run("eval total, i"), "    total = 40025\n    i = 4\n");
    run("break checkpoint():22");  // its ++calls
    go_to_checkpoint("in_page");
    ASSERT_NE(SelectedFrame(0)->function->startNode, nullptr);
    EXPECT_EQ(SelectedFrame(0)->function->startNode->address >> 16, 0xE0u);  // behind the program window
    compare_printed();
    EXPECT_EQ(checked, 15);
    EXPECT_EQ(run("stack"), "checkpoint()\nin_page(count=3,base=40000)\nmain()\n");
    EXPECT_EQ(run("eval far_sample"), "{tag=122, count=-123456, low=9, high=100}\n");
    EXPECT_EQ(run("eval /S far_text"), "\"paged\"\n");
    EXPECT_EQ(run("eval g_table[0#3]"), "    g_table[0#3] = {1001, -1002, 1003}\n");
    // Far and global objects show their global addresses.
    EXPECT_EQ(run("eval &far_table[1], &g_long, far_text"), "    &far_table[1] = 0xfc002\n    &g_long = 0xfa008\n@0xfc00f\n");
    EXPECT_EQ(run("eval *&far_table[1]"), "    *&far_table[1] = 22\n");
    EXPECT_EQ(run("eval &near_int"), "    &near_int = 0x2000\n");  // a near object at its CPU address
    std::vector<std::string> monitors;
    for (MonitorEntry m : ::Monitors()) {
        EvaluateMonitor(m);
        monitors.push_back(m.valueText);
    }
    EXPECT_EQ(monitors, (std::vector<std::string>{"44", "-70000"}));
    // dump shows the bytes of the global address, the address by its 24 bits.
    EXPECT_EQ(run("dump /a far_text, 6"), "0fc00f 70 61 67 65 64 00 00 00 00 00 00 00 00 00 00 00 paged...........\n");
    run("fill /w /v &far_table[2], 2 0x0102");
    EXPECT_EQ(run("eval far_table[2]"), "    far_table[2] = 258\n");
    // Written through the windows; the program prints what it then reads.
    run("update far_table[1] = 777");
    run("update g_table[0] = -555");
    go_to_checkpoint("main");
    compare_printed();
    EXPECT_EQ(checked, 17);
    EXPECT_NE(printed.find("- g_table[0]=-555\n- far_table[1]=777\n"), std::string::npos) << printed;
    // The window registers are the program's own after every access.
    EXPECT_EQ(run("eval far_table[1]"), "    far_table[1] = 777\n");
    // A data break on far data stops at the store that changes it.
    run("del *");
    run("dbreak far_calls");
    run("go");
    EXPECT_EQ(SelectedFrame(0)->function->name, "checkpoint");
    EXPECT_EQ(run("eval far_calls, calls"), "    far_calls = 2\n    calls = 2\n");
}

// Code in a flash page above 0x3F (in_page is in page 0xE0): the branches
// of its disassembly stay in the page.
TEST_F(PagedData, BranchesInAPageAboveTheHcs12sKeepTheirPage)
{
    load("paged_values.c", 3);
    const FunctionRecord* f = FindFunctionByName("in_page", nullptr);
    ASSERT_TRUE(f != nullptr && f->startNode != nullptr && f->endNode != nullptr);
    const uint32_t start = f->startNode->address, end = f->endNode->address;
    ASSERT_EQ(start >> 16, 0xE0u);
    const std::string listing = run("print /A in_page()");
    static const std::regex branch(R"(\s(l?b[a-z]{2}|[dit]b(eq|ne))\s+([a-z]+,)?0x([0-9a-f]+))");
    int branches = 0;
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), branch); it != std::sregex_iterator(); ++it) {
        const uint32_t target = static_cast<uint32_t>(std::stoul((*it)[4].str(), nullptr, 16));
        EXPECT_TRUE(target >= start && target < end) << (*it)[0].str();
        ++branches;
    }
    EXPECT_GE(branches, 1) << listing;
}

// A pointer argument kept in its registers (the function never stores it)
// reads from them, near and far, in eval and on the stack line, and an
// update writes them.
TEST_F(PagedData, PointerArgumentsInRegistersReadAndWriteThem)
{
    load("pointer_arguments.c", 3);
    run("break deref():10");
    run("break far_deref():15");
    run("go");
    ASSERT_NE(SelectedFrame(0), nullptr);
    ASSERT_EQ(SelectedFrame(0)->function->name, "deref");
    const std::string near = run("eval &vals[1]");
    const std::string address = near.substr(near.find('=') + 2, near.size() - near.find('=') - 3);
    EXPECT_EQ(run("eval p, *p"), "    p = " + address + "\n    *p = 22\n");
    EXPECT_EQ(run("stack"), "deref(p=" + address + ",k=6)\nmain()\n");
    run("update p = &vals[2]");
    EXPECT_EQ(run("eval *p"), "    *p = 33\n");
    run("go");
    ASSERT_NE(SelectedFrame(0), nullptr);
    ASSERT_EQ(SelectedFrame(0)->function->name, "far_deref");
    const std::string far = run("eval &far_vals[1]");
    EXPECT_EQ(run("eval q"), "    q = " + far.substr(far.find('=') + 2));
    EXPECT_EQ(run("eval *q"), "    *q = 55\n");
    run("update q = &far_vals[0]");
    EXPECT_EQ(run("eval *q"), "    *q = 44\n");
    EXPECT_NE(run("go").find("program ended, exit value 0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Chips, ValueOracle, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 3 ? "HCS12X" : "HCS12"; });

}  // namespace

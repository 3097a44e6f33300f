// End to end with no hardware: a C program built by the kit is loaded by
// the kernel through the target layer, the pod library (libbdmpod.so, bound
// by name) and the simulated USB pod, stepped, stopped at breakpoints in
// each execution mode, its variables read and written; and golden sessions
// of the console harness over the same road (transcripts/: NAME.cmd with
// NAME.expected; NAME.ini the settings file, else settings.ini; NAME.env
// the simulated pods, else one HCS12 pod). VT_UPDATE_GOLDEN=1 rewrites the
// expected files.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/target/breakpoint_table.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/run_control.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_layer.h"
#include "debugger/target/target_options.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "tests/support/scratch_dir.h"

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = fs::path(VT_SOURCE_DIR) / "debugger/target/tests/transcripts";
const std::string bin = VT_BIN_DIR;
const std::string lib = std::string(VT_BUILD_DIR) + "/lib";

// The programs of the sessions: prog.h12 in RAM, flash.h12 in the chip's
// flash, flashold.h12 there too but without the flash configuration bytes,
// flashx.h12 in an HCS12X's flash; calls.h12 (calls of every length) in
// RAM, compiled as src/calls.c; forever.h12 (a loop that never ends) in RAM;
// watch.h12 (data for data events) in RAM at 0x2000, on every chip;
// runs.h12 (src/runs.c and src/work.c: a loop, recursions) in RAM,
// runsflash.h12 in the chip's flash and runsflashx.h12 in an HCS12X's;
// src/stores.c (data at the start of its segment, printf calling back the
// program's putchar) in RAM with its data at 0x3800 (stores.h12), in the
// chip's flash (storesflash.h12) and in an HCS12X's (storesflashx.h12);
// src/switches.c (a dense switch, its case addresses in the code) in the
// chip's flash (switchesflash.h12), in an HCS12X's (switchesflashx.h12)
// and as position-independent code, dispatched by c_jptab, in both
// (switchespic.h12, switchespicx.h12); src/engine.c (far, global and
// EEPROM data, interrupt handlers) in an HCS12X's flash (engine.h12);
// src/frames.c (far function pointers, a recursion through the long
// multiply, an SWI handler) in the chip's flash (frames.h12); src/shapes.c
// (static objects and functions, a local without a home, typedefs, a
// function in its header, a line of three statements) in RAM (shapes.h12),
// in the chip's flash (shapesflash.h12) and in an HCS12X's
// (shapesflashx.h12); src/farcalls.c (nested far calls with stack
// arguments) over two flash pages of an HCS12X (farcalls.lkf,
// farcalls.h12); src/logger.c (static locals in far functions on two
// flash pages, paged EEPROM, a trap handler, what it prints kept in RAM)
// over two flash pages of an HCS12X (logger.lkf, logger.h12);
// src/cases.c (statements after case and goto labels on
// lines of their own) in RAM (cases.h12); src/nocode.c (statements that
// make no code: break, continue, an empty statement, declarations without
// a value, goto and its label) in RAM (nocode.h12); src/pushes.c (calls of
// run-time routines that leave a double on the stack or return behind
// the data that follows the call) in RAM (pushes.h12) and in an HCS12X's
// flash (pushesx.h12); src/farmoves.c (a copy between far objects by the
// routine that removes its stacked argument) in an HCS12X's flash
// (farmoves.h12); src/scopes.c and src/scoped.c (statics of the same names
// in both files) in RAM (scopes.h12). The sources are copied into `dir` first. Returns "" when
// every program was built, else the build's log.
std::string build_programs(const fs::path& dir)
{
    std::error_code copied;
    fs::copy(source_dir, dir, fs::copy_options::recursive, copied);
    if (copied)
        return "cannot copy " + source_dir.string() + " to " + dir.string() + ": " + copied.message() + "\n";
    const std::string d = dir.string();
    const std::string command = "cd \"" + d + "\" && \"" + bin + "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" prog.c > build.log 2>&1 && \"" + bin +
                                "/vbind\" -o prog.h12 ram.lkf prog.o >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o flash.h12 \"" + lib + "/hcs12.lkf\" prog.o >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o flashold.h12 flashold.lkf prog.o >> build.log 2>&1 && mkdir x && \"" +
                                bin + "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox prog.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o flashx.h12 \"" + lib + "/hcs12x.lkf\" x/prog.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/calls.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o calls.h12 ram.lkf src/calls.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/forever.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o forever.h12 ram.lkf src/forever.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/watch.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o watch.h12 ram2000.lkf src/watch.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/runs.c src/work.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o runs.h12 ram.lkf src/runs.o src/work.o >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o runsflash.h12 \"" + lib +
                                "/hcs12.lkf\" src/runs.o src/work.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox src/runs.c src/work.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o runsflashx.h12 \"" + lib + "/hcs12x.lkf\" x/runs.o x/work.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/stores.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o stores.h12 ram3800.lkf src/stores.o >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o storesflash.h12 \"" + lib + "/hcs12.lkf\" src/stores.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox src/stores.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o storesflashx.h12 \"" + lib + "/hcs12x.lkf\" x/stores.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/switches.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o switchesflash.h12 \"" + lib + "/hcs12.lkf\" src/switches.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox src/switches.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o switchesflashx.h12 \"" + lib + "/hcs12x.lkf\" x/switches.o >> build.log 2>&1 && mkdir pic && \"" +
                                bin + "/vtm12\" +hcs12 +debug -gcr1 -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -copic src/switches.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o switchespic.h12 \"" + lib + "/hcs12.lkf\" pic/switches.o \"" + lib +
                                "/vrts12pic.lib\" >> build.log 2>&1 && mkdir picx && \"" +
                                bin + "/vtm12\" +s12x +debug -gcr1 -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -copicx src/switches.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o switchespicx.h12 \"" + lib + "/hcs12x.lkf\" picx/switches.o \"" + lib +
                                "/vrts12xpic.lib\" >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox src/engine.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o engine.h12 \"" + lib + "/hcs12x.lkf\" x/engine.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/frames.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o frames.h12 \"" + lib + "/hcs12.lkf\" src/frames.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/shapes.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o shapes.h12 ram.lkf src/shapes.o >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o shapesflash.h12 \"" + lib + "/hcs12.lkf\" src/shapes.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox src/shapes.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o shapesflashx.h12 \"" + lib + "/hcs12x.lkf\" x/shapes.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox src/farcalls.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o farcalls.h12 -l\"" + lib + "\" farcalls.lkf x/farcalls.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox src/logger.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o logger.h12 -l\"" + lib + "\" logger.lkf x/logger.o >> build.log 2>&1 && \"" +
                                bin + "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/cases.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o cases.h12 ram.lkf src/cases.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/nocode.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o nocode.h12 ram.lkf src/nocode.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/pushes.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o pushes.h12 ram.lkf src/pushes.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox src/pushes.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o pushesx.h12 \"" + lib + "/hcs12x.lkf\" x/pushes.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +s12x +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" -cox src/farmoves.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o farmoves.h12 \"" + lib + "/hcs12x.lkf\" x/farmoves.o >> build.log 2>&1 && \"" + bin +
                                "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR +
                                "/runtime/include\" src/scopes.c src/scoped.c >> build.log 2>&1 && \"" + bin +
                                "/vbind\" -o scopes.h12 ram.lkf src/scopes.o src/scoped.o >> build.log 2>&1";
    if (std::system(command.c_str()) == 0)
        return "";
    const std::string log = test_support::read_file(dir / "build.log");
    return log.empty() ? "the programs' build failed\n" : log;
}

// Marks a directory whose programs were all built.
const char* const kProgramsBuilt = "programs.built";

// The programs every test copies from. A run of the tests under CTest
// builds them once, before the tests (`--build-programs DIR`), and names
// their directory in VT_TARGET_PROGRAMS; a test program run on its own
// builds its own.
class Programs : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* built = std::getenv("VT_TARGET_PROGRAMS");
        if (built && *built && fs::exists(fs::path(built) / kProgramsBuilt)) {
            path_ = built;
            return;
        }
        own_ = std::make_unique<test_support::ScratchDir>("vt-target-e2e");
        path_ = own_->path();
        const std::string failed = build_programs(path_);
        ASSERT_EQ(failed, "");
    }
    const fs::path& path() const { return path_; }

private:
    std::unique_ptr<test_support::ScratchDir> own_;
    fs::path path_;
};
Programs* programs = nullptr;

// `--build-programs DIR`: DIR is made afresh and the programs built in it;
// exit status 0 when they all were.
int build_programs_once(const fs::path& dir)
{
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    const std::string failed = build_programs(dir);
    if (!failed.empty() || !test_support::write_file(dir / kProgramsBuilt, "")) {
        std::fputs(failed.c_str(), stderr);
        return 1;
    }
    return 0;
}

// ------------------------------------------------------------ golden sessions

std::string first_line(const fs::path& path, const std::string& fallback)
{
    if (!fs::exists(path))
        return fallback;
    std::string text = test_support::read_file(path);
    return text.substr(0, text.find('\n'));
}

std::string session(const std::string& name)
{
    test_support::ScratchDir dir("vt-target-session");
    fs::copy(programs->path(), dir.path(), fs::copy_options::recursive);
    const fs::path ini = dir.path() / (name + ".ini");
    fs::copy_file(fs::exists(ini) ? ini : dir.path() / "settings.ini", dir.path() / "KIVDEBUG.INI");
    const std::string pods = first_line(dir.path() / (name + ".env"), "pods=1;chip=hcs12");
    const std::string out = dir.file("stdout.txt");
    const std::vector<std::string> argv = {
        "/bin/sh", "-c",
        "cd \"$0\" && KIVDEBUG_HOME=\"$0\" VT_VIRTUAL_CLOCK=1 VT_SIMPOD=\"$1\" \"$2\" -i \"$3\".cmd > \"$4\" 2>&1",
        dir.path().string(), pods, bin + "/kivcli", name, out};
    const int status = run_process(argv);
    return test_support::read_file(out) + "[status " + std::to_string(status) + "]\n==== KIVDEBUG.INI ====\n" +
           dir.read("KIVDEBUG.INI");
}

TEST(TargetSessions, MatchTheirTranscripts)
{
    const bool update = std::getenv("VT_UPDATE_GOLDEN") != nullptr;
    int sessions = 0;
    for (const auto& e : fs::directory_iterator(source_dir)) {
        if (e.path().extension() != ".cmd")
            continue;
        const std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        const std::string got = session(name);
        const fs::path expected = source_dir / (name + ".expected");
        if (update)
            test_support::write_file(expected, got);
        EXPECT_EQ(got, test_support::read_file(expected));
        ++sessions;
    }
    EXPECT_GE(sessions, 6);
}

// ------------------------------------------------------------ EEPROM segments

// One chip of each family of the chip table, and where a program's .eeprom
// segment goes on it: the chip's EEPROM as it shows after reset (0x800 on
// the HC12 models and the KD128 group, 0x400-0x7FF beside the DB128's
// registers, 0x1000 on the A4); on the DJ64, whose registers hide its
// EEPROM, and on the 9S12C32 and 9S12E256, which have none, the segment is
// RAM (above the RAM the flash routines take). The stack is at the top of
// the chip's RAM.
struct FamilyCase {
    const char* chip;
    uint16_t eeprom;
    uint16_t stack;
};
const FamilyCase family_cases[] = {
    {"TK144", 0x800, 0x4000}, {"TK144A", 0x800, 0x4000}, {"KD128", 0x800, 0x4000}, {"K128", 0x800, 0x4000},
    {"A4", 0x1000, 0x0C00},   {"DP256", 0x800, 0x4000},  {"DB128", 0x400, 0x4000}, {"DJ64", 0xE00, 0x1000},
    {"9S12C32", 0xE00, 0x1000}, {"9S12XX512", 0x800, 0x4000}, {"9S12E256", 0x800, 0x4000},
};

class EepromSegments : public ::testing::TestWithParam<FamilyCase> {};

// A program in flash with four words in an .eeprom segment, which it adds
// up, is loaded with the default settings and verify on load, then loaded
// again with other words (the EEPROM is erased at each load: programming
// only clears bits, and the verify would see what was left); a word is
// then set by the debugger (bits cleared and set: the EEPROM takes it
// through its routine, never as a plain write), and run: the chip holds
// the second words with the one set, and the program ends with their sum.
TEST_P(EepromSegments, LoadVerifyAndRunOnEveryFamily)
{
    const FamilyCase& f = GetParam();
    test_support::ScratchDir dir("vt-target-eeprom");
    const fs::path d = dir.path();
    const auto source = [](const char* words) {
        return std::string("@eeprom int calib[4] = {") + words +
               "};\n\nint main(void)\n{\n    return calib[0] + calib[1] + calib[2] + calib[3];\n}\n";
    };
    test_support::write_file(d / "first.c", source("0x1234, 0x0101, 0x2020, 7"));
    test_support::write_file(d / "second.c", source("0x0F0F, 0x00F0, 0x1111, 3"));
    char link[640];
    std::snprintf(link, sizeof link,
                  "+seg .text -b0x4000 -m0x4000 -n .text\n+seg .const -b0xc000 -m0x3f00 -n .const\n"
                  "+seg .const.w -a .const\n+seg .data -b0x%x -n .data\n+seg .bss -a .data -n .bss\n"
                  "+seg .eeprom -b0x%x -n .eeprom\n+seg security -b0xff0d -m3\n+seg reset -b0xfffe\n"
                  "+def __sbss=@.bss\ncrts12.o\nfcfgs12.o\n@*\nvrts12.lib\n+def __memory=@.bss\n+def __stack=0x%x\n",
                  f.stack, f.eeprom, f.stack);
    test_support::write_file(d / "family.lkf", link);
    std::string build;
    for (const char* name : {"first", "second"})
        build += " && \"" + bin + "/vtm12\" +hcs12 +debug -i\"" + VT_SOURCE_DIR + "/runtime/include\" " + name +
                 ".c >> build.log 2>&1 && \"" + bin + "/vbind\" -o " + name + ".h12 -l\"" + lib +
                 "\" family.lkf " + name + ".o >> build.log 2>&1";
    ASSERT_EQ(std::system(("cd \"" + d.string() + "\"" + build).c_str()), 0) << dir.read("build.log");

    test_support::write_file(d / "KIVDEBUG.INI", std::string("[TARGET]\nCHIP=") + f.chip +
                                                     "\nKD128=YES\nK128=YES\n[OPTIONS]\nVerifyLoad=YES\n");
    char dump[32];
    std::snprintf(dump, sizeof dump, "dump 0x%x, 8\n", f.eeprom);
    test_support::write_file(d / "eeprom.cmd", std::string("load first.h12\n") + dump + "load second.h12\n" + dump +
                                                   "update calib[3] = 0x105\n" + dump + "go\nquit\n");
    const std::string out = dir.file("stdout.txt");
    const std::vector<std::string> argv = {
        "/bin/sh", "-c",
        "cd \"$0\" && KIVDEBUG_HOME=\"$0\" VT_VIRTUAL_CLOCK=1 VT_SIMPOD=\"pods=1;chip=$1\" \"$2\" -i eeprom.cmd "
        "> \"$3\" 2>&1",
        d.string(), f.chip, bin + "/kivcli", out};
    const int status = run_process(argv);
    const std::string text = test_support::read_file(out);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(text.find("#error"), std::string::npos) << text;
    char first[64], second[64], set[96];
    std::snprintf(first, sizeof first, "%s%06x 12 34 01 01 20 20 00 07 ", dump, f.eeprom);
    std::snprintf(second, sizeof second, "%s%06x 0f 0f 00 f0 11 11 00 03 ", dump, f.eeprom);
    std::snprintf(set, sizeof set, "    calib[3] = 3 => 261\n%s%06x 0f 0f 00 f0 11 11 01 05 ", dump, f.eeprom);
    const size_t at = text.find(first);
    EXPECT_NE(at, std::string::npos) << text;
    const size_t at_second = text.find(second, at == std::string::npos ? 0 : at + 1);
    EXPECT_NE(at_second, std::string::npos) << text;
    EXPECT_NE(text.find(set, at_second == std::string::npos ? 0 : at_second + 1), std::string::npos) << text;
    EXPECT_NE(text.find("***** program ended, exit value 8725\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Families, EepromSegments, ::testing::ValuesIn(family_cases),
                         [](const auto& info) { return std::string(info.param.chip); });

// ------------------------------------------------------------ the HCS12X from the console

// kivcli -x with no settings file and no pods named by the environment: the
// HCS12X's chip model is chosen (and kept in the settings), the simulated
// pod puts an HCS12X behind itself, and an HCS12X program with paged code
// and far, global and EEPROM data loads into its flash and runs to its end.
TEST(ConsoleHcs12x, TheSwitchChoosesTheChipOnAFreshInstall)
{
    test_support::ScratchDir dir("vt-kivcli-x");
    fs::copy_file(programs->path() / "engine.h12", dir.path() / "engine.h12");
    dir.write("run.cmd", "load engine.h12\neval cal[0], $rpage\ngo\nquit\n");
    const std::string out = dir.file("stdout.txt");
    const std::vector<std::string> argv = {
        "/bin/sh", "-c", "cd \"$0\" && KIVDEBUG_HOME=\"$0/home\" VT_VIRTUAL_CLOCK=1 \"$1\" -x -i run.cmd > \"$2\" 2>&1",
        dir.path().string(), bin + "/kivcli", out};
    ::unsetenv("VT_SIMPOD");
    EXPECT_EQ(run_process(argv), 0) << dir.read("stdout.txt");
    const std::string text = dir.read("stdout.txt");
    EXPECT_EQ(text.find("#error"), std::string::npos) << text;
    EXPECT_NE(text.find("    cal[0] = 3\n    $rpage = 0xfd\n"), std::string::npos) << text;
    EXPECT_NE(text.find("***** program ended, exit value 8432\n"), std::string::npos) << text;
    EXPECT_NE(dir.read("home/KIVDEBUG.INI").find("CHIP=9S12XX512"), std::string::npos);
}

// ------------------------------------------------------------ Ctrl-C

// kivcli started on a command file with its standard output on a pipe that
// the test reads line by line.
class ConsoleSession {
public:
    ConsoleSession(const fs::path& dir, const std::string& commandFile)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            if (::chdir(dir.c_str()) != 0)
                ::_exit(126);
            ::setenv("KIVDEBUG_HOME", dir.c_str(), 1);
            ::setenv("VT_SIMPOD", "pods=1;chip=hcs12", 1);
            ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
            const std::string program = bin + "/kivcli";
            ::execl(program.c_str(), program.c_str(), "-i", commandFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        in_ = ::fdopen(fds[0], "r");
    }
    ~ConsoleSession()
    {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (in_ != nullptr)
            std::fclose(in_);
    }
    // The next line of the session; false at its end.
    bool next_line(std::string& line)
    {
        line.clear();
        if (in_ == nullptr)
            return false;
        for (int c; (c = std::fgetc(in_)) != EOF;) {
            if (c == '\n')
                return true;
            line += static_cast<char>(c);
        }
        return !line.empty();
    }
    void interrupt() { ::kill(pid_, SIGINT); }
    // The exit status, or 128 + the signal that ended it.
    int wait()
    {
        int s = 0;
        ::waitpid(pid_, &s, 0);
        status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::FILE* in_ = nullptr;
    int status_ = -1;
};

// An endless loop in a console session: Ctrl-C, sent once the run has
// shown that it is under way, stops the target where it stands; the session
// tells where and goes on with its next commands. Ctrl-C with nothing
// running ends the session as before.
TEST(ConsoleInterrupt, CtrlCStopsAnEndlessRunAndTheSessionGoesOn)
{
    test_support::ScratchDir dir("vt-target-ctrlc");
    fs::copy(programs->path(), dir.path(), fs::copy_options::recursive);
    fs::copy_file(dir.path() / "settings.ini", dir.path() / "KIVDEBUG.INI");
    test_support::write_file(dir.path() / "forever.cmd",
                             "load forever.h12\nwatch beat {eval beats}\ngo\nstack\ndel *\neval beats > 0\n"
                             "eval beats = 0\neval beats\n");
    ConsoleSession session(dir.path(), "forever.cmd");
    std::string line, text;
    bool sent = false;
    while (session.next_line(line)) {
        text += line + "\n";
        // The watching event's text runs while the run goes on.
        if (!sent && line.find("beats = ") != std::string::npos) {
            session.interrupt();
            sent = true;
        }
    }
    EXPECT_EQ(session.wait(), 0) << text;
    ASSERT_TRUE(sent) << text;
    const size_t stop = text.find("***** stopped at 0x");
    ASSERT_NE(stop, std::string::npos) << text;
    const std::string where = text.substr(stop, text.find('\n', stop) - stop);
    EXPECT_TRUE(where.find(" beat():") != std::string::npos || where.find(" main():") != std::string::npos) << where;
    // The call stack of the place it stopped: main(), under beat() when the
    // stop came inside it.
    const std::string after = text.substr(stop);
    const size_t stack = after.find("stack\n");
    ASSERT_NE(stack, std::string::npos) << after;
    const std::string frames = after.substr(stack + 6, after.find("del *") - stack - 6);
    EXPECT_TRUE(frames == "main()\n" || frames == "beat()\nmain()\n") << frames;
    // The commands after the run: the events are gone, the loop has run and
    // a write reads back.
    EXPECT_NE(after.find("del *\neval beats > 0\n    beats > 0 = 1\n"), std::string::npos) << after;
    EXPECT_NE(after.find("eval beats\n    beats = 0\n"), std::string::npos) << after;
}

TEST(ConsoleInterrupt, CtrlCWithNothingRunningEndsTheSession)
{
    test_support::ScratchDir dir("vt-target-ctrlc");
    fs::copy(programs->path(), dir.path(), fs::copy_options::recursive);
    fs::copy_file(dir.path() / "settings.ini", dir.path() / "KIVDEBUG.INI");
    // The session loops in a statement of its own, the target stopped.
    test_support::write_file(dir.path() / "idle.cmd", "load forever.h12\nwhile (1) {}\neval 2\n");
    ConsoleSession session(dir.path(), "idle.cmd");
    std::string line, text;
    while (session.next_line(line)) {
        text += line + "\n";
        if (line == "while (1) {}")
            session.interrupt();
    }
    EXPECT_EQ(session.wait(), 128 + SIGINT) << text;
    EXPECT_EQ(text.find("eval 2"), std::string::npos) << text;
}

// ------------------------------------------------------------ data events

// The pod library with its resumes and single steps counted: a run at
// full speed resumes the chip, instruction steps never do.
PodLibraryTable counted_library;
int resumes = 0, single_steps = 0;
void counted_resume()
{
    ++resumes;
    counted_library.resume();
}
void counted_step()
{
    ++single_steps;
    counted_library.single_step();
}

class LibraryCountingResumes : public PodLibraryModule {
public:
    bool Load() override
    {
        handle_ = load_library("BDMPOD.DLL");
        if (handle_ == nullptr)
            return false;
#define TAKE(name) counted_library.name = reinterpret_cast<decltype(&::name)>(library_symbol(handle_, #name));
        POD_LIBRARY_ENTRIES(TAKE)
#undef TAKE
        return true;
    }
    void* Symbol(const char* name) override
    {
        if (std::string(name) == "resume")
            return reinterpret_cast<void*>(&counted_resume);
        if (std::string(name) == "single_step")
            return reinterpret_cast<void*>(&counted_step);
        return library_symbol(handle_, name);
    }
    void Free() override
    {
        free_library(handle_);
        handle_ = nullptr;
    }

private:
    LibraryHandle handle_ = nullptr;
};

// A session over the built pod library and a simulated chip, in a copy of
// the programs' directory, with the settings of a chip model (run with
// planted background opcodes; a program loaded into flash turns to the
// breakpoint module).
class ChipSession : public ::testing::Test {
protected:
    void connect(const char* simulated, const char* model)
    {
        fs::copy(programs->path(), dir.path(), fs::copy_options::recursive);
        test_support::write_file(dir.path() / "KIVDEBUG.INI",
                                 std::string("[TARGET]\nCHIP=") + model +
                                     "\nEXECMODE=BGNDSTEP\n[OPTIONS]\nERASEFLASHONLOAD=NO\nERASEEEPROMONLOAD=NO\n"
                                     "RESETONCONNECT=NO\nRESETONLOAD=NO\n");
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        ::setenv("VT_SIMPOD", (std::string("pods=1;chip=") + simulated).c_str(), 1);
        ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
        cwd = fs::current_path();
        fs::current_path(dir.path());
        set_library_directory(bin);
        SetFlashRoutineDirectory(bin);
        SetPodLibraryModule(&library);
        set_target_services(&bridge);
        SetKernelServices({&layer, &frame, &views, &extensions});
        ResetKernel();
        ResetTargetLayer();
        ASSERT_EQ(OpenTargetConnection(), 1) << frame.output;
    }
    void TearDown() override
    {
        CloseTargetConnection();
        ResetTargetLayer();
        ResetKernel();
        SetKernelServices({});
        set_target_services(nullptr);
        SetPodLibraryModule(nullptr);
        SetFlashRoutineDirectory("");
        set_library_directory(std::nullopt);
        fs::current_path(cwd);
        ::unsetenv("VT_SIMPOD");
        ::unsetenv("VT_VIRTUAL_CLOCK");
    }
    // The commands' output on a fresh load of the program, stopped at
    // `start` with the events set.
    std::string from_start(const char* program, const char* start, const char* events, const char* commands)
    {
        run("del *");
        run(std::string("load ") + program);
        run(std::string("go ") + start);
        run(events);
        return run(commands);
    }
    // The output of the commands; whether a run in them resumed the chip,
    // and the instructions run control stepped.
    std::string run(const std::string& lines)
    {
        const size_t from = frame.output.size();
        resumes = single_steps = 0;
        RunCommandLine(lines.c_str(), 1);
        ran_at_full_speed = resumes > 0;
        return frame.output.substr(from);
    }

    test_support::ScratchDir dir{"vt-target-chip"};
    fs::path cwd;
    LibraryCountingResumes library;
    PodTargetLayer layer;
    HeadlessFrame frame;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
    bool ran_at_full_speed = false;
};

struct ChipCase {
    const char* name;
    const char* simulated;  // the chip behind the pod
    const char* model;      // the settings' chip model (and what it needs there)
    int comparators;        // the data bytes its breakpoint module compares
};

// One chip of each family the simulator models: the HCS12 layout of the
// module (and its KD128 road through the page window), the TK144 layout,
// and the HCS12X's module with its four comparators on global addresses.
void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }

const ChipCase chip_cases[] = {
    {"DP256", "DP256", "DP256", 2},
    {"KD128", "KD128", "KD128\nKD128=YES", 2},
    {"TK144", "TK144", "TK144", 2},
    {"HCS12X", "hcs12x", "9S12XX512", 4},
};

class DataEvents : public ChipSession, public ::testing::WithParamInterface<ChipCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(connect(GetParam().simulated, GetParam().model));
        run("load watch.h12");
        ASSERT_NE(frame.output.find("entry point at 0x2000"), std::string::npos) << frame.output;
    }
};

// Each event is tried on a fresh load: what stops, what the kernel reads
// there, and whether the run went at full speed on the module. What the
// module cannot compare (four bytes on two comparators) is watched by
// instruction steps.
TEST_P(DataEvents, StopOnTheModuleWhereItComparesAndByStepsElsewhere)
{
    struct Case {
        const char* events;
        const char* after;  // commands at the stop
        const char* expected;
        int bytes;  // the data bytes the events watch
    };
    const Case cases[] = {
        // A write of an unchanged value stops an access event.
        {"dbreak /t:w count", "eval count", "***** breakpoint: count (write) \n    count = 0\n", 2},
        // Two one-byte variables: the one written is told apart.
        {"dbreak /t:w done; dbreak /t:w ready", "eval ready, done",
         "***** breakpoint: ready (write) \n    ready = 1\n    done = 0\n", 2},
        // A read.
        {"dbreak /t:r ready", "eval wide", "***** breakpoint: ready (read) \n    wide = 380\n", 1},
        // A changed value: the writes that leave it as it was run on.
        {"break count", "eval count", "count modified work():11\n    count = 1\n", 2},
        // A watching event reports and the run goes on to the end.
        {"dwatch /t:w done {eval ready}", "eval done",
         "***** watchpoint: done (write) \n    ready = 1\n***** program ended, exit value 380\n    done = 1\n", 1},
        // Too wide for two comparators: instruction steps there. The stop
        // is right after the store of the low word, inside its line.
        {"dbreak /t:w wide", "eval wide", "***** breakpoint: wide (write) at 0x2069   \n    wide = 380\n", 4},
        // A count: the third write of count stops (0, 1, then 3).
        {"dbreak /t:w /c:3 count", "eval count", "***** breakpoint: count (write) \n    count = 3\n", 2},
        // A watch with a count reports every 19th write (0 + ... + 18, then
        // the first work's 190 and 0 + ... + 17), its count starting again.
        {"dwatch /t:w /c:19 count {eval count}", "eval count",
         "***** watchpoint: count (write) \n    count = 171\n***** watchpoint: count (write) \n    count = 343\n"
         "***** program ended, exit value 380\n    count = 380\n",
         2},
        // A changed value with a count: the changes before run on.
        {"break /c:2 count", "eval count", "count modified work():11\n    count = 3\n", 2},
        // A watch of a changed value reports it, and the run goes on (by
        // instruction steps where the module cannot compare four bytes).
        {"watch wide {eval wide}", "eval wide",
         "wide modified main():21\n    wide = 380\n***** program ended, exit value 380\n    wide = 380\n", 4},
        // A suspended event on the same data is no part of the run: the
        // active watch reports the write and the run goes on.
        {"dbreak /t:w ready; break /s 1; dwatch /t:w ready {eval ready}", "eval ready",
         "***** watchpoint: ready (write) \n    ready = 1\n***** program ended, exit value 380\n    ready = 1\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        run("del *");
        run("load watch.h12");
        // From main: the start-up's writes (it clears and sets the data) are
        // no part of the cases.
        run("go main");
        run(c.events);
        const std::string stop = run("go");
        EXPECT_EQ(ran_at_full_speed, c.bytes <= GetParam().comparators) << stop;
        EXPECT_EQ(stop + run(c.after), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, DataEvents, ::testing::ValuesIn(chip_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Programs in flash, on the DP256 and the HCS12X.
class FlashRuns : public ChipSession, public ::testing::WithParamInterface<ChipCase> {};

// The program of runs.c and work.c run with planted background opcodes
// (the mode chosen after the load, which took the hardware mode): the
// opcodes do not hold in flash, so the breakpoint module stops the runs at
// the breakpoints, a go's and those a step over a call reaches, with the
// PC at the breakpoint and the frames of where it stopped.
TEST_P(FlashRuns, InBgndModeTheModuleStopsTheRunsAtTheBreakpoints)
{
    ASSERT_NO_FATAL_FAILURE(connect(GetParam().simulated, GetParam().model));
    run(std::string("load ") + (GetParam().comparators == 4 ? "runsflashx.h12" : "runsflash.h12"));
    Options().execMode = EXEC_BGNDSTEP;
    EXPECT_EQ(run("go main():12; stack"), "main()\n");
    EXPECT_TRUE(ran_at_full_speed);
    EXPECT_EQ(run("break runs.c:16; break work.c:16; ostep; ostep; stack; eval n; go; go"),
              "(1)   src/runs.c:16  {} (user) (count = 1, left = 1) (on)\n"
              "(2)   src/work.c:16  {} (user) (count = 1, left = 1) (on)\n"
              "***** breakpoint src/work.c:16\nfact(n=1)\nfact(n=2)\nfact(n=3)\nfact(n=4)\nfact(n=5)\nfact(n=6)\n"
              "main()\n    n = 1\n***** breakpoint src/runs.c:16\n***** program ended, exit value 779\n");
    EXPECT_LT(single_steps, 40);
    // More breakpoints than comparators: the hardware mode's question (No:
    // nothing runs).
    run("del *");
    run(std::string("load ") + (GetParam().comparators == 4 ? "runsflashx.h12" : "runsflash.h12"));
    Options().execMode = EXEC_BGNDSTEP;
    EXPECT_EQ(run("go main():12; stack"), "main()\n");
    const int lines[] = {9, 10, 11, 15, 16};
    for (int i = 0; i <= GetParam().comparators; ++i)
        run("break work.c:" + std::to_string(lines[i]));
    const std::string question = "[Error] Too Many Breakpoints.\n\nDo You Want To Use Instruction Steps ? ";
    EXPECT_EQ(run("go; stack"), question + "main()\n");
    EXPECT_FALSE(ran_at_full_speed);
    // Nor is a breakpoint where the program stands hit again: it neither
    // reports nor counts.
    run("break /C:2 runs.c:12");
    for (int go = 0; go < 2; ++go) {
        EXPECT_EQ(run("go"), question);
        EXPECT_NE(run("break").find("runs.c:12  {} (user) (count = 2, left = 2)"), std::string::npos) << run("break");
    }
}

// In flash a breakpoint stops on a comparator of the breakpoint module: a
// line of three statements (a macro's) takes its first statement's, so a
// go to it, and a finish with a second breakpoint elsewhere, run at full
// speed without a question. Where a run really needs more comparators
// than the module has, the session's output file keeps the question and
// its answer.
TEST_P(FlashRuns, ALineOfSeveralStatementsTakesOneComparator)
{
    const ChipCase& chip = GetParam();
    const std::string program = chip.comparators == 4 ? "shapesflashx.h12" : "shapesflash.h12";
    ASSERT_NO_FATAL_FAILURE(connect(chip.simulated, chip.model));
    run("load " + program);
    Options().execMode = EXEC_BGNDSTEP;
    EXPECT_EQ(run("break shapes.c:33; go; stack"),
              "(1)   src/shapes.c:33  {} (user) (count = 1, left = 1) (on)\n***** breakpoint src/shapes.c:33\n"
              "swap_widths()\ntidy()\nmain()\n");
    EXPECT_TRUE(ran_at_full_speed);
    run("del *; load " + program);
    Options().execMode = EXEC_BGNDSTEP;
    EXPECT_EQ(run("go tidy(); break shapes.c:33; break main():50; finish; stack"),
              "(1)   src/shapes.c:33  {} (user) (count = 1, left = 1) (on)\n"
              "(2)   src/shapes.c main():50  {} (user) (count = 1, left = 1) (on)\n"
              "***** breakpoint src/shapes.c:33\nswap_widths()\ntidy()\nmain()\n");
    EXPECT_TRUE(ran_at_full_speed);

    run("output question.out");
    run("del *; load " + program);
    Options().execMode = EXEC_BGNDSTEP;
    const int lines[] = {17, 18, 21, 26, 27};
    for (int i = 0; i <= chip.comparators; ++i)
        run("break shapes.c:" + std::to_string(lines[i]));
    EXPECT_EQ(run("go"), "[Error] Too Many Breakpoints.\n\nDo You Want To Use Instruction Steps ? ");
    EXPECT_FALSE(ran_at_full_speed);
    run("output");
    EXPECT_NE(dir.read("question.out").find("Too Many Breakpoints. Do You Want To Use Instruction Steps ? No\n"),
              std::string::npos)
        << dir.read("question.out");
}

INSTANTIATE_TEST_SUITE_P(Chips, FlashRuns, ::testing::Values(chip_cases[0], chip_cases[3]),
                         [](const auto& info) { return std::string(info.param.name); });

// A step over printf (the run-time library, without debug information) in
// flash runs on the breakpoint module, with the breakpoint in the
// program's putchar that printf calls back among its comparators; not
// with the one in quiet, which printf never reaches (the DP256's two
// comparators hold the return address and putchar's). The stack there is
// walked through printf to main, and steps go back to it.
TEST_P(FlashRuns, AStepOverLibraryCodeStopsInTheFunctionItCallsBack)
{
    ASSERT_NO_FATAL_FAILURE(connect(GetParam().simulated, GetParam().model));
    run(std::string("load ") + (GetParam().comparators == 4 ? "storesflashx.h12" : "storesflash.h12"));
    run("go main():34; break putchar; break quiet");
    EXPECT_EQ(run("ostep; eval c, sent; stack"),
              "***** breakpoint src/stores.c putchar():12:16\n    c = 51\n    sent = 0\nputchar(c=51)\nmain()\n");
    EXPECT_TRUE(ran_at_full_speed);
    EXPECT_LT(single_steps, 40);
    // Back in main: the function's breakpoint is not hit again on the way.
    EXPECT_EQ(run("ostep; ostep; stack; eval sent"), "main()\n    sent = 1\n");
}

// ------------------------------------------------------------ switches in flash

// The program of switches.c in flash on the DP256 and the HCS12X, its
// dense switch dispatched in place (`jmp [d,pc]` and the case addresses)
// and by c_jptab (a call, and the cases' distances behind it).
// A program file on a simulated chip of a model.
struct ChipProgram {
    const char* name;
    const char* simulated;
    const char* model;
    const char* program;
};
void PrintTo(const ChipProgram& c, std::ostream* os) { *os << c.name; }

const ChipProgram switch_programs[] = {
    {"DP256_in_place", "DP256", "DP256", "switchesflash.h12"},
    {"DP256_c_jptab", "DP256", "DP256", "switchespic.h12"},
    {"HCS12X_in_place", "hcs12x", "9S12XX512", "switchesflashx.h12"},
    {"HCS12X_c_jptab", "hcs12x", "9S12XX512", "switchespicx.h12"},
};

class Switches : public ChipSession, public ::testing::WithParamInterface<ChipProgram> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(connect(GetParam().simulated, GetParam().model)); }
};

// rare is called by one case of pick's switch alone. A step over pick(3)
// and a finish of pick from its switch run on the breakpoint module, which
// holds where they come back to and the breakpoint in rare: they stop
// there. The breakpoints in spare and further on in main, which pick never
// reaches, take no comparator (even the DP256's two are enough).
TEST_P(Switches, RunsAcrossTheSwitchStopInTheFunctionACaseCalls)
{
    const char* breakpoints = "break rare; break spare; break main():43; break main():44";
    const struct {
        const char* start;
        const char* commands;
    } cases[] = {
        {"main():42", "ostep; stack"},
        {"pick():27", "finish; stack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        const std::string got = from_start(GetParam().program, c.start, breakpoints, c.commands);
        EXPECT_EQ(got, "***** breakpoint src/switches.c rare():13:17\nrare(v=20)\npick(k=3)\nmain()\n");
        EXPECT_TRUE(ran_at_full_speed);
        EXPECT_LT(single_steps, 20) << got;
    }
}

// A step, and a step over, at a switch's line stop at the line of the
// case it goes to (c_jptab never returns behind its call: a run to there
// would end the program), and go on from there into and over the case's
// call; the sparse switch goes through c_jtab.
TEST_P(Switches, AStepAtTheSwitchStopsAtTheCasesLine)
{
    const struct {
        const char* start;
        const char* commands;
        int line;
        const char* stack;
    } cases[] = {
        {"pick():27", "step", 31, "pick(k=3)\nmain()\n"},
        {"pick():27", "ostep", 31, "pick(k=3)\nmain()\n"},
        {"pick():27", "step; step", 13, "rare(v=20)\npick(k=3)\nmain()\n"},  // into rare, at its start
        {"pick():27", "ostep; ostep", 31, "pick(k=3)\nmain()\n"},            // over rare, at the case's break
        {"sparse():50", "step", 52, "sparse(k=100)\nmain()\n"},
        {"sparse():50", "ostep", 52, "sparse(k=100)\nmain()\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ": " + c.commands);
        const std::string got = from_start(GetParam().program, c.start, "", c.commands);
        const DebugNode* at = CurrentPositionNode();
        ASSERT_NE(at, nullptr) << got;
        EXPECT_EQ(at->line, c.line) << got;
        EXPECT_EQ(run("stack"), c.stack);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Switches, ::testing::ValuesIn(switch_programs),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain write into flash (a memory edit outside a load) is refused, where
// the load programmed it and elsewhere, and leaves the flash controller
// idle: the next load programs the flash, and the breakpoints of a go stop
// there. A breakpoint in BGND mode at flash no load wrote (its opcode does
// not take) leaves it idle too. The flash keeps its bytes.
TEST_P(FlashRuns, APlainWriteIntoFlashIsRefusedAndTheNextLoadPrograms)
{
    ASSERT_NO_FATAL_FAILURE(connect(GetParam().simulated, GetParam().model));
    const std::string program = GetParam().comparators == 4 ? "runsflashx.h12" : "runsflash.h12";
    const std::string flash_page = GetParam().comparators == 4 ? "0xe0" : "0x30";  // the last block's
    const struct {
        std::string writes;
        std::string expected;
    } cases[] = {
        {"mm 0x4001 0x12", "[Error]  Flash at 0x4001 Takes No Plain Write: Not Written "},
        {"mm 0x4101 0x12", "[Error]  Flash at 0x4101 Takes No Plain Write: Not Written "},
        {"mm /w 0x4100 0x1234", "[Error]  Flash at 0x4100 Takes No Plain Write: Not Written "},
        {"mm " + flash_page + "8002 0x12",
         "[Error]  Flash at " + flash_page + "8002 Takes No Plain Write: Not Written "},
        {"break @0x4100; go", "(1)   at absolute address: 0x4100     {} (user) (count = 1, left = 1) (on)\n"
                              "***** program ended, exit value 779\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writes);
        run("del *");
        ASSERT_NE(run("load " + program).find("entry point at 0x4000"), std::string::npos);
        Options().execMode = EXEC_BGNDSTEP;
        const std::string before = run("dump /b 0x4000 2; dump /b 0x4100 2");
        EXPECT_EQ(run(c.writes), c.expected);
        EXPECT_EQ(run("dump /b 0x4000 2; dump /b 0x4100 2"), before);
        run("del *");
        const std::string load = run("load " + program);
        EXPECT_NE(load.find("entry point at 0x4000"), std::string::npos) << load;
        EXPECT_EQ(run("go main():12; break work.c:16; go; stack"),
                  "(1)   src/work.c:16  {} (user) (count = 1, left = 1) (on)\n***** breakpoint src/work.c:16\n"
                  "fact(n=1)\nfact(n=2)\nfact(n=3)\nfact(n=4)\nfact(n=5)\nfact(n=6)\nmain()\n");
    }
}

// Loads that erase the flash first, the second into flash the first
// programmed: the load's probe of a block's first byte (a write flash does
// not take) leaves the controller idle for the erase.
TEST_P(FlashRuns, LoadsThatEraseTheFlashFirstProgramItAgain)
{
    ASSERT_NO_FATAL_FAILURE(connect(GetParam().simulated, GetParam().model));
    const std::string program = GetParam().comparators == 4 ? "runsflashx.h12" : "runsflash.h12";
    Options().eraseFlashOnLoad = true;
    for (int load = 0; load < 2; ++load) {
        const std::string got = run("load " + program);
        EXPECT_NE(got.find("entry point at 0x4000"), std::string::npos) << got;
    }
    EXPECT_EQ(run("go main():12; break work.c:16; go; stack"),
              "(1)   src/work.c:16  {} (user) (count = 1, left = 1) (on)\n***** breakpoint src/work.c:16\n"
              "fact(n=1)\nfact(n=2)\nfact(n=3)\nfact(n=4)\nfact(n=5)\nfact(n=6)\nmain()\n");
}

// ------------------------------------------------------------ stores ending in 0x00

// The program of stores.c on each chip, in RAM (planted background opcodes)
// and in flash (the hardware mode), its `count` at 0x3800, 0x1000 or 0x2000.
const ChipProgram stores_cases[] = {
    {"DP256_RAM", "DP256", "DP256", "stores.h12"},
    {"DP256_flash", "DP256", "DP256", "storesflash.h12"},
    {"HCS12X_RAM", "hcs12x", "9S12XX512", "stores.h12"},
    {"HCS12X_flash", "hcs12x", "9S12XX512", "storesflashx.h12"},
};

class Stores : public ChipSession, public ::testing::WithParamInterface<ChipProgram> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(connect(GetParam().simulated, GetParam().model));
        run(std::string("load ") + GetParam().program);
        ASSERT_NE(frame.output.find("entry point at"), std::string::npos) << frame.output;
        run("go main");
    }
};

// The stores of `count` end with the low byte of its address, 0x00: the
// breakpoint module stops the chip after one with that byte before the PC,
// as the program's own end (its bgnd) does. Each stop is the data event's,
// at full speed, and the program ends where it ends.
TEST_P(Stores, AStoreEndingInZeroStopsAsTheDataEventsAccess)
{
    std::string got = run("dbreak /t:w count; go; eval count");
    const bool first_at_full_speed = ran_at_full_speed;
    got += run("go; eval count");
    EXPECT_TRUE(first_at_full_speed && ran_at_full_speed);
    got += run("del *; dwatch /t:w count {eval count}; go");
    EXPECT_TRUE(ran_at_full_speed);
    EXPECT_EQ(got, "(1)   count (write)   {} (user) (count = 1, left = 1) (on)\n"
                   "***** breakpoint: count (write) \n    count = 0\n"
                   "***** breakpoint: count (write) \n    count = 1\n"
                   "(1)   count (write)   {eval count} (user) (count = 1, left = 1) (on)\n"
                   "***** watchpoint: count (write) \n    count = 3\n"
                   "***** watchpoint: count (write) \n    count = 4\n"
                   "***** program ended, exit value 6\n");
}

INSTANTIATE_TEST_SUITE_P(Chips, Stores, ::testing::ValuesIn(stores_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The HCS12X's module in the hardware mode compares code and data in
// comparators of their own: breakpoints and data events that fit its four
// run at full speed together, each stop reported as it comes; more than
// four go by instruction steps, with the same stops.
TEST_F(ChipSession, AnHcs12xModuleTakesBreakpointsAndDataEventsTogether)
{
    ASSERT_NO_FATAL_FAILURE(connect("hcs12x", "9S12XX512"));
    struct Case {
        const char* events;
        const char* commands;
        const char* expected;
        bool fullSpeed;
    };
    const Case cases[] = {
        {"break stores.c:35; dbreak /t:w flag", "go; eval flag; go; eval count",
         "***** breakpoint: flag (write) \n    flag = 1\n***** breakpoint src/stores.c:35\n    count = 3\n", true},
        {"break quiet; break stores.c:36; dbreak /t:w flag", "go; go; go; eval count",
         "***** breakpoint: flag (write) \n***** breakpoint src/stores.c quiet():25:28\n"
         "***** breakpoint src/stores.c:36\n    count = 4\n",
         true},
        // Three breakpoints and an int: five comparators.
        {"break stores.c:34; break stores.c:35; break quiet; dbreak /t:w count", "go; eval count",
         "***** breakpoint: count (write) \n    count = 0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        const std::string got = from_start("storesflashx.h12", "main", c.events, c.commands);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(ran_at_full_speed, c.fullSpeed);
        if (c.fullSpeed) {
            EXPECT_LT(single_steps, 40) << got;
        }
    }
}

// The "Hardware breaks" dialog on an HCS12X: its settings go to the chip's
// own module as it takes them (four comparators on global addresses, which
// disarm at a break and are armed again for each run). A tagged breakpoint
// 0 at the loop's store stops every go before it (the hardware mode); a
// forced breakpoint 1 on writes of `count` stops after each store, and the
// runs in BGND mode report it as the user's breakpoint 1.
TEST_F(ChipSession, TheHardwareBreaksDialogSetsAnHcs12xsOwnModule)
{
    ASSERT_NO_FATAL_FAILURE(connect("hcs12x", "9S12XX512"));
    run("load storesflashx.h12");
    run("go main");
    const auto line = [](uint32_t number) {
        for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
            if (f->name.ends_with("stores.c") && GetLineMatch(f, number) != nullptr)
                return GetLineMatch(f, number)->address;
        return 0u;
    };
    const uint32_t store = line(22);
    ASSERT_NE(store, 0u);
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", store);

    Kd128BreakDialog d = OpenKd128BreakDialog();
    d.user = d.enabled = d.enterBdm = d.tagged = true;
    d.address0 = text;
    d.value1 = "0x2002";  // flag: no instruction there
    ASSERT_TRUE(Kd128BreakDialogOk(d));
    EXPECT_EQ(run("go; eval count; go; eval count; go; eval count"), "    count = 0\n    count = 0\n    count = 1\n");
    EXPECT_EQ(ReadPagedPC(), store);

    d.tagged = false;
    d.address0 = "0x2100";  // no data there
    d.value1 = "0x2000";    // count
    d.access1 = 0x02;       // write
    ASSERT_TRUE(Kd128BreakDialogOk(d));
    Options().execMode = EXEC_BGNDSTEP;
    EXPECT_EQ(run("go; eval count; go; eval count"),
              "[Error] Hardware Breakpoint 1     count = 3\n[Error] Hardware Breakpoint 1     count = 4\n");
    EXPECT_EQ(ReadPagedPC(), line(36));
}

// The user's module forced on writes of `count` (its stores end with 0x00)
// stops after each store, not at a program's end one byte back. The
// HCS12X's module tells its breakpoint 0 by its match flags (reported in
// BGND mode); the DP256's tells nothing, and no background opcode begins an
// instruction before the PC: in the hardware mode the stop is an unknown
// one's, in BGND mode silent.
TEST_P(Stores, TheUsersModuleStopsAfterAStoreEndingInZero)
{
    const bool ram = std::string(GetParam().program) == "stores.h12";
    const bool hcs12x = std::string(GetParam().simulated) == "hcs12x";
    Kd128BreakDialog d = OpenKd128BreakDialog();
    d.user = d.enabled = d.enterBdm = true;
    d.access0 = 0x08;  // write
    d.address0 = ram ? "0x3800" : hcs12x ? "0x2000" : "0x1000";
    d.value1 = "0x3F00";  // nothing there
    ASSERT_TRUE(Kd128BreakDialogOk(d));
    const std::string report = hcs12x ? (ram ? "[Error] Hardware Breakpoint 0 " : "")
                                      : (ram ? "" : "[Error] Unknown or USER Breakpoint at:0x");
    const std::string got = run("go; eval count; go; eval count");
    EXPECT_EQ(got.find("program ended"), std::string::npos) << got;
    EXPECT_NE(got.find(report), std::string::npos) << got;
    EXPECT_NE(got.find("    count = 0\n"), std::string::npos) << got;
    EXPECT_NE(got.find("    count = 1\n"), std::string::npos) << got;
}

// ------------------------------------------------------------ steps over calls in flash

// The program of runs.c and work.c in a DP256's flash, where breakpoints
// live in the chip's breakpoint module (two comparators). A call stepped
// over runs at full speed on the module, whose comparators take its return
// address and the user breakpoints it may reach (none of fill_table's or
// fact's here but the ones in them): a few instructions stepped, however
// many breakpoints there are elsewhere. Breakpoints it reaches stop it,
// with the frames of where it stopped; more than the comparators can take
// is the hardware mode's question (answered No here: the step is not made).
TEST_F(ChipSession, StepsOverCallsInFlashRunOnTheModuleWithTheBreakpointsTheyReach)
{
    ASSERT_NO_FATAL_FAILURE(connect("DP256", "DP256"));
    struct Case {
        const char* breakpoints;  // set at main():12 (a go with them would need three comparators)
        const char* steps;
        const char* expected;  // what the steps printed, and then the stack and values
        bool fullSpeed;
    };
    const Case cases[] = {
        // Two breakpoints that neither call reaches.
        {"break runs.c:16; break work.c:25", "ostep; ostep; stack; eval table[7], f",
         "main()\n    table[7] = 49\n    f = 720\n", true},
        // One that fact(6) reaches, at its deepest call: its frames.
        {"break runs.c:16; break work.c:16", "ostep; ostep; stack; eval n",
         "***** breakpoint src/work.c:16\nfact(n=1)\nfact(n=2)\nfact(n=3)\nfact(n=4)\nfact(n=5)\nfact(n=6)\nmain()\n"
         "    n = 1\n",
         true},
        // Two that fact(6) reaches, and its return: one too many. The step
        // over fill_table is made, the one over fact(6) is not.
        {"break work.c:15; break work.c:16", "ostep; ostep; stack; eval table[7], result",
         "[Error] Too Many Breakpoints.\n\nDo You Want To Use Instruction Steps ? main()\n    table[7] = 49\n"
         "    result = 0\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::string got = from_start("runsflash.h12", "main():12", c.breakpoints, c.steps);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(ran_at_full_speed, c.fullSpeed);
        // Full speed: a few instructions stepped around the calls, not the
        // 150 or so of the calls themselves.
        EXPECT_LT(single_steps, 20) << got;
    }
}

// ------------------------------------------------------------ execution mode changes

// The execution mode chosen in the Setup dialog, its other settings kept.
void choose_mode(int radio)
{
    const SetupDialogState s = OpenSetupDialog();
    SetupChoices c;
    c.hubcat = s.cableSelection == "Hubcat";
    c.eraseEeprom = s.eraseEeprom;
    c.eraseFlash = s.eraseFlash;
    c.verify = s.verify;
    c.resetOnConnect = s.resetOnConnect;
    c.resetOnLoad = s.resetOnLoad;
    c.eepromEnable = s.eepromEnable;
    c.flashEnable = s.flashEnable;
    c.port = s.portSelection;
    c.target = s.targetSelection;
    c.regBase = s.regBase;
    c.ramForProgramming = s.ramForProgramming;
    c.execRadio = radio;
    c.resetSpeed = s.resetSpeed;
    c.altSpeed = s.altSpeed;
    c.busClock = s.busClock;
    c.inits = s.inits;
    c.resetInits = s.resetInits;
    c.eepromStart = s.eepromStart;
    c.eepromEnd = s.eepromEnd;
    ApplySetupChoices(c);
}

class ModeChanges : public ChipSession, public ::testing::WithParamInterface<ChipCase> {};

// The program of watch.c in RAM on each chip's module, its mode changed in
// the Setup dialog between runs: a run in the new mode stops where the
// breakpoints are, and nowhere else (the hardware mode's comparators, set
// by its planting and by a step over a call, and the opcodes of BGND mode
// are not left behind).
TEST_P(ModeChanges, RunsInTheNewModeStopAtTheBreakpointsAlone)
{
    ASSERT_NO_FATAL_FAILURE(connect(GetParam().simulated, GetParam().model));
    struct Case {
        int from, to;         // the Setup dialog's radios
        const char* before;   // run in the first mode, from main
        const char* after;    // in the second
        const char* expected;
    };
    const Case cases[] = {
        // A deleted breakpoint: the comparators of the hardware mode's
        // planting stop nothing in BGND mode or instruction steps.
        {222, 221, "break watch.c:21; step; del *", "go", "***** program ended, exit value 380\n"},
        {222, 220, "break watch.c:21; step; del *", "go", "***** program ended, exit value 380\n"},
        // The breakpoint the program stands at in the loop stops it again.
        {221, 222, "break watch.c:12; go; go", "go; eval i", "***** breakpoint src/watch.c:12\n    i = 2\n"},
        {222, 221, "break watch.c:12; go; go", "go; eval i", "***** breakpoint src/watch.c:12\n    i = 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + ": " + c.before);
        run("del *");
        choose_mode(c.from);
        run("load watch.h12");
        run("go main");
        run(c.before);
        choose_mode(c.to);
        EXPECT_EQ(run(c.after), c.expected);
    }
}

// The user's module handed back in the "Hardware breaks" dialog: the
// breakpoint the user gave it stops no later run of the debugger's, in the
// hardware mode or in BGND mode.
TEST_P(ModeChanges, AModuleTheUserHandsBackStopsNoRun)
{
    ASSERT_NO_FATAL_FAILURE(connect(GetParam().simulated, GetParam().model));
    const bool tk144 = std::string(GetParam().name) == "TK144";
    for (const int radio : {222, 221}) {
        SCOPED_TRACE(radio);
        choose_mode(radio);
        run("load watch.h12");
        run("go main");
        uint32_t store = 0;
        for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
            if (f->name.ends_with("watch.c") && GetLineMatch(f, 12) != nullptr)
                store = GetLineMatch(f, 12)->address;
        ASSERT_NE(store, 0u);
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", store);
        const auto give = [&](bool user) {
            if (tk144) {
                Tk144BreakDialog d = OpenTk144BreakDialog();
                d.user = user;
                d.mode = 0xC0;
                d.programOnly = d.full0 = true;
                d.value0 = text;
                ASSERT_TRUE(Tk144BreakDialogOk(d));
            } else {
                Kd128BreakDialog d = OpenKd128BreakDialog();
                d.user = user;
                d.enabled = d.enterBdm = d.tagged = true;
                d.address0 = text;
                d.value1 = "0x3f00";  // no code there
                ASSERT_TRUE(Kd128BreakDialogOk(d));
            }
        };
        give(true);
        run("go");
        EXPECT_EQ(ReadPagedPC(), store);
        give(false);
        EXPECT_EQ(run("go"), "***** program ended, exit value 380\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, ModeChanges, ::testing::ValuesIn(chip_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ run control

// The chip's breakpoint module is not simulated yet: here the pod's resume
// of the library runs the target by single steps until its PC reaches an
// address given to the module (or it runs a bgnd), where the module would
// stop it.
std::vector<uint32_t> module_addresses;
PodLibraryTable library;

void resume_with_module()
{
    for (int i = 0; i < 100000; ++i) {
        int32_t pc = 0;
        uint16_t sp, x, y, ccr;
        uint8_t a, b;
        library.get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
        if (i > 0)
            for (uint32_t m : module_addresses)
                if ((m & 0xFFFF) == static_cast<uint32_t>(pc & 0xFFFF))
                    return;
        const uint8_t opcode = library.read_data_byte(pc);
        library.single_step();
        if (opcode == 0x00)
            return;
    }
}

// The steps run control takes (the module's own steps are the target running).
int run_control_steps = 0;
void counted_single_step()
{
    ++run_control_steps;
    library.single_step();
}

class LibraryWithModule : public PodLibraryModule {
public:
    bool Load() override
    {
        handle_ = load_library("BDMPOD.DLL");
        if (handle_ == nullptr)
            return false;
#define TAKE(name) library.name = reinterpret_cast<decltype(&::name)>(library_symbol(handle_, #name));
        POD_LIBRARY_ENTRIES(TAKE)
#undef TAKE
        return true;
    }
    void* Symbol(const char* name) override
    {
        if (std::string(name) == "resume")
            return reinterpret_cast<void*>(&resume_with_module);
        if (std::string(name) == "single_step")
            return reinterpret_cast<void*>(&counted_single_step);
        return library_symbol(handle_, name);
    }
    void Free() override
    {
        free_library(handle_);
        handle_ = nullptr;
    }

private:
    LibraryHandle handle_ = nullptr;
};

class ModuleFamily : public FlashFamily {
public:
    int EraseEeprom() override { return 0; }
    int EraseFlash() override { return 0; }
    int ProgramEeprom(std::span<const uint8_t>, uint32_t, int) override { return 0; }
    int ProgramFlash(std::span<const uint8_t>, uint32_t, int) override { return 0; }
    int HardwareBreakHit(uint32_t) override { return 0; }
    void SetHardwareBreakpoint(uint32_t address, int first) override
    {
        if (first)
            module_addresses.clear();
        module_addresses.push_back(address);
    }
    void ClearHardwareBreakpoints() override { module_addresses.clear(); }
};

class CProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(programs->path(), dir.path(), fs::copy_options::recursive);
        fs::copy_file(dir.path() / (hcs12x() ? "hcs12x.ini" : "settings.ini"), dir.path() / "KIVDEBUG.INI");
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        ::setenv("VT_SIMPOD", hcs12x() ? "pods=1;chip=hcs12x" : "pods=1;chip=hcs12", 1);
        ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
        cwd = fs::current_path();
        fs::current_path(dir.path());
        set_library_directory(bin);
        SetPodLibraryModule(&module);
        SetFlashFamily(FlashFamilyId::DP256, &family);
        set_target_services(&bridge);
        SetKernelServices({&layer, &frame, &views, &extensions});
        ResetKernel();
        ResetTargetLayer();
        ASSERT_EQ(OpenTargetConnection(), 1) << frame.output;
        run("load prog.h12");
        ASSERT_NE(frame.output.find("entry point at 0x1000"), std::string::npos) << frame.output;
        for (const char* name : {"_main", "_step", "_add", "_counter", "_total", "_limit"}) {
            DebuggerSymbol* s = rensym(name);
            ASSERT_NE(s, nullptr) << name;
            symbols[name] = s->value;
        }
        // The code: the .text section as the load left it.
        for (LoadedSection* section = Tables().sections; section != nullptr; section = section->next)
            if (section->name == ".text")
                code = raw(section->logical, section->size);
        ASSERT_EQ(code.size(), 0x67u);
    }
    void TearDown() override
    {
        CloseTargetConnection();
        ResetTargetLayer();
        ResetKernel();
        SetKernelServices({});
        set_target_services(nullptr);
        SetFlashFamily(FlashFamilyId::DP256, nullptr);
        SetPodLibraryModule(nullptr);
        set_library_directory(std::nullopt);
        fs::current_path(cwd);
        ::unsetenv("VT_SIMPOD");
        ::unsetenv("VT_VIRTUAL_CLOCK");
    }
    // An HCS12X chip (9S12XX512) behind the pod instead of the HCS12 (DP256).
    virtual bool hcs12x() const { return false; }
    void run(const std::string& line) { RunCommandLine(line.c_str(), 1); }
    // Target memory as the chip holds it (planted opcodes included).
    std::vector<uint8_t> raw(uint32_t address, size_t count)
    {
        std::vector<uint8_t> bytes(count);
        Pod().get_data_byte_block(static_cast<int32_t>(address), static_cast<int32_t>(count), bytes.data());
        return bytes;
    }
    // Target memory as the debugger shows it.
    std::vector<uint8_t> shown(uint32_t address, size_t count)
    {
        std::vector<uint8_t> bytes(count);
        EXPECT_TRUE(ReadTargetBlock(bytes, address));
        return bytes;
    }
    uint16_t variable(const char* name) { return ReadTargetWord(symbols[name]); }
    // A kernel breakpoint at the address, as the `break` command makes it.
    void stop_at_address(uint32_t address)
    {
        const size_t before = Events().size();
        char line[32];
        std::snprintf(line, sizeof line, "break @0x%x", address);
        run(line);
        EXPECT_EQ(Events().size(), before + 1) << frame.output;
    }
    void stop_at(const char* name) { stop_at_address(symbols[name]); }
    // The table planted from the kernel's events as before a run, then the
    // run in the current execution mode.
    void go_expecting_address(uint32_t address)
    {
        Target().InsertEventBreakpoints(1);
        EXPECT_EQ(SelectExecMode(1), address) << frame.output;
        EXPECT_EQ(shown(0x1000, code.size()), code);
    }
    void go_expecting(const char* name) { go_expecting_address(symbols[name]); }
    // The bgnd of the start-up after its "jsr _main".
    uint32_t program_end()
    {
        const uint32_t main = symbols["_main"];
        for (size_t i = 0; i + 3 < code.size(); ++i)
            if (code[i] == 0x16 && code[i + 1] == (main >> 8) && code[i + 2] == (main & 0xFF) && code[i + 3] == 0)
                return 0x1000 + static_cast<uint32_t>(i + 3);
        ADD_FAILURE() << "no jsr _main";
        return 0;
    }

    test_support::ScratchDir dir{"vt-cprogram"};
    fs::path cwd;
    LibraryWithModule module;
    ModuleFamily family;
    PodTargetLayer layer;
    HeadlessFrame frame;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
    std::map<std::string, uint32_t> symbols;
    std::vector<uint8_t> code;
};

// The execution mode, on either chip.
class ExecutionModes : public CProgram, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    bool hcs12x() const override { return std::get<1>(GetParam()); }
};

TEST_P(ExecutionModes, StopsAtBreakpointsStepsAndReadsAndWritesVariables)
{
    Options().execMode = std::get<0>(GetParam());
    // The chip behind the pod is the one asked for: the HCS12X's RAM page
    // register comes out of reset at 0xFD.
    EXPECT_EQ(raw(0x16, 1)[0] == 0xFD, hcs12x());
    stop_at("_step");
    go_expecting("_step");
    EXPECT_EQ(variable("_counter"), 0);
    EXPECT_EQ(variable("_limit"), 5);  // initialised by the start-up
    go_expecting("_step");
    EXPECT_EQ(variable("_counter"), 1);
    EXPECT_EQ(variable("_total"), 1);

    // A second breakpoint; the steps of one instruction move the PC.
    stop_at("_add");
    go_expecting("_add");
    const uint32_t pc = ReadPagedPC();
    EXPECT_NE(StepOneInstruction(), pc);
    EXPECT_EQ(variable("_counter"), 2);

    // A variable written: the program stops counting at 3; then a run to
    // the start-up's bgnd after main.
    ASSERT_TRUE(WriteTargetWord(symbols["_limit"], 3));
    run("del *");
    const uint32_t end = program_end();
    stop_at_address(end);
    go_expecting_address(end);
    EXPECT_EQ(variable("_counter"), 3);
    EXPECT_EQ(variable("_total"), 6);
    EXPECT_EQ(GetCachedRegister(REG_B), 6u);  // main's result
    RemoveTargetBreakpoints();
    EXPECT_EQ(raw(0x1000, code.size()), code);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExecutionModes,
                         ::testing::Combine(::testing::Values(EXEC_ISTEP, EXEC_BGNDSTEP, EXEC_HDBKSTEP),
                                            ::testing::Bool()));

// finish runs the rest of the function at full speed to its quit node,
// with background opcodes in RAM or with the breakpoint module (as for code
// in flash): a few steps however long the function still runs.
TEST_F(CProgram, FinishRunsTheRestOfTheFunctionAtFullSpeed)
{
    for (const int mode : {EXEC_BGNDSTEP, EXEC_HDBKSTEP}) {
        SCOPED_TRACE(mode);
        run("load prog.h12");
        Options().execMode = mode;
        run("break main():22");
        run("go");
        run("del *");
        ASSERT_EQ(variable("_counter"), 0);
        WriteTargetWord(symbols["_limit"], 2000);
        frame.output.clear();
        run_control_steps = 0;
        run("finish");
        EXPECT_EQ(variable("_counter"), 2000) << frame.output;
        EXPECT_LT(run_control_steps, 40);
        EXPECT_NE(frame.output.find("program ended"), std::string::npos) << frame.output;
        EXPECT_EQ(raw(0x1000, code.size()), code);
    }
}

TEST_F(CProgram, PlantedBreakpointsHideFromReadsAndLeaveWithTheTable)
{
    Options().execMode = EXEC_BGNDSTEP;
    stop_at("_add");
    stop_at("_step");
    Target().InsertEventBreakpoints(1);
    EXPECT_EQ(raw(symbols["_add"], 1)[0], 0x00);
    EXPECT_EQ(shown(0x1000, code.size()), code);
    // A reload while they are planted leaves no opcode behind.
    run("load /S prog.h12");
    EXPECT_EQ(raw(0x1000, code.size()), code);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--build-programs")
        return build_programs_once(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    programs = new Programs;
    ::testing::AddGlobalTestEnvironment(programs);
    return RUN_ALL_TESTS();
}

// The driver run as a process, beside fake passes that record their argument
// vectors and end with chosen statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include "platform/wildcard.h"
#include <csignal>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Call = std::vector<std::string>;
using Calls = std::vector<Call>;

const std::string kVers = "-d__VERS__=\"V4.8.11\"";

struct Result {
    int status = -1;
    std::string out, err;
    Calls calls;
};

// A temporary name ("...vtXXXXXXvt1") shown as $T1, "...vt2" as $T2.
std::string show_temporary(const std::string& arg) {
    if (!wildcard_match("*vt??????vt?", arg)) return arg;
    char which = arg.back();
    return which == '1' || which == '2' ? std::string("$T") + which : arg;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("vtdrv" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        bin = root / "bin";
        work = root / "work";
        tmp = root / "tmp";
        for (const auto& d : {bin, work, tmp}) fs::create_directories(d);
        install_driver("vtm12");
        fs::copy_file(fs::path(VT_BIN_DIR) / "vtm12.vtf", bin / "vtm12.vtf");
    }
    void TearDown() override { fs::remove_all(root); }

    // A copy of the driver under `name` with fake passes named after it.
    void install_driver(const std::string& name) {
        fs::copy_file(fs::path(VT_BIN_DIR) / "vtm12", bin / name, fs::copy_options::overwrite_existing);
        for (char letter : std::string("pgoa")) {
            std::string pass = std::string("v") + letter + name.substr(2);
            fs::copy_file(FAKE_PASS, bin / pass, fs::copy_options::overwrite_existing);
        }
    }
    void config(const std::string& text, const std::string& name = "vtm12.vtf") {
        std::ofstream(bin / name, std::ios::binary) << text;
    }
    void touch(const std::string& name, const std::string& text = "source\n") {
        fs::create_directories((work / name).parent_path());
        std::ofstream(work / name, std::ios::binary) << text;
    }

    // Runs `bin/<driver> args` in the work directory with VTTEMP set to the
    // test's temporary directory; `env` adds assignments.
    Result run(const std::string& args, const std::string& env = "",
               const std::string& driver = "vtm12") {
        const fs::path log = root / "calls.log";
        fs::remove(log);
        std::string command = "cd '" + work.string() + "' && env -u TMP -u TMPDIR VTTEMP='" + tmp.string() +
                              "' FAKE_PASS_LOG='" + log.string() + "' " + env + " '" +
                              (bin / driver).string() + "' " + args + " >'" +
                              (root / "out").string() + "' 2>'" + (root / "err").string() + "'";
        int raw = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(root / "out");
        r.err = slurp(root / "err");
        std::istringstream in(slurp(log));
        std::string line;
        Call call;
        while (std::getline(in, line)) {
            if (line == "====") {
                r.calls.push_back(call);
                call.clear();
            } else {
                call.push_back(show_temporary(line));
            }
        }
        return r;
    }
    bool temporaries_left() const { return !fs::is_empty(tmp); }

    fs::path root, bin, work, tmp;
};

TEST_F(DriverTest, PassArgumentVectors) {
    struct Case {
        const char* args;
        Calls calls;
    };
    const Case cases[] = {
        {"hello.c",
         {{"vpm12", "-o", "$T1", kVers, "hello.c"},
          {"vgm12", "-o", "$T2", "$T1"},
          {"vom12", "-o", "$T1", "$T2"},
          {"vam12", "-o", "hello.o", "$T1"}}},
        {"-no hello.c",
         {{"vpm12", "-o", "$T1", kVers, "hello.c"},
          {"vgm12", "-o", "$T2", "-no", "$T1"},
          {"vam12", "-o", "hello.o", "$T2"}}},
        // the generator writes the assembly text itself; no optimiser, no assembler
        {"-no -s hello.c",
         {{"vpm12", "-o", "$T1", kVers, "hello.c"}, {"vgm12", "-o", "hello.s", "-no", "$T1"}}},
        {"-s hello.c",
         {{"vpm12", "-o", "$T1", kVers, "hello.c"},
          {"vgm12", "-o", "$T2", "$T1"},
          {"vom12", "-o", "hello.s", "$T2"}}},
        // extensions: only the first character after the last dot counts
        {"k.cpp f.S",
         {{"vpm12", "-o", "$T1", kVers, "k.cpp"},
          {"vgm12", "-o", "$T2", "$T1"},
          {"vom12", "-o", "$T1", "$T2"},
          {"vam12", "-o", "k.o", "$T1"},
          {"vam12", "-o", "f.o", "f.S"}}},
        {"sub/m.C x.p",
         {{"vpm12", "-o", "$T1", kVers, "sub/m.C"},
          {"vgm12", "-o", "$T2", "$T1"},
          {"vom12", "-o", "$T1", "$T2"},
          {"vam12", "-o", "sub/m.o", "$T1"},
          {"vpm12", "-o", "$T1", kVers, "x.p"},
          {"vgm12", "-o", "$T2", "$T1"},
          {"vom12", "-o", "$T1", "$T2"},
          {"vam12", "-o", "x.o", "$T1"}}},
        {"-es -ec a.s", {{"vpm12", "-o", "$T1", kVers, "a.s"},
                         {"vgm12", "-o", "$T2", "$T1"},
                         {"vom12", "-o", "$T1", "$T2"},
                         {"vam12", "-o", "a.o", "$T1"}}},
        {"-es a.c", {{"vam12", "-o", "a.o", "a.c"}}},
        {"-ep f.s", {{"vpm12", "-o", "$T1", "-ecq", kVers, "f.s"}, {"vam12", "-o", "f.o", "$T1"}}},
        // only-preprocess modes; assembler sources are still assembled
        {"-sp a.c f.s", {{"vpm12", "-o", "a.p", "-e", kVers, "a.c"}, {"vam12", "-o", "f.o", "f.s"}}},
        {"-sa -co obj a.c f.s",
         {{"vpm12", "-o", "obj/a.sbx", "-an", kVers, "a.c"}, {"vam12", "-o", "obj/f.o", "f.s"}}},
        {"-sm a.c f.s",
         {{"vpm12", "-o", "a.o", "-md", kVers, "a.c"}, {"vam12", "-o", "f.o", "-md", "f.s"}}},
        {"-sp -ep f.s", {{"vpm12", "-o", "$T1", "-e", kVers, "f.s"}, {"vam12", "-o", "f.o", "$T1"}}},
        // runs that have nothing to do
        {"-sp x.p", {}},
        {"-sm x.p", {}},
        {"-s f.s", {}},
        // option lists: letters, dashes, held-back "&" entries, doubled final backslash
        {"-s -no -i 'inc\\' -i 'a b' -pck -p-ck -p+x '-p&first' '-p&last' -pw3 a.c",
         {{"vpm12", "-o", "$T1", "-i", "inc\\", "-i", "a b", "-ck", "-ck", "+x", "-w3", "last", kVers,
           "a.c"},
          {"vgm12", "-o", "a.s", "-no", "$T1"}}},
        {"-dONE -d 'TWO=2' -gv -o-q -ax -i inc a.c b.s",
         {{"vpm12", "-o", "$T1", "-i", "inc", "-dONE", "-dTWO=2", kVers, "a.c"},
          {"vgm12", "-o", "$T2", "-v", "$T1"},
          {"vom12", "-o", "$T1", "-q", "$T2"},
          {"vam12", "-o", "a.o", "-i", "inc", "-x", "$T1"},
          {"vam12", "-o", "b.o", "-i", "inc", "-dONE", "-dTWO=2", "-x", "b.s"}}},
        // error files, listings, editor messages and the output directories
        {"-e -eg -l -ce errs -cl lst -co obj d/a.c",
         {{"vpm12", "-o", "$T1", "-l", kVers, "-ge", "+e", "errs/a.err", "d/a.c"},
          {"vgm12", "-o", "$T2", "-l", "-ge", "+e", "errs/a.err", "$T1"},
          {"vom12", "-o", "$T1", "$T2"},
          {"vam12", "-o", "obj/a.o", "+l", "lst/a.ls", "-ge", "+e", "errs/a.err", "$T1"}}},
        {"-e -l d/a.s", {{"vam12", "-o", "d/a.o", "-l", "+e", "d/a.err", "d/a.s"}}},
        // -s writes beside the source, never into the object directory
        {"-s -no -co obj d/a.c",
         {{"vpm12", "-o", "$T1", kVers, "d/a.c"}, {"vgm12", "-o", "d/a.s", "-no", "$T1"}}},
        // processor and debug macros of the shipped configuration
        {"+debug +s12x a.c",
         {{"vpm12", "-o", "$T1", "-x", kVers, "a.c"},
          {"vgm12", "-o", "$T2", "-t3", "$T1"},
          {"vom12", "-o", "$T1", "$T2"},
          {"vam12", "-o", "a.o", "-nx", "-x", "$T1"}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.args);
        Result r = run(k.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.calls, k.calls);
        EXPECT_FALSE(temporaries_left());
    }
}

TEST_F(DriverTest, OperandHeadersAndUnknownFileTypes) {
    Result r = run("b.asm noext .c x. k.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "b.asm:\nnoext:\n.c:\nx.:\nk.c:\n");
    EXPECT_EQ(r.err,
              "unknown file type b.asm\nunknown file type noext\nunknown file type .c\n"
              "unknown file type x.\n");
    ASSERT_EQ(r.calls.size(), 4u);  // the good operand after them still compiles
    EXPECT_EQ(r.calls[3], (Call{"vam12", "-o", "k.o", "$T1"}));

    r = run("-ec noext");  // -ec does not rescue an operand without a dot
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "unknown file type noext\n");
    EXPECT_TRUE(r.calls.empty());

    // A dot in a directory's name or at the start of the file's is no extension.
    for (const char* args : {"s.c/main d/.c", "-ec s.c/main d/.c"}) {
        SCOPED_TRACE(args);
        r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "unknown file type s.c/main\nunknown file type d/.c\n");
        EXPECT_TRUE(r.calls.empty());
    }

    r = run("-sm a.c");  // no headers: the output is only what the passes write
    EXPECT_EQ(r.out, "");
}

TEST_F(DriverTest, PassStatuses) {
    struct Case {
        const char* env;
        int status;
        std::vector<std::string> programs;  // the passes that ran, in order
        const char* err;
    };
    const Case cases[] = {
        // another failure fails the operand and goes on with the next
        {"FAKE_STATUS_vgm12=1", 1, {"vpm12", "vgm12", "vpm12", "vgm12"}, ""},
        {"FAKE_STATUS_vam12=3", 1,
         {"vpm12", "vgm12", "vom12", "vam12", "vpm12", "vgm12", "vom12", "vam12"}, ""},
        // status 2 ends the driver at once
        {"FAKE_STATUS_vom12=2", 2, {"vpm12", "vgm12", "vom12"}, ""},
        {"FAKE_STATUS_vpm12=0", 0,
         {"vpm12", "vgm12", "vom12", "vam12", "vpm12", "vgm12", "vom12", "vam12"}, ""},
        // a pass that a signal ends is named with the signal, and fails its operand
        {"FAKE_SIGNAL_vgm12=11", 1, {"vpm12", "vgm12", "vpm12", "vgm12"},
         "vgm12 terminated by signal 11 (Segmentation fault)\n"
         "vgm12 terminated by signal 11 (Segmentation fault)\n"},
        {"FAKE_SIGNAL_vam12=6", 1,
         {"vpm12", "vgm12", "vom12", "vam12", "vpm12", "vgm12", "vom12", "vam12"},
         "vam12 terminated by signal 6 (Aborted)\nvam12 terminated by signal 6 (Aborted)\n"},
        // one that the interrupt signal ends was interrupted: status 2 at once
        {"FAKE_SIGNAL_vom12=2", 2, {"vpm12", "vgm12", "vom12"}, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.env);
        Result r = run("a.c b.c", k.env);
        EXPECT_EQ(r.status, k.status);
        std::vector<std::string> programs;
        for (const auto& c : r.calls) programs.push_back(c[0]);
        EXPECT_EQ(programs, k.programs);
        EXPECT_EQ(r.err, k.err);
        EXPECT_FALSE(temporaries_left());
    }
}

TEST_F(DriverTest, PassThatCannotStart) {
    fs::remove(bin / "vom12");
    Result r = run("a.c b.c");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "WIN execution failed\n");
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_FALSE(temporaries_left());

    fs::permissions(bin / "vam12", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    r = run("-no a.c");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "WIN execution failed\n");
    EXPECT_FALSE(temporaries_left());
}

TEST_F(DriverTest, InterruptRemovesTemporaries) {
    Result r = run("a.c b.c", "FAKE_INTERRUPT=vom12");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.calls.size(), 3u);
    EXPECT_FALSE(temporaries_left());
}

// The driver alone interrupted (its passes are not in the signal's reach),
// by Ctrl-C or by the loss of its terminal, ends the running pass before it
// removes the temporaries the pass works on.
TEST_F(DriverTest, InterruptOfTheDriverAloneEndsItsPass) {
    const fs::path log = root / "calls.log";
    for (int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove(log);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::chdir(work.c_str()) != 0) _exit(99);
            ::setenv("VTTEMP", tmp.c_str(), 1);
            ::unsetenv("TMP");
            ::unsetenv("TMPDIR");
            ::setenv("FAKE_PASS_LOG", log.c_str(), 1);
            ::setenv("FAKE_SLEEP_vgm12", "20", 1);
            ::setpgid(0, 0);  // away from the test's own process group
            std::FILE* out = std::freopen((root / "out").c_str(), "w", stdout);
            std::FILE* err = std::freopen((root / "err").c_str(), "w", stderr);
            if (!out || !err) _exit(99);
            ::execl((bin / "vtm12").c_str(), "vtm12", "a.c", static_cast<char*>(nullptr));
            _exit(99);
        }
        // Wait until the generator runs, then interrupt the driver alone.
        for (int tick = 0; tick < 200 && slurp(log).find("vgm12\n") == std::string::npos; ++tick)
            ::usleep(50 * 1000);
        ::usleep(100 * 1000);
        ::kill(pid, signal);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        EXPECT_NE(slurp(log).find("vgm12\n"), std::string::npos);
        EXPECT_NE(slurp(log).find("interrupted\n"), std::string::npos) << "the pass was left running";
        EXPECT_EQ(slurp(root / "err"), "");
        EXPECT_FALSE(temporaries_left());
    }
}

TEST_F(DriverTest, DryRunAndVerboseEcho) {
    Result r = run("-x -wa 1 -wb 7 a.c");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(r.err, "a.c:\n");
    const char* dry =
        "\"vpm12\" -o \"*vt1\" -d\"__VERS__=\\\"V4.8.11\\\"\" \"a.c\"\n"
        "\"vgm12\" -o \"*vt2\" \"*vt1\"\n"
        "\"vom12\" -o \"*vt1\" \"*vt2\"\n"
        "\"vam12\" -o \"a.o\" \"*vt1\"\n";
    EXPECT_TRUE(wildcard_match(dry, r.out)) << r.out;  // no "7 0 0" either
    EXPECT_FALSE(temporaries_left());

    r = run("-v -no -s a.c");
    EXPECT_EQ(r.status, 0);
    const char* echo = "a.c:\n\t\"vpm12\" -o \"*vt1\" -d* \"a.c\"\n"
                       "\t\"vgm12\" -o \"a.s\" -no \"*vt1\"\n";
    EXPECT_TRUE(wildcard_match(echo, r.out)) << r.out;
    EXPECT_EQ(r.calls.size(), 2u);

    r = run("-v -x a.s");  // echo to the error output, dry-run line to the output
    EXPECT_EQ(r.out, "\"vam12\" -o \"a.o\" \"a.s\"\n");
    EXPECT_EQ(r.err, "a.s:\n\t\"vam12\" -o \"a.o\" \"a.s\"\n");

    r = run("-v -sm a.c");  // no echo under -sm
    EXPECT_EQ(r.out, "");
}

TEST_F(DriverTest, NotificationAfterEachCompiledFile) {
    const std::string note = (root / "note").string();
    Result r = run("-wa 5 -wb 0x401 -sp a.c q.asm b.s x.p 5>'" + note + "'");
    EXPECT_EQ(r.status, 1);
    // a.c and b.s went through their passes; nothing for the unknown type or
    // the operand with nothing to do
    EXPECT_EQ(slurp(note), "1025 0 0\n1025 0 0\n");

    // a failure under -wa removes the temporaries and ends with 2 at once
    r = run("-wa 5 -wb 9 a.c b.c 5>'" + note + "'", "FAKE_STATUS_vgm12=1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(slurp(note), "");
    EXPECT_FALSE(temporaries_left());
}

// The passes' two temporary files are made, empty and the run's own, with
// the reserved name, before any pass runs: in a directory that others may
// write, a link put there under the name the first pass is to write would
// otherwise take its output (the names were the reserved one with "vt1" and
// "vt2" after it, made by no one). Each pass sees the three files there, all
// regular; none is left after the run.
TEST_F(DriverTest, TemporariesAreMadeBeforeThePassesRun) {
    touch("a.c");
    const fs::path seen = root / "seen.log";
    Result r = run("a.c", "FAKE_TEMPORARIES_SEEN='" + seen.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.calls.size(), 4u);
    std::istringstream in(slurp(seen));
    std::string line;
    std::vector<std::string> entries;
    int passes = 0;
    while (std::getline(in, line)) {
        if (line != "====") {
            entries.push_back(line);
            continue;
        }
        ++passes;
        std::sort(entries.begin(), entries.end());
        ASSERT_EQ(entries.size(), 3u) << passes;
        EXPECT_TRUE(wildcard_match("file vt??????", entries[0])) << entries[0];
        EXPECT_EQ(entries[1], entries[0] + "vt1");
        EXPECT_EQ(entries[2], entries[0] + "vt2");
        entries.clear();
    }
    EXPECT_EQ(passes, 4);
    EXPECT_FALSE(temporaries_left());
}

TEST_F(DriverTest, TemporaryDirectories) {
    fs::create_directories(work / "t1");
    fs::create_directories(work / "t2");
    struct Case {
        std::string args, env;
        std::string pattern;  // the first temporary's name, "?" any character
    };
    const Case cases[] = {
        // the separator is added even after the directory's own
        {"-t 't1\\' a.c", "", "t1//vt??????vt1"},
        {"-t t1/ a.c", "", "t1//vt??????vt1"},
        {"-t t1 a.c", "TMP=t2", "t1/vt??????vt1"},
        {"a.c", "TMP=t2", (tmp / "vt??????vt1").string()},  // VTTEMP before TMP
        {"a.c", "VTTEMP= TMP=t2", "t2/vt??????vt1"},  // empty counts as unset
        {"a.c", "VTTEMP=", "vt??????vt1"},          // the current directory
        {"a.c", "VTTEMP= TMPDIR=t1 TMP=t2", "t1/vt??????vt1"},  // this system's variable first
        {"a.c", "TMPDIR=t1", (tmp / "vt??????vt1").string()},     // after VTTEMP
    };
    const fs::path log = root / "calls.log";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.args + " / " + k.env);
        std::string command = "cd '" + work.string() + "' && env -u TMP -u TMPDIR VTTEMP='" + tmp.string() +
                              "' FAKE_PASS_LOG='" + log.string() + "' " + k.env + " '" +
                              (bin / "vtm12").string() + "' " + k.args + " >/dev/null";
        fs::remove(log);
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::istringstream in(slurp(log));
        std::string program, dash_o, output;
        std::getline(in, program);
        std::getline(in, dash_o);
        std::getline(in, output);
        EXPECT_TRUE(wildcard_match(k.pattern, output)) << output;
        EXPECT_TRUE(fs::is_empty(work / "t1"));
        EXPECT_TRUE(fs::is_empty(work / "t2"));
        EXPECT_FALSE(temporaries_left());
    }
    // nothing left in the current directory either
    for (const auto& e : fs::directory_iterator(work))
        EXPECT_TRUE(e.path().filename() == "t1" || e.path().filename() == "t2" ||
                    e.path().filename() == "a.o")
            << e.path();
}

TEST_F(DriverTest, PassesAndConfigurationFollowTheDriverName) {
    install_driver("kcq7");
    config("-p fromkcq\n", "kcq7.vtf");
    Result r = run("-s -no a.c", "", "kcq7");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.calls, (Calls{{"vpq7", "-o", "$T1", "-fromkcq", kVers, "a.c"},
                              {"vgq7", "-o", "a.s", "-no", "$T1"}}));
}

TEST_F(DriverTest, OutputThatWouldOverwriteTheSourceIsRefused) {
    struct Case {
        const char* args;
        const char* source;
        const char* err;
    };
    const Case cases[] = {
        {"-ec -s foo.s", "foo.s", "output file foo.s would overwrite source foo.s\n"},
        {"-ec -sp foo.p", "foo.p", "output file foo.p would overwrite source foo.p\n"},
        {"-ec ./foo.o", "foo.o", "output file ./foo.o would overwrite source ./foo.o\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.args);
        touch(k.source, "precious\n");
        Result r = run(std::string(k.args) + " ok.c");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(slurp(work / k.source), "precious\n");
        EXPECT_FALSE(r.calls.empty());  // the next operand still compiles
        EXPECT_FALSE(temporaries_left());
    }
}

// An output that is another operand of the run, given before or after its
// source: m.c compiled with -s wrote its m.s over the operand m.s (status 0),
// and so did -sp its m.p, and -ec a listing or an error file. The operand
// is refused before any pass runs; the other operand's file keeps its bytes.
TEST_F(DriverTest, OutputThatIsAnotherOperandIsRefused) {
    struct Case {
        const char* args;
        const char* other;  // the operand that must stay
        const char* err;
    };
    const Case cases[] = {
        {"-s m.c m.s", "m.s", "output file m.s would overwrite source m.s\n"},
        {"-s m.s m.c", "m.s", "output file m.s would overwrite source m.s\n"},
        {"-s m.c ./m.s", "m.s", "output file m.s would overwrite source ./m.s\n"},
        {"-sp m.c m.p", "m.p", "output file m.p would overwrite source m.p\n"},
        {"-ec -l m.c m.ls", "m.ls", "listing file m.ls would overwrite source m.ls\n"},
        {"-ec -e m.c m.err", "m.err", "error file m.err would overwrite source m.err\n"},
    };
    touch("m.c");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.args);
        touch(k.other, "precious\n");
        Result r = run(k.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(k.err), std::string::npos) << r.err;
        for (const Call& call : r.calls)
            EXPECT_TRUE(std::find(call.begin(), call.end(), "m.c") == call.end()) << "a pass of m.c ran";
        EXPECT_EQ(slurp(work / k.other), "precious\n");
        EXPECT_FALSE(temporaries_left());
        fs::remove(work / k.other);
    }
    // Outputs of other names are written as ever.
    touch("n.s");
    Result r = run("-s m.c n.s");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.calls.size(), 3u);
}

// Two sources of one name in different directories compiled into one object
// directory: the second would replace the first one's object (or listing, or
// error file) without a word. It is refused; the same source named twice is
// compiled twice into its one object.
TEST_F(DriverTest, OutputOfAnEarlierSourceIsNotReplaced) {
    touch("x/m.c");
    touch("y/m.c");
    fs::create_directories(work / "obj");
    struct Case {
        const char* args;
        int status;
        const char* err;
        size_t calls;  // the passes that ran
    } cases[] = {
        {"-co obj x/m.c y/m.c", 1, "output file obj/m.o would overwrite output file obj/m.o of x/m.c\n", 4},
        {"-l -cl obj x/m.c y/m.c", 1, "listing file obj/m.ls would overwrite listing file obj/m.ls of x/m.c\n", 4},
        {"-e -ce obj x/m.c y/m.c", 1, "error file obj/m.err would overwrite error file obj/m.err of x/m.c\n", 4},
        {"-co obj x/m.c y/m.c x/m.c", 1, "output file obj/m.o would overwrite output file obj/m.o of x/m.c\n", 8},
        {"-co obj x/m.c ./x/m.c", 0, "", 8},
        {"-sm -co obj x/m.c y/m.c", 0, "", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        Result r = run(k.args);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(r.calls.size(), k.calls);
        EXPECT_FALSE(temporaries_left());
    }
}

TEST_F(DriverTest, ConfigurationFile) {
    struct Case {
        std::string config;  // "-" leaves no default file
        std::string args;
        int status;
        std::string err;  // "%s" stands for the default file's path
        Calls calls;
    };
    const Case cases[] = {
        {"# only\n# comments\n", "a.c", 1, "no command found in %s\n", {}},
        {"-", "a.c", 1, "can't open file %s\n", {}},
        {"-", "-x", 1, "can't open file %s\n", {}},
        {"-l 'open\n", "a.c", 1, "unmatched ' in: -l\n", {}},
        {"-l\nhello.c\n", "a.c", 1, "invalid option hello.c in configuration file\n", {}},
        {"-s\n", "a.c", 1, "invalid option -s in configuration file\n", {}},
        {"-- -s\n", "a.c", 1, "invalid option -s in configuration file\n", {}},
        // a text option of the file replaces the command line's; lists follow it
        {"-co cfg -p fromcfg\n", "-co cli -p fromcli a.s b.c", 0, "",
         {{"vam12", "-o", "cfg/a.o", "a.s"},
          {"vpm12", "-o", "$T1", "-fromcli", "-fromcfg", kVers, "b.c"},
          {"vgm12", "-o", "$T2", "$T1"},
          {"vom12", "-o", "$T1", "$T2"},
          {"vam12", "-o", "cfg/b.o", "$T1"}}},
        {"-el -no\n", "a.s", 0, "", {{"vam12", "-o", "a.o", "-l", "+e", "a.err", "a.s"}}},
        // options only: the file is read, the macros applied, status 0
        {"-l\n", "-v", 0, "", {}},
        {"-l\n", "+zz", 1, "unknown macro zz\n", {}},
        // a macro with only an assembler field
        {"-m asm:,,,-qa\n", "+asm a.s", 0, "", {{"vam12", "-o", "a.o", "-qa", "a.s"}}},
    };
    const std::string path = (bin / "vtm12.vtf").string();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.config + " / " + k.args);
        if (k.config == "-") fs::remove(bin / "vtm12.vtf");
        else config(k.config);
        Result r = run(k.args);
        std::string err = k.err;
        if (auto at = err.find("%s"); at != std::string::npos) err.replace(at, 2, path);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.calls, k.calls);
    }
}

TEST_F(DriverTest, ConfigurationFileOption) {
    config("-a cfgopt\n", "other.vtf");
    fs::remove(bin / "vtm12.vtf");
    Result r = run("-f '" + (bin / "other.vtf").string() + "' a.s");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.calls, (Calls{{"vam12", "-o", "a.o", "-cfgopt", "a.s"}}));
}

TEST_F(DriverTest, HelpAndVersionInsideTheConfigurationFile) {
    config("-help\n");
    Result r = run("a.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("    -a*>  assembler options\n    -ce*  path for error files\n"))
        << r.err;
    EXPECT_NE(r.err.find("\n    -m*>  macro definition\n"), std::string::npos);
    EXPECT_TRUE(r.err.ends_with("\n    +*>   select compiler option\n"));
    EXPECT_EQ(r.err.find("usage"), std::string::npos);

    config("-version\n");
    r = run("a.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VARNEL Software V4.8.11 - 24 Mar 2015 - Win32\n");
    EXPECT_TRUE(r.calls.empty());
}

TEST_F(DriverTest, OptionMacros) {
    struct Case {
        std::string config;
        std::string args;
        int status;
        std::string err;
        Calls calls;  // for a.c under -s -no
    };
    const std::string defs =
        "-m empty: -m blank:,,, -m asm:,,,-qa\n"
        "-m 'all:-pp -pq,-gg,-oo,-aa'\n"
        "-m a:-pa,,,,b\n"
        "-m b:-pb,-gb,,,a\n"
        "-m c:-pc,,,,x,c\n";
    const Case cases[] = {
        {defs, "+empty +blank a.c", 0, "",
         {{"vpm12", "-o", "$T1", kVers, "a.c"}, {"vgm12", "-o", "a.s", "-no", "$T1"}}},
        // several options in one quoted field; a macro selected twice applies once
        {defs, "+all +all -pcli a.c", 0, "",
         {{"vpm12", "-o", "$T1", "-cli", "-pp", "-pq", kVers, "a.c"},
          {"vgm12", "-o", "a.s", "-gg", "-no", "$T1"}}},
        // +a then +b: b is applied first and only a names b
        {defs, "+a +b a.c", 1, "macros a and b are exclusive\n", {}},
        {defs, "+b +a a.c", 1, "macros b and a are exclusive\n", {}},
        {defs, "+c a.c", 1, "macros c and c are exclusive\n", {}},
        {defs, "+zz +a +yy a.c", 1, "unknown macro yy\nunknown macro zz\n", {}},
        // the file's selections come before the command line's
        {defs + "+asm\n", "a.c", 0, "",
         {{"vpm12", "-o", "$T1", kVers, "a.c"}, {"vgm12", "-o", "a.s", "-no", "$T1"}}},
        {defs + "+b\n", "+all -pcli a.c", 0, "",
         {{"vpm12", "-o", "$T1", "-cli", "-pb", "-pp", "-pq", kVers, "a.c"},
          {"vgm12", "-o", "a.s", "-gb", "-gg", "-no", "$T1"}}},
        // every bad definition is reported, even of macros never selected
        {"-m d:-x -m nocolon -m d:-y -m e:\n", "a.c", 1,
         "bad macro definition: nocolon\nmacro d redefined\n", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.config + " / " + k.args);
        config(k.config);
        Result r = run("-s -no " + k.args);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(r.calls, k.calls);
    }
}

TEST_F(DriverTest, ListLimits) {
    std::string many;
    for (int i = 0; i < 128; ++i) many += " -px" + std::to_string(i);
    config("-m big:more,,,\n");
    Result r = run(many + " a.c");
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls[0].size(), 128u + 5u);

    r = run(many + " +big a.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "too many parser options\n");

    r = run(many + " -pone a.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "argument list overflow\n");
}

TEST_F(DriverTest, CommandLineTooLong) {
    // Measure the parser command with a one-character parser option, then
    // grow that option to reach the bound exactly and one beyond it.
    Result r = run("-x -pA a.c");
    ASSERT_EQ(r.status, 0);
    const std::string first = r.out.substr(0, r.out.find('\n'));
    // the printed line leaves out the directory; the final quote is not checked
    const size_t checked = first.size() + bin.string().size() + 1 - 1;
    const size_t grow = 32730 - checked;
    const std::string at_limit(1 + grow, 'A');
    r = run("-x -p" + at_limit + " a.c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')).size() + bin.string().size() + 1, 32731u);

    r = run("-x -p" + at_limit + "A a.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "a.c:\ncommand line too long\n");

    r = run("-p" + at_limit + "A a.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_FALSE(temporaries_left());
}

TEST_F(DriverTest, UsageAndVersion) {
    Result r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("VARNEL Software 68HC12 C Cross Compiler V4.8.11\n"
                                  "usage: vtm12 [options] files\n    -a*>  assembler options\n"));
    EXPECT_EQ(r.err.find("-wa"), std::string::npos);
    EXPECT_EQ(r.err.find("-sa"), std::string::npos);

    r = run("-vers");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VARNEL Software 68HC12 C Cross Compiler V4.8.11 - 24 Mar 2015 - Win32\n");

    r = run("-q a.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vtm12: unknown option -q\n");
}

}  // namespace

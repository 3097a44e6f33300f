// The debugger half driven as a user drives it, with hostile input: files
// that are not files (FIFOs, /dev/zero, directories) where sessions,
// layouts, settings, outputs and channels are wanted, a full disk under a
// session, loads of files that are no programs and of records beyond the
// chip, absurd window places, command files and sessions that read each
// other, the network socket, and loads that erase the security byte.
// kivcli and kivdebug (offscreen) run as child processes in a scratch
// directory; each must end by itself, with the documented status, its
// message, and the files it was given left as they were.
//
// The full disk is the file-size limit of the child (every write to a
// regular file fails as on a disk with no room), as the outputs tests have it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The bound for a program that hangs (a fault, not a pause): it is then
// interrupted and the case fails.
constexpr auto HANG_LIMIT = std::chrono::seconds(60);

struct Outcome {
    int status = -1;
    int signal = 0;
    bool hung = false;
    std::string out;  // the standard output (kivcli's session)
    std::string err;  // the standard error output (kivdebug's boxes)
};

std::string s1_record(uint16_t address, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> body = {static_cast<uint8_t>(data.size() + 3), static_cast<uint8_t>(address >> 8),
                                 static_cast<uint8_t>(address)};
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string text = "S1";
    char hex[4];
    for (uint8_t b : body) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
        sum += b;
    }
    std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
    return text + hex + "\n";
}

class Robust : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir.path() / "home");
        ::chmod(dir.path().c_str(), 0700);
        ::setenv("KIVDEBUG_HOME", dir.file("home").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        // The pod library's waits on the virtual clock: no host time.
        ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
        ::setenv("VT_POD_DISCOVERY", "off", 1);
        // kivdebug's command output goes to the command window and so to
        // the `output` file.
        settings("[OPTIONS]\nAUTOCMD=YES\n");
        ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("/dev/zero", dir.file("zero").c_str()), 0);
        fs::create_directory(dir.path() / "folder");
    }

    void settings(const std::string& text) { dir.write("home/KIVDEBUG.INI", text); }

    // Runs kivcli or kivdebug on the command file `text`; `running`, when
    // given, is asked again and again while the program runs until it says
    // so, and may send the program its interrupt by returning true.
    Outcome run(const std::string& program, const std::string& text, bool full_disk = false,
                const std::function<bool()>& running = {}, const std::string& command_file = "session.cmd")
    {
        if (command_file == "session.cmd")
            dir.write("session.cmd", text);
        fs::remove(dir.path() / "stdout.txt");  // what `running` reads is this run's
        test_support::ProgramRun r;
        r.argv = {std::string(VT_BIN_DIR) + "/" + program};
        if (program == "kivdebug")
            r.argv.push_back("-b");
        r.argv.insert(r.argv.end(), {"-i", command_file});
        r.directory = dir.path().string();
        r.stdout_path = dir.file("stdout.txt");
        r.full_disk = full_disk;
        Outcome o;
        const auto end = std::chrono::steady_clock::now() + HANG_LIMIT;
        bool interrupted = false;
        r.interrupt_when = [&] {
            if (interrupted)
                return false;
            if (std::chrono::steady_clock::now() > end) {
                o.hung = interrupted = true;
                return true;
            }
            if (running && running()) {
                interrupted = true;
                return true;
            }
            return false;
        };
        test_support::ProgramOutcome p = test_support::run_program(r);
        o.status = p.status;
        o.signal = p.signal;
        o.err = p.err;
        o.out = dir.read("stdout.txt");
        return o;
    }

    bool is_fifo(const std::string& name)
    {
        struct stat st;
        return ::lstat(dir.file(name).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

    test_support::ScratchDir dir{"vt-robust"};
};

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

// A FIFO with no writer, a link to /dev/zero and a directory given where a
// session, a layout, an output, a record, a `write` file or a channel is
// wanted, or named to `remove`: each is refused at once with a message;
// nothing waits for a writer, reads /dev/zero or fills a pipe, and nothing
// is taken away (`remove` deleted the FIFO and the empty directory); the
// session goes on.
TEST_F(Robust, FilesThatAreNoFilesAreRefused)
{
    for (const char* program : {"kivcli", "kivdebug"})
        for (const char* name : {"pipe", "zero", "folder"}) {
            SCOPED_TRACE(std::string(program) + " " + name);
            const std::string n = name;
            const bool gui = std::string(program) == "kivdebug";
            Outcome o = run(program, "output " + n + "\ndump 0 0xffff\n" + (gui ? "output out.txt\n" : "") +
                                         "session /L " + n + "\nlayout /L " + n + "\nsession " + n + "\nlayout /S " +
                                         n + "\nfopen /c:1 " + n + "\nfread /c:1 \"%s\", g_total\nwrite /M " + n +
                                         "\nrecord " + n + "\nremove " + n + "\nx 7\n" + (gui ? "output\n" : "") +
                                         "quit\n");
            ASSERT_FALSE(o.hung) << o.out << o.err;
            const std::string session = gui ? dir.read("out.txt") : o.out;
            EXPECT_EQ(occurrences(session, n + ": not a regular file"), gui ? 8u : 9u) << session;
            EXPECT_NE(session.find("    7 = 7"), std::string::npos) << session;
            EXPECT_TRUE(is_fifo("pipe"));
            EXPECT_TRUE(fs::is_symlink(dir.path() / "zero"));
            EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
        }
}

// The same as kivcli's command file: refused, status 1. (kivdebug's start
// file goes through `input`'s check, and its window then waits for the user.)
TEST_F(Robust, CommandFilesThatAreNoFilesAreRefused)
{
    for (const char* name : {"pipe", "zero", "folder"}) {
        SCOPED_TRACE(name);
        Outcome o = run("kivcli", "", false, {}, name);
        ASSERT_FALSE(o.hung);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find(std::string(name) + ": not a regular file"), std::string::npos) << o.err;
    }
}

// A character field of `fread` ends where its arguments end: a file of a
// million characters without a blank read with one argument gives one
// assignment and a format error, not a million failed ones.
TEST_F(Robust, FreadEndsWithItsArguments)
{
    dir.write("long.txt", std::string(1 << 20, 'a'));
    Outcome o = run("kivcli", "fopen /c:1 long.txt\nfread /c:1 \"%s\", g_total\nx 7\n");
    ASSERT_FALSE(o.hung);
    EXPECT_NE(o.out.find("#error: Format Error (or missing args) at: %s"), std::string::npos) << o.out.substr(0, 2000);
    EXPECT_LT(o.out.size(), 2000u);
    EXPECT_NE(o.out.find("    7 = 7"), std::string::npos);
}

// A settings file that is a FIFO, a link to /dev/zero or far too large: both
// programs say so, start with the default settings and run their command
// file; the file stays what it was.
TEST_F(Robust, SettingsFilesThatAreNoFiles)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* problem;
    };
    const std::string ini = dir.file("home/KIVDEBUG.INI");
    const Case cases[] = {
        {"FIFO", [&] { ::mkfifo(ini.c_str(), 0600); }, "not a regular file"},
        {"/dev/zero", [&] { ::symlink("/dev/zero", ini.c_str()); }, "not a regular file"},
        {"2 GB", [&] {
             test_support::write_file(ini, "[OPTIONS]\nAUTOCMD=YES\n");
             ::truncate(ini.c_str(), off_t{2} << 30);
         },
         "too large for a settings file"},
    };
    for (const char* program : {"kivcli", "kivdebug"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program) + " " + c.what);
            fs::remove(ini);
            c.make();
            fs::remove(dir.path() / "marker.cmd");
            Outcome o = run(program, "monit 1\nwrite /M marker.cmd\nquit\n");
            ASSERT_FALSE(o.hung);
            EXPECT_EQ(o.status, 0) << o.out << o.err;
            EXPECT_NE(o.err.find("KIVDEBUG.INI: " + std::string(c.problem) +
                                 "; no settings are read from it or saved to it"),
                      std::string::npos)
                << o.err;
            EXPECT_TRUE(dir.exists("marker.cmd"));  // the command file ran
            struct stat st;
            ASSERT_EQ(::lstat(ini.c_str(), &st), 0);
            if (std::string(c.what) == "FIFO")
                EXPECT_TRUE(S_ISFIFO(st.st_mode));
            else if (std::string(c.what) == "/dev/zero")
                EXPECT_TRUE(S_ISLNK(st.st_mode));
            else
                EXPECT_EQ(st.st_size, off_t{2} << 30);
        }
}

// A session or layout saved on a full disk keeps the file it replaces and
// fails the batch session; on a disk with room it is written whole.
TEST_F(Robust, SessionsOnAFullDiskKeepTheOldFile)
{
    const std::string old_session = "[Load]\nFile=old.h12\n[Windows]\nKiv=YES,0,0,800,600\n";
    const std::string old_layout = "[Options]\nTile=CASCADE\n[Windows]\nKiv=YES,0,0,800,600\n";
    dir.write("s.ssn", old_session);
    dir.write("l.lyt", old_layout);
    Outcome o = run("kivdebug", "session s.ssn\nlayout l.lyt\nquit\n", true);
    ASSERT_FALSE(o.hung);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(dir.read("s.ssn"), old_session);
    EXPECT_EQ(dir.read("l.lyt"), old_layout);
    o = run("kivdebug", "session s.ssn\nlayout l.lyt\nquit\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(dir.read("s.ssn").find("[Windows]\nKiv=YES,"), std::string::npos);
    EXPECT_EQ(dir.read("s.ssn").find("old.h12"), std::string::npos);
    EXPECT_NE(dir.read("l.lyt"), old_layout);
}

// A file that is no program, larger than the chip, is refused before a byte
// is written (it was written raw from 0 for minutes); an empty file is
// refused as the pod's loaders refuse it (it was loaded as a raw image of 0
// bytes with its entry at 0); records whose
// addresses the chip does not have end the load, named, instead of landing
// on another address.
TEST_F(Robust, LoadsBeyondTheChip)
{
    std::string big(1 << 20, '\0');
    big[0] = static_cast<char>(0xE0);  // an IEEE-695 file starts so
    dir.write("big.bin", big);
    dir.write("far.s19", s1_record(0x3000, {0x11, 0x22}) + "S2087F3000A1A2A3A4BE\nS9030000FC\n");
    dir.write("farther.s19", "S30912343000A1A2A3A4F6\nS9030000FC\n");
    dir.write("empty.bin", "");
    Outcome o = run("kivcli", "load empty.bin\nload big.bin\nload far.s19\nload farther.s19\ndump 0x3000 0x3003\n");
    ASSERT_FALSE(o.hung);
    EXPECT_NE(o.out.find("big.bin: 1048576 bytes are more than the chip's memory map (65536 bytes) takes as a raw "
                         "image"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("ERROR - File empty.bin is empty."), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("absolute"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("A: 0x0(0)"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("S2 record at 0x7f3000 (line 2): no such address on the chip"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("S3 record at 0x12343000 (line 1): no such address on the chip"), std::string::npos)
        << o.out;
    // What is at 0x3000 is the good record's, not the far records'.
    EXPECT_NE(o.out.find("003000 11 22 "), std::string::npos) << o.out;
}

// Absurd places of a window in KIVDEBUG.INI are clamped to the screen
// before the window is made: the disassembly window opens no larger than
// the screen and on it.
TEST_F(Robust, AbsurdWindowPlacesAreClampedToTheScreen)
{
    settings("[OPTIONS]\nAUTOCMD=YES\nTile=FREE\n[DisaWindow]\nLeft=-2147483648\nTop=-2147483648\n"
             "Right=2147483647\nBottom=2147483647\n[LayOut]\nDisassembly=YES\n");
    Outcome o = run("kivdebug", "layout /s places.lyt\nquit\n");
    ASSERT_FALSE(o.hung);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string layout = dir.read("places.lyt");
    const size_t at = layout.find("Disassembly=YES,");
    ASSERT_NE(at, std::string::npos) << layout;
    std::istringstream numbers(layout.substr(at + 16));
    std::vector<int64_t> n;
    for (std::string piece; n.size() < 4 && std::getline(numbers, piece, ',');)
        n.push_back(static_cast<int32_t>(std::stoul(piece)));
    ASSERT_EQ(n.size(), 4u) << layout;
    // Left and top as written are one less than the host's.
    EXPECT_GE(n[0], -1);
    EXPECT_GE(n[1], -1);
    EXPECT_LE(n[2] - n[0], 4096);
    EXPECT_LE(n[3] - n[1], 4096);
}

// A command file and a session that read each other twice: the nest is
// bounded as a whole, said once, and the run ends at once (it went on for
// thousands of sessions); the start file goes on.
TEST_F(Robust, FilesAndSessionsThatReadEachOtherEnd)
{
    dir.write("a.cmd", "session /L s.ssn\nsession /L s.ssn\n");
    dir.write("s.ssn", "[Windows]\nKiv=YES,0,0,800,600\n[Monitors]\n1=input a.cmd\n");
    Outcome o = run("kivdebug", "output out.txt\ninput a.cmd\nx 7\noutput\nquit\n");
    ASSERT_FALSE(o.hung);
    const std::string out = dir.read("out.txt");
    EXPECT_EQ(occurrences(out, "stack overflow"), 1u) << out;
    EXPECT_LE(occurrences(out, "session /L s.ssn"), 32u);
    EXPECT_NE(out.find("    7 = 7"), std::string::npos) << out;
    EXPECT_EQ(o.status, 1);  // the overflow is a failed command of the batch
}

// The local addresses of the UDP sockets a process holds ("127.0.0.1:4370").
std::set<std::string> udp_sockets_of(pid_t pid)
{
    std::set<std::string> inodes;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* d = ::opendir(fds.c_str())) {
        while (dirent* e = ::readdir(d)) {
            char target[64] = {};
            if (::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1) > 0 &&
                std::string(target).rfind("socket:[", 0) == 0)
                inodes.insert(std::string(target + 8, std::strlen(target) - 9));
        }
        ::closedir(d);
    }
    std::set<std::string> addresses;
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (inodes.count(inode) == 0)
            continue;
        const unsigned long ip = std::stoul(local.substr(0, 8), nullptr, 16), port = std::stoul(local.substr(9), nullptr, 16);
        addresses.insert(std::to_string(ip & 0xFF) + "." + std::to_string(ip >> 8 & 0xFF) + "." +
                         std::to_string(ip >> 16 & 0xFF) + "." + std::to_string(ip >> 24) + ":" + std::to_string(port));
    }
    return addresses;
}

// The child of this test running the program, or -1.
pid_t child_named(const std::string& name)
{
    pid_t found = -1;
    if (DIR* d = ::opendir("/proc")) {
        while (dirent* e = ::readdir(d)) {
            const std::string stat = test_support::read_file(std::string("/proc/") + e->d_name + "/stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || stat.find("(" + name + ")") == std::string::npos)
                continue;
            std::istringstream rest(stat.substr(close + 2));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == ::getpid())
                found = static_cast<pid_t>(std::stol(e->d_name));
        }
        ::closedir(d);
    }
    return found;
}

// Nothing listens unless the user chose a network pod: kivcli, with its
// program running, holds no UDP socket. With network pods asked for on this
// machine (the discovery address 127.0.0.1) it holds one, on the loopback
// interface only.
TEST_F(Robust, NoListeningSocketUnlessANetworkPodIsChosen)
{
    // A loop in RAM that never ends: kivcli waits in its `go`.
    dir.write("loop.s19", s1_record(0x1000, {0x20, 0xFE}) + "S9031000EC\n");
    struct Case {
        const char* discovery;  // null: unset, as a user's environment
        std::set<std::string> hosts;
    } cases[] = {{nullptr, {}}, {"127.0.0.1", {"127.0.0.1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discovery != nullptr ? c.discovery : "unset");
        if (c.discovery != nullptr)
            ::setenv("VT_POD_DISCOVERY", c.discovery, 1);
        else
            ::unsetenv("VT_POD_DISCOVERY");
        std::set<std::string> seen;
        bool looked = false;
        Outcome o = run("kivcli", "load loop.s19\ngo\nx 7\nquit\n", false, [&] {
            if (test_support::read_file(dir.file("stdout.txt")).find("go\n") == std::string::npos)
                return false;
            const pid_t pid = child_named("kivcli");
            if (pid < 0)
                return false;
            seen = udp_sockets_of(pid);
            looked = true;
            return true;
        });
        // (Ctrl-C stops the run, or ends kivcli when the run had not begun.)
        ASSERT_FALSE(o.hung) << o.out;
        ASSERT_TRUE(looked);
        std::set<std::string> hosts;
        for (const std::string& s : seen)
            hosts.insert(s.substr(0, s.find(':')));
        EXPECT_EQ(hosts, c.hosts) << ::testing::PrintToString(seen);
    }
}

// An S-record load that reaches the vectors erases the flash holding the
// security byte; the image does not set that byte, so the load programs it
// unsecured and the next load meets no secured chip.
TEST_F(Robust, LoadsThatEraseTheSecurityByteLeaveTheChipOpen)
{
    dir.write("vectors.s19", s1_record(0xC000, {0x20, 0xFE}) +
                                 s1_record(0xFFF8, {0xC0, 0x00, 0xC0, 0x00, 0xC0, 0x00, 0xC0, 0x00}) +
                                 "S9030000FC\n");
    Outcome o = run("kivcli", "load vectors.s19\nload vectors.s19\ndump 0xff00 0xff0f\nx 7\n");
    ASSERT_FALSE(o.hung);
    EXPECT_EQ(o.out.find("Secured"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("00ff00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff fe"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("    7 = 7"), std::string::npos) << o.out;
}

}  // namespace

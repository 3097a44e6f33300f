// Command files, nesting and the search path, redirection and `write`.
#include "debugger/kernel/tests/kernel_fixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "debugger/kernel/file_channels.h"
#include "debugger/kernel/options.h"
#include "debugger/kernel/program_file.h"
#include "tests/support/full_disk.h"
#include "tests/support/standby_fifo.h"

namespace {

using CommandFiles = KernelTest;

TEST_F(CommandFiles, EachLineRunsWholeWithErrorsInline)
{
    EXPECT_EQ(run_file("x 1; x 2\r\n\r\n  \n;x 3\nnosuch; x 4\n"),
              "x 1; x 2\r\n    1 = 1\n    2 = 2\n"
              "\r\n#error: unknown command: \n"
              "  \n#error: unknown command: \n"
              ";x 3\n"
              "nosuch; x 4\n#error: unknown command: nosuch; x 4\n");  // the rest is dropped
    // After the file, errors go to the box again.
    frame.boxesInline = false;
    run("nosuch");
    EXPECT_EQ(frame.errorBoxes.size(), 1u);
}

TEST_F(CommandFiles, QuietEchoesNothing)
{
    frame.settings.quiet = true;
    EXPECT_EQ(run_file("x 1\n"), "    1 = 1\n");
}

TEST_F(CommandFiles, NestedFilesAndTheRestOfTheLine)
{
    dir.write("two words.cmd", "x 2\n");
    dir.write("inner.cmd", "x 20\nnosuch\n");
    std::string out = run_file("input " + dir.file("inner.cmd") + "; x 3\ninput " + dir.file("two words.cmd") +
                               "\tx 9\nx 4\n");
    EXPECT_EQ(out, "input " + dir.file("inner.cmd") + "; x 3\nx 20\n    20 = 20\nnosuch\n#error: unknown command: nosuch\n"
                   "    3 = 3\n"
                   "input " + dir.file("two words.cmd") + "\tx 9\nx 2\n    2 = 2\n"
                   "[Error] missing ';': x 9\n    9 = 9\n"
                   "x 4\n    4 = 4\n");
    // A blank before the ";" belongs to the name.
    dir.write("blank.cmd ", "x 7\n");
    frame.settings.quiet = true;
    EXPECT_EQ(run_file("input " + dir.file("blank.cmd") + " ; x 8\n"), "    7 = 7\n    8 = 8\n");
    frame.settings.quiet = false;
    // The rest of the line after a nested file runs with the flag clear.
    dir.write("bad.cmd", "x 1\n");
    frame.errorBoxes.clear();
    run_file("input " + dir.file("bad.cmd") + "; nosuch\n");
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"unknown command: nosuch\n"});
}

TEST_F(CommandFiles, MissingFilesAndRunawayNesting)
{
    frame.boxesInline = false;
    run("input nofile.cmd; x 5");
    EXPECT_EQ(frame.errorBoxes.back(), "nofile.cmd: cannot redirect\n");
    EXPECT_EQ(frame.output, "    5 = 5\n");
    EXPECT_EQ(RunCommandFile(nullptr), 1);
    EXPECT_EQ(RunCommandFile("nofile.cmd"), 0);
    // A file that runs itself stops at the nesting bound.
    dir.write("self.cmd", "input " + dir.file("self.cmd") + "\n");
    frame.settings.quiet = true;
    EXPECT_EQ(RunCommandFile(dir.file("self.cmd").c_str()), 1);
    EXPECT_NE(frame.output.find("#error: " + dir.file("self.cmd") + ": stack overflow\n"), std::string::npos);
}

TEST_F(CommandFiles, AFileThatRunsItselfTwiceEnds)
{
    // Nesting alone would allow 2^32 runs: the runs of one outermost file
    // are bounded too.
    dir.write("twice.cmd", "input " + dir.file("twice.cmd") + "\ninput " + dir.file("twice.cmd") + "\n");
    frame.settings.quiet = true;
    EXPECT_EQ(RunCommandFile(dir.file("twice.cmd").c_str()), 1);
    EXPECT_NE(frame.output.find(": stack overflow\n"), std::string::npos);
    // The next outermost file starts with the whole budget.
    frame.output.clear();
    EXPECT_EQ(run_file("x 1\n"), "    1 = 1\n");
}

// The program file loaded is an input of the session as a command file is:
// output, a record, written commands or a list saved under its name, or
// through a link to it, are refused and the program stays as it was.
TEST_F(CommandFiles, OutputOverTheProgramLoadedIsRefused)
{
    const std::string program = dir.file("prog.s19"), link = dir.file("link.s19");
    const std::string records = "S107100001020304E1\nS9030000FC\n";
    dir.write("prog.s19", records);
    ASSERT_EQ(::symlink(program.c_str(), link.c_str()), 0);
    frame.settings.quiet = true;
    run_file("load " + program + "\n");
    ASSERT_EQ(ProgramFileName(), program);
    for (const std::string& name : {program, link}) {
        SCOPED_TRACE(name);
        frame.output.clear();
        const std::string clash = " " + name + " would overwrite program file " + program + "\n";
        EXPECT_EQ(run_file("output " + name + "\nrecord " + name + "\nwrite " + name + "\nx 1\n"),
                  "#error: output file" + clash + "#error: record file" + clash + "#error: file" + clash +
                      "    1 = 1\n");
        EXPECT_FALSE(OutputRedirectionOpen());
        EXPECT_FALSE(RecordFileOpen());
        EXPECT_EQ(dir.read("prog.s19"), records);
    }
    // Another name is written as before.
    run_file("write " + dir.file("events.cmd") + "\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("events.cmd")));
}

// Devices, FIFOs and directories where a file is wanted are refused at
// once, for reading and for writing: nothing reads /dev/zero for ever,
// blocks on a FIFO without a reader or writer, or fills a pipe until it
// blocks; each stays what it was.
TEST_F(CommandFiles, DevicesAndFifosAreRefused)
{
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    frame.settings.quiet = true;
    for (const std::string& name : {std::string("/dev/zero"), std::string("/dev/full"), fifo, dir.path().string()}) {
        SCOPED_TRACE(name);
        frame.output.clear();
        const std::string refused = "#error: " + name + ": not a regular file\n";
        EXPECT_EQ(run_file("input " + name + "\nload " + name + "\nx 2\n"),
                  refused + "#error: " + name + ": cannot redirect\n" + refused + "    2 = 2\n");
        frame.output.clear();
        EXPECT_EQ(run_file("output " + name + "\nrecord " + name + "\nwrite " + name + "\nfopen /c:1 " + name +
                           "\nsession " + name + "\nlayout /l " + name + "\ndump 0 0xffff\nx 3\n")
                      .substr(0, 6 * refused.size()),
                  refused + refused + refused + refused + refused + refused);
        EXPECT_FALSE(OutputRedirectionOpen());
        EXPECT_FALSE(RecordFileOpen());
        EXPECT_TRUE(FileChannels().empty());
    }
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A program or command file that is a regular file when the debugger looks
// at its name and a FIFO when it is opened (no program writes to it) is
// refused as a FIFO is: told on what was opened, which was opened without
// waiting. (An open that waited would read an empty file here, see
// StandbyFifo, and the output would show it.)
TEST_F(CommandFiles, AFifoInPlaceOfTheFileWhenItIsOpenedIsRefused)
{
    struct Case {
        const char* command;
        const char* after;  // said after the refusal
    };
    const Case cases[] = {{"input", ": cannot redirect\n"}, {"load", nullptr}};
    frame.settings.quiet = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string name = dir.file(std::string(c.command) + ".file");
        dir.write(std::string(c.command) + ".file", "x 1\n");
        std::optional<test_support::StandbyFifo> fifo;
        frame.beforeOpen = [&](const std::string& path) {
            if (path == name && !fifo)
                fifo.emplace(name);
        };
        frame.output.clear();
        const std::string refused = "#error: " + name + ": not a regular file\n";
        EXPECT_EQ(run_file(std::string(c.command) + " " + name + "\nx 2\n"),
                  refused + (c.after ? "#error: " + name + c.after : "") + "    2 = 2\n");
        frame.beforeOpen = nullptr;
        ASSERT_TRUE(fifo && fifo->made());
    }
}

// Output that cannot be written is reported, not dropped in silence.
TEST_F(CommandFiles, LostOutputIsReported)
{
    frame.boxesInline = false;
    const std::string full = dir.file("full.txt");
    const std::string lost = full + ": output lost (disk full or write error)\n";
    run("break @0x1000");
    run("monit 1");
    dir.write("w.cmd", "old\n");
    {
        test_support::FullDisk disk;
        run("output " + full);
        run("x 1");
        EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{lost});
        EXPECT_FALSE(OutputRedirectionOpen());
        for (const std::string& line : {"write /E " + full, "write /M " + full, "record " + full}) {
            SCOPED_TRACE(line);
            frame.errorBoxes.clear();
            run(line);
            run("x 2");
            run("record");
            EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{lost});
        }
        frame.errorBoxes.clear();
        run("fopen /c:1 " + full);
        run("fwrite /c:1 \"%d\\n\", 5");
        run("fclose /c:1");
        EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{lost});
        // A file written anew that cannot be written whole keeps what it held.
        frame.errorBoxes.clear();
        run("write /M " + dir.file("w.cmd"));
        EXPECT_EQ(frame.errorBoxes.size(), 1u);
        EXPECT_EQ(dir.read("w.cmd"), "old\n");
    }
    // A file written anew replaces the old one only when it is whole.
    run("write /M " + dir.file("w.cmd"));
    EXPECT_NE(dir.read("w.cmd"), "old\n");
}

TEST_F(CommandFiles, SearchPath)
{
    dir.write("d1/x.txt", "");
    dir.write("d2/only2.cmd", "x 2\n");
    frame.settings.quiet = true;
    frame.boxesInline = false;
    struct Case {
        std::string path;
        bool found;
    };
    const std::string d1 = dir.file("d1"), d2 = dir.file("d2");
    const Case cases[] = {
        {d1 + "|" + d2, true},
        {d1 + "||" + d2, false},  // an empty entry ends the search
        {d1 + "\\|" + d2 + "\\", true},  // a trailing "\" is dropped
        {d1 + "/|" + d2 + "/", true},
        {"|" + d2, false},
    };
    for (const Case& c : cases) {
        frame.settings.searchPath = c.path;
        frame.output.clear();
        EXPECT_EQ(RunCommandFile("only2.cmd"), c.found ? 1 : 0) << c.path;
        EXPECT_EQ(frame.output, c.found ? "    2 = 2\n" : "") << c.path;
    }
    // An entry and name beyond the path buffer are not tried.
    frame.settings.searchPath = std::string(1100, 'a') + "|" + d2;
    EXPECT_EQ(RunCommandFile("only2.cmd"), 1);
    // Names given with "\" read as host paths.
    frame.settings.searchPath.reset();
    std::string windows = dir.file("d2");
    windows += "\\only2.cmd";
    EXPECT_EQ(RunCommandFile(windows.c_str()), 1);
}

TEST_F(CommandFiles, LongLinesRunInPieces)
{
    std::string line = "x 1" + std::string(508, ' ') + "x 2\n";  // 511 characters, then the rest
    frame.settings.quiet = true;
    EXPECT_EQ(run_file(line), "    1 = 1\n    2 = 2\n");
}

TEST_F(CommandFiles, EscapeAndCloseRequests)
{
    frame.settings.quiet = true;
    // Escape held down after the second line: the third does not run.
    views.onPoll = [&](int polls) {
        if (polls == 2)
            frame.escapeDown = true;
    };
    EXPECT_EQ(run_file("x 1\nx 2\nx 3\n"), "    1 = 1\n    2 = 2\n");
    frame.escapeDown = false;
    views.onPoll = nullptr;
    // Escape taken from the messages between two lines.
    frame.pumpResults = {PumpResult::None, PumpResult::Escape};
    EXPECT_EQ(run_file("x 1\nx 2\nx 3\n"), "    1 = 1\n    2 = 2\n");
    // A close request lets the file finish, then the debugger ends.
    frame.pumpResults = {PumpResult::Close};
    EXPECT_EQ(run_file("x 1\nx 2\n"), "    1 = 1\n    2 = 2\n");
    EXPECT_EQ(frame.quitRequests, 1);
}

TEST_F(CommandFiles, OutputRedirection)
{
    const std::string a = dir.file("a.txt");
    struct Step {
        std::string line;
    };
    run("output " + a + "; x 1");
    run("x 2");
    run("output /A " + a);
    run("x 3");
    run("output");
    run("output");  // nothing open: nothing happens, nothing is reported
    run("x 4");
    EXPECT_EQ(dir.read("a.txt"), "    1 = 1\n    2 = 2\n    3 = 3\n");
    run("output " + a);
    run("x 5; output");
    EXPECT_EQ(dir.read("a.txt"), "    5 = 5\n");
    EXPECT_TRUE(frame.errorBoxes.empty());
    run("output /nonexistent/dir/o.txt");
    EXPECT_EQ(frame.errorBoxes.back(), "Can't Open /nonexistent/dir/o.txt for output redirection\n");
    EXPECT_FALSE(OutputRedirectionOpen());
    EXPECT_EQ(run("output /Q x"), "Unknown Option Q x\n");
    run("output " + std::string(600, 'n'));
    EXPECT_EQ(frame.errorBoxes.back().substr(0, 15), "name too long: ");
}

// The session's output and record file never land on a command file being
// read (by its name or through a link), and a file being written as either
// is not run: the session would read its own output back without end.
TEST_F(CommandFiles, OutputIntoACommandFileBeingReadIsRefused)
{
    const std::string outer = dir.file("t.cmd"), inner = dir.file("inner.cmd"), out = dir.file("o.cmd"),
                      rec = dir.file("r.cmd");
    ASSERT_EQ(::symlink(outer.c_str(), dir.file("link.cmd").c_str()), 0);
    dir.write("inner.cmd", "output " + outer + "\nrecord " + dir.file("link.cmd") + "\nx 1\n");
    // Before a fix the session went on reading what it wrote: the pump ends it after a while.
    frame.pumpResults.assign(64, PumpResult::None);
    frame.pumpResults.push_back(PumpResult::Escape);
    frame.settings.quiet = true;
    const std::string text = "input " + inner + "\noutput " + out + "\nx 2\ninput " + out + "\noutput\nrecord " + rec +
                             "\ninput " + rec + "\nrecord\nx 3\n";
    EXPECT_EQ(run_file(text),
              "#error: output file " + outer + " would overwrite command file " + outer + "\n"
              "#error: record file " + dir.file("link.cmd") + " would overwrite command file " + outer + "\n"
              "    1 = 1\n    2 = 2\n"
              "#error: command file " + out + " is the output file being written\n"
              "#error: command file " + rec + " is the record file being written\n"
              "    3 = 3\n");
    EXPECT_EQ(dir.read("t.cmd"), text);
    EXPECT_EQ(dir.read("inner.cmd"), "output " + outer + "\nrecord " + dir.file("link.cmd") + "\nx 1\n");
    EXPECT_EQ(dir.read("o.cmd"), "    2 = 2\n#error: command file " + out + " is the output file being written\n");
    EXPECT_EQ(dir.read("r.cmd"), "input " + rec + "\nrecord\n");
    EXPECT_FALSE(OutputRedirectionOpen());
    EXPECT_FALSE(RecordFileOpen());
    frame.pumpResults.clear();
}

TEST_F(CommandFiles, WriteEventsAndMonitors)
{
    struct Case {
        std::string options;
        std::string output;
    };
    const std::string name = dir.file("w.cmd");
    const Case cases[] = {{"", ""}, {"/E /M", ""}, {"/F", ""}, {"/eMf", ""}, {"/X", "Unknown Option X " + name + "\n"}};
    for (const Case& c : cases) {
        std::filesystem::remove(name);
        EXPECT_EQ(run("write " + c.options + " " + name), c.output) << c.options;
        EXPECT_EQ(dir.exists("w.cmd"), c.output.empty()) << c.options;
        if (c.output.empty()) {
            EXPECT_EQ(dir.read("w.cmd"), "");
        }
    }
    // A file that cannot be created: the message, and nothing written.
    run("write /nonexistent/dir/w.cmd");
    EXPECT_EQ(frame.errorBoxes.back(), "cannot create file /nonexistent/dir/w.cmd\n");
}

TEST(Options, Groups)
{
    struct Case {
        const char* text;
        bool ok;
        const char* letters;
        const char* rest;
    };
    const Case cases[] = {
        {"/a /B x", true, "AB", "x"},  {"/ab:v", true, "AB", ":v"}, {"/a;x", true, "A", ";x"},
        {"x /a", true, "", "x /a"},     {"/tmp/file", true, "", "/tmp/file"}, {"/c", false, "", "c"},
        {"/", true, "", ""},
    };
    for (const Case& c : cases) {
        const char* at = c.text;
        OptionSet set;
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReadOptions(at, "AB", set, "Unknown Option "), c.ok) << c.text;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(set.letters, c.letters) << c.text;
        EXPECT_STREQ(at, c.rest) << c.text;
    }
}

}  // namespace

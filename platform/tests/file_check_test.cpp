// The one check of the files a run reads and writes: inputs that are no
// files, and outputs that are an input or another output under another name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_check.h"
#include "platform/output_file.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class FileCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        forget_run_files();
        fs::create_directory(dir.path() / "sub");
        ASSERT_TRUE(dir.write("m.c", "int x;\n"));
        ASSERT_TRUE(dir.write("other.c", "int y;\n"));
        fs::create_symlink("m.c", dir.path() / "link.c");
        fs::create_symlink("../m.c", dir.path() / "sub" / "up.c");
        fs::create_hard_link(dir.path() / "m.c", dir.path() / "hard.c");
        fs::create_symlink("made.o", dir.path() / "dangling");
    }
    void TearDown() override { forget_run_files(); }
    std::string path(const std::string& name) { return dir.file(name); }
    test_support::ScratchDir dir{"vt-filecheck"};
};

// Each output name against the source m.c (or, with `second`, against an
// earlier output of that name).
TEST_F(FileCheck, AnOutputIsTheSameFileByIdentityAfterLinks)
{
    struct Case {
        const char* output;
        const char* second;  // an earlier output instead of the source, or nullptr
        bool clash;
    } cases[] = {
        {"m.c", nullptr, true},
        {"./m.c", nullptr, true},
        {"sub/../m.c", nullptr, true},
        {"link.c", nullptr, true},       // a link to the source
        {"sub/up.c", nullptr, true},     // a relative link in another directory
        {"hard.c", nullptr, true},       // a hard link
        {"other.c", nullptr, false},
        {"m.o", nullptr, false},
        {"made.o", "dangling", true},    // a new file and a link that would make it
        {"sub/../new.o", "new.o", true}, // two names of one new file
        {"new.o", "new.map", false},
        {"/dev/null", "/dev/null", false},  // a device takes both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        forget_run_files();
        if (c.second)
            note_output_file(c.second[0] == '/' ? c.second : path(c.second), "output file");
        else
            note_input_file(path("m.c"), "source");
        const std::string output = c.output[0] == '/' ? c.output : path(c.output);
        note_output_file(output, "map file");
        const std::string clash = find_file_clash();
        if (c.clash)
            EXPECT_EQ(clash, "map file " + output + " would overwrite " +
                                 (c.second ? "output file " + path(c.second) : "source " + path("m.c")));
        else
            EXPECT_EQ(clash, "");
    }
    EXPECT_EQ(dir.read("m.c"), "int x;\n");
}

// Nothing that is no file is read, and a FIFO is never waited on nor read:
// whether a program writes into it or not, it is refused at once, and what
// was written into it stays there.
TEST_F(FileCheck, InputsThatAreNoFilesAreRefusedByKind)
{
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = path("sock");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero");
    struct Case {
        std::string name;
        const char* kind;
    } cases[] = {{path("m.c"), ""},         {path("sub"), "a directory"}, {"/dev/zero", "a device"},
                 {path("zero"), "a device"}, {path("fifo"), "a FIFO"},    {socket_path, "a socket"},
                 {path("none"), ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input_kind_refusal(c.name), c.kind);
        std::string refused;
        std::FILE* f = open_input_file(c.name, refused);
        EXPECT_EQ(refused, c.kind);
        EXPECT_EQ(f != nullptr, c.name == path("m.c"));
        if (f) std::fclose(f);
    }
    ::close(sock);
    EXPECT_EQ(not_a_file_text("/dev/zero", "a device"), "/dev/zero is a device, not a file to read");

    // A program writing into the FIFO, before the open or not yet: refused
    // alike, as a text too, and nothing is taken from it.
    for (bool text : {false, true}) {
        for (bool written_before : {true, false}) {
            SCOPED_TRACE(std::string(text ? "text, " : "") + (written_before ? "written" : "not written yet"));
            int writer = ::open(path("fifo").c_str(), O_RDWR | O_NONBLOCK);
            ASSERT_GE(writer, 0);
            if (written_before) {
                ASSERT_EQ(::write(writer, "\xEF\xBB\xBF" "abc", 6), 6);
            }
            std::string refused;
            EXPECT_EQ(open_input_file(path("fifo"), refused, text), nullptr);
            EXPECT_EQ(refused, "a FIFO");
            EXPECT_EQ(open_input_descriptor(path("fifo"), refused, text), -1);
            EXPECT_EQ(refused, "a FIFO");
            char held[8] = {};
            EXPECT_EQ(::read(writer, held, sizeof held), written_before ? 6 : -1);
            ::close(writer);
        }
    }
}

// A text's UTF-8 byte order mark is stepped over; anything else, and the
// mark of a file that is no text, is read as it is.
TEST_F(FileCheck, ATextStartsAfterItsByteOrderMark)
{
    ASSERT_TRUE(dir.write("bom.c", "\xEF\xBB\xBFint x;\n"));
    ASSERT_TRUE(dir.write("short.c", "\xEF\xBB"));
    auto read_all = [&](const std::string& name, bool text) {
        std::string refused;
        std::FILE* f = open_input_file(path(name), refused, text);
        if (!f) return "refused: " + refused;
        std::string all;
        for (int c; (c = std::fgetc(f)) != EOF;) all += char(c);
        std::fclose(f);
        return all;
    };
    EXPECT_EQ(read_all("bom.c", true), "int x;\n");
    EXPECT_EQ(read_all("bom.c", false), "\xEF\xBB\xBFint x;\n");
    EXPECT_EQ(read_all("short.c", true), "\xEF\xBB");
    EXPECT_EQ(read_all("m.c", true), "int x;\n");
}

// An input met after the writing began (an included file) that is an output:
// refused, and an error file open on it is left as it was, its messages going
// to the standard error output.
TEST_F(FileCheck, ALateInputThatIsAnOutputStopsTheWritingOverIt)
{
    note_input_file(path("other.c"), "source");
    note_output_file(path("link.c"), "error file");
    note_output_file(path("out.o"), "output file");
    EXPECT_EQ(find_file_clash(), "");
    std::FILE* errors = create_output_file(path("link.c"), true);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(dir.read("m.c"), "int x;\n") << "an error file is emptied when it is written";

    EXPECT_EQ(check_late_input(path("other.h"), "include file"), "");
    EXPECT_EQ(check_late_input(path("out.o"), "include file"),
              "output file " + path("out.o") + " would overwrite include file " + path("out.o"));
    EXPECT_EQ(check_late_input(path("m.c"), "include file"),
              "error file " + path("link.c") + " would overwrite include file " + path("m.c"));
    std::fputs("to the standard error output\n", errors);
    EXPECT_FALSE(commit_output_file(errors)) << "nothing reached the file";
    EXPECT_EQ(dir.read("m.c"), "int x;\n");

    // Discarded and removed on request, it still stays.
    forget_run_files();
    note_output_file(path("m.c"), "error file");
    errors = create_output_file(path("m.c"), true);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(check_late_input(path("hard.c"), "include file"), "");
    discard_output_file(errors, true);
    EXPECT_EQ(dir.read("m.c"), "int x;\n");

    // An error file written before nothing clashed is emptied by its first message.
    forget_run_files();
    errors = create_output_file(path("other.c"), true);
    ASSERT_NE(errors, nullptr);
    std::fputs("message\n", errors);
    EXPECT_TRUE(commit_output_file(errors));
    EXPECT_EQ(dir.read("other.c"), "message\n");
}

}  // namespace

// The link entry called several times in one process, as the fuzz target and
// any host program call it: each link starts from a clean state, and a
// failure that abandons a link returns a status instead of ending the process.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/asm/object_reader.h"
#include "tools/asm/testing/object_builder.h"
#include "tools/link/linker.h"
#include "tools/link/tests/link_fixture.h"

namespace {

class InProcessLinkTest : public LinkTest {
protected:
    struct Result {
        int status;
        std::string messages;
        std::vector<uint8_t> output;  // empty when no linked file was left
        std::string map;
    };

    // Runs the link entry in this process, in the scratch directory, with the
    // fixed date and library settings the process runs of the fixture use.
    Result link_here(const std::string& commands) {
        text("link.lkf", commands);
        std::error_code ec;
        std::filesystem::remove(path("out.h12"), ec);
        std::filesystem::remove(path("out.map"), ec);
        std::string cwd = std::filesystem::current_path().string();
        std::filesystem::current_path(dir_);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ::setenv("VT_LINK_TIME", "1700000000", 1);
        ::setenv("VTLIB", "", 1);
        testing::internal::CaptureStderr();
        int status = linker_main({std::string(VT_BIN_DIR) + "/vbind", "-o", "out.h12", "-m", "out.map", "link.lkf"});
        Result r{status, testing::internal::GetCapturedStderr(), {}, {}};
        std::filesystem::current_path(cwd);
        if (std::filesystem::exists(path("out.h12"))) read_file_bytes(path("out.h12"), r.output);
        if (std::filesystem::exists(path("out.map"))) {
            std::ifstream in(path("out.map"), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            r.map = ss.str();
        }
        return r;
    }
};

// Page bases are read once per link from the "__dp__"... symbols, the call
// graph keeps its maxima and the command walk its groups: a second link must
// not see the first one's.
TEST_F(InProcessLinkTest, EachLinkStartsAfresh) {
    object("p7.o", "object proc 7 type 1\nsection .text code hilo data 00\nreloc 0 15 2 ext 18\nxref target\n");
    const std::string with_base = "+def __dp__=0x5000\n+def target=0x5010\n+seg .text -b0x1000\np7.o\n";
    const std::string without_base = "+def target=0x5010\n+seg .text -b0x1000\np7.o\n";
    Result a = link_here(with_base);
    ASSERT_EQ(a.status, 0) << a.messages;
    Result b = link_here(without_base);
    EXPECT_EQ(b.status, 1);
    EXPECT_TRUE(has(b.messages, "p7.o: direct page not declared (.text:0000)")) << b.messages;
    EXPECT_TRUE(b.output.empty());

    // A link with calls, a private group and an unresolved symbol, then a
    // clean one: the clean one's files equal those of a fresh process.
    object("main.o", "object\nsection .text code hilo data 16 00 00 3d\nreloc 1 1 3\nxdef main 0 1\nxref f\n"
                     "debug call 0 1 \"4,0,main\"\ndebug call 0 1 \"main:f\"\n");
    object("f.o", "object\nsection .text code hilo data 3d\nxdef f 0 1\ndebug call 0 1 \"6,0,f\"\n");
    Result failing = link_here("+seg .text -b0x4000\n+pri main.o +pub\n");
    EXPECT_EQ(failing.status, 1);
    const std::string good = "+seg .text -b0x4000 -n text\n+seg .data -b0x1000\nmain.o f.o\n";
    LinkRun fresh = link(good);
    ASSERT_EQ(fresh.status, 0) << fresh.messages;
    Result here = link_here(good);
    ASSERT_EQ(here.status, 0) << here.messages;
    std::vector<uint8_t> fresh_bytes;
    ASSERT_TRUE(read_file_bytes(path("out.h12"), fresh_bytes));
    EXPECT_EQ(here.output, fresh_bytes);
    EXPECT_EQ(here.map, fresh.map);
    EXPECT_TRUE(has(here.map, "Stack size")) << here.map;
}

// An object that ends inside a record abandons the link with the message
// and status 1; the caller goes on, and no output is left behind.
TEST_F(InProcessLinkTest, ShortInputReturnsAStatus) {
    std::vector<uint8_t> bytes = make_object_bytes("object\nsection .text code hilo data 01 02 03 04\nxdef main 0 1\n");
    int abandoned = 0;
    for (size_t n = 1; n < bytes.size(); ++n) {
        write_test_file(path("cut.o"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        Result r = link_here("+seg .text -b0x4000\ncut.o\n");
        EXPECT_EQ(r.status, 1) << n;
        EXPECT_TRUE(r.output.empty()) << n;
        abandoned += has(r.messages, "cut.o: read error (");
    }
    EXPECT_GT(abandoned, 0);
    write_test_file(path("cut.o"), bytes);
    EXPECT_EQ(link_here("+seg .text -b0x4000\ncut.o\n").status, 0);
}

}  // namespace

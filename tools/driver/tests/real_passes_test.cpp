// The built driver with the kit's own passes and its shipped configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class RealPassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vtreal" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs a program of the kit in the test directory; stdout to "out", stderr to "err".
    int run(const std::string& program, const std::string& args) {
        std::string command = "cd '" + dir.string() + "' && '" + VT_BIN_DIR + "/" + program + "' " +
                              args + " >out 2>err";
        int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    fs::path dir;
};

TEST_F(RealPassesTest, AssemblerSourcesBecomeObjectsTheInspectorReads) {
    write("f.s", "\txdef _f\n_f:\tldd #1\n\trts\n");
    write("g.s", "#define VALUE 5\n\txdef _g\n_g:\tldd #VALUE\n\trts\n");
    struct Case {
        const char* args;
        const char* object;
        const char* processor;
    };
    const Case cases[] = {
        {"f.s", "f.o", "processor number 1, type 5"},
        {"-ep g.s", "g.o", "processor number 1, type 5"},
        {"+s12x f.s", "f.o", "processor number 1, type 7"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.args);
        fs::remove(dir / k.object);
        ASSERT_EQ(run("vtm12", k.args), 0) << read("err");
        ASSERT_EQ(run("vinsp", k.object), 0) << read("err");
        EXPECT_NE(read("out").find(k.processor), std::string::npos) << read("out");
        EXPECT_NE(read("out").find(".text"), std::string::npos);
    }
}

TEST_F(RealPassesTest, PreprocessAndDependencyModes) {
    write("hello.c", "#define N 3\nint table[N];\n");
    write("f.s", "\tnop\n");
    ASSERT_EQ(run("vtm12", "-sp hello.c"), 0) << read("err");
    EXPECT_NE(read("hello.p").find("int table[3];"), std::string::npos) << read("hello.p");

    ASSERT_EQ(run("vtm12", "-sm hello.c f.s"), 0) << read("err");
    EXPECT_EQ(read("out"), "hello.o: hello.c\nf.o: f.s\n");
}

// A listing of C whose lines run past 512 characters (a generated
// expression) shows each line whole, and the object is written.
TEST_F(RealPassesTest, ListingOfLongCLines) {
    std::string sum = "a";
    for (int i = 1; i < 120; ++i) sum += " + a * " + std::to_string(i);
    const std::string line = "int f(int a) { return " + sum + "; }";
    ASSERT_GT(line.size(), 600u);
    write("long.c", line + "\n");
    ASSERT_EQ(run("vtm12", "+hcs12 -l long.c"), 0) << read("err");
    EXPECT_TRUE(fs::exists(dir / "long.o"));
    EXPECT_NE(read("long.ls").find("; 1 " + line + "\n"), std::string::npos) << read("long.ls").substr(0, 300);
}

// A source named by a long path: the listing opens it by its whole name and
// the debug information names it whole; where a name does not fit the
// records it must go into, the run says so and writes nothing.
TEST_F(RealPassesTest, LongSourcePathsAreWholeOrRefused) {
    const std::string body = "int f(int x)\n{\n  return x + 1;\n}\n";
    struct Case {
        size_t directory;     // two directories of this many characters, then a.c
        const char* options;
        const char* message;  // nullptr: compiles
    };
    const Case cases[] = {
        {120, "-l", nullptr},  // 245 characters
        {120, "+debug", nullptr},
        {122, "-l", nullptr},  // 249
        {122, "+debug", "file name too long for the debug information: "},
        {124, "-l", "file name too long for the listing: "},  // 253: with ":3" past 255
        {130, "-l", "file name too long for -l or -x (at most 254 characters): "},  // 265
        {130, "+debug", "file name too long for -l or -x (at most 254 characters): "},
        {130, "", nullptr},
    };
    for (const Case& c : cases) {
        const std::string part(c.directory, 'd');
        const std::string folder = part + "/" + part;
        const std::string source = folder + "/a.c";
        SCOPED_TRACE(std::to_string(source.size()) + " " + c.options);
        fs::create_directories(dir / folder);
        write(source, body);
        fs::remove(dir / folder / "a.o");
        fs::remove(dir / folder / "a.ls");
        int status = run("vtm12", std::string("+hcs12 ") + c.options + " " + source);
        if (c.message) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(read("err").find(c.message + source), std::string::npos) << read("err");
            EXPECT_FALSE(fs::exists(dir / folder / "a.o"));
            EXPECT_FALSE(fs::exists(dir / folder / "a.ls"));
            continue;
        }
        ASSERT_EQ(status, 0) << read("err");
        ASSERT_TRUE(fs::exists(dir / folder / "a.o"));
        if (std::string(c.options) == "-l") {
            EXPECT_NE(read(folder + "/a.ls").find("; 3   return x + 1;"), std::string::npos)
                << read(folder + "/a.ls");
        }
        if (std::string(c.options) == "+debug") {
            EXPECT_NE(read(folder + "/a.o").find(source), std::string::npos);
        }
    }
}

TEST_F(RealPassesTest, ProcessorMacrosExcludeEachOther) {
    write("h.s", "\tsys\n");
    EXPECT_EQ(run("vtm12", "+s12x +hcs12 h.s"), 1);
    EXPECT_EQ(read("err"), "macros s12x and hcs12 are exclusive\n");
    EXPECT_EQ(run("vtm12", "+s12xe h.s"), 0) << read("err");
    EXPECT_EQ(run("vtm12", "+s12x h.s"), 1);  // sys needs the XE variant
    EXPECT_NE(read("err").find("wrong processor type"), std::string::npos);
}

}  // namespace

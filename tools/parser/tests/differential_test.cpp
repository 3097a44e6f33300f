// The preprocessor against another C preprocessor: the corpus files are
// preprocessed by `vpm12 -e -cr -c99` and by `gcc -E -P -std=c99`, and the
// token streams are compared with all white space removed (so spacing and
// line breaks do not count, and neither does white space kept inside a
// stringized argument, which we keep as written). The dependency list of
// `vpm12 -md` is compared with `gcc -MM`.
#include <algorithm>
#include <set>

#include "tools/parser/tests/test_support.h"

using namespace parser_test;

namespace {

bool have_gcc() { return std::system("gcc --version >/dev/null 2>&1") == 0; }

// Expected differences between the two preprocessors, fixed for the comparison:
//  - __DATE__ and __TIME__: both clocks are set to the same instant;
//  - __STDC_HOSTED__ is 0 here (a free-standing target);
//  - __VRNL__, __TRGT__ and __CC99__ exist only here: given to gcc as definitions;
//  - gcc's own predefined names (__GNUC__ and the like) are not used by the corpus.
const char* kGccOptions =
    "-E -P -std=c99 -ffreestanding -D__VRNL__=64 '-D__TRGT__=\"68HC12\"' -D__CC99__=1";
const char* kClock = "86399";

std::string without_line_marks_and_space(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#line ", 0) == 0) continue;
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '\r') out += c;
        out += ' ';
    }
    std::string squeezed;
    for (char c : out)
        if (c != ' ') squeezed += c;
    return squeezed;
}

std::vector<std::string> corpus_files() {
    std::vector<std::string> names;
    std::filesystem::path dir = std::filesystem::path(VT_SOURCE_DIR) / "tools/parser/tests/corpus/differential";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".c") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ParserDifferential, PreprocessedTokensMatchGcc) {
    if (!have_gcc()) GTEST_SKIP() << "gcc is not available";
    ScratchDir dir;
    std::filesystem::path source = std::filesystem::path(VT_SOURCE_DIR) / "tools/parser/tests/corpus/differential";
    std::filesystem::copy(source, dir.path(), std::filesystem::copy_options::recursive);
    std::vector<std::string> files = corpus_files();
    ASSERT_GE(files.size(), 4u);
    for (const std::string& file : files) {
        RunResult ours = run_vpm12(dir, {"-e", "-cr", "-c99", file}, std::string("VT_FIXED_CLOCK=") + kClock);
        EXPECT_EQ(ours.status, 0) << file << ": " << ours.err;
        std::string cmd = "cd " + quote(dir.path().string()) + " && SOURCE_DATE_EPOCH=" + kClock +
                          " gcc " + kGccOptions + " " + quote(file) + " >.gcc 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << file;
        std::string theirs = dir.read(".gcc");
        EXPECT_EQ(without_line_marks_and_space(ours.out), without_line_marks_and_space(theirs))
            << file << "\n--- vpm12:\n" << ours.out << "\n--- gcc:\n" << theirs;
    }
}

TEST(ParserDifferential, DependenciesMatchGcc) {
    if (!have_gcc()) GTEST_SKIP() << "gcc is not available";
    ScratchDir dir;
    dir.write("main.c", "#include \"config.h\"\n#include <util.h>\n#include \"config.h\"\nint main;\n");
    dir.write("config.h", "#ifndef CONFIG_H\n#define CONFIG_H\n#include \"sub/types.h\"\n#endif\n");
    dir.write("sub/types.h", "typedef int word;\n");
    dir.write("inc/util.h", "#include \"util_impl.h\"\n");
    dir.write("inc/util_impl.h", "int util;\n");
    RunResult ours = run_vpm12(dir, {"-md", "-o", "main.o", "-i", "inc", "main.c"});
    ASSERT_EQ(ours.status, 0) << ours.err;
    std::string cmd = "cd " + quote(dir.path().string()) + " && gcc -MM -Iinc main.c >.gcc";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto names = [](const std::string& text) {
        std::set<std::string> set;
        std::istringstream words(text);
        for (std::string w; words >> w;)
            if (w != "\\") set.insert(w);
        return set;
    };
    EXPECT_EQ(names(ours.out), names(dir.read(".gcc")));
}

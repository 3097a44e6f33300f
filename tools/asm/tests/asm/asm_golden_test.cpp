// Golden objects (printed by vinsp) and golden listings of a few sources that
// exercise sections, relocations, macros, conditionals and debug records.
// Each golden/NAME.s starts with a line "; options: ..."; the expected files
// are golden/NAME.insp (vinsp output) and golden/NAME.ls (the listing).
// Set VTASM_UPDATE_GOLDEN=1 to rewrite the expected files after a reviewed change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, ObjectAndListingMatch) {
    std::string base = std::string(VTASM_TEST_DIR) + "/golden/" + GetParam();
    std::string source = slurp(base + ".s");
    ASSERT_FALSE(source.empty()) << base;
    std::string first = source.substr(0, source.find('\n'));
    const std::string marker = "; options:";
    ASSERT_EQ(first.rfind(marker, 0), 0u);
    std::string options = first.substr(marker.size());
    std::string name = std::string(GetParam()) + ".s";
    AsmResult run = run_vam12({{name, source}}, options + " +l out.ls -o out.o " + name);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string insp = inspect(run, "out.o");
    std::string listing = run.read("out.ls");
    if (std::getenv("VTASM_UPDATE_GOLDEN")) {
        std::ofstream(base + ".insp", std::ios::binary) << insp;
        std::ofstream(base + ".ls", std::ios::binary) << listing;
    }
    EXPECT_EQ(insp, slurp(base + ".insp"));
    EXPECT_EQ(listing, slurp(base + ".ls"));
}

INSTANTIATE_TEST_SUITE_P(Sources, Golden,
                         ::testing::Values("sections", "macros", "debug", "compiled"));

}  // namespace

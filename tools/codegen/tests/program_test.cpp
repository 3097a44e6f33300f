// vgm12 as a program: options, header checks, the record loop and the end of the unit.
#include <gtest/gtest.h>

#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::generate;
using cg_test::ScratchDir;

TEST(Program, SmokeFunctionAssembles) {
    ScratchDir dir;
    auto g = generate(dir, R"(HDR FILE t"t.c" FUNC fn"main" w0x0800 l0 RANGE l1 l2 ARGBYTES l0
        LINE l3 RETURN FEND)", {"-no"});
    EXPECT_EQ(g.status, 0) << g.err;
    std::cout << g.text;
    auto a = cg_test::assemble(dir, g.text);
    EXPECT_EQ(a.status, 0) << a.out << a.err;
}

}  // namespace

// A table row of the rule family tests: a block optimised with only the
// named rules switched on, and the body that must come out.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "tools/optim/tests/fixture.h"

namespace optim_test {

struct RuleCase {
    const char* name;
    const char* rules;
    const char* input;
    const char* output;
};

inline void check_cases(std::span<const RuleCase> cases) {
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(optimize_body(c.input, c.rules), c.output);
    }
}

}  // namespace optim_test

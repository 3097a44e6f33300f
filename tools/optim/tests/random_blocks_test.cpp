// Random blocks of generator lines (the fuzz target's inputs, seeded) run
// through the optimiser with every rule on: no crash, no endless loop, and
// every label still named in the output is defined there.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>

#include "tools/optim/engine.h"
#include "tools/optim/fuzz/block_generator.h"

namespace {

TEST(RandomBlocks, OptimiserFinishesAndKeepsLabelsDefined) {
    std::mt19937 random(12345);
    const std::regex branch("^\t(b[a-z]+|lb[a-z]+|dbne|tbeq|brset|brclr)\t(.*,)?(L[0-9]+|LC[0-9]+)$");
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes(size_t(50 + random() % 400));
        for (auto& b : bytes) b = uint8_t(random());
        OptimizerOptions options;
        std::string input = optim_fuzz::build_input(bytes.data(), bytes.size(), options);
        std::string out = optimize_text(input, options);
        std::set<std::string> labels, named;
        size_t pos = 0;
        while (pos < out.size()) {
            size_t end = out.find('\n', pos);
            std::string line = out.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.back() == ':') labels.insert(line.substr(0, line.size() - 1));
            std::smatch m;
            if (std::regex_match(line, m, branch) && m[3] != "L9999") named.insert(m[3]);
        }
        for (const auto& n : named) EXPECT_TRUE(labels.count(n)) << n << " in round " << round << "\n" << out;
        if (HasFailure()) break;
    }
}

// The engine passes by a line whose rules it tried before when nothing
// they looked at has changed: tried all the same, no rule fires there.
TEST(RandomBlocks, LinesPassedByWouldFindNothing) {
    std::mt19937 random(4242);
    check_skipped_tries(true);
    long tried = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(size_t(50 + random() % 400));
        for (auto& b : bytes) b = uint8_t(random());
        OptimizerOptions options;
        optimize_text(optim_fuzz::build_input(bytes.data(), bytes.size(), options), options);
        const SkipCheck check = skipped_tries_checked();
        tried += check.tried;
        EXPECT_EQ(check.differed, 0) << "round " << round;
        check_skipped_tries(true);
        if (HasFailure()) break;
    }
    check_skipped_tries(false);
    EXPECT_GT(tried, 1000);
}

}  // namespace

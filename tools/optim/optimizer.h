// The optimiser program: options, the block loop and the in-memory entry
// used by tests and the fuzzer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct OptimizerOptions {
    bool keep_comments = false;
    std::optional<std::string> disable_text;
};

// Optimises a whole assembly text (as the program does with a file).
std::string optimize_text(std::string_view input, const OptimizerOptions& options);

// The program's entry: args[0] is the program path.
int optimizer_main(std::vector<std::string> args);

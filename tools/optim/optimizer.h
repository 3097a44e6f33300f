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

// Optimises a whole assembly text (as the program does with a file). Input
// the program rejects ends the program with its message, or, when `error`
// is given, stops the run with the message there (the result is then what
// was written before).
std::string optimize_text(std::string_view input, const OptimizerOptions& options, std::string* error = nullptr);

// The program's entry: args[0] is the program path.
int optimizer_main(std::vector<std::string> args);

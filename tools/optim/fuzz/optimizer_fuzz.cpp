// libFuzzer target: random blocks of generator lines through the whole
// optimiser, which checks that the lines it passes by would find nothing.
#include <cstddef>
#include <cstdint>

#include "tools/optim/engine.h"
#include "tools/optim/fuzz/block_generator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OptimizerOptions options;
    std::string text = optim_fuzz::build_input(data, size, options);
    // Every line the engine would pass by is tried all the same: none may
    // find anything.
    check_skipped_tries(true);
    optimize_text(text, options);
    if (skipped_tries_checked().differed) __builtin_trap();
    check_skipped_tries(false);
    return 0;
}

// libFuzzer target: random blocks of generator lines through the whole optimiser.
#include <cstddef>
#include <cstdint>

#include "tools/optim/fuzz/block_generator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OptimizerOptions options;
    std::string text = optim_fuzz::build_input(data, size, options);
    optimize_text(text, options);
    return 0;
}

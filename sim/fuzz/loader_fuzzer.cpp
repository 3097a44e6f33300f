// Any file given to the loader is refused with a message or loaded; a short
// run from reset follows so that any loaded image is also executed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/sim_loader.h"
#include "sim/sim_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SimChip chip;
    if (load_program_bytes(chip, std::span<const uint8_t>(data, size)))
        return 0;
    SimContext context;
    RunOptions options;
    options.cycle_limit = 20000;
    run_from_reset(chip, context, options);
    return 0;
}

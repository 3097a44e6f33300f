// Mutated debug files into the ImageCraft loader.
#include <cstddef>
#include <cstdint>

#include "bdmpod/loaders/fuzz/fuzz_load.h"

// Loads the input as input.dbg through slot 4; an even input size turns S-record and Intel-hex
// checksum tests on, an odd one off.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file = loader_fuzz::ScratchFile("input.dbg");
    if (!test_support::write_file(file, std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    loader_fuzz::LoadThroughSlot(4, file, size % 2 == 0);
    return 0;
}

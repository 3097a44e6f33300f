// Mutated ELF/DWARF files (the seeds are converter outputs and a program with
// hand-written DWARF 2) into the ELF loader.
#include <cstddef>
#include <cstdint>

#include "bdmpod/loaders/fuzz/fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file = loader_fuzz::ScratchFile("input.elf");
    if (!test_support::write_file(file, std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    loader_fuzz::LoadThroughSlot(3, file, false);
    return 0;
}

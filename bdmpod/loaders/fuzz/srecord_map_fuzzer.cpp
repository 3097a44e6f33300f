// Mutated pairs of an S-record file and a map file into the S-record loader:
// the input's first byte says where the map file ends and which of the two
// the load names.
#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "bdmpod/loaders/fuzz/fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t split = std::min<size_t>(rest.size(), static_cast<size_t>(data[0] & 0x7F) * 8);
    std::string map = loader_fuzz::ScratchFile("pair.map");
    std::string srec = loader_fuzz::ScratchFile("pair.s19");
    if (!test_support::write_file(map, rest.substr(0, split)) || !test_support::write_file(srec, rest.substr(split)))
        return 0;
    loader_fuzz::LoadThroughSlot(1, (data[0] & 0x80) != 0 ? map : srec, size % 2 == 0);
    return 0;
}

// Fuzz target: mutated linked files through the whole converter, with the
// default options and with paging, location lists and duplicate files on.
// A conversion may fail with a message; it must never crash or hang.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/elfconv/converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    ConverterOptions plain;
    convert_linked_file(bytes, "fuzz.h12", plain);
    ConverterOptions all;
    all.page = 1;
    all.location_lists = 1;
    all.accept_duplicates = 1;
    all.reverse_bitfields = 1;
    all.stack_offset = 1;
    convert_linked_file(bytes, "fuzz.h12", all);
    return 0;
}

// Fuzzes the strict reader of the intermediate file: any byte string is
// read to its end or to its first framing fault, never beyond its bytes.
#include <cstdint>
#include <string_view>

#include "tools/parser/testing/ir_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IrReadResult result = read_intermediate(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result.ok && result.error_offset > size) __builtin_trap();
    return 0;
}

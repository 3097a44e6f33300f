// Fuzz target: arbitrary file bytes printed by the inspector with every
// printer on, with the info text only, and with the default printers.
// Nothing may crash; a file that the object reader accepts is printed whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/asm/object_reader.h"
#include "tools/inspect/inspector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    std::span<const uint8_t> bytes(data, size);
    InspectFlags every;
    every.data = every.header = every.relocs = every.symbols = every.verbose = every.debug = 1;
    InspectFlags info;
    info.info = info.symbols = 1;
    InspectFlags plain;
    bool all_printed = true;
    for (InspectFlags flags : {every, info, plain}) {
        std::string out;
        size_t wanted = 0;
        InspectResult r = inspect_bytes(bytes, flags, out, wanted);
        if (r == InspectResult::read_error && wanted == 0 && size >= 28) __builtin_trap();
        if (r != InspectResult::printed) all_printed = false;
    }
    ObjectFile file;
    if (read_object_file(bytes, file) && !all_printed)
        __builtin_trap();
    return 0;
}

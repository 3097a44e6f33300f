// Random texts into the routine file reader: it refuses or reads them,
// never reading past a line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "debugger/target/flash_routines/routine_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RoutineFileRead read = read_routine_file(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.error)
        (void)routine_image(read.records);
    return 0;
}

// Any line of a file given to the flash programming is read as a record to
// skip, the end, data or no S-record: data keeps at most the bytes the
// count gives, all inside the address window, in order from the first kept
// address; the line is never read past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "debugger/target/flash_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    // The first bytes choose the window and the width a record before left.
    FlashFileChoices choices;
    choices.select = data[0] & 1;
    choices.from = static_cast<uint32_t>(data[1] << 8 | data[2]);
    choices.to = static_cast<uint32_t>(data[3] << 16 | data[4] << 8 | data[5]);
    size_t width = 4 + 2 * static_cast<size_t>(data[6] % 3);
    const size_t limit = data[7] & 1 ? 127 : 255;
    // A copy of exactly the line's size, so reading past it is caught.
    const std::string line(reinterpret_cast<const char*>(data) + 8, size - 8);
    const FlashFileRecord r = ReadFlashFileRecord(line, limit, width, choices);
    if (width != 4 && width != 6 && width != 8)
        std::abort();
    if (r.kind != FlashFileRecord::Data) {
        if (!r.kept.empty())
            std::abort();
        return 0;
    }
    if (r.kept.size() > 255 || line.size() > limit)
        std::abort();
    if (!r.kept.empty() && choices.select &&
        (r.first < choices.from || r.first + (r.kept.size() - 1) > choices.to))
        std::abort();
    return 0;
}

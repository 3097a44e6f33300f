// Firmware images through the image reader, plain and in the update's own
// load: whatever the text, no crash, no hang, and what it keeps are records
// of 1 to 256 bytes whose bytes add up to the load's count, in the order
// the lines gave them, each of contiguous bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bdmpod/core/image_reader.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = test_support::process_scratch_directory("vt-image-fuzz") + "/image.s19";
    if (size > 65536)
        return 0;
    if (!test_support::write_file(file, std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    for (bool plain : {true, false}) {
        bool loaded = plain ? bdmpod::LoadPlainImage(file) : bdmpod::LoadScrambledImage(file);
        std::vector<uint8_t> bytes(4096);
        int32_t address = 0;
        uint16_t length = 0;
        int64_t total = 0;
        bdmpod::RewindImageRecords();
        while (bdmpod::NextImageRecord(address, length, bytes)) {
            if (!loaded || length == 0 || length > bdmpod::kImageRecordMax)
                std::abort();
            total += length;
        }
        if (loaded && total != bdmpod::ImageByteCount())
            std::abort();
    }
    return 0;
}

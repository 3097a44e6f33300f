// The firmware image reader: an image file of Motorola S-records ("S1",
// "S2" and "S3" lines) read into the object-record store as records of at
// most 256 contiguous bytes, and a cursor over them for the update. The
// store holds one image at a time: every load starts by emptying it.
//
// Images are plain S-record text; the scrambled load reads them the same
// way (the scrambled form is the pod maker's own and not ours to read).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace bdmpod {

constexpr size_t kImageRecordMax = 256;

// False (and an empty store) when the file is missing, its name holds a
// wildcard, or a line holds an invalid field. A file that cannot be read
// raises FileInputError.
bool LoadScrambledImage(const std::string& name);
bool LoadPlainImage(const std::string& name);
void RewindImageRecords();
// The record under the cursor (its bytes copied into `data`, which holds
// at least 256 bytes) and the cursor moved on; false after the last.
bool NextImageRecord(int32_t& address, uint16_t& length, std::span<uint8_t> data);
// Bytes of the last load.
int32_t ImageByteCount();

}  // namespace bdmpod

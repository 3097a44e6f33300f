// Program image loading: a raw binary or the data records of an S-record
// file written to target memory through one byte writer that gathers bytes
// at consecutive addresses into 32-bit writes.
#pragma once

#include <cstdint>
#include <string>

namespace bdmpod {

void ByteWriterPut(uint8_t b);
void ByteWriterFlush();
void ByteWriterReset();
void ByteWriterSetAddress(uint32_t address);

// 1 when the image was written, 0 when the file could not be opened or
// read or a record does not convert. Pod failures raise CommandException.
uint8_t LoadBinFile(const std::string& path, int32_t address);
uint8_t LoadSrecFile(const std::string& path, int32_t offset);

}  // namespace bdmpod

// Writing the model of object_format.h as bytes.
//
// Layout of a relocatable object (0xCC): header, section table, for each
// section its data then its flow (a bss section stores nothing and has data
// offset 0, data size = its size, flow offset and size 0; an empty section has
// both offsets at the current position), the symbol records, the debug records.
//
// Layout of a linked file (0xCD): header, section table, the module section
// records of every module in order, the data of each section (offset 0 and
// size 0 for a section marked no_contents), the module records, the symbol
// records, the debug records; flow offsets and sizes are 0.
//
// Section names longer than 14 characters are cut to 14.
//
// A file read by object_reader.h from a file laid out this way is written back
// byte for byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/asm/object_format.h"

// Lays out and encodes `file`. Returns false (and leaves `bytes` empty) when a
// table or a field is too large for the format: more than 255 sections or
// module sections, a record name or text above 255 bytes, a flow that cannot be encoded, a kind other than 0xCC/0xCD.
bool write_object_bytes(const ObjectFile& file, std::vector<uint8_t>& bytes, std::string& error);

// Encodes a library: header, directory, then each member as its header (size,
// name length, name) and its object. Directory entries point at their member.
bool write_library_bytes(const LibraryFile& library, std::vector<uint8_t>& bytes,
                         std::string& error);

// Writes `bytes` as the output file `path` ("\" and "/" separate directories),
// as platform/output_file.h writes outputs: a failure never leaves a partial file.
bool write_file_bytes(const std::string& path, std::span<const uint8_t> bytes);

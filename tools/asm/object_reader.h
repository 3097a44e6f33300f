// Reading relocatable objects, linked files and libraries into the model of
// object_format.h. Every count, offset, size, name length and index is checked
// against the file and its tables before it is used; nothing outside the given
// bytes is ever read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/asm/object_format.h"

enum class ObjectReadStatus {
    ok,
    short_file,   // the file ends inside the header or the section table
    bad_magic,    // the first byte is not a kind the reader accepts
    bad_format,   // a count, offset, size, length or index points outside the file or its tables
};

struct ObjectReadResult {
    ObjectReadStatus status = ObjectReadStatus::ok;
    size_t wanted = 0;    // short_file: bytes of the read that could not be made
    std::string detail;   // what was found wrong (for logs and tests)

    explicit operator bool() const { return status == ObjectReadStatus::ok; }
};

// Reads a relocatable object (0xCC) or a linked file (0xCD) from `bytes`.
// The caller refuses the kind it does not take (the linker refuses 0xCD).
ObjectReadResult read_object_file(std::span<const uint8_t> bytes, ObjectFile& file);

// Reads a library (0xCE) and every member object.
ObjectReadResult read_library_file(std::span<const uint8_t> bytes, LibraryFile& library);

// Reads the whole file at `path` ("/" and "\" both separate directories).
// Returns false when it cannot be opened or read; when it is no file (a
// directory, a device, a FIFO, a socket) `refused` gets its kind ("a device" ...).
bool read_file_bytes(const std::string& path, std::vector<uint8_t>& bytes, std::string* refused = nullptr);

// Fuzz target of the object reader: any bytes are read as an object or linked
// file and as a library without reading outside them; whatever is accepted and
// can be written again reads back as the same model.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/asm/object_reader.h"
#include "tools/asm/object_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::string error;
    std::vector<uint8_t> written;

    ObjectFile file;
    if (read_object_file(bytes, file) && write_object_bytes(file, written, error)) {
        ObjectFile again;
        if (!read_object_file(written, again) || !(again == file)) std::abort();
    }
    LibraryFile library;
    if (read_library_file(bytes, library) && write_library_bytes(library, written, error)) {
        LibraryFile again;
        if (!read_library_file(written, again) || !(again == library)) std::abort();
    }
    return 0;
}

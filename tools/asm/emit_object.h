// Building the object file model from the assembled sections, symbols and
// debug records, and writing it through the object format library.
#pragma once

#include <string>

#include "tools/asm/object_format.h"

// The object of the current source as the object format library models it.
// Returns false with `error` set when a record cannot be represented.
bool build_object_model(ObjectFile& file, std::string& error);
// Writes the object file beside its place; finish_object_file() puts it there.
// Reports "can't create %s" and returns false on failure.
bool write_object_file(const std::string& path);
// Puts the object written last in place when `keep` (the source's other
// outputs are whole), else drops it, so that a failed run leaves the object
// of an earlier run as it was. Reports "can't create %s" and returns false
// when it cannot be put in place.
bool finish_object_file(bool keep);

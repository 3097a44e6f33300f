// The S-record loader (slot 1): code from a Motorola S-record file, one data
// record at a time, and source files, lines and symbols from the pod maker's
// binary map file of the same base name beside it. Either file may be named.
#pragma once

#include <string>

namespace bdmpod::loaders {

void SRecordSetFormatName();
void SRecordMakeErrorText();
void SRecordReadNextRecord();
void SRecordOpen();
void SRecordClose();
void MapLoadDebugInfo();
void SRecordGetNameAndFilter(std::string& text);

// The signature the map file starts with.
extern const char kMapSignature[];

}  // namespace bdmpod::loaders

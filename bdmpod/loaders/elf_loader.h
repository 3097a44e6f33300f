// The ELF/DWARF 2.0 loader (slot 3): the loadable segments of a 32-bit
// big-endian ELF executable as records of at most 256 bytes, and its DWARF
// 2.0 sections into the debug-information store.
#pragma once

#include <string>

namespace bdmpod::loaders {

void ElfSetFormatName();
void ElfMakeErrorText();
void ElfReadNextRecord();
void ElfOpen();
void ElfClose();
void ElfLoadDebugInfo();
void ElfGetNameAndFilter(std::string& text);

}  // namespace bdmpod::loaders

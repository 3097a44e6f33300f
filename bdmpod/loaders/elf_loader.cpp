#include "bdmpod/loaders/elf_loader.h"

#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders {

// The reader of the file itself comes with the DWARF readers; until then an
// open reports the file as one this library cannot load.
void ElfSetFormatName() { SetFormatName("ELF/DWARF"); }
void ElfMakeErrorText()
{
    SetErrorText(GetLoadError() == 4 ? "ERROR - ELF file incompatible with target architecture." : "ERROR - Unknown");
}
void ElfReadNextRecord()
{
    SetLoadError(0);
    SetRecordLength(0);
}
void ElfOpen() { SetLoadError(4); }
void ElfClose() {}
void ElfLoadDebugInfo() { SetLoadError(0); }
void ElfGetNameAndFilter(std::string& text) { text = "ELF/DWARF(2.0) | *.elf;*.abs;*.bin;*.out;*.afx"; }

}  // namespace bdmpod::loaders

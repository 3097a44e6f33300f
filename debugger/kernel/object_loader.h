// The reader of the toolchain's object and linked files: every section
// with contents goes to the target in chunks, the section symbols and the
// symbol table go to the debugger symbols and the module list, and the
// debug records go to the debug record reader. The file's bytes stay open
// until the load driver has read the .debug section through them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/asm/object_format.h"

struct LoadedObjectFile {
    std::vector<uint8_t> bytes;
    ObjectFile model;
    uint32_t debugSectionOffset = 0;
    uint32_t debugSectionSize = 0;
    // The .debug section's data (empty without one).
    std::span<const uint8_t> debugSection() const;
};
// The object file of the load in progress, or null.
const LoadedObjectFile* OpenObjectFile();
void CloseObjectFile();

// 1 when every section with contents was loaded (or symbolsOnly is set);
// 0 after a read error, a failed section or a cancelled load.
int LoadObjectFile(std::vector<uint8_t> bytes, bool symbolsOnly);

// The paged address a section's bytes are written at.
uint32_t SectionTargetAddress(uint32_t physical, uint32_t logical);
// The chunk a section of that size is written in.
uint32_t LoadChunkSize(uint32_t size);
// Writes the bytes in chunks; 0 on a failed write or a cancelled load.
int LoadSectionContents(std::span<const uint8_t> data, uint32_t address);

// Clears what the previous load read: counters, loaded sections, the
// program's debugger symbols, section names and markers, the debug lists.
void ResetLoadTables();

// Big-endian numbers of the format.
uint32_t GetObjectLong(const uint8_t* bytes);
uint16_t GetObjectWord(const uint8_t* bytes);
// The page of a section's physical address, in bits 16-23.
inline uint32_t PageOfPhysical(uint32_t physical) { return (physical << 2) & 0xFF0000; }

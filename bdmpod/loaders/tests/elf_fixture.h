// A small writer of big-endian ELF32 executables for the ELF loader's tests:
// program headers with their bytes, and sections (a null section and the
// name table are added).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loader_test {

struct ElfSegment {
    uint32_t vaddr = 0;
    uint32_t paddr = 0;
    std::string bytes;
    uint32_t memsz_extra = 0;
    uint32_t type = 1;
};

struct ElfSection {
    std::string name;
    std::string bytes;
    uint32_t type = 1;
    uint32_t flags = 0;
    uint32_t addr = 0;
};

struct ElfImage {
    uint8_t elf_class = 1;
    uint8_t data = 2;
    uint16_t type = 2;
    std::vector<ElfSegment> segments;
    std::vector<ElfSection> sections;
    bool section_table = true;
    uint16_t shentsize = 40;
    int shstrndx = -1;        // -1: the name table's index
    uint32_t name_offset_extra = 0;  // added to the last section's name offset
};

std::string BuildElf(const ElfImage& image);

// Big-endian pieces.
std::string Be16(uint32_t v);
std::string Be32(uint32_t v);
std::string Uleb(uint64_t v);
std::string Sleb(int64_t v);

}  // namespace loader_test

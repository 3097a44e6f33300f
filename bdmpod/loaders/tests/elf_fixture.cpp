/*
 * Builds a 32-bit ELF file as a byte string from an ElfImage, with multi-byte header fields
 * big-endian whatever image.data holds. BuildElf lays out the file header, program headers,
 * segment bytes, section bytes and, if asked for, the section header table. It works out the
 * offsets before writing anything, so the output order must match that layout.
 */
#include "bdmpod/loaders/tests/elf_fixture.h"

namespace loader_test {

std::string Be16(uint32_t v)
{
    return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// Low seven bits go first, with 0x80 marking that more follow: 300 gives AC 02. Testing at the end
// lets zero still yield one byte.
std::string Uleb(uint64_t v)
{
    std::string s;
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        s += static_cast<char>(v != 0 ? b | 0x80 : b);
    } while (v != 0);
    return s;
}

std::string Sleb(int64_t v)
{
    std::string s;
    for (;;) {
        uint8_t b = v & 0x7F;
        v >>= 7;
        // Stops only once bit 0x40 of the last byte agrees with the sign, since a reader extends
        // from it: 64 needs C0 00, while -64 fits in 40.
        bool done = (v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40));
        s += static_cast<char>(done ? b : b | 0x80);
        if (done)
            return s;
    }
}

std::string BuildElf(const ElfImage& image)
{
    std::vector<ElfSection> sections;
    // The null section takes index 0, so the caller's sections count from 1.
    sections.push_back({"", "", 0});
    sections.insert(sections.end(), image.sections.begin(), image.sections.end());
    std::string names(1, '\0');
    std::vector<uint32_t> name_offsets;
    for (const ElfSection& s : sections) {
        name_offsets.push_back(s.name.empty() ? 0 : static_cast<uint32_t>(names.size()));
        if (!s.name.empty())
            names += s.name + '\0';
    }
    // The table's own name must be in `names` before the next push copies it as section content.
    name_offsets.push_back(static_cast<uint32_t>(names.size()));
    names += std::string(".shstrtab") + '\0';
    sections.push_back({".shstrtab", names, 3});
    // Shifts only the name offset of .shstrtab, leaving the string bytes as they are.
    name_offsets.back() += image.name_offset_extra;

    size_t phoff = 52;
    // Two segments, for example, put the first body byte at 52 + 64 = 116.
    size_t offset = phoff + 32 * image.segments.size();
    std::vector<uint32_t> segment_offsets;
    std::string body;
    for (const ElfSegment& s : image.segments) {
        segment_offsets.push_back(static_cast<uint32_t>(offset + body.size()));
        body += s.bytes;
    }
    std::vector<uint32_t> section_offsets;
    for (const ElfSection& s : sections) {
        section_offsets.push_back(static_cast<uint32_t>(offset + body.size()));
        body += s.bytes;
    }
    size_t shoff = offset + body.size();

    // Split because the hex escape would otherwise take in the E.
    std::string out = "\x7F" "ELF";
    out += static_cast<char>(image.elf_class);
    out += static_cast<char>(image.data);
    out += '\x01';
    out += std::string(9, '\0');
    out += Be16(image.type) + Be16(53) + Be32(1) + Be32(0x8000) + Be32(static_cast<uint32_t>(phoff));
    out += Be32(image.section_table ? static_cast<uint32_t>(shoff) : 0) + Be32(0) + Be16(52) + Be16(32);
    out += Be16(static_cast<uint32_t>(image.segments.size()));
    out += Be16(image.shentsize);
    out += Be16(image.section_table ? static_cast<uint32_t>(sections.size()) : 0);
    // A negative shstrndx selects the last section, .shstrtab.
    out += Be16(image.shstrndx >= 0 ? static_cast<uint32_t>(image.shstrndx)
                                    : static_cast<uint32_t>(sections.size() - 1));
    for (size_t i = 0; i < image.segments.size(); ++i) {
        const ElfSegment& s = image.segments[i];
        uint32_t size = static_cast<uint32_t>(s.bytes.size());
        out += Be32(s.type) + Be32(segment_offsets[i]) + Be32(s.vaddr) + Be32(s.paddr) + Be32(size) +
               Be32(size + s.memsz_extra) + Be32(7) + Be32(1);
    }
    out += body;
    if (image.section_table)
        for (size_t i = 0; i < sections.size(); ++i) {
            const ElfSection& s = sections[i];
            std::string entry = Be32(name_offsets[i]) + Be32(s.type) + Be32(s.flags) + Be32(s.addr) +
                                Be32(i == 0 ? 0 : section_offsets[i]) + Be32(static_cast<uint32_t>(s.bytes.size())) +
                                Be32(0) + Be32(0) + Be32(1) + Be32(0);
            // Entries never shrink below 40 bytes, even when the header announces a smaller
            // shentsize; larger sizes are zero-padded.
            entry.resize(image.shentsize < 40 ? 40 : image.shentsize, '\0');
            out += entry;
        }
    return out;
}

}  // namespace loader_test

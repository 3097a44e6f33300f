// Test helpers of the converter: a builder of the compiler's debug blob, a
// linked-file fixture around it, and a reader of the ELF file that comes out
// (sections by name, symbols, and the DWARF entries decoded through their
// abbreviations, as any DWARF 2 reader does).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/elfconv/converter.h"

namespace elfconv_test {

// ---------------------------------------------------------------- the debug blob

// One symbol record of a list: name, storage class, value, type code, type-info offset.
struct BlobSymbol {
    std::string name;
    uint8_t storage_class;
    uint32_t value;
    uint32_t type;
    uint32_t info = 0;
    uint32_t stack_home = 0;  // classes 5 and 22
};

class Blob {
public:
    explicit Blob(bool little_endian = false) : little_(little_endian) {}
    uint32_t here() const { return uint32_t(bytes_.size()); }
    uint32_t word(uint32_t v);            // target byte order
    uint32_t type_word(uint32_t v);       // least significant byte first
    uint32_t byte(uint8_t v);
    uint32_t text(const std::string& s);  // with its terminator
    void patch_word(uint32_t at, uint32_t v);
    // A name followed by its storage-class byte (and the stack home of classes 5 and 22).
    uint32_t symbol_name(const std::string& name, uint8_t storage_class, uint32_t stack_home = 0);
    // A symbol list: the names, then the 16-byte records and the empty record.
    uint32_t symbol_list(const std::vector<BlobSymbol>& symbols);
    // An aggregate record: name (0 for none), members, the terminating record with the size.
    uint32_t aggregate(const std::string& name, const std::vector<BlobSymbol>& members, uint32_t size);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    bool little_;
};

// One function of a unit.
struct BlobFunction {
    std::string name;
    uint8_t storage_class = 6;
    uint32_t return_type = 24;
    uint32_t return_info = 0;
    std::vector<BlobSymbol> symbols;
};

// Writes a file descriptor (at its returned offset) with the unit kind, the
// functions' scope records and the globals' scope record.
uint32_t write_unit(Blob& blob, const std::string& file, uint8_t kind, const std::vector<BlobFunction>& functions,
                    const std::vector<BlobSymbol>& globals);

// ---------------------------------------------------------------- linked files

// Hex words of bytes for the object builder's "data" statement.
std::string hex_bytes(const std::vector<uint8_t>& bytes);

// Bytes of a linked file described in the object builder's language.
std::vector<uint8_t> linked_file(const std::string& description);

ConversionResult convert(const std::string& description, ConverterOptions options = {});

// ---------------------------------------------------------------- the ELF file

struct ElfSection {
    std::string name;
    uint32_t type, flags, addr, offset, size, link, info, entsize;
    std::vector<uint8_t> bytes;
};

struct ElfSymbol {
    std::string name;
    uint32_t value;
    uint8_t info;
    uint16_t shndx;
};

struct DieValue {
    uint64_t number = 0;
    std::vector<uint8_t> block;
    std::string text;
};

struct Die {
    int depth;
    uint32_t offset;  // from the start of its unit
    uint16_t tag;
    std::map<uint16_t, DieValue> attributes;
    bool has(uint16_t a) const { return attributes.count(a) != 0; }
    const DieValue& at(uint16_t a) const { return attributes.at(a); }
    std::string name() const { return has(0x03) ? at(0x03).text : std::string(); }
};

class ElfView {
public:
    explicit ElfView(const std::vector<uint8_t>& elf);
    bool little() const { return little_; }
    uint32_t u32(size_t at) const;
    uint16_t u16(size_t at) const;
    const std::vector<ElfSection>& sections() const { return sections_; }
    const ElfSection* section(const std::string& name) const;
    std::vector<ElfSymbol> symbols() const;
    // Every entry of .debug_info in order (all units); abbreviation errors fail the test.
    std::vector<Die> dies() const;
    const std::vector<uint8_t>& bytes() const { return elf_; }

private:
    std::vector<uint8_t> elf_;
    bool little_;
    std::vector<ElfSection> sections_;
};

// The first entry with this tag and name.
const Die* find_die(const std::vector<Die>& dies, uint16_t tag, const std::string& name);

}  // namespace elfconv_test

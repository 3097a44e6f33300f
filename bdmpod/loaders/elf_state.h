// The ELF/DWARF loader's state, shared by its files: the open file and its
// header tables, the DWARF tables read at open (abbreviations, units and
// their entries), the location tables and the expression stack. One file and
// one set of tables at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdmpod/loaders/loader_file.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders::elf {

enum : uint8_t {
    kNoFile = 1,
    kBadHeader = 2,
    kNotExecutable = 3,
    kNotBigEndian = 5,
    kNoProgramHeaders = 6,
    kNot32Bit = 8,
    kNoLoadableSegments = 10,
    kNoDebugLine = 12,
    kRefusedFile = 13,
    kRefusedLine = 14,
    kUnitVersion = 18,
    kDwarfVersion1 = 19,
    kNoMemory = 20,
    kLineVersion = 21,
    kBadAbbreviations = 22,
    kLineLimit = 23,
    kBadDebugInfo = 24,
};

struct FileHeader {
    uint16_t e_type = 0, e_machine = 0;
    uint32_t e_version = 0, e_entry = 0, e_phoff = 0, e_shoff = 0, e_flags = 0;
    uint16_t e_ehsize = 0, e_phentsize = 0, e_phnum = 0, e_shentsize = 0, e_shnum = 0, e_shstrndx = 0;
};

struct ProgramHeader {
    uint32_t p_type = 0, p_offset = 0, p_vaddr = 0, p_paddr = 0, p_filesz = 0, p_memsz = 0, p_flags = 0, p_align = 0;
};

struct SectionHeader {
    uint32_t sh_name = 0, sh_type = 0, sh_flags = 0, sh_addr = 0, sh_offset = 0, sh_size = 0, sh_link = 0, sh_info = 0,
             sh_addralign = 0, sh_entsize = 0;
};

struct LoadSegment {
    int32_t header = 0;
    uint32_t address = 0;
};

struct Abbreviation {
    int32_t code = 0;
    uint16_t tag = 0;
    uint8_t children = 0;
    std::vector<uint16_t> names;
    std::vector<uint16_t> forms;
};

struct AbbreviationTable {
    int32_t offset = 0;
    std::unordered_map<int32_t, size_t> by_code;
    std::vector<Abbreviation> list;
};

// One debugging entry: its attribute values (least significant byte first,
// blocks and texts in file order) and the form each was read in.
struct Entry {
    int32_t offset = 0;
    int32_t code = 0;
    int32_t depth = 0;
    const Abbreviation* abbreviation = nullptr;
    std::vector<std::vector<uint8_t>> values;
    std::vector<uint16_t> forms;
};

struct Unit {
    uint32_t unit_length = 0;
    uint16_t version = 0;
    uint32_t abbreviation_offset = 0;
    int32_t offset = 0;
    uint8_t address_size = 0;
    std::unordered_map<int32_t, size_t> by_offset;
    uint32_t low = 0, high = 0;
    std::vector<Entry> entries;
};

constexpr size_t kLocationTableSize = 1001;

struct State {
    LoaderFile file;
    std::string file_name;
    bool file_open = false;
    FileHeader header;
    std::vector<ProgramHeader> programs;
    std::vector<SectionHeader> sections;
    std::vector<std::string> section_names;
    std::vector<size_t> allocated_sections;
    std::vector<LoadSegment> segments;
    uint32_t lowest_address = 0, highest_address = 0;
    bool has_sections = false;
    bool has_qzcrt0 = false;
    bool abbreviations_ready = false;
    bool entries_ready = false;
    uint32_t abbrev_offset = 0, abbrev_address = 0, abbrev_size = 0;
    uint32_t info_offset = 0;
    uint32_t str_start = 0, str_end = 0;
    // The program image's read cursor.
    size_t current_segment = 0;
    uint32_t bytes_remaining = 0;
    uint32_t current_address = 0;
    // DWARF tables.
    std::vector<AbbreviationTable> abbreviation_tables;
    std::vector<Unit> units;
    bool second_pass = false;
    std::vector<uint8_t> location_bytes;
    std::vector<LocationRange> locations;   // the current location list
    std::vector<LocationRange> frame_base;  // the enclosing function's frame base
    std::vector<int32_t> stack;
};

extern State state;

// Reads from the open file at its position; past the end they deliver 0.
uint8_t ReadU8();
uint16_t ReadU16();  // big-endian
uint32_t ReadU32();  // big-endian
uint64_t ReadULEB128(size_t* count = nullptr);
int64_t ReadSLEB128(size_t* count = nullptr);
// A zero-ended text; `keep` characters kept, all consumed (up to `end`).
std::string ReadText(int64_t end, size_t keep);

// The first section of that name, or -1.
int FindSection(const std::string& name);
uint32_t FindSectionBase(uint32_t address);

// Line programs into the store's files and lines.
void AnalyzeDebugLine(uint32_t start, uint32_t end);
// Abbreviations and units at open; the walk at debug load.
void ReadAbbreviationTables(uint32_t start, uint32_t end);
void ReadCompilationUnits(uint32_t start, uint32_t end);
std::string ReadProducerName();
void WalkDebugEntries();

// The entry's value of attribute `name`, and the form it was read in; null
// when the entry has none.
const std::vector<uint8_t>* AttributeValue(const Entry& e, uint16_t name, uint16_t* form = nullptr);
// A value's bytes as a little-endian number (its first four bytes).
uint32_t ValueNumber(const std::vector<uint8_t>& v);
bool IsConstantForm(uint16_t form);   // data1/2/4/8, sdata, udata
bool IsBlockForm(uint16_t form);      // block1/2/4, block
bool IsReferenceForm(uint16_t form);  // ref_addr .. ref_udata
// The entry's name, or the decimal text of its offset.
std::string EntryName(const Entry& e);
// A type reference made a .debug_info offset; 0 for none.
uint32_t TypeReference(const Unit& u, const Entry& e, uint16_t name = 73);
struct Found {
    Unit* unit = nullptr;
    Entry* entry = nullptr;
    size_t position = 0;
};
Found FindEntryByOffset(uint32_t offset);

// The interpreters of the walk: types in the second pass, units, functions
// and variables in the first. They move `position` past what they read.
void InterpretTypeEntry(Unit& u, size_t& position);
void InterpretSymbolEntry(Unit& u, size_t& position);
// Past the entry and, when it has children, its whole subtree.
void SkipDebugEntry(const Unit& u, size_t& position);

// Locations.
void EvaluateLocation(const Unit& u, const std::vector<uint8_t>& expression, uint32_t scope_start,
                      uint32_t scope_end);
void EvaluateLocationList(const Unit& u, uint32_t offset, uint32_t scope_start, uint32_t scope_end);
void FindFrameBase(Unit& u, size_t position);

// Frees every table of the loader.
void FreeTables();

}  // namespace bdmpod::loaders::elf

// The object file format shared by every reader and writer of the kit: the
// relocatable object (0xCC) written by the assembler, the linked file (0xCD)
// written by the linker and the library (0xCE) read by the linker.
//
// Every multi-byte number in a file is a 32-bit (or, in relocation flows,
// 16/24-bit) big-endian number. Offsets count from the first byte of the file
// (of the member object, inside a library).
//
// The in-memory model below holds a whole file: the header bytes, the sections
// with their data and decoded relocation flows, the symbol records, the module
// records of a linked file and the debug records. object_reader.h fills it from
// bytes after checking every count, offset, size and index; object_writer.h
// lays it out again and produces the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------- file kinds

constexpr uint8_t kObjectMagic = 0xCC;   // relocatable object
constexpr uint8_t kLinkedMagic = 0xCD;   // linked file
constexpr uint8_t kLibraryMagic = 0xCE;  // library

constexpr size_t kObjectHeaderSize = 28;
constexpr size_t kSectionEntrySize = 40;
constexpr size_t kSymbolHeadSize = 7;         // value, flags, section, name length
constexpr size_t kDebugHeadSize = 7;          // address, kind, section, text length
constexpr size_t kModuleSectionRecordSize = 24;
constexpr size_t kLibraryHeaderSize = 16;
constexpr size_t kSectionNameMax = 14;        // zero-padded name field of a section
constexpr size_t kRecordTextMax = 255;        // names and texts of symbol/debug records
constexpr size_t kSectionCountMax = 255;
constexpr unsigned kFlowIndexMax = 0xFFFF;    // two-byte index of a relocation code

// Processor numbers and types of the header.
constexpr uint8_t kProcessorHC12 = 1;     // the HC12 family
constexpr uint8_t kTypeHC12 = 5;          // HC12/HCS12 variants
constexpr uint8_t kTypeHCS12X = 7;        // HCS12X variants

// ---------------------------------------------------------------- bit values

// Byte 0 of a section entry.
enum SectionAttribute : uint8_t {
    SA_BSS = 0x01,    // no data stored; the size alone reserves space
    SA_HILO = 0x02,   // multi-byte values high byte first
    SA_EVEN = 0x04,   // placed at an even address
    SA_ZPAGE = 0x08,  // lies in the direct page
    SA_ABS = 0x10,    // absolute: addresses are final
    SA_BIT = 0x20,    // addresses count bits
    SA_LONG = 0x40,   // addressed with long (paged) addresses
    SA_CODE = 0x80,   // holds code
};

// Bits 4-7 of a section entry's name-length byte.
constexpr uint8_t kSectionInitMark = 0x80;    // linked file: initialisation image
constexpr uint8_t kNameLengthMask = 0x0F;
// Bit 7 of a module section record's name-length byte.
constexpr uint8_t kModuleSectionRemoved = 0x80;

// Byte 4 of a symbol record. A record with flags 0 in a linked file is a module record.
enum SymbolFlag : uint8_t {
    SF_DEFINED = 0x01,
    SF_REFERENCED = 0x02,
    SF_PUBLIC = 0x04,
    SF_ZPAGE = 0x08,
    SF_ABSOLUTE = 0x10,
    SF_BIT = 0x20,
    SF_LONG = 0x40,
    SF_CODE = 0x80,
};

// Byte 4 of a debug record, named by the directive that makes it.
enum DebugRecordKind : uint8_t {
    DK_CALL = 0,
    DK_ENTRY = 1,
    DK_TABLE = 2,
    DK_QUIT = 4,
    DK_LINE = 8,
    DK_ENDFN = 16,
    DK_START = 32,
    DK_FILE = 64,
    DK_STRING = 65,
    DK_STORE = 66,
    DK_OPT = 128,
};

// ---------------------------------------------------------------- tables

// One section attribute: its bit, the keyword of the section directive and the
// word the inspector prints.
struct SectionAttributeName {
    uint8_t bit;
    const char* keyword;
    const char* listing_word;
};
// The eight attributes in bit order.
std::span<const SectionAttributeName> section_attribute_names();

// One debug record kind and its word (the directive without ".d").
struct DebugKindName {
    uint8_t kind;
    const char* word;
};
std::span<const DebugKindName> debug_kind_names();
// The word of a kind, or "" for a kind the format does not know.
std::string_view debug_kind_word(uint8_t kind);

// ---------------------------------------------------------------- raw records

// The 28-byte header, as stored (words in host order once decoded).
struct ObjectHeader {
    uint8_t magic = kObjectMagic;
    uint8_t processor_number = kProcessorHC12;
    uint8_t processor_type = kTypeHC12;
    uint8_t section_count = 0;
    uint32_t symbol_count = 0;
    uint32_t symbol_offset = 0;
    uint32_t symbol_size = 0;
    uint32_t debug_count = 0;
    uint32_t debug_offset = 0;
    uint32_t debug_size = 0;

    bool operator==(const ObjectHeader&) const = default;
};

// The 40-byte section table entry, as stored.
struct SectionEntry {
    uint8_t attributes = 0;                  // SectionAttribute bits
    uint8_t name_length = 0;                 // bits 0-3 length, bit 7 "(init)" mark
    std::array<char, kSectionNameMax> name{};  // zero-padded
    uint32_t data_offset = 0;
    uint32_t data_size = 0;
    uint32_t flow_offset = 0;
    uint32_t flow_size = 0;
    uint32_t physical_address = 0;
    uint32_t logical_address = 0;

    bool operator==(const SectionEntry&) const = default;
};

// Byte-level conversion of the fixed-size records. decode_* read exactly the
// record size from `bytes` (the caller checks the size first).
ObjectHeader decode_object_header(std::span<const uint8_t, kObjectHeaderSize> bytes);
void encode_object_header(const ObjectHeader& header, std::span<uint8_t, kObjectHeaderSize> out);
SectionEntry decode_section_entry(std::span<const uint8_t, kSectionEntrySize> bytes);
void encode_section_entry(const SectionEntry& entry, std::span<uint8_t, kSectionEntrySize> out);

// ---------------------------------------------------------------- relocation flows

// Fields a relocation of each RelocationCode kind occupies, and the addend
// bytes that follow the index in the flow (high byte first).
struct RelocationKindInfo {
    uint8_t kind;
    uint8_t data_bytes;    // bytes of section data the field covers; 0 when not defined
    uint8_t addend_bytes;  // 0, 2 or 3; kind 15 carries its own bytes
    const char* field;
};
// Sixteen rows, indexed by kind.
std::span<const RelocationKindInfo> relocation_kinds();

// Kind 15 (extended) sub-codes.
enum RelocationExtended : uint8_t {
    RX_BANK_CHECK = 0,         // bank check against the base, offset 0
    RX_BANK_CHECK_OFFSET = 1,  // bank check with the 32-bit offset that follows
    RX_OFFSET5 = 16,           // 5-bit signed field in bits 0-4 of one byte
    RX_OFFSET9 = 17,           // 9-bit signed field: bit 8 in bit 0, then a byte
};
constexpr uint8_t kRelocationExtendedKind = 15;
// Data bytes a kind 15 sub-code patches (0 for checks and unknown sub-codes).
uint8_t extended_data_bytes(uint8_t sub_code);

// First byte of a relocation code: 0x80 | two-byte index 0x20 | pc-relative 0x10 | kind.
constexpr uint8_t kFlowRelocationBit = 0x80;
constexpr uint8_t kFlowWideIndexBit = 0x20;
constexpr uint8_t kFlowPcRelativeBit = 0x10;
constexpr uint8_t kFlowKindMask = 0x0F;
constexpr uint8_t kFlowLongSkipBit = 0x40;
constexpr unsigned kFlowShortSkipMax = 63;
constexpr unsigned kFlowLongSkipMax = 16383;

// One relocation of a flow.
struct FlowRelocation {
    uint32_t position = 0;        // data position it applies to (filled by the decoder;
                                  // make_relocation_flow lays out skips from it)
    uint8_t kind = 0;             // RelocationCode kind, 0-15
    bool pc_relative = false;
    bool wide_index = false;      // index written in two bytes (forced above 255)
    uint16_t index = 0;           // 0 absolute, 1..n section, above n symbol (index - n)
    uint32_t addend_high = 0;     // the addend bytes of the flow as a number
    uint8_t extended_code = 0;    // kind 15: sub-code
    uint32_t extended_offset = 0; // kind 15 with sub-code != 0: the 32-bit offset

    bool operator==(const FlowRelocation&) const = default;
};

// One code of a flow: a skip or a relocation. Skips are kept as written so a
// flow read and written again is byte-identical.
struct FlowCode {
    bool is_skip = false;
    uint16_t distance = 0;        // skip: bytes skipped
    bool long_skip = false;       // skip: written in the two-byte form
    FlowRelocation relocation;    // relocation code

    bool operator==(const FlowCode&) const = default;
};

struct RelocationFlow {
    std::vector<FlowCode> codes;

    bool operator==(const RelocationFlow&) const = default;
};

// ---------------------------------------------------------------- the model

// A section of an object or a linked file.
struct ObjectSection {
    uint8_t attributes = 0;       // SectionAttribute bits
    uint8_t name_marks = 0;       // bits 4-7 of the name-length byte (bit 7: "(init)")
    std::string name;             // at most 14 characters
    uint32_t physical_address = 0;
    uint32_t logical_address = 0;
    uint32_t reserved_size = 0;   // bss: the size reserved (no data stored)
    bool no_contents = false;     // linked file: non-bss section stored with data offset 0
    std::vector<uint8_t> data;    // data bytes (empty for bss)
    // Linked files: bytes stored right after the data and not counted in its
    // size (a code section's byte map on processor 7). The reader takes the
    // bytes between the end of the data and the next stored part.
    std::vector<uint8_t> trailer;
    RelocationFlow flow;          // relocatable objects only
    SectionEntry entry;           // the entry as read (the writer recomputes offsets)

    bool is_bss() const { return attributes & SA_BSS; }
    // Size of the section: reserved size of a bss section, else the data size.
    uint32_t size() const { return is_bss() ? reserved_size : uint32_t(data.size()); }

    // Equality ignores the entry as read.
    bool operator==(const ObjectSection& o) const {
        return attributes == o.attributes && name_marks == o.name_marks && name == o.name &&
               physical_address == o.physical_address && logical_address == o.logical_address &&
               reserved_size == o.reserved_size && no_contents == o.no_contents &&
               data == o.data && trailer == o.trailer && flow == o.flow;
    }
};

// A symbol record. `name` is without the blank that marks a weak definition.
struct SymbolRecord {
    uint32_t value = 0;
    uint8_t flags = 0;            // SymbolFlag bits
    uint8_t section = 0;          // 0 absolute/external, else 1-based section index
    bool weak = false;            // stored with a leading blank
    std::string name;

    bool operator==(const SymbolRecord&) const = default;
};

// Linked file: where one input section went.
struct ModuleSectionRecord {
    uint8_t segment = 0;          // 1-based output section number
    bool removed = false;         // removed by the reachability pass
    uint8_t name_marks = 0;       // bits 4-6 of the name-length byte, kept as read
    std::string name;             // at most 14 characters
    uint32_t physical_address = 0;
    uint32_t logical_address = 0;

    bool operator==(const ModuleSectionRecord&) const = default;
};

// Linked file: a symbol record with flags 0 at the head of the symbol table.
// Its value is the file offset of its section records, its section byte their
// count, its name the input's path (empty for the initialisation module).
struct ModuleRecord {
    std::string name;
    std::vector<ModuleSectionRecord> sections;
    uint32_t offset = 0;          // as read (the writer recomputes it)

    bool operator==(const ModuleRecord& o) const { return name == o.name && sections == o.sections; }
};

struct DebugRecord {
    uint32_t address = 0;
    uint8_t kind = 0;             // DebugRecordKind
    uint8_t section = 0;          // 0 none, else 1-based; not checked against the table
    std::string text;

    bool operator==(const DebugRecord&) const = default;
};

// A whole relocatable object (magic 0xCC) or linked file (0xCD).
struct ObjectFile {
    uint8_t magic = kObjectMagic;
    uint8_t processor_number = kProcessorHC12;
    uint8_t processor_type = kTypeHC12;
    std::vector<ObjectSection> sections;
    std::vector<ModuleRecord> modules;     // linked files only, before the symbols
    std::vector<SymbolRecord> symbols;
    std::vector<DebugRecord> debug_records;
    ObjectHeader header;                   // as read (the writer recomputes it)

    bool is_linked() const { return magic == kLinkedMagic; }
    // Relocation index of symbols[i]: section count + module count + i + 1.
    uint32_t symbol_index(size_t i) const {
        return uint32_t(sections.size() + modules.size() + i + 1);
    }

    // Equality ignores the header as read.
    bool operator==(const ObjectFile& o) const {
        return magic == o.magic && processor_number == o.processor_number &&
               processor_type == o.processor_type && sections == o.sections &&
               modules == o.modules && symbols == o.symbols && debug_records == o.debug_records;
    }
};

// A library (magic 0xCE): a directory of symbol names and the member objects.
struct LibraryDirectoryEntry {
    std::string symbol;           // a symbol the member defines
    size_t module = 0;            // index into LibraryFile::modules
    uint32_t offset = 0;          // as read: file offset of the member header

    bool operator==(const LibraryDirectoryEntry& o) const {
        return symbol == o.symbol && module == o.module;
    }
};

struct LibraryModule {
    std::string name;             // the member's name
    ObjectFile object;            // a relocatable object
    uint32_t header_offset = 0;   // as read: file offset of the member header
    uint32_t base_offset = 0;     // as read: file offset of the object's first byte

    bool operator==(const LibraryModule& o) const { return name == o.name && object == o.object; }
};

struct LibraryFile {
    uint8_t load_all = 0;         // non-zero: every member is loaded, in file order
    std::array<uint8_t, 2> unused{};
    std::vector<LibraryDirectoryEntry> directory;
    std::vector<LibraryModule> modules;

    bool operator==(const LibraryFile&) const = default;
};

// ---------------------------------------------------------------- helpers

// Index in `sections` of the first section named `name`, or -1.
int find_section(const ObjectFile& file, std::string_view name);
// True for ".debug" and ".info.".
bool is_debug_or_info_section(std::string_view name);
constexpr std::string_view kInfoSectionName = ".info.";
constexpr std::string_view kDebugSectionName = ".debug";
// Lines of an ".info." section (each ended by a NUL; a last line without one is kept).
std::vector<std::string> info_section_lines(std::span<const uint8_t> data);
// Appends `line` and its NUL to an ".info." section's data.
void append_info_line(std::vector<uint8_t>& data, std::string_view line);

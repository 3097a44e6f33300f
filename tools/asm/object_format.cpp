// Tables of the object file format and the fixed-size record codecs.
#include "tools/asm/object_format.h"

#include <algorithm>
#include <cstring>

#include "tools/common/be32.h"

namespace {

// Holds the name and size tables of the object format and converts its header and section records
// between raw bytes and structs. Each decoder has an encoder that mirrors it: single bytes are
// copied directly, and the 32-bit fields pass through an array of six words converted to or from
// big-endian order. The order of the fields in that array is the file layout, so both sides of a
// pair must change together. The last functions look up sections by name and handle the
// zero-terminated lines of the info section.
const SectionAttributeName kAttributeNames[] = {
    {SA_BSS, "bss", "bss"},       {SA_HILO, "hilo", "hilo"},
    {SA_EVEN, "even", "even"},    {SA_ZPAGE, "zpage", "zpage"},
    {SA_ABS, "abs", "absolute"},  {SA_BIT, "bit", "bit"},
    {SA_LONG, "long", "long"},    {SA_CODE, "code", "code"},
};

const DebugKindName kDebugKinds[] = {
    {DK_CALL, "call"}, {DK_ENTRY, "entry"}, {DK_TABLE, "table"},   {DK_QUIT, "quit"},
    {DK_LINE, "line"}, {DK_ENDFN, "endfn"}, {DK_START, "start"},   {DK_FILE, "file"},
    {DK_STRING, "string"}, {DK_STORE, "store"}, {DK_OPT, "opt"},
};

// Kinds 0-3 and 12 carry no addend bytes, 15 its own, other odd kinds 2 and
// other even kinds 3 (the data bytes hold the low part of the addend).
const RelocationKindInfo kRelocationKinds[] = {
    {0, 1, 0, "low byte of the value"},
    {1, 2, 0, "16-bit value"},
    {2, 4, 0, "32-bit value"},
    {3, 0, 0, "reserved"},
    {4, 1, 3, "high byte (bits 8-15) of the value"},
    {5, 0, 2, "reserved"},
    {6, 1, 3, "page number of the value, one byte"},
    {7, 2, 2, "page number of the value, 16 bits"},
    {8, 1, 3, "bit address, one byte"},
    {9, 2, 2, "bit address, two bytes"},
    {10, 1, 3, "physical address bits 16-23"},
    {11, 2, 2, "physical address bits 0-15"},
    {12, 4, 0, "32-bit physical address"},
    {13, 0, 2, "reserved"},
    {14, 0, 3, "reserved"},
    {15, 0, 0, "extended code"},
};

struct ExtendedRow {
    uint8_t sub_code;
    uint8_t data_bytes;
};
const ExtendedRow kExtendedCodes[] = {
    {RX_BANK_CHECK, 0}, {RX_BANK_CHECK_OFFSET, 0}, {RX_OFFSET5, 1}, {RX_OFFSET9, 2},
};

}  // namespace

std::span<const SectionAttributeName> section_attribute_names() { return kAttributeNames; }
std::span<const DebugKindName> debug_kind_names() { return kDebugKinds; }

// Gives an empty view for a kind that is not in the table.
std::string_view debug_kind_word(uint8_t kind) {
    for (const auto& row : kDebugKinds)
        if (row.kind == kind) return row.word;
    return {};
}

std::span<const RelocationKindInfo> relocation_kinds() { return kRelocationKinds; }

// Gives 0 for an unknown code too, so the result does not tell it from a listed code without data
// bytes.
uint8_t extended_data_bytes(uint8_t sub_code) {
    for (const auto& row : kExtendedCodes)
        if (row.sub_code == sub_code) return row.data_bytes;
    return 0;
}

// Bytes 0 to 3 are single fields and bytes 4 to 27 hold six big-endian words: 00 00 01 02 reads as
// 258. The span's fixed extent makes the caller supply a full header.
ObjectHeader decode_object_header(std::span<const uint8_t, kObjectHeaderSize> bytes) {
    ObjectHeader h;
    h.magic = bytes[0];
    h.processor_number = bytes[1];
    h.processor_type = bytes[2];
    h.section_count = bytes[3];
    uint32_t words[6];
    // Copying into an aligned array avoids reading words through a byte pointer that may be
    // misaligned.
    std::memcpy(words, bytes.data() + 4, sizeof words);
    decode_be32_words(words);
    h.symbol_count = words[0];
    h.symbol_offset = words[1];
    h.symbol_size = words[2];
    h.debug_count = words[3];
    h.debug_offset = words[4];
    h.debug_size = words[5];
    return h;
}

void encode_object_header(const ObjectHeader& h, std::span<uint8_t, kObjectHeaderSize> out) {
    out[0] = h.magic;
    out[1] = h.processor_number;
    out[2] = h.processor_type;
    out[3] = h.section_count;
    uint32_t words[6] = {h.symbol_count, h.symbol_offset, h.symbol_size,
                         h.debug_count,  h.debug_offset,  h.debug_size};
    // Converts the local array in place, so the caller's header is left unchanged.
    encode_be32_words(words);
    std::memcpy(out.data() + 4, words, sizeof words);
}

SectionEntry decode_section_entry(std::span<const uint8_t, kSectionEntrySize> bytes) {
    SectionEntry e;
    e.attributes = bytes[0];
    e.name_length = bytes[1];
    // Copies the whole name field whatever name_length says, so the bytes after the name also
    // survive decoding and encoding.
    std::memcpy(e.name.data(), bytes.data() + 2, kSectionNameMax);
    uint32_t words[6];
    std::memcpy(words, bytes.data() + 16, sizeof words);
    decode_be32_words(words);
    e.data_offset = words[0];
    e.data_size = words[1];
    e.flow_offset = words[2];
    e.flow_size = words[3];
    e.physical_address = words[4];
    e.logical_address = words[5];
    return e;
}

void encode_section_entry(const SectionEntry& e, std::span<uint8_t, kSectionEntrySize> out) {
    out[0] = e.attributes;
    out[1] = e.name_length;
    std::memcpy(out.data() + 2, e.name.data(), kSectionNameMax);
    uint32_t words[6] = {e.data_offset, e.data_size,        e.flow_offset,
                         e.flow_size,   e.physical_address, e.logical_address};
    encode_be32_words(words);
    std::memcpy(out.data() + 16, words, sizeof words);
}

// Returns the index of the first section with this name, or -1 when there is none.
int find_section(const ObjectFile& file, std::string_view name) {
    for (size_t i = 0; i < file.sections.size(); ++i)
        if (file.sections[i].name == name) return int(i);
    return -1;
}

bool is_debug_or_info_section(std::string_view name) {
    return name == kDebugSectionName || name == kInfoSectionName;
}

// Each zero byte ends a line, so the bytes a, 0, 0, b give three lines: a, an empty one and b.
std::vector<std::string> info_section_lines(std::span<const uint8_t> data) {
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t b : data) {
        if (b == 0) {
            lines.push_back(std::move(line));
            // A moved-from string has unspecified content; clearing it makes the next line start
            // empty.
            line.clear();
        } else {
            line += char(b);
        }
    }
    // Keeps a last line that lacks its zero byte. Data ending in a zero adds no extra empty line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Writes the form that info_section_lines reads. The line must not contain a zero byte, or it
// comes back as two; an empty line adds just the terminator.
void append_info_line(std::vector<uint8_t>& data, std::string_view line) {
    data.insert(data.end(), line.begin(), line.end());
    data.push_back(0);
}

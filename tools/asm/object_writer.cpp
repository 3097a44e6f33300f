// Laying out and encoding objects, linked files and libraries.
#include "tools/asm/object_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "platform/output_file.h"
#include "tools/asm/relocation_flow.h"
#include "tools/common/be32.h"
#include "tools/common/cmdfile.h"

namespace {

void put_word(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t b[4];
    store_be32(b, value);
    out.insert(out.end(), b, b + 4);
}

void put_text(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// A record head (value, two bytes, length) and its text.
bool put_counted_record(std::vector<uint8_t>& out, uint32_t value, uint8_t b4, uint8_t b5,
                        std::string_view prefix, std::string_view text) {
    // The prefix counts toward the length, so the space of a weak symbol takes one of the 255
    // bytes: a weak name of 255 characters is refused, one of 254 fits.
    size_t length = prefix.size() + text.size();
    // Checked before the first append, so a refused record adds nothing to `out`.
    if (length > kRecordTextMax) return false;
    put_word(out, value);
    out.push_back(b4);
    out.push_back(b5);
    out.push_back(uint8_t(length));
    put_text(out, prefix);
    put_text(out, text);
    return true;
}

// Section names are cut to the 14 bytes of the field, as both writers of the
// format do.
void set_padded_name(std::string_view name, uint8_t marks, uint8_t& length_byte,
                     std::array<char, kSectionNameMax>& field) {
    // The cut comes first because it bounds the copy below: a name of 20 characters becomes 14,
    // and both the memcpy and the length use the shortened view.
    name = name.substr(0, kSectionNameMax);
    field.fill(0);
    std::memcpy(field.data(), name.data(), name.size());
    // Only the bits of `marks` outside the length mask are kept; the length bits come from the cut
    // name, whatever length `marks` may still carry.
    length_byte = uint8_t((marks & ~kNameLengthMask) | name.size());
}

// `out` starts with the room for the header and section table, so its size is the file offset of
// the next byte appended.
uint32_t position(const std::vector<uint8_t>& out) { return uint32_t(out.size()); }

}  // namespace

// Builds the file in a local buffer: room for the header and section table first, then the
// contents in file order while their offsets are collected, and finally the header and table
// written into that room. `bytes` is cleared at the start and receives the buffer only on success,
// so every failure return leaves it empty.
bool write_object_bytes(const ObjectFile& file, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    const bool linked = file.is_linked();
    if (file.magic != kObjectMagic && !linked) {
        error = "kind byte " + std::to_string(file.magic) + " is not an object or linked file";
        return false;
    }
    if (file.sections.size() > kSectionCountMax) {
        error = "too many sections";
        return false;
    }
    // This room must be sized before anything is appended, since every offset taken with
    // position() counts from the start of it.
    std::vector<uint8_t> out(kObjectHeaderSize + file.sections.size() * kSectionEntrySize);
    std::vector<SectionEntry> entries(file.sections.size());

    // Linked file: module section records right after the section table.
    std::vector<uint32_t> module_offsets;
    if (linked) {
        for (const ModuleRecord& m : file.modules) {
            // Kept for the module's own record further down, whose value is the offset of its
            // first section record.
            module_offsets.push_back(position(out));
            // The count goes into a single byte of the module record; 256 would be stored as 0.
            if (m.sections.size() > 255) {
                error = "module \"" + m.name + "\" has too many sections";
                return false;
            }
            for (const ModuleSectionRecord& r : m.sections) {
                SectionEntry packed;  // reuses the name packing
                set_padded_name(r.name, r.name_marks, packed.name_length, packed.name);
                // Set after set_padded_name, which assigns the whole length byte and would
                // overwrite a mark set earlier.
                if (r.removed) packed.name_length |= kModuleSectionRemoved;
                // Each module section record takes 24 bytes: segment, length byte, 14 name bytes
                // and two addresses of 4 bytes.
                out.push_back(r.segment);
                out.push_back(packed.name_length);
                out.insert(out.end(), packed.name.begin(), packed.name.end());
                put_word(out, r.physical_address);
                put_word(out, r.logical_address);
            }
        }
    } else if (!file.modules.empty()) {
        // Without this refusal the loop over module records would index `module_offsets`, which is
        // filled for linked files only.
        error = "module records belong to linked files";
        return false;
    }

    for (size_t i = 0; i < file.sections.size(); ++i) {
        const ObjectSection& s = file.sections[i];
        SectionEntry& e = entries[i];
        e.attributes = s.attributes;
        set_padded_name(s.name, s.name_marks, e.name_length, e.name);
        e.physical_address = s.physical_address;
        e.logical_address = s.logical_address;
        if (s.is_bss()) {
            // The table entry carries the size to reserve although no bytes are stored; the
            // entry's offsets are left as they were initialised.
            e.data_size = s.reserved_size;
            if (!s.flow.codes.empty() || !s.data.empty()) {
                error = "bss section \"" + s.name + "\" with data or relocations";
                return false;
            }
            continue;
        }
        if (s.no_contents) {
            if (!s.data.empty() || !s.flow.codes.empty()) {
                error = "section \"" + s.name + "\" without contents has data";
                return false;
            }
            continue;
        }
        // Trailing bytes are written straight after the data, so they are accepted only where
        // there is data for them to follow.
        if (!s.trailer.empty() && (!linked || s.data.empty())) {
            error = "section \"" + s.name + "\": trailing bytes belong to the data of a linked file";
            return false;
        }
        e.data_offset = position(out);
        // The size leaves out the trailer: with 100 bytes of data and 4 trailing bytes the entry
        // says 100, while the next part starts 104 bytes after `data_offset`.
        e.data_size = uint32_t(s.data.size());
        out.insert(out.end(), s.data.begin(), s.data.end());
        out.insert(out.end(), s.trailer.begin(), s.trailer.end());
        if (linked) {
            if (!s.flow.codes.empty()) {
                error = "section \"" + s.name + "\" of a linked file has relocations";
                return false;
            }
            continue;
        }
        e.flow_offset = position(out);
        // The encoder appends directly to `out` and may fail halfway through a flow; the partial
        // codes go away with the local buffer.
        if (!encode_relocation_flow(s.flow, out, error)) {
            error = "section \"" + s.name + "\": " + error;
            return false;
        }
        e.flow_size = position(out) - e.flow_offset;
    }

    ObjectHeader h;
    h.magic = file.magic;
    h.processor_number = file.processor_number;
    h.processor_type = file.processor_type;
    h.section_count = uint8_t(file.sections.size());
    // Taken before the module records because they share the symbol table: they come first in it
    // and are included in its count and size.
    h.symbol_offset = position(out);
    for (size_t i = 0; i < file.modules.size(); ++i) {
        const ModuleRecord& m = file.modules[i];
        // A module record has the shape of a symbol record with 0 in the flags byte. Its value is
        // the offset of the module's section records and its last byte their number.
        if (!put_counted_record(out, module_offsets[i], 0, uint8_t(m.sections.size()), {}, m.name)) {
            error = "module name \"" + m.name + "\" longer than 255";
            return false;
        }
    }
    for (const SymbolRecord& s : file.symbols) {
        // In a linked file the flags byte is what tells a symbol from a module record, so 0 is
        // reserved for modules.
        if (linked && s.flags == 0) {
            error = "symbol \"" + s.name + "\" with flags 0 would read as a module record";
            return false;
        }
        // Section numbers start at 1 here, and 0 is accepted as well: with 3 sections, 0 to 3 pass
        // and 4 is refused.
        if (s.section > file.sections.size()) {
            error = "symbol \"" + s.name + "\" of a section outside the table";
            return false;
        }
        if (!put_counted_record(out, s.value, s.flags, s.section, s.weak ? " " : "", s.name)) {
            error = "symbol name \"" + s.name + "\" longer than 255";
            return false;
        }
    }
    h.symbol_count = uint32_t(file.modules.size() + file.symbols.size());
    h.symbol_size = position(out) - h.symbol_offset;
    h.debug_offset = position(out);
    for (const DebugRecord& d : file.debug_records) {
        if (!put_counted_record(out, d.address, d.kind, d.section, {}, d.text)) {
            error = "debug text longer than 255";
            return false;
        }
    }
    h.debug_count = uint32_t(file.debug_records.size());
    h.debug_size = position(out) - h.debug_offset;

    // Encoded last, when all counts, offsets and sizes are known; this overwrites the reserved
    // bytes and leaves the length of `out` unchanged.
    encode_object_header(h, std::span(out).first<kObjectHeaderSize>());
    for (size_t i = 0; i < entries.size(); ++i)
        encode_section_entry(entries[i], std::span(out)
                                             .subspan(kObjectHeaderSize + i * kSectionEntrySize)
                                             .first<kSectionEntrySize>());
    bytes = std::move(out);
    return true;
}

// The directory precedes the members but holds their offsets, so the work goes in stages: encode
// every member to learn its size, add up the directory, compute where each member header falls,
// and only then write it all in that order. As with objects, `bytes` stays empty on failure.
bool write_library_bytes(const LibraryFile& library, std::vector<uint8_t>& bytes,
                         std::string& error) {
    bytes.clear();
    std::vector<std::vector<uint8_t>> members(library.modules.size());
    for (size_t i = 0; i < library.modules.size(); ++i) {
        const LibraryModule& m = library.modules[i];
        // Checked here because write_object_bytes would also accept a linked file.
        if (m.object.magic != kObjectMagic) {
            error = "library member \"" + m.name + "\" is not a relocatable object";
            return false;
        }
        if (m.name.size() > kRecordTextMax) {
            error = "library member name \"" + m.name + "\" longer than 255";
            return false;
        }
        if (!write_object_bytes(m.object, members[i], error)) {
            error = "library member \"" + m.name + "\": " + error;
            return false;
        }
    }
    uint32_t directory_size = 0;
    for (const LibraryDirectoryEntry& e : library.directory) {
        // The module index is checked now because it is used unchecked for `header_at` when the
        // directory is written.
        if (e.symbol.size() > kRecordTextMax || e.module >= library.modules.size()) {
            error = "library directory entry \"" + e.symbol + "\" is not valid";
            return false;
        }
        // An entry is a 4-byte offset, a length byte and the name, so the symbol "start" takes 10
        // bytes.
        directory_size += uint32_t(5 + e.symbol.size());
    }
    std::vector<uint32_t> header_at(members.size());
    // The first member follows the directory. The bytes written ahead of the directory below must
    // add up to kLibraryHeaderSize, or every offset in it would be wrong.
    uint32_t at = uint32_t(kLibraryHeaderSize) + directory_size;
    for (size_t i = 0; i < members.size(); ++i) {
        header_at[i] = at;
        // The 5 bytes are the member's size word and its name length byte: a member "io" with an
        // object of 100 bytes moves `at` by 107.
        at += uint32_t(5 + library.modules[i].name.size() + members[i].size());
    }

    std::vector<uint8_t> out;
    out.push_back(kLibraryMagic);
    out.push_back(library.load_all);
    out.insert(out.end(), library.unused.begin(), library.unused.end());
    put_word(out, uint32_t(library.modules.size()));
    put_word(out, uint32_t(library.directory.size()));
    put_word(out, directory_size);
    for (const LibraryDirectoryEntry& e : library.directory) {
        // Points at the member's header, that is, at its size word and not at the object behind
        // the name. Several symbols of one member share the same offset.
        put_word(out, header_at[e.module]);
        out.push_back(uint8_t(e.symbol.size()));
        put_text(out, e.symbol);
    }
    // Must write the same parts in the same order as the loop that filled `header_at`.
    for (size_t i = 0; i < members.size(); ++i) {
        put_word(out, uint32_t(members[i].size()));
        out.push_back(uint8_t(library.modules[i].name.size()));
        put_text(out, library.modules[i].name);
        out.insert(out.end(), members[i].begin(), members[i].end());
    }
    bytes = std::move(out);
    return true;
}

bool write_file_bytes(const std::string& path, std::span<const uint8_t> bytes) {
    return write_output_bytes(native_path(path), bytes);
}

// Reading objects, linked files and libraries with every bound checked.
#include "tools/asm/object_reader.h"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/file_check.h"
#include "tools/asm/relocation_flow.h"
#include "tools/common/be32.h"
#include "tools/common/cmdfile.h"

namespace {

// A region [begin, end) of the file that records are read from in order.
struct RecordCursor {
    // Positions are 64-bit so that the sum of a 32-bit offset and a 32-bit size can't wrap. Each
    // user checks its range against the file before building a cursor, so staying below `end` also
    // means staying inside `file`.
    std::span<const uint8_t> file;
    uint64_t at = 0;
    uint64_t end = 0;

    // The order of the tests matters: the difference is unsigned, so an `at` beyond `end` would
    // turn it into a huge number.
    bool has(uint64_t n) const { return at <= end && end - at >= n; }
};

ObjectReadResult bad_format(std::string detail) {
    ObjectReadResult r;
    r.status = ObjectReadStatus::bad_format;
    r.detail = std::move(detail);
    return r;
}

// True when [offset, offset + size) lies inside a file of `file_size` bytes.
bool inside(uint64_t offset, uint64_t size, size_t file_size) {
    // Subtracting instead of adding rules out overflow. In a 100-byte file, offset 90 with size 20
    // fails because 20 > 10, while offset 100 with size 0 passes, so an empty table may sit at the
    // very end.
    return offset <= file_size && size <= file_size - offset;
}

// Reads one record head (value, byte, byte, length) and its text.
bool read_counted_record(RecordCursor& in, uint32_t& value, uint8_t& b4, uint8_t& b5,
                         std::string& text) {
    // Symbol and debug records share this 7-byte head, so one size serves both. On failure the
    // outputs and the cursor may already have changed; callers give up at once.
    if (!in.has(kSymbolHeadSize)) return false;
    const uint8_t* p = in.file.data() + in.at;
    value = load_be32(p);
    b4 = p[4];
    b5 = p[5];
    uint8_t length = p[6];
    in.at += kSymbolHeadSize;
    if (!in.has(length)) return false;
    text.assign(reinterpret_cast<const char*>(in.file.data() + in.at), length);
    in.at += length;
    return true;
}

// The zero-padded name of a section entry or module section record.
bool take_padded_name(const uint8_t* field, uint8_t length_byte, std::string& name) {
    // Four bits can say 15 but the field holds 14 bytes, so 15 is the one length refused. A length
    // byte of 0x85 means five characters plus the mark in bit 7, which the caller extracts itself.
    unsigned length = length_byte & kNameLengthMask;
    if (length > kSectionNameMax) return false;
    name.assign(reinterpret_cast<const char*>(field), length);
    return true;
}

// Bytes a linked file stores after a section's data up to the next stored
// part: another section's data, the end of another section's data, the
// symbols, the debug records or the end of the file. No boundary lies inside
// a trailer, so trailers never overlap each other and all of them together
// take at most the file's size, however the sections are laid out; two
// sections whose data end at the same place get none.
void take_trailers(std::span<const uint8_t> bytes, ObjectFile& file) {
    // The two table offsets have not been checked yet at this point. One beyond the file has no
    // effect because the search starts from the file size, and one before the section's end is
    // passed over.
    std::vector<uint64_t> bounds = {bytes.size(), file.header.symbol_offset, file.header.debug_offset};
    for (const ObjectSection& s : file.sections) {
        if (s.entry.data_offset == 0 || s.is_bss()) continue;
        bounds.push_back(s.entry.data_offset);
    }
    for (size_t i = 0; i < file.sections.size(); ++i) {
        ObjectSection& s = file.sections[i];
        if (s.data.empty()) continue;
        // read_sections has already proved that this end lies inside the file, so `next` can't
        // fall below it and the copied range is valid. With data at 100 of size 20, another
        // section's data at 128 and symbols at 200, the trailer is the 8 bytes from 120 to 127.
        uint64_t end = uint64_t(s.entry.data_offset) + s.entry.data_size;
        uint64_t next = bytes.size();
        for (uint64_t b : bounds)
            if (b >= end && b < next) next = b;
        // The ends of other sections matter when data ranges overlap. With A at 100-120 and B at
        // 110-130, B's start is no bound for A, so without B's end at 130 both would claim the
        // bytes after it.
        for (size_t j = 0; j < file.sections.size(); ++j) {
            const ObjectSection& o = file.sections[j];
            if (j == i || o.data.empty()) continue;
            uint64_t other_end = uint64_t(o.entry.data_offset) + o.entry.data_size;
            if (other_end >= end && other_end < next) next = other_end;
        }
        s.trailer.assign(bytes.begin() + long(end), bytes.begin() + long(next));
    }
}

ObjectReadResult read_sections(std::span<const uint8_t> bytes, ObjectFile& file) {
    const ObjectHeader& h = file.header;
    // Highest index a relocation may name: sections come first, then the records of the symbol
    // table, so 3 sections and 10 symbols give 13. The sum is 64-bit because the symbol count
    // alone can fill 32 bits.
    uint64_t max_index = uint64_t(h.section_count) + h.symbol_count;
    for (unsigned i = 0; i < h.section_count; ++i) {
        // The caller has checked that the whole section table is present; the subspan below relies
        // on it.
        size_t at = kObjectHeaderSize + i * kSectionEntrySize;
        ObjectSection s;
        s.entry = decode_section_entry(bytes.subspan(at).first<kSectionEntrySize>());
        const SectionEntry& e = s.entry;
        std::string where = "section " + std::to_string(i + 1);
        if (!take_padded_name(bytes.data() + at + 2, e.name_length, s.name))
            return bad_format(where + ": name length above 14");
        s.attributes = e.attributes;
        s.name_marks = e.name_length & ~kNameLengthMask;
        s.physical_address = e.physical_address;
        s.logical_address = e.logical_address;
        uint32_t limit = e.data_size;
        // A bss section stores nothing, so its offset is not looked at and its size is not limited
        // by the file.
        if (s.is_bss()) {
            s.reserved_size = e.data_size;
        } else if (e.data_offset == 0) {
            // Offset 0 is the header itself, so it can only stand for "nothing stored" and must
            // come with size 0.
            if (e.data_size != 0) return bad_format(where + ": data at offset 0");
            s.no_contents = true;
        } else {
            if (!inside(e.data_offset, e.data_size, bytes.size()))
                return bad_format(where + ": data outside the file");
            auto data = bytes.subspan(e.data_offset, e.data_size);
            s.data.assign(data.begin(), data.end());
        }
        if (e.flow_size != 0) {
            if (s.is_bss()) return bad_format(where + ": relocation flow of a bss section");
            if (!inside(e.flow_offset, e.flow_size, bytes.size()))
                return bad_format(where + ": relocation flow outside the file");
            FlowLimits limits;
            limits.data_size = s.no_contents ? 0 : limit;
            // A flow writes an index in at most two bytes, hence the cap: 2 sections and 70000
            // symbols give 70002, which becomes 65535.
            limits.max_index = uint32_t(std::min<uint64_t>(max_index, kFlowIndexMax));
            std::string error;
            if (!decode_relocation_flow(bytes.subspan(e.flow_offset, e.flow_size), limits, s.flow,
                                        error))
                return bad_format(where + ": " + error);
        }
        // Sections are appended in table order, which the 1-based section numbers of symbols and
        // module records depend on.
        file.sections.push_back(std::move(s));
    }
    return {};
}

ObjectReadResult read_module_sections(std::span<const uint8_t> bytes, ObjectFile& file,
                                      ModuleRecord& module, uint8_t count) {
    uint64_t size = uint64_t(count) * kModuleSectionRecordSize;
    // The offset is checked even when the count is 0, so a module without sections still needs an
    // offset within the file.
    if (!inside(module.offset, size, bytes.size()))
        return bad_format("module records of \"" + module.name + "\" outside the file");
    for (unsigned i = 0; i < count; ++i) {
        // Record layout: segment byte, name-length byte, 14 name bytes, then the physical address
        // at 16 and the logical address at 20, 24 bytes in all.
        const uint8_t* p = bytes.data() + module.offset + i * kModuleSectionRecordSize;
        ModuleSectionRecord m;
        m.segment = p[0];
        if (!take_padded_name(p + 2, p[1], m.name))
            return bad_format("module section name length above 14");
        if (m.segment > file.sections.size())
            return bad_format("module section of segment " + std::to_string(m.segment) +
                              " outside the section table");
        // The top bit is split off as the removal flag and only bits 4-6 stay as marks: 0xA6 gives
        // removed, marks 0x20 and a name of six characters.
        m.removed = p[1] & kModuleSectionRemoved;
        m.name_marks = p[1] & 0x70;
        m.physical_address = load_be32(p + 16);
        m.logical_address = load_be32(p + 20);
        module.sections.push_back(std::move(m));
    }
    return {};
}

// Must run after read_sections, since section and segment numbers are checked against the finished
// section list.
ObjectReadResult read_symbols(std::span<const uint8_t> bytes, ObjectFile& file) {
    const ObjectHeader& h = file.header;
    if (!inside(h.symbol_offset, h.symbol_size, bytes.size()))
        return bad_format("symbol table outside the file");
    RecordCursor in{bytes, h.symbol_offset, uint64_t(h.symbol_offset) + h.symbol_size};
    bool heading = file.is_linked();
    // Each record takes at least 7 bytes of the table, so an exaggerated count ends at the first
    // record that doesn't fit instead of running on.
    for (uint32_t i = 0; i < h.symbol_count; ++i) {
        SymbolRecord s;
        if (!read_counted_record(in, s.value, s.flags, s.section, s.name))
            return bad_format("symbol " + std::to_string(i + 1) + " outside the symbol table");
        // In a module record the section byte is a count, not a section number, so this branch
        // leaves before the range check below.
        if (heading && s.flags == 0) {
            ModuleRecord m;
            m.name = std::move(s.name);
            m.offset = s.value;
            if (auto r = read_module_sections(bytes, file, m, s.section); !r) return r;
            file.modules.push_back(std::move(m));
            continue;
        }
        // The first record with non-zero flags closes the module list for good; a later record
        // with flags 0 is kept as an ordinary symbol.
        heading = false;
        if (s.section > file.sections.size())
            return bad_format("symbol " + std::to_string(i + 1) + " of section " +
                              std::to_string(s.section) + " outside the section table");
        // Only one blank is taken off: " foo" becomes a weak "foo", while a second blank would
        // remain part of the name.
        if (!s.name.empty() && s.name[0] == ' ') {
            s.weak = true;
            s.name.erase(0, 1);
        }
        file.symbols.push_back(std::move(s));
    }
    // The records must fill the table exactly, so bytes left over after the last one are an error
    // too, even when the count is 0.
    if (in.at != in.end) return bad_format("symbol size does not match the records");
    return {};
}

ObjectReadResult read_debug_records(std::span<const uint8_t> bytes, ObjectFile& file) {
    const ObjectHeader& h = file.header;
    if (!inside(h.debug_offset, h.debug_size, bytes.size()))
        return bad_format("debug records outside the file");
    RecordCursor in{bytes, h.debug_offset, uint64_t(h.debug_offset) + h.debug_size};
    // The kind byte is stored as found, including values that DebugRecordKind doesn't list.
    for (uint32_t i = 0; i < h.debug_count; ++i) {
        DebugRecord d;
        if (!read_counted_record(in, d.address, d.kind, d.section, d.text))
            return bad_format("debug record " + std::to_string(i + 1) +
                              " outside the debug table");
        file.debug_records.push_back(std::move(d));
    }
    if (in.at != in.end) return bad_format("debug size does not match the records");
    return {};
}

}  // namespace

// Offsets are taken relative to `bytes`, which lets read_library_file pass in just a member's
// part. After a failure `file` holds whatever was decoded up to that point.
ObjectReadResult read_object_file(std::span<const uint8_t> bytes, ObjectFile& file) {
    file = ObjectFile{};
    ObjectReadResult r;
    if (bytes.size() < kObjectHeaderSize) {
        r.status = ObjectReadStatus::short_file;
        r.wanted = kObjectHeaderSize;
        r.detail = "file shorter than the header";
        return r;
    }
    file.header = decode_object_header(bytes.first<kObjectHeaderSize>());
    const ObjectHeader& h = file.header;
    if (h.magic != kObjectMagic && h.magic != kLinkedMagic) {
        r.status = ObjectReadStatus::bad_magic;
        r.detail = "kind byte " + std::to_string(h.magic);
        return r;
    }
    // is_linked() looks at this copy and not at the header, so it has to be set before the trailer
    // and symbol steps.
    file.magic = h.magic;
    file.processor_number = h.processor_number;
    file.processor_type = h.processor_type;
    size_t table = size_t(h.section_count) * kSectionEntrySize;
    if (bytes.size() - kObjectHeaderSize < table) {
        r.status = ObjectReadStatus::short_file;
        // Counts the table alone, without the header: 120 for three sections.
        r.wanted = table;
        r.detail = "file ends inside the section table";
        return r;
    }
    if (r = read_sections(bytes, file); !r) return r;
    // Needs the data of all sections in place, because each trailer is bounded by the other
    // sections.
    if (file.is_linked()) take_trailers(bytes, file);
    if (r = read_symbols(bytes, file); !r) return r;
    if (r = read_debug_records(bytes, file); !r) return r;
    return r;
}

ObjectReadResult read_library_file(std::span<const uint8_t> bytes, LibraryFile& library) {
    library = LibraryFile{};
    ObjectReadResult r;
    if (bytes.size() < kLibraryHeaderSize) {
        r.status = ObjectReadStatus::short_file;
        r.wanted = kLibraryHeaderSize;
        r.detail = "file shorter than the library header";
        return r;
    }
    if (bytes[0] != kLibraryMagic) {
        r.status = ObjectReadStatus::bad_magic;
        r.detail = "kind byte " + std::to_string(bytes[0]);
        return r;
    }
    library.load_all = bytes[1];
    library.unused = {bytes[2], bytes[3]};
    uint32_t module_count = load_be32(bytes.data() + 4);
    uint32_t entry_count = load_be32(bytes.data() + 8);
    uint32_t directory_size = load_be32(bytes.data() + 12);
    if (!inside(kLibraryHeaderSize, directory_size, bytes.size()))
        return bad_format("library directory outside the file");

    // Members first, so directory offsets can be matched to them.
    uint64_t at = kLibraryHeaderSize + uint64_t(directory_size);
    // A member is a 4-byte object size, a name-length byte, the name and the object, with the next
    // member following directly. A header at 200 with a 6-character name and a 300-byte object
    // puts the object at 211 and the next header at 511.
    for (uint32_t i = 0; i < module_count; ++i) {
        std::string where = "library member " + std::to_string(i + 1);
        if (!inside(at, 5, bytes.size())) return bad_format(where + ": header outside the file");
        LibraryModule m;
        m.header_offset = uint32_t(at);
        uint32_t size = load_be32(bytes.data() + at);
        uint8_t length = bytes[at + 4];
        if (!inside(at + 5, length, bytes.size()))
            return bad_format(where + ": name outside the file");
        m.name.assign(reinterpret_cast<const char*>(bytes.data() + at + 5), length);
        uint64_t base = at + 5 + length;
        if (!inside(base, size, bytes.size())) return bad_format(where + ": object outside the file");
        m.base_offset = uint32_t(base);
        // Whatever way the member fails, the result becomes bad_format and keeps only the member's
        // detail text. A linked file reads successfully here, so its magic is refused separately.
        ObjectReadResult member = read_object_file(bytes.subspan(base, size), m.object);
        if (!member || m.object.magic != kObjectMagic)
            return bad_format(where + " \"" + m.name + "\": " +
                              (member ? std::string("not a relocatable object") : member.detail));
        library.modules.push_back(std::move(m));
        at = base + size;
    }

    // Header offsets are distinct, since each member advances by at least 5 bytes, so no emplace
    // is dropped.
    std::unordered_map<uint32_t, size_t> member_at;
    for (size_t m = 0; m < library.modules.size(); ++m)
        member_at.emplace(library.modules[m].header_offset, m);
    // Second pass, over the directory this time: each entry is a 4-byte member offset, a
    // name-length byte and the name.
    RecordCursor in{bytes, kLibraryHeaderSize, kLibraryHeaderSize + uint64_t(directory_size)};
    for (uint32_t i = 0; i < entry_count; ++i) {
        std::string where = "library directory entry " + std::to_string(i + 1);
        if (!in.has(5)) return bad_format(where + ": outside the directory");
        LibraryDirectoryEntry e;
        e.offset = load_be32(bytes.data() + in.at);
        uint8_t length = bytes[in.at + 4];
        in.at += 5;
        if (!in.has(length)) return bad_format(where + ": name outside the directory");
        e.symbol.assign(reinterpret_cast<const char*>(bytes.data() + in.at), length);
        in.at += length;
        auto member = member_at.find(e.offset);
        // The offset must hit the start of a member header exactly; the position of the object
        // behind it doesn't count. Several entries may lead to the same member.
        if (member == member_at.end()) return bad_format(where + ": offset names no member");
        e.module = member->second;
        library.directory.push_back(std::move(e));
    }
    if (in.at != in.end) return bad_format("library directory size does not match the entries");
    return r;
}

bool read_file_bytes(const std::string& path, std::vector<uint8_t>& bytes, std::string* refused) {
    bytes.clear();
    // A device, FIFO or directory is no object file (reading a device would
    // not end, a FIFO would be waited on); a file is read within the bound below.
    std::string kind;
    std::FILE* in = open_input_file(native_path(path), kind);
    // Handed over before the result is tested, so the caller gets the text on failure as well.
    if (refused) *refused = kind;
    if (!in) {
        // A refused kind of file is reported as EINVAL; with no kind given, errno stays as the
        // failed open left it.
        if (!kind.empty()) errno = EINVAL;
        return false;
    }
    constexpr size_t limit = 256u << 20;  // far beyond any object of these chips
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) {
        // Tested before appending, so the buffer never grows past 256 MiB; a file of exactly that
        // size is still accepted.
        if (bytes.size() + n > limit) {
            std::fclose(in);
            bytes.clear();
            errno = EFBIG;
            return false;
        }
        bytes.insert(bytes.end(), block, block + n);
    }
    // fread returns 0 both at the end and on an error, and only the stream can tell which, so it
    // is asked before being closed. After a read error `bytes` keeps the part already read.
    bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

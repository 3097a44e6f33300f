// Test helpers of the converter.
#include "tools/elfconv/tests/elf_view.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tools/asm/testing/object_builder.h"

namespace elfconv_test {

// Builds a debug blob byte by byte for the tests and, at the other end, reads back the ELF file
// that the converter produces. The Blob methods append and return the offset where their item
// starts, so names and lists are written first and the records that refer to them afterwards;
// write_unit patches the one kind of link that points forward. ElfView reads the section headers
// once in its constructor, and symbols() and dies() decode those stored sections afresh on each
// call. Broken headers or debug entries are reported as gtest failures, with whatever was read up
// to then still returned.
uint32_t Blob::word(uint32_t v) {
    uint32_t at = here();
    uint8_t b[4];
    store_target_u32(b, v, little_);
    bytes_.insert(bytes_.end(), b, b + 4);
    return at;
}

uint32_t Blob::type_word(uint32_t v) {
    uint32_t at = here();
    uint8_t b[4];
    // The fixed true ignores the blob's own byte order: type code 24 is stored as 18 00 00 00 even
    // in a big-endian blob, where word(24) gives 00 00 00 18.
    store_target_u32(b, v, true);
    bytes_.insert(bytes_.end(), b, b + 4);
    return at;
}

uint32_t Blob::byte(uint8_t v) {
    bytes_.push_back(v);
    return here() - 1;
}

uint32_t Blob::text(const std::string& s) {
    uint32_t at = here();
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
    return at;
}

// Overwrites four bytes in place, so `at` must be the offset of a word already appended.
void Blob::patch_word(uint32_t at, uint32_t v) { store_target_u32(bytes_.data() + at, v, little_); }

uint32_t Blob::symbol_name(const std::string& name, uint8_t storage_class, uint32_t stack_home) {
    uint32_t at = text(name);
    byte(storage_class);
    // The extra word makes the entry's length depend on the class: "ab" takes 4 bytes with class 6
    // but 8 with class 5.
    if (storage_class == 5 || storage_class == 22) word(stack_home);
    return at;
}

uint32_t Blob::symbol_list(const std::vector<BlobSymbol>& symbols) {
    std::vector<uint32_t> names;
    // All names go out before the first record, because the records must lie back to back; the
    // returned offset is that of the first record, not of the names.
    for (const BlobSymbol& s : symbols) names.push_back(symbol_name(s.name, s.storage_class, s.stack_home));
    uint32_t list = here();
    for (size_t i = 0; i < symbols.size(); ++i) {
        word(names[i]);
        word(symbols[i].value);
        type_word(symbols[i].type);
        word(symbols[i].info);
    }
    for (int i = 0; i < 4; ++i) word(0);
    return list;
}

uint32_t Blob::aggregate(const std::string& name, const std::vector<BlobSymbol>& members, uint32_t size) {
    // Offset 0 means "no name", so a named aggregate needs something ahead of it in the blob.
    uint32_t name_at = name.empty() ? 0 : text(name);
    std::vector<uint32_t> names;
    for (const BlobSymbol& s : members) names.push_back(symbol_name(s.name, s.storage_class));
    uint32_t record = here();
    word(name_at);
    for (size_t i = 0; i < members.size(); ++i) {
        word(names[i]);
        word(members[i].value);
        type_word(members[i].type);
        word(members[i].info);
    }
    word(0);
    // The size sits in the second word, where a member record has its value; the zero name word
    // before it marks the end of the members.
    word(size);
    word(0);
    word(0);
    return record;
}

// Writes the file name, kind byte, names and symbol lists, then a two-word descriptor and a chain
// of nine-word scope records. As the file name comes first, no list can land at offset 0, which
// stands for an empty list.
uint32_t write_unit(Blob& blob, const std::string& file, uint8_t kind, const std::vector<BlobFunction>& functions,
                    const std::vector<BlobSymbol>& globals) {
    uint32_t name = blob.text(file);
    blob.byte(kind);
    std::vector<uint32_t> function_names, lists;
    for (const BlobFunction& f : functions) {
        function_names.push_back(blob.symbol_name(f.name, f.storage_class));
        lists.push_back(f.symbols.empty() ? 0 : blob.symbol_list(f.symbols));
    }
    uint32_t global_list = globals.empty() ? 0 : blob.symbol_list(globals);
    uint32_t descriptor = blob.word(name);
    uint32_t first_link = blob.word(0);
    uint32_t link = first_link;
    // Runs once more than there are functions: with two functions, i == 2 writes the globals'
    // scope, which has name 0. A unit without functions still gets that record.
    for (size_t i = 0; i <= functions.size(); ++i) {
        uint32_t scope = blob.here();
        // Points the previous link, at first the descriptor's second word, to this record. The
        // record's own first word then becomes the next link; in the last record it stays 0 and
        // ends the chain.
        blob.patch_word(link, scope);
        link = blob.word(0);
        blob.word(descriptor);
        bool is_function = i < functions.size();
        blob.word(is_function ? function_names[i] : 0);
        blob.word(1);
        blob.word(100);
        blob.type_word(is_function ? functions[i].return_type : 0);
        blob.word(is_function ? functions[i].return_info : 0);
        blob.word(is_function ? lists[i] : global_list);
        blob.word(0);
    }
    return descriptor;
}

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Exactly a space, two hex digits and the terminator.
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, " %02x", v);
        out += b;
    }
    return out;
}

std::vector<uint8_t> linked_file(const std::string& description) { return make_object_bytes(description); }

ConversionResult convert(const std::string& description, ConverterOptions options) {
    return convert_linked_file(linked_file(description), "t.h12", options);
}

// ---------------------------------------------------------------- ElfView

ElfView::ElfView(const std::vector<uint8_t>& elf) : elf_(elf), little_(elf.size() > 5 && elf[5] == 1) {
    // An ELF32 header is 52 bytes, and the fixed-offset reads below rely on it. After an early
    // return there are no sections, so lookups give null and the decoders give empty lists.
    if (elf_.size() < 52) {
        ADD_FAILURE() << "no ELF header";
        return;
    }
    uint32_t shoff = u32(32);
    uint16_t shnum = u16(48), shstrndx = u16(50);
    // Summed in 64 bits: offset 0xFFFFFFF0 with two headers would wrap to 0x40 in 32 bits and
    // pass.
    if (uint64_t(shoff) + uint64_t(shnum) * 40 > elf_.size()) {
        ADD_FAILURE() << "section headers outside the file";
        return;
    }
    for (uint16_t i = 0; i < shnum; ++i) {
        size_t h = shoff + size_t(i) * 40;
        ElfSection s{"", u32(h + 4), u32(h + 8), u32(h + 12), u32(h + 16), u32(h + 20), u32(h + 24), u32(h + 28), u32(h + 36), {}};
        s.type = u32(h + 4);
        // Type 8 (SHT_NOBITS) occupies no file space, so its offset and size must not be used to
        // copy bytes.
        if (s.type != 8 && uint64_t(s.offset) + s.size <= elf_.size())
            s.bytes.assign(elf_.begin() + s.offset, elf_.begin() + s.offset + s.size);
        sections_.push_back(std::move(s));
    }
    // Names need a second pass, since the string table is itself a section and may come after
    // those it names.
    if (shstrndx < sections_.size()) {
        const std::vector<uint8_t>& names = sections_[shstrndx].bytes;
        for (uint16_t i = 0; i < shnum; ++i) {
            uint32_t at = u32(shoff + size_t(i) * 40);
            if (at < names.size()) sections_[i].name = reinterpret_cast<const char*>(names.data() + at);
        }
    }
}

uint32_t ElfView::u32(size_t at) const { return load_target_u32(elf_.data() + at, little_); }
uint16_t ElfView::u16(size_t at) const { return load_target_u16(elf_.data() + at, little_); }

const ElfSection* ElfView::section(const std::string& name) const {
    // The first match wins; the pointer refers into this view and must not outlive it.
    for (const ElfSection& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

std::vector<ElfSymbol> ElfView::symbols() const {
    std::vector<ElfSymbol> out;
    const ElfSection* symtab = section(".symtab");
    const ElfSection* strtab = section(".strtab");
    if (!symtab || !strtab) return out;
    for (size_t at = 0; at + 16 <= symtab->bytes.size(); at += 16) {
        const uint8_t* p = symtab->bytes.data() + at;
        uint32_t name = load_target_u32(p, little_);
        ElfSymbol s{name < strtab->bytes.size() ? reinterpret_cast<const char*>(strtab->bytes.data() + name) : "?",
                    load_target_u32(p + 4, little_), p[12], load_target_u16(p + 14, little_)};
        out.push_back(s);
    }
    return out;
}

namespace {

struct Abbrev {
    uint16_t tag;
    bool children;
    std::vector<std::pair<uint16_t, uint8_t>> attributes;
};

// Takes seven bits per byte, lowest first, and leaves `at` after the number: 90 03 gives 0x10 + (3
// << 7) = 400.
uint64_t read_uleb(const std::vector<uint8_t>& b, size_t& at) {
    uint64_t v = 0;
    int shift = 0;
    while (at < b.size()) {
        uint8_t c = b[at++];
        v |= uint64_t(c & 0x7F) << shift;
        shift += 7;
        if (!(c & 0x80)) break;
    }
    return v;
}

int64_t read_sleb(const std::vector<uint8_t>& b, size_t& at) {
    int64_t v = 0;
    int shift = 0;
    uint8_t c = 0;
    while (at < b.size()) {
        c = b[at++];
        v |= int64_t(c & 0x7F) << shift;
        shift += 7;
        if (!(c & 0x80)) break;
    }
    // Bit 0x40 of the last byte is the sign: 7e gives 126 with shift 7, and 126 | -128 is -2.
    if (shift < 64 && (c & 0x40)) v |= -(int64_t(1) << shift);
    return v;
}

}  // namespace

std::vector<Die> ElfView::dies() const {
    std::vector<Die> out;
    const ElfSection* info = section(".debug_info");
    const ElfSection* abbrev = section(".debug_abbrev");
    if (!info || !abbrev) return out;
    std::map<uint64_t, Abbrev> table;
    const std::vector<uint8_t>& a = abbrev->bytes;
    for (size_t at = 0; at < a.size();) {
        uint64_t code = read_uleb(a, at);
        // Reading stops at the first zero code, and this one table serves every unit.
        if (code == 0) break;
        Abbrev e;
        e.tag = uint16_t(read_uleb(a, at));
        e.children = a[at++] != 0;
        for (;;) {
            // Declarators are evaluated left to right, so the attribute is read before its form.
            uint64_t attribute = read_uleb(a, at), form = read_uleb(a, at);
            if (attribute == 0 && form == 0) break;
            e.attributes.push_back({uint16_t(attribute), uint8_t(form)});
        }
        table[code] = e;
    }
    const std::vector<uint8_t>& b = info->bytes;
    for (size_t unit = 0; unit + 11 <= b.size();) {
        uint32_t length = load_target_u32(b.data() + unit, little_);
        // The length does not count its own four bytes. Entries start after the 11-byte header:
        // length, version, abbreviation offset and address size.
        size_t end = unit + 4 + length;
        if (end > b.size()) {
            ADD_FAILURE() << "unit length past the section";
            return out;
        }
        int depth = 0;
        for (size_t at = unit + 11; at < end;) {
            // Taken before the code is read and relative to the unit, so it can be compared with a
            // DW_FORM_ref4 value (0x13).
            uint32_t offset = uint32_t(at - unit);
            uint64_t code = read_uleb(b, at);
            if (code == 0) {
                --depth;
                continue;
            }
            auto it = table.find(code);
            if (it == table.end()) {
                ADD_FAILURE() << "abbreviation " << code << " not declared";
                return out;
            }
            Die d{depth, offset, it->second.tag, {}};
            for (auto [attribute, form] : it->second.attributes) {
                DieValue v;
                switch (form) {
                case 0x01: case 0x06: case 0x13: v.number = load_target_u32(b.data() + at, little_); at += 4; break;
                case 0x03: {
                    size_t n = load_target_u16(b.data() + at, little_);
                    at += 2;
                    v.block.assign(b.begin() + at, b.begin() + at + n);
                    at += n;
                    break;
                }
                case 0x08: v.text = reinterpret_cast<const char*>(b.data() + at); at += v.text.size() + 1; break;
                case 0x0b: case 0x0c: v.number = b[at++]; break;
                // Negative values are kept as two's complement; cast `number` to int64_t to get -2
                // back.
                case 0x0d: v.number = uint64_t(read_sleb(b, at)); break;
                case 0x0f: v.number = read_uleb(b, at); break;
                // The size of an unknown form is unknown too, so nothing after it could be
                // decoded.
                default: ADD_FAILURE() << "form " << int(form); return out;
                }
                d.attributes[attribute] = v;
            }
            // Raised after the entry took its own depth, so its children are one deeper until a
            // zero code lowers it again.
            if (it->second.children) ++depth;
            out.push_back(std::move(d));
        }
        EXPECT_EQ(depth, 0) << "unbalanced children in the unit at " << unit;
        unit = end;
    }
    return out;
}

// The result points into the caller's vector, so it must not be used once that is changed or
// destroyed. An empty name matches entries without a name.
const Die* find_die(const std::vector<Die>& dies, uint16_t tag, const std::string& name) {
    for (const Die& d : dies)
        if (d.tag == tag && d.name() == name) return &d;
    return nullptr;
}

}  // namespace elfconv_test

// The ELF file: header, program headers, image, symbol table, the DWARF
// sections, string tables and section headers, front to back with no padding.
#include <algorithm>
#include <unordered_set>

#include "tools/common/cmdfile.h"
#include "tools/elfconv/converter.h"

namespace {

// Builds the ELF file by appending part after part, then replaces the provisional header with one
// that has the entry and section table values. The steps leave in the Conversion the sizes,
// section indices and names that later steps need, and section_counter hands out indices in
// writing order. Because nothing is padded, the section headers find the offsets behind the image
// by adding up recorded sizes. The writing order, the index order and the header order must
// therefore stay the same.
constexpr uint32_t kElfHeaderSize = 52;
constexpr uint32_t kProgramHeaderSize = 32;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint16_t kAbsoluteIndex = 0xFFF1;
constexpr const char* kDwarfNames[5] = {".debug_line", ".debug_info", ".debug_abbrev", ".debug_loc", ".debug_frame"};

// Called twice: the first call reserves the 52 bytes, with zero for what is not yet known, and the
// second gives the real values. Both must produce the same length, as the second is copied over
// the first.
void write_elf_header(Conversion& cv, bool final_pass, uint32_t shoff, uint16_t shnum) {
    DwarfOutput& o = cv.out;
    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, cv.target.row->ei_data, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    o.append(ident);
    o.u16(2);
    o.u16(cv.target.row->machine);
    o.u32(1);
    uint32_t entry = 0;
    if (final_pass) {
        entry = cv.entry_address;
        if (cv.target.family == 20 && entry != 0) entry |= 1;
    }
    o.u32(entry);
    o.u32(cv.phdr_count ? kElfHeaderSize : 0);  // no table: no offset (readers take 52 as a table)
    o.u32(final_pass ? shoff : 0);
    o.u32(0);
    o.u16(kElfHeaderSize);
    o.u16(kProgramHeaderSize);
    o.u16(cv.phdr_count);
    o.u16(kSectionHeaderSize);
    o.u16(final_pass ? shnum : 0);
    o.u16(final_pass ? cv.shstrtab_index : 0);
}

void write_program_headers(Conversion& cv) {
    cv.verbose("Outputing PROGRAM HEADER PART\n");
    // phdr_count must equal the number of loadable sections, because the image is taken to follow
    // exactly that many headers: two of them put it at 52 + 2 * 32 = 116.
    uint32_t image_start = kElfHeaderSize + cv.phdr_count * kProgramHeaderSize;
    cv.image_size = 0;
    bool paddr = cv.options.physical_address || cv.target.family == 8 || cv.target.family == 11 ||
                 cv.target.family == 17;
    for (SectionNode& s : cv.sections) {
        if (!s.loadable) continue;
        // Offsets run in list order, the order in which write_image_data appends, so data_size has
        // to match the bytes stored for the section or everything after it shifts.
        s.file_offset = image_start + cv.image_size;
        DwarfOutput& o = cv.out;
        o.u32(1);
        o.u32(s.file_offset);
        o.u32(s.load_address);
        o.u32(paddr ? s.load_address : 0);
        o.u32(s.data_size);
        o.u32(s.data_size);
        o.u32((s.attributes & SA_CODE) ? 1 : 6);
        o.u32(0);
        cv.image_size += s.data_size;
    }
}

void write_image_data(Conversion& cv) {
    cv.verbose("Outputing IMAGE LOAD PART\n");
    for (const SectionNode& s : cv.sections)
        if (s.loadable) cv.out.append(s.source->data);
}

// A symbol record that becomes an ELF symbol.
bool is_elf_symbol(const SymbolRecord& s) { return !s.name.empty() && s.flags != 0; }

std::string elf_name(const std::string& name) { return name.substr(0, name.find('\0')); }

uint32_t symbol_value(const Conversion& cv, const SymbolRecord& s) {
    if (cv.target.family == 16 && cv.mapping.page != 0 && s.value > 0xFFFF) return s.value | kGlobalMark;
    return adjusted_address(cv, s.value, s.section);
}

// The ELF index of a symbol's section: SHN_ABS for absolute symbols and for
// symbols of no section or of a section that is not in the ELF file.
uint16_t symbol_section_index(const Conversion& cv, const SymbolRecord& s) {
    if ((s.flags & SF_ABSOLUTE) || s.section == 0) return kAbsoluteIndex;
    const SectionNode& n = cv.sections[s.section - 1];
    return n.image ? n.elf_index : kAbsoluteIndex;
}

// The symbol table: the null symbol, the local symbols, then the global ones.
uint32_t write_elf_symbols(Conversion& cv) {
    cv.verbose("Outputing SYMBOLS TABLE PART\n");
    cv.symtab_index = cv.section_counter++;
    size_t start = cv.out.position();
    std::unordered_set<uint32_t> function_starts;
    for (size_t k : cv.starts) function_starts.insert(cv.items[k].address);
    DwarfOutput& o = cv.out;
    for (int i = 0; i < 4; ++i) o.u32(0);
    // Offset 0 of the string table is the empty name, so names start at 1. The offset advances by
    // each name and its terminator, just as write_elf_string_table later lays out symbol_names.
    uint32_t name_offset = 1;
    uint32_t first_global = 1;
    for (bool global : {false, true}) {
        // ELF wants the locals first and the index of the first global in the table's section
        // header. Entries are 16 bytes, so the null symbol and three locals give 64 / 16 = 4.
        if (global) first_global = uint32_t((o.position() - start) / 16);
        for (const SymbolRecord& s : cv.file->symbols) {
            if (!is_elf_symbol(s) || bool(s.flags & SF_PUBLIC) != global) continue;
            uint32_t value = symbol_value(cv, s);
            std::string name = elf_name(s.name);
            o.u32(name_offset);
            o.u32(value);
            o.u32(0);
            // Binding in the high four bits, type in the low four: a global at a recorded function
            // start gives 0x12, a local elsewhere 0x01. The address alone decides the type.
            o.byte((global ? 0x10 : 0) | (function_starts.count(value) ? 2 : 1));
            o.byte(0);
            o.u16(symbol_section_index(cv, s));
            name_offset += uint32_t(name.size() + 1);
            cv.symbol_names.push_back(std::move(name));
        }
    }
    cv.symtab_size = o.position() - start;
    return first_global;
}

// An entry address as written: a whole number in the automatic radix of
// scan_number ("0x" hexadecimal, a leading 0 octal) that an address holds.
bool read_entry_address(const std::string& text, uint32_t& address) {
    long value = 0;
    if (scan_number(text, &value, 1) != text.size()) return false;
    // scan_number keeps 32 bits: the digits are counted again without a cut.
    size_t at = 0;
    uint64_t radix = 10;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        at = 2;
    } else if (text[0] == '0') {
        radix = 8;
    }
    uint64_t whole = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        const uint64_t digit = c <= '9' ? uint64_t(c - '0') : uint64_t((c | 0x20) - 'a' + 10);
        whole = whole * radix + digit;
        // Checked at each digit, so whole is below 2^32 before the next multiplication and 64 bits
        // cannot overflow. 0x100000000 is refused here although its low 32 bits are 0.
        if (whole > UINT32_MAX) return false;
    }
    address = uint32_t(value);
    return true;
}

// Sets entry_address from -e, or from __stext without it. A name that starts with a digit is read
// as an address and never looked up as a symbol; otherwise the first matching symbol in a code
// section wins. It has to run before the final header is written, since the first one carries
// entry 0.
void find_entry(Conversion& cv) {
    std::string name = cv.options.entry.value_or("__stext");
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
        if (!read_entry_address(name, cv.entry_address)) fail_input("bad entry address " + name + "\n");
        return;
    }
    for (const SymbolRecord& s : cv.file->symbols) {
        if (!is_elf_symbol(s) || s.name != name || s.section == 0) continue;
        if (!(cv.sections[s.section - 1].attributes & SA_CODE)) continue;
        cv.entry_address = adjusted_address(cv, s.value, s.section);
        return;
    }
    // Without -e a program with no start-up code has entry 0; a named
    // entry that is not there is an error.
    if (cv.options.entry) fail_input("entry symbol " + name + " not found\n");
}

void write_elf_string_table(Conversion& cv) {
    cv.verbose("Outputing STRING TABLE PART\n");
    cv.strtab_index = cv.section_counter++;
    size_t start = cv.out.position();
    cv.out.byte(0);
    for (const std::string& n : cv.symbol_names) cv.out.text(n);
    find_entry(cv);
    cv.strtab_size = cv.out.position() - start;
}

// write_section_headers finds these name offsets again by counting, so names and order must match
// there: image sections, .symtab, the five DWARF names, .strtab, .shstrtab.
void write_section_name_table(Conversion& cv) {
    cv.verbose("Outputing SECTION NAME TABLE PART\n");
    cv.shstrtab_index = cv.section_counter++;
    size_t start = cv.out.position();
    cv.out.byte(0);
    for (const SectionNode& s : cv.sections)
        if (s.image) cv.out.text(s.name);
    cv.out.text(".symtab");
    for (const char* n : kDwarfNames) cv.out.text(n);
    cv.out.text(".strtab");
    cv.out.text(".shstrtab");
    cv.shstrtab_size = cv.out.position() - start;
}

void section_header(DwarfOutput& o, uint32_t name, uint32_t type, uint32_t flags, uint32_t addr, uint32_t offset,
                    uint32_t size, uint32_t link, uint32_t info, uint32_t entsize) {
    for (uint32_t v : {name, type, flags, addr, offset, size, link, info, 0u, entsize}) o.u32(v);
}

void write_section_headers(Conversion& cv, uint32_t first_global) {
    cv.verbose("Outputing SECTIONS TABLE PART\n");
    DwarfOutput& o = cv.out;
    section_header(o, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    uint32_t name = 1;
    for (const SectionNode& s : cv.sections) {
        if (!s.image) continue;
        bool code = s.attributes & SA_CODE;
        uint32_t flags = code ? 6 : 3;
        if (cv.target.family == 18 && code && s.address >= cv.mapping.bank_start) flags |= 0x10000000;
        // Type 8 marks a section that takes memory but no file bytes. A section without stored
        // data gets offset 0, and an "(init)" section shows its load address.
        section_header(o, name, (s.attributes & SA_BSS) ? 8 : 1, flags, s.init ? s.load_address : s.address,
                       s.loadable ? s.file_offset : 0, s.data_size, 0, 0, 0);
        name += uint32_t(s.name.size() + 1);
    }
    // The parts behind the image follow one another without gaps, so each offset is the last one
    // plus the last size.
    uint32_t offset = kElfHeaderSize + cv.phdr_count * kProgramHeaderSize + cv.image_size;
    section_header(o, name, 2, 0, 0, offset, uint32_t(cv.symtab_size), cv.strtab_index, first_global, 16);
    name += 8;
    offset += uint32_t(cv.symtab_size);
    for (int i = 0; i < 5; ++i) {
        section_header(o, name, 1, 0, 0, offset, uint32_t(cv.dwarf_sizes[i]), cv.strtab_index, 0, 0);
        name += uint32_t(std::string_view(kDwarfNames[i]).size() + 1);
        offset += uint32_t(cv.dwarf_sizes[i]);
    }
    section_header(o, name, 3, 0, 0, offset, uint32_t(cv.strtab_size), 0, 0, 0);
    name += 8;
    offset += uint32_t(cv.strtab_size);
    section_header(o, name, 3, 0, 0, offset, uint32_t(cv.shstrtab_size), 0, 0, 0);
}

void write_dwarf_sections(Conversion& cv) {
    cv.verbose("Outputing IMAGE DEBUG PART\n");
    // The order matters: .debug_line leaves program offsets and address ranges in the file items,
    // and the abbreviations and location lists gathered while .debug_info is written can only be
    // put out after it.
    void (*writers[5])(Conversion&) = {write_debug_line, write_debug_info, write_debug_abbrev, write_debug_loc,
                                       write_debug_frame};
    for (int i = 0; i < 5; ++i) {
        cv.dwarf_index[i] = cv.section_counter++;
        size_t start = cv.out.position();
        writers[i](cv);
        cv.dwarf_sizes[i] = cv.out.position() - start;
    }
}

}  // namespace

void write_elf_file(Conversion& cv) {
    cv.out.set_little_endian(cv.target.little_endian());
    cv.verbose("Outputing HEADER PART\n");
    write_elf_header(cv, false, 0, 0);
    write_program_headers(cv);
    write_image_data(cv);
    uint32_t first_global = write_elf_symbols(cv);
    write_dwarf_sections(cv);
    write_elf_string_table(cv);
    write_section_name_table(cv);
    uint32_t shoff = uint32_t(cv.out.position());
    write_section_headers(cv, first_global);
    // .shstrtab has the last index, and the count includes the null section, so it is one more:
    // index 9 means 10 headers.
    uint16_t shnum = uint16_t(cv.shstrtab_index + 1);
    // The final header, over the first.
    DwarfOutput header;
    // The header writer appends to cv.out, so the file is set aside and cv.out left empty for it.
    // take() moves out only the bytes; the byte order stays readable in header and is set again on
    // each fresh stream, which would otherwise be big-endian.
    std::swap(header, cv.out);
    cv.out.set_little_endian(header.little_endian());
    write_elf_header(cv, true, shoff, shnum);
    std::vector<uint8_t> final_header = cv.out.take();
    std::vector<uint8_t> all = header.take();
    std::copy(final_header.begin(), final_header.end(), all.begin());
    cv.out = DwarfOutput{};
    cv.out.set_little_endian(header.little_endian());
    cv.out.append(all);
}

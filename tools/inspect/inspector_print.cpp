// The printers of the object inspector.
#include "tools/inspect/inspector.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// printf-style formatting into the listing; every format is a literal of this file.
[[gnu::format(printf, 2, 3)]] void put(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        size_t at = out.size();
        out.resize(at + size_t(n) + 1);
        std::vsnprintf(out.data() + at, size_t(n) + 1, format, again);
        out.resize(at + size_t(n));
    }
    va_end(again);
}

// Text of a record up to its first NUL, as a C string prints it.
std::string c_text(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

// Words of the file are 32-bit; counts and offsets print as signed 32-bit numbers.
long as_long(uint32_t v) { return long(int32_t(v)); }
unsigned long as_hex(uint32_t v) { return v; }

bool is_bit_section(const ObjectSection& s) { return s.attributes & SA_BIT; }
bool has_init_mark(const ObjectSection& s) { return s.name_marks & kSectionInitMark; }

// Processor-7 linked files store a byte map after the data of code sections.
bool has_second_dump(const InspectedFile& in, const ObjectSection& s) {
    return in.file.is_linked() && in.file.processor_number == 7 && in.file.processor_type == 0 &&
           (s.attributes & SA_CODE);
}

}  // namespace

void apply_option_rules(InspectFlags& f) {
    if (f.info) {
        f.debug = f.symbols = f.sections = f.header = 0;
    } else if (f.data || f.relocs) {
        f.sections = 1;
    } else if (!f.header && !f.sections && !f.symbols && !f.debug) {
        f.symbols = f.sections = f.header = 1;
    }
}

void print_object_header(std::string& out, const InspectedFile& in, const InspectFlags& flags) {
    const ObjectHeader& h = in.file.header;
    put(out, "\nheader:\n\n%s format\n", in.file.is_linked() ? "executable" : "object");
    put(out, "processor number %d, type %d\n", h.processor_number, h.processor_type);
    if (h.section_count) put(out, "%d sections\n", h.section_count);
    else put(out, "no sections\n");
    if (h.symbol_count) {
        put(out, "%ld symbols", as_long(h.symbol_count));
        if (flags.verbose)
            put(out, " in %ld bytes at offset %ld", as_long(h.symbol_size), as_long(h.symbol_offset));
        put(out, "\n");
    } else {
        put(out, "no symbols\n");
    }
    if (h.debug_count) {
        put(out, "%ld debug symbols", as_long(h.debug_count));
        if (flags.verbose)
            put(out, " in %ld bytes at offset %ld\n", as_long(h.debug_size), as_long(h.debug_offset));
        put(out, "\n");
    } else {
        put(out, "no debug symbols\n");
    }
}

void print_info_section(std::string& out, const InspectedFile& in) {
    int i = find_section(in.file, kInfoSectionName);
    if (i < 0) {
        put(out, "no .info. section\n");
        return;
    }
    const std::vector<uint8_t>& data = in.file.sections[size_t(i)].data;
    if (data.empty()) {
        put(out, ".info. section empty\n");
        return;
    }
    for (uint8_t b : data) out += b ? char(b) : '\n';
    if (data.back() != 0) out += '\n';
}

void dump_data_bytes(std::string& out, std::span<const uint8_t> data) {
    for (size_t line = 0; line < data.size(); line += 16) {
        put(out, "   %04lx  ", (unsigned long)line);
        for (size_t i = line; i < data.size() && i < line + 16; ++i) put(out, " %02x", data[i]);
        put(out, "\n");
    }
}

void print_relocation_flow(std::string& out, const RelocationFlow& flow) {
    int columns = 0;
    for (const FlowCode& code : flow.codes) {
        if (columns == 0) put(out, "%10s", "");
        columns += 12;
        if (code.is_skip) {
            put(out, " skip(%d)", code.distance);
        } else {
            const FlowRelocation& r = code.relocation;
            put(out, " rel(%d,%d)", r.kind | (r.pc_relative ? kFlowPcRelativeBit : 0), r.index);
            if (r.kind == kRelocationExtendedKind) {
                if (r.extended_code == 0) {
                    put(out, "0");
                    columns += 1;
                } else {
                    put(out, "%d+%lx", r.extended_code, as_hex(r.extended_offset));
                    columns += 6;
                }
            } else {
                int bytes = relocation_kinds()[r.kind].addend_bytes;
                if (bytes) {
                    put(out, "+%0*lx", 2 * bytes, as_hex(r.addend_high));
                    columns += 6;
                }
            }
        }
        if (columns > 60) {
            put(out, "\n");
            columns = 0;
        }
    }
    if (columns) put(out, "\n");
}

void print_sections(std::string& out, const InspectedFile& in, const InspectFlags& flags) {
    const ObjectFile& file = in.file;
    const bool byte_processor = file.processor_number == 12;
    put(out, "\nsections:\n\n");
    for (size_t i = 0; i < file.sections.size(); ++i) {
        const ObjectSection& s = file.sections[i];
        const SectionEntry& e = s.entry;
        put(out, "%s:", c_text(s.name).c_str());
        if (flags.relocs) put(out, " (%d)", int(i + 1));
        if (s.attributes == 0) put(out, " no attribute");
        for (const SectionAttributeName& a : section_attribute_names()) {
            if (!(s.attributes & a.bit)) continue;
            put(out, " %s", a.bit == SA_BIT && byte_processor ? "byte" : a.listing_word);
        }
        if (has_init_mark(s)) put(out, " (init)");
        if (file.is_linked() || (s.attributes & SA_ABS)) {
            uint32_t p = s.physical_address;
            if (!is_bit_section(s) || has_init_mark(s))
                put(out, ", at address 0x%lx", as_hex(p));
            else if (byte_processor)
                put(out, ", at address 0x%lx:%ld", as_hex(p >> 1), long(p & 1));
            else
                put(out, ", at address 0x%lx:%ld", as_hex(p >> 3), long(p & 7));
            if (s.logical_address != p) put(out, " (0x%lx)", as_hex(s.logical_address));
        }
        put(out, "\n");
        if (s.is_bss()) {
            put(out, "   %6ld reserved bytes (0x%04lx)\n", as_long(e.data_size), as_hex(e.data_size));
        } else {
            const char* unit = is_bit_section(s) && !has_init_mark(s) && !byte_processor ? "bits "
                                                                                         : "bytes";
            put(out, "   %6ld data  %s (0x%04lx)", as_long(e.data_size), unit, as_hex(e.data_size));
            if (flags.verbose) put(out, " at %ld", as_long(e.data_offset));
            if (!file.is_linked()) {
                put(out, "\n   %6ld reloc bytes (0x%04lx)", as_long(e.flow_size), as_hex(e.flow_size));
                if (flags.verbose) put(out, " at %ld", as_long(e.flow_offset));
            }
            put(out, "\n");
        }
        if (flags.data && !s.is_bss() && !s.data.empty()) {
            dump_data_bytes(out, s.data);
            if (has_second_dump(in, s)) {
                put(out, "\n");
                dump_data_bytes(out, in.bytes.subspan(e.data_offset + e.data_size, e.data_size));
            }
        }
        if (flags.relocs && e.flow_size) print_relocation_flow(out, s.flow);
    }
}

void print_symbols(std::string& out, const InspectedFile& in, const InspectFlags& flags) {
    const ObjectFile& file = in.file;
    const bool byte_processor = file.processor_number == 12;
    put(out, "\nsymbols:\n\n");
    for (const ModuleRecord& m : file.modules) {
        if (!flags.verbose) continue;
        std::string name = (m.name.empty() ? std::string("(init)") : c_text(m.name)) + ":";
        put(out, "%-15s %d sections at offset %d\n", name.c_str(), int(m.sections.size()),
            int(int32_t(m.offset)));
    }
    for (size_t i = 0; i < file.symbols.size(); ++i) {
        const SymbolRecord& s = file.symbols[i];
        // A record stored with only a blank reads as the weak empty name.
        std::string name = (s.name.empty() && !s.weak ? std::string("(init)") : c_text(s.name)) + ":";
        if (s.flags == 0) {
            if (flags.verbose)
                put(out, "%-15s %d sections at offset %d\n", name.c_str(), s.section,
                    int(int32_t(s.value)));
            continue;
        }
        std::string section;
        if (!(s.flags & SF_DEFINED)) section = "extern";
        else if (s.section == 0) section = "absolute";
        else section = c_text(file.sections[s.section - 1u].name);
        if (flags.relocs) put(out, "(%d) ", int(file.symbol_index(i)));
        if (s.flags & SF_BIT) {
            unsigned shift = byte_processor ? 1 : 3;
            put(out, "%-15s %06lx:%ld section %s", name.c_str(), as_hex(s.value >> shift),
                long(s.value & ((1u << shift) - 1)), section.c_str());
        } else {
            put(out, "%-15s %08lx section %s", name.c_str(), as_hex(s.value), section.c_str());
        }
        if (s.flags & SF_DEFINED) put(out, " defined");
        if (s.weak) put(out, " weak");
        if (s.flags & SF_PUBLIC) put(out, " public");
        if (s.flags & SF_ZPAGE) put(out, " zpage");
        if (s.flags & SF_BIT) put(out, byte_processor ? " byte" : " bit");
        if (s.flags & SF_ABSOLUTE) put(out, " absolute");
        if (flags.verbose && (s.flags & SF_CODE)) put(out, " code");
        put(out, "\n");
    }
}

void print_debug_symbols(std::string& out, const InspectedFile& in, const InspectFlags& flags) {
    put(out, "\ndebug symbols:\n\n");
    for (const DebugRecord& d : in.file.debug_records) {
        std::string word(debug_kind_word(d.kind));
        put(out, "%08lx .d%-6s %s", as_hex(d.address), word.c_str(), c_text(d.text).c_str());
        if (flags.sections) put(out, " (%d)", d.section);
        put(out, "\n");
    }
}

bool has_printed_bytes(const InspectedFile& in) {
    for (const ObjectSection& s : in.file.sections) {
        if (s.is_bss() || s.data.empty() || !has_second_dump(in, s)) continue;
        uint64_t end = uint64_t(s.entry.data_offset) + 2ull * s.entry.data_size;
        if (end > in.bytes.size()) return false;
    }
    return true;
}

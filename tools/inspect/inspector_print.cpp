// The printers of the object inspector. They read the file part by part, as
// its header and section table direct, and print each part as it is read; the
// first read that reaches past the end of the file ends the listing.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "tools/asm/object_format.h"
#include "tools/common/be32.h"
#include "tools/inspect/inspector.h"

namespace {

// printf-style formatting into the listing; every format is a literal of this file.
[[gnu::format(printf, 2, 3)]] void put(std::string& out, const char* format, ...) {
    // The text is formatted twice: a first pass without a buffer gives the length, the second
    // writes straight into `out`. A result of zero or below appends nothing.
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up `args`, so the writing pass needs its own copy taken beforehand.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        size_t at = out.size();
        // One byte more than the text, because vsnprintf also writes a NUL; the last resize cuts
        // it off. Ten characters grow `out` by 11, then shrink it by 1.
        out.resize(at + size_t(n) + 1);
        std::vsnprintf(out.data() + at, size_t(n) + 1, format, again);
        out.resize(at + size_t(n));
    }
    va_end(again);
}

// The file as the printers read it: a position set by seeks, and reads of an
// exact count. The first read that reaches past the end of the file fails,
// records its count, and every printer stops at once.
struct Reader {
    // A view only: the caller's bytes must outlive the reader and the parts it hands out.
    std::span<const uint8_t> bytes;
    size_t position = 0;
    bool failed = false;
    size_t wanted = 0;

    // No check here: an offset past the end fails only at the next read, so a section whose data
    // is not dumped may have one and still be listed.
    void seek(uint32_t offset) { position = offset; }
    bool read(size_t count, std::span<const uint8_t>& part) {
        // The position is compared first so that the subtraction cannot wrap, and the remainder is
        // compared instead of a sum that could overflow. With 100 bytes and position 90, a read of
        // 16 fails because 10 remain.
        if (failed || position > bytes.size() || bytes.size() - position < count) {
            // Later reads fail too, but must not replace the count that the read error reports.
            if (!failed) wanted = count;
            failed = true;
            return false;
        }
        part = bytes.subspan(position, count);
        position += count;
        return true;
    }
};

// One 40-byte section entry with its words decoded.
struct Entry {
    // Kept as stored, big-endian; the accessors decode a word on each call, and `at` is a byte
    // offset, not a word index.
    std::array<uint8_t, kSectionEntrySize> raw{};
    uint8_t attributes() const { return raw[0]; }
    uint8_t name_byte() const { return raw[1]; }
    uint32_t word(size_t at) const { return load_be32(&raw[at]); }
    uint32_t data_offset() const { return word(16); }
    uint32_t data_size() const { return word(20); }
    uint32_t flow_offset() const { return word(24); }
    uint32_t flow_size() const { return word(28); }
    uint32_t physical() const { return word(32); }
    uint32_t logical() const { return word(36); }
    // The name as "%.*s" prints it with the length of the low four bits: up to
    // that many bytes from the name field on, and no further than a zero byte.
    std::string name() const {
        // The longest length, 15, reaches raw[16], one byte into the data offset word but still
        // inside the entry.
        size_t length = name_byte() & kNameLengthMask;
        std::string text;
        for (size_t i = 0; i < length && raw[2 + i]; ++i) text += char(raw[2 + i]);
        return text;
    }
    bool is_bss() const { return attributes() & SA_BSS; }
    bool is_bit() const { return attributes() & SA_BIT; }
    bool has_init_mark() const { return name_byte() & kSectionInitMark; }
};

// One file being printed.
struct Listing {
    Listing(std::span<const uint8_t> bytes, InspectFlags& flags, std::string& out)
        : in{bytes}, flags(flags), out(out) {}
    Reader in;
    InspectFlags& flags;
    std::string& out;
    ObjectHeader header;
    // Empty until the whole section table has been read. Symbols refer to it by numbers starting
    // at 1.
    std::vector<Entry> sections;

    bool linked() const { return header.magic == kLinkedMagic; }
    // On this processor, bit sections and bit symbols are listed as bytes, with one bit below the
    // colon of an address instead of three.
    bool byte_processor() const { return header.processor_number == 12; }
};

// Words of the file are 32-bit; counts and offsets print as signed 32-bit numbers.
long as_long(uint32_t v) { return long(int32_t(v)); }
unsigned long as_hex(uint32_t v) { return v; }

// Text of a record up to its first NUL, as a C string prints it.
std::string c_text(std::span<const uint8_t> bytes) {
    std::string text;
    for (uint8_t b : bytes) {
        if (!b) break;
        text += char(b);
    }
    return text;
}

// Uses header fields only, since it runs even when the section table could not be read.
void print_header(Listing& f) {
    std::string& out = f.out;
    put(out, "\nheader:\n\n%s format\n", f.linked() ? "executable" : "object");
    put(out, "processor number %d, type %d\n", f.header.processor_number, f.header.processor_type);
    if (f.header.section_count) put(out, "%d sections\n", f.header.section_count);
    else put(out, "no sections\n");
    if (f.header.symbol_count) {
        put(out, "%ld symbols", as_long(f.header.symbol_count));
        if (f.flags.verbose)
            put(out, " in %ld bytes at offset %ld", as_long(f.header.symbol_size), as_long(f.header.symbol_offset));
        put(out, "\n");
    } else {
        put(out, "no symbols\n");
    }
    if (f.header.debug_count) {
        put(out, "%ld debug symbols", as_long(f.header.debug_count));
        // This text ends its own line, so the put after it leaves an empty line in verbose
        // listings; the expected listings contain it.
        if (f.flags.verbose)
            put(out, " in %ld bytes at offset %ld\n", as_long(f.header.debug_size), as_long(f.header.debug_offset));
        put(out, "\n");
    } else {
        put(out, "no debug symbols\n");
    }
}

void print_info(Listing& f) {
    const Entry* info = nullptr;
    for (const Entry& e : f.sections) {
        // The stored length is tested as well as the text: name() stops at a zero byte, so an
        // entry with a larger length could yield the same text. The first match is used.
        if ((e.name_byte() & kNameLengthMask) == 6 && e.name() == kInfoSectionName) {
            info = &e;
            break;
        }
    }
    if (!info) {
        put(f.out, "no .info. section\n");
        return;
    }
    // Returning here also keeps data.back() below from being called on an empty span.
    if (info->data_size() == 0) {
        put(f.out, ".info. section empty\n");
        return;
    }
    f.in.seek(info->data_offset());
    std::span<const uint8_t> data;
    if (!f.in.read(info->data_size(), data)) return;
    // NULs end the lines of the text, and a last line without one still gets its newline: 41 00 42
    // prints as "A" and "B" on two lines.
    for (uint8_t b : data) f.out += b ? char(b) : '\n';
    if (data.back() != 0) f.out += '\n';
}

// Lines of up to 16 bytes, read one line at a time.
void dump_data_bytes(Listing& f, uint32_t count) {
    // Starts at the reader's current position, so the caller seeks first. `line` counts from the
    // start of the data, not of the file. 18 bytes give a line of 16 at 0000 and one of 2 at 0010;
    // if a read fails, the lines before it stay printed.
    for (uint32_t line = 0; line < count; line += 16) {
        std::span<const uint8_t> bytes;
        if (!f.in.read(std::min<uint32_t>(16, count - line), bytes)) return;
        put(f.out, "   %04lx  ", as_hex(line));
        for (uint8_t b : bytes) put(f.out, " %02x", b);
        put(f.out, "\n");
    }
}

// The bytes of a relocation flow, read through a buffer of up to 256 bytes.
struct FlowBytes {
    Reader& in;
    // Bytes not yet fetched into `buffer`; what is left of the flow is this plus the buffer's
    // size.
    uint32_t remaining;
    std::span<const uint8_t> buffer{};

    bool more() const { return remaining > 0 || !buffer.empty(); }
    // The next byte; false when the flow has ended.
    bool next(uint8_t& b) {
        if (buffer.empty()) {
            if (remaining == 0) return false;
            uint32_t n = std::min<uint32_t>(remaining, 256);
            // False here means a failed read, not the end of the flow; the reader's `failed` tells
            // them apart. The count reported is that of the block, so a flow running past the file
            // can give 256 whatever item was due. A 300-byte flow is fetched as 256 and 44.
            if (!in.read(n, buffer)) return false;
            remaining -= n;
        }
        b = buffer[0];
        buffer = buffer.subspan(1);
        return true;
    }
};

// The items of a flow, several per line. An item cut short by the end of the
// flow ends the printing.
void print_relocation_flow(Listing& f, uint32_t size) {
    std::string& out = f.out;
    FlowBytes flow{f.in, size};
    // Counts nominal widths, not the characters printed: 12 for a plain item, more for one with an
    // addend.
    int columns = 0;
    while (flow.more()) {
        uint8_t code;
        if (!flow.next(code)) break;
        // Built apart from `out`, so an item that turns out to be cut short leaves no trace in the
        // listing.
        std::string item;
        int width = 12;
        if (code < kFlowRelocationBit) {
            unsigned count = code & 0x3F;
            // The long form adds a low byte: 41 10 is 1 * 256 + 16, skip(272).
            if (code & kFlowLongSkipBit) {
                uint8_t low;
                if (!flow.next(low)) break;
                count = count * 256 + low;
            }
            put(item, " skip(%u)", count);
        } else {
            uint8_t b0, b1 = 0;
            if (!flow.next(b0) || ((code & kFlowWideIndexBit) && !flow.next(b1))) break;
            // The wide index is high byte first: AC 01 2C gives rel(12,300). It is printed without
            // a check against the section or symbol tables.
            unsigned index = (code & kFlowWideIndexBit) ? b0 * 256u + b1 : b0;
            put(item, " rel(%d,%u)", code & 0x1F, index);
            const int kind = code & kFlowKindMask;
            uint32_t value = 0;
            bool cut = false;
            // Collects `n` bytes, high byte first, into `value`. After a failed fetch it stops,
            // and the item is dropped below.
            auto take = [&](int n) {
                for (int i = 0; i < n && !cut; ++i) {
                    uint8_t b = 0;
                    if (!flow.next(b)) cut = true;
                    value = value << 8 | b;
                }
            };
            // The extended kind has one more byte: zero stands alone, any other is followed by a
            // four-byte value. 8F 00 00 prints rel(15,0)0, and 8F 02 01 00 00 00 10 prints
            // rel(15,2)1+10.
            if (kind == kRelocationExtendedKind) {
                uint8_t x;
                if (!flow.next(x)) break;
                if (x == 0) {
                    put(item, "0");
                    width += 1;
                } else {
                    take(4);
                    put(item, "%d+%lx", x, as_hex(value));
                    width += 6;
                }
            } else if (kind > 3 && kind != 12) {
                // Odd kinds carry two bytes and even ones three, printed with leading zeros: 85 03
                // 01 02 is rel(5,3)+0102. Kinds 0 to 3 and 12 have no value.
                const int bytes = (kind & 1) ? 2 : 3;
                take(bytes);
                put(item, "+%0*lx", 2 * bytes, as_hex(value));
                width += 6;
            }
            if (cut) break;
        }
        if (columns == 0) put(out, "%10s", "");
        out += item;
        columns += width;
        // The break comes after the item that passes 60. Widths 12, 12, 13, 12 and 12 add up to
        // 61, so the fifth item ends its line; five plain items make exactly 60 and a sixth still
        // fits.
        if (columns > 60) {
            put(out, "\n");
            columns = 0;
        }
    }
    if (columns) put(out, "\n");
}

// For each section in table order: the name line, the sizes, then the dump and the flow if asked
// for. The first failed read ends the whole listing.
void print_sections(Listing& f) {
    std::string& out = f.out;
    const InspectFlags& flags = f.flags;
    put(out, "\nsections:\n\n");
    for (size_t i = 0; i < f.sections.size(); ++i) {
        const Entry& s = f.sections[i];
        put(out, "%s:", s.name().c_str());
        // Numbers start at 1, and print_symbols continues them after the last section.
        if (flags.relocs) put(out, " (%d)", int(i + 1));
        if (s.attributes() == 0) put(out, " no attribute");
        for (const SectionAttributeName& a : section_attribute_names()) {
            if (!(s.attributes() & a.bit)) continue;
            put(out, " %s", a.bit == SA_BIT && f.byte_processor() ? "byte" : a.listing_word);
        }
        if (s.has_init_mark()) put(out, " (init)");
        if (f.linked() || (s.attributes() & SA_ABS)) {
            uint32_t p = s.physical();
            // Addresses of bit sections count bits, so they are split: 0x4003 prints as 0x800:3,
            // or as 0x2001:1 on processor 12. With the init mark the address is printed undivided.
            if (!s.is_bit() || s.has_init_mark())
                put(out, ", at address 0x%lx", as_hex(p));
            else if (f.byte_processor())
                put(out, ", at address 0x%lx:%ld", as_hex(p >> 1), long(p & 1));
            else
                put(out, ", at address 0x%lx:%ld", as_hex(p >> 3), long(p & 7));
            if (s.logical() != p) put(out, " (0x%lx)", as_hex(s.logical()));
        }
        put(out, "\n");
        if (s.is_bss()) {
            put(out, "   %6ld reserved bytes (0x%04lx)\n", as_long(s.data_size()), as_hex(s.data_size()));
        } else {
            // "bits " is padded to the length of "bytes" to keep the columns aligned.
            const char* unit = s.is_bit() && !s.has_init_mark() && !f.byte_processor() ? "bits " : "bytes";
            put(out, "   %6ld data  %s (0x%04lx)", as_long(s.data_size()), unit, as_hex(s.data_size()));
            if (flags.verbose) put(out, " at %ld", as_long(s.data_offset()));
            if (!f.linked()) {
                put(out, "\n   %6ld reloc bytes (0x%04lx)", as_long(s.flow_size()), as_hex(s.flow_size()));
                if (flags.verbose) put(out, " at %ld", as_long(s.flow_offset()));
            }
            put(out, "\n");
        }
        if (flags.data && !s.is_bss() && s.data_size()) {
            f.in.seek(s.data_offset());
            dump_data_bytes(f, s.data_size());
            // Without this return, the empty line before the map would still be printed after a
            // failed dump.
            if (f.in.failed) return;
            // Processor-7 linked files store a byte map after the data of code sections.
            if (f.linked() && f.header.processor_number == 7 && f.header.processor_type == 0 && (s.attributes() & SA_CODE)) {
                put(out, "\n");
                // No seek: the map is read from where the data ended, and has the same size.
                dump_data_bytes(f, s.data_size());
            }
        }
        if (flags.relocs && s.flow_size()) {
            f.in.seek(s.flow_offset());
            print_relocation_flow(f, s.flow_size());
        }
        if (f.in.failed) return;
    }
}

// Records lie one after another, each a fixed head followed by a name whose length is in head[6].
// The loop is bounded by the count alone; the table size in the header is only printed.
void print_symbols(Listing& f) {
    std::string& out = f.out;
    const InspectFlags& flags = f.flags;
    f.in.seek(f.header.symbol_offset);
    put(out, "\nsymbols:\n\n");
    for (uint32_t i = 0; i < f.header.symbol_count; ++i) {
        std::span<const uint8_t> head, raw;
        if (!f.in.read(kSymbolHeadSize, head)) return;
        const uint32_t value = load_be32(head.data());
        const uint8_t symbol_flags = head[4], section = head[5];
        if (!f.in.read(head[6], raw)) return;
        // A leading space marks a weak symbol and is not part of the printed name.
        bool weak = !raw.empty() && raw[0] == ' ';
        std::string name = raw.empty() ? std::string("(init)") : c_text(weak ? raw.subspan(1) : raw);
        name += ":";
        // Such a record describes a module: `section` holds its number of sections and `value` a
        // file offset. It is listed only in verbose mode.
        if (symbol_flags == 0) {
            if (flags.verbose)
                put(out, "%-15s %d sections at offset %d\n", name.c_str(), section, int(int32_t(value)));
            continue;
        }
        std::string where;
        // Tested first because the section byte means nothing to the listing when the symbol is
        // not defined.
        if (!(symbol_flags & SF_DEFINED)) where = "extern";
        else if (section == 0) where = "absolute";
        else if (section <= f.sections.size()) where = f.sections[section - 1u].name();
        else where = "(" + std::to_string(section) + ")";  // no such section
        // Five sections make the first symbol number 6. Records skipped above still use up a
        // number.
        if (flags.relocs) put(out, "(%ld) ", long(f.header.section_count) + 1 + long(i));
        // The value counts bits: 0x20001 prints as 004000:1, and on processor 12 0x11 prints as
        // 000008:1.
        if (symbol_flags & SF_BIT) {
            unsigned shift = f.byte_processor() ? 1 : 3;
            put(out, "%-15s %06lx:%ld section %s", name.c_str(), as_hex(value >> shift),
                long(value & ((1u << shift) - 1)), where.c_str());
        } else {
            put(out, "%-15s %08lx section %s", name.c_str(), as_hex(value), where.c_str());
        }
        if (symbol_flags & SF_DEFINED) put(out, " defined");
        if (weak) put(out, " weak");
        if (symbol_flags & SF_PUBLIC) put(out, " public");
        if (symbol_flags & SF_ZPAGE) put(out, " zpage");
        if (symbol_flags & SF_BIT) put(out, f.byte_processor() ? " byte" : " bit");
        if (symbol_flags & SF_ABSOLUTE) put(out, " absolute");
        if (flags.verbose && (symbol_flags & SF_CODE)) put(out, " code");
        put(out, "\n");
    }
}

void print_debug_symbols(Listing& f) {
    std::string& out = f.out;
    f.in.seek(f.header.debug_offset);
    put(out, "\ndebug symbols:\n\n");
    for (uint32_t i = 0; i < f.header.debug_count; ++i) {
        std::span<const uint8_t> head, text_bytes;
        if (!f.in.read(kDebugHeadSize, head)) return;
        const uint32_t value = load_be32(head.data());
        const uint8_t kind = head[4], section = head[5];
        if (!f.in.read(head[6], text_bytes)) return;
        std::string text = c_text(text_bytes);
        std::string word(debug_kind_word(kind));
        put(out, "%08lx .d%-6s %s", as_hex(value), word.c_str(), text.c_str());
        // Also on with the d and r options, since the option rules set `sections` for them.
        if (f.flags.sections) put(out, " (%d)", section);
        put(out, "\n");
    }
}

}  // namespace

// Info wins over the other printers; data and relocs need the section printer, which does their
// work; with no printer chosen, verbose alone included, the default three are set. Applying the
// rules again changes nothing, which matters because they run for every file on the same flags.
void apply_option_rules(InspectFlags& f) {
    if (f.info) {
        f.debug = f.symbols = f.sections = f.header = 0;
    } else if (f.data || f.relocs) {
        f.sections = 1;
    } else if (!f.header && !f.sections && !f.symbols && !f.debug) {
        f.symbols = f.sections = f.header = 1;
    }
}

// Reads header and section table in sequence, then runs the chosen printers on one shared reader.
// Whatever they printed before a failure stays in `out`.
InspectResult inspect_bytes(std::span<const uint8_t> bytes, InspectFlags& flags, std::string& out,
                            size_t& wanted) {
    Listing f(bytes, flags, out);
    std::span<const uint8_t> head, table;
    if (f.in.read(kObjectHeaderSize, head)) {
        f.header = decode_object_header(head.first<kObjectHeaderSize>());
        // Judged only on a complete header: a file shorter than that is a read error, whatever its
        // first bytes are.
        if (!f.linked() && f.header.magic != kObjectMagic) return InspectResult::bad_format;
    }
    // Taken before the table is read, since that read may set `failed` as well.
    const bool header_read = !f.in.failed;
    // The table follows the header directly, so no seek is needed. If the header read failed, this
    // one fails at once and leaves `wanted` as it was.
    const bool table_read = f.in.read(size_t(f.header.section_count) * kSectionEntrySize, table);
    // The header is printed once read, so a file cut inside its section
    // table still shows what its header says before the read error.
    if (header_read) {
        apply_option_rules(flags);
        if (flags.header) print_header(f);
    }
    if (table_read) {
        f.sections.resize(f.header.section_count);
        for (size_t i = 0; i < f.sections.size(); ++i)
            std::copy_n(table.begin() + std::ptrdiff_t(i * kSectionEntrySize), kSectionEntrySize,
                        f.sections[i].raw.begin());
        // Each printer after this one is skipped once a read has failed, so the listing ends at
        // the first failure.
        if (flags.info) print_info(f);
        if (flags.sections && !f.in.failed) print_sections(f);
        if (flags.symbols && !f.in.failed) print_symbols(f);
        if (flags.debug && !f.in.failed) print_debug_symbols(f);
    }
    if (f.in.failed) {
        wanted = f.in.wanted;
        return InspectResult::read_error;
    }
    return InspectResult::printed;
}

// The .debug_line section: one DWARF 2 line-number program per module with
// lines, one sequence per code section of the module.
#include <algorithm>

#include "tools/elfconv/converter.h"
#include "tools/elfconv/line_program.h"

namespace {

// Turns the address-ordered line nodes into DWARF 2 line programs. For each module it first builds
// a file table with a function range per file, then collects the rows of each code section and
// encodes them as one sequence, closed at the last function end or the section's end. The table
// fixes the file numbers used in the rows, so it must be complete before they are collected.
// Program offsets and ranges are left in the file items of the Conversion.
struct LineFileEntry {
    uint32_t low = 0, high = 0;
    size_t module_section = 0;
    std::string name;
};

struct SequenceEnd {
    bool found = false;
    uint32_t address = 0;
    long line = 0;
};

bool in_code_section(const Conversion& cv, const ModuleSectionNode& ms) {
    return cv.sections[ms.section].attributes & SA_CODE;
}

// Inside [first, first + size) (`closed_end`: (first, first + size] as endfn nodes take it).
bool inside(const ModuleSectionNode& ms, uint32_t address) {
    // Subtracting before comparing keeps the test right for a section that reaches the top of the
    // address space, where first + size wraps to 0.
    return address >= ms.first && address - ms.first < ms.size;
}
bool inside_end(const ModuleSectionNode& ms, uint32_t address) {
    // An end address is one past the code, so with sections 0x100-0x13F and 0x140-0x17F an end at
    // 0x140 belongs to the first.
    return address > ms.first && address - ms.first <= ms.size;
}

size_t find_file(const std::vector<LineFileEntry>& files, const std::string& name) {
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].name == name) return i;
    return files.size();
}

std::vector<LineFileEntry> build_line_files(const Conversion& cv, const ModuleNode& module) {
    std::vector<LineFileEntry> files;
    for (size_t k : module.chain) {
        const ModuleSectionNode& ms = cv.module_sections[k];
        if (!in_code_section(cv, ms)) continue;
        for (const LineNode& n : cv.lines) {
            if (n.kind != DK_ENDFN && inside(ms, n.address)) {
                size_t f = find_file(files, n.file);
                // A new file gets an inverted range, low at the section's end and high at its
                // start, for function starts and ends to pull in. Section 0x100 of size 0x40
                // begins as 0x140/0x100, and a function from 0x110 to 0x130 makes it 0x110/0x130.
                if (f == files.size()) files.push_back({ms.first + ms.size, ms.first, k, n.file});
                LineFileEntry& e = files[f];
                if (n.kind == DK_START) {
                    if (e.module_section == k && n.address < e.low) e.low = n.address;
                    // Functions in a second section do not fit one range, so it is given up as
                    // 0/0. Sections are handled one after another, so nothing widens it again.
                    if (e.module_section != k) e.low = e.high = 0;
                }
            } else if (n.kind == DK_ENDFN && inside_end(ms, n.address)) {
                size_t f = find_file(files, n.file);
                if (f == files.size()) continue;
                LineFileEntry& e = files[f];
                if (e.module_section == k && n.address > e.high) e.high = n.address;
                if (e.module_section != k) e.low = e.high = 0;
            }
        }
    }
    // A file with lines but no function start in its section has no range.
    for (LineFileEntry& e : files)
        if (e.low > e.high) e.low = e.high = 0;
    return files;
}

std::vector<LineRow> collect_section_rows(const Conversion& cv, const ModuleSectionNode& ms,
                                          const std::vector<LineFileEntry>& files, SequenceEnd& end) {
    std::vector<LineRow> rows;
    end = SequenceEnd{};
    for (const LineNode& n : cv.lines) {
        if (n.kind == DK_ENDFN) {
            if (n.address >= ms.first && n.address - ms.first <= ms.size && n.address > end.address) {
                end.found = true;
                end.address = n.address;
                end.line = n.line;
            }
        } else if (inside(ms, n.address)) {
            // File numbers start at 1. The name is found, since build_line_files entered it under
            // the same test.
            rows.push_back({n.column, n.line, n.address, uint32_t(find_file(files, n.file) + 1)});
        }
    }
    return rows;
}

}  // namespace

uint8_t line_special_opcode(long line_delta, uint32_t address_delta) {
    if (line_delta < 0 || line_delta > 3) return 0;
    // Line base 0, line range 4 and opcode base 10 must match the header bytes in
    // write_debug_line. Line +2 with address +5 gives 2 + 10 + 20 = 32; address +62 gives at least
    // 258, which no byte holds, so 0 reports that there is no special opcode.
    uint64_t sum = uint64_t(line_delta) + 10 + 4 * uint64_t(address_delta);
    return sum <= 255 ? uint8_t(sum) : 0;
}

void write_line_sequence(DwarfOutput& o, const std::vector<LineRow>& rows, uint32_t end_address, long end_line) {
    // These are the line machine's starting values, restored by end_sequence, so each call can
    // begin from them. No address is set outright: the first row advances from 0 by its full
    // address. Rows must come in rising address order, as the advance is unsigned.
    uint32_t file = 1, address = 0;
    uint16_t column = 0;
    long line = 1;
    bool first = true;
    for (const LineRow& r : rows) {
        if (r.file != file) {
            o.byte(4);
            o.uleb(r.file);
        }
        if (r.column != column) {
            o.byte(5);
            o.uleb(r.column);
        }
        // Rows begin as non-statements because the header's default_is_stmt is 0; this toggles
        // them on for the rest of the sequence.
        if (first) o.byte(6);
        first = false;
        long line_delta = r.line - line;
        uint32_t address_delta = r.address - address;
        if (uint8_t op = line_special_opcode(line_delta, address_delta)) {
            o.byte(op);
        } else {
            o.byte(2);
            o.uleb(address_delta);
            o.byte(3);
            o.sleb(int32_t(line_delta));
            o.byte(1);
        }
        file = r.file;
        column = r.column;
        line = r.line;
        address = r.address;
    }
    o.byte(6);
    o.byte(2);
    o.uleb(end_address >= address ? end_address - address : 0);
    o.byte(3);
    o.sleb(int32_t(end_line - line));
    o.byte(0);
    o.byte(1);
    o.byte(1);
}

void write_debug_line(Conversion& cv) {
    cv.verbose("Outputing LINES INFO\n");
    DwarfOutput& o = cv.out;
    const size_t section_start = o.position();
    static constexpr uint8_t kStandardLengths[9] = {0, 1, 1, 1, 1, 0, 0, 0, 1};
    for (const ModuleNode& module : cv.modules) {
        std::vector<LineFileEntry> files = build_line_files(cv, module);
        if (files.empty()) continue;
        const size_t unit = o.position();
        o.u32(0);
        o.u16(2);
        const size_t header_length_at = o.position();
        o.u32(0);
        for (uint8_t b : {1, 0, 0, 4, 10}) o.byte(b);
        o.append(kStandardLengths);
        o.byte(0);
        for (const LineFileEntry& e : files) {
            cv.verbose("     For file: " + e.name + "\n");
            for (size_t k : cv.files) {
                DebugItem& f = cv.items[k];
                if (f.text != e.name) continue;
                f.line_offset = uint32_t(unit - section_start);
                f.low = e.low;
                f.high = e.high;
                f.has_lines = true;
                break;
            }
            o.text(e.name);
            o.byte(0);
            o.byte(0);
            o.byte(0);
        }
        o.byte(0);
        // Both length fields count only the bytes after themselves, so their own 4 bytes come off.
        // The unit length has to wait until the last sequence is written.
        o.patch_u32(header_length_at, uint32_t(o.position() - header_length_at - 4));
        for (size_t k : module.chain) {
            const ModuleSectionNode& ms = cv.module_sections[k];
            if (!in_code_section(cv, ms)) continue;
            SequenceEnd end;
            std::vector<LineRow> rows = collect_section_rows(cv, ms, files, end);
            if (rows.empty()) continue;
            // Without an end of function the sequence ends at the section's end.
            uint32_t end_address = end.found ? end.address : ms.first + ms.size;
            long end_line = end.found ? end.line : rows.back().line;
            write_line_sequence(o, rows, end_address, end_line);
        }
        o.patch_u32(unit, uint32_t(o.position() - unit - 4));
    }
}

// Reading the linked file: the section table with its mapping, the module
// records with their section records, and the debug records with their texts.
// The object reader has checked every count, offset and length of the file;
// what it leaves to its callers (section bytes of debug records, the texts,
// reads inside the debug blob) is checked here, and a violation is a read error.
#include <algorithm>

#include "tools/common/cmdfile.h"
#include "tools/elfconv/converter.h"

namespace {

// Tests prefixes only, so a section whose name merely begins with either name is also kept out of
// the image: it takes no ELF index and no program header.
bool is_image_name(std::string_view name) {
    return !name.starts_with(kDebugSectionName) && !name.starts_with(kInfoSectionName);
}

// Takes the zero-based record index; the message counts records from 1.
[[noreturn]] void bad_record(size_t index, std::string_view why) {
    fail_input("read error on debug symbol " + std::to_string(index + 1) + ": " + std::string(why) + "\n");
}

// A number in `radix` at `at`; advances `at` past it. No digits give 0.
long number_at(std::string_view text, size_t& at, int radix) {
    long value = 0;
    // substr throws std::out_of_range for a start beyond the end, so this test has to come first.
    if (at >= text.size()) return 0;
    // scan_number returns the characters it used, counted from the start of the substring, so the
    // sum is again an index into the whole text.
    at += scan_number(text.substr(at), &value, radix);
    return value;
}

void read_section_table(Conversion& cv) {
    const ObjectFile& f = *cv.file;
    for (const ObjectSection& s : f.sections) {
        SectionNode n;
        // This pointer and debug_blob point into the object file's section vector, so that vector
        // must stay alive and must not be resized while the conversion runs.
        n.source = &s;
        n.name = s.name;
        n.attributes = s.attributes;
        n.init = s.name_marks & kSectionInitMark;
        n.logical = s.logical_address;
        n.data_size = s.entry.data_size;
        n.image = is_image_name(n.name);
        MappedAddress m = map_section_address(cv.mapping, s.physical_address, s.logical_address, n.image);
        // Both addresses start equal. apply_init_segments later changes only `address`, so
        // `load_address` keeps the value mapped here.
        n.address = n.load_address = m.address;
        // Sections marked as initialised start without an adjustment; the records read by
        // apply_init_segments supply one where it is needed.
        n.adjustment = n.init ? 0 : m.adjustment;
        n.loadable = n.image && !s.is_bss() && s.entry.data_offset != 0 && s.entry.data_size != 0;
        // The index is taken before the counter moves, and only image sections move it. With the
        // counter at 4, a debug section notes 4 without using it up and the next image section
        // gets 4 as well.
        n.elf_index = cv.section_counter;
        // Here the whole name must match, unlike the prefix test above; if several sections match,
        // the last one is used.
        if (n.name == kDebugSectionName) cv.debug_blob = &s;
        if (n.image) ++cv.section_counter;
        if (n.loadable) ++cv.phdr_count;
        cv.sections.push_back(std::move(n));
    }
}

// The initialised-segments module moves the sections it lists.
void apply_init_segments(Conversion& cv) {
    const ObjectFile& f = *cv.file;
    // Without symbols the addresses mapped by read_section_table stay as they are.
    if (f.header.symbol_count == 0) return;
    // The initialised-segments module is known by being the first module and having an empty name.
    // When it is absent, marked sections simply take their logical address, with no mapping.
    if (f.modules.empty() || !f.modules.front().name.empty()) {
        for (SectionNode& s : cv.sections)
            if (s.init) s.address = s.logical;
        return;
    }
    for (const ModuleSectionRecord& r : f.modules.front().sections) {
        // Segment numbers count from 1, and 0 means that the record belongs to no section;
        // subtracting 1 from it would index far outside the table.
        if (r.segment == 0) continue;
        SectionNode& s = cv.sections[r.segment - 1];
        // The two addresses change roles here: the record's physical address becomes the section's
        // logical one, and is passed as the logical argument to map_section_address below.
        uint32_t a = r.physical_address, b = r.logical_address;
        s.logical = a;
        if (cv.mapping.family == 15) {
            s.address = global_to_paged(cv.mapping, a);
            // The adjustment is the distance from the logical to the physical address, tagged with
            // kGlobalMark. With a = 0x100400 and b = 0x8000 the distance is 0xF8400. The
            // subtraction is unsigned and wraps when a is below b.
            s.adjustment = (a - b) | kGlobalMark;
        } else {
            MappedAddress m = map_section_address(cv.mapping, b, a, false);
            s.address = m.address;
            s.adjustment = m.adjustment;
        }
    }
}

void read_module_records(Conversion& cv) {
    const ObjectFile& f = *cv.file;
    // The first symbol of this name supplies the bank start. It has to be set before the last loop
    // of this function, which maps the record addresses through cv.mapping.
    if (cv.target.family == 18) {
        for (const SymbolRecord& s : f.symbols)
            if (s.name == "__vle__") {
                cv.mapping.bank_start = s.value;
                break;
            }
    }
    // Modules are taken from last to first, so cv.modules holds them in reverse file order. The
    // unnamed module that apply_init_segments reads is skipped here.
    for (auto it = f.modules.rbegin(); it != f.modules.rend(); ++it) {
        if (it->name.empty() || it->sections.empty()) continue;
        // Modules and section records refer to each other by index, because the vectors grow
        // during the loop and pointers into them would go stale.
        size_t module = cv.modules.size();
        cv.modules.push_back(ModuleNode{it->name, {}});
        for (const ModuleSectionRecord& r : it->sections) {
            if (r.segment == 0 || r.name == kDebugSectionName || r.name == kInfoSectionName) continue;
            ModuleSectionNode n;
            n.module = module;
            n.section = r.segment - 1;
            n.name = r.name;
            n.first = r.physical_address;
            n.second = r.logical_address;
            size_t index = cv.module_sections.size();
            cv.module_sections.push_back(n);
            // Inserting at the front leaves each module's chain in the reverse of its record
            // order.
            cv.modules[module].chain.insert(cv.modules[module].chain.begin(), index);
            std::vector<size_t>& list = cv.sections[n.section].module_sections;
            // Keeps the section's list sorted by raw start address. A new record goes in front of
            // those with an equal start, so among equals the one read last comes first.
            auto at = std::find_if(list.begin(), list.end(),
                                   [&](size_t k) { return cv.module_sections[k].first >= n.first; });
            list.insert(at, index);
        }
    }
    for (SectionNode& s : cv.sections) {
        // A record reaches to the start of the next one in its section: starts 0x8000 and 0x8040
        // give 0x40, and equal starts give 0. The last record runs to the section's end, measured
        // from its second address: logical 0x8000, size 0x100 and second 0x8040 give 0xC0.
        for (size_t i = 0; i < s.module_sections.size(); ++i) {
            ModuleSectionNode& n = cv.module_sections[s.module_sections[i]];
            if (i + 1 < s.module_sections.size())
                n.size = cv.module_sections[s.module_sections[i + 1]].first - n.first;
            else
                n.size = s.logical + s.data_size - n.second;
        }
    }
    // Mapping must come last, since the sorting and the size differences above work on the raw
    // addresses.
    for (ModuleSectionNode& n : cv.module_sections)
        n.first = map_section_address(cv.mapping, n.first, n.second).address;
}

// The function name of a start or entry text: between the last "~" before
// the last ":" and that ":".
std::string function_name(std::string_view text, size_t colon) {
    // Searching only before the colon skips any "~" after it. For "m.c~:7~f:+" the last "~" before
    // the last ":" is at 6, which gives the name "f".
    size_t tilde = text.substr(0, colon).rfind('~');
    return std::string(text.substr(tilde + 1, colon - tilde - 1));
}

void read_debug_records(Conversion& cv) {
    cv.verbose("Reading Debug Symbols ..\n");
    const ObjectFile& f = *cv.file;
    // Index in cv.items of the latest start record in file order, or -1 before the first; store
    // records are attached to it.
    int current_start = -1;
    bool pending_opt = false;
    uint32_t opt_address = 0;
    std::vector<LineNode> lines;
    for (size_t i = 0; i < f.debug_records.size(); ++i) {
        const DebugRecord& r = f.debug_records[i];
        // Section 0 passes this test and means no section: adjusted_address then returns the
        // address unchanged.
        if (r.section > cv.sections.size()) bad_record(i, "section " + std::to_string(r.section) + " outside the section table");
        std::string_view text = r.text;
        // The text ends at its first NUL; without one, find gives npos and the whole text is kept.
        text = text.substr(0, text.find('\0'));
        DebugItem item;
        item.kind = r.kind;
        // Uses the section adjustments, so apply_init_segments must have run before.
        item.address = adjusted_address(cv, r.address, r.section);
        item.text = std::string(text);
        switch (r.kind) {
        case DK_LINE:
        case DK_ENDFN: {
            size_t colon = text.rfind(':');
            if (colon == std::string_view::npos) bad_record(i, "no \":\" in the text");
            LineNode n;
            n.kind = r.kind;
            n.address = item.address;
            n.file = std::string(text.substr(0, colon));
            size_t at = colon + 1;
            n.line = number_at(text, at, 10);
            if (at < text.size() && text[at] == '.') {
                ++at;
                n.column = uint16_t(number_at(text, at, 10));
            }
            n.from_line_record = r.kind == DK_LINE;
            if (r.kind == DK_ENDFN) {
                // The end row replaces a line row at the same address. Only the row read just
                // before is looked at, which is why this happens before the rows are sorted.
                if (!lines.empty() && lines.back().address == n.address && lines.back().from_line_record)
                    lines.pop_back();
                cv.items.push_back(std::move(item));
                cv.ends.push_back(cv.items.size() - 1);
            }
            lines.push_back(std::move(n));
            break;
        }
        case DK_START:
        case DK_ENTRY: {
            size_t colon = text.rfind(':');
            size_t tilde = text.find('~');
            if (colon == std::string_view::npos || tilde == std::string_view::npos || tilde > colon)
                bad_record(i, "no \"~\" before the last \":\" in the text");
            item.name = function_name(text, colon);
            size_t at = colon + 1;
            if (r.kind == DK_START) {
                item.file = std::string(text.substr(0, tilde));
                // A text that reaches the record limit may have lost its end, so its name is
                // marked as possibly cut.
                item.name_cut = text.size() >= kRecordTextMax;
                if (at < text.size() && text[at] == '+') item.flags |= 0x40;
                size_t line_at = text.find(':', tilde) + 1;
                LineNode n;
                n.kind = DK_START;
                n.address = item.address;
                n.file = item.file;
                n.line = number_at(text, line_at, 10);
                lines.push_back(std::move(n));
                cv.items.push_back(std::move(item));
                current_start = int(cv.items.size() - 1);
                cv.starts.push_back(cv.items.size() - 1);
                // A start record without a name is listed among the entries too, under the same
                // item index.
                if (cv.items.back().name.empty()) cv.entries.push_back(cv.items.size() - 1);
            } else {
                // A leading "-" is skipped without being recorded, so n1 is read as a magnitude.
                if (at < text.size() && text[at] == '-') ++at;
                item.n1 = number_at(text, at, 1);
                if (at < text.size()) ++at;  // the separator
                if (at < text.size() && text[at] == '+') {
                    item.flags |= 0x08;
                    ++at;
                }
                item.n2 = number_at(text, at, 1);
                // The code generator writes the frame offset as an unsigned
                // 16-bit number: OFST set -2 reads 65534, which is SP - 2.
                // An offset up to the bytes the function pushed is the
                // offset itself (a frame of 32 KB or more: 40002 with 40004
                // bytes pushed is SP + 40002).
                const int family = cv.target.family;
                if ((family == 6 || family == 14 || family == 15) && item.n1 >= 0x8000 && item.n1 <= 0xFFFF &&
                    item.n1 > item.n2)
                    item.n1 -= 0x10000;
                // The third and fourth numbers are optional, and n4 is read only when n3 was
                // present.
                if (at < text.size() && text[at] == '.') {
                    ++at;
                    item.n3 = number_at(text, at, 1);
                    if (at < text.size() && text[at] == '.') {
                        ++at;
                        item.n4 = number_at(text, at, 1);
                    }
                }
                cv.items.push_back(std::move(item));
                cv.entries.push_back(cv.items.size() - 1);
            }
            break;
        }
        case DK_STORE: {
            // A store record before the first start record has no owner and is dropped.
            if (current_start < 0) break;
            item.owner = current_start;
            size_t at = 0;
            // For "3.4.x" this reads n1 = 3, n2 = 4 and letter 'x'. When the later parts are
            // absent, their fields keep their defaults.
            item.n1 = number_at(text, at, 10);
            if (at < text.size() && text[at] == '.') {
                ++at;
                item.n2 = number_at(text, at, 10);
                if (at + 1 < text.size() && text[at] == '.') item.letter = text[at + 1];
            }
            cv.items.push_back(std::move(item));
            // This list is not sorted at the end: it stays in record order, and the location list
            // writers walk it in that order, each record's address closing one range and opening
            // the next.
            cv.stores.push_back(cv.items.size() - 1);
            break;
        }
        case DK_FILE: {
            // Without the duplicates option, the first record of each file text is kept. A dropped
            // duplicate leaves a pending option address waiting for the next file record that is
            // accepted.
            if (!cv.options.accept_duplicates &&
                std::any_of(cv.files.begin(), cv.files.end(), [&](size_t k) { return cv.items[k].text == text; }))
                break;
            if (pending_opt) {
                item.has_opt = true;
                item.opt_address = opt_address;
                pending_opt = false;
            }
            cv.verbose("     For file: " + item.text + "\n");
            cv.items.push_back(std::move(item));
            cv.files.push_back(cv.items.size() - 1);
            break;
        }
        case DK_OPT:
            // Held until the next accepted file record; a second option record before that
            // replaces the address.
            pending_opt = true;
            opt_address = item.address;
            break;
        default:
            break;
        }
    }
    // Sorts the index lists and leaves cv.items in place, so that owners and other stored indices
    // stay valid. The stable sort keeps record order among equal addresses.
    auto by_address = [&](std::vector<size_t>& list) {
        std::stable_sort(list.begin(), list.end(),
                         [&](size_t a, size_t b) { return cv.items[a].address < cv.items[b].address; });
    };
    by_address(cv.starts);
    by_address(cv.entries);
    by_address(cv.ends);
    by_address(cv.files);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LineNode& a, const LineNode& b) { return a.address < b.address; });
    cv.lines = std::move(lines);
}

[[noreturn]] void blob_read_error(size_t count) {
    fail_input("read error  (" + std::to_string(count) + ")\n");
}

const uint8_t* blob_at(const Conversion& cv, uint32_t offset, size_t count) {
    if (!cv.debug_blob) blob_read_error(count);
    const std::vector<uint8_t>& d = cv.debug_blob->data;
    // Comparing against the remaining bytes avoids forming offset + count, which could wrap for a
    // large offset.
    if (offset > d.size() || d.size() - offset < count) blob_read_error(count);
    return d.data() + offset;
}

}  // namespace

uint8_t read_debug_byte(const Conversion& cv, uint32_t offset) { return *blob_at(cv, offset, 1); }

uint32_t read_debug_word(const Conversion& cv, uint32_t offset) {
    return load_target_u32(blob_at(cv, offset, 4), cv.target.little_endian());
}

// Unlike read_debug_word, this reads little-endian whatever the target's byte order is.
uint32_t read_debug_type_word(const Conversion& cv, uint32_t offset) {
    return load_target_u32(blob_at(cv, offset, 4), true);
}

std::string read_debug_string(const Conversion& cv, uint32_t offset) {
    // A name runs to its terminator however long it is (the compiler writes
    // identifiers whole); one that runs past the end of the blob is a read error.
    if (!cv.debug_blob || offset >= cv.debug_blob->data.size()) blob_read_error(1);
    const std::vector<uint8_t>& d = cv.debug_blob->data;
    const uint8_t* p = d.data() + offset;
    const uint8_t* end = std::find(p, d.data() + d.size(), 0);
    // The count covers the bytes left in the blob plus the absent terminator: with 3 bytes left it
    // reports 4.
    if (end == d.data() + d.size()) blob_read_error(size_t(end - p) + 1);
    return std::string(reinterpret_cast<const char*>(p), size_t(end - p));
}

// Section numbers count from 1. For 0, or a number beyond the table, the value comes back
// unchanged.
uint32_t adjusted_address(const Conversion& cv, uint32_t value, uint8_t section) {
    if (section == 0 || section > cv.sections.size()) return value;
    return apply_adjustment(cv.mapping, value, cv.sections[section - 1].adjustment);
}

// The order matters: the initialised segments change sections already in the table, module sizes
// use the logical addresses set there, and debug addresses need the final adjustments.
void read_linked_file(Conversion& cv) {
    read_section_table(cv);
    apply_init_segments(cv);
    read_module_records(cv);
    read_debug_records(cv);
}

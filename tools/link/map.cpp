// The link map: segments, counts, modules, stack use and call tree, symbols.
#include <algorithm>
#include <cstdio>

#include "platform/output_file.h"

#include "tools/link/model.h"

namespace {

bool p12() { return L.processor == 12; }

// Centres the title on about column 35 between two rules as long as the title, capped at 30
// dashes. "Segments" has 8 letters, so w is 35 - 4 - 0 = 31. A title must not exceed 70
// characters: beyond that w goes negative and the cast to size_t makes it huge.
void heading(std::string& out, std::string_view title, int before, int after) {
    int n = int(title.size());
    int w = 35 - n / 2 - n % 2;
    std::string dashes(size_t(std::min(n, 30)), '-');
    out.append(size_t(before), '\n');
    out += std::string(size_t(w), ' ') + dashes + "\n";
    out += std::string(size_t(w), ' ') + std::string(title) + "\n";
    out += std::string(size_t(w), ' ') + dashes + "\n";
    out.append(size_t(after), '\n');
}

// Callers treat a fill of 0 as no fill at all, so 0xFFFF is the value that prints as a zero fill,
// "(0x00)". Otherwise two digits are used unless the high byte is set: 0x12 gives "(0x12)", 0x1234
// gives "(0x1234)".
std::string fill_text(uint16_t fill) {
    long v = fill == 0xFFFF ? 0 : fill;
    return (v & 0xFF00) ? "(0x" + hex(uint64_t(v), 4) + ")\n" : "(0x" + hex(uint64_t(v), 2) + ")\n";
}

// Leaves the line open; the fill_text() appended by the caller supplies the value and the newline.
std::string filler_line(Addr from, Addr to, Addr len) {
    return "start " + hex(uint64_t(from), 8) + " end " + hex(uint64_t(to), 8) + " length " + dec(len, 5) +
           "         filler ";
}

// A bit address as byte and bit: eight bits to a byte, or two bits to a word
// on the word-addressed processor.
int bit_shift() { return p12() ? 1 : 3; }
// With three bits of shift, bit address 0x123 prints as 000024:3; on the word-addressed processor
// it prints as 000091:1.
std::string bit_addr(Addr a) {
    Addr mask = (Addr(1) << bit_shift()) - 1;
    return hex(uint64_t(a >> bit_shift()), 6) + ":" + std::to_string(a & mask);
}

// True only when the link has an init segment and this one is not empty, so an empty segment is
// never marked as initialized.
bool initialised(const OutputSegment* s, Addr length) {
    return L.init_seg && length && (s->flags & kSegInitialised);
}

void write_segments(std::string& out) {
    heading(out, "Segments", 1, 1);
    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        // size holds the location counter, which runs on from log, so the length is the
        // difference.
        Addr length = (s->name == ".info." && L.suppress_info) ? 0 : s->size - s->log;
        bool init = initialised(s, length);
        bool filled = s->fill && s->max != kUnset;
        // A segment placed by its end has its filler below it, so that line comes first to keep
        // addresses ascending. With phys 0x1F00, length 0x100 and max 0x800, the filler runs from
        // 0x1800 to 0x1F00, length 0x700.
        if (filled && (s->flags & kSegByEnd) && s->max != length) {
            out += filler_line(s->phys + length - s->max, s->phys, s->max - length) + fill_text(s->fill);
        }
        // An initialized segment has two places: its init record gives the address on the first
        // line, and its own phys is where the stored copy lies, shown on the second line ending in
        // "from".
        const auto* rec = init ? init_record_of(s) : nullptr;
        Addr start = rec ? rec->phys : s->phys;
        if (s->is_bit())
            out += "start " + bit_addr(start) + " end " + bit_addr(start + length) + " length " + dec(length, 5) +
                   " segment " + s->name;
        else
            out += "start " + hex(uint64_t(start), 8) + " end " + hex(uint64_t(start + length), 8) + " length " +
                   dec(length, 5) + " segment " + s->name;
        if (init) {
            // A bit segment's length counts bits, but the stored copy is addressed in bytes, so
            // its end needs the byte count. The length column still shows bits.
            Addr bytes = s->is_bit() ? bit_range_bytes(start, length) : length;
            out += ", initialized\n";
            out += "start " + hex(uint64_t(s->phys), 8) + " end " + hex(uint64_t(s->phys + bytes), 8) +
                   " length " + dec(length, 5) + " segment " + s->name + ", from\n";
        } else if (s->image_of) {
            out += ", image of " + s->image_of->name + "\n";
        } else {
            out += "\n";
        }
        // Filler above the segment: a window, when set, decides alone, and max counts only without
        // one. With phys 0x8000, length 0x3000 and window 0x4000, the filler runs from 0xB000 to
        // 0xC000. A segment that exactly fills its window gets no line.
        if (s->fill && !(s->flags & kSegByEnd)) {
            if (s->window != kUnset && length != s->window) {
                out += filler_line(s->phys + length, s->phys + s->window, s->window - length) + fill_text(s->fill);
            } else if (s->window == kUnset && s->max != kUnset && s->max != length) {
                out += filler_line(s->phys + length, s->phys + s->max, s->max - length) + fill_text(s->fill);
            }
        }
    }
}

// Totals lengths per counting space. The counters live in the shared link state, so they are
// cleared first. An initialized segment counts twice, in its own space and in that of the init
// segment, because it takes room in both.
void write_counts(std::string& out) {
    for (SpaceName* sp : L.spaces) sp->counter = 0;
    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        Addr length = s->size - s->log;
        if (!length) continue;
        if (s->cspace) s->cspace->counter += long(length);
        if (L.init_seg && L.init_seg->cspace && (s->flags & kSegInitialised) && s != L.init_seg)
            L.init_seg->cspace->counter += long(length);
    }
    size_t longest = 0;
    bool any = false;
    for (SpaceName* sp : L.spaces)
        if (sp->counter) {
            any = true;
            longest = std::max(longest, sp->name.size());
        }
    if (!any) return;
    heading(out, "Counts", 2, 1);
    // The number's width shrinks as the name grows, so the totals end in one column: names of 4
    // and 5 letters get widths 7 and 6.
    for (SpaceName* sp : L.spaces)
        if (sp->counter)
            out += sp->name + ": " + dec(sp->counter, int(longest - sp->name.size() + 6)) + "\n";
}

bool symbol_less(const LinkSymbol* a, const LinkSymbol* b) {
    if (L.sort_by_address) {
        // Scales byte or word addresses to bits so that both kinds of symbol compare in one unit:
        // byte address 0x20 becomes 0x100 and sorts before bit address 0x103.
        auto key = [](const LinkSymbol* s) {
            return (s->flags & kSymBit) ? s->value : s->value << (p12() ? 1 : 3);
        };
        return key(a) < key(b);
    }
    return a->name < b->name;
}

// A global's value already includes its segment's log base, so a physical map adds only phys minus
// log: value 0x8010 with log 0x8000 and phys 0x18000 shows 0x18010. The init record's pair is
// preferred where there is one.
Addr shown_value(const LinkSymbol* s, OutputSegment* seg) {
    Addr v = s->value;
    if (L.phys_in_map && seg) {
        const auto* rec = init_record_of(seg);
        if (rec && L.init_seg) v += rec->phys - rec->log;
        else v += seg->phys - seg->log;
    }
    return v;
}

std::string section_line(const InputSection& s) {
    if (s.removed())
        return "start ******** end ******** length     0 section " + (s.seg ? s.seg->name : s.name) +
               " *** removed ***\n";
    Addr a = s.phys, len = s.data_size;
    // Section addresses and sizes are still in bytes here, unlike the segments that
    // write_map_file() has already halved: phys 0x200 with size 0x10 shows 0x100 to 0x108, length
    // 8.
    if (p12() && !(s.seg && s.seg->is_bit())) {
        a /= 2;
        len /= 2;
    }
    std::string line;
    if (s.seg && s.seg->is_bit())
        line = "start " + bit_addr(a) + " end " + bit_addr(a + len) + " length " + dec(len, 5) + " section " + s.seg->name;
    else
        line = "start " + hex(uint64_t(a), 8) + " end " + hex(uint64_t(a + len), 8) + " length " + dec(len, 5) +
               " section " + (s.seg ? s.seg->name : s.name);
    if (s.seg && s.name != s.seg->name) line += " (" + s.name + ")";
    return line + "\n";
}

void write_module(std::string& out, const LinkInput* in) {
    if (in->all_removed()) return;
    out += "\n" + in->name + ":\n";
    for (const InputSection& s : in->sections) out += section_line(s);
    if (in->locals.empty()) return;
    std::vector<LinkSymbol*> locals(in->locals.begin(), in->locals.end());
    std::stable_sort(locals.begin(), locals.end(), symbol_less);
    size_t width = 0;
    for (auto* s : locals) width = std::max(width, s->name.size());
    width += 2;
    out += "\n";
    for (LinkSymbol* s : locals) {
        OutputSegment* seg = s->section ? s->section->seg : nullptr;
        Addr v = s->value;
        if (seg) {
            const auto* rec = init_record_of(seg);
            // A local's value is relative to its segment, so the whole base is added, whereas
            // shown_value() adds only a difference. A local without a segment keeps its value.
            v += rec && L.init_seg ? (L.phys_in_map ? rec->phys : rec->log) : (L.phys_in_map ? seg->phys : seg->log);
        }
        out += pad(s->name, int(width)) + " " + pad(hex(uint64_t(v), 8), 10);
        if (seg) out += " section " + seg->name + (initialised(seg, seg->size - seg->log) ? ", initialized" : "");
        out += "\n";
    }
}

void write_symbols(std::string& out) {
    heading(out, "Symbols", 2, 1);
    std::vector<LinkSymbol*> syms = symbol_chain();
    std::stable_sort(syms.begin(), syms.end(), symbol_less);
    size_t width = 0;
    for (auto* s : syms) width = std::max(width, s->name.size());
    width += 2;
    int w = int(width);
    for (LinkSymbol* s : syms) {
        if (s->section && s->section->removed()) {
            // A module removed as a whole is left out of the module list, so its symbols are left
            // out here too.
            if (s->section->owner && s->section->owner->all_removed()) continue;
            out += pad(s->name, w) + " ********   *** removed from " + s->module + " ***\n";
            continue;
        }
        OutputSegment* seg = s->seg ? segment_by_number(s->seg) : nullptr;
        Addr v = shown_value(s, seg);
        if (s->flags & kSymBit)
            out += pad(s->name, w) + " " + bit_addr(v) + "  ";
        else
            out += pad(s->name, w) + " " + pad(hex(uint64_t(v), 8), 10);
        out += s->defined() ? " defined in " + s->module : std::string(" *** not defined");
        if (seg) {
            out += " section " + seg->name;
            if (s->section && s->section->name != seg->name) out += " (" + s->section->name + ")";
            if (initialised(seg, seg->size - seg->log)) out += ", initialized";
        }
        int room = 0;
        bool first = true;
        for (const std::string& u : s->users) {
            // The room is checked before a name is added, so the last name may overrun the line.
            // With w at 12 the room is 49, and names of 9 letters take 10 each: five fit, leaving
            // -1, and the sixth starts a new line.
            if (first || room <= 0) {
                out += "\n" + pad(first ? "used in" : "", -(w + 19));
                room = 61 - w;
                first = false;
            }
            out += " " + u;
            room -= int(u.size()) + 1;
        }
        if (s->users.empty() && !s->refcount) out += "\n" + pad("*** not used ***", -(w + 28));
        out += "\n";
    }
}

}  // namespace

bool write_map_file(const std::string& ctime_text) {
    std::FILE* f = create_output_file(host_path(L.map_name));
    if (!f) {
        link_message(nullptr, "can't create map file " + L.map_name);
        return false;
    }
    // Turns byte addresses into word addresses in the shared segments and init records themselves.
    // This must happen once, and after the linked file's contents are written, since later readers
    // see the halved values.
    if (p12()) {
        for (auto& s : L.segments)
            if (!s->is_bit()) {
                s->phys /= 2;
                // The length is taken before log changes, as size is rebuilt from the new log: log
                // 0x200 and size 0x280 become 0x100 and 0x140.
                Addr len = s->size - s->log;
                s->log /= 2;
                s->size = s->log + len / 2;
                // An unset max must stay -1; halving it would give 0, which reads as a real limit.
                if (s->max != kUnset) s->max /= 2;
            }
        for (auto& r : L.init_records)
            if (!r.seg->is_bit()) {
                r.phys /= 2;
                r.log /= 2;
            }
    }
    std::string out = "\nMap of " + L.output_name + " from link file " + L.command_file + " - " + ctime_text + "\n";
    write_segments(out);
    write_counts(out);
    heading(out, "Modules", 2, 0);
    for (const LinkInput* in : L.inputs) {
        if (in->kind == 'S') continue;
        // A library has no listing of its own; its loaded members are listed in load order.
        if (in->kind == 0xCE) {
            for (const LinkInput* m : in->members) write_module(out, m);
        } else {
            write_module(out, in);
        }
    }
    if (!L.calls.empty()) {
        print_stack_usage(out);
        print_call_tree(out);
    }
    write_symbols(out);
    // The text is built whole and written at once. A short write drops the file, and a failed
    // write or commit ends in the same message and a false return, which fails the link.
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (!ok) discard_output_file(f);
    else ok = commit_output_file(f);
    if (!ok) {
        link_message(nullptr, "can't write map file " + L.map_name);
        return false;
    }
    return true;
}

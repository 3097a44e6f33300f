// The linked file: one section per output segment, the module section
// records telling where every input section went, the public (and with -sl
// local) symbols and the kept debug records.
#include <algorithm>
#include <cstdio>

#include "tools/asm/object_writer.h"
#include "tools/common/options.h"
#include "tools/link/model.h"
#include "platform/output_file.h"

namespace {

// The linked file written and not yet in place.
std::FILE* written_output = nullptr;

// Appends n filler bytes. A fill with a high byte alternates high and low from the first filler
// byte, whatever the address: 0x1234 over 3 bytes gives 12 34 12. Callers take a fill of 0 as no
// filling, so 0xFFFF is the value that asks for zero bytes.
void fill_bytes(std::vector<uint8_t>& out, uint16_t fill, Addr n) {
    for (Addr i = 0; i < n; ++i) {
        uint8_t b;
        if (fill == 0xFFFF) b = 0;
        else if (!(fill & 0xFF00) || n < 2) b = uint8_t(fill);
        else b = (i & 1) ? uint8_t(fill) : uint8_t(fill >> 8);
        out.push_back(b);
    }
}

// Packs a bit segment's bytes (one per bit) into bytes, low bit first.
std::vector<uint8_t> pack_bits(const std::vector<uint8_t>& bits, Addr bit_address) {
    // Only the position within the first byte counts: a bit address of 0x13 gives offset 3, and
    // the seventh bit (i = 6) then lands at bit 9, which is mask 0x02 of byte 1.
    Addr o = bit_address == kUnset ? 0 : (bit_address & 7);
    std::vector<uint8_t> out(size_t(bit_range_bytes(bit_address, Addr(bits.size()))), 0);
    for (size_t i = 0; i < bits.size(); ++i) {
        size_t bit = size_t(o) + i;
        if (bits[i] && bit / 8 < out.size()) out[bit / 8] |= uint8_t(1u << (bit % 8));
    }
    return out;
}

void append_link_info(OutputSegment* seg, const std::string& date) {
    std::string text = "> " + L.output_name + ": " + date;
    text.push_back('\0');
    text += program_name + " V4.10.8.1:";
    if (L.bank_shift_given) text += " -bs" + std::to_string(L.bank_shift_opt);
    text += " ";
    // size is a location counter that starts at log, so the difference is the length of the
    // contents so far. The data is padded or cut to that length first, which puts the text exactly
    // where the counter stands.
    size_t pos = size_t(seg->size - seg->log);
    if (seg->data.size() < pos) seg->data.resize(pos, 0);
    seg->data.resize(pos);
    seg->data.insert(seg->data.end(), text.begin(), text.end());
    seg->size += Addr(text.size());
}

// Cuts a filled segment that is longer than its window into window-sized pieces. Pieces are
// appended to the list this loop is still walking, so a remainder is cut again: window 0x4000 and
// max 0xA000 end as pieces of 0x4000, 0x4000 and 0x2000. The physical address moves on by one
// window per piece, while the logical address stays the same.
void split_windows() {
    for (size_t i = 0; i < L.segments.size(); ++i) {
        OutputSegment* s = L.segments[i].get();
        if (!s->fill || s->window == kUnset || s->max == kUnset || s->max <= s->window) continue;
        auto c = std::make_unique<OutputSegment>();
        c->name = s->name;
        c->attributes = s->attributes;
        c->flags = s->flags;
        c->window = s->window;
        c->fill = s->fill;
        c->phys = s->phys + s->window;
        c->log = s->log;
        c->size = c->log;  // location counter: no contents
        c->max = s->max - s->window;
        c->space = s->space;
        c->number = ++L.segment_counter;
        s->max = s->window;
        L.segments.push_back(std::move(c));
    }
}

ModuleSectionRecord section_record(const InputSection& s) {
    ModuleSectionRecord r;
    r.segment = uint8_t(s.seg ? s.seg->number : 0);
    r.removed = s.removed();
    r.name = s.name.substr(0, 14);
    r.physical_address = uint32_t(s.phys);
    r.logical_address = uint32_t(s.log);
    return r;
}

}  // namespace

// Builds the linked file in memory and writes it to a held file, which finish_linked_file must
// then commit or discard. On failure it reports a message and returns false. The link information
// goes in first because it makes its segment longer, and the windows are split before the sections
// are listed.
bool write_linked_file(const std::string& date) {
    for (size_t i = 0; i < L.segments.size(); ++i) {
        OutputSegment* s = L.segments[i].get();
        if (s->name != ".info.") continue;
        if (L.suppress_info) s->flags |= kSegNoOutput;
        else append_link_info(s, date);
    }
    split_windows();
    // Counted after the split, which may have added segments; a segment number is stored in one
    // byte of the module records.
    if (L.segments.size() > 255) {
        link_message(nullptr, "too many segments");
        return false;
    }

    ObjectFile out;
    out.magic = kLinkedMagic;
    out.processor_number = uint8_t(L.processor);
    out.processor_type = uint8_t(L.proc_type);
    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        ObjectSection sec;
        sec.attributes = s->attributes;
        sec.name = s->name.substr(0, 14);
        Addr length = s->size - s->log;
        if (L.init_seg && length && (s->flags & kSegInitialised)) sec.name_marks = kSectionInitMark;
        // Working copies, because filler placed in front of the data moves the start addresses of
        // the section but not those of the segment.
        Addr phys = s->phys, log = s->log;
        if (s->flags & kSegNoOutput) {
            sec.no_contents = true;
            sec.attributes &= uint8_t(~kAttrBss);
        } else if (s->attributes & kAttrBss) {
            // A counter below the start address reserves nothing instead of wrapping to a huge
            // unsigned size.
            sec.reserved_size = uint32_t(std::max<Addr>(0, length));
        } else {
            // An image segment writes the bytes of another segment under its own name and
            // addresses. The bit attribute is dropped, as bit contents are packed into ordinary
            // bytes below.
            const OutputSegment* src = s->image_of ? s->image_of : s;
            if (s->image_of) sec.attributes = uint8_t(s->image_of->attributes & ~kAttrBit);
            // A copy, so that packing leaves the segment's own data as it was.
            std::vector<uint8_t> data = src->data;
            // Processor 12 keeps one byte per bit; for the others the bits are packed, starting at
            // the bit position of the address where the data belongs.
            if (L.processor != 12) {
                const auto* rec = init_record_of(s);
                if (s->is_bit() && rec && sec.name_marks) data = pack_bits(data, rec->phys);
                else if (s->image_of && s->image_of->is_bit()) data = pack_bits(data, s->image_of->phys);
            }
            bool filled = s->fill && s->max != kUnset;
            std::vector<uint8_t> bytes;
            if (filled && (s->flags & kSegByEnd)) {
                // A segment placed by its end gets its filler in front, and its start moves down
                // by as much: 0xF0 bytes at 0x2010 with a max of 0x100 become 0x100 bytes at
                // 0x2000.
                Addr lead = s->max - Addr(data.size());
                if (lead > 0) {
                    fill_bytes(bytes, s->fill, lead);
                    phys -= lead;
                    log -= lead;
                }
            }
            size_t lead = bytes.size();
            bytes.insert(bytes.end(), data.begin(), data.end());
            size_t trail = 0;
            if (s->fill && !(s->flags & kSegByEnd)) {
                // The window takes precedence over max as the length to fill up to.
                Addr limit = s->window != kUnset ? s->window : s->max;
                if (limit != kUnset && limit > Addr(bytes.size())) {
                    trail = size_t(limit - Addr(bytes.size()));
                    fill_bytes(bytes, s->fill, Addr(trail));
                }
            }
            sec.data = std::move(bytes);
            // Processor 7 keeps a byte map after each code section's data, lined
            // up with it (fillers included) and not counted in its size.
            if (L.processor == 7 && !s->bytemap.empty() && src == s && !sec.data.empty()) {
                // Filler has zero entries in the map, so with two filler bytes in front the first
                // map byte lands at index 2.
                sec.trailer.assign(lead, 0);
                sec.trailer.insert(sec.trailer.end(), s->bytemap.begin(), s->bytemap.end());
                sec.trailer.resize(sec.trailer.size() + trail, 0);
            }
        }
        sec.physical_address = uint32_t(phys);
        sec.logical_address = uint32_t(log);
        out.sections.push_back(std::move(sec));
    }

    // Remembered instead of returned at once, so that every overlong pathname is reported before
    // the link fails.
    bool too_long = false;
    if (!L.init_records.empty()) {
        // The initialisation records come first, gathered in a module without a name.
        ModuleRecord m;
        for (const auto& r : L.init_records) {
            ModuleSectionRecord rec;
            rec.segment = uint8_t(r.seg->number);
            rec.name = r.seg->name.substr(0, 14);
            rec.physical_address = uint32_t(r.phys);
            rec.logical_address = uint32_t(r.log);
            m.sections.push_back(rec);
        }
        out.modules.push_back(std::move(m));
    }
    auto add_module = [&](const LinkInput* in) {
        if (in->name.size() >= 256) {
            link_message(nullptr, "object pathname too long: " + in->name);
            too_long = true;
            return;
        }
        ModuleRecord m;
        m.name = in->name;
        for (const InputSection& s : in->sections) m.sections.push_back(section_record(s));
        out.modules.push_back(std::move(m));
    };
    for (const LinkInput* in : L.inputs) {
        if (in->kind == 'S') continue;
        // This kind of input gets no record of its own; its members are written as separate
        // modules.
        if (in->kind == 0xCE) {
            for (const LinkInput* m : in->members) add_module(m);
        } else {
            add_module(in);
        }
    }
    if (too_long) return false;

    for (LinkSymbol* s : symbol_chain()) {
        if (s->lflags & kLinkPrivate) continue;
        // A symbol whose section was removed has no place in the output.
        if (s->section && s->section->removed()) continue;
        SymbolRecord r;
        r.value = uint32_t(s->value);
        r.flags = s->flags;
        r.section = s->seg;
        r.name = s->name.substr(0, 255);
        out.symbols.push_back(std::move(r));
    }
    if (L.local_symbols) {
        for (const LinkInput* in : L.inputs) {
            if (in->kind != 0xCC) continue;
            for (const LinkSymbol* s : in->locals) {
                // Unlike public names, which are cut to 255 bytes, a joined name that is too long
                // is left out: 200 and 54 bytes plus the colon still fit, 200 and 55 do not.
                if (s->name.size() + in->name.size() + 1 >= 256) continue;
                SymbolRecord r;
                Addr v = s->value;
                if (s->section && s->section->seg) {
                    const OutputSegment* seg = s->section->seg;
                    // Local values count from the start of the segment, so its start is added. On
                    // processor 12 a segment at byte address 0x8000 starts at word 0x4000, and a
                    // local value of 0x10 becomes 0x4010.
                    Addr start = L.phys_in_map ? seg->phys : seg->log;
                    // Word-addressed processor: values count words, the segment bytes.
                    if (L.processor == 12 && !(s->flags & kSymBit) && !seg->is_bit() && !is_debug_or_info(seg->name))
                        start /= 2;
                    v += start;
                }
                r.value = uint32_t(v);
                r.flags = s->flags;
                r.section = s->seg;
                r.name = in->name + ":" + s->name;
                out.symbols.push_back(std::move(r));
            }
        }
    }
    for (const KeptDebug& d : L.debug) {
        DebugRecord r;
        r.address = uint32_t(d.value);
        r.kind = d.kind;
        r.section = d.seg;
        r.text = d.text.substr(0, 255);
        out.debug_records.push_back(std::move(r));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // The whole file is encoded before the disk is touched, so an encoding error leaves no partial
    // output.
    if (!write_object_bytes(out, bytes, error)) {
        link_message(nullptr, "can't create " + L.output_name + " (" + error + ")");
        return false;
    }
    // Drops a file still held from an earlier call in the same process before its pointer is
    // overwritten.
    discard_output_file(written_output);
    bool created = false;
    written_output = write_output_bytes_held(host_path(L.output_name), bytes, &created);
    if (!written_output) {
        // Made but not written (a full disk): said as the map's failed write is.
        link_message(nullptr, (created ? "can't write " : "can't create ") + L.output_name);
        return false;
    }
    return true;
}

// Ends what write_linked_file began: with keep the held file is put in place, without it the file
// is dropped. Dropping counts as success; only a failed commit gives a message and false.
bool finish_linked_file(bool keep) {
    if (!keep) {
        discard_output_file(written_output);
        return true;
    }
    if (!commit_output_file(written_output)) {
        link_message(nullptr, "can't write " + L.output_name);
        return false;
    }
    return true;
}

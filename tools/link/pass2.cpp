// Pass 2: copies every section's bytes into its segment and applies the
// relocation flow with the final addresses of sections and symbols.
#include "tools/common/fatal.h"
#include "tools/common/strutil.h"
#include "tools/link/model.h"

namespace {

// Walks the inputs in order and appends each section at the current end of its output segment, so
// the bytes of a segment lie in input order. For a relocation, apply_relocations resolves the
// target into a Patch holding its logical address, physical address and page, and a function
// picked by kind from kKindPatches then rewrites the field in place through at(). An error is
// reported with its position, and in most cases the walk goes on, so one run can show several; the
// failure travels up as a false result. by_number, rebuilt by run_pass2 before the walk, lets
// seg_of turn a symbol's segment number into a segment.
std::vector<OutputSegment*> by_number;

// Numbers count from 1, so 0, negative and too large numbers give null; callers must test for it.
OutputSegment* seg_of(int n) { return n > 0 && size_t(n) < by_number.size() ? by_number[size_t(n)] : nullptr; }

// Where the relocation of one code points and what it patches.
struct Patch {
    // p.page equal to kUnset means the target has no explicit page number, and the page is then
    // derived as physical address >> shift. A page of 0 is a real page and is written as such.
    LinkInput* in;
    InputSection* sec;
    OutputSegment* seg;
    size_t start;   // position of the section's first byte in the segment data
    size_t pos;     // position of the field
    const FlowRelocation* rel;
    Addr value, phys, page;
    int shift;
    LinkSymbol* sym;
    bool ok = true;
    bool end_section = false;  // the rest of the section's flow is not applied
};

// Grows the segment data with zeros when a field reaches past its end, as a 4-byte field starting
// on the last byte does. Growth can move the vector's storage, so a reference obtained here must
// not be kept across another call with a larger index.
uint8_t& at(Patch& p, size_t i) {
    size_t want = p.pos + i + 1;
    if (p.seg->data.size() < want) p.seg->data.resize(want, 0);
    return p.seg->data[p.pos + i];
}

// Tells the byte order of the segment: with the attribute the most significant byte comes first.
bool hilo(const Patch& p) { return p.seg->attributes & kAttrHilo; }

// The bytes 12 34 read as 0x1234 in a hilo segment and as 0x3412 in another one. The result is
// unsigned, so callers that need a signed field extend the sign themselves.
uint32_t get_field(Patch& p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        int k = hilo(p) ? i : n - 1 - i;
        v = (v << 8) | at(p, size_t(k));
    }
    return v;
}

// Writes from the least significant byte up and drops whatever does not fit in n bytes; range
// checks are therefore the caller's job.
void put_field(Patch& p, int n, uint32_t v) {
    for (int i = n - 1; i >= 0; --i) {
        int k = hilo(p) ? i : n - 1 - i;
        at(p, size_t(k)) = uint8_t(v);
        v >>= 8;
    }
}

// The offset counts from the start of the input section's bytes, not of the segment, so it can be
// looked up in the object's own listing. Processor 12 counts in 2-byte units, hence the halving.
std::string where(const Patch& p) {
    Addr off = Addr(p.pos - p.start);
    if (L.processor == 12) off /= 2;
    return "(" + p.seg->name + ":" + hex(uint64_t(off), 4) + ")";
}

// Clears ok but does not stop the flow: apply_relocations goes on with the next code unless
// end_section is set as well.
void report(Patch& p, std::string_view text) {
    link_message(nullptr, p.in->name + ": " + std::string(text) + " " + where(p));
    p.ok = false;
}

using KindPatch = void (*)(Patch&, int kind);

void patch_byte(Patch& p, int) { at(p, 0) = uint8_t(at(p, 0) + p.value); }

// The field holds the low byte of the addend and addend_high the part above it, so a carry out of
// the low byte is kept. Field 0xF0, addend_high 0 and value 0x1220 add up to 0x1310, and 0x13 is
// written.
void patch_high(Patch& p, int) {
    uint32_t addend = at(p, 0) | (p.rel->addend_high << 8);
    at(p, 0) = uint8_t((addend + uint32_t(p.value)) >> 8);
}

// An explicit page number replaces the byte and the addend is ignored. Without one the page comes
// from the address: physical 0x1C000 with addend 0 and shift 14 gives 7.
void patch_page_byte(Patch& p, int) {
    uint32_t addend = at(p, 0) | (p.rel->addend_high << 8);
    if (p.page != kUnset) at(p, 0) = uint8_t(p.page);
    else at(p, 0) = uint8_t(uint64_t(uint32_t(addend + uint32_t(p.phys))) >> p.shift);
}

void patch_word(Patch& p, int) {
    uint32_t f = get_field(p, 2);
    int64_t r;
    if (p.rel->pc_relative) {
        int64_t sf = int16_t(uint16_t(f));
        // The low 11 bits of the field are a signed byte distance on input and a signed count of
        // 2-byte units on output; the top 5 bits are kept. Input 0x7FE means -2, so with value
        // 0x100 the distance is 0xFE and 0x7F is stored. An odd distance can't be expressed in
        // these units and is refused along with those out of range.
        if (L.processor == 7) {
            int64_t off = f & 0x7FF;
            if (off & 0x400) off -= 0x800;
            r = off + p.value;
            if ((r & 1) || r < -0x7FF || r > 0x7FF) {
                report(p, "relative branch out of range");
                return;
            }
            put_field(p, 2, (f & 0xF800) | (uint32_t(r / 2) & 0x7FF));
            return;
        }
        r = sf + p.value;
        if (L.processor == 1 && L.proc_type == 6 && (r < -0x8000 || r > 0x7FFF)) {
            report(p, "relative branch out of range");
            return;
        }
    } else {
        r = int64_t(f) + p.value;
    }
    put_field(p, 2, uint32_t(r));
}

// The addend has 16 bits in the field and more above them in addend_high, so the sum is formed in
// 32 bits before it is shifted or cut to 16.
void patch_page_word(Patch& p, int kind) {
    uint32_t addend = get_field(p, 2) | (p.rel->addend_high << 16);
    if (p.page != kUnset) put_field(p, 2, uint32_t(p.page));
    else if (kind == 11) put_field(p, 2, addend + uint32_t(p.phys));
    else put_field(p, 2, uint32_t(uint64_t(uint32_t(addend + uint32_t(p.phys))) >> p.shift));
}

// The sum wraps modulo 2^32, so a negative value, as a pc-relative one can be, works without
// special handling.
void patch_long(Patch& p, int kind) {
    uint32_t f = get_field(p, 4);
    put_field(p, 4, f + uint32_t(kind == 12 ? p.phys : p.value));
}

// Ends the flow of this section, so the message appears once per section rather than for each bit
// relocation in it.
void bit_unsupported(Patch& p) {
    report(p, "bit relocation not supported");
    p.end_section = true;
}

void patch_bit2(Patch& p, int) {
    int pr = L.processor, t = L.proc_type;
    bool second = (pr == 1 && (t == 0 || t == 1 || t == 9)) || (pr == 6 && t <= 3) || pr == 10;
    bool first = pr == 1 && (t == 4 || t == 5 || t == 7);
    if (!second && !first) {
        bit_unsupported(p);
        return;
    }
    uint8_t& lo = at(p, second ? 1 : 0);
    // The addend's low byte sits where the byte address will go, so it has to be read before byte
    // 1 is overwritten.
    int64_t v = int64_t(lo | (p.rel->addend_high << 8)) + p.value;
    if (first) return;
    if (pr == 10) {
        at(p, 0) |= uint8_t((v & 7) << 4);
        int64_t a = v >> 3;
        at(p, 1) = uint8_t(a);
        if (a < 0xFE20 || a > 0xFF1F) report(p, "bit address out of range");
        return;
    }
    // v is a bit address: its low 3 bits select the bit and the rest is the byte address. For v =
    // 0x123, bit 3 is ORed into byte 0 as 0x06 and byte 1 becomes 0x24. The OR relies on bits 1 to
    // 3 of byte 0 being clear beforehand.
    at(p, 0) |= uint8_t((v & 7) << 1);
    at(p, 1) = uint8_t(v >> 3);
    if ((v >> 3) > 0xFF || v < 0) report(p, "bit address out of range");
}

void patch_bit3(Patch& p, int) {
    int pr = L.processor, t = L.proc_type;
    bool p6 = pr == 6 && t <= 3, p12 = pr == 1 && t == 12;
    if (!p6 && !p12) {
        bit_unsupported(p);
        return;
    }
    size_t save = p.pos;
    // The address field starts one byte after the opcode byte. Moving pos lets get_field and
    // put_field handle it in the segment's byte order; pos has to be restored before byte 0 is
    // patched or an error is reported, since at() and where() use it.
    p.pos = save + 1;
    uint32_t f = get_field(p, 2);
    int64_t v = int64_t(f | (p.rel->addend_high << 16)) + p.value;
    int64_t a = v >> 3;
    put_field(p, 2, uint32_t(a));
    p.pos = save;
    if (p6) {
        at(p, 0) |= uint8_t((v & 7) << 1);
        if (a > 0xFFFF || a < 0) report(p, "bit address out of range");
    } else {
        // With bit 7 of byte 0 set, the bit number goes into bits 4 to 6 beside the existing bits;
        // otherwise byte 0 is replaced by the bit number alone.
        if (at(p, 0) & 0x80) at(p, 0) |= uint8_t((v & 7) << 4);
        else at(p, 0) = uint8_t(v & 7);
        if (a > 0x3FFF || a < 0) report(p, "bit address out of range");
    }
}

// Stores a signed 5-bit number in the low bits of the byte, so -1 becomes 0x1F. A value out of
// range leaves the byte untouched.
void patch_xref5(Patch& p, int) {
    if (p.value < -16 || p.value > 15) {
        report(p, "bad xref.5 value");
        return;
    }
    at(p, 0) |= uint8_t(p.value & 0x1F);
}

// Stores a signed 9-bit number: the low 8 bits replace byte 1 and the sign bit goes into bit 0 of
// byte 0. For -2 that is 0xFE and a set bit.
void patch_xref9(Patch& p, int) {
    if (p.value < -256 || p.value > 255) {
        report(p, "bad xref.9 value");
        return;
    }
    at(p, 1) = uint8_t(p.value);
    if (p.value & 0x100) at(p, 0) |= 1;
}

// Kinds from 18 up are numbered from 0 for the handler, so kind 20 runs code 2. Lower kinds get
// here through the unused slots of kKindPatches and are errors. The handler signals failure by a
// non-empty text.
void patch_processor(Patch& p, int kind) {
    int code = kind - 18;
    if (kind < 18) {
        report(p, "bad reloc code");
        return;
    }
    HandlerContext ctx{p.seg, p.pos, p.value, p.phys};
    bool one_byte = false;
    std::string msg = run_processor_handler(code, ctx, one_byte);
    if (!msg.empty()) {
        Addr off = Addr(p.pos - p.start);
        if (L.processor == 9 && msg[0] == '5') off -= 1;
        if (L.processor == 12) off /= 2;
        link_message(nullptr, p.in->name + ": " + msg + " (" + p.seg->name + ":" + hex(uint64_t(off), 4) + ")");
        p.ok = false;
    }
}

// Patch of every kind, by kind (17 and 16 are reached through kind 15).
const KindPatch kKindPatches[18] = {
    patch_byte,       // 0 low byte
    patch_word,       // 1 16-bit value
    patch_long,       // 2 32-bit value
    patch_processor,  // 3 unused
    patch_high,       // 4 high byte
    patch_processor,  // 5 unused
    patch_page_byte,  // 6 page byte
    patch_page_word,  // 7 page word
    patch_bit2,       // 8 bit address in 2 bytes
    patch_bit3,       // 9 bit address in 3 bytes
    patch_page_byte,  // 10 physical bits 16-23
    patch_page_word,  // 11 physical bits 0-15
    patch_long,       // 12 32-bit physical
    patch_processor,  // 13 unused
    patch_processor,  // 14 unused
    nullptr,          // 15 extended
    patch_xref5,      // 16
    patch_xref9,      // 17
};

// The window is 0x4000 bytes long, which is why bank_check uses it only with a bank shift of 14.
bool in_window(Addr a) { return a >= 0x8000 && a <= 0xBFFF; }

// Bytes between a checked call and the end of its instruction on processor 6
// type 2, found from the opcode bytes before the field.
Addr call_adjustment(Patch& p, const FlowCode* next) {
    if (!next || next->is_skip || next->relocation.kind != 1) return 0;
    uint8_t before = p.pos >= 1 ? p.seg->data[p.pos - 1] : 0;
    if (p.pos >= 1 && (before == 0xCC || before == 0xDC)) return 1;
    if (p.pos >= 1 && before == 0xDD) return 2;
    if (p.pos <= 1) return 1;
    return p.seg->data[p.pos - 2] == 0x72 ? 2 : 1;
}

// Handles the extended codes 0 and 1. On the processors listed first it compares the bank of the
// caller with that of the target and leaves the bytes alone; on the others it falls through to an
// ordinary byte or word patch. The extended address includes the extra offset of code 1.
void bank_check(Patch& p, uint32_t x, Addr extended, const FlowCode* next) {
    int pr = L.processor, t = L.proc_type;
    std::string name = p.sym ? p.sym->name : std::string();
    auto fail = [&](std::string_view msg) {
        link_message(nullptr, p.in->name + ": " + std::string(msg) + " " + where(p) + " " + name);
        p.ok = false;
    };
    if (pr == 1 && (t == 5 || t == 7)) {
        if (L.bank_shift != 14) return;
        Addr value = p.value;
        if (x == 1) value = extended;
        // apply_relocations has taken the section's address off a pc-relative value; adding it
        // back gives the absolute target needed for the window test.
        if (p.rel->pc_relative) value += p.sec->log;
        bool banking = !L.no_banking;
        if (!banking) return;
        if (value == 0 && p.phys == 0 && (p.page == 0 || p.page == kUnset) && !p.sym && in_window(p.seg->log)) {
            fail("unexpected bank location");
            return;
        }
        OutputSegment* ts = p.sym ? seg_of(p.sym->seg) : nullptr;
        // Targets outside the window, and those without a symbol whose segment is known, need no
        // bank comparison. A target inside the window can be checked against a caller only if the
        // caller lies there too.
        if (!in_window(value) || !ts) return;
        if (!in_window(p.seg->log)) {
            fail("bank crossing call");
            return;
        }
        int sh = ts->shift ? ts->shift : int(L.bank_shift);
        // An explicit page number wins over one computed from the address. The caller's page is
        // taken from the start of its segment, so one segment counts as one bank.
        Addr tp = ts->page != kUnset ? ts->page : (value - ts->log + ts->phys) >> sh;
        int psh = p.seg->shift ? p.seg->shift : int(L.bank_shift);
        Addr pp = p.seg->page != kUnset ? p.seg->page : p.seg->phys >> psh;
        if (tp != pp) fail("bank crossing call");
        return;
    }
    if (pr == 6 && (t == 2 || t == 3)) {
        Addr phys = p.phys;
        if (x == 1) phys += extended - p.value;
        if (p.rel->pc_relative) phys += p.sec->log;
        Addr pos_addr = p.seg->phys + Addr(p.pos);
        // A target of plain zero stands for a check on the caller itself: its field must lie in
        // section 0.
        if (p.value == 0 && phys == 0 && (p.page == 0 || p.page == kUnset)) {
            if (pos_addr >> p.shift) fail("section 0 expected");
            return;
        }
        Addr d = t == 2 ? call_adjustment(p, next) : 0;
        if ((phys >> p.shift) != ((pos_addr + d) >> p.shift)) fail("section boundary crossing");
        return;
    }
    if (pr == 9 && t == 1) {
        Addr phys = p.phys;
        if (x == 1) phys += extended - p.value;
        if ((phys >> p.shift) != ((p.seg->phys + Addr(p.pos)) >> p.shift)) fail("64K bank boundary crossing");
        return;
    }
    Addr save = p.value;
    p.value = extended;
    kKindPatches[x](p, int(x));
    p.value = save;
}

bool apply_relocations(InputSection& sec, LinkInput* in) {
    OutputSegment* seg = sec.seg;
    Addr size = sec.data_size;
    Addr padded = size;
    // align is a mask, not a size: with align 3 a 5-byte section takes (5 + 3) & ~3 = 8 bytes. Bit
    // segments are not padded, except on processor 12.
    if ((!seg->is_bit() || L.processor == 12) && seg->align > 0) padded = (size + seg->align) & ~seg->align;
    if (seg->attributes & kAttrBss) {
        seg->size += padded;
        return true;
    }
    // During this pass seg->size runs as a logical address that advances with each section, so
    // subtracting seg->log gives the offset into data. The data is brought to exactly that length,
    // so that the insert below lands at start.
    size_t start = size_t(seg->size - seg->log);
    if (seg->data.size() < start) seg->data.resize(start, 0);
    seg->data.resize(start);
    if (sec.src && size) {
        const auto& d = sec.src->data;
        seg->data.insert(seg->data.end(), d.begin(), d.begin() + std::min<size_t>(d.size(), size_t(size)));
    }
    // Fills both the alignment gap and the part of the section for which the object supplied no
    // data.
    seg->data.resize(start + size_t(padded), (seg->fill == 0 || seg->fill == 0xFFFF) ? 0 : uint8_t(seg->fill));
    if (L.processor == 7 && L.proc_type == 0 && (seg->attributes & kAttrCode))
        seg->bytemap.resize(start + size_t(padded), 0);
    seg->size += padded;
    if (!sec.src || sec.flow_dropped) return true;

    bool ok = true;
    size_t count = in->sections.size();
    bool from_debug = is_debug_or_info(seg->name);
    size_t position = 0;
    const auto& codes = sec.src->flow.codes;
    for (size_t ci = 0; ci < codes.size(); ++ci) {
        const FlowCode& c = codes[ci];
        if (c.is_skip) {
            // A skip of 0 marks the byte at the position in the byte map.
            if (c.distance == 0 && start + position < seg->bytemap.size()) seg->bytemap[start + position] = 1;
            position += c.distance;
            continue;
        }
        const FlowRelocation& r = c.relocation;
        Patch p{in, &sec, seg, start, start + r.position, &r, 0, 0, kUnset, int(L.bank_shift), nullptr};
        // Checks just the first byte of the field; at() takes care of a field that runs past the
        // section. A bad position ends the section's flow at once.
        if (r.position >= size) {
            link_message(nullptr, in->name + ": bad file format");
            return false;
        }
        unsigned index = r.index;
        int kind = r.kind;
        // Index 0 means no target, 1 to count name the object's sections, and higher ones its
        // symbols. With 3 sections, index 2 is sections[1] and index 5 is symidx[1].
        if (index > count) {
            size_t slot = index - count - 1;
            if (slot >= in->symidx.size() || !in->symidx[slot]) {
                link_message(nullptr, in->name + ": bad file format");
                return false;
            }
            LinkSymbol* s = in->symidx[slot];
            p.sym = s;
            p.value = s->value;
            OutputSegment* ts = seg_of(s->seg);
            if (ts && (kind == 6 || kind == 7 || kind == 10 || kind == 11 || kind == 12 ||
                       (seg->flags & kSegPhysReloc) || L.processor == 15)) {
                // Moves the value from the segment's logical to its physical range: with log
                // 0x8000 and phys 0x1C000, value 0x8010 becomes 0x1C010.
                p.phys = p.value - ts->log + ts->phys;
                p.page = ts->page;
                if (ts->shift) p.shift = ts->shift;
            } else {
                p.page = kUnset;
                p.phys = p.value;
            }
        } else if (index == 0) {
            p.value = p.phys = p.page = 0;
        } else {
            InputSection& t = in->sections[index - 1];
            p.value = t.log;
            p.phys = t.phys;
            p.page = t.seg ? t.seg->page : kUnset;
            if (t.seg && t.seg->shift) p.shift = t.seg->shift;
            if (L.processor == 12 && t.seg && !t.seg->is_bit() && !is_debug_or_info(t.seg->name))
                p.value /= 2;
        }
        // Has to come before the pc-relative subtraction below, which would otherwise be lost when
        // value is replaced.
        if ((seg->flags & kSegPhysReloc) || kind == 10 || kind == 11) {
            p.value = p.phys;
            p.shift = 16;
        }
        // With a shift of 0 the page would come out as the address itself; page 0 is used instead.
        if (L.no_banking && p.shift == 0) p.page = 0;
        if (r.pc_relative) p.value -= sec.log;
        if (kind == 15) {
            uint32_t x = r.extended_code;
            Addr extended = p.value + (x ? int64_t(int32_t(r.extended_offset)) : 0);
            if (x == 0 || x == 1) {
                bank_check(p, x, extended, ci + 1 < codes.size() ? &codes[ci + 1] : nullptr);
            } else {
                // References from debug and info segments don't count as uses of the symbol.
                if (p.sym && !from_debug) ++p.sym->refcount;
                p.value = extended;
                if (x < 18 && kKindPatches[x]) kKindPatches[x](p, int(x));
                else if (x < 18) report(p, "bad reloc code");  // an extended code naming itself
                else patch_processor(p, int(x));
            }
        } else {
            if (p.sym && !from_debug) ++p.sym->refcount;
            kKindPatches[kind](p, kind);
        }
        if (!p.ok) ok = false;
        if (p.end_section) break;
    }
    return ok;
}

bool relocate_object(LinkInput* in) {
    if (L.verbose) write_stderr(visible_text(in->name + ":\n"));
    // All sections of the object get their final addresses before any flow is applied, because a
    // relocation may point to a section further down the list.
    for (InputSection& s : in->sections) {
        OutputSegment* seg = s.seg;
        bool dbg = is_debug_or_info(s.name);
        Addr off = (L.processor == 12 && !seg->is_bit() && !dbg) ? s.offset * 2 : s.offset;
        s.phys = seg->phys + off;
        s.log = seg->log + s.offset;
    }
    bool ok = true;
    // The call stands left of && so that the remaining sections are still processed after a
    // failure.
    for (InputSection& s : in->sections) ok = apply_relocations(s, in) && ok;
    return ok;
}

}  // namespace

// Segments must have been placed by now, since addresses are taken from them as they stand.
bool run_pass2() {
    by_number.assign(size_t(L.segment_counter) + 1, nullptr);
    for (auto& s : L.segments)
        if (size_t(s->number) < by_number.size()) by_number[size_t(s->number)] = s.get();
    bool ok = true;
    for (LinkInput* in : L.inputs) {
        if (in->kind == 'S') {
            OutputSegment* seg = in->spc_seg;
            // Reserved space is written as 0xFF bytes at the segment's current end; a bss segment
            // has no data and just grows in size.
            if (!(seg->attributes & kAttrBss)) {
                size_t pos = size_t(seg->size - seg->log);
                seg->data.resize(pos, 0);
                seg->data.resize(pos + size_t(in->spc_count), 0xFF);
            }
            seg->size += in->spc_count;
            continue;
        }
        if (in->kind == 0xCE) {
            for (LinkInput* m : in->members) ok = relocate_object(m) && ok;
        } else {
            ok = relocate_object(in) && ok;
        }
    }
    return ok;
}

// Output segments: creation, lookup by -n name, and placement in memory
// with predecessors, default anchors, alignment, size and overlap checks.
#include <set>

#include "tools/link/model.h"

namespace {

// Gives each segment its address and then checks limits and overlaps. place_segments first pairs
// segments with their images and converts given addresses, then calls place_segment, which
// recurses through follow so that a predecessor is settled before the segment attached to it.
// Failures are collected in placement_ok through fail(), and most don't stop the work. The lookup
// and creation functions share the segment list in L with this step, and the list order decides
// which of several segments with one name serves as an anchor.
bool placement_ok = true;
std::set<OutputSegment*> placing;  // segments being placed (guards -a cycles)

void fail(std::string_view text) {
    link_message(nullptr, text);
    placement_ok = false;
}

// Several segments can share a name, because a closed one is not reused; the latest in the list
// wins. except keeps a segment from becoming its own anchor.
OutputSegment* last_named(std::string_view name, const OutputSegment* except) {
    OutputSegment* found = nullptr;
    for (auto& s : L.segments)
        if (s->name == name && s.get() != except) found = s.get();
    return found;
}

void place_segment(OutputSegment* s);

// Puts s right behind p, or behind the last suitable window of p, and hands on the attributes s
// has not set itself. p is placed first because its address is needed here.
void follow(OutputSegment* s, OutputSegment* p) {
    if (p->flags & kSegToPlace) place_segment(p);
    OutputSegment* q = p;
    for (int guard = 0; guard < 100000; ++guard) {
        // An expandable segment moves on to an empty next window only when s does not fit: with
        // max 0x100, size 0xF0 and an s of 0x20 bytes, 0x110 exceeds the limit. The guard ends the
        // walk if the windows form a ring.
        if (q->flags & kSegExpandable) {
            if (!q->next_window) break;
            if (q->next_window->size > 0) {
                q = q->next_window;
                continue;
            }
            if (q->max != kUnset && q->size + s->size > q->max) q = q->next_window;
            break;
        }
        if (!q->next_window) break;
        q = q->next_window;
    }
    s->phys = q->phys + q->size;
    // A logical address of 0 makes s run at its physical address; any other value, unset included,
    // continues the logical range of q. phys must be set first.
    s->log = s->log == 0 ? s->phys : q->log + q->size;
    // Without a limit of its own s gets what q has left, so max 0x1000 and size 0x300 leave 0xD00.
    // A limit given for s is taken to cover the whole chain, so the sizes of the predecessors are
    // deducted.
    if (q->max != kUnset && s->max == kUnset) {
        s->max = std::max<Addr>(0, q->max - q->size);
    } else if (q->max != kUnset && s->max != kUnset && !q->is_bit() && !s->is_bit()) {
        Addr used = 0;
        int guard = 0;
        for (OutputSegment* r = q; r && guard++ < 100000; r = r->pred) used += r->size;
        s->max = std::max<Addr>(0, s->max - used);
    }
    // Bit segments are addressed and limited in bits, others in bytes, so what came from q is
    // converted. Processor 7 scales the low address byte alone: 0x2021 becomes 0x2008, where other
    // processors turn 0x21 into 0x108. Going back, those round up to the next whole byte.
    if (L.processor != 12 && s->is_bit() != q->is_bit()) {
        if (s->is_bit()) {
            if (L.processor == 7) {
                s->phys = (s->phys & ~Addr(0xFF)) | ((s->phys * 8) & 0xFF);
                s->log = (s->log & ~Addr(0xFF)) | ((s->log * 8) & 0xFF);
            } else {
                s->phys *= 8;
                s->log *= 8;
            }
            if (s->max != kUnset) s->max *= 8;
        } else {
            if (L.processor == 7) {
                s->phys = (s->phys & ~Addr(0xFF)) | (((s->phys & 0xFF) / 8) & 0x1F);
                s->log = (s->log & ~Addr(0xFF)) | (((s->log & 0xFF) / 8) & 0x1F);
            } else {
                s->phys = (s->phys + 7) / 8;
                s->log = (s->log + 7) / 8;
            }
            if (s->max != kUnset) s->max /= 8;
        }
    }
    if (s->align == kUnset) s->align = q->align;
    if (!s->shift) s->shift = q->shift;
    if (s->page == kUnset) s->page = q->page;
    if (!s->space) {
        s->space = q->space;
    } else if (q->space && q->space != s->space) {
        fail("invalid space for attached segment " + s->name);
    }
    if (!s->cspace) s->cspace = q->cspace;
    // The fill moves to the end of the chain. range_of lets a filled segment occupy everything up
    // to its limit, so a fill left on q would make q overlap s.
    if (!s->fill) s->fill = q->fill;
    q->fill = 0;
    s->flags |= q->flags & (kSegChecksummed | kSegNoVerify);
}

void place_segment(OutputSegment* s) {
    if (placing.count(s)) return;  // an -a cycle: the segment keeps what it has
    placing.insert(s);
    // A segment named as its own predecessor is treated as having none and gets the default for
    // its name.
    if (s->pred && s->pred != s) {
        follow(s, s->pred);
    } else {
        const std::string& n = s->name;
        OutputSegment* anchor = nullptr;
        if (n == ".text" || n == ".bsct" || n == ".info." || n == ".debug") {
            s->phys = s->log = 0;
            if (is_debug_or_info(n)) s->flags |= kSegNoVerify;
        } else if (n == ".ubsct") {
            anchor = last_named(".bsct", s);
        } else if (n == ".data") {
            anchor = last_named(".ubsct", s);
            if (!anchor) anchor = last_named(".bsct", s);
            if (!anchor) anchor = last_named(".text", s);
        } else if (n == ".bss") {
            anchor = last_named(".data", s);
            if (!anchor) anchor = last_named(".ubsct", s);
            if (!anchor) anchor = last_named(".bsct", s);
        } else {
            fail("no default placement for segment " + n);
        }
        if (anchor) {
            // Recording the anchor as predecessor lets follow count its size when a later
            // segment's limit covers the chain.
            s->pred = anchor;
            follow(s, anchor);
        } else {
            if (s->phys == kUnset) s->phys = 0;
            if (s->log == kUnset) s->log = 0;
        }
    }
    s->flags &= ~uint32_t(kSegToPlace);
    if (s->align == kUnset) s->align = 0;
    Addr m = s->align;
    // align is a mask: phys 0x1001 with align 3 moves up by 3 to 0x1004. log moves by the same
    // distance, so the offset between the two is kept, and the gap is taken off the limit.
    if (m > 0 && (s->phys & m)) {
        Addr d = m + 1 - (s->phys & m);
        s->phys += d;
        s->log += d;
        if (s->max != kUnset) s->max = std::max<Addr>(0, s->max - d);
    }
    // The byte size depends on where in a byte the image starts, so the image must have its
    // address first.
    if (s->image && s->image->is_bit() && L.processor != 12) {
        if (s->image->flags & kSegToPlace) place_segment(s->image);
        s->size = bit_range_bytes(s->image->phys, s->image->size);
    }
    placing.erase(s);
}

struct Range {
    Addr begin, end;
};

// An empty segment still occupies room when it is filled up to a limit.
bool has_range(const OutputSegment* s) {
    return !(s->flags & kSegNoVerify) && (s->size || (s->fill && s->max != kUnset));
}

// The end is exclusive. A segment placed by its end extends its fill downwards, from end - max.
Range range_of(const OutputSegment* s) {
    bool filled = s->fill && s->max != kUnset;
    if (s->flags & kSegByEnd) {
        Addr end = s->phys + s->size;
        return {filled ? end - s->max : s->phys, end};
    }
    return {s->phys, s->phys + (filled ? s->max : s->size)};
}

// Bit addresses are shown as byte:bit, so 0x10B prints as 0x21:3.
std::string range_text(const OutputSegment* s, Range r) {
    if (s->is_bit())
        return " (0x" + hex(uint64_t(r.begin / 8)) + ":" + dec(r.begin % 8) + "-0x" +
               hex(uint64_t(r.end / 8)) + ":" + dec(r.end % 8) + ")";
    return " (0x" + hex(uint64_t(r.begin)) + "-0x" + hex(uint64_t(r.end)) + ")";
}

}  // namespace

// Names are cut to 14 characters, so longer names that agree that far share a segment. A closed
// segment is passed over and a new one with the same name is created.
OutputSegment* find_or_create_segment(std::string_view name) {
    if (name.size() > 14) name = name.substr(0, 14);
    for (auto& s : L.segments)
        if (!(s->flags & kSegClosed) && s->name == name) return s.get();
    auto seg = std::make_unique<OutputSegment>();
    seg->name = std::string(name);
    seg->flags = kSegToPlace;
    seg->number = ++L.segment_counter;
    if (name == ".data" || name == ".bsct") seg->flags |= kSegInitialised;
    if (name == ".text") seg->flags |= kSegInitCandidate;
    L.segments.push_back(std::move(seg));
    return L.segments.back().get();
}

OutputSegment* find_named_segment(std::string_view nname) {
    for (auto& s : L.segments)
        if (s->nname && *s->nname == nname) return s.get();
    return nullptr;
}

OutputSegment* segment_by_number(int number) {
    for (auto& s : L.segments)
        if (s->number == number) return s.get();
    return nullptr;
}

// Equal names yield the same pointer, which lets spaces be compared by address in the overlap
// check.
SpaceName* intern_space(std::string_view name) {
    for (SpaceName* s : L.spaces)
        if (s->name == name) return s;
    L.space_pool.push_back(std::make_unique<SpaceName>());
    L.space_pool.back()->name = std::string(name);
    L.spaces.insert(L.spaces.begin(), L.space_pool.back().get());
    return L.spaces.front();
}

// Destroys the segments, so the pointers to two of them are cleared as well. Numbering starts
// again at 1.
void reset_segments() {
    L.segments.clear();
    L.segment_counter = 0;
    L.init_seg = nullptr;
    L.checksum_seg = nullptr;
}

// Counts the bytes touched by a run of bits. Address 5 and count 10 use 3 bits of the first byte
// and leave 7, which need one more: 2 bytes. An unset address counts as byte-aligned.
Addr bit_range_bytes(Addr bit_address, Addr count) {
    Addr o = bit_address == kUnset ? 0 : (bit_address & 7);
    if (o) count = count > 8 - o ? count - (8 - o) : 0;
    return count / 8 + (count % 8 ? 1 : 0) + (o ? 1 : 0);
}

bool place_segments() {
    placement_ok = true;
    placing.clear();
    int p = L.processor, t = L.proc_type;
    L.far_prefix = ((p == 1 && (t == 5 || t == 7)) || (p == 6 && (t == 2 || t == 3))) ? 'f' : 0;

    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        OutputSegment* img = s->image;
        if (!img) continue;
        // An image must start out empty and belong to one segment; it then takes over that
        // segment's size, which placement needs.
        if (img->size == 0 && !img->image_of) {
            img->image_of = s;
            img->size = s->size;
        } else if (img->image_of) {
            fail("init segment can't be initialized");
            s->image = nullptr;
            img->image_of = nullptr;
        } else {
            fail("init segment " + img->shown() + " not empty");
            s->image = nullptr;
            img->flags &= ~uint32_t(kSegHoldsImage);
        }
    }

    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        bool known = !(s->flags & kSegToPlace);
        // Given addresses are in 2-byte units on processor 12 and are doubled once, before any
        // segment is attached to them.
        if (p == 12 && known) {
            s->phys *= 2;
            s->log *= 2;
            if (s->max != kUnset) s->max *= 2;
        }
        // The given address is the end: 0x10000 with size 0x200 becomes a start of 0xFE00.
        if (s->flags & kSegByEnd) {
            s->phys -= s->size;
            s->log -= s->size;
        } else if (p == 3 && t == 8 && known && s->log == 0x8000 && s->log != s->phys) {
            s->phys += 4;
            s->log += 4;
            if (s->max != kUnset) s->max = std::max<Addr>(0, s->max - 4);
        }
    }

    if (!L.calls.empty() && !analyse_calls()) return false;

    // A failure here ends placement at once, while a checksum failure is remembered so that the
    // remaining checks still run.
    LinkSymbol* idesc = find_undefined_symbol("__idesc__");
    if (idesc && !prepare_init_image()) return false;
    bool checksum_ok = true;
    if (LinkSymbol* ck = find_undefined_symbol("__ckdesc__")) checksum_ok = prepare_checksum(ck);

    for (size_t i = 0; i < L.segments.size(); ++i) {
        OutputSegment* s = L.segments[i].get();
        if (!idesc) s->flags &= ~uint32_t(kSegInitHost);
        if (s->flags & kSegToPlace) place_segment(s);
        // Checked after placement, since following a predecessor or aligning can lower the limit.
        if (s->max != kUnset && s->size > s->max) {
            fail("segment " + s->shown() + " size overflow (" + dec(s->size - s->max) + ")");
        }
    }
    // Runs once the loop above has given the segments their addresses.
    if (idesc) build_init_descriptor(idesc);

    for (size_t i = 0; i < L.segments.size(); ++i) {
        OutputSegment* a = L.segments[i].get();
        if ((a->flags & kSegInitialised) && (a->flags & kSegChecksummed) && L.init_seg)
            a->space = L.init_seg->space;
        if (!has_range(a)) continue;
        for (size_t j = i + 1; j < L.segments.size(); ++j) {
            OutputSegment* b = L.segments[j].get();
            if (b->space != a->space || !has_range(b)) continue;
            Range ra = range_of(a), rb = range_of(b);
            // A bit range and a byte range are compared in bits. The message below calls range_of
            // again to show the unscaled addresses.
            if (p != 12 && a->is_bit() != b->is_bit()) {
                if (!a->is_bit()) ra = {ra.begin * 8, ra.end * 8};
                else rb = {rb.begin * 8, rb.end * 8};
            }
            // Ends are exclusive, so segments that merely touch don't overlap.
            if (ra.begin < rb.end && rb.begin < ra.end) {
                fail("segments " + a->shown() + range_text(a, range_of(a)) + " and " + b->shown() +
                     range_text(b, range_of(b)) + " overlap");
            }
        }
    }
    if (L.segments.size() >= 256) fail("too many segments");
    return placement_ok && checksum_ok;
}

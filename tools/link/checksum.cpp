// The checksum descriptor: the address ranges of every checksummed segment
// with the checksum type and one checksum per range or one over all.
#include <algorithm>

#include "tools/link/model.h"

namespace {

// The checksum type is a bit field: bit 1 asks for one checksum per range, bit 2 for a two-byte
// result, and the bits from 3 up pick the algorithm. Type 14, which is 8 + 4 + 2, means algorithm
// 1, two bytes, per range.
bool per_range() { return L.checksum_type & 2; }
bool wide() { return L.checksum_type & 4; }
// Selector values other than 1 and 2 fall back to algorithm 0, the rotate and xor sum.
int algorithm() {
    long a = L.checksum_type >> 3;
    return (a == 1 || a == 2) ? int(a) : 0;
}

// Tells prepare_checksum whether a range needs a page field. The bank test looks at the first
// segment of the chain; a chain still to be placed or without a physical address counts as having
// no page.
bool page_follows(OutputSegment* s) {
    if (s->shift) return true;
    OutputSegment* f = chain_first(s);
    return L.bank_shift && !(f->flags & kSegToPlace) && f->phys != kUnset && (f->phys >> L.bank_shift) != 0;
}

Addr own_alignment(OutputSegment* s) {
    int guard = 0;
    for (OutputSegment* r = s; r && guard++ < 100000; r = r->pred)
        if (r->align != kUnset) return r->align;
    return kUnset;
}

// On these two processor types the page takes one byte before the start and one before the end
// address, two bytes together, which is what prepare_checksum adds for a page.
bool one_byte_page() { return (L.processor == 6 && L.proc_type == 3) || (L.processor == 1 && L.proc_type == 12); }

// Running checksum of one of the three algorithms.
struct Summer {
    int alg;
    bool wide;
    uint16_t sum;
    // Used by algorithm 1 alone: index is the lane for the next byte and count the number of lanes
    // touched in this range.
    uint8_t lanes[16] = {};
    int index = 0, count = 0;

    Summer(int a, bool w) : alg(a), wide(w), sum(a == 2 ? 0xFFFF : 0) {}

    // The narrow form rotates within eight bits, so 0x81 becomes 0x03.
    uint16_t rotl(uint16_t v) const {
        return wide ? uint16_t((v << 1) | (v >> 15)) : uint16_t(((v << 1) | (v >> 7)) & 0xFF);
    }
    void add(uint8_t b) {
        if (alg == 0) {
            sum = uint16_t(rotl(sum) ^ b);
        } else if (alg == 1) {
            // Bytes are dealt out in turn over 8 or 16 lanes and xored into them; the sum itself
            // changes when end_range folds the lanes in.
            lanes[index] ^= b;
            if (index + 1 > count) count = index + 1;
            index = (index + 1) & (wide ? 15 : 7);
        } else {
            // Bitwise CRC with polynomial 0x1021, highest bit first; the shift by 8 lines the top
            // bit of the byte up with bit 15 of the sum.
            uint16_t byte = b;
            for (int i = 0; i < 8; ++i) {
                if ((sum ^ (byte << 8)) & 0x8000) sum = uint16_t((sum << 1) ^ 0x1021);
                else sum = uint16_t(sum << 1);
                byte = uint16_t(byte << 1);
            }
        }
    }
    void end_range() {
        if (alg != 1) return;
        // Untouched lanes are left out, so a three-byte range rotates the sum three times.
        // Clearing the lanes lets the next range start at lane 0.
        for (int i = 0; i < count; ++i) {
            sum ^= lanes[i];
            lanes[i] = 0;
            sum = rotl(sum);
        }
        index = count = 0;
    }
    // The lanes are not reset here, so end_range has to run first.
    void restart() { sum = alg == 2 ? 0xFFFF : 0; }
};

struct Area {
    OutputSegment* seg;
    SpaceName* space;
    // Bit 0 writes the start of a range and bit 1 its end. Joined neighbours lose the bits at
    // their junction, so a run of areas yields one range.
    int flags = 3;
    uint16_t sum = 0;
};

}  // namespace

// Takes the bytes as one complete range. An empty span gives back the start value.
uint16_t checksum_bytes(std::span<const uint8_t> bytes, int alg, bool is_wide, uint16_t start) {
    Summer s(alg, is_wide);
    s.sum = start;
    for (uint8_t b : bytes) s.add(b);
    s.end_range();
    return s.sum;
}

bool prepare_checksum(LinkSymbol* sym) {
    OutputSegment* cs = nullptr;
    for (auto& s : L.segments)
        if (s->flags & kSegChecksum) {
            cs = s.get();
            break;
        }
    if (!cs) {
        link_message(nullptr, "can't locate checksum segment");
        return false;
    }
    if (cs->size) {
        link_message(nullptr, "checksum segment not empty");
        return false;
    }
    L.checksum_seg = cs;
    sym->flags |= kSymDefined | kSymPublic;
    sym->value = 0;
    sym->seg = uint8_t(cs->number);
    sym->module = "linker";
    if (L.private_mode) sym->lflags |= kLinkPrivate;
    // A defined __cktype__ sets the type, with value 0 read as 1, and also makes the stored
    // checksums complemented.
    if (LinkSymbol* t = find_defined_symbol("__cktype__")) {
        L.checksum_type = t->value ? long(t->value) : 1;
        L.checksum_complement = true;
    }
    bool long_cs = cs->attributes & kAttrLong;
    bool even = cs->attributes & kAttrEven;
    Addr total = 0;
    int ranges = 0;
    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        if (s->pred && (s->pred->flags & kSegChecksummed)) s->flags |= kSegChecksummed;
        if (!(s->flags & kSegChecksummed) || s->size == 0 || s == cs) continue;
        if (L.processor == 6 && L.proc_type == 3) {
            // A chain that starts on page 0 and runs into the next page is addressed
            // with 16-bit pages from its first segment on.
            OutputSegment* f = chain_first(s);
            Addr end = 0;
            int guard = 0;
            for (OutputSegment* r = s; r && guard++ < 100000; r = r->pred) end += r->size;
            if (!(f->flags & kSegToPlace) && f->phys != kUnset && (f->phys >> 16) == 0 &&
                ((f->phys + end) >> 16) != 0 && f->shift != 16) {
                f->shift = 16;
                // Adds the page bytes for the entry of the first segment; when f is s,
                // page_follows sees the new shift below and adds them.
                if (f != s) total += 2;
            }
        }
        OutputSegment* p = s->pred;
        // A segment without alignment behind a non-empty checksummed one extends that range and
        // needs no entry of its own.
        bool continues = own_alignment(s) == kUnset && p && (p->flags & kSegChecksummed) && p->size &&
                         !(p->flags & kSegInitialised) && p != cs;
        if (continues) continue;
        // One type byte plus two addresses of two or four bytes. With short addresses, a narrow
        // per-range checksum and even padding the entry takes 5 + 1 + 2 = 8 bytes.
        Addr r = long_cs ? 9 : 5;
        if (per_range()) r += wide() ? 2 : 1;
        if (even) r += (!wide() && per_range()) ? 2 : 1;
        if (page_follows(s)) r += 2;
        if (ranges == 0) {
            uint8_t a = s->attributes;
            if (L.processor == 1 && L.proc_type == 12) a &= uint8_t(~kAttrLong);
            cs->attributes |= a;
        }
        total += r;
        ++ranges;
    }
    if (!ranges) {
        link_message(nullptr, "no segment selected for checksum");
        return false;
    }
    // Room for the closing zero and, unless checksums are per range, the single checksum; even
    // adds a padding byte to each lone byte.
    if (per_range()) total += even ? 2 : 1;
    else if (!wide()) total += even ? 4 : 2;
    else total += even ? 4 : 3;
    cs->size = total;
    L.checksum_size = total;
    return true;
}

bool build_checksum_descriptor() {
    OutputSegment* cs = L.checksum_seg;
    size_t at = size_t(cs->size - cs->log);
    cs->data.resize(at, 0);
    cs->size += L.checksum_size;
    // Keeps the descriptor out of its own checksum.
    cs->flags &= ~uint32_t(kSegChecksummed);
    bool long_cs = cs->attributes & kAttrLong;
    bool hilo = cs->attributes & kAttrHilo;
    bool even = cs->attributes & kAttrEven;
    int w = long_cs ? 4 : 2;

    std::vector<Area> areas;
    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        if (s == cs || !(s->flags & kSegChecksummed) || s->size - s->log <= 0) continue;
        Area a{s, (s->flags & kSegInitialised) && L.init_seg ? L.init_seg->space : s->space};
        auto pos = areas.end();
        bool seen = false;
        // Keeps areas of one space together and in rising physical address, so that the next loop
        // can join neighbours.
        for (auto it = areas.begin(); it != areas.end(); ++it) {
            if (it->space != a.space) continue;
            seen = true;
            if (it->seg->phys > s->phys) {
                pos = it;
                break;
            }
            pos = it + 1;
        }
        if (!seen) pos = areas.end();
        areas.insert(pos, a);
    }
    Summer sum(algorithm(), wide());
    for (size_t i = 0; i < areas.size(); ++i) {
        Area& a = areas[i];
        OutputSegment* s = a.seg;
        Addr len = s->size - s->log;
        if (i + 1 < areas.size() && areas[i + 1].space == a.space) {
            OutputSegment* n = areas[i + 1].seg;
            if ((n->flags & kSegInitialised) || (s->log + len == n->log && s->phys + len == n->phys)) {
                a.flags &= ~2;
                areas[i + 1].flags &= ~1;
            }
        }
        // The data may be shorter than the segment; bytes beyond it are not summed.
        for (Addr k = 0; k < len && size_t(k) < s->data.size(); ++k) sum.add(s->data[size_t(k)]);
        if (a.flags & 2) {
            sum.end_range();
            if (per_range()) {
                a.sum = sum.sum;
                sum.restart();
            }
        }
    }
    auto put = [&](std::vector<uint8_t>& out, uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (hilo ? 8 * (n - 1 - i) : 8 * i)));
    };
    auto stored = [&](uint16_t v) { return L.checksum_complement ? uint16_t(~v) : v; };
    std::vector<uint8_t> d;
    for (const Area& a : areas) {
        OutputSegment* s = a.seg;
        int sh = s->shift ? s->shift : 0;
        Addr page = kUnset;
        if (sh) page = s->phys >> sh;
        else if (L.bank_shift && (s->phys >> L.bank_shift)) page = s->phys >> L.bank_shift;
        if (a.flags & 1) {
            uint8_t type = uint8_t(L.checksum_type);
            if (even) type |= 0x40;
            if (page != kUnset) type |= 0x80;
            d.push_back(type);
            if (even) d.push_back(0);
            if (page != kUnset) put(d, uint64_t(page), one_byte_page() ? 1 : w);
            put(d, uint64_t(s->log), w);
        }
        if (a.flags & 2) {
            Addr end = s->log + (s->size - s->log);
            if (one_byte_page() && page != kUnset) d.push_back(uint8_t(end >> L.bank_shift));
            put(d, uint64_t(end), w);
            if (per_range()) {
                uint16_t v = stored(a.sum);
                if (wide()) {
                    // A two-byte checksum goes high byte first, whatever the byte order of the
                    // addresses.
                    d.push_back(uint8_t(v >> 8));
                    d.push_back(uint8_t(v));
                } else {
                    d.push_back(uint8_t(v));
                    if (even) d.push_back(0);
                }
            }
        }
    }
    d.push_back(0);
    if (even) d.push_back(0);
    if (!per_range()) {
        uint16_t v = stored(sum.sum);
        if (wide()) {
            d.push_back(uint8_t(v >> 8));
            d.push_back(uint8_t(v));
        } else {
            d.push_back(uint8_t(v));
            if (even) d.push_back(0);
        }
    }
    // The size was reserved by prepare_checksum: a larger descriptor is refused and a smaller one
    // is filled up with zeros.
    if (Addr(d.size()) > L.checksum_size) {
        link_message(nullptr, "PANIC! size error on checksum segment");
        return false;
    }
    d.resize(size_t(L.checksum_size), 0);
    cs->data.insert(cs->data.end(), d.begin(), d.end());
    return true;
}

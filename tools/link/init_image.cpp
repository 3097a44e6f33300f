// The initialisation image: a descriptor in a new ".init" segment lists every
// initialised segment, whose contents are copied after it for the start-up
// code to move into RAM.
#include "tools/link/model.h"

namespace {

// Chosen by prepare_init_image and read later by build_init_descriptor, so it must survive between
// the two. While it is null, words are 2 bytes and go out low byte first.
OutputSegment* host = nullptr;
// Cleared when the records outgrow the reserved descriptor; relocate_init_images starts its own
// result from this value, which is how that failure reaches its caller.
bool descriptor_fits = true;

int word_size() { return (host && (host->attributes & kAttrLong)) ? 4 : 2; }
bool host_hilo() { return host && (host->attributes & kAttrHilo); }
bool host_even() { return host && (host->attributes & kAttrEven); }

// Zero bytes each record carries ahead of its page and address. The size count and the record
// writer both take the number from here, so the two stay in step.
int processor_pad() {
    if ((L.processor == 3 && L.proc_type == 8) || L.processor == 14) return 2;
    if (L.processor == 15) return 3;
    return 0;
}

// Asked while sizes are being reserved, when a chained segment may have no address yet, so the
// bank is judged by the first segment of its chain: a fixed 0x18000 with a shift of 16 gives bank
// 1 and true. L.init_seg must already be set.
bool page_expected(OutputSegment* s) {
    if (s->shift || (L.init_seg->flags & kSegPhysReloc)) return true;
    OutputSegment* f = chain_first(s);
    return L.bank_shift && !(f->flags & kSegToPlace) && f->phys != kUnset && (f->phys >> L.bank_shift) != 0;
}

Addr byte_count(const OutputSegment* s, Addr length) {
    if (s->is_bit() && L.processor != 12) return bit_range_bytes(s->phys, length);
    return length;
}

// Writes the low n bytes of v in the host's byte order: 0x1234 in two bytes goes out as 12 34 with
// kAttrHilo, otherwise as 34 12.
void put(std::vector<uint8_t>& out, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
        int shift = host_hilo() ? 8 * (n - 1 - i) : 8 * i;
        out.push_back(uint8_t(v >> shift));
    }
}

}  // namespace

OutputSegment* chain_first(OutputSegment* s) {
    // The step limit ends the walk if the pred links form a circle.
    int guard = 0;
    while (s->pred && guard++ < 100000) s = s->pred;
    return s;
}

const LinkState::InitRecord* init_record_of(const OutputSegment* s) {
    for (const auto& r : L.init_records)
        if (r.seg == s) return &r;
    return nullptr;
}

bool prepare_init_image() {
    host = nullptr;
    // A segment marked kSegInitHost wins wherever it stands; failing that, the first candidate is
    // taken.
    for (auto& s : L.segments) {
        if (s->flags & kSegInitHost) {
            host = s.get();
            break;
        }
        if (!host && (s->flags & kSegInitCandidate)) host = s.get();
    }
    if (!host) {
        link_message(nullptr, "can't locate .text segment for initialization");
        return false;
    }
    if (host->flags & kSegInitialised) {
        link_message(nullptr, "init segment cannot be initialized");
        return false;
    }
    // Word size, byte order and padding are all read from the host's attributes, so an empty host
    // borrows those of the first candidate with content.
    if (host->size == 0) {
        host->attributes = 0;
        for (auto& s : L.segments)
            if (s.get() != host && (s->flags & kSegInitCandidate) && s->size) {
                host->attributes = s->attributes;
                break;
            }
    }
    auto init = std::make_unique<OutputSegment>();
    init->name = ".init";
    init->flags = kSegToPlace;
    init->number = ++L.segment_counter;
    init->space = host->space;
    init->cspace = host->cspace;
    init->shift = host->shift;
    // Has to be set before the sizing loop, because page_expected reads this flag from L.init_seg.
    if (L.processor == 1 && L.proc_type == 7) init->flags |= kSegPhysReloc;
    L.init_seg = init.get();
    L.segments.push_back(std::move(init));
    OutputSegment* in = L.init_seg;

    bool ok = true;
    Addr entries = 0, images = 0;
    L.init_count = 0;
    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        if (s == in) continue;
        if (s->size == 0) s->flags &= ~uint32_t(kSegInitialised);
        if (s->flags & kSegInitialised) {
            if (s->attributes & kAttrBss) {
                link_message(nullptr, "cannot initialize bss segment " + s->name);
                ok = false;
            }
            // A record is a flag byte, an address and an image end: 1+2+2 = 5, two more with a
            // page, or 1+4+4 = 9 with long words, which carry no page.
            Addr e = word_size() == 4 ? 9 : page_expected(s) ? 7 : 5;
            if (host_even()) e += 1;
            e += processor_pad();
            entries += e;
            images += byte_count(s, s->size);
            ++L.init_count;
        }
        // Whatever followed the host now follows .init, which is itself linked behind the host
        // after the loop.
        if (s->pred == host) s->pred = in;
        s->flags &= ~uint32_t(kSegInitHost);
    }
    // Besides the records there are a leading address word and a closing zero byte. Two 5-byte
    // records give 10+3 = 13, rounded to 14 when the host is aligned.
    Addr total = entries + (word_size() == 4 ? 2 : 0) + (host_even() ? 4 : 3);
    if (host->align > 0 && (total & 1)) total += 1;
    if ((L.processor == 3 && L.proc_type == 8) || L.processor == 14) total += 2;
    else if (L.processor == 15) total = (total + 3) & ~Addr(3);
    L.init_desc_size = total;
    in->attributes |= host->attributes;
    in->flags |= kSegInitHost;
    if (host->flags & kSegChecksummed) in->flags |= kSegChecksummed;
    in->pred = host;
    in->size += total + images;
    return ok;
}

// Needs final addresses, but must run while segment sizes are still plain lengths and before
// relocate_init_images replaces the run addresses it records.
void build_init_descriptor(LinkSymbol* sym) {
    OutputSegment* in = L.init_seg;
    if (!in || !host) return;
    sym->flags |= kSymDefined | kSymPublic;
    sym->value = 0;
    sym->seg = uint8_t(in->number);
    sym->module = "linker";
    if (L.private_mode) sym->lflags |= kLinkPrivate;

    int w = word_size();
    std::vector<uint8_t> d;
    // Image addresses count words on processor 12, as the start does.
    auto image_address = [](Addr a) { return uint64_t(L.processor == 12 ? a / 2 : a); };
    // Images begin after the reserved size, not after the bytes written. The leading word is the
    // first image's start and each record ends with its image's end, which is the next one's
    // start: a 13-byte descriptor at 0x8000 gives 0x800D, then 0x8011 after a 4-byte segment.
    Addr image = in->log + L.init_desc_size;
    put(d, image_address(image), w);
    L.init_records.clear();
    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        if (s == in || !(s->flags & kSegInitialised)) continue;
        std::string_view n = s->nname ? *s->nname : s->name;
        // The flag is the first letter after the dot: .data gives 0x64, or 0x04 under the five-bit
        // mask; a page then adds 0x80.
        if (n.size() > 1 && n[0] == '.') n.remove_prefix(1);
        uint8_t flag = n.empty() ? 0 : uint8_t(n[0]);
        if (s->flags & kSegInitMask5) flag &= 0x1F;
        Addr page = kUnset, addr = s->log;
        if (w == 2) {
            if ((s->flags & kSegPhysReloc) || (in->flags & kSegPhysReloc)) {
                page = s->phys >> 16;
                // Only the low two bytes are written, so 0x12345 becomes page 1 and address
                // 0x2345.
                addr = s->phys;
            } else if (s->shift) {
                page = s->phys >> s->shift;
            } else if (L.bank_shift && (s->phys >> L.bank_shift) != 0) {
                page = s->phys >> L.bank_shift;
            }
        }
        if ((L.processor == 3 && L.proc_type == 8) || L.processor == 14 || L.processor == 15) addr = s->phys;
        else if (L.processor == 12) addr = s->log / 2;
        else if (s->is_bit()) addr = s->log / 8;
        if (page != kUnset) flag |= 0x80;
        d.push_back(flag);
        if (host_even()) d.push_back(0);
        for (int i = 0; i < processor_pad(); ++i) d.push_back(0);
        if (page != kUnset) put(d, uint64_t(page), 2);
        put(d, uint64_t(addr), w);
        image += byte_count(s, s->size);
        put(d, image_address(image), w);
        // Keeps the run addresses, since relocate_init_images overwrites phys and log.
        L.init_records.push_back({s, s->phys, s->log});
        if (in->flags & kSegChecksummed) s->flags |= kSegChecksummed;
        if (L.processor == 12) s->attributes |= in->attributes & kAttrCode;
    }
    d.push_back(0);
    if (Addr(d.size()) > L.init_desc_size) {
        link_message(nullptr, "PANIC! size error on init segment");
        descriptor_fits = false;
        d.resize(size_t(L.init_desc_size));
    }
    // Zeros fill any space reserved but not used, keeping the images at their promised offset.
    d.resize(size_t(L.init_desc_size), 0);
    in->data = std::move(d);
}

// Adds up the images ahead of seg in list order, the order the descriptor uses. It reads size as a
// length, so it must be called before relocate_init_images.
Addr image_address_of(const OutputSegment* seg) {
    OutputSegment* in = L.init_seg;
    if (!in) return 0;
    Addr a = in->phys + L.init_desc_size;
    for (auto& s : L.segments) {
        if (s.get() == seg) break;
        if (s.get() != in && (s->flags & kSegInitialised) && s->size)
            a += byte_count(s.get(), s->size);
    }
    return a;
}

bool relocate_init_images() {
    OutputSegment* in = L.init_seg;
    if (!in) return true;
    bool ok = descriptor_fits;
    Addr p = in->phys + L.init_desc_size, l = in->log + L.init_desc_size;
    OutputSegment* last = nullptr;
    for (auto& sp : L.segments) {
        OutputSegment* s = sp.get();
        if (s == in || !(s->flags & kSegInitialised)) continue;
        // By this stage size holds the logical end address, so the length is the difference, and
        // the new size below is again an end.
        Addr length = s->size - s->log;
        if (length <= 0) continue;
        Addr bytes = byte_count(s, length);
        s->phys = p;
        s->log = l;
        s->size = l + length;
        s->fill = 0;
        p += bytes;
        l += bytes;
        last = s;
    }
    // The last image now ends the region and takes over the filling, with max reduced by its
    // distance from .init: 0x100 becomes 0xC0 for an image 0x40 further on.
    if (last && in->fill && in->max != kUnset) {
        last->fill = in->fill;
        last->max = in->max - (last->log - in->log);
        in->fill = 0;
    }
    Addr begin = in->phys + L.init_desc_size, end = p;
    if (!(in->flags & kSegNoVerify) && end > begin) {
        for (auto& sp : L.segments) {
            OutputSegment* s = sp.get();
            if (s == in || s->space != in->space || (s->flags & (kSegNoVerify | kSegInitialised)) || s->is_bit())
                continue;
            Addr len = s->size - s->log;
            if (len <= 0) continue;
            Addr sb = s->phys, se = s->phys + len;
            // Both ranges exclude their end, so segments that merely touch the image pass.
            if (sb < end && begin < se) {
                link_message(nullptr, "initialization image (0x" + hex(uint64_t(begin)) + "-0x" + hex(uint64_t(end)) +
                                          ") and segment " + s->shown() + " (0x" + hex(uint64_t(sb)) + "-0x" +
                                          hex(uint64_t(se)) + ") overlap");
                ok = false;
            }
        }
    }
    return ok;
}

// Clears what one link leaves in this file's variables, so that the next does not inherit its host
// or failure.
void reset_init_image() {
    host = nullptr;
    descriptor_fits = true;
}

// The global symbol table: one chain with the symbols of each hash bucket
// kept adjacent, +def definitions, resolution after placement and the list
// of unused symbols.
#include <cstdio>
#include <deque>

#include "tools/common/cmdfile.h"
#include "tools/link/model.h"

// While this is nonzero, find_or_create_symbol only looks names up and returns null for an unknown
// one.
int search_mode = 0;

namespace {

// Sizes and addresses of a segment as symbol values: the linker counts bytes,
// symbols of the word-addressed processor count words (bit segments count bits).
Addr in_words(const OutputSegment* seg, Addr a) {
    // A byte count of 0x208 becomes 0x104 words.
    return L.processor == 12 && !seg->is_bit() && !is_debug_or_info(seg->name) ? a / 2 : a;
}

LinkSymbol* chain_head = nullptr;
LinkSymbol* bucket_first[256];
// A deque keeps its elements in place when it grows at the end, which the chain, the buckets and
// the alias pointers rely on.
std::deque<LinkSymbol> pool;
std::deque<LinkSymbol*> segrefs;  // named-segment references

unsigned bucket_of(std::string_view name) {
    // Arithmetic modulo 2^32: the bucket only takes the low 8 bits.
    uint32_t h = 0;
    // Characters are sign-extended, so bytes above 0x7F count as negative. For "ab" the sum is 97
    // * 8 + 98 = 874, which gives bucket 106.
    for (char c : name) h = uint32_t(int32_t(static_cast<signed char>(c))) + 8u * h;
    return h & 0xFF;
}

// A private symbol can be found only while its own group is the current one, so two groups can
// each hold a private symbol of the same name.
bool visible(const LinkSymbol* s) {
    return !(s->lflags & kLinkPrivate) || s->group == L.new_group;
}

LinkSymbol* lookup(std::string_view name) {
    LinkSymbol* s = bucket_first[bucket_of(name)];
    for (; s; s = s->next) {
        if (s->name == name && visible(s)) return s;
        // The next pointer runs on into another bucket's symbols, so the search has to stop at the
        // entry marked as the last of its bucket.
        if (s->lflags & kLinkLast) break;
    }
    return nullptr;
}

// The named-segment reference for a segment name and function, made on first use.
LinkSymbol* segment_ref(std::string_view nname, int func) {
    for (LinkSymbol* r : segrefs)
        if (r->segref == nname && r->segfunc == func) return r;
    LinkSymbol& r = pool.emplace_back();
    r.segref = std::string(nname);
    r.segfunc = func;
    r.name = std::string(nname);
    r.flags = kSymDefined | kSymPublic;
    segrefs.push_back(&r);
    return &r;
}

// The suffix must be exactly the last two characters, a colon and a digit from 0 to 7; digit is
// left untouched when this fails.
bool parse_digit_suffix(std::string_view text, size_t at, int& digit) {
    if (at + 2 != text.size() || text[at] != ':' || text[at + 1] < '0' || text[at + 1] > '7')
        return false;
    digit = text[at + 1] - '0';
    return true;
}

}  // namespace

// The pointer stays valid until reset_symbols. Callers must expect null in search mode.
LinkSymbol* find_or_create_symbol(std::string_view name) {
    if (LinkSymbol* s = lookup(name)) return s;
    if (search_mode) return nullptr;
    LinkSymbol& s = pool.emplace_back();
    s.name = std::string(name);
    s.lflags = kLinkLast;
    unsigned b = bucket_of(name);
    if (!bucket_first[b]) {
        // The first symbol of a bucket goes to the front of the whole chain, while later ones join
        // the end of their bucket's run. Chain order is therefore not creation order.
        s.next = chain_head;
        chain_head = &s;
        bucket_first[b] = &s;
    } else {
        LinkSymbol* last = bucket_first[b];
        while (!(last->lflags & kLinkLast)) last = last->next;
        // The end mark moves from the old last entry to the new one, which already carries it.
        // With two marks in a run, lookup would stop too early.
        last->lflags &= uint8_t(~kLinkLast);
        s.next = last->next;
        last->next = &s;
    }
    return &s;
}

// This walks the whole chain by name without the visibility test of lookup, so it also finds
// private symbols of other groups. Aliases are passed over.
LinkSymbol* find_defined_symbol(std::string_view name) {
    for (LinkSymbol* s = chain_head; s; s = s->next)
        if (s->name == name && s->defined() && !(s->lflags & kLinkAlias)) return s;
    return nullptr;
}

LinkSymbol* find_undefined_symbol(std::string_view name) {
    for (LinkSymbol* s = chain_head; s; s = s->next)
        if (s->name == name && !s->defined() && !(s->lflags & kLinkAlias)) return s;
    return nullptr;
}

std::vector<LinkSymbol*> symbol_chain() {
    std::vector<LinkSymbol*> out;
    for (LinkSymbol* s = chain_head; s; s = s->next) out.push_back(s);
    return out;
}

LinkSymbol* resolve_alias(LinkSymbol* s) {
    // The step limit ends the walk even if the aliases form a ring.
    int guard = 0;
    while (s && (s->lflags & kLinkAlias) && s->alias && guard++ < 100000) s = s->alias;
    return s;
}

// The list keeps the order of first use and holds each user once, since it is printed as it
// stands.
void add_user(LinkSymbol* sym, const std::string& user) {
    for (const std::string& u : sym->users)
        if (u == user) return;
    sym->users.push_back(user);
}

// Only the chain, the buckets and the segment references are emptied; search_mode keeps its value.
void free_symbols() {
    chain_head = nullptr;
    for (auto& b : bucket_first) b = nullptr;
    segrefs.clear();
    // Records stay allocated: inputs of the first walk still point at them.
}

void reset_symbols() {
    free_symbols();
    // Clearing the pool ends the life of every record, so no LinkSymbol pointer may be used after
    // this.
    pool.clear();
    search_mode = 0;
}

// The first character of the value picks the form: a digit or sign starts a number, "@" names a
// section, and otherwise a function such as end( or another symbol is tried. False means that
// nothing was defined, mostly with a message already written.
bool parse_def_directive(const LinkWord& word) {
    const std::string& text = word.text;
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
        link_message(&word, "missing '=' in +def " + text);
        return false;
    }
    std::string_view name(text.data(), eq);
    std::string_view value(text.data() + eq + 1, text.size() - eq - 1);
    // The linked file holds names of at most 255 characters.
    if (name.size() > 255) {
        link_message(&word, "+def symbol " + std::string(name) + " longer than 255 characters");
        return false;
    }
    LinkSymbol* sym = find_or_create_symbol(name);
    if (!sym) return false;
    if (sym->defined()) {
        link_message(&word, "+def symbol " + std::string(name) + " multiply defined");
        return false;
    }
    sym->module = "command file";
    sym->group = uint8_t(L.new_group);
    sym->flags |= kSymPublic;
    if (L.private_mode) sym->lflags |= kLinkPrivate;

    if (!value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' ||
                           value[0] == '+')) {
        long n = 0;
        std::string v(value);
        // The scan gives the position where the number ends. In "0x20:3" the rest is ":3", so the
        // value becomes 0x20 * 8 + 3 = 0x103 and is marked as a bit address.
        size_t end = scan_number(v, &n, 1);
        int digit = 0;
        uint8_t extra = 0;
        if (end < v.size()) {
            if (!parse_digit_suffix(v, end, digit)) {
                link_message(&word, "bad number in +def " + text);
                return false;
            }
            n = n * 8 + digit;
            extra = kSymBit;
        }
        sym->value = n;
        sym->flags |= kSymDefined | kSymAbsolute | extra;
        // Segment 0 means none, so resolve_symbols adds no start address to this value.
        sym->seg = 0;
        return true;
    }
    if (!value.empty() && value[0] == '@') {
        std::string_view segname = value.substr(1);
        if (segname.empty()) {
            link_message(&word, "bad section name in +def " + text);
            return false;
        }
        OutputSegment* seg = find_or_create_segment(segname);
        seg->flags |= kSegReferenced;
        // The value is the size the segment has reached at this point of the command file, so the
        // symbol marks the place where the next input begins. resolve_symbols adds the segment's
        // start later.
        sym->value = in_words(seg, seg->size);
        sym->flags |= kSymDefined;
        sym->seg = uint8_t(seg->number);
        return true;
    }
    static const char* const kFuncs[] = {"start(", "end(", "size(", "pstart(", "pend(", "init("};
    // The index is stored as segfunc and selects the case in value_segment_ref, so the order of
    // the names must match that switch.
    for (int f = 0; f < 6; ++f) {
        std::string_view fn = kFuncs[f];
        if (value.substr(0, fn.size()) != fn) continue;
        std::string_view rest = value.substr(fn.size());
        // The name needs at least one character, and the only closing parenthesis must be the last
        // character.
        if (rest.size() < 2 || rest.back() != ')' || rest.find(')') != rest.size() - 1) {
            link_message(&word, "bad syntax in +def " + std::string(name) + "=" + std::string(value));
            return false;
        }
        sym->alias = segment_ref(rest.substr(0, rest.size() - 1), f);
        sym->lflags |= kLinkAlias;
        sym->flags |= kSymDefined;
        return true;
    }
    // Another symbol, optionally with a bit number.
    int digit = -1;
    std::string_view target_name = value;
    size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
        if (!parse_digit_suffix(value, colon, digit)) {
            link_message(&word, "bad number in +def " + text);
            return false;
        }
        target_name = value.substr(0, colon);
    }
    // A name not seen before is created undefined here, so an object read later can still define
    // it.
    LinkSymbol* target = find_or_create_symbol(target_name);
    if (!target) return false;
    if (!target->defined() || (target->lflags & kLinkAlias)) {
        LinkSymbol* end = target;
        int guard = 0;
        // The walk goes to the end of the target's alias chain. After a=b, the directive b=a
        // starts at a, follows it to b, which is the symbol being defined, and is refused as
        // recursive.
        while (true) {
            if (end == sym) {
                link_message(&word, "recursive definition in +def " + text);
                return false;
            }
            if (!(end->lflags & kLinkAlias) || !end->alias || guard++ > 100000) break;
            end = end->alias;
        }
        // A bit number needs the target's value now, and an alias gets its value only in
        // resolve_symbols.
        if (digit >= 0) {
            link_message(&word, "invalid bit alias in +def " + text);
            return false;
        }
        sym->alias = end;
        sym->lflags |= kLinkAlias;
        sym->flags |= kSymDefined;
        return true;
    }
    // A target that is already defined is copied, not aliased. The copy is still relative to the
    // target's segment, so resolve_symbols relocates it by itself.
    sym->section = target->section;
    sym->value = target->value;
    sym->flags |= target->flags;
    sym->seg = target->seg;
    if (digit >= 0) {
        if (target->flags & kSymBit) {
            link_message(&word, "symbol already in bit section in +def " + text);
            return false;
        }
        sym->value = sym->value * 8 + digit;
        sym->flags |= kSymBit;
    }
    return true;
}

namespace {

// The value of a named-segment reference; false with a message when it has none.
bool value_segment_ref(LinkSymbol* r) {
    OutputSegment* seg = find_named_segment(r->segref);
    if (!seg) {
        link_message(nullptr, "named segment " + r->segref + " not defined");
        return false;
    }
    seg->flags |= kSegReferenced;
    r->flags = kSymDefined | kSymPublic;
    r->lflags |= kLinkRelocated;
    // Cases 0 and 1 stay relative to the segment, and the alias that copies them gets the start
    // address added. The others are final values with segment 0. For 32 bytes at physical 0x2000
    // and logical 0x800, end is 0x820, pend 0x2020 and size 0x20.
    switch (r->segfunc) {
    case 0: r->value = 0; r->seg = uint8_t(seg->number); r->lflags &= uint8_t(~kLinkRelocated); break;
    case 1: r->value = in_words(seg, seg->size); r->seg = uint8_t(seg->number); r->lflags &= uint8_t(~kLinkRelocated); break;
    case 2: r->value = in_words(seg, seg->size); r->seg = 0; r->flags |= kSymAbsolute; break;
    case 3: r->value = in_words(seg, seg->phys); r->seg = 0; r->flags |= kSymAbsolute; break;
    case 4: r->value = in_words(seg, seg->phys + seg->size); r->seg = 0; r->flags |= kSymAbsolute; break;
    case 5:
        if (!(seg->flags & kSegInitialised) || !L.init_seg) {
            link_message(nullptr, "segment " + r->segref + " not initialized");
            return false;
        }
        r->value = in_words(seg, image_address_of(seg));
        r->seg = 0;
        r->flags |= kSymAbsolute;
        break;
    }
    return true;
}

}  // namespace

bool resolve_symbols() {
    bool ok = true;
    // This has to come first, because the next loop overwrites size, which value_segment_ref reads
    // as a length. The call stands before "&& ok" so that each bad reference is reported.
    for (LinkSymbol* r : segrefs) ok = value_segment_ref(r) && ok;
    for (auto& seg : L.segments) {
        // From here on size holds an address: the logical end for segments with one of these
        // flags, and the logical start for the others.
        seg->size = (seg->flags & (kSegSharedStd | kSegSharedZp | kSegHoldsImage | kSegInitHost))
                        ? seg->log + seg->size
                        : seg->log;
        if (seg->nname) seg->name = seg->nname->substr(0, 14);
    }
    // kZero wants zero page symbols below address 0x100; kPage lets them lie in any 256-byte page
    // as long as they share it.
    enum { kNone, kPage, kZero } rule = kNone;
    if (L.processor == 1) {
        int t = L.proc_type;
        bool sdirect = lookup("__sdirect") != nullptr;
        if (t == 3 || t == 7 || (t == 5 && sdirect)) rule = kPage;
        else if (t == 0 || t == 1 || t == 2 || t == 4 || t == 5 || t == 9 || t == 11) rule = kZero;
    } else if (L.processor == 6 && L.proc_type <= 3) {
        rule = kZero;
    }
    bool page_fixed = false;
    Addr page_base = 0;
    for (LinkSymbol* s = chain_head; s; s = s->next) {
        if (s->lflags & kLinkAlias) {
            LinkSymbol* t = resolve_alias(s);
            if (t && t != s) {
                s->value = t->value;
                s->flags = t->flags | (s->flags & kSymPublic);
                s->seg = t->seg;
                // The target may stand earlier in the chain and have its start address added
                // already. Copying the mark with the value keeps the start from being added twice.
                if (t->lflags & kLinkRelocated) s->lflags |= kLinkRelocated;
                if (!t->section) s->section = nullptr; else s->section = t->section;
            }
        }
        // With the prefix "f", a defined "f_main" clashes with a symbol "_main", which is the name
        // without its first character.
        if (s->defined() && s->name.size() > 2 && L.far_prefix && s->name[0] == L.far_prefix &&
            s->name[1] == '_') {
            LinkSymbol* other = lookup(std::string_view(s->name).substr(1));
            if (other) {
                std::string who = other->defined() ? other->module
                                  : other->users.empty() ? std::string() : other->users.front();
                link_message(nullptr, "prefixed symbol " + s->name + " in conflict (" + s->module + " " +
                                          who + ")");
                ok = false;
            }
        }
        if (!s->defined()) {
            std::string text = "symbol " + s->name + " not defined (";
            for (const std::string& u : s->users) text += u + " ";
            link_message(nullptr, text + ")");
            ok = false;
            // An undefined symbol has no value to relocate or check.
            continue;
        }
        OutputSegment* seg = s->seg ? segment_by_number(s->seg) : nullptr;
        if (seg && !(s->lflags & kLinkRelocated)) {
            Addr start = seg->log;
            if ((s->flags & kSymBit) && !seg->is_bit() && L.processor != 12) {
                // Only the byte part moves and the bit number stays. Value 0x0B is byte 1, bit 3;
                // with a start of 0x20 it becomes 0x21 * 8 + 3 = 0x10B.
                s->value = ((s->value / 8) + start) * 8 + s->value % 8;
            } else if (L.processor == 12 && !(s->flags & kSymBit) && !is_debug_or_info(seg->name)) {
                // The symbol counts words but the segment start counts bytes, so word 1 of a
                // segment at byte 0x200 becomes 0x101.
                s->value += start / 2;
            } else {
                s->value += start;
            }
            s->lflags |= kLinkRelocated;
        }
        if (seg && (seg->flags & kSegNoVerify)) continue;
        if (!(s->flags & kSymZpage)) continue;
        if (rule == kZero) {
            if (s->flags & kSymBit) {
                // Bit addresses are eight times as large, so the limit of 0x100 bytes is 0x800
                // here.
                if (s->value >= 0x800 || s->value < 0) {
                    link_message(nullptr, "bad address (0x" + hex(uint64_t(s->value / 8)) + ":" +
                                              dec(s->value % 8) + ") for zero page symbol " + s->name);
                    ok = false;
                }
            } else if (s->value >= 0x100 || s->value < 0) {
                link_message(nullptr, "bad address (0x" + hex(uint64_t(s->value)) + ") for zero page symbol " +
                                          s->name);
                ok = false;
            }
        } else if (rule == kPage) {
            // The first zero page symbol reached on the chain sets the page that the later ones
            // are compared with.
            if (!page_fixed) {
                page_fixed = true;
                page_base = s->value & ~Addr(0xFF);
            } else if ((s->value & ~Addr(0xFF)) != page_base) {
                link_message(nullptr, "bad address (0x" + hex(uint64_t(s->value)) +
                                          ") for direct page symbol " + s->name);
                ok = false;
            }
        }
    }
    for (KeptDebug& d : L.debug) {
        OutputSegment* seg = d.seg ? segment_by_number(d.seg) : nullptr;
        if (seg && !(seg->attributes & kAttrAbs))
            d.value += L.processor == 12 ? seg->log / 2 : seg->log;
    }
    return ok;
}

void print_unused_symbols(std::FILE* out) {
    for (LinkSymbol* s = chain_head; s; s = s->next) {
        // Only symbols that are defined, not marked as referenced and without users are
        // candidates.
        if ((s->flags & (kSymDefined | kSymReferenced)) != kSymDefined || !s->users.empty()) continue;
        if (s->section && s->section->removed()) continue;
        OutputSegment* seg = s->seg ? segment_by_number(s->seg) : nullptr;
        // The class is a bit of the mask: 8 for a module name without a dot, such as "command
        // file", 4 for no segment, 2 for code and 1 for other segments. A mask of 3 therefore
        // lists code and data but no absolute symbols.
        long cls = s->module.find('.') == std::string::npos ? 8 : !seg ? 4
                   : (seg->attributes & kAttrCode)              ? 2
                                                                : 1;
        if (!(L.unused_mask & cls)) continue;
        std::string line = s->name + " unused from " + s->module;
        if (seg) line += " (" + seg->name + ")";
        line += "\n";
        std::fputs(line.c_str(), out);
    }
}

// Keyword table and the directive rows.
#include "tools/asm/keywords.h"

#include <cstring>
#include <memory>
#include <vector>

#include "tools/asm/ascii.h"
#include "tools/asm/directives.h"
#include "tools/asm/macros.h"
#include "tools/asm/sections.h"
#include "tools/asm/source_input.h"
#include "tools/asm/symbols.h"

namespace {

// Hash buckets of lower-case names; the entries of one name lie in one
// bucket, the newest first.
constexpr size_t kBuckets = 4096;
// Heads of the bucket chains, null when a bucket is empty. They and the link fields are plain
// pointers; the entries belong to owned.
KeywordEntry* buckets[kBuckets];
// Holding each entry through its own unique_ptr keeps its address fixed while the vector grows, so
// chain links and pointers handed out by add_keyword stay valid until build_directive_table clears
// the vector. An entry taken out of its chain still lives here until then.
std::vector<std::unique_ptr<KeywordEntry>> owned;

// Names of up to this many characters are compared and hashed as one
// number: their characters packed, the first in the low byte.
constexpr size_t kPackedName = 8;

// Multiplicative hash. The shift by 52 leaves the top 12 bits of the product, exactly 0 to 4095
// for 4096 buckets; with a larger kBuckets the shift has to shrink too, or the upper buckets stay
// unused.
size_t packed_bucket(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 52) & (kBuckets - 1); }

// FNV-1a over the bytes, with the high half folded into the low half because the mask keeps only
// the low 12 bits. The name must already be lower case, or the same keyword would land in
// different buckets.
size_t long_bucket(std::string_view lower_name) {
    uint32_t h = 2166136261u;
    for (char c : lower_name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return (h ^ (h >> 16)) & (kBuckets - 1);
}

// Takes at most eight characters, since a ninth would shift by 64, which is undefined. "org" packs
// to 0x67726F: 'o' 0x6F lowest, then 'r' 0x72 and 'g' 0x67.
uint64_t packed_name(std::string_view lower_name) {
    uint64_t key = 0;
    for (size_t i = 0; i < lower_name.size(); ++i) key |= uint64_t(static_cast<unsigned char>(lower_name[i])) << (8 * i);
    return key;
}

// The bytes of a name of up to eight characters as packed_name packs them,
// loaded as two overlapping words where there are four or more.
uint64_t packed_bytes(std::string_view name) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
    size_t n = name.size();
    // For "align" the head is "alig" and the tail "lign" shifted by 8 bits; the shared bytes fall
    // on the same places with equal values, so the OR leaves them intact. Loading whole words
    // gives packed_name's order only on a little-endian machine.
    if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return uint64_t(head) | uint64_t(tail) << (8 * (n - 4));
    }
    // Has to come before the next line, which reads p[n - 1]. That line covers one to three
    // characters: for a short name some of the three reads hit the same byte and shift it to the
    // same place.
    if (n == 0) return 0;
    return uint64_t(p[0]) | uint64_t(p[n / 2]) << (8 * (n / 2)) | uint64_t(p[n - 1]) << (8 * (n - 1));
}

// Upper-case letters of the eight packed bytes made lower case, all at once:
// a byte gets 0x20 added where its value lies in 'A'..'Z'.
uint64_t lowered_key(uint64_t bytes) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    // Clearing each top bit keeps the additions below inside their bytes: the largest sum is 0x7F
    // + 0x3F = 0xBE, so nothing carries into the neighbour.
    uint64_t low7 = bytes & (0x7F * kOnes);
    uint64_t from_a = low7 + (0x80 - 'A') * kOnes;      // top bit set from 'A' on
    uint64_t past_z = low7 + (0x80 - 'Z' - 1) * kOnes;  // top bit set past 'Z'
    // Masking with ~bytes drops bytes of 0x80 and above, which low7 had made look like ASCII. For
    // 'Q', 0x51 + 0x3F = 0x90 has the top bit and 0x51 + 0x25 = 0x76 has not, so its marker is
    // set.
    uint64_t upper = from_a & ~past_z & ~bytes & (0x80 * kOnes);
    // The marker 0x80 shifted right by two is 0x20, the distance between the cases: 'Q' 0x51
    // becomes 'q' 0x71.
    return bytes | upper >> 2;
}

// Each row holds a name, a value for the handler and an OR of kKw flags; 0x41, for instance, is
// kKwDirective with kKwConditional. Handlers shared by several rows get the value to tell them
// apart, and its meaning is the handler's own: dc.w has 2 where ds.w has 1. Lookup goes through
// the hash table, so row order does not matter to it.
constexpr DirectiveRow kDirectives[] = {
    {"#define", 0, 0x01, directive_define},
    {"#else", 0, 0x41, directive_else},
    {"#endif", 0, 0x41, directive_endif},
    {"#error", 0, 0x01, directive_fail},
    {"#if", 0, 0x41, directive_if},
    {"#ifdef", 8, 0x41, directive_if},
    {"#ifndef", 9, 0x41, directive_if},
    {"#include", 0, 0x21, directive_include},
    {"#line", 1, 0x21, directive_line},
    {"align", 1, 0x01, directive_align},
    {"base", 0, 0x01, directive_base},
    {"bsct", 1, 0x01, directive_bsct},
    {"clist", 0, 0x01, directive_list_switch},
    {"dc", 1, 0x01, directive_dc},
    {"dc.b", 1, 0x01, directive_dc},
    {"dc.l", 4, 0x01, directive_dc},
    {"dc.w", 2, 0x01, directive_dc},
    {"dcb", 1, 0x01, directive_dcb},
    {"dcb.b", 1, 0x01, directive_dcb},
    {"dcb.l", 4, 0x01, directive_dcb},
    {"dcb.w", 2, 0x01, directive_dcb},
    {"dlist", 1, 0x01, directive_list_switch},
    {"ds", 0, 0x01, directive_ds},
    {"ds.b", 0, 0x01, directive_ds},
    {"ds.l", 2, 0x01, directive_ds},
    {"ds.w", 1, 0x01, directive_ds},
    {"else", 0, 0x41, directive_else},
    {"elsec", 0, 0x41, directive_else},
    {"end", 0, 0x01, directive_end},
    {"endc", 0, 0x41, directive_endif},
    {"endif", 0, 0x41, directive_endif},
    {"endm", 0, 0x11, directive_ignore_rest},
    {"endr", 0, 0x11, directive_ignore_rest},
    {"equ", 0, 0x03, directive_equ},
    {"even", 0, 0x01, directive_even},
    {"fail", 0, 0x01, directive_fail},
    {"fcb", 1, 0x01, directive_dc},
    {"fcc", 1, 0x01, directive_dc},
    {"fdb", 2, 0x01, directive_dc},
    {"funa", 0, 0x21, directive_funa},
    {"if", 0, 0x41, directive_if},
    {"ifc", 6, 0x41, directive_if},
    {"ifdef", 8, 0x41, directive_if},
    {"ifeq", 1, 0x41, directive_if},
    {"ifge", 5, 0x41, directive_if},
    {"ifgt", 4, 0x41, directive_if},
    {"ifle", 3, 0x41, directive_if},
    {"iflt", 2, 0x41, directive_if},
    {"ifnc", 7, 0x41, directive_if},
    {"ifndef", 9, 0x41, directive_if},
    {"ifne", 0, 0x41, directive_if},
    {"include", 0, 0x21, directive_include},
    {"irp", 1, 0x21, directive_repeat},
    {"list", 0, 0x21, directive_list},
    {"lit", 0, 0x03, directive_lit},
    {"local", 0, 0x01, directive_local},
    {"macro", 0, 0x03, directive_macro},
    {"messg", 0, 0x01, directive_messg},
    {"mexit", 0, 0x21, directive_mexit},
    {"mlist", 2, 0x21, directive_list_switch},
    {"nol", 1, 0x21, directive_nolist},
    {"nolist", 1, 0x21, directive_nolist},
    {"nopage", 0, 0x21, directive_page},
    {"offset", 0, 0x01, directive_offset},
    {"org", 0, 0x01, directive_org},
    {"page", 0, 0x21, directive_page},
    {"plen", 0, 0x21, directive_plen},
    {"repeat", 0, 0x21, directive_repeat},
    {"repeatl", 1, 0x21, directive_repeat},
    {"restore", 1, 0x01, directive_restore},
    {"rexit", 0, 0x21, directive_rexit},
    {"rmb", 0, 0x01, directive_ds},
    {"save", 0, 0x01, directive_save},
    {"section", 0, 0x01, directive_section},
    {"set", 1, 0x03, directive_set},
    {"spc", 0, 0x21, directive_spc},
    {"subttl", 0, 0x21, directive_subttl},
    {"switch", 0, 0x01, directive_switch},
    {"tabs", 0, 0x01, directive_ignore_rest},
    {"title", 0, 0x21, directive_title},
    {"ttl", 0, 0x21, directive_title},
    {"wdef", 7, 0x01, directive_xref},
    {"xbit", 5, 0x01, directive_xref},
    {"xbit.b", 6, 0x01, directive_xref},
    {"xbit.w", 5, 0x01, directive_xref},
    {"xdef", 3, 0x01, directive_xref},
    {"xref", 3, 0x01, directive_xref},
    {"xrefb", 1, 0x01, directive_xref},
    {"xref.b", 1, 0x01, directive_xref},
    {"xref.l", 4, 0x01, directive_xref},
    {"xref.w", 2, 0x01, directive_xref},
    {".dcall", 0, 0x80, directive_debug},
    {".dendfn", 16, 0x80, directive_debug},
    {".dentry", 1, 0x80, directive_debug},
    {".dfile", 64, 0x80, directive_debug},
    {".dline", 8, 0x80, directive_debug},
    {".dopt", 128, 0x80, directive_debug},
    {".dquit", 4, 0x80, directive_debug},
    {".dstart", 32, 0x80, directive_debug},
    {".dstore", 66, 0x80, directive_debug},
    {".dstring", 65, 0x80, directive_debug},
    {".dtable", 2, 0x80, directive_debug},
    {".info", 0, 0x21, directive_info},
    {".source", 0, 0x01, directive_source},
    {".sfile", 0, 0x21, directive_sfile},
};

// Stored names have to be lower case because find_keyword lowers just the name it is asked for.
std::string lowered(std::string_view name) {
    std::string s(name);
    for (char& c : s) c = ascii_lower(c);
    return s;
}

}  // namespace

size_t directive_table_size() { return std::size(kDirectives); }
// There is no range check: i must be below directive_table_size().
const DirectiveRow& directive_row(size_t i) { return kDirectives[i]; }

// Does not look for an existing entry of the same name. The new entry goes to the head of its
// bucket, so find_keyword meets it first and an older namesake is hidden.
KeywordEntry* add_keyword(std::string_view name, uint8_t value, uint8_t flags,
                          DirectiveHandler handler, int mnemonic) {
    owned.push_back(std::make_unique<KeywordEntry>());
    KeywordEntry* e = owned.back().get();
    e->name = lowered(name);
    e->value = value;
    e->flags = flags;
    e->handler = handler;
    e->mnemonic = mnemonic;
    bool packed = e->name.size() <= kPackedName;
    // Long names get key 0 and are compared by text. They share the buckets with short names,
    // which is why a short lookup checks the length besides the key.
    e->key = packed ? packed_name(e->name) : 0;
    size_t h = packed ? packed_bucket(e->key) : long_bucket(e->name);
    e->link = buckets[h];
    buckets[h] = e;
    return e;
}

KeywordEntry* find_keyword(std::string_view name, bool skip_redefinition) {
    // Applied to every match. With skip_redefinition set, a macro that replaced a keyword yields
    // the kept copy of the old entry, with its handler and flags; other entries come back as they
    // are.
    auto found = [&](KeywordEntry* e) {
        return skip_redefinition && e->redefinition && e->shadowed ? e->shadowed : e;
    };
    if (name.size() <= kPackedName) {
        // Must give the same number as packed_name gave for the lower-cased name in add_keyword,
        // as both the bucket and the comparison depend on it. No string is built for short names.
        uint64_t key = lowered_key(packed_bytes(name));
        for (KeywordEntry* e = buckets[packed_bucket(key)]; e; e = e->link)
            if (e->key == key && e->name.size() == name.size()) return found(e);
        // A short name has a packed key whenever it was added, so the search by text would find
        // nothing more.
        return nullptr;
    }
    char buf[64];
    // Keeps the lowered copy within buf: names of 64 characters or more are answered with null
    // without a search.
    if (name.size() >= sizeof buf) return nullptr;
    for (size_t i = 0; i < name.size(); ++i) buf[i] = ascii_lower(name[i]);
    std::string_view low(buf, name.size());
    for (KeywordEntry* e = buckets[long_bucket(low)]; e; e = e->link) {
        if (e->name == low) return found(e);
    }
    return nullptr;
}

// Every KeywordEntry pointer obtained earlier is invalid afterwards. Macros and mnemonics are gone
// as well, so they have to be added after this call.
void build_directive_table() {
    for (auto& head : buckets) head = nullptr;
    owned.clear();
    for (const DirectiveRow& row : kDirectives) add_keyword(row.name, row.value, row.flags, row.handler);
}

KeywordEntry* redefine_as_macro(KeywordEntry* existing) {
    // The copy is made before any field changes, so it carries the old handler, flags, mnemonic
    // and link.
    owned.push_back(std::make_unique<KeywordEntry>(*existing));
    KeywordEntry* copy = owned.back().get();
    // The copy already points to the old successor, so a chain of existing and x becomes existing,
    // copy, x. Reusing the existing object keeps its place in the bucket, and a lookup by name
    // reaches it before the copy.
    existing->link = copy;
    existing->shadowed = copy;
    existing->redefinition = true;
    existing->flags = kKwMacro;
    existing->handler = nullptr;
    existing->mnemonic = 0;
    existing->macro = nullptr;
    return existing;
}

void delete_macro_keywords() {
    for (auto& head : buckets) {
        // Points at the pointer that leads to the current entry, either the bucket head or the
        // previous entry's link, so removal works alike at the start and in the middle of a chain.
        KeywordEntry** link = &head;
        while (*link) {
            KeywordEntry* e = *link;
            if (!(e->flags & kKwMacro)) {
                link = &e->link;
                continue;
            }
            free_macro_body(e->macro);
            e->macro = nullptr;
            // A redefined keyword is restored inside the same object, so pointers to it stay good;
            // a macro with a name of its own is unlinked instead, and link then stays put to
            // examine its successor.
            if (e->redefinition && e->shadowed) {
                // The shadowed entry takes its place again.
                KeywordEntry* shadowed = e->shadowed;
                // The copy drops out of the chain: e, copy, x becomes e, x. It remains in owned,
                // unused, until the table is built again.
                KeywordEntry* after = shadowed->link;
                *e = *shadowed;
                e->link = after;
                link = &e->link;
            } else {
                *link = e->link;
            }
        }
    }
}

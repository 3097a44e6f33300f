// Symbol table: hash runs in one list, local-label scopes, numbering after
// the first pass and the reset between sources.
#include "tools/asm/symbols.h"

#include <cstring>
#include <new>
#include <unordered_set>

#include "tools/asm/assembler.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/keywords.h"
#include "tools/asm/pass_replay.h"
#include "tools/asm/sections.h"
#include "tools/asm/sizing_forecast.h"
#include "tools/asm/source_input.h"

namespace {

AsmSymbol* list_head = nullptr;
AsmSymbol* run_first[256];
AsmSymbol* run_last[256];
// The symbols live in blocks filled in order and emptied all at once: no
// allocation for each symbol, and the emptied blocks serve the next source.
// The store itself is never taken apart, so that the last source's symbols
// go with the process instead of being freed one by one at its end.
constexpr size_t kBlockSymbols = 256;
struct SymbolStore {
    std::vector<AsmSymbol*> live;   // blocks holding symbols, the last one being filled
    std::vector<AsmSymbol*> spare;  // emptied blocks
    size_t used = kBlockSymbols;    // symbols in the last live block
};
SymbolStore& store() {
    static SymbolStore* const kept = new SymbolStore;
    return *kept;
}

// A new symbol, with its number in the store.
AsmSymbol* new_symbol(uint32_t& number) {
    SymbolStore& st = store();
    if (st.used == kBlockSymbols) {
        AsmSymbol* block;
        if (!st.spare.empty()) {
            block = st.spare.back();
            st.spare.pop_back();
        } else {
            block = static_cast<AsmSymbol*>(::operator new(kBlockSymbols * sizeof(AsmSymbol)));
        }
        st.live.push_back(block);
        st.used = 0;
    }
    number = uint32_t((st.live.size() - 1) * kBlockSymbols + st.used);
    return new (st.live.back() + st.used++) AsmSymbol();
}

AsmSymbol* symbol_numbered(uint32_t number) {
    return store().live[number / kBlockSymbols] + number % kBlockSymbols;
}

void destroy_symbols() {
    SymbolStore& st = store();
    for (size_t b = 0; b < st.live.size(); ++b) {
        size_t count = b + 1 == st.live.size() ? st.used : kBlockSymbols;
        for (size_t i = 0; i < count; ++i) st.live[b][i].~AsmSymbol();
        st.spare.push_back(st.live[b]);
    }
    st.live.clear();
    st.used = kBlockSymbols;
}
long scope = 0;
uint32_t public_count = 0;

// The symbols by name (and scope, for numbered local labels): an
// open-addressed table of twice the symbols at least, each slot holding the
// hash and the number of its symbol plus one (0 for a free slot).
struct Slot {
    uint32_t hash = 0;
    uint32_t number = 0;
};
std::vector<Slot> table(1024);
size_t table_count = 0;

// The name hashed eight characters at a time.
uint32_t key_hash(std::string_view name, bool local, long in_scope) {
    uint64_t h = uint64_t(name.size()) * 0x9E3779B97F4A7C15ull;
    size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, name.data() + at, 8);
        h = (h ^ chunk) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
    }
    if (at < name.size()) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, name.data() + at, name.size() - at);
        h = (h ^ chunk) * 0xC2B2AE3D27D4EB4Full;
    }
    if (local) h = (h ^ uint64_t(in_scope)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
    return uint32_t(h ^ (h >> 15));
}

// The slot of the name: the one holding its symbol, or the free one where it goes.
Slot& slot_of(std::string_view name, bool local, long in_scope, uint32_t h) {
    size_t mask = table.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = table[i];
        if (!s.number) return s;
        if (s.hash != h) continue;
        const AsmSymbol* symbol = symbol_numbered(s.number - 1);
        if (symbol->name.size() == name.size() &&
            std::memcmp(symbol->name.data(), name.data(), name.size()) == 0 &&
            (!local || symbol->scope == in_scope))
            return s;
    }
}

AsmSymbol* symbol_in(const Slot& slot) { return slot.number ? symbol_numbered(slot.number - 1) : nullptr; }

void enter(AsmSymbol* s, uint32_t number) {
    if ((table_count + 1) * 2 > table.size()) {
        std::vector<Slot> old(table.size() * 2);
        old.swap(table);
        for (const Slot& o : old)
            if (o.number) {
                size_t mask = table.size() - 1;
                size_t i = o.hash & mask;
                while (table[i].number) i = (i + 1) & mask;
                table[i] = o;
            }
    }
    bool local = s->state & kStateLocal;
    uint32_t h = key_hash(s->name, local, s->scope);
    slot_of(s->name, local, s->scope, h) = Slot{h, number + 1};
    ++table_count;
}

void insert_in_list(AsmSymbol* s) {
    unsigned h = symbol_hash(s->name);
    s->state |= kStateRunEnd;
    if (!run_first[h]) {
        s->link = list_head;
        list_head = s;
        run_first[h] = s;
    } else {
        AsmSymbol* last = run_last[h];
        last->state &= ~kStateRunEnd;
        s->link = last->link;
        last->link = s;
    }
    run_last[h] = s;
}

}  // namespace

unsigned symbol_hash(std::string_view name) {
    unsigned h = 0;
    for (char c : name) h = (h * 8 + unsigned(int(static_cast<signed char>(c)))) & 0xFF;
    return h;
}

bool is_local_label_name(std::string_view name) {
    if (name.size() < 2 || name.back() != '$') return false;
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

AsmSymbol* lookup_symbol(std::string_view name) {
    bool local = is_local_label_name(name);
    return symbol_in(slot_of(name, local, scope, key_hash(name, local, scope)));
}

AsmSymbol* find_symbol(std::string_view name) {
    bool local = is_local_label_name(name);
    if (AsmSymbol* found = symbol_in(slot_of(name, local, scope, key_hash(name, local, scope)))) return found;
    uint32_t number;
    AsmSymbol* s = new_symbol(number);
    s->name = std::string(name);
    if (local) {
        s->state = kStateLocal;
        s->scope = scope;
        s->definition_line = scope;
    }
    insert_in_list(s);
    enter(s, number);
    return s;
}

AsmSymbol* first_symbol() { return list_head; }

void reset_local_scope() { scope = 0; }
void open_local_scope() { ++scope; }
long current_local_scope() { return scope; }

const std::string* shared_file_name(const std::string& name) {
    // Few names, asked for again and again by the labels of one file.
    static std::unordered_set<std::string>* const names = new std::unordered_set<std::string>;
    static const std::string* last = nullptr;
    if (name.empty()) return nullptr;
    if (last && *last == name) return last;
    last = &*names->insert(name).first;
    return last;
}

void note_first_reference(AsmSymbol* s) {
    if (!s->file) {
        s->file = shared_file_name(diagnostic_file_name());
        s->first_reference_line = diagnostic_line_number();
    }
}

void mark_referenced(AsmSymbol* s) {
    s->flags |= kSymReferenced;
    note_first_reference(s);
    if (asm_state.listing_pass && asm_options.cross_reference) {
        long line = long(asm_state.global_line);
        std::vector<long>& references = s->more().references;
        if (references.empty() || references.back() != line) references.push_back(line);
    }
}

long finalize_object_numbering() {
    long errors = 0;
    const auto& sections = all_sections();
    // New numbers of the sections, indexed by creation number.
    std::vector<int> renumber(sections.size() + 1, 0);
    std::vector<bool> wanted(sections.size() + 1, false);
    for (AsmSymbol* s = list_head; s; s = s->link) {
        bool counts = asm_options.keep_locals || (s->flags & (kSymReferenced | kSymPublic));
        if (counts && s->section > 0 && size_t(s->section) < wanted.size()) wanted[s->section] = true;
    }
    int count = 0;
    for (AsmSection* sec : sections) {
        if (sec->used()) {
            ++count;
        } else if (wanted[sec->number]) {
            ++count;
            sec->state |= kSecStateUsed;
        }
        renumber[sec->number] = count;
    }
    for (AsmSection* sec : sections) sec->number = renumber[sec->number];
    int section_count = count;

    public_count = 0;
    for (AsmSymbol* s = list_head; s; s = s->link) {
        if (!(s->flags & (kSymDefined | kSymPublic))) {
            // Asked for by defined() only, or met only where a line that
            // already failed was read to its end (tfr a,foo): no reference
            // to report, and none for the object.
            bool never_used = !(s->flags & kSymReferenced) && !s->file;
            if (((s->state & kStateAskedFor) && !(s->flags & kSymReferenced)) || never_used) {
                s->relocation_index = 0;
                continue;
            }
            if (!asm_options.undefined_each) {
                long line = s->first_reference_line;
                if (line == 0 && !s->references().empty()) line = s->references().front();
                if (line == 0) line = s->definition_line;
                report_fixed_form(!s->file ? std::string("command_line") : *s->file, line,
                                  format_message("symbol %.*s not defined", s->name));
                ++errors;
            }
        }
        if (s->state & kStateAlias) {
            AsmSymbol* target = s->alias;
            if (target && target->section) {
                s->section = target->section;
                s->state &= ~kStateAlias;
            } else if (target && (target->flags & kSymDefined)) {
                s->state &= ~kStateAlias;
            } else {
                if (s->flags & kSymPublic) {
                    report_fixed_form(!s->file ? std::string("command_line") : *s->file,
                                      s->definition_line, "bad relocatable expression");
                    ++errors;
                }
                s->relocation_index = 0;
                if (s->section > 0 && size_t(s->section) < renumber.size())
                    s->section = renumber[s->section];
                continue;
            }
        }
        if (!(s->flags & (kSymDefined | kSymReferenced))) {
            s->flags &= ~kSymPublic;
        } else if (asm_options.all_public &&
                   !(s->state & (kStateCommandLine | kStateSet | kStateReserved | kStateLocal |
                                 kStateLiteral))) {
            s->flags |= kSymPublic;
        }
        if (s->flags & kSymPublic)
            s->relocation_index = uint32_t(section_count) + ++public_count;
        else
            s->relocation_index = 0;
        if (s->section > 0 && size_t(s->section) < renumber.size())
            s->section = renumber[s->section];
    }
    return errors;
}

uint32_t public_symbol_count() { return public_count; }

void reset_symbols() {
    struct Kept {
        std::string name;
        uint16_t state;
        int32_t value;
        uint8_t flags;
        int section;
    };
    std::vector<Kept> kept;
    for (AsmSymbol* s = list_head; s; s = s->link)
        if (s->state & (kStateCommandLine | kStateReserved))
            kept.push_back({s->name, uint16_t(s->state & ~kStateRunEnd), s->value,
                            uint8_t(s->flags & ~kSymReferenced), s->section});
    clear_all_symbols();
    for (Kept& k : kept) {
        uint32_t number;
        AsmSymbol* p = new_symbol(number);
        p->name = std::move(k.name);
        p->state = k.state;
        p->value = k.value;
        p->flags = k.flags;
        p->section = k.section;
        insert_in_list(p);
        enter(p, number);
    }
    delete_macro_keywords();
}

void clear_all_symbols() {
    forecast_forget_symbols();
    replay_forget_symbols();
    list_head = nullptr;
    for (int i = 0; i < 256; ++i) run_first[i] = run_last[i] = nullptr;
    table.assign(1024, Slot{});
    table_count = 0;
    destroy_symbols();
    public_count = 0;
}

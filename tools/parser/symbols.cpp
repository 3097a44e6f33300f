// Symbol lists, lookup, installation, the label counter and the space
// modifiers named after "@".
#include "tools/parser/symbols.h"

#include <deque>
#include <unordered_map>

#include "tools/parser/diagnostics.h"
#include "tools/parser/source_files.h"

SymbolScopes scopes;

namespace {

std::deque<SymbolNode> symbol_store;  // every record ever allocated (stable addresses)
SymbolNode* free_list = nullptr;
uint32_t label_counter = 1;

// The file-level part of the identifier and tag lists grows with the unit,
// and a use of a name of that part walks through everything declared after
// it. Each such part keeps an index of the chain that starts at its newest
// record (the head): the first record of each name in that chain, the one a
// walk from the head meets first. A lookup that reaches the head answers from
// the index; anything that could change the chain below the head marks the
// index stale, and it is rebuilt from the chain at the next lookup.
struct FileLevelIndex {
    SymbolNode* head = nullptr;
    std::unordered_map<const InternedName*, SymbolNode*> first_of_name;
    bool stale = false;
};
enum : uint8_t { kFileIdentifiers = 1, kFileTags = 2 };
FileLevelIndex file_level[3];

// The index a record installed at the head of `list` joins: the identifiers
// and the tags while no function, block or prototype scope is open.
uint8_t file_level_list_of(SymbolNode* const& list) {
    if (&list == &scopes.identifiers && !scopes.identifier_stop) return kFileIdentifiers;
    if (&list == &scopes.tags && !scopes.tag_stop) return kFileTags;
    return 0;
}

void rebuild(FileLevelIndex& index, uint8_t which) {
    index.first_of_name.clear();
    for (SymbolNode* s = index.head; s; s = s->next) {
        s->file_level_list = which;
        if (s->name) index.first_of_name.try_emplace(s->name, s);
    }
    index.stale = false;
}

// The lookup of `name` from the head of an index down to the end of its
// chain (a stop inside the chain is never given here).
SymbolNode* find_from_head(uint8_t which, const InternedName* name) {
    FileLevelIndex& index = file_level[which];
    if (index.stale) rebuild(index, which);
    auto it = index.first_of_name.find(name);
    if (it == index.first_of_name.end()) return nullptr;
    // A hidden record is passed over: the walk goes on below it.
    for (SymbolNode* s = it->second; s; s = s->next)
        if (s->name == name && !(s->flags & SYM_HIDDEN)) return s;
    return nullptr;
}

}  // namespace

SymbolNode* find_symbol(const InternedName* name, SymbolNode* first, SymbolNode* stop) {
    if (!name || !name->has_symbol) return nullptr;
    for (SymbolNode* s = first; s && s != stop; s = s->next) {
        uint8_t which = s->file_level_list;
        if (which && s == file_level[which].head && !(stop && stop->file_level_list == which))
            return find_from_head(which, name);
        if (s->name == name && !(s->flags & SYM_HIDDEN)) return s;
    }
    return nullptr;
}

SymbolNode* install_symbol(SymbolNode*& list, const InternedName* name, unsigned storage,
                           TypeNode* type) {
    SymbolNode* s;
    if (free_list) {
        s = free_list;
        free_list = free_list->next;
    } else {
        symbol_store.emplace_back();
        s = &symbol_store.back();
    }
    *s = SymbolNode{};
    uint8_t which = file_level_list_of(list);
    s->next = list;
    list = s;
    s->name = name;
    if (name) name->has_symbol = true;
    if (which) {
        FileLevelIndex& index = file_level[which];
        if (s->next != index.head) index.stale = true;  // the list went elsewhere meanwhile
        index.head = s;
        s->file_level_list = which;
        if (!index.stale && name) index.first_of_name[name] = s;
    }
    s->storage = uint8_t(storage);
    s->type = type;
    s->def_line = current_line();
    return s;
}

SymbolNode* release_symbols(SymbolNode* first, SymbolNode* stop) {
    while (first && first != stop) {
        SymbolNode* following = first->next;
        if (first->file_level_list) file_level[first->file_level_list].stale = true;
        first->next = free_list;
        free_list = first;
        first = following;
    }
    return stop;
}

uint32_t new_label_number() {
    label_counter += 2;
    if (label_counter > 0xFFFF) report_diagnostic("file too large for label information");
    return label_counter;
}

void install_space_modifiers() {
    static const struct {
        const char* name;
        uint16_t space;
    } kModifiers[] = {
        {"tiny", SPACE_TINY},       {"near", SPACE_NEAR},     {"far", SPACE_FAR},
        {"nostack", SPACE_NOSTACK}, {"inline", SPACE_INLINE}, {"packed", SPACE_PACKED},
    };
    for (const auto& m : kModifiers) {
        SymbolNode* s = install_symbol(scopes.space_modifiers, intern_name(m.name), 0, nullptr);
        s->flags = SYM_DECLARED;
        s->space = m.space;
    }
}

void parse_space_modifier(uint16_t& space) {
    const Token& t = next_token();
    if (t.code == T_INLINE) {
        space |= SPACE_INLINE;
        return;
    }
    if (t.code != T_IDENTIFIER) {
        unget_token();
        report_diagnostic("bad space modifier");
        return;
    }
    SymbolNode* m = find_symbol(t.name, scopes.space_modifiers, nullptr);
    if (!m) {
        // Each new name takes the bit below the head's: packed (0x0100) heads the
        // built-in names, so user names get 0x80, 0x40, ... 0x01 and then none.
        const SymbolNode* previous = scopes.space_modifiers;
        uint16_t bit = previous ? uint16_t((previous->space >> 1) & SPACE_USER) : 0;
        m = install_symbol(scopes.space_modifiers, t.name, 0, nullptr);
        m->space = bit;
        if (bit == 0) report_diagnostic("too many space modifiers");
    }
    if ((m->space & SPACE_SIZE) && (space & SPACE_SIZE)) {
        report_diagnostic("ambiguous space modifier");
        return;
    }
    if (m->storage != 0)
        space &= uint16_t(~m->space);
    else
        space |= m->space;
}

void note_symbol_order_changed() { file_level[kFileIdentifiers].stale = true; }

void reset_symbols() {
    for (FileLevelIndex& index : file_level) index = FileLevelIndex{};
    scopes = SymbolScopes{};
    symbol_store.clear();
    free_list = nullptr;
    label_counter = 1;
}

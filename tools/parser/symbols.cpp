// Symbol lists, lookup, installation, the label counter and the space
// modifiers named after "@".
#include "tools/parser/symbols.h"

#include <deque>

#include "tools/parser/diagnostics.h"
#include "tools/parser/source_files.h"

SymbolScopes scopes;

namespace {

std::deque<SymbolNode> symbol_store;  // every record ever allocated (stable addresses)
SymbolNode* free_list = nullptr;
uint32_t label_counter = 1;

}  // namespace

SymbolNode* find_symbol(const InternedName* name, SymbolNode* first, SymbolNode* stop) {
    if (!name || !name->has_symbol) return nullptr;
    for (SymbolNode* s = first; s && s != stop; s = s->next)
        if (s->name == name && !(s->flags & SYM_HIDDEN)) return s;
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
    s->next = list;
    list = s;
    s->name = name;
    if (name) name->has_symbol = true;
    s->storage = uint8_t(storage);
    s->type = type;
    s->def_line = current_line();
    return s;
}

SymbolNode* release_symbols(SymbolNode* first, SymbolNode* stop) {
    while (first && first != stop) {
        SymbolNode* following = first->next;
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

void reset_symbols() {
    scopes = SymbolScopes{};
    symbol_store.clear();
    free_list = nullptr;
    label_counter = 1;
}

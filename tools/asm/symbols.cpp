// Symbol table: hash runs in one list, local-label scopes, numbering after
// the first pass and the reset between sources.
#include "tools/asm/symbols.h"

#include <memory>
#include <unordered_map>

#include "tools/asm/assembler.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/keywords.h"
#include "tools/asm/sections.h"
#include "tools/asm/source_input.h"

namespace {

AsmSymbol* list_head = nullptr;
AsmSymbol* run_first[256];
AsmSymbol* run_last[256];
std::unordered_map<std::string, AsmSymbol*> by_name;
std::vector<std::unique_ptr<AsmSymbol>> owned;
long scope = 0;
uint32_t public_count = 0;

std::string key_of(std::string_view name, bool local, long in_scope) {
    std::string key(name);
    if (local) {
        key.push_back('\0');
        key.append(std::to_string(in_scope));
    }
    return key;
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
    auto it = by_name.find(key_of(name, local, scope));
    return it == by_name.end() ? nullptr : it->second;
}

AsmSymbol* find_symbol(std::string_view name) {
    bool local = is_local_label_name(name);
    std::string key = key_of(name, local, scope);
    auto it = by_name.find(key);
    if (it != by_name.end()) return it->second;
    owned.push_back(std::make_unique<AsmSymbol>());
    AsmSymbol* s = owned.back().get();
    s->name = std::string(name);
    if (local) {
        s->state = kStateLocal;
        s->scope = scope;
        s->definition_line = scope;
    }
    insert_in_list(s);
    by_name.emplace(std::move(key), s);
    return s;
}

AsmSymbol* first_symbol() { return list_head; }

void reset_local_scope() { scope = 0; }
void open_local_scope() { ++scope; }
long current_local_scope() { return scope; }

void note_first_reference(AsmSymbol* s) {
    if (s->file.empty()) {
        s->file = diagnostic_file_name();
        s->first_reference_line = diagnostic_line_number();
    }
}

void mark_referenced(AsmSymbol* s) {
    s->flags |= kSymReferenced;
    note_first_reference(s);
    if (asm_state.listing_pass && asm_options.cross_reference) {
        long line = long(asm_state.global_line);
        if (s->references.empty() || s->references.back() != line) s->references.push_back(line);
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
            if ((s->state & kStateAskedFor) && !(s->flags & kSymReferenced)) {
                s->relocation_index = 0;
                continue;
            }
            if (!asm_options.undefined_each) {
                long line = s->first_reference_line;
                if (line == 0 && !s->references.empty()) line = s->references.front();
                if (line == 0) line = s->definition_line;
                report_fixed_form(s->file.empty() ? std::string("command_line") : s->file, line,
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
                    report_fixed_form(s->file.empty() ? std::string("command_line") : s->file,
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
    std::vector<std::unique_ptr<AsmSymbol>> keep;
    std::vector<AsmSymbol*> order;
    for (AsmSymbol* s = list_head; s; s = s->link)
        if (s->state & (kStateCommandLine | kStateReserved)) order.push_back(s);
    std::vector<std::unique_ptr<AsmSymbol>> fresh;
    for (AsmSymbol* s : order) {
        auto copy = std::make_unique<AsmSymbol>();
        copy->name = s->name;
        copy->state = s->state & ~kStateRunEnd;
        copy->value = s->value;
        copy->flags = s->flags & ~(kSymReferenced);
        copy->section = s->section;
        fresh.push_back(std::move(copy));
    }
    clear_all_symbols();
    for (auto& s : fresh) {
        AsmSymbol* p = s.get();
        owned.push_back(std::move(s));
        insert_in_list(p);
        by_name.emplace(p->name, p);
    }
    delete_macro_keywords();
}

void clear_all_symbols() {
    list_head = nullptr;
    for (int i = 0; i < 256; ++i) run_first[i] = run_last[i] = nullptr;
    by_name.clear();
    owned.clear();
    public_count = 0;
}

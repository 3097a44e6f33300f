/*
 * Keeps the symbols in one linked list that owns them: DefineSymbol allocates, and release deletes
 * and clears the matching entry in a side table of pointers to special values. The order made by
 * insert is what lets FindSymbolByAddress stop early, and NameOfAddress weighs its result against
 * a separate sorted array of local names. Changing a value through a returned pointer does not
 * move the symbol; OrderSymbols has to run before the next address lookup. All state is file-level
 * and unlocked.
 */
#include "debugger/kernel/debugger_symbols.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

DebuggerSymbol* head = nullptr;
DebuggerSymbol* name_ordered = nullptr;
size_t count = 0;

constexpr std::array<std::string_view, 5> special_names = {".time", ".xtime", ".btime", ".nbins", ".system"};
std::array<uint32_t*, 5> special_values{};
std::vector<LocalName> local_names;  // ascending values

bool is_system_name(std::string_view name) { return !name.empty() && name[0] == '.'; }

int special_index(std::string_view name)
{
    for (size_t i = 0; i < special_names.size(); ++i)
        if (special_names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Links the symbol in by the order of the list.
void insert(DebuggerSymbol* s)
{
    // Holding the address of the link, not the node, makes insertion at the head the same as
    // anywhere else. With 16 and 32 in the list, a second 16 passes its equal and lands before 32.
    DebuggerSymbol** at = &head;
    while (*at != nullptr && ((*at)->value <= s->value || is_system_name((*at)->name)))
        at = &(*at)->next;
    s->next = *at;
    *at = s;
}

void release(DebuggerSymbol* s)
{
    // The entry is cleared before the delete so that SpecialSymbolValue cannot return a pointer
    // into freed memory. The address test spares an entry that points to another symbol.
    int i = special_index(s->name);
    if (i >= 0 && special_values[static_cast<size_t>(i)] == &s->value)
        special_values[static_cast<size_t>(i)] = nullptr;
    delete s;
    --count;
}

}  // namespace

DebuggerSymbol* FirstDebuggerSymbol() { return head; }
DebuggerSymbol*& NameOrderedSymbols() { return name_ordered; }
size_t DebuggerSymbolCount() { return count; }

DebuggerSymbol* DefineSymbol(std::string_view name, uint32_t value)
{
    RemoveSymbol(name);
    auto* s = new DebuggerSymbol;
    s->name = name;
    s->value = value;
    insert(s);
    ++count;
    if (int i = special_index(name); i >= 0)
        special_values[static_cast<size_t>(i)] = &s->value;
    return s;
}

void RemoveSymbol(std::string_view name)
{
    for (DebuggerSymbol** at = &head; *at != nullptr; at = &(*at)->next)
        if ((*at)->name == name) {
            DebuggerSymbol* s = *at;
            *at = s->next;
            release(s);
            return;
        }
}

DebuggerSymbol* FindSymbolByAddress(uint32_t address)
{
    DebuggerSymbol* found = nullptr;
    for (DebuggerSymbol* s = head; s != nullptr; s = s->next) {
        // Names with a leading "." are skipped before the value test, because their values are out
        // of order and could end the walk too early.
        if (is_system_name(s->name))
            continue;
        if (s->value > address)
            break;
        if (s->value == address)
            return s;
        // With A and B both at 32, address 32 returns A above, while 40 runs on and ends with B.
        found = s;
    }
    return found;
}

void SetLocalNames(std::vector<LocalName> names)
{
    // The sort must be stable: NameOfAddress takes the first of several equal values, which is
    // then the first one passed in.
    std::stable_sort(names.begin(), names.end(), [](const LocalName& a, const LocalName& b) { return a.value < b.value; });
    local_names = std::move(names);
}

const DebuggerSymbol* NameOfAddress(uint32_t address)
{
    const DebuggerSymbol* program = FindSymbolByAddress(address);
    if (program != nullptr && program->value == address)
        return program;
    auto above = std::upper_bound(local_names.begin(), local_names.end(), address,
                                  [](uint32_t a, const LocalName& n) { return a < n.value; });
    if (above == local_names.begin())
        return program;
    // Of several local names at one value, the first.
    auto local = std::prev(above);
    while (local != local_names.begin() && std::prev(local)->value == local->value)
        --local;
    // With a program symbol at 100 and a local name at 120, address 130 shows the local name; at
    // equal values the program's symbol wins.
    if (program != nullptr && program->value >= local->value)
        return program;
    static DebuggerSymbol shown;
    shown.value = local->value;
    shown.name = local->name;
    return &shown;
}

DebuggerSymbol* rensym(std::string_view name)
{
    for (DebuggerSymbol* s = head; s != nullptr; s = s->next)
        if (s->name == name)
            return s;
    return nullptr;
}

int getsymbolvalue(std::string_view name, uint32_t* value)
{
    DebuggerSymbol* s = rensym(name);
    if (s == nullptr)
        return 0;
    if (value != nullptr)
        *value = s->value;
    return 1;
}

void OrderSymbols(void (*placed)())
{
    // The old list goes to the name chain; each symbol is inserted again.
    name_ordered = head;
    // The walk advances by nextByName, set just before, because next is cleared for the coming
    // insert.
    for (DebuggerSymbol* s = head; s != nullptr; s = s->nextByName) {
        s->nextByName = s->next;
        s->next = nullptr;
    }
    head = nullptr;
    for (DebuggerSymbol* s = name_ordered; s != nullptr;) {
        DebuggerSymbol* following = s->nextByName;
        s->nextByName = nullptr;
        insert(s);
        if (placed != nullptr)
            placed();
        s = following;
    }
    name_ordered = nullptr;
}

void ResetDebuggerSymbols()
{
    local_names.clear();
    DebuggerSymbol** at = &head;
    while (*at != nullptr) {
        // The link moves on only past a kept symbol; after a removal it already leads to the next
        // one.
        DebuggerSymbol* s = *at;
        if (is_system_name(s->name)) {
            at = &s->next;
            continue;
        }
        *at = s->next;
        release(s);
    }
}

void FreeDebuggerSymbols()
{
    local_names.clear();
    while (head != nullptr) {
        DebuggerSymbol* s = head;
        head = s->next;
        release(s);
    }
    name_ordered = nullptr;
}

uint32_t* SpecialSymbolValue(std::string_view name)
{
    int i = special_index(name);
    return i >= 0 ? special_values[static_cast<size_t>(i)] : nullptr;
}

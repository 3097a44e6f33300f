// The debugger symbol list: the program's symbols, the section symbols the
// loaders define and the debugger's own names (beginning with "."). Apart
// from the names beginning with ".", which stay where they were inserted,
// the list is in ascending value order (unsigned), equal values in the order
// they were defined.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DebuggerSymbol {
    DebuggerSymbol* next = nullptr;
    DebuggerSymbol* nextByName = nullptr;  // the symbol window's name order
    uint32_t value = 0;
    uint8_t section = 0;      // section index of the symbol record, 0 for none
    uint8_t symbolFlags = 0;  // SymbolFlag of the record; 0 for the debugger's own
    uint8_t kind = 0;         // 5 for a defined program symbol
    std::string name;
};
constexpr uint8_t SYMBOL_KIND_DEFINED = 5;

// The head of the list.
DebuggerSymbol* FirstDebuggerSymbol();
// The head of the name-ordered chain of the symbol window (cleared with the list).
DebuggerSymbol*& NameOrderedSymbols();

// Removes a symbol of that name, then inserts a new one (kind 0, flags 0,
// section 0) before the first symbol of a greater value whose name does not
// begin with ".".
DebuggerSymbol* DefineSymbol(std::string_view name, uint32_t value);
// Unlinks and frees the first symbol of that name.
void RemoveSymbol(std::string_view name);
// The symbol with the greatest value not above the address among those
// whose names do not begin with "."; of several with that value the first
// when it equals the address, else the last; null when all lie above.
DebuggerSymbol* FindSymbolByAddress(uint32_t address);
// The names of file-local objects and functions (statics), which the
// program's symbol table does not hold: set from the debug records after a
// load, "_" and the C name as the program's own C symbols read; emptied
// with the program's symbols.
struct LocalName {
    uint32_t value = 0;
    std::string name;
};
void SetLocalNames(std::vector<LocalName> names);
// The name an address is shown by: the program's symbol or a local name at
// the address (the program's first), else the nearest below it of either;
// null when all lie above. The returned symbol is valid until the next call.
const DebuggerSymbol* NameOfAddress(uint32_t address);
// The first symbol of that name, or null.
DebuggerSymbol* rensym(std::string_view name);
// 1 and the value stored through `value`, or 0 (value untouched).
int getsymbolvalue(std::string_view name, uint32_t* value);
// Rebuilds the order after a symbol table was read: every symbol, in its
// old order, is inserted again by the rule of DefineSymbol. `placed` is
// called once per symbol (the progress bar).
void OrderSymbols(void (*placed)() = nullptr);
size_t DebuggerSymbolCount();
// Removes every symbol whose name does not begin with ".".
void ResetDebuggerSymbols();
// Frees every symbol (at exit).
void FreeDebuggerSymbols();
// Where the value of one of the target layer's names (.time, .xtime,
// .btime, .nbins, .system) lies while that symbol exists; null otherwise.
uint32_t* SpecialSymbolValue(std::string_view name);

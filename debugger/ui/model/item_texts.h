// The item texts of the variable trees (the aggregate windows and the
// Locals and Globals windows): a growable text buffer per window, the line
// of one variable, member or element (name or declaration, " = " and the
// value, where it lies), and the value read from the target by its type
// and shown in the item's display pattern or the type's default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/value_block.h"

// The text of the item being built, NUL-terminated. `free` counts the
// bytes left beside the terminator: length + free + 1 == capacity.
struct ItemTextBuffer {
    bool outOfMemory = false;
    size_t capacity = 0;
    size_t free = 0;
    size_t length = 0;
    std::unique_ptr<char[]> storage;
    const char* text() const { return storage ? storage.get() : ""; }
    std::string_view view() const { return {text(), length}; }
};

// The largest text buffer a window may grow to; beyond it the buffer is
// out of memory like a failed allocation. Tests lower it; 0 restores the
// default.
constexpr size_t ITEM_TEXT_LIMIT = size_t{1} << 24;
void SetItemTextLimit(size_t bytes);

// Appends the pieces to the buffer's text; with no piece starts a new
// text (write position back to the start) without clearing the storage.
// Storage that cannot be had reports "Out of memory for Window Display"
// once and leaves the buffer as it is from then on.
void AppendItemText(ItemTextBuffer& buffer, std::initializer_list<std::string_view> pieces);
inline void RewindItemText(ItemTextBuffer& buffer) { AppendItemText(buffer, {}); }

// The display patterns of the Format popup of the windows.
inline constexpr const char* PATTERN_CHARACTER = "%ac";
inline constexpr const char* PATTERN_BINARY = "0b%z";
inline constexpr const char* PATTERN_OCTAL = "0%ol";
inline constexpr const char* PATTERN_DECIMAL = "%l";
inline constexpr const char* PATTERN_UNSIGNED = "%ul";
inline constexpr const char* PATTERN_HEXADECIMAL = "0x%hl";
inline constexpr const char* PATTERN_STRING = "%p";

// The data of an item that shows a variable, member or element: the
// symbol's record and the window's fields.
struct VariableTreeItem {
    VariableRecord record;
    const VariableRecord* source = nullptr;  // the kernel's record of a top-level variable
    uint32_t effectiveAddress = 0;           // target address, or the register designation
    ValueSlot lastValue;                     // the value shown last
    std::string pattern;                     // empty: the type's default
};

// The value categories, by the item's type.
enum class ValueCategory { None, Bool, Character, Short, Int, Long, Float, Double, Pointer, CharArray };
ValueCategory ItemValueCategory(const VariableRecord& record);
bool IsStructOrUnion(const VariableRecord& record);
bool IsArrayItem(const VariableRecord& record);
bool IsCharArrayItem(const VariableRecord& record);

// Which windows a text is for: the aggregate windows use the frame-set
// flag 1 and a short exponent; the Locals and Globals windows the flag of
// the core's position as they last read it.
enum class ItemWindow { Aggregate, Variables };

// The frame-set flag of the Locals and Globals windows.
void SetItemFrameSet(bool set);
bool ItemFrameSet();

// "     at " + where the item lies + " " (14 blanks for an enumeration member).
std::string ItemLocationPart(const VariableTreeItem& item, ItemWindow window);

void AggregateItemText(ItemTextBuffer& buffer, VariableTreeItem& item, uint32_t address);
void VariableItemText(ItemTextBuffer& buffer, VariableTreeItem& item, uint32_t address, bool showLocations,
                      bool showValues);
// Appends the value text of the item at the address; sets `lastValue`.
void FormatItemValue(ItemTextBuffer& buffer, VariableTreeItem& item, uint32_t address,
                     ItemWindow window = ItemWindow::Variables);
// The value text alone (what FormatItemValue appends).
std::string ItemValueText(VariableTreeItem& item, uint32_t address, ItemWindow window = ItemWindow::Variables);

// The decimal text of a double: at most nine decimals, cut, not rounded;
// plain notation for exponents from -4 to 6. The aggregate windows drop
// the leading zero of a two-digit exponent.
std::string DoubleText(double value, ItemWindow window = ItemWindow::Variables);
void DoubleText(ItemTextBuffer& buffer, double value, ItemWindow window = ItemWindow::Variables);

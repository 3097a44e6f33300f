// The variables browsers' display-free parts: the item texts in the three
// formats, the display patterns of the popup's format commands, the array
// elements an opened item shows, the "Update" dialog's field and write, the
// ".var" text of a tree, and the data-refresh frequency.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum VariablesScope : int { SCOPE_FUNCTION = 630, SCOPE_FILE = 631, SCOPE_GLOBAL = 632 };
// The browser's caption by scope.
const char* VariablesBrowserTitle(int scope);

// The formats: value and address flags.
struct VariablesFormat {
    bool value = false;
    bool address = false;
};
// 382 or 633 brief, 383 or 634 standard, 384 or 635 full.
VariablesFormat FormatForCommand(int command);

// What an item's text is made of.
struct VariableItem {
    std::string declaration;  // the brief description, or "0x..." and a blank without a name
    std::string location;     // a register's name or the address as "0x..."
    bool enumMember = false;
    bool aggregate = false;   // a structure or union: never a value
    bool array = false;
    bool stringShown = false;  // an array of characters shown with a string pattern
    std::string value;         // the value text with its pattern
};
std::string VariableItemText(const VariableItem& item, VariablesFormat format);

// The pattern of a popup command (344 to 349, 352); none for others.
std::optional<std::string> PatternForCommand(int command);

// An element of an opened array: its name and address.
struct ArrayElement {
    std::string name;
    uint32_t address = 0;
};
std::vector<ArrayElement> ArrayElements(std::string_view array, uint32_t base, uint32_t elementSize,
                                        uint32_t count);

// The "Update" dialog's first text: "%f" for the floating types (codes 40
// to 42), "0x%x" for derived types, else "%i".
std::string UpdateFieldText(int basicCode, bool derived, double value, int64_t integer);
// "&Ok": an empty text does nothing; a text that does not evaluate writes
// nothing (the evaluator has said why); otherwise the value is written.
// True when a value was written.
bool ApplyVariableUpdate(std::string_view text, const std::function<std::optional<double>(std::string_view)>& evaluate,
                         const std::function<void(double)>& write);

// A tree's lines as the ".var" file holds them: a tab per level, the text
// (at most 511 characters), a line feed; the "Dummy" placeholders left out.
struct VariablesTreeNode {
    std::string text;
    std::vector<VariablesTreeNode> children;
};
std::string VariablesTreeText(const std::vector<VariablesTreeNode>& roots);
bool SaveVariablesTree(const std::vector<VariablesTreeNode>& roots, const std::string& path);

// The data refresh: "Refresh Frequency" accepts a whole non-empty number in
// the automatic base (at most 14 characters); 1000 ms at first.
std::optional<uint32_t> ParseRefreshFrequency(std::string_view text);
uint32_t& RefreshFrequency();

/*
 * Turns plain values into the browsers' titles, item texts, patterns and array elements, with no
 * window involved. An update starts from UpdateFieldText and comes back through
 * ApplyVariableUpdate, which reaches the target solely through the two callbacks it is given. A
 * tree is flattened by tree_lines, which recurses from each root, and the result is handed to the
 * user-file writer. The one piece of shared state is the refresh frequency, kept here and read by
 * the data refresh loop when it starts.
 */
#include "debugger/ui/model/variables_browser.h"

#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"

namespace {

uint32_t refresh_frequency = 1000;

void tree_lines(const VariablesTreeNode& node, int depth, std::string& out)
{
    // Returning here drops the placeholder together with anything below it, so a folded aggregate
    // is saved as its own line only.
    if (node.text == "Dummy")
        return;
    out.append(static_cast<size_t>(depth), '\t');
    out += node.text.substr(0, 511);
    out += '\n';
    for (const VariablesTreeNode& child : node.children)
        tree_lines(child, depth + 1, out);
}

}  // namespace

const char* VariablesBrowserTitle(int scope)
{
    switch (scope) {
    case SCOPE_FUNCTION: return "Current Function Variables Browser";
    case SCOPE_FILE: return "Current File Variables Browser";
    default: return "Application Variables Browser";
    }
}

VariablesFormat FormatForCommand(int command)
{
    switch (command) {
    case 383:
    case 634: return {true, false};
    case 384:
    case 635: return {true, true};
    default: return {false, false};
    }
}

std::string VariableItemText(const VariableItem& item, VariablesFormat format)
{
    std::string text;
    if (format.address)
        text += item.enumMember ? std::string(14, ' ') : "     at " + item.location + " ";
    text += item.declaration;
    // An aggregate is refused even when stringShown is set, while an array needs that flag to get
    // its value.
    if (format.value && !item.aggregate && (!item.array || item.stringShown))
        text += " = " + item.value;
    return text;
}

std::optional<std::string> PatternForCommand(int command)
{
    switch (command) {
    case 344: return "%ac";
    case 345: return "0%ol";
    case 346: return "%l";
    case 347: return "%ul";
    case 348: return "0x%hl";
    case 349: return "%p";
    case 352: return "0b%z";
    default: return std::nullopt;
    }
}

std::vector<ArrayElement> ArrayElements(std::string_view array, uint32_t base, uint32_t elementSize, uint32_t count)
{
    std::vector<ArrayElement> elements;
    elements.reserve(count);
    // An array "a" at 0x100 with 4-byte elements and a count of 3 gives a[0] at 0x100, a[1] at
    // 0x104 and a[2] at 0x108.
    for (uint32_t i = 0; i < count; ++i)
        elements.push_back({std::string(array) + "[" + std::to_string(i) + "]", base + i * elementSize});
    return elements;
}

std::string UpdateFieldText(int basicCode, bool derived, double value, int64_t integer)
{
    char buf[64];
    // Derived types are tested first, so a derived type whose basic code is 40 still gets
    // hexadecimal and not "%f". Both integer forms keep only the low 32 bits.
    if (derived)
        std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(integer));
    else if (basicCode >= 40 && basicCode <= 42)
        std::snprintf(buf, sizeof buf, "%f", value);
    else
        std::snprintf(buf, sizeof buf, "%i", static_cast<int>(integer));
    return buf;
}

bool ApplyVariableUpdate(std::string_view text, const std::function<std::optional<double>(std::string_view)>& evaluate,
                         const std::function<void(double)>& write)
{
    if (text.empty())
        return false;
    // A text that does not evaluate leaves target memory as it is.
    std::optional<double> value = evaluate(text);
    if (!value)
        return false;
    write(*value);
    return true;
}

std::string VariablesTreeText(const std::vector<VariablesTreeNode>& roots)
{
    std::string out;
    for (const VariablesTreeNode& root : roots)
        tree_lines(root, 0, out);
    return out;
}

bool SaveVariablesTree(const std::vector<VariablesTreeNode>& roots, const std::string& path)
{
    return WriteUserFile(path, VariablesTreeText(roots));
}

std::optional<uint32_t> ParseRefreshFrequency(std::string_view text)
{
    if (text.empty() || text.size() > 14)
        return std::nullopt;
    uint32_t value = 0;
    // The parser must consume the whole text; a number followed by other characters is refused
    // rather than cut short.
    if (ParseUnsignedNumber(text.data(), text.size(), value, 1) != text.size())
        return std::nullopt;
    return value;
}

// Callers get a reference, so a new frequency is stored by assigning to the result.
uint32_t& RefreshFrequency() { return refresh_frequency; }

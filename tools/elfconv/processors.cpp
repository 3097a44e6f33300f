// The processor table and what selecting a row sets.
#include "tools/elfconv/processors.h"

#include <algorithm>

namespace {

// select_processor searches by number and type together and takes the first match. The family
// alone does not identify a row: family 5 appears with types 4 and 11.
constexpr ProcessorEntry kProcessors[] = {
    {2, 1, 1, 0, 2, 0, 0, 72, "68HC05"},
    {2, 2, 1, 1, 2, 0, 0, 71, "68HC08"},
    {2, 3, 1, 2, 2, 0, 0, 0, "6800-03"},
    {2, 4, 1, 3, 2, 0, 0, 0, "6809"},
    {2, 5, 1, 4, 2, 0, 0, 70, "68HC11"},
    {2, 6, 1, 5, 4, 0, 0, 53, "68HC12"},
    {2, 7, 1, 6, 4, 0, 0, 69, "68HC16"},
    {2, 15, 1, 7, 4, 0, 0, 53, "68HCS12X"},
    {2, 19, 1, 12, 3, 0, 0, 0x4DEF, "S12Z"},
    {2, 16, 1, 9, 2, 0, 0, 71, "68HCS08"},
    {2, 5, 1, 11, 2, 0, 0, 70, "EPADIMD"},
    {2, 8, 3, 0, 4, 1, 0, 4, "68000"},
    {2, 8, 3, 1, 4, 1, 0, 4, "68332"},
    {2, 8, 3, 2, 4, 1, 0, 4, "ColdFire"},
    {2, 8, 3, 3, 4, 1, 0, 4, "ColdFire"},
    {2, 8, 3, 4, 4, 1, 0, 4, "ColdFire"},
    {2, 8, 3, 5, 4, 1, 0, 4, "ColdFire"},
    {2, 10, 0, 5, 4, 1, 0, 39, "MCORE"},
    {2, 9, 6, 0, 2, 0, 1, 68, "ST7"},
    {2, 11, 6, 2, 2, 0, 1, 67, "STM7"},
    {2, 17, 6, 3, 2, 0, 1, 66, "STM8"},
    {2, 13, 7, 0, 2, 0, 0, 66, "MLX16"},
    {2, 18, 3, 8, 4, 1, 0, 20, "PowerPC"},
    {1, 20, 14, 0, 4, 1, 0, 40, "Cortex-M0"},
    {1, 20, 14, 1, 4, 1, 0, 40, "Cortex-M"},
    {1, 21, 15, 0, 4, 1, 0, 173, "RX"},
};

// Every family in the processor table has one row here. A family without a row would leave both
// target values at 0.
constexpr FamilyParameters kFamilies[] = {
    {1, 2, -1}, {2, 2, -1}, {16, 2, -1},
    {5, -1, -1},
    {6, 2, 0}, {7, 2, 0}, {13, 2, 0}, {15, 2, 0},
    {8, 8, 0},
    {9, 2, 1}, {11, 2, 1}, {17, 2, 1},
    {18, 0, 0}, {20, 0, 0},
    {19, 3, 0},
    {21, 4, 0},
    {3, 0, 0}, {4, 0, 0}, {10, 0, 0},
};

// 35 base codes; "float" (43) is added by the converter so that its entry has a size.
constexpr TypeSizeRow kTypeSizes[] = {
    {1, 1},  {8, 1},  {9, 1},  {10, 1}, {11, 1}, {12, 1}, {75, 1},
    {16, 2}, {17, 2}, {18, 2}, {19, 2}, {24, 2}, {25, 2}, {26, 2}, {27, 2}, {44, 2}, {64, 2}, {74, 2}, {76, 2}, {77, 2}, {80, 2},
    {32, 4}, {33, 4}, {34, 4}, {35, 4}, {40, 4}, {45, 4}, {78, 4},
    {41, 8}, {42, 8}, {48, 8}, {49, 8},
    {65, 0}, {72, 0}, {73, 0},
};

}  // namespace

// The spans refer to constant arrays with static storage, so callers may keep them.
std::span<const ProcessorEntry> processor_table() { return kProcessors; }
std::span<const FamilyParameters> family_parameters() { return kFamilies; }
std::span<const TypeSizeRow> default_type_sizes() { return kTypeSizes; }

bool select_processor(Target& target, uint8_t number, uint8_t type, bool stack_offset) {
    const ProcessorEntry* row = nullptr;
    for (const ProcessorEntry& p : kProcessors)
        if (p.number == number && p.type == type) {
            row = &p;
            break;
        }
    // Nothing has been written to the target yet, so a failed selection leaves the earlier one
    // intact.
    if (!row) return false;
    target = Target{};
    target.row = row;
    target.family = row->family;
    target.sizes.fill(0);
    // Defaults go in first, because the steps below overwrite single codes for the chosen
    // processor.
    for (const TypeSizeRow& r : kTypeSizes) target.sizes[r.code] = r.size;
    target.sizes[43] = 4;
    // Raises codes 24 to 27 from 2 bytes to 4.
    if (row->int32) target.sizes[24] = target.sizes[26] = target.sizes[25] = target.sizes[27] = 4;
    static constexpr int kWidePointerFamilies[] = {7, 8, 10, 18, 20, 21};
    // In these families codes 64 and 77 grow from 2 bytes to 4.
    if (std::ranges::find(kWidePointerFamilies, row->family) != std::end(kWidePointerFamilies))
        target.sizes[64] = target.sizes[77] = 4;
    // Only code 64 becomes 3 bytes here; code 77 keeps its 2.
    if (row->family == 19) target.sizes[64] = 3;
    for (const FamilyParameters& f : kFamilies) {
        if (f.family != row->family) continue;
        // Negative table values ask for a computed one: family 5 gets 4 with type 4 and 5 with
        // type 11.
        target.return_address_size = f.return_address_size >= 0 ? f.return_address_size : row->type == 11 ? 5 : 4;
        // For family 5 the adjustment follows the option, 1 with it and 0 without; the other
        // families ignore it.
        target.stack_adjustment = f.stack_adjustment >= 0 ? f.stack_adjustment : stack_offset ? 1 : 0;
    }
    return true;
}

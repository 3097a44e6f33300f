/*
 * Holds one constant table of chip models and the lookups over it. FindChipModel indexes the table
 * directly by id. The other lookups that return a row scan from the first row, so the earliest
 * match wins, and they give null when nothing matches. Returned rows point into the table itself,
 * which lives for the whole run, so callers may keep them and must not free them.
 */
#include "debugger/target/chip_models.h"

#include <string>

namespace {

using Range = std::pair<uint32_t, uint32_t>;
constexpr auto none = std::nullopt;

// The part family is the high byte of the chip's PARTID register (-1: the
// chip has none).
const ChipModelRow rows[] = {
    {CHIP_TK144, "TK144", "tk144", 20060, "TK144", 0xFF, 0x200, -1, true, true, true, ChipGate::None, Range{0x800, 0xFFF}, none},
    {CHIP_TK144A, "TK144A", "tk144a", 20066, "TK144A", 0xFF, 0x200, -1, true, true, true, ChipGate::None, Range{0x800, 0xFFF}, none},
    {CHIP_KD128, "KD128", "kd128", 20062, "&KD128", 0x30, 0x400, -1, false, false, true, ChipGate::KD128, Range{0x800, 0xFFF}, none},
    {CHIP_A4, "A4", "a4", 20061, "A4", 0x35, 0x200, -1, true, true, true, ChipGate::None, Range{0x1000, 0x1FFF}, 0x800},
    {CHIP_K128, "K128", "k128", 20063, "&K128", 0x30, 0x400, -1, false, false, true, ChipGate::K128, Range{0x800, 0xFFF},
     none},
    {CHIP_DT128, "DT128", "dt128", 20064, "DT128", 0xFF, 0x200, -1, true, true, true, ChipGate::None, Range{0x800, 0xFFF}, none},
    {CHIP_DP256, "DP256", "dp256", 20065, "DP256", 0x30, 0x400, 0x00, true, true, true, ChipGate::None, Range{0x400, 0xFFF}, none,
     "HCS12"},
    {CHIP_DB128, "DB128", "db128", 20067, "DB128", 0x30, 0x400, 0x01, true, true, true, ChipGate::None, Range{0x000, 0x7FF}, 0x1000},
    {CHIP_DJ64, "DJ64", "dj64", 20071, "DJ64", 0x30, 0x400, 0x03, true, true, true, ChipGate::None, Range{0x000, 0x3FF}, 0x800},
    {CHIP_DJ128, "DJ128", "dj128", 20068, "DJ128", 0x30, 0x400, 0x01, true, true, true, ChipGate::None, Range{0x000, 0x7FF}, 0x1000},
    {CHIP_A128, "A128", "a128", 20069, "A128", 0x30, 0x400, 0x01, true, true, true, ChipGate::None, Range{0x000, 0x7FF}, 0x1000},
    {CHIP_A256, "A256", "a256", 20070, "A256", 0x30, 0x400, 0x00, true, true, true, ChipGate::None, Range{0x400, 0xFFF}, none},
    {CHIP_9S12XX64, "9S12XX64", "9s12xx64", 20072, "9S12xx64", 0x30, 0x400, 0x03, true, true, true, ChipGate::None, Range{0x000, 0x3FF},
     0x800},
    {CHIP_9S12XX128, "9S12XX128", "9s12xx128", 20073, "9S12xx128", 0x30, 0x400, 0x01, true, true, true, ChipGate::None,
     Range{0x000, 0x7FF}, 0x1000},
    {CHIP_9S12WQ384, "9S12WQ384", "9s12wq384", 20074, "9S12wq384", 0x30, 0x400, 0x02, true, true, true, ChipGate::None,
     Range{0x400, 0xFFF}, none},
    {CHIP_9S12XX512, "9S12XX512", "9s12xx512", 20075, "9S12xx512", 0x30, 0x400, 0x02, true, true, true, ChipGate::None,
     Range{0x400, 0xFFF}, none, "HCS12X"},
    {CHIP_9S12C32, "9S12C32", "9s12c32", 20076, "9S12C32", 0x30, 0x400, 0x33, false, false, false, ChipGate::None, none, 0x800},
    {CHIP_9S12E256, "9S12E256", "9s12e256", 20077, "9S12E256", 0x30, 0x400, 0x08, true, false, false, ChipGate::None, none, 0x2000},
};
// Guards the bound test in FindChipModel, which trusts CHIP_MODEL_COUNT before it indexes. Only
// the number of rows is checked, not their order: a new row must stand at index id - 1.
static_assert(std::size(rows) == CHIP_MODEL_COUNT);

}  // namespace

std::span<const ChipModelRow> ChipModelTable() { return rows; }

const ChipModelRow* FindChipModel(int id)
{
    if (id < 1 || id > CHIP_MODEL_COUNT)
        return nullptr;
    // Id 4 reads rows[3], the A4 row; a row out of order would answer for the wrong model.
    return &rows[id - 1];
}

const ChipModelRow* FindChipByValue(std::string_view text)
{
    // The match is exact: "TK144" and "tk144" are found, "Tk144" is not.
    for (const ChipModelRow& row : rows)
        if (text == row.name || text == row.lowerName)
            return &row;
    return nullptr;
}

const char* SimulatedChipName(const ChipModelRow& row) { return row.simulatedChip != nullptr ? row.simulatedChip : row.name; }

const ChipModelRow* FindChipBySimulatedChip(std::string_view name)
{
    // The override replaces the name here: "HCS12" finds the DP256 row, while "DP256" finds none.
    for (const ChipModelRow& row : rows)
        if (name == SimulatedChipName(row))
            return &row;
    return nullptr;
}

std::string_view PlainMenuText(const ChipModelRow& row)
{
    std::string_view text = row.menuText;
    // Only a leading "&" goes: "&KD128" becomes "KD128". The view still points at the table's
    // text, so nothing is copied.
    if (!text.empty() && text.front() == '&')
        text.remove_prefix(1);
    return text;
}

const ChipModelRow* FindChipByMenuText(std::string_view text)
{
    for (const ChipModelRow& row : rows)
        if (text == PlainMenuText(row))
            return &row;
    return nullptr;
}

const ChipModelRow* FindChipByMenuId(int menuId)
{
    for (const ChipModelRow& row : rows)
        if (row.menuId == menuId)
            return &row;
    return nullptr;
}

std::string ModelsOfPartFamily(int family)
{
    std::string names;
    // Rows with -1 are skipped first, so asking for family -1 gives an empty text. Family 0x01
    // gives "DB128, DJ128, A128, 9S12XX128".
    for (const ChipModelRow& row : rows)
        if (row.partFamily >= 0 && row.partFamily == family)
            names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

const char* GetChipName(int model)
{
    const ChipModelRow* row = FindChipModel(model);
    return row != nullptr ? row->name : "A4";
}

int ChipHasEeprom(int model)
{
    const ChipModelRow* row = FindChipModel(model);
    // Answers from hasEeprom, not eepromOnChip: the KD128 gives 0 although its row says the chip
    // carries an EEPROM.
    return row != nullptr && row->hasEeprom ? 1 : 0;
}

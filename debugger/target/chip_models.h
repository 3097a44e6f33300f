// The 18 chip models the debugger knows: their names, the CHIP values that
// select them, their Target menu items, where their PPAGE register lies and
// whether they have EEPROM, and the EEPROM range and programming RAM that
// reading CHIP sets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum ChipModelId : int {
    CHIP_TK144 = 1, CHIP_TK144A = 2, CHIP_KD128 = 3, CHIP_A4 = 4, CHIP_K128 = 5, CHIP_DT128 = 6,
    CHIP_DP256 = 7, CHIP_DB128 = 8, CHIP_DJ64 = 9, CHIP_DJ128 = 10, CHIP_A128 = 11, CHIP_A256 = 12,
    CHIP_9S12XX64 = 13, CHIP_9S12XX128 = 14, CHIP_9S12WQ384 = 15, CHIP_9S12XX512 = 16, CHIP_9S12C32 = 17,
    CHIP_9S12E256 = 18,
};
constexpr int CHIP_MODEL_COUNT = 18;

// Which availability flag a model needs before CHIP can name it.
enum class ChipGate : uint8_t { None, KD128, K128 };

struct ChipModelRow {
    int id;
    const char* name;          // written to CHIP and shown
    const char* lowerName;     // the other accepted CHIP spelling
    int menuId;
    const char* menuText;      // menu and Setup text
    uint16_t ppageOffset;      // PPAGE register at REGBASE + this
    uint16_t registerSize;     // the register block from REGBASE, which hides what lies below it
    int16_t partFamily;        // high byte of PARTID (REGBASE + 0x1A) on the model's chips; -1 for none
    bool eepromPresent;        // the EEPROM-present flag
    bool hasEeprom;            // ChipHasEeprom
    // The chip carries an EEPROM (at the range below): the two flags above
    // only show or hide the Setup dialog's EEPROM fields, and the KD128 and
    // K128 have theirs hidden.
    bool eepromOnChip;
    ChipGate gate;
    // Set when the model is read from CHIP.
    std::optional<std::pair<uint32_t, uint32_t>> eepromRange;
    std::optional<uint32_t> ramForProgramming;
    // The chip the simulated pod puts behind itself for this model (the
    // names of sim/sim_models.h; null: the model of the same name): the
    // DP256 is the plain HCS12, the 9S12XX512 the HCS12X with its CPU12X.
    const char* simulatedChip = nullptr;
};

// The rows in model order (row i has id i + 1).
std::span<const ChipModelRow> ChipModelTable();
// The row of a model; null outside 1-18.
const ChipModelRow* FindChipModel(int id);
// The row whose name or lower-case name equals the whole text; null for none.
const ChipModelRow* FindChipByValue(std::string_view text);
// The row whose menu text (without "&") equals the text; null for none.
const ChipModelRow* FindChipByMenuText(std::string_view text);
// The row of a Target menu item id; null for none.
const ChipModelRow* FindChipByMenuId(int menuId);
// The models of a part family (the high byte of PARTID), in model order;
// empty for a family no model has.
std::string ModelsOfPartFamily(int family);
// The model's name; "A4" outside 1-18.
const char* GetChipName(int model);
// 1 when the model has EEPROM; 0 outside 1-18.
int ChipHasEeprom(int model);
// The simulated pod's chip of the model.
const char* SimulatedChipName(const ChipModelRow& row);
// The first model whose simulated chip has that name (the HCS12X's:
// "HCS12X"); null for none.
const ChipModelRow* FindChipBySimulatedChip(std::string_view name);
// The menu text without its "&".
std::string_view PlainMenuText(const ChipModelRow& row);

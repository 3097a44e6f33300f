// The chip models the simulated chip can be: for each, its memory map at
// reset (register block, RAM, EEPROM, flash pages), where its page register
// sits, and which flash, EEPROM, clock and breakpoint modules it carries.
// One row per model; the engines that read the rows are the chip and its
// modules (sim_chip.cpp and one file per module).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class ChipVariant { HCS12, HCS12X };

// Flash controllers.
enum class FlashKind : uint8_t {
    None,          // flash only loaded, CPU writes ignored (the HCS12X)
    Hcs12,         // command controller: FCLKDIV, FCNFG, FPROT, FSTAT, FCMD per block
    Hc12Pulse,     // programming register with latch and pulse (FEECTL: LAT, ENPE, ERAS)
    Hc12Row,       // row programming with high-voltage enable (FEECTL: PGM, ERAS, HVEN)
    Hc12RowBlocks, // as Hc12Row, blocks chosen by a block-select register
    External,   // a 16-bit external flash device with command cycles
};

// EEPROM controllers.
enum class EepromKind : uint8_t {
    None,
    Hcs12,  // command controller: ECLKDIV, EPROT, ESTAT, ECMD
    Hc12,   // programming register EEPROG with latch and pulse
};

enum class PllKind : uint8_t {
    None,
    Hcs12,  // SYNR 0x34, REFDV 0x35, CRGFLG 0x37, CLKSEL 0x39, PLLCTL 0x3A
    Hc12,   // SYNR 0x38, PLLCR 0x39, PLLFLG 0x3A, REFDV 0x3C, CLKSEL 0x3D
};

enum class BreakpointKind : uint8_t {
    None,
    Hc12,   // six registers at 0x20: two controls, address, address or data
    Hcs12,  // eight registers at 0x28: two controls, page and address twice
    S12x,   // sixteen registers at 0x20: controls, state sequencer, four comparators (A-D) seen at 0x28
};

struct SimChipModel {
    std::string_view name;   // as the debugger names it ("DP256")
    int number;              // the debugger's chip model number, 0 for the plain chips
    ChipVariant variant;
    uint16_t register_size;  // 0x200, 0x400 or 0x800
    uint16_t ppage_offset;   // page register of the program window
    uint8_t init_ram;        // INITRM, INITEE at reset (place RAM and EEPROM)
    uint8_t init_ee;
    uint32_t ram_size;
    uint32_t eeprom_size;
    EepromKind eeprom;
    FlashKind flash;
    uint8_t flash_first_page;  // pages first .. first + pages - 1
    uint8_t flash_pages;
    uint8_t fixed_low_page;    // the pages seen at 0x4000 and 0xC000
    uint8_t fixed_high_page;
    uint8_t flash_blocks;      // block 0 holds the highest pages
    uint16_t low_protect_unit; // command controller: size of the smallest low protected area
    PllKind pll;
    BreakpointKind breakpoints;
    bool eeprom_divider;       // the HC12 EEPROM runs only once its divider is set
    uint16_t part_id = 0;      // PARTID, its high byte the family; 0 for a chip without it
};

// Every model, the plain HCS12 and HCS12X first.
std::span<const SimChipModel> sim_chip_models();
// The model of a name (case-insensitive), or null.
const SimChipModel* find_chip_model(std::string_view name);
// The plain chips of the variants (the HCS12 is laid out as a DP256).
const SimChipModel& chip_model_of(ChipVariant variant);

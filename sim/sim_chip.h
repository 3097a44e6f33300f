// The simulated chip: an HCS12 with 256 KB of paged flash, or an HCS12X
// with its paged RAM, EEPROM and flash windows. It is the bus the CPU12
// simulator runs on: registers, EEPROM (written only through its
// programming registers), RAM and flash, the page registers and the SCI0
// transmitter, whose bytes go to an output sink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debugger/target/cpu12_sim.h"

enum class ChipVariant { HCS12, HCS12X };

// Register addresses of the register block.
namespace chipreg {
constexpr uint16_t GPAGE = 0x0010;   // HCS12X
constexpr uint16_t DIRECT = 0x0011;  // HCS12X: high byte of direct addresses
constexpr uint16_t RPAGE = 0x0016;   // HCS12X
constexpr uint16_t EPAGE = 0x0017;   // HCS12X
constexpr uint16_t PPAGE = 0x0030;
constexpr uint16_t SCI0BDH = 0x00C8;
constexpr uint16_t SCI0CR2 = 0x00CB;
constexpr uint16_t SCI0SR1 = 0x00CC;
constexpr uint16_t SCI0DRL = 0x00CF;
constexpr uint16_t ECLKDIV = 0x0110;
constexpr uint16_t ECNFG = 0x0113;
constexpr uint16_t EPROT = 0x0114;
constexpr uint16_t ESTAT = 0x0115;
constexpr uint16_t ECMD = 0x0116;
}  // namespace chipreg

// EEPROM status bits.
constexpr uint8_t ESTAT_CBEIF = 0x80;
constexpr uint8_t ESTAT_CCIF = 0x40;
constexpr uint8_t ESTAT_PVIOL = 0x20;
constexpr uint8_t ESTAT_ACCERR = 0x10;
constexpr uint8_t ESTAT_BLANK = 0x04;

// EEPROM commands.
constexpr uint8_t EECMD_ERASE_VERIFY = 0x05;
constexpr uint8_t EECMD_PROGRAM = 0x20;
constexpr uint8_t EECMD_SECTOR_ERASE = 0x40;
constexpr uint8_t EECMD_MASS_ERASE = 0x41;
constexpr uint8_t EECMD_SECTOR_MODIFY = 0x60;

// The EEPROM array and its command state machine.
class SimEeprom {
public:
    explicit SimEeprom(size_t size);
    std::vector<uint8_t> cells;

    // A CPU write into the array: latches the word address and data of the
    // next command; the cells do not change.
    void array_write(uint32_t index, uint8_t value);
    uint8_t read_register(uint16_t address) const;
    void write_register(uint16_t address, uint8_t value);

private:
    void launch();
    uint8_t clock_divider_ = 0;  // ECLKDIV; bit 7 once loaded
    uint8_t status_ = ESTAT_CBEIF | ESTAT_CCIF;
    uint8_t command_ = 0;
    bool command_written_ = false;
    bool latched_ = false;
    uint32_t latch_index_ = 0;  // word index (even)
    uint8_t latch_data_[2] = {0xFF, 0xFF};
    uint8_t config_ = 0, protection_ = 0xFF;
};

class SimChip : public Cpu12Bus {
public:
    explicit SimChip(ChipVariant variant = ChipVariant::HCS12);

    ChipVariant variant() const { return variant_; }
    // Puts the page registers and the SCI to their reset values.
    void reset();

    // Loading: bypasses the write protection of flash and EEPROM.
    // A CPU address of the unpaged map (the fixed flash pages, RAM, EEPROM).
    bool load_logical(uint16_t address, uint8_t value);
    // A physical flash address: page = physical >> 14.
    bool load_physical(uint32_t physical, uint8_t value);

    // Paged address as the debugger uses it: bits 16-23 the page of the
    // program window for CPU addresses 0x8000-0xBFFF.
    uint8_t read_paged(uint32_t address);
    void write_paged(uint32_t address, uint8_t value);

    uint8_t read_slow(uint16_t address) override;
    void write_slow(uint16_t address, uint8_t value) override;
    uint8_t ppage() override { return registers_[chipreg::PPAGE]; }
    void set_ppage(uint8_t page) override;
    // HCS12X global map: registers at 0, RAM, EEPROM and flash by their
    // pages (global = page * page size + the bank's base).
    uint8_t read_global(uint32_t address) override;
    void write_global(uint32_t address, uint8_t value) override;
    uint8_t gpage() override { return variant_ == ChipVariant::HCS12X ? registers_[chipreg::GPAGE] : 0; }

    // Receives each byte written to the SCI0 transmit data register.
    std::function<void(uint8_t)> sci_output;

    SimEeprom& eeprom() { return eeprom_; }
    uint8_t register_byte(uint16_t address) const { return registers_[address]; }

private:
    // Index into flash_ of a page, or -1 when the chip has no such page.
    long flash_page_offset(uint32_t page) const;
    long eeprom_index(uint16_t address) const;  // -1 outside the EEPROM
    // The area and byte index of a global address; false outside the map.
    bool global_index(uint32_t address, int& area, long& index) const;
    void remap();

    ChipVariant variant_;
    std::vector<uint8_t> registers_;
    std::vector<uint8_t> ram_;
    std::vector<uint8_t> flash_;
    std::vector<uint8_t> erased_;  // an erased block for missing pages
    SimEeprom eeprom_;
    uint32_t first_flash_page_;
    uint16_t register_block_end_;  // first address after the register block
};

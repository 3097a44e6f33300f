// The simulated chip: one of the chip models of sim_models.h (by default
// an HCS12 with 256 KB of paged flash, or an HCS12X with its paged RAM,
// EEPROM and flash windows). It is the bus the CPU12 simulator runs on:
// the register block with the modules of the model (flash and EEPROM
// controllers, PLL, breakpoint module, the page and position registers),
// RAM, EEPROM and flash, and the serial port SCI0, whose transmitted bytes
// go to an output sink and whose received bytes come from an input source.
// Flash and EEPROM change only through their controllers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "debugger/target/cpu12_sim.h"
#include "sim/sim_models.h"
#include "sim/sim_modules.h"

// Register offsets in the register block (from its base, REGBASE).
namespace chipreg {
constexpr uint16_t INITRM = 0x0010;  // HC12/HCS12: RAM position
constexpr uint16_t INITRG = 0x0011;  // HC12/HCS12: register block position
constexpr uint16_t INITEE = 0x0012;  // HC12/HCS12: EEPROM position
constexpr uint16_t PARTIDH = 0x001A;  // HCS12: part identification, high byte the family (read only)
constexpr uint16_t PARTIDL = 0x001B;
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
constexpr uint16_t EADDRHI = 0x0118;
constexpr uint16_t EDATAHI = 0x011A;
}  // namespace chipreg

// EEPROM status bits.
constexpr uint8_t ESTAT_CBEIF = NVM_CBEIF;
constexpr uint8_t ESTAT_CCIF = NVM_CCIF;
constexpr uint8_t ESTAT_PVIOL = NVM_PVIOL;
constexpr uint8_t ESTAT_ACCERR = NVM_ACCERR;
constexpr uint8_t ESTAT_BLANK = NVM_BLANK;

// EEPROM commands.
constexpr uint8_t EECMD_ERASE_VERIFY = NVM_ERASE_VERIFY;
constexpr uint8_t EECMD_PROGRAM = NVM_PROGRAM;
constexpr uint8_t EECMD_SECTOR_ERASE = NVM_SECTOR_ERASE;
constexpr uint8_t EECMD_MASS_ERASE = NVM_MASS_ERASE;
constexpr uint8_t EECMD_SECTOR_MODIFY = NVM_SECTOR_MODIFY;

// The HCS12 EEPROM and its command controller (registers 0x110-0x11B).
class SimEeprom : public SimArrayController {
public:
    SimEeprom(std::vector<uint8_t>& cells, const SimChipFaults& faults);
    std::vector<uint8_t>& cells;

    // A CPU write into the array: latches the word address and data of the
    // next command; the cells do not change.
    void array_write(uint32_t index, uint8_t value) override;
    uint8_t read_register(uint16_t address);
    void write_register(uint16_t address, uint8_t value);

    void reset() override;
    uint8_t read(uint16_t offset) override { return read_register(offset); }
    void write(uint16_t offset, uint8_t value) override { write_register(offset, value); }

private:
    bool divider_loaded() const { return (clock_divider_ & 0x80) != 0; }
    SimCommandArray array_;
    uint8_t clock_divider_ = 0;  // ECLKDIV; bit 7 once loaded
    uint8_t config_ = 0;
};

// The breakpoint module's decision before an instruction runs.
enum class BreakAction : uint8_t { None, Background, Swi };

class SimBreakpointModule : public SimModule {
public:
    // Whether a comparator can match at all (else the run needs no checks).
    virtual bool armed() const = 0;
    // Before the instruction at `pc` runs (`ppage` is the program window's
    // page). A module with a state sequencer moves on at each match.
    virtual BreakAction check(uint16_t pc, uint8_t ppage) = 0;
    // Whether the comparators look at data accesses too (a background
    // breakpoint that is not on program addresses only).
    virtual bool compares_data() const { return false; }
    // After an instruction: what its data access (a CPU address, or a
    // global address with SIM_GLOBAL_ACCESS; a write or a read) asks for;
    // the module then stops the processor before the next instruction, or
    // takes the SWI vector there.
    virtual BreakAction data_match(uint32_t, bool, uint8_t) { return BreakAction::None; }
};

class SimClockModule : public SimModule {
public:
    // The bus clock from the oscillator, and from the PLL when selected.
    virtual uint64_t bus_clock_hz(uint64_t oscillator_hz) const = 0;
};

class SimChip : public Cpu12Bus {
public:
    explicit SimChip(ChipVariant variant = ChipVariant::HCS12);
    explicit SimChip(const SimChipModel& model);
    ~SimChip() override;
    SimChip(const SimChip&) = delete;
    SimChip& operator=(const SimChip&) = delete;

    ChipVariant variant() const { return model_->variant; }
    const SimChipModel& model() const { return *model_; }
    // Reset: the page and position registers and every module to their
    // reset values; the security byte is read again.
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
    uint8_t ppage() override { return registers_[model_->ppage_offset]; }
    void set_ppage(uint8_t page) override;
    // HCS12X global map: registers at 0, RAM, EEPROM and flash by their
    // pages (global = page * page size + the bank's base).
    uint8_t read_global(uint32_t address) override;
    void write_global(uint32_t address, uint8_t value) override;
    uint8_t gpage() override { return variant() == ChipVariant::HCS12X ? registers_[chipreg::GPAGE] : 0; }

    // Receives each byte written to the SCI0 transmit data register.
    std::function<void(uint8_t)> sci_output;
    // Gives the SCI0 receiver its next byte (0-255), or a negative number
    // when the input has ended; asked while the receiver is on and the
    // program reads the status register with no byte waiting. Without a
    // source nothing is ever received.
    std::function<int()> sci_input;

    SimEeprom& eeprom() { return *eeprom_; }
    // A register byte as stored (offset from the register base).
    uint8_t register_byte(uint16_t address) const { return registers_[address]; }
    // Where the register block sits (INITRG; 0 after reset).
    uint16_t register_base() const { return register_base_; }
    // The HCS12X's global address of a CPU address (through the page
    // registers of the windows as they stand); the CPU address on the
    // other chips.
    uint32_t global_address(uint16_t address) const;

    // Security: the byte at 0xFF0F (the fixed top flash page) read at reset.
    // The chip is secured unless its two low bits are 10, or flash and
    // EEPROM were found erased at reset (then the background debug module
    // may reach the memories to program them).
    uint8_t security_byte() const { return security_byte_; }
    bool secured() const { return secured_; }

    // The breakpoint module's decision before the instruction at `pc`.
    bool breakpoints_armed() const { return breakpoints_ && breakpoints_->armed(); }
    BreakAction breakpoint_check(uint16_t pc)
    {
        return breakpoints_ ? breakpoints_->check(pc, ppage()) : BreakAction::None;
    }
    bool breakpoints_compare_data() const { return breakpoints_ && breakpoints_->compares_data(); }
    BreakAction breakpoint_data_match(uint32_t access, bool write)
    {
        return breakpoints_ ? breakpoints_->data_match(access, write, ppage()) : BreakAction::None;
    }

    // The oscillator and the bus clock it gives (half the oscillator, or
    // half the PLL clock when the PLL is selected).
    uint64_t oscillator_hz = 16'000'000;
    uint64_t bus_clock_hz() const { return pll_ ? pll_->bus_clock_hz(oscillator_hz) : oscillator_hz / 2; }

    // Faults and timing of the modules (tests set them).
    SimChipFaults faults;

    // For the modules: the arrays behind flash and EEPROM, the raw register
    // bytes, and claiming register offsets.
    std::span<uint8_t> flash_cells() { return flash_; }
    std::vector<uint8_t>& eeprom_cells() { return eeprom_cells_; }
    std::span<uint8_t> registers() { return registers_; }
    void claim_registers(uint16_t first, uint16_t last, SimModule* module);
    // The array index of a flash page's byte, or -1 when the chip lacks the page.
    long flash_index(uint32_t page, uint32_t offset) const;
    // Recomputes the directly served address blocks (after a page or
    // position change, or when a controller starts or stops answering reads).
    void remap();

private:
    struct Region;
    void build_regions();
    const Region* find_region(uint16_t address) const;
    uint8_t* area_byte(const Region& r, uint16_t address, long* index = nullptr);
    long eeprom_index(uint16_t address) const;  // -1 outside the EEPROM
    // The area and byte index of a global address; false outside the map.
    bool global_index(uint32_t address, int& area, long& index) const;
    uint8_t read_register(uint16_t offset);
    void write_register(uint16_t offset, uint8_t value);
    void read_security();

    const SimChipModel* model_;
    std::vector<uint8_t> registers_;
    std::vector<uint8_t> ram_;
    std::vector<uint8_t> flash_;
    std::vector<uint8_t> eeprom_cells_;
    std::vector<uint8_t> erased_;  // an erased block for missing pages
    std::vector<Region> regions_;   // by priority
    std::vector<SimModule*> register_owner_;
    std::unique_ptr<SimEeprom> eeprom_;
    std::unique_ptr<SimArrayController> hc12_eeprom_;
    SimArrayController* eeprom_controller_ = nullptr;
    std::unique_ptr<SimArrayController> flash_controller_;
    std::unique_ptr<SimClockModule> pll_;
    std::unique_ptr<SimBreakpointModule> breakpoints_;
    std::unique_ptr<SimModule> sci_;
    uint16_t register_base_ = 0;
    uint8_t security_byte_ = 0xFF;
    bool secured_ = false;
};

// Module makers (one file per module family).
std::unique_ptr<SimArrayController> make_hcs12_flash(SimChip& chip);
std::unique_ptr<SimArrayController> make_pulse_flash(SimChip& chip);
std::unique_ptr<SimArrayController> make_row_flash(SimChip& chip);
std::unique_ptr<SimArrayController> make_external_flash(SimChip& chip);
std::unique_ptr<SimArrayController> make_hc12_eeprom(SimChip& chip);
std::unique_ptr<SimClockModule> make_pll(SimChip& chip);
std::unique_ptr<SimBreakpointModule> make_breakpoints(SimChip& chip);
std::unique_ptr<SimBreakpointModule> make_s12x_breakpoints(SimChip& chip);
std::unique_ptr<SimModule> make_sci(SimChip& chip);

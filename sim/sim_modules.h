// What the simulated chip's modules share: the register interface every
// module of the register block offers, the array interface of the flash
// and EEPROM controllers, and the command state machine of the HCS12 flash
// blocks and EEPROM (array write, command, launch, status).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

class SimChip;

// A module of the register block. Offsets are from the register base.
class SimModule {
public:
    virtual ~SimModule() = default;
    virtual void reset() {}
    virtual uint8_t read(uint16_t offset) = 0;
    virtual void write(uint16_t offset, uint8_t value) = 0;
};

// A controller of a flash or EEPROM array: CPU writes into its array reach
// it (the cells change only through it). `index` counts from the array's
// first byte (for flash: (page - first page) * 0x4000 + offset).
class SimArrayController : public SimModule {
public:
    virtual void array_write(uint32_t index, uint8_t value) = 0;
    // A controller that answers reads itself (status while busy) returns
    // the byte; nothing means the cell is read.
    virtual std::optional<uint8_t> array_read(uint32_t) { return std::nullopt; }
    // False when reads must always reach array_read.
    virtual bool direct_reads() const { return true; }
};

// Status bits and commands of the HCS12 command controllers (FSTAT/ESTAT,
// FCMD/ECMD).
constexpr uint8_t NVM_CBEIF = 0x80;
constexpr uint8_t NVM_CCIF = 0x40;
constexpr uint8_t NVM_PVIOL = 0x20;
constexpr uint8_t NVM_ACCERR = 0x10;
constexpr uint8_t NVM_BLANK = 0x04;
constexpr uint8_t NVM_ERASE_VERIFY = 0x05;
constexpr uint8_t NVM_PROGRAM = 0x20;
constexpr uint8_t NVM_SECTOR_ERASE = 0x40;
constexpr uint8_t NVM_MASS_ERASE = 0x41;
constexpr uint8_t NVM_SECTOR_MODIFY = 0x60;  // EEPROM only

// Injected faults and timing of the chip's modules, read when they act.
struct SimChipFaults {
    // Status reads until a launched flash or EEPROM command (or a command
    // of the external flash device) completes; 0 completes at once, a
    // negative number never.
    int command_polls = 0;
    // Reads of the PLL flags until the PLL locks; negative: never.
    int pll_lock_polls = 2;
    // The programming voltage of the HC12 pulse-programmed flash.
    bool programming_voltage = true;
    // Sectors of the external flash device that are protected (bit n:
    // sector n).
    uint32_t protected_sectors = 0;
};

// One array under the HCS12 command state machine. A command is an
// aligned word written into the array (it latches the address and data),
// the command written to the command register, and CBEIF written to the
// status register to launch it. The command buffer takes the next command
// while one runs (CBEIF set again); CCIF is set when none is left. A
// command runs for `faults.command_polls` status reads.
class SimCommandArray {
public:
    enum class Protection : uint8_t { Flash, Eeprom };

    // `low_unit`: the smallest low protected area of a flash block (the
    // low area starts at the block's second-highest page).
    SimCommandArray(std::span<uint8_t> cells, uint32_t sector_size, Protection rule, uint32_t low_unit,
                    const SimChipFaults& faults);

    std::span<uint8_t> cells;
    uint8_t protection = 0xFF;  // FPROT / EPROT
    uint16_t address_register = 0;  // word address within the array
    uint16_t data_register = 0xFFFF;

    void reset();
    // `ready`: the clock divider is set.
    void array_write(uint32_t index, uint8_t value, bool ready);
    void write_command(uint8_t value);
    void write_status(uint8_t value, bool ready);
    // The address and data registers as written in special modes: a data
    // write stands for the array write at the address register.
    void write_address(bool high, uint8_t value);
    void write_data(bool high, uint8_t value, bool ready);
    uint8_t command() const { return command_; }
    // Reading the status advances a running command (advance() alone lets
    // the time of one status read pass).
    uint8_t read_status();
    void advance() { tick(); }
    uint8_t status() const;
    bool is_protected(uint32_t index) const;
    bool any_protected() const;
    bool blank() const;

private:
    struct Pending {
        uint8_t command;
        uint32_t index;  // even
        uint16_t data;
    };
    void launch(bool ready);
    void start(const Pending& p);
    void execute(const Pending& p);
    void tick();

    uint32_t sector_size_;
    Protection rule_;
    uint32_t low_unit_;
    const SimChipFaults& faults_;
    uint8_t flags_ = 0;  // PVIOL, ACCERR, BLANK
    uint8_t command_ = 0;
    bool latched_ = false;
    bool command_written_ = false;
    uint32_t latch_index_ = 0;
    uint16_t latch_data_ = 0xFFFF;
    std::optional<Pending> running_, buffered_;
    int remaining_ = 0;
};

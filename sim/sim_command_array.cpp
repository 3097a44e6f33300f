// The command state machine of the HCS12 flash blocks and EEPROM.
#include "sim/sim_modules.h"

#include <algorithm>

// Runs a command sequence over a span of cells: array writes latch one word, write_command stores
// the code, and writing CBEIF to the status launches the pair. A launched command runs at once or
// counts down in ticks, such as the one each read_status makes, while one more may wait in
// buffered_. Errors collect in flags_ and block latching and launching until write_status clears
// them.
SimCommandArray::SimCommandArray(std::span<uint8_t> cells_, uint32_t sector_size, Protection rule, uint32_t low_unit,
                                 const SimChipFaults& faults)
    : cells(cells_), sector_size_(sector_size), rule_(rule), low_unit_(low_unit), faults_(faults)
{
}

// Leaves protection and the cells alone; the owning controllers load protection after this call.
void SimCommandArray::reset()
{
    flags_ = 0;
    command_ = 0;
    latched_ = command_written_ = false;
    running_.reset();
    buffered_.reset();
    address_register = 0;
    data_register = 0xFFFF;
}

bool SimCommandArray::is_protected(uint32_t index) const
{
    uint32_t size = static_cast<uint32_t>(cells.size());
    if (rule_ == Protection::Eeprom) {
        if ((protection & 0x80) == 0)  // EPOPEN clear: the whole array
            return true;
        if (protection & 0x08)  // EPDIS: no protected area
            return false;
        uint32_t area = 64u * ((protection & 7u) + 1);
        // A value of 1 in bits 2-0 gives 128 bytes, so a 4096-byte array is protected from 3968
        // up. Adding rather than subtracting keeps an area larger than the array from wrapping
        // below zero.
        return index + area >= size;
    }
    if ((protection & 0x80) == 0)  // FPOPEN clear: the whole block
        return true;
    if ((protection & 0x20) == 0) {  // FPHDIS clear: the high area, 2 KB to 16 KB
        uint32_t area = 0x800u << ((protection >> 3) & 3);
        if (index + area >= size)
            return true;
    }
    if ((protection & 0x04) == 0) {  // FPLDIS clear: the low area of the second-highest page
        // In a 64 KB block the area starts at 0x8000; with a unit of 0x200 and bits 1-0 equal to 1
        // it ends at 0x83FF.
        uint32_t start = size >= 0x8000 ? size - 0x8000 : 0;
        uint32_t area = low_unit_ << (protection & 3);
        if (index >= start && index < start + area)
            return true;
    }
    return false;
}

bool SimCommandArray::any_protected() const
{
    if (rule_ == Protection::Eeprom)
        return (protection & 0x88) != 0x88;
    return (protection & 0xA4) != 0xA4;
}

bool SimCommandArray::blank() const
{
    return std::all_of(cells.begin(), cells.end(), [](uint8_t b) { return b == 0xFF; });
}

// CBEIF and CCIF are derived from the two command slots, not stored. With one command running and
// none waiting, CBEIF is set and CCIF is clear.
uint8_t SimCommandArray::status() const
{
    uint8_t s = flags_;
    if (!buffered_)
        s |= NVM_CBEIF;
    if (!running_ && !buffered_)
        s |= NVM_CCIF;
    return s;
}

uint8_t SimCommandArray::read_status()
{
    // Ticking first lets the read that completes a command already report CCIF.
    tick();
    return status();
}

void SimCommandArray::array_write(uint32_t index, uint8_t value, bool ready)
{
    // Both bytes must lie in one word: after 0x100, a write to 0x101 joins the latch, but 0x102
    // raises ACCERR.
    bool wrong_word = latched_ && (index & ~1u) != latch_index_;
    if (buffered_ || command_written_ || !ready || wrong_word || (flags_ & (NVM_ACCERR | NVM_PVIOL))) {
        flags_ |= NVM_ACCERR;  // outside the sequence, or before the clock divider
        return;
    }
    // A byte never written stays 0xFF, which programs nothing because cells are ANDed with the
    // data.
    if (!latched_)
        latch_data_ = 0xFFFF;
    latched_ = true;
    latch_index_ = index & ~1u;
    if (index & 1)
        latch_data_ = static_cast<uint16_t>((latch_data_ & 0xFF00) | value);
    else
        latch_data_ = static_cast<uint16_t>((latch_data_ & 0x00FF) | value << 8);
    address_register = static_cast<uint16_t>(latch_index_ >> 1);
    data_register = latch_data_;
}

void SimCommandArray::write_command(uint8_t value)
{
    if (!latched_) {
        flags_ |= NVM_ACCERR;
        return;
    }
    command_ = value;
    command_written_ = true;
}

void SimCommandArray::write_status(uint8_t value, bool ready)
{
    flags_ &= static_cast<uint8_t>(~(value & (NVM_PVIOL | NVM_ACCERR | NVM_BLANK)));  // write 1 to clear
    if (value & NVM_CBEIF)
        launch(ready);
}

void SimCommandArray::write_address(bool high, uint8_t value)
{
    address_register = high ? static_cast<uint16_t>((address_register & 0x00FF) | value << 8)
                            : static_cast<uint16_t>((address_register & 0xFF00) | value);
}

void SimCommandArray::write_data(bool high, uint8_t value, bool ready)
{
    if (cells.empty())
        return;
    // The register counts words, so doubling gives the even byte; the modulo keeps it inside the
    // array.
    uint32_t index = (static_cast<uint32_t>(address_register) << 1) % static_cast<uint32_t>(cells.size());
    array_write(high ? index : index + 1, value, ready);
}

void SimCommandArray::launch(bool ready)
{
    bool complete = latched_ && command_written_;
    // The latch is used up even when the launch is refused, so a new attempt starts again from the
    // array write.
    latched_ = command_written_ = false;
    flags_ &= static_cast<uint8_t>(~NVM_BLANK);
    if (!complete || !ready || buffered_ || (flags_ & (NVM_ACCERR | NVM_PVIOL))) {
        flags_ |= NVM_ACCERR;
        return;
    }
    Pending p{command_, latch_index_, latch_data_};
    bool known = p.command == NVM_ERASE_VERIFY || p.command == NVM_PROGRAM || p.command == NVM_SECTOR_ERASE ||
                 p.command == NVM_MASS_ERASE || (p.command == NVM_SECTOR_MODIFY && rule_ == Protection::Eeprom);
    if (!known) {
        flags_ |= NVM_ACCERR;
        return;
    }
    // Mass erase needs every protection off, while other commands test only the latched address.
    // Erase verify changes no cell and is exempt.
    bool violation = p.command == NVM_MASS_ERASE ? any_protected()
                                                 : p.command != NVM_ERASE_VERIFY && is_protected(p.index);
    if (violation) {
        flags_ |= NVM_PVIOL;
        return;
    }
    if (running_)
        buffered_ = p;
    else
        start(p);
}

void SimCommandArray::start(const Pending& p)
{
    if (faults_.command_polls == 0) {
        execute(p);
        return;
    }
    running_ = p;
    remaining_ = faults_.command_polls;
}

void SimCommandArray::tick()
{
    if (!running_ || remaining_ <= 0)
        return;  // idle, or a command that never completes
    if (--remaining_ > 0)
        return;
    // The running slot is emptied before the waiting command starts, since start may fill it again
    // with a full count of polls.
    Pending done = *running_;
    running_.reset();
    execute(done);
    if (buffered_) {
        Pending next = *buffered_;
        buffered_.reset();
        start(next);
    }
}

void SimCommandArray::execute(const Pending& p)
{
    uint32_t size = static_cast<uint32_t>(cells.size());
    auto erase = [&](uint32_t first, uint32_t count) {
        for (uint32_t i = first; i < first + count && i < size; ++i)
            cells[i] = 0xFF;
    };
    auto program = [&] {
        // Programming can only clear bits.
        if (p.index < size)
            cells[p.index] &= static_cast<uint8_t>(p.data >> 8);
        if (p.index + 1 < size)
            cells[p.index + 1] &= static_cast<uint8_t>(p.data);
    };
    // Rounds down to the sector start: index 0x345 with 0x200-byte sectors gives 0x200.
    uint32_t sector = p.index - p.index % sector_size_;
    switch (p.command) {
    case NVM_ERASE_VERIFY:
        if (blank())
            flags_ |= NVM_BLANK;
        break;
    case NVM_PROGRAM: program(); break;
    case NVM_SECTOR_ERASE: erase(sector, sector_size_); break;
    case NVM_MASS_ERASE: erase(0, size); break;
    case NVM_SECTOR_MODIFY:
        // Erasing first lets the new word set bits; the rest of the sector is left at 0xFF.
        erase(sector, sector_size_);
        program();
        break;
    default: break;
    }
}

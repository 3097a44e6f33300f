// The EEPROM of the simulated chip: the array changes only through its
// command sequence, as on the chip: set the clock divider once; write the
// word to the array (this latches address and data); write the command to
// ECMD; write CBEIF to ESTAT to launch it. Commands complete at once.
#include "sim/sim_chip.h"

#include <algorithm>

SimEeprom::SimEeprom(size_t size) : cells(size, 0xFF) {}

void SimEeprom::array_write(uint32_t index, uint8_t value)
{
    if ((status_ & ESTAT_CBEIF) == 0 || command_written_) {
        status_ |= ESTAT_ACCERR;  // array write outside the command sequence
        return;
    }
    latched_ = true;
    latch_index_ = index & ~1u;
    latch_data_[index & 1] = value;
}

uint8_t SimEeprom::read_register(uint16_t address) const
{
    switch (address) {
    case chipreg::ECLKDIV: return clock_divider_;
    case chipreg::ECNFG: return config_;
    case chipreg::EPROT: return protection_;
    case chipreg::ESTAT: return status_;
    case chipreg::ECMD: return command_;
    default: return 0;
    }
}

void SimEeprom::write_register(uint16_t address, uint8_t value)
{
    switch (address) {
    case chipreg::ECLKDIV:
        if ((clock_divider_ & 0x80) == 0)
            clock_divider_ = static_cast<uint8_t>((value & 0x7F) | 0x80);  // loaded once
        break;
    case chipreg::ECNFG: config_ = value; break;
    case chipreg::EPROT: protection_ = value; break;
    case chipreg::ECMD:
        if (!latched_) {
            status_ |= ESTAT_ACCERR;
            break;
        }
        command_ = value;
        command_written_ = true;
        break;
    case chipreg::ESTAT:
        status_ &= static_cast<uint8_t>(~(value & (ESTAT_PVIOL | ESTAT_ACCERR)));  // write 1 to clear
        if (value & ESTAT_CBEIF)
            launch();
        break;
    default:
        break;
    }
}

void SimEeprom::launch()
{
    bool complete = latched_ && command_written_;
    latched_ = false;
    command_written_ = false;
    if (!complete || (clock_divider_ & 0x80) == 0 || (status_ & (ESTAT_ACCERR | ESTAT_PVIOL))) {
        status_ |= ESTAT_ACCERR;
        return;
    }
    status_ &= static_cast<uint8_t>(~ESTAT_BLANK);
    uint32_t word = latch_index_;
    uint32_t sector = word & ~3u;
    auto erase = [&](uint32_t first, uint32_t count) {
        for (uint32_t i = first; i < first + count && i < cells.size(); ++i)
            cells[i] = 0xFF;
    };
    auto program = [&]() {
        // Programming can only clear bits.
        for (uint32_t i = 0; i < 2 && word + i < cells.size(); ++i)
            cells[word + i] &= latch_data_[i];
    };
    switch (command_) {
    case EECMD_ERASE_VERIFY:
        if (std::all_of(cells.begin(), cells.end(), [](uint8_t b) { return b == 0xFF; }))
            status_ |= ESTAT_BLANK;
        break;
    case EECMD_PROGRAM: program(); break;
    case EECMD_SECTOR_ERASE: erase(sector, 4); break;
    case EECMD_MASS_ERASE: erase(0, static_cast<uint32_t>(cells.size())); break;
    case EECMD_SECTOR_MODIFY:
        erase(sector, 4);
        program();
        break;
    default:
        status_ |= ESTAT_ACCERR;
        return;
    }
    latch_data_[0] = latch_data_[1] = 0xFF;
    status_ |= ESTAT_CBEIF | ESTAT_CCIF;
}

// The HCS12 EEPROM: the array changes only through its command sequence, as
// on the chip: set the clock divider once (ECLKDIV); write the word to the
// array (this latches address and data); write the command to ECMD; write
// CBEIF to ESTAT to launch it; CCIF is set when it has run. EPROT guards
// the whole array (EPOPEN clear) or an area at its top (EPDIS clear).
#include "sim/sim_chip.h"

SimEeprom::SimEeprom(std::vector<uint8_t>& cells_, const SimChipFaults& faults)
    : cells(cells_), array_(cells_, 4, SimCommandArray::Protection::Eeprom, 0, faults)
{
}

void SimEeprom::reset()
{
    array_.reset();
    array_.protection = 0xFF;
    clock_divider_ = 0;
    config_ = 0;
}

void SimEeprom::array_write(uint32_t index, uint8_t value) { array_.array_write(index, value, divider_loaded()); }

uint8_t SimEeprom::read_register(uint16_t address)
{
    switch (address) {
    case chipreg::ECLKDIV: return clock_divider_;
    case chipreg::ECNFG: return config_;
    case chipreg::EPROT: return array_.protection;
    case chipreg::ESTAT: return array_.read_status();
    case chipreg::ECMD: return array_.command();
    case chipreg::EADDRHI: return static_cast<uint8_t>(array_.address_register >> 8);
    case chipreg::EADDRHI + 1: return static_cast<uint8_t>(array_.address_register);
    case chipreg::EDATAHI: return static_cast<uint8_t>(array_.data_register >> 8);
    case chipreg::EDATAHI + 1: return static_cast<uint8_t>(array_.data_register);
    default: return 0;
    }
}

void SimEeprom::write_register(uint16_t address, uint8_t value)
{
    switch (address) {
    case chipreg::ECLKDIV:
        if (!divider_loaded())
            clock_divider_ = static_cast<uint8_t>((value & 0x7F) | 0x80);  // loaded once
        break;
    case chipreg::ECNFG: config_ = value; break;
    case chipreg::EPROT: array_.protection = value; break;
    case chipreg::ECMD: array_.write_command(value); break;
    case chipreg::ESTAT: array_.write_status(value, divider_loaded()); break;
    case chipreg::EADDRHI: array_.write_address(true, value); break;
    case chipreg::EADDRHI + 1: array_.write_address(false, value); break;
    case chipreg::EDATAHI: array_.write_data(true, value, divider_loaded()); break;
    case chipreg::EDATAHI + 1: array_.write_data(false, value, divider_loaded()); break;
    default: break;
    }
}

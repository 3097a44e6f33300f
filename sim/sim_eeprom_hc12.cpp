// The HC12 EEPROM, programmed through EEPROG with latch and pulse:
//   0xEE EEDIV    (16 bits) the timing divider of the models that have
//                 one: until it is set, pulses change nothing
//   0xF1 EEPROT   bit n protects the n-th eighth of the array; all set at reset
//   0xF3 EEPROG   bit 7 BULKP (bulk erase refused; set at reset), bit 4
//                 BYTE, bit 3 ROW, bit 2 ERASE, bit 1 EELAT, bit 0 EEPGM
// Set EELAT (with ERASE, BYTE or ROW for an erase), write the byte or
// aligned word (latched; the cells do not change), set EEPGM, clear it:
// the pulse programs the latched bits (clearing them only), or erases the
// latched byte or word (BYTE), its 32-byte row (ROW), or the whole array
// (neither, unless BULKP). Writes without EELAT are ignored.
#include "sim/sim_chip.h"

namespace {

constexpr uint16_t EEDIVH = 0xEE, EEDIVL = 0xEF, EEMCR = 0xF0, EEPROT = 0xF1, EETST = 0xF2, EEPROG = 0xF3;
constexpr uint8_t BULKP = 0x80, BYTE = 0x10, ROW = 0x08, ERASE = 0x04, EELAT = 0x02, EEPGM = 0x01;

class Hc12Eeprom : public SimArrayController {
public:
    explicit Hc12Eeprom(SimChip& chip) : chip_(chip)
    {
        chip.claim_registers(EEMCR, EEPROG, this);
        if (chip.model().eeprom_divider)
            chip.claim_registers(EEDIVH, EEDIVL, this);
    }

    void reset() override
    {
        divider_ = 0;
        control_ = 0;
        protection_ = 0xFF;
        program_ = BULKP;
        latched_ = 0;
    }

    void array_write(uint32_t index, uint8_t value) override
    {
        if (!(program_ & EELAT) || (program_ & EEPGM))
            return;
        uint32_t word = index & ~1u;
        if (latched_ && word != word_)
            latched_ = 0;
        word_ = word;
        latched_ |= static_cast<uint8_t>(1u << (index & 1));
        data_[index & 1] = value;
    }

    uint8_t read(uint16_t offset) override
    {
        switch (offset) {
        case EEDIVH: return static_cast<uint8_t>(divider_ >> 8);
        case EEDIVL: return static_cast<uint8_t>(divider_);
        case EEMCR: return control_;
        case EEPROT: return protection_;
        case EEPROG: return program_;
        default: return 0;
        }
    }

    void write(uint16_t offset, uint8_t value) override
    {
        switch (offset) {
        case EEDIVH: divider_ = static_cast<uint16_t>((divider_ & 0x00FF) | value << 8); break;
        case EEDIVL: divider_ = static_cast<uint16_t>((divider_ & 0xFF00) | value); break;
        case EEMCR: control_ = value; break;
        case EEPROT: protection_ = value; break;
        case EETST: break;
        case EEPROG: {
            uint8_t old = program_;
            uint8_t next = value & (BULKP | BYTE | ROW | ERASE | EELAT | EEPGM);
            if (old & EEPGM)
                next = static_cast<uint8_t>((old & ~EEPGM) | (next & EEPGM));  // only EEPGM while pulsing
            else if ((next & EEPGM) && (!(next & EELAT) || !latched_))
                next &= static_cast<uint8_t>(~EEPGM);
            program_ = next;
            if ((old & EEPGM) && !(next & EEPGM))
                pulse(old);
            if (!(next & EELAT))
                latched_ = 0;
            break;
        }
        default: break;
        }
    }

private:
    bool guarded(uint32_t index) const
    {
        size_t size = chip_.eeprom_cells().size();
        uint32_t eighth = static_cast<uint32_t>(size / 8 ? size / 8 : 1);
        return (protection_ >> ((index / eighth) & 7)) & 1;
    }

    void pulse(uint8_t mode)
    {
        if (chip_.model().eeprom_divider && divider_ == 0)
            return;  // no timing: the pulse does nothing
        std::vector<uint8_t>& cells = chip_.eeprom_cells();
        auto erase = [&](uint32_t first, uint32_t count) {
            for (uint32_t i = first; i < first + count && i < cells.size(); ++i)
                if (!guarded(i))
                    cells[i] = 0xFF;
        };
        if (mode & ERASE) {
            if (mode & BYTE) {
                for (uint32_t b = 0; b < 2; ++b)
                    if (latched_ & (1u << b))
                        erase(word_ + b, 1);
            } else if (mode & ROW) {
                erase(word_ & ~31u, 32);
            } else if (!(mode & BULKP)) {
                erase(0, static_cast<uint32_t>(cells.size()));
            }
            return;
        }
        for (uint32_t b = 0; b < 2; ++b) {
            uint32_t i = word_ + b;
            if ((latched_ & (1u << b)) && i < cells.size() && !guarded(i))
                cells[i] &= data_[b];
        }
    }

    SimChip& chip_;
    uint16_t divider_ = 0;
    uint8_t control_ = 0, protection_ = 0xFF, program_ = BULKP;
    uint8_t latched_ = 0;
    uint32_t word_ = 0;
    uint8_t data_[2] = {0xFF, 0xFF};
};

}  // namespace

std::unique_ptr<SimArrayController> make_hc12_eeprom(SimChip& chip) { return std::make_unique<Hc12Eeprom>(chip); }

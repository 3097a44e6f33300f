// The pulse-programmed HC12 flash: four 32 KB arrays (pages 0-1, 2-3, 4-5,
// 6-7), each with its own registers, reached at the same offsets through
// the array that PPAGE selects:
//   0xF4 FEELCK  bit 0 (LOCK): FEEMCR cannot be written
//   0xF5 FEEMCR  bit 0 (BOOTP): the boot block (the array's top 8 KB) is
//                protected; set at reset
//   0xF7 FEECTL  bit 3 SVFP (read only: programming voltage present),
//                bit 2 ERAS, bit 1 LAT, bit 0 ENPE
// Programming: set LAT, write the byte or aligned word (it is latched),
// set ENPE (the pulse starts when the voltage is present), clear ENPE (the
// pulse ends and the latched bits are cleared in the cells), read back and
// repeat, clear LAT. Erasing: set LAT and ERAS, write anywhere in the
// array, pulse ENPE: the array (but a protected boot block) is erased.
// Writes without LAT, and pulses without voltage, change nothing.
#include <array>

#include "sim/sim_chip.h"

namespace {

constexpr uint16_t FEELCK = 0xF4, FEEMCR = 0xF5, FEETST = 0xF6, FEECTL = 0xF7;
constexpr uint8_t SVFP = 0x08, ERAS = 0x04, LAT = 0x02, ENPE = 0x01;
constexpr uint32_t kArraySize = 0x8000, kBootBlock = 0x2000;

class PulseFlash : public SimArrayController {
public:
    explicit PulseFlash(SimChip& chip) : chip_(chip) { chip.claim_registers(FEELCK, FEECTL, this); }

    void reset() override
    {
        for (Array& a : arrays_)
            a = Array{};
    }

    void array_write(uint32_t index, uint8_t value) override
    {
        Array& a = arrays_[(index / kArraySize) & 3];
        if (!(a.control & LAT) || (a.control & ENPE))
            return;  // a plain write to flash, or one during a pulse
        uint32_t word = index & ~1u;
        if (a.latched && word != a.word)
            a.latched = 0;  // a new latch replaces the old
        a.word = word;
        a.latched |= static_cast<uint8_t>(1u << (index & 1));
        a.data[index & 1] = value;
    }

    uint8_t read(uint16_t offset) override
    {
        const Array& a = selected();
        switch (offset) {
        case FEELCK: return a.lock;
        case FEEMCR: return a.boot_protect;
        case FEECTL: return static_cast<uint8_t>(a.control | (chip_.faults.programming_voltage ? SVFP : 0));
        default: return 0;
        }
    }

    void write(uint16_t offset, uint8_t value) override
    {
        Array& a = selected();
        uint32_t first = static_cast<uint32_t>(&a - arrays_.data()) * kArraySize;
        switch (offset) {
        case FEELCK: a.lock = value & 1; break;
        case FEEMCR:
            if (!a.lock)
                a.boot_protect = value & 1;
            break;
        case FEECTL: {
            uint8_t old = a.control;
            uint8_t next = static_cast<uint8_t>(value & (ERAS | LAT | ENPE));
            if (old & ENPE)
                next = static_cast<uint8_t>((old & (ERAS | LAT)) | (next & ENPE));  // only ENPE while pulsing
            else if ((next & ENPE) && (!(next & LAT) || !a.latched))
                next &= static_cast<uint8_t>(~ENPE);  // no pulse without a latched write
            a.control = next;
            if (!(old & ENPE) && (next & ENPE))
                a.powered = chip_.faults.programming_voltage;
            if ((old & ENPE) && !(next & ENPE) && a.powered)
                pulse(a, first);
            if (!(next & LAT))
                a.latched = 0;
            break;
        }
        default: break;
        }
    }

private:
    struct Array {
        uint8_t lock = 0, boot_protect = 1, control = 0;
        uint8_t latched = 0;  // bit 0: the even byte, bit 1: the odd byte
        uint32_t word = 0;
        uint8_t data[2] = {0xFF, 0xFF};
        bool powered = false;
    };

    Array& selected()
    {
        uint8_t page = chip_.ppage();
        return arrays_[(page >> 1) & 3];
    }
    bool guarded(const Array& a, uint32_t index) const
    {
        return a.boot_protect && index % kArraySize >= kArraySize - kBootBlock;
    }

    void pulse(Array& a, uint32_t first)
    {
        std::span<uint8_t> cells = chip_.flash_cells();
        if (a.control & ERAS) {
            for (uint32_t i = first; i < first + kArraySize && i < cells.size(); ++i)
                if (!guarded(a, i))
                    cells[i] = 0xFF;
            return;
        }
        for (uint32_t b = 0; b < 2; ++b) {
            uint32_t i = a.word + b;
            if ((a.latched & (1u << b)) && i < cells.size() && !guarded(a, i))
                cells[i] &= a.data[b];  // programming only clears bits
        }
    }

    SimChip& chip_;
    std::array<Array, 4> arrays_{};
};

}  // namespace

std::unique_ptr<SimArrayController> make_pulse_flash(SimChip& chip) { return std::make_unique<PulseFlash>(chip); }

// The row-programmed HC12 flash: four 32 KB arrays (pages 0-1, 2-3, 4-5,
// 6-7) programmed in rows of 64 bytes under a high voltage the controller
// switches:
//   0xF4 FEELCK  bit 0 (LOCK): FEEMCR cannot be written
//   0xF5 FEEMCR  bit 0 (BOOTP): the boot block is protected; set at reset
//   0xF7 FEECTL  bit 3 HVEN, bit 1 ERAS, bit 0 PGM
// Programming: set PGM, write anywhere in the row (this selects the row),
// set HVEN, write each byte or word of the row (the written bits are
// cleared in the cells), clear PGM, clear HVEN. Erasing: set ERAS, write
// anywhere in the array, set HVEN, clear ERAS, clear HVEN: the array but a
// protected boot block is erased.
//
// Two layouts. With banked registers (TK144A) the registers belong to the
// array PPAGE selects, and each array's top 8 KB is its boot block. With a
// block select (KD128) one set of registers serves the arrays chosen in
// FEEBSEL (0xFB: bit 3 pages 0-1, bit 2 pages 2-3, bit 1 pages 4-5, bit 0
// pages 6-7 and the unpaged flash); the boot block is the top 8 KB of
// pages 6-7, and the high voltage comes on only once the timing registers
// 0xF8 and 0xF9 hold a value.
#include <array>

#include "sim/sim_chip.h"

namespace {

constexpr uint16_t FEELCK = 0xF4, FEEMCR = 0xF5, FEECTL = 0xF7, FTIM0 = 0xF8, FTIM1 = 0xF9, FEEBSEL = 0xFB;
constexpr uint8_t HVEN = 0x08, ERAS = 0x02, PGM = 0x01;
constexpr uint32_t kArraySize = 0x8000, kBootBlock = 0x2000, kRow = 64;

class RowFlash : public SimArrayController {
public:
    explicit RowFlash(SimChip& chip) : chip_(chip), banked_(chip.model().flash == FlashKind::Hc12Row)
    {
        chip.claim_registers(FEELCK, FEECTL, this);
        if (!banked_)
            chip.claim_registers(FTIM0, FEEBSEL, this);
    }

    void reset() override
    {
        for (Controls& c : controls_)
            c = Controls{};
        timing_[0] = timing_[1] = 0;
        block_select_ = 0;
    }

    void array_write(uint32_t index, uint8_t value) override
    {
        uint32_t array = (index / kArraySize) & 3;
        if (!banked_ && !(block_select_ & (8u >> array)))
            return;  // an array that is not selected
        Controls& c = banked_ ? controls_[array] : controls_[0];
        if (!(c.control & (PGM | ERAS)))
            return;  // a plain write to flash
        if (!c.selected) {
            c.selected = true;  // the first write chooses the row or the array
            c.row = index & ~(kRow - 1);
            c.array = array;
            return;
        }
        if ((c.control & (PGM | HVEN)) == (PGM | HVEN) && c.high_voltage && (index & ~(kRow - 1)) == c.row &&
            !guarded(c, index))
            chip_.flash_cells()[index] &= value;  // programming only clears bits
    }

    uint8_t read(uint16_t offset) override
    {
        Controls& c = controls();
        switch (offset) {
        case FEELCK: return c.lock;
        case FEEMCR: return c.boot_protect;
        case FEECTL: return c.control;
        case FTIM0: return timing_[0];
        case FTIM1: return timing_[1];
        case FEEBSEL: return block_select_;
        default: return 0;
        }
    }

    void write(uint16_t offset, uint8_t value) override
    {
        Controls& c = controls();
        switch (offset) {
        case FEELCK: c.lock = value & 1; break;
        case FEEMCR:
            if (!c.lock)
                c.boot_protect = value & 1;
            break;
        case FTIM0: timing_[0] = value; break;
        case FTIM1: timing_[1] = value; break;
        case FEEBSEL: block_select_ = value & 0x0F; break;
        case FEECTL: control(c, value); break;
        default: break;
        }
    }

private:
    struct Controls {
        uint8_t lock = 0, boot_protect = 1, control = 0;
        bool selected = false;  // a row (PGM) or array (ERAS) was written
        bool high_voltage = false;
        bool erase_armed = false;
        uint32_t row = 0, array = 0;
    };

    Controls& controls()
    {
        if (!banked_)
            return controls_[0];
        return controls_[(chip_.ppage() >> 1) & 3];
    }

    bool guarded(const Controls& c, uint32_t index) const
    {
        if (!c.boot_protect)
            return false;
        if (banked_)
            return index % kArraySize >= kArraySize - kBootBlock;
        uint32_t size = static_cast<uint32_t>(chip_.flash_cells().size());
        return index >= size - kBootBlock;
    }

    void control(Controls& c, uint8_t value)
    {
        uint8_t old = c.control;
        uint8_t next = value & (HVEN | ERAS | PGM);
        if ((next & PGM) && (next & ERAS))
            next = old;  // both at once are refused
        c.control = next;
        if (!(old & HVEN) && (next & HVEN)) {
            c.high_voltage = c.selected && (next & (PGM | ERAS)) && (banked_ || (timing_[0] && timing_[1]));
            c.erase_armed = c.high_voltage && (next & ERAS);
        }
        if ((old & HVEN) && !(next & HVEN)) {
            if (c.erase_armed)
                erase(c);
            c.high_voltage = c.erase_armed = false;
        }
        if (!(next & (PGM | ERAS)) && !(next & HVEN))
            c.selected = false;
    }

    void erase(const Controls& c)
    {
        std::span<uint8_t> cells = chip_.flash_cells();
        for (uint32_t array = 0; array < 4; ++array) {
            bool chosen = banked_ ? array == c.array : (block_select_ & (8u >> array)) != 0;
            if (!chosen)
                continue;
            for (uint32_t i = array * kArraySize; i < (array + 1) * kArraySize && i < cells.size(); ++i)
                if (!guarded(c, i))
                    cells[i] = 0xFF;
        }
    }

    SimChip& chip_;
    bool banked_;
    std::array<Controls, 4> controls_{};
    uint8_t timing_[2] = {0, 0};
    uint8_t block_select_ = 0;
};

}  // namespace

std::unique_ptr<SimArrayController> make_row_flash(SimChip& chip) { return std::make_unique<RowFlash>(chip); }

// The PLL in its two register layouts. The PLL clock is
// 2 * oscillator * (SYNR + 1) / (REFDV + 1); switching the PLL on (or
// changing SYNR or REFDV while it is on) starts the lock, which the lock
// flag shows after `faults.pll_lock_polls` reads of the flags register
// (never when negative). The clock select bit takes the PLL clock only
// while the PLL is locked; switching the PLL off deselects it.
#include "sim/sim_chip.h"

namespace {

struct PllLayout {
    PllKind kind;
    uint16_t synr, refdv, flags, clock_select, control;
    uint8_t lock_bit, select_bit, on_bit;
    uint8_t control_at_reset;
};

constexpr PllLayout kLayouts[] = {
    // SYNR, REFDV, CRGFLG (LOCK bit 3), CLKSEL (PLLSEL bit 7), PLLCTL (PLLON bit 6, on at reset)
    {PllKind::Hcs12, 0x34, 0x35, 0x37, 0x39, 0x3A, 0x08, 0x80, 0x40, 0xF1},
    // SYNR, PLLCR (PLLON bit 5), PLLFLG (LOCK bit 0), REFDV, CLKSEL (PLLSEL bit 7)
    {PllKind::Hc12, 0x38, 0x3C, 0x3A, 0x3D, 0x39, 0x01, 0x80, 0x20, 0x00},
};

class Pll : public SimClockModule {
public:
    Pll(SimChip& chip, const PllLayout& layout) : chip_(chip), l_(layout)
    {
        for (uint16_t offset : {l_.synr, l_.refdv, l_.flags, l_.clock_select, l_.control})
            chip.claim_registers(offset, offset, this);
    }

    void reset() override
    {
        synr_ = refdv_ = select_ = 0;
        control_ = l_.control_at_reset;
        locked_ = false;
        if (on())
            start_lock();
    }

    uint64_t bus_clock_hz(uint64_t oscillator_hz) const override
    {
        if (!(select_ & l_.select_bit) || !locked_)
            return oscillator_hz / 2;
        return oscillator_hz * (synr_ + 1u) / (refdv_ + 1u);  // half of the PLL clock
    }

    uint8_t read(uint16_t offset) override
    {
        if (offset == l_.synr) return synr_;
        if (offset == l_.refdv) return refdv_;
        if (offset == l_.clock_select) return select_;
        if (offset == l_.control) return control_;
        // The flags register: reading it lets the lock proceed.
        if (on() && !locked_ && remaining_ > 0 && --remaining_ == 0)
            locked_ = true;
        return locked_ ? l_.lock_bit : 0;
    }

    void write(uint16_t offset, uint8_t value) override
    {
        if (offset == l_.synr || offset == l_.refdv) {
            uint8_t& field = offset == l_.synr ? synr_ : refdv_;
            const uint8_t now = static_cast<uint8_t>(value & (offset == l_.synr ? 0x3F : 0x0F));
            // Only a change of the multiplier or divider restarts the lock (a
            // pod that writes a byte as its word rewrites the neighbour).
            const bool changed = now != field;
            field = now;
            if (on() && changed)
                start_lock();
        } else if (offset == l_.control) {
            bool was_on = on();
            control_ = value;
            if (!was_on && on())
                start_lock();
            if (!on()) {
                locked_ = false;
                select_ &= static_cast<uint8_t>(~l_.select_bit);
            }
        } else if (offset == l_.clock_select) {
            bool pll = value & l_.select_bit;
            select_ = static_cast<uint8_t>(value & ~l_.select_bit);
            if (pll && on() && locked_)
                select_ |= l_.select_bit;
        }
    }

private:
    bool on() const { return (control_ & l_.on_bit) != 0; }
    void start_lock()
    {
        locked_ = false;
        select_ &= static_cast<uint8_t>(~l_.select_bit);
        remaining_ = chip_.faults.pll_lock_polls;
        if (remaining_ == 0)
            locked_ = true;
    }

    SimChip& chip_;
    const PllLayout& l_;
    uint8_t synr_ = 0, refdv_ = 0, select_ = 0, control_ = 0;
    bool locked_ = false;
    int remaining_ = 0;
};

}  // namespace

std::unique_ptr<SimClockModule> make_pll(SimChip& chip)
{
    for (const PllLayout& layout : kLayouts)
        if (layout.kind == chip.model().pll)
            return std::make_unique<Pll>(chip, layout);
    return nullptr;
}

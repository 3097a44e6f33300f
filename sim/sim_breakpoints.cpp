// The breakpoint module in its two HC12/HCS12 register layouts (the
// HCS12X's has a file of its own). Its comparators are
// matched against the address of each instruction before it runs (data
// accesses are not compared); a match enters background mode before the
// instruction, or takes the SWI vector in the SWI modes.
//
// Six registers at 0x20: control 0 (bits 7-6 mode: 0x40 SWI dual address,
// 0xC0 background dual address, 0x80 background full (breakpoint 1 is
// data), 0 off; bit 5 program addresses only; bit 3 / bit 2: breakpoint 1
// / 0 compares 16 bits, else its upper 8 bits), control 1 (bit 6 enables
// breakpoint 1; bits 3-2 / 1-0 the access of breakpoint 1 / 0 that a data
// compare takes: 3 read, 2 write, else any), breakpoint 0 address,
// breakpoint 1 address or data. In a background mode without program
// addresses only, the data accesses are compared too: a match stops the
// processor after the instruction.
//
// Eight registers at 0x28: control 0 (bit 7 enable, bit 6 full mode (
// breakpoint 1 is data), bit 5 background (else SWI), bit 4 tagged (else
// forced; both stop before the instruction here)), control 1 (bits 7-6
// and 5-4: the compare of breakpoint 0 and 1: 0 all bits, 0x40/0x10 the
// high byte (a 256-byte range), 0xC0/0x30 only the page or 16 KB area),
// breakpoint 0 page, address high, low, breakpoint 1 page, address high,
// low. The page is compared for addresses of the program window only.
// Forced (not tagged) background breakpoints compare data accesses too,
// with the access of control 1 (bits 3-2 for breakpoint 0, 1-0 for
// breakpoint 1: 3 read, 2 write, else any): a match stops the processor
// after the instruction.
#include "sim/sim_chip.h"

namespace {

// The access field of a data compare: 3 reads, 2 writes, else both.
bool access_taken(uint8_t access, bool write) { return access == 3 ? !write : access == 2 ? write : true; }

class Hc12Breakpoints : public SimBreakpointModule {
public:
    explicit Hc12Breakpoints(SimChip& chip) { chip.claim_registers(0x20, 0x25, this); }
    void reset() override { std::fill(std::begin(r_), std::end(r_), 0); }
    uint8_t read(uint16_t offset) override { return r_[offset - 0x20]; }
    void write(uint16_t offset, uint8_t value) override { r_[offset - 0x20] = value; }

    bool armed() const override { return (r_[0] & 0xC0) != 0; }
    BreakAction check(uint16_t pc, uint8_t) override
    {
        uint8_t mode = r_[0] & 0xC0;
        if (mode == 0)
            return BreakAction::None;
        auto match = [&](int first, uint8_t full_bit) {
            uint16_t value = static_cast<uint16_t>(r_[first] << 8 | r_[first + 1]);
            return (r_[0] & full_bit) ? pc == value : (pc >> 8) == (value >> 8);
        };
        bool hit = match(2, 0x04) || (mode != 0x80 && (r_[1] & 0x40) && match(4, 0x08));
        if (!hit)
            return BreakAction::None;
        return mode == 0x40 ? BreakAction::Swi : BreakAction::Background;
    }
    bool compares_data() const override { return (r_[0] & 0x80) != 0 && !(r_[0] & 0x20); }
    BreakAction data_match(uint32_t access, bool write, uint8_t) override
    {
        if (!compares_data())
            return BreakAction::None;
        const uint16_t address = static_cast<uint16_t>(access);  // the CPU12 has no global accesses
        auto match = [&](int first, uint8_t full_bit, uint8_t access) {
            uint16_t value = static_cast<uint16_t>(r_[first] << 8 | r_[first + 1]);
            bool at = (r_[0] & full_bit) ? address == value : (address >> 8) == (value >> 8);
            return at && access_taken(access, write);
        };
        const bool hit = match(2, 0x04, r_[1] & 0x03) ||
                         ((r_[0] & 0xC0) != 0x80 && (r_[1] & 0x40) && match(4, 0x08, (r_[1] >> 2) & 0x03));
        return hit ? BreakAction::Background : BreakAction::None;
    }

private:
    uint8_t r_[6] = {};
};

class Hcs12Breakpoints : public SimBreakpointModule {
public:
    explicit Hcs12Breakpoints(SimChip& chip) { chip.claim_registers(0x28, 0x2F, this); }
    void reset() override { std::fill(std::begin(r_), std::end(r_), 0); }
    uint8_t read(uint16_t offset) override { return r_[offset - 0x28]; }
    void write(uint16_t offset, uint8_t value) override { r_[offset - 0x28] = value; }

    bool armed() const override { return (r_[0] & 0x80) != 0; }
    BreakAction check(uint16_t pc, uint8_t ppage) override
    {
        if (!(r_[0] & 0x80))
            return BreakAction::None;
        bool window = pc >= 0x8000 && pc < 0xC000;
        auto match = [&](int first, uint8_t mask) {
            uint16_t value = static_cast<uint16_t>(r_[first + 1] << 8 | r_[first + 2]);
            if (window && ppage != r_[first])
                return false;
            switch (mask) {
            case 1: return (pc >> 8) == (value >> 8);            // 256-byte range
            case 3: return (pc & 0xC000) == (value & 0xC000);    // the page, or the 16 KB area
            default: return pc == value;
            }
        };
        bool full = r_[0] & 0x40;
        bool hit = match(2, r_[1] >> 6) || (!full && match(5, (r_[1] >> 4) & 3));
        if (!hit)
            return BreakAction::None;
        return (r_[0] & 0x20) ? BreakAction::Background : BreakAction::Swi;
    }
    bool compares_data() const override { return (r_[0] & 0xB0) == 0xA0; }
    BreakAction data_match(uint32_t access, bool write, uint8_t) override
    {
        if (!compares_data())
            return BreakAction::None;
        const uint16_t address = static_cast<uint16_t>(access);  // the CPU12 has no global accesses
        auto match = [&](int first, uint8_t range, uint8_t access) {
            uint16_t value = static_cast<uint16_t>(r_[first + 1] << 8 | r_[first + 2]);
            bool at = range == 1 ? (address >> 8) == (value >> 8)
                    : range == 3 ? (address & 0xC000) == (value & 0xC000)
                                 : address == value;
            return at && access_taken(access, write);
        };
        bool full = r_[0] & 0x40;
        const bool hit = match(2, r_[1] >> 6, (r_[1] >> 2) & 3) || (!full && match(5, (r_[1] >> 4) & 3, r_[1] & 3));
        return hit ? BreakAction::Background : BreakAction::None;
    }

private:
    uint8_t r_[8] = {};
};

template <typename Layout>
std::unique_ptr<SimBreakpointModule> make_layout(SimChip& chip)
{
    return std::make_unique<Layout>(chip);
}

}  // namespace

std::unique_ptr<SimBreakpointModule> make_breakpoints(SimChip& chip)
{
    struct Maker {
        BreakpointKind kind;
        std::unique_ptr<SimBreakpointModule> (*make)(SimChip&);
    };
    static const Maker kMakers[] = {
        {BreakpointKind::Hc12, make_layout<Hc12Breakpoints>},
        {BreakpointKind::Hcs12, make_layout<Hcs12Breakpoints>},
        {BreakpointKind::S12x, make_s12x_breakpoints},
    };
    for (const Maker& m : kMakers)
        if (m.kind == chip.model().breakpoints)
            return m.make(chip);
    return nullptr;
}

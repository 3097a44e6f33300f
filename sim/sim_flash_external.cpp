// An external 16-bit flash device on the expanded bus, seen through the
// program window (device byte address = page * 0x4000 + window offset; the
// fixed areas show its two top pages). It takes the usual command cycles
// on word addresses 0x555 and 0x2AA (device address bits 0-10; the command
// code in the low byte):
//   AA 55 A0, then the word           program one word
//   AA 55 80 AA 55 10                 erase the whole device
//   AA 55 80 AA 55 30 at a sector     erase a 64 KB sector
//   F0 anywhere                       back to reading the array
// While its embedded algorithm runs, reads of the low byte give status:
// DQ7 the complement of the programmed bit 7 (0 while erasing), DQ6
// toggling at every read, DQ5 set when the operation failed (a bit that
// would have to go from 0 to 1); the high byte reads the same status. The
// algorithm ends after `faults.command_polls` status reads (never when
// negative); a failed one runs until F0 is written. A protected sector
// ignores program commands and is skipped by erases.
#include "sim/sim_chip.h"

namespace {

constexpr uint32_t kSector = 0x10000;

class ExternalFlash : public SimArrayController {
public:
    explicit ExternalFlash(SimChip& chip) : chip_(chip) {}

    void reset() override
    {
        cycle_ = 0;
        program_next_ = false;
        busy_ = failed_ = false;
        have_high_ = false;
    }

    bool direct_reads() const override { return false; }

    std::optional<uint8_t> array_read(uint32_t index) override
    {
        if (!busy_)
            return std::nullopt;
        if (index & 1) {
            toggle_ ^= 0x40;
            if (!failed_ && remaining_ > 0 && --remaining_ == 0) {
                finish();
                return std::nullopt;
            }
        }
        uint8_t status = static_cast<uint8_t>(toggle_ | (failed_ ? 0x20 : 0));
        if (erasing_)
            status |= 0x08;  // DQ3: the erase has begun
        else
            status |= static_cast<uint8_t>(~target_ & 0x80);
        return status;
    }

    void array_write(uint32_t index, uint8_t value) override
    {
        // The CPU writes words as two bytes, high byte (even address) first.
        if ((index & 1) == 0) {
            high_ = value;
            high_index_ = index;
            have_high_ = true;
            return;
        }
        uint8_t high = have_high_ && high_index_ == index - 1 ? high_ : 0xFF;
        have_high_ = false;
        word_write(index >> 1, static_cast<uint16_t>(high << 8 | value));
    }

    uint8_t read(uint16_t) override { return 0; }
    void write(uint16_t, uint8_t) override {}

private:
    void word_write(uint32_t word, uint16_t data)
    {
        uint8_t code = static_cast<uint8_t>(data);
        if (code == 0xF0 && !program_next_) {
            reset();  // a failed algorithm also ends here
            return;
        }
        if (busy_)
            return;
        if (program_next_) {
            program_next_ = false;
            program(word, data);
            return;
        }
        uint32_t a = word & 0x7FF;
        switch (cycle_) {
        case 0: cycle_ = a == 0x555 && code == 0xAA ? 1 : 0; break;
        case 1: cycle_ = a == 0x2AA && code == 0x55 ? 2 : 0; break;
        case 2:
            program_next_ = a == 0x555 && code == 0xA0;
            cycle_ = a == 0x555 && code == 0x80 ? 3 : 0;
            break;
        case 3: cycle_ = a == 0x555 && code == 0xAA ? 4 : 0; break;
        case 4: cycle_ = a == 0x2AA && code == 0x55 ? 5 : 0; break;
        case 5:
            cycle_ = 0;
            if (a == 0x555 && code == 0x10)
                erase(0, size());
            else if (code == 0x30)
                erase((word * 2) & ~(kSector - 1), kSector);
            break;
        default: cycle_ = 0; break;
        }
    }

    uint32_t size() const { return static_cast<uint32_t>(chip_.flash_cells().size()); }
    bool sector_protected(uint32_t index) const
    {
        return (chip_.faults.protected_sectors >> ((index / kSector) & 31)) & 1;
    }

    void program(uint32_t word, uint16_t data)
    {
        uint32_t index = word * 2;
        if (index + 1 >= size() || sector_protected(index))
            return;  // ignored: back to reading at once
        std::span<uint8_t> cells = chip_.flash_cells();
        uint16_t old = static_cast<uint16_t>(cells[index] << 8 | cells[index + 1]);
        erasing_ = false;
        target_ = static_cast<uint8_t>(data);
        // The operation's effect is set before it begins: one that takes no
        // status reads completes at once.
        pending_ = [this, index, data] {
            std::span<uint8_t> c = chip_.flash_cells();
            c[index] &= static_cast<uint8_t>(data >> 8);
            c[index + 1] &= static_cast<uint8_t>(data);
        };
        begin((old & data) != data);
    }

    void erase(uint32_t first, uint32_t count)
    {
        erasing_ = true;
        target_ = 0xFF;
        pending_ = [this, first, count] {
            std::span<uint8_t> c = chip_.flash_cells();
            for (uint32_t i = first; i < first + count && i < c.size(); ++i)
                if (!sector_protected(i))
                    c[i] = 0xFF;
        };
        begin(false);
    }

    void begin(bool fails)
    {
        busy_ = true;
        failed_ = fails;
        remaining_ = chip_.faults.command_polls;
        if (remaining_ == 0 && !fails)
            finish();
    }

    void finish()
    {
        if (pending_)
            pending_();
        pending_ = nullptr;
        busy_ = false;
    }

    SimChip& chip_;
    int cycle_ = 0;
    bool program_next_ = false;
    bool busy_ = false, failed_ = false, erasing_ = false;
    int remaining_ = 0;
    uint8_t target_ = 0xFF, toggle_ = 0;
    uint8_t high_ = 0xFF;
    uint32_t high_index_ = 0;
    bool have_high_ = false;
    std::function<void()> pending_;
};

}  // namespace

std::unique_ptr<SimArrayController> make_external_flash(SimChip& chip)
{
    return std::make_unique<ExternalFlash>(chip);
}

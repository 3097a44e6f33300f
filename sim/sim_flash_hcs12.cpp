// The HCS12 flash: one to four blocks, each with its own command state
// machine (sim_command_array.cpp), reached through a shared register
// window at 0x100-0x10B:
//   0x100 FCLKDIV  clock divider, written once after reset (bit 7 then set)
//   0x101 FSEC     the security byte, as read from 0xFF0F at reset
//   0x102 FTSTMOD  bit 4 (WRALL): writes reach every block at once
//   0x103 FCNFG    bits 1-0 (BKSEL) select the block of the registers below
//   0x104 FPROT    the selected block's protection
//   0x105 FSTAT    its status (CBEIF, CCIF, PVIOL, ACCERR, BLANK)
//   0x106 FCMD     its command (0x05 erase verify, 0x20 program word,
//                  0x40 sector erase, 0x41 mass erase)
//   0x108 FADDR, 0x10A FDATA  its address (word address within the block)
//                  and data; writable as the array write in special modes
// Block 0 holds the highest pages (the fixed pages and the vectors). An
// array write reaches the block its address lies in: a command written
// through another block's registers finds no array write there and fails
// with ACCERR. FPROT of block n is read at reset from 0xFF0D - n.
#include <vector>

#include "sim/sim_chip.h"

namespace {

constexpr uint16_t FCLKDIV = 0x100, FSEC = 0x101, FTSTMOD = 0x102, FCNFG = 0x103, FPROT = 0x104, FSTAT = 0x105,
                   FCMD = 0x106, FADDRHI = 0x108, FDATAHI = 0x10A;
constexpr uint8_t WRALL = 0x10;

class Hcs12Flash : public SimArrayController {
public:
    explicit Hcs12Flash(SimChip& chip) : chip_(chip)
    {
        const SimChipModel& m = chip.model();
        uint32_t count = m.flash_blocks ? m.flash_blocks : 1;
        std::span<uint8_t> all = chip.flash_cells();
        block_size_ = static_cast<uint32_t>(all.size()) / count;
        uint32_t sector = block_size_ > 0x10000 ? 1024 : 512;
        for (uint32_t b = 0; b < count; ++b)
            blocks_.emplace_back(all.subspan((count - 1 - b) * block_size_, block_size_), sector,
                                 SimCommandArray::Protection::Flash, m.low_protect_unit, chip.faults);
        chip.claim_registers(FCLKDIV, FDATAHI + 1, this);
    }

    void reset() override
    {
        clock_divider_ = test_mode_ = config_ = 0;
        const SimChipModel& m = chip_.model();
        for (size_t b = 0; b < blocks_.size(); ++b) {
            blocks_[b].reset();
            long index = chip_.flash_index(m.fixed_high_page, 0x3F0D - static_cast<uint32_t>(b));
            blocks_[b].protection = index < 0 ? 0xFF : chip_.flash_cells()[index];
        }
    }

    void array_write(uint32_t index, uint8_t value) override
    {
        uint32_t count = static_cast<uint32_t>(blocks_.size());
        uint32_t block = count - 1 - index / block_size_;
        for_blocks(block, [&](SimCommandArray& a) { a.array_write(index % block_size_, value, ready()); });
    }

    uint8_t read(uint16_t offset) override
    {
        SimCommandArray& a = selected();
        switch (offset) {
        case FCLKDIV: return clock_divider_;
        case FSEC: return chip_.security_byte();
        case FTSTMOD: return test_mode_;
        case FCNFG: return config_;
        case FPROT: return a.protection;
        case FSTAT:
            // Time passes for every block; the selected one answers.
            for (SimCommandArray& b : blocks_)
                b.advance();
            return a.status();
        case FCMD: return a.command();
        case FADDRHI: return static_cast<uint8_t>(a.address_register >> 8);
        case FADDRHI + 1: return static_cast<uint8_t>(a.address_register);
        case FDATAHI: return static_cast<uint8_t>(a.data_register >> 8);
        case FDATAHI + 1: return static_cast<uint8_t>(a.data_register);
        default: return 0;
        }
    }

    void write(uint16_t offset, uint8_t value) override
    {
        uint32_t block = selected_index();
        switch (offset) {
        case FCLKDIV:
            if (!ready())
                clock_divider_ = static_cast<uint8_t>((value & 0x7F) | 0x80);
            break;
        case FTSTMOD: test_mode_ = value & WRALL; break;
        case FCNFG: config_ = value & 0xE3; break;
        case FPROT: for_blocks(block, [&](SimCommandArray& a) { a.protection = value; }); break;
        case FSTAT: for_blocks(block, [&](SimCommandArray& a) { a.write_status(value, ready()); }); break;
        case FCMD: for_blocks(block, [&](SimCommandArray& a) { a.write_command(value); }); break;
        case FADDRHI:
        case FADDRHI + 1:
            for_blocks(block, [&](SimCommandArray& a) { a.write_address(offset == FADDRHI, value); });
            break;
        case FDATAHI:
        case FDATAHI + 1:
            for_blocks(block, [&](SimCommandArray& a) { a.write_data(offset == FDATAHI, value, ready()); });
            break;
        default: break;
        }
    }

private:
    bool ready() const { return (clock_divider_ & 0x80) != 0; }
    uint32_t selected_index() const { return (config_ & 3u) & static_cast<uint32_t>(blocks_.size() - 1); }
    SimCommandArray& selected() { return blocks_[selected_index()]; }
    // The block, or every block while WRALL is set.
    template <typename F>
    void for_blocks(uint32_t block, F f)
    {
        if (test_mode_ & WRALL) {
            for (SimCommandArray& a : blocks_)
                f(a);
        } else {
            f(blocks_[block]);
        }
    }

    SimChip& chip_;
    std::vector<SimCommandArray> blocks_;
    uint32_t block_size_ = 0x10000;
    uint8_t clock_divider_ = 0, test_mode_ = 0, config_ = 0;
};

}  // namespace

std::unique_ptr<SimArrayController> make_hcs12_flash(SimChip& chip) { return std::make_unique<Hcs12Flash>(chip); }

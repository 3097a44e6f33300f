// Register cache of the simulated chip.
#include "sim/sim_target.h"

#include <algorithm>

// Maps the debugger's register codes onto the CPU context and the chip's page registers. No copy
// is kept, so reads and writes act on the running chip directly. The symbol lookup searches the
// caller's sorted list.
uint32_t ChipTarget::get_register(int code)
{
    const Cpu12Registers& r = context_.r;
    switch (code) {
    case REG_A: return r.a;
    case REG_B: return r.b;
    case REG_CCR: return r.ccr;
    case REG_D: return r.d();
    case REG_X: return r.x;
    case REG_Y: return r.y;
    case REG_S: return r.sp;
    case REG_PC: return r.pc;
    case REG_PPAGE: return chip_.ppage();
    case REG_EPAGE: return chip_.variant() == ChipVariant::HCS12X ? chip_.register_byte(chipreg::EPAGE) : 0;
    case REG_WINDEF: return WINDEF_PROGRAM_WINDOW;
    case REG_PPC:
        // Only a PC in the window 0x8000-0xBFFF gets its page: PPAGE 0x31 and PC 0x8010 give
        // 0x318010.
        return r.pc >= 0x8000 && r.pc < 0xC000 ? static_cast<uint32_t>(chip_.ppage()) << 16 | r.pc : r.pc;
    default: return 0;
    }
}

void ChipTarget::set_register(int code, uint32_t value)
{
    Cpu12Registers& r = context_.r;
    switch (code) {
    case REG_A: r.a = static_cast<uint8_t>(value); break;
    case REG_B: r.b = static_cast<uint8_t>(value); break;
    case REG_CCR: r.ccr = static_cast<uint8_t>(value); break;
    case REG_D: r.set_d(static_cast<uint16_t>(value)); break;
    case REG_X: r.x = static_cast<uint16_t>(value); break;
    case REG_Y: r.y = static_cast<uint16_t>(value); break;
    case REG_S: r.sp = static_cast<uint16_t>(value); break;
    case REG_PC: r.pc = static_cast<uint16_t>(value); break;
    case REG_PPAGE: chip_.set_ppage(static_cast<uint8_t>(value)); break;
    case REG_PPC:
        // A value without page bits leaves PPAGE as it is; 0x328123 sets page 0x32 and PC 0x8123.
        if (value > 0xFFFF)
            chip_.set_ppage(static_cast<uint8_t>(value >> 16));
        r.pc = static_cast<uint16_t>(value);
        break;
    default: break;
    }
}

std::optional<TargetSymbol> ChipTarget::find_symbol_by_address(uint32_t address)
{
    if (symbols == nullptr || symbols->empty())
        return std::nullopt;
    // Finds the first symbol above the address, so the one before it is the nearest at or below:
    // with symbols at 0xC000 and 0xC010, 0xC005 gives the one at 0xC000.
    auto it = std::upper_bound(symbols->begin(), symbols->end(), address,
                               [](uint32_t a, const TargetSymbol& s) { return a < s.value; });
    if (it == symbols->begin())
        return std::nullopt;
    return *(it - 1);
}

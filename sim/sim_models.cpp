// The chip model table.
#include "sim/sim_models.h"

#include <cctype>

namespace {

using B = BreakpointKind;
using E = EepromKind;
using F = FlashKind;
using P = PllKind;
constexpr ChipVariant S = ChipVariant::HCS12;

// name, number, variant, register size, PPAGE, INITRM, INITEE, RAM, EEPROM,
// EEPROM kind, flash kind, first page, pages, fixed pages at 0x4000 and
// 0xC000, blocks, low protection unit, PLL, breakpoints, EEPROM divider,
// PARTID (its high byte the family: 0x00 DP256, 0x01 DT128, 0x02 DP512,
// 0x03 D64, 0x08 E256, 0x33 C32, 0xC4 the HCS12X).
//
// RAM and EEPROM sit where INITRM and INITEE put them: bits 7-3 give the
// base address bits 15-11 within a space of the next power of two of their
// size; INITRM bit 0 aligns the RAM to the top of that space, INITEE bit 0
// switches the EEPROM on.
constexpr SimChipModel kModels[] = {
    {"HCS12", 0, S, 0x400, 0x30, 0x09, 0x01, 0x3000, 0x1000, E::Hcs12, F::Hcs12, 0x30, 16, 0x3E, 0x3F, 4, 512,
     P::Hcs12, B::Hcs12, false, 0x0012},
    {"HCS12X", 0, ChipVariant::HCS12X, 0x800, 0x30, 0, 0, 0x8000, 0x1000, E::Hcs12, F::Hcs12, 0xE0, 32, 0xFD, 0xFF,
     4, 1024, P::Hcs12, B::S12x, false, 0xC410},
    {"TK144", 1, S, 0x200, 0xFF, 0x20, 0x09, 0x2000, 0x800, E::Hc12, F::Hc12Pulse, 0, 8, 6, 7, 4, 0, P::None,
     B::Hc12, false},
    {"TK144A", 2, S, 0x200, 0xFF, 0x20, 0x09, 0x2000, 0x800, E::Hc12, F::Hc12Row, 0, 8, 6, 7, 4, 0, P::None,
     B::Hc12, true},
    {"KD128", 3, S, 0x400, 0x30, 0x20, 0x09, 0x2000, 0x800, E::Hcs12, F::Hc12RowBlocks, 0, 8, 6, 7, 4, 0, P::Hc12,
     B::Hcs12, false},
    {"A4", 4, S, 0x200, 0x35, 0x08, 0x11, 0x400, 0x1000, E::Hc12, F::External, 0, 32, 0x1E, 0x1F, 1, 0, P::None,
     B::None, false},
    {"K128", 5, S, 0x400, 0x30, 0x20, 0x09, 0x2000, 0x800, E::Hcs12, F::Hc12RowBlocks, 0, 8, 6, 7, 4, 0, P::Hc12,
     B::Hcs12, false},
    {"DT128", 6, S, 0x200, 0xFF, 0x20, 0x09, 0x2000, 0x800, E::Hc12, F::Hc12Row, 0, 8, 6, 7, 4, 0, P::None,
     B::Hc12, true},
    {"DP256", 7, S, 0x400, 0x30, 0x09, 0x01, 0x3000, 0x1000, E::Hcs12, F::Hcs12, 0x30, 16, 0x3E, 0x3F, 4, 512,
     P::Hcs12, B::Hcs12, false, 0x0012},
    {"DB128", 8, S, 0x400, 0x30, 0x09, 0x01, 0x3000, 0x800, E::Hcs12, F::Hcs12, 0x38, 8, 0x3E, 0x3F, 2, 512,
     P::Hcs12, B::Hcs12, false, 0x0100},
    {"DJ64", 9, S, 0x400, 0x30, 0x09, 0x01, 0x1000, 0x400, E::Hcs12, F::Hcs12, 0x3C, 4, 0x3E, 0x3F, 1, 512,
     P::Hcs12, B::Hcs12, false, 0x0300},
    {"DJ128", 10, S, 0x400, 0x30, 0x09, 0x01, 0x3000, 0x800, E::Hcs12, F::Hcs12, 0x38, 8, 0x3E, 0x3F, 2, 512,
     P::Hcs12, B::Hcs12, false, 0x0100},
    {"A128", 11, S, 0x400, 0x30, 0x09, 0x01, 0x3000, 0x800, E::Hcs12, F::Hcs12, 0x38, 8, 0x3E, 0x3F, 2, 512,
     P::Hcs12, B::Hcs12, false, 0x0100},
    {"A256", 12, S, 0x400, 0x30, 0x09, 0x01, 0x3000, 0x1000, E::Hcs12, F::Hcs12, 0x20, 32, 0x3E, 0x3F, 4, 1024,
     P::Hcs12, B::Hcs12, false, 0x0012},
    {"9S12XX64", 13, S, 0x400, 0x30, 0x09, 0x01, 0x1000, 0x400, E::Hcs12, F::Hcs12, 0x3C, 4, 0x3E, 0x3F, 1, 512,
     P::Hcs12, B::Hcs12, false, 0x0300},
    {"9S12XX128", 14, S, 0x400, 0x30, 0x09, 0x01, 0x3000, 0x800, E::Hcs12, F::Hcs12, 0x38, 8, 0x3E, 0x3F, 2, 512,
     P::Hcs12, B::Hcs12, false, 0x0100},
    {"9S12WQ384", 15, S, 0x400, 0x30, 0x09, 0x01, 0x3000, 0x1000, E::Hcs12, F::Hcs12, 0x30, 16, 0x3E, 0x3F, 4, 512,
     P::Hcs12, B::Hcs12, false, 0x0200},
    {"9S12XX512", 16, S, 0x400, 0x30, 0x09, 0x01, 0x3000, 0x1000, E::Hcs12, F::Hcs12, 0x20, 32, 0x3E, 0x3F, 4, 1024,
     P::Hcs12, B::Hcs12, false, 0x0200},
    {"9S12C32", 17, S, 0x400, 0x30, 0x09, 0x01, 0x1000, 0, E::None, F::Hcs12, 0x3C, 4, 0x3E, 0x3F, 1, 512, P::Hcs12,
     B::Hcs12, false, 0x3300},
    {"9S12E256", 18, S, 0x400, 0x30, 0x09, 0x01, 0x4000, 0, E::None, F::Hcs12, 0x30, 16, 0x3E, 0x3F, 2, 1024,
     P::Hcs12, B::Hcs12, false, 0x0800},
};

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::span<const SimChipModel> sim_chip_models() { return kModels; }

const SimChipModel* find_chip_model(std::string_view name)
{
    for (const SimChipModel& m : kModels)
        if (same_name(m.name, name))
            return &m;
    return nullptr;
}

const SimChipModel& chip_model_of(ChipVariant variant) { return kModels[variant == ChipVariant::HCS12 ? 0 : 1]; }

// The chips' breakpoint module with its two comparators, in its two
// register layouts: six bytes at REGBASE + 0x20 (TK144, TK144A, DT128) and
// eight at REGBASE + 0x28 (the other models but the A4). The settings the
// user's dialogs keep ([HDBKPT] of the settings file), and the operations
// run control uses while the debugger owns the module: set one code
// address, clear the module, tell which comparator stopped the target.
#pragma once

#include <cstdint>

enum class HardBreakLayout : uint8_t { TK144, KD128 };

struct HardBreakSettings {
    uint8_t control0 = 0, control1 = 0;
    uint8_t page0 = 0;      // KD128 layout
    uint16_t address0 = 0;
    uint8_t page1 = 0;      // KD128 layout
    uint16_t value1 = 0;    // breakpoint 1 address or data
};

// The record of a model: the TK144 layout's models share one; the KD128
// models (3, 5), the DB128 models (8, 10, 11, 14) and the others each keep
// their own.
HardBreakSettings& HardBreakRecord(int model);
// [HDBKPT] BrkCt0, BrkCt1, BrkAval, BrkDval, BrkAvalPage, BrkDvalPage
// (hexadecimal digits without a prefix; an empty value is 0).
void ReadHardBreakSettings(HardBreakSettings& settings);
void SaveHardBreakSettings(const HardBreakSettings& settings, HardBreakLayout layout);
// Writes the record's register bytes (the user owns the module), a page 0
// replaced by the page of its address.
void WriteUserHardBreaks(const HardBreakSettings& settings, HardBreakLayout layout, int model);

// The page the module compares for an address without a page of its own:
// 0x4000-0x7FFF gives 6 (KD128 models) or 0x3E, 0xC000-0xFFFF 7 or 0x3F;
// other addresses keep bits 16-23.
uint8_t HardBreakPageOf(uint32_t address, int model);

// Run control's operations on the module of the layout.
void SetLayoutHardwareBreakpoint(HardBreakLayout layout, int model, uint32_t address, int first);
void ClearLayoutHardwareBreakpoints(HardBreakLayout layout, int model);
// 1 or 2 when the user owns the module and comparator 0 or 1 matches the
// stop address (compared with the zero-extended 16-bit addresses), else 0.
int LayoutHardwareBreakHit(HardBreakLayout layout, const HardBreakSettings& settings, uint32_t pc);

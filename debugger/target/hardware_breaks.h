// The chips' breakpoint modules in their three register layouts: two
// comparators in six bytes at REGBASE + 0x20 (TK144, TK144A, DT128) or in
// eight at REGBASE + 0x28 (the other models but the A4), and the HCS12X's
// four comparators (A-D) on global addresses behind its controls at
// REGBASE + 0x20, which an HCS12X chip carries whatever model it was chosen
// as. The settings the user's dialogs keep ([HDBKPT] of the settings file),
// and the operations run control uses while the debugger owns the module:
// set one code address, clear the module, tell which comparator stopped
// the target, compare data addresses, arm it again before a run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "debugger/target/flash_dispatch.h"
#include "debugger/target/target_options.h"

enum class HardBreakLayout : uint8_t { TK144, KD128, S12X };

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
// Writes the record to the module of the layout (the user owns it): the
// register bytes in the two-comparator layouts, a page 0 replaced by the
// page of its address; the HCS12X's comparators as they take the same
// settings (hardware_breaks_s12x.cpp).
void WriteUserHardBreaks(const HardBreakSettings& settings, HardBreakLayout layout, int model);

// The page the module compares for an address without a page of its own:
// 0x4000-0x7FFF gives 6 (KD128 models) or 0x3E, 0xC000-0xFFFF 7 or 0x3F;
// other addresses keep bits 16-23.
uint8_t HardBreakPageOf(uint32_t address, int model);

// The layout of the module the chip carries, for a family whose models'
// chips carry `family`: the HCS12X's when the chip's part identification
// (PARTID at REGBASE + 0x1A, read once after each connection or reset)
// names the HCS12X family.
HardBreakLayout ChipBreakLayout(HardBreakLayout family);
// The chip may be another one now (a connection, a reset): its part
// identification is read again, and the HCS12X's comparators are cleared
// before they are next set.
void ForgetChipBreakModule();
// The comparators run control may give code or data addresses.
int LayoutComparators(HardBreakLayout layout);
// The layout's comparators each compare code or data on their own.
bool LayoutComparesCodeWithData(HardBreakLayout layout);

// Run control's operations on the module of the layout.
void SetLayoutHardwareBreakpoint(HardBreakLayout layout, int model, uint32_t address, int first);
void ClearLayoutHardwareBreakpoints(HardBreakLayout layout, int model);
// The module's comparators on the data addresses (a single one fills both
// of a two-comparator module), background mode, whole addresses, the
// access kinds given, and on the code addresses before them; false when
// the layout cannot compare them (two comparators take no code addresses
// beside data).
bool SetLayoutDataBreakpoints(HardBreakLayout layout, int model, std::span<const DataComparator> comparators,
                              std::span<const uint32_t> code);
// The comparators that stopped the chip, for a layout whose module records
// its matches (the HCS12X's); nullopt for the others.
std::optional<uint8_t> LayoutHardwareBreakMatches(HardBreakLayout layout, int model);
// Before a run: a module that disarms itself at its break (the HCS12X's)
// is armed again with the comparators it was given, or with the user's
// settings while the user owns it.
void ArmLayoutHardwareBreakpoints(HardBreakLayout layout, int model);
// 1 or 2 when the user owns the module and its breakpoint 0 or 1 stopped
// the chip: the two-comparator layouts compare the stop address with the
// zero-extended 16-bit addresses, the HCS12X's module tells by its match
// flags; else 0.
int LayoutHardwareBreakHit(HardBreakLayout layout, const HardBreakSettings& settings, uint32_t pc);

// The HCS12X layout's operations (hardware_breaks_s12x.cpp; the model is
// not needed there).
void SetS12xHardwareBreakpoint(int model, uint32_t address, int first);
void ClearS12xHardwareBreakpoints(int model);
bool SetS12xDataBreakpoints(int model, std::span<const DataComparator> comparators, std::span<const uint32_t> code);
std::optional<uint8_t> S12xHardwareBreakMatches(int model);
void ArmS12xHardwareBreakpoints(int model);
void WriteS12xUserHardBreaks(const HardBreakSettings& settings, int model);
int S12xUserHardwareBreakHit(const HardBreakSettings& settings, uint32_t pc);
void ForgetS12xComparators();

// The breakpoint operations of a family whose models' chips carry the
// module in the layout `L` (the current chip model's record).
template <HardBreakLayout L>
class LayoutBreakFamily : public FlashFamily {
public:
    int HardwareBreakHit(uint32_t pc) override
    {
        return LayoutHardwareBreakHit(ChipBreakLayout(L), HardBreakRecord(Options().chipModel), pc);
    }
    void SetHardwareBreakpoint(uint32_t address, int first) override
    {
        SetLayoutHardwareBreakpoint(ChipBreakLayout(L), Options().chipModel, address, first);
    }
    void ClearHardwareBreakpoints() override
    {
        ClearLayoutHardwareBreakpoints(ChipBreakLayout(L), Options().chipModel);
    }
    bool SetDataBreakpoints(std::span<const DataComparator> comparators, std::span<const uint32_t> code) override
    {
        return SetLayoutDataBreakpoints(ChipBreakLayout(L), Options().chipModel, comparators, code);
    }
    std::optional<uint8_t> HardwareBreakMatches() override
    {
        return LayoutHardwareBreakMatches(ChipBreakLayout(L), Options().chipModel);
    }
    int HardwareComparators() override { return LayoutComparators(ChipBreakLayout(L)); }
    bool ComparesCodeWithData() override { return LayoutComparesCodeWithData(ChipBreakLayout(L)); }
    void ArmHardwareBreakpoints() override { ArmLayoutHardwareBreakpoints(ChipBreakLayout(L), Options().chipModel); }
};

// The "Hardware Breakpoints" dialogs' logic: the state they open with (the
// owner flag and [HDBKPT]) and their OK, which stores the settings and,
// while the user owns the module, writes its registers. Cancel changes
// nothing. The dialog of the TK144 layout:
struct Tk144BreakDialog {
    bool user = false;         // "&Allocate (to user)" (else "&Release (to KIV)")
    uint8_t mode = 0;          // 0x40 "&SWI Dual Address", 0xC0 "BDM &Dual Mode", 0x80 "BDM &Full Mode", 0
    bool programOnly = false;  // "Break on &Program Addresses Only"
    bool full0 = false, full1 = false;  // "16 bits" (else "Upper 8 bits")
    bool enable1 = false;      // "&Enable BreakPoint 1"
    uint8_t access0 = 0;       // 0x03 read, 0x02 write, 0 any
    uint8_t access1 = 0;       // 0x0C read, 0x08 write, 0 any
    uint8_t bytes = 0;         // 0x10 "High Byte Only", 0x20 "Low Byte Only", 0 "16 bits"
    std::string value0, value1;  // edits 160 and 155 ("0x" and the stored text)
};
Tk144BreakDialog OpenTk144BreakDialog();
// False when a value is missing (its message shown; nothing written).
bool Tk144BreakDialogOk(const Tk144BreakDialog& dialog);

// The dialog of the KD128 layout.
struct Kd128BreakDialog {
    bool user = false;
    bool enabled = false;     // "&Enabled"
    bool fullMode = false;    // "BDM &Full Mode" (else "&Dual Address")
    bool enterBdm = false;    // "Enter &BDM" (else "Execute &SWI")
    bool tagged = false;      // "&Tagged (instruction execution)" (else "&Force (next instruction)")
    uint8_t range0 = 0;       // 0x40 "256 byte Range", 0xC0 "16k byte Range", 0 "Full Compare"
    uint8_t range1 = 0;       // dual address: 0x10, 0x30 or 0
    uint8_t compare = 0;      // full mode: 0x10 "High", 0x20 "Low", 0x30 "No Compare", 0 "High && Low"
    uint8_t access0 = 0;      // 0x0C read, 0x08 write, 0 any
    uint8_t access1 = 0;      // 0x03 read, 0x02 write, 0 any
    std::string address0, page0, value1, page1;  // edits 160, 171, 155, 172
};
Kd128BreakDialog OpenKd128BreakDialog();
bool Kd128BreakDialogOk(const Kd128BreakDialog& dialog);

// Set when an OK hands the module back to the debugger, so run control
// sets its breakpoints again; taking it clears it.
bool TakeHardwareBreaksReleased();

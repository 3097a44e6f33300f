// The HCS12X's breakpoint module as run control sets it: each code or data
// address in a comparator of its own (A-D), compared with the global
// address the CPU reaches it at, a match breaking into background mode at
// once whatever the state sequencer's state. Code addresses are tagged (the
// chip stops before the instruction), data addresses forced with their
// access kind (it stops after the instruction that made the access). The
// module disarms itself at its break: it is armed again before each run.
//
// DBGC1 (REGBASE + 0x20): arm, background mode, CPU breakpoints, and which
// comparator the registers at + 0x28 show (3: the match flags at + 0x27,
// set by each comparator's match since the module was armed); the other
// registers take writes only while it is disarmed: DBGC2 (+ 0x23, no
// ranges) and the comparator's control, 23-bit address, data and masks
// (+ 0x28 to + 0x2F).
#include <array>
#include <cstdint>

#include "debugger/kernel/global_addresses.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/target_options.h"

namespace {

constexpr uint16_t S12X_DBGC1 = 0x20, S12X_DBGMFR = 0x27, S12X_DBGXCTL = 0x28;
constexpr uint8_t S12X_ARMED = 0x98;  // ARM, BDM, the CPU's breakpoint
constexpr uint8_t S12X_ARM = 0x80, S12X_BDM = 0x10, S12X_CPU_BREAK = 0x08, S12X_COMRV = 0x03, S12X_SHOW_FLAGS = 0x03;
constexpr uint8_t S12X_CTL_TAG = 0x20, S12X_CTL_BRK = 0x10, S12X_CTL_RW = 0x08, S12X_CTL_RWE = 0x04;
constexpr uint8_t S12X_CTL_COMPE = 0x01;
constexpr int S12X_COMPARATORS = 4;

uint8_t s12x_user_c1 = 0;   // DBGC1 of the user's settings (0: not enabled)
int s12x_given = 0;         // comparators given since the module was cleared
uint8_t s12x_stale = 0x0F;  // comparators that may still be enabled (bit n: comparator n)
bool s12x_armed = false;    // armed for the run since it was last cleared

void s12x_put(uint16_t offset, std::span<const uint8_t> bytes)
{
    WriteTargetBlockDirect(bytes, (Options().regBase + offset) & 0xFFFF);
}

// Comparator `n` with its control, global address and (A and C) data
// compare: value high, low, mask high, low (the module disarmed by the
// selection).
void s12x_comparator(int n, uint8_t control, uint32_t global, std::array<uint8_t, 4> data = {})
{
    const uint8_t select[] = {static_cast<uint8_t>(n)};
    s12x_put(S12X_DBGC1, select);
    const uint8_t bytes[8] = {control, static_cast<uint8_t>((global >> 16) & 0x7F), static_cast<uint8_t>(global >> 8),
                              static_cast<uint8_t>(global), data[0], data[1], data[2], data[3]};
    s12x_put(S12X_DBGXCTL, bytes);
    s12x_stale = static_cast<uint8_t>(s12x_stale | 1u << n);
}

void s12x_arm()
{
    const uint8_t c1[] = {static_cast<uint8_t>(S12X_ARMED | (s12x_given - 1))};
    s12x_put(S12X_DBGC1, c1);
    s12x_armed = true;
}

// Disarmed, no trace, no ranges; the comparators from `keep` up that may
// still be enabled switched off.
void s12x_start(int keep)
{
    const uint8_t controls[4] = {0, 0, 0, 0};  // DBGC1, DBGSR (read only), DBGTCR, DBGC2
    s12x_put(S12X_DBGC1, controls);
    for (int n = keep; n < S12X_COMPARATORS; ++n)
        if (s12x_stale & (1u << n))
            s12x_comparator(n, 0, 0);
    s12x_stale &= static_cast<uint8_t>((1u << keep) - 1);
    s12x_given = 0;
    s12x_armed = false;
}

}  // namespace

void SetS12xHardwareBreakpoint(int, uint32_t address, int first)
{
    if (first)
        s12x_start(1);
    if (s12x_given >= S12X_COMPARATORS)
        return;
    s12x_comparator(s12x_given++, S12X_CTL_TAG | S12X_CTL_BRK | S12X_CTL_COMPE, GlobalAddressOf(address));
    s12x_arm();
}

void ClearS12xHardwareBreakpoints(int)
{
    const uint8_t off[] = {0};
    s12x_put(S12X_DBGC1, off);
    s12x_given = 0;
    s12x_armed = false;
}

bool SetS12xDataBreakpoints(int, std::span<const DataComparator> comparators, std::span<const uint32_t> code)
{
    if (comparators.empty() || comparators.size() + code.size() > S12X_COMPARATORS)
        return false;
    s12x_start(static_cast<int>(comparators.size() + code.size()));
    for (uint32_t address : code)
        s12x_comparator(s12x_given++, S12X_CTL_TAG | S12X_CTL_BRK | S12X_CTL_COMPE, GlobalAddressOf(address));
    for (const DataComparator& c : comparators) {
        // 1 reads, 2 writes (RW compared), 3 both.
        const uint8_t access = c.access == 1 ? S12X_CTL_RWE | S12X_CTL_RW : c.access == 2 ? S12X_CTL_RWE : 0;
        s12x_comparator(s12x_given++, static_cast<uint8_t>(S12X_CTL_BRK | S12X_CTL_COMPE | access),
                        GlobalAddressOf(c.address));
    }
    s12x_arm();
    return true;
}

void ArmS12xHardwareBreakpoints(int)
{
    if (HardwareBreaksAllocatedToUser()) {
        if (s12x_user_c1 & S12X_ARM) {
            const uint8_t c1[] = {s12x_user_c1};
            s12x_put(S12X_DBGC1, c1);
            s12x_armed = true;
        }
        return;
    }
    if (s12x_given > 0)
        s12x_arm();
}

namespace {

// The dialog's access bits (3 read, 2 write, else any) as a comparator's.
uint8_t s12x_user_access(uint8_t kind)
{
    return kind == 3 ? S12X_CTL_RWE | S12X_CTL_RW : kind == 2 ? S12X_CTL_RWE : 0;
}

// The global address of a breakpoint of the dialog: its page counts in the
// program window (0: the page PPAGE holds), the CPU's map elsewhere.
uint32_t s12x_user_global(uint8_t page, uint16_t address)
{
    const bool window = address >= 0x8000 && address < 0xC000;
    return GlobalAddressOf(window && page != 0 ? static_cast<uint32_t>(page) << 16 | address : address);
}

// A breakpoint of the dialog in comparator `n`, and with a range (control
// 1's 0x40/0x10 "256 byte Range", 0xC0/0x30 "16k byte Range") its end in
// the next one: the range inside them matches with `n`'s control.
void s12x_user_breakpoint(int n, uint8_t control, uint32_t global, uint8_t range, std::array<uint8_t, 4> data = {})
{
    const uint32_t span = range == 0 ? 0 : range == 1 ? 0xFF : 0x3FFF;
    s12x_comparator(n, control, global & ~span, data);
    if (span != 0)
        s12x_comparator(n + 1, 0, global | span);
}

}  // namespace

// The "Hardware Breakpoints" dialog's settings as this module takes them:
// breakpoint 0 in comparator A (B the end of its range), in full mode with
// A's data compare of breakpoint 1's value ("High && Low", "High", "Low"
// or "No Compare" as the masks), else breakpoint 1 in C (D the end of its
// range); tagged, or forced with each one's access kinds; every match
// breaking at once, into background mode or SWI; armed while "Enabled".
void WriteS12xUserHardBreaks(const HardBreakSettings& s, int)
{
    const bool enabled = (s.control0 & 0x80) != 0, full = (s.control0 & 0x40) != 0;
    const bool bdm = (s.control0 & 0x20) != 0, tagged = (s.control0 & 0x10) != 0;
    const uint8_t range0 = static_cast<uint8_t>(s.control1 >> 6), range1 = static_cast<uint8_t>((s.control1 >> 4) & 3);
    s12x_start(0);
    s12x_stale = 0x0F;
    const uint8_t ranges[] = {static_cast<uint8_t>((range0 != 0 ? 0x01 : 0) | (!full && range1 != 0 ? 0x04 : 0))};
    s12x_put(0x23, ranges);
    const auto control = [&](uint8_t access) {
        return static_cast<uint8_t>(S12X_CTL_BRK | S12X_CTL_COMPE | (tagged ? S12X_CTL_TAG : s12x_user_access(access)));
    };
    std::array<uint8_t, 4> data = {};
    if (full) {
        const uint8_t compare = s.control1 & 0x30;  // 0 both bytes, 0x10 the high, 0x20 the low, 0x30 none
        data = {static_cast<uint8_t>(s.value1 >> 8), static_cast<uint8_t>(s.value1),
                static_cast<uint8_t>(compare == 0 || compare == 0x10 ? 0xFF : 0),
                static_cast<uint8_t>(compare == 0 || compare == 0x20 ? 0xFF : 0)};
    }
    s12x_user_breakpoint(0, control((s.control1 >> 2) & 3), s12x_user_global(s.page0, s.address0), range0, data);
    if (!full)
        s12x_user_breakpoint(2, control(s.control1 & 3), s12x_user_global(s.page1, s.value1), range1);
    s12x_user_c1 = enabled ? static_cast<uint8_t>(S12X_ARM | (bdm ? S12X_BDM : 0) | S12X_CPU_BREAK) : 0;
    const uint8_t c1[] = {s12x_user_c1};
    s12x_put(S12X_DBGC1, c1);
    s12x_armed = enabled;
}

// Breakpoint 0 is comparator A (its range's match), breakpoint 1 C.
int S12xUserHardwareBreakHit(const HardBreakSettings&, uint32_t)
{
    const std::optional<uint8_t> matched = S12xHardwareBreakMatches(0);
    if (!matched)
        return 0;
    return (*matched & 0x01) ? 1 : (*matched & 0x04) ? 2 : 0;
}

// A module armed for the run that has left its armed state broke at a
// match: its flags say which comparators matched (every one given breaks
// at once). Shown at + 0x27 while DBGC1 selects them; the selection is put
// back.
std::optional<uint8_t> S12xHardwareBreakMatches(int)
{
    if (!s12x_armed)
        return 0;
    uint8_t c1 = 0;
    if (ReadTargetBlockDirect({&c1, 1}, (Options().regBase + S12X_DBGC1) & 0xFFFF) == 0)
        return std::nullopt;
    if (c1 & S12X_ARM)
        return 0;
    const uint8_t show[] = {static_cast<uint8_t>((c1 & ~S12X_COMRV) | S12X_SHOW_FLAGS)};
    s12x_put(S12X_DBGC1, show);
    uint8_t flags = 0;
    const bool read = ReadTargetBlockDirect({&flags, 1}, (Options().regBase + S12X_DBGMFR) & 0xFFFF) != 0;
    const uint8_t back[] = {c1};
    s12x_put(S12X_DBGC1, back);
    if (!read)
        return std::nullopt;
    return static_cast<uint8_t>(flags & ((1u << S12X_COMPARATORS) - 1));
}

void ForgetS12xComparators()
{
    s12x_user_c1 = 0;
    s12x_given = 0;
    s12x_stale = 0x0F;
    s12x_armed = false;
}

// The HCS12X's breakpoint module: four comparators (A-D) on the 23-bit
// global address of the CPU's instructions and data accesses, a state
// sequencer that the comparators' matches drive from state 1 through
// states 2 and 3 to the final state, and the breakpoint it then asks for.
//
// Registers from 0x20 (writes to all but DBGC1 are ignored while armed):
//   0x20 DBGC1   bit 7 ARM (armed: state 1; cleared when the final state
//                is reached), bit 6 TRIG (written 1: the final state at
//                once; reads 0), bit 5 XGSBPE, bit 4 BDM (a breakpoint
//                enters background mode, else takes SWI), bits 3-2 DBGBRK
//                (bit 3: the final state breaks the CPU; bit 2 XGATE, none
//                here), bits 1-0 COMRV (the comparator seen at 0x28-0x2F
//                and the register seen at 0x27)
//   0x21 DBGSR   bits 2-0: the state (0 disarmed, 1-3, 4 final), read only
//   0x22 DBGTCR  trace control, kept (no trace is recorded)
//   0x23 DBGC2   bits 3-2 CDCM, bits 1-0 ABCM: 01 comparators C-D (A-B)
//                match an address inside their range, 10 outside it,
//                with C's (A's) control; then D (B) matches nothing alone
//   0x24-0x26    DBGTBH, DBGTBL, DBGCNT: the trace buffer, reads 0
//   0x27         COMRV 0-2: DBGSCR1-3, the state control of states 1-3
//                (bits 3-0); COMRV 3: DBGMFR, bit n set when comparator n
//                (A = 0) matched since the module was armed (read only)
//   0x28 DBGXCTL bit 7 SZE, 6 SZ (kept: the size is not compared), 5 TAG
//                (the instruction at the address is tagged: the match comes
//                when it is about to run, else any access is forced: data
//                at once after the instruction, an opcode before it), 4 BRK
//                (a match goes to the final state whatever the state), 3 RW
//                (1 read, 0 write), 2 RWE (RW compared), 1 NDB on A and C
//                (kept), 0 COMPE (enabled)
//   0x29-0x2B    DBGXAH (bits 6-0: address bits 22-16), DBGXAM, DBGXAL
//   0x2C-0x2F    A and C: DBGXDH, DBGXDL, DBGXDHM, DBGXDLM (kept: data
//                values are not compared); B and D: read 0
//
// Match n of the sequencer is comparator n (match 0 and 2 the ranges in a
// range mode). A state's control selects where a match leads: 0 any match
// to the next of the other states (state 1: 2; state 2: 1; state 3: 1),
// 1 any match to the other one (3, 3, 2), 2 any match to the final state,
// 3-5 one match (state 1: match 2; state 2: match 3; state 3: match 0 for
// 3, match 1 for 4 and 5) to those states in turn, else nothing moves.
#include <algorithm>

#include "sim/sim_chip.h"

namespace {

constexpr uint8_t DBGC1_ARM = 0x80, DBGC1_TRIG = 0x40, DBGC1_BDM = 0x10, DBGC1_CPU_BREAK = 0x08;
constexpr uint8_t CTL_TAG = 0x20, CTL_BRK = 0x10, CTL_RW = 0x08, CTL_RWE = 0x04, CTL_COMPE = 0x01;
constexpr uint8_t FINAL_STATE = 4;

// Where each state's control sends a match: next[state - 1][code][match]
// (0: no move). Codes 6 and up move nothing.
constexpr uint8_t Fin = FINAL_STATE;
constexpr uint8_t kNextState[3][6][4] = {
    {{2, 2, 2, 2}, {3, 3, 3, 3}, {Fin, Fin, Fin, Fin}, {0, 0, 2, 0}, {0, 0, 3, 0}, {0, 0, Fin, 0}},
    {{1, 1, 1, 1}, {3, 3, 3, 3}, {Fin, Fin, Fin, Fin}, {0, 0, 0, 1}, {0, 0, 0, 3}, {0, 0, 0, Fin}},
    {{1, 1, 1, 1}, {2, 2, 2, 2}, {Fin, Fin, Fin, Fin}, {1, 0, 0, 0}, {0, 2, 0, 0}, {0, Fin, 0, 0}},
};

// What is compared: the address of an instruction about to run, or a data
// access of the one that ran.
enum class S12xAccess : uint8_t { Opcode, Read, Write };

class S12xBreakpoints : public SimBreakpointModule {
public:
    explicit S12xBreakpoints(SimChip& chip) : chip_(chip) { chip.claim_registers(0x20, 0x2F, this); }

    void reset() override
    {
        c1_ = tcr_ = c2_ = flags_ = 0;
        state_ = 0;
        trigger_ = false;
        for (auto& s : scr_)
            s = 0;
        for (auto& c : comparators_)
            std::fill(std::begin(c), std::end(c), 0);
    }

    uint8_t read(uint16_t offset) override
    {
        const int visible = c1_ & 3;
        switch (offset) {
        case 0x20: return c1_;
        case 0x21: return static_cast<uint8_t>(state_);
        case 0x22: return tcr_;
        case 0x23: return c2_;
        case 0x27: return visible == 3 ? flags_ : scr_[visible];
        default: break;
        }
        if (offset >= 0x28 && !(offset >= 0x2C && (visible & 1)))
            return comparators_[visible][offset - 0x28];
        return 0;
    }

    void write(uint16_t offset, uint8_t value) override
    {
        if (offset == 0x20) {
            const bool arming = (value & DBGC1_ARM) && !armed();
            c1_ = static_cast<uint8_t>(value & ~DBGC1_TRIG);
            if (arming) {
                state_ = 1;
                flags_ = 0;
            } else if (!armed()) {
                state_ = 0;
            }
            if ((value & DBGC1_TRIG) && armed())
                trigger_ = true;
            return;
        }
        if (armed())
            return;
        const int visible = c1_ & 3;
        switch (offset) {
        case 0x22: tcr_ = value; return;
        case 0x23: c2_ = value & 0x0F; return;
        case 0x27:
            if (visible < 3)
                scr_[visible] = value & 0x0F;
            return;
        default: break;
        }
        if (offset < 0x28 || (offset >= 0x2C && (visible & 1)))
            return;  // read only, or the data registers B and D lack
        comparators_[visible][offset - 0x28] = offset == 0x29 ? value & 0x7F : value;
    }

    bool armed() const override { return (c1_ & DBGC1_ARM) != 0; }

    BreakAction check(uint16_t pc, uint8_t) override
    {
        if (!armed())
            return BreakAction::None;
        if (trigger_) {
            trigger_ = false;
            return final_state();
        }
        return compare(chip_.global_address(pc), S12xAccess::Opcode);
    }

    bool compares_data() const override
    {
        if (!armed())
            return false;
        for (const auto& c : comparators_)
            if ((c[0] & CTL_COMPE) && !(c[0] & CTL_TAG))
                return true;
        return false;
    }

    BreakAction data_match(uint32_t access, bool write, uint8_t) override
    {
        if (!armed())
            return BreakAction::None;
        const uint32_t global = (access & SIM_GLOBAL_ACCESS) != 0 ? access & 0x7FFFFF
                                                                  : chip_.global_address(static_cast<uint16_t>(access));
        return compare(global, write ? S12xAccess::Write : S12xAccess::Read);
    }

private:
    uint32_t address_of(int n) const
    {
        const uint8_t* c = comparators_[n];
        return static_cast<uint32_t>(c[1]) << 16 | static_cast<uint32_t>(c[2]) << 8 | c[3];
    }

    // Comparator `n`'s control takes the access (its address aside).
    bool takes(int n, S12xAccess access) const
    {
        const uint8_t control = comparators_[n][0];
        if (!(control & CTL_COMPE))
            return false;
        if (control & CTL_TAG)
            return access == S12xAccess::Opcode;
        if (!(control & CTL_RWE))
            return true;
        return (access == S12xAccess::Write) == !(control & CTL_RW);
    }

    // Whether match `m` (0-3) comes with this access.
    bool matches(int m, uint32_t global, S12xAccess access) const
    {
        const int pair_mode = m < 2 ? c2_ & 3 : (c2_ >> 2) & 3;
        const int first = m < 2 ? 0 : 2;
        if (pair_mode == 1 || pair_mode == 2) {
            if (m != first || !takes(first, access))
                return false;
            const bool inside = address_of(first) <= global && global <= address_of(first + 1);
            return pair_mode == 1 ? inside : !inside;
        }
        return takes(m, access) && address_of(m) == global;
    }

    BreakAction compare(uint32_t global, S12xAccess access)
    {
        for (int m = 0; m < 4 && armed(); ++m) {
            if (!matches(m, global, access))
                continue;
            flags_ |= static_cast<uint8_t>(1u << m);
            int next = (comparators_[m][0] & CTL_BRK) ? FINAL_STATE : 0;
            if (next == 0 && state_ >= 1 && state_ <= 3 && scr_[state_ - 1] < 6)
                next = kNextState[state_ - 1][scr_[state_ - 1]][m];
            if (next == FINAL_STATE)
                return final_state();
            if (next != 0)
                state_ = next;
        }
        return BreakAction::None;
    }

    // The session ends: the module disarms itself and breaks the CPU when
    // asked to.
    BreakAction final_state()
    {
        state_ = FINAL_STATE;
        c1_ &= static_cast<uint8_t>(~DBGC1_ARM);
        if (!(c1_ & DBGC1_CPU_BREAK))
            return BreakAction::None;
        return (c1_ & DBGC1_BDM) ? BreakAction::Background : BreakAction::Swi;
    }

    SimChip& chip_;
    uint8_t c1_ = 0, tcr_ = 0, c2_ = 0, flags_ = 0;
    uint8_t scr_[3] = {};
    uint8_t comparators_[4][8] = {};
    int state_ = 0;
    bool trigger_ = false;
};

}  // namespace

std::unique_ptr<SimBreakpointModule> make_s12x_breakpoints(SimChip& chip)
{
    return std::make_unique<S12xBreakpoints>(chip);
}

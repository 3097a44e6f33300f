// The run loop of the simulated chip, with the optional instruction trace.
#include "sim/sim_run.h"

#include <algorithm>
#include <string>

#include "debugger/target/disassembler.h"
#include "debugger/target/sim_helpers.h"
#include "sim/sim_target.h"

namespace {

// Drives the simulated CPU by single instructions or in chunks until it stops, a breakpoint
// matches or the cycle limit is reached. run_from_reset resets the chip and registers, picks a
// start address and hands over to run_chip, which continues from whatever state it finds. run_chip
// goes through chip_step when breakpoints are armed or a trace is wanted, and through sim_run
// otherwise. c.stop carries the reason for stopping between them and is turned into the RunEnd of
// the result.
void trace_line(std::FILE* out, SimChip& chip, SimContext& c, const std::vector<TargetSymbol>* symbols)
{
    ChipTarget target(chip, c);
    target.symbols = symbols;
    // The disassembler reads through the global target services, so the previous ones are saved
    // here and put back below; otherwise the global would still point at this local object after
    // the return.
    TargetServices* previous = target_services();
    set_target_services(&target);
    std::string text;
    uint32_t address = target.get_register(REG_PPC);
    DisassembleInstruction(address, DISASM_TEXT, text);
    auto label = target.find_symbol_exact(address);
    set_target_services(previous);
    if (label)
        std::fprintf(out, "%s:\n", label->name.c_str());
    std::fprintf(out, "%06x  %-28s a=%02x b=%02x x=%04x y=%04x s=%04x ccr=%02x\n", address, text.c_str(), c.r.a,
                 c.r.b, c.r.x, c.r.y, c.r.sp, c.r.ccr);
}

}  // namespace

int chip_step(SimChip& chip, SimContext& c)
{
    switch (chip.breakpoint_check(c.r.pc)) {
    case BreakAction::Background:
        c.stop = SimStop::Background;
        return 0;
    case BreakAction::Swi:
        simhelp::stack_all(c);
        simhelp::take_vector(c, VECTOR_SWI);
        return 1;
    case BreakAction::None:
        break;
    }
    // A module that compares data accesses stops after the instruction
    // that made a matching one (or takes the SWI vector there).
    const bool data = chip.breakpoints_compare_data();
    // Accesses are watched for this one step only, and only when the module compares data.
    c.watch_accesses = data;
    const int length = sim_step(c);
    c.watch_accesses = false;
    // An instruction that stopped by itself keeps its own stop reason. Bit i of c.written tells
    // whether access i was a write: with 0b10, the second one was.
    if (data && c.stop == SimStop::None)
        for (int i = 0; i < c.access_count; ++i) {
            switch (chip.breakpoint_data_match(c.accesses[i], (c.written >> i) & 1)) {
            case BreakAction::Background:
                c.stop = SimStop::Background;
                return 0;
            case BreakAction::Swi:
                simhelp::stack_all(c);
                simhelp::take_vector(c, VECTOR_SWI);
                return length;
            case BreakAction::None:
                break;
            }
        }
    return length;
}

RunResult run_chip(SimChip& chip, SimContext& c, const RunOptions& options)
{
    c.bus = &chip;
    c.hcs12 = options.hcs12_cycles;
    c.cpu12x = c.cpu12xe = chip.variant() == ChipVariant::HCS12X;
    c.stop = SimStop::None;
    RunResult result;
    uint64_t limit = options.cycle_limit ? options.cycle_limit : UINT64_MAX;
    // The counter is not cleared here: the limit is held against its total, while the result gives
    // only this run's share.
    uint64_t start_cycles = c.cycles;
    uint64_t count = 0;
    bool at_breakpoint = false;
    if (options.trace == nullptr) {
        // Without an armed breakpoint module the run goes in chunks at full
        // speed; a program that arms the module itself is seen at the end
        // of its chunk.
        constexpr uint64_t kChunk = 4096;
        while (c.stop == SimStop::None && c.cycles < limit) {
            if (chip.breakpoints_armed()) {
                // Both a breakpoint and a bgnd leave SimStop::Background; the 0 returned for a
                // breakpoint tells them apart.
                if (chip_step(chip, c) == 0 && c.stop == SimStop::Background) {
                    at_breakpoint = true;
                    break;
                }
                ++count;
            } else {
                // The bound is an absolute cycle count: at cycle 5000 with limit 6000 it is 6000,
                // not 9096.
                count += sim_run(c, std::min(limit, c.cycles + kChunk));
            }
        }
    } else {
        while (c.stop == SimStop::None && c.cycles < limit) {
            trace_line(options.trace, chip, c, options.symbols);
            if (chip_step(chip, c) == 0 && c.stop == SimStop::Background) {
                at_breakpoint = true;
                break;
            }
            ++count;
        }
    }
    result.cycles = c.cycles - start_cycles;
    result.instructions = count;
    switch (c.stop) {
    case SimStop::Background: result.end = at_breakpoint ? RunEnd::Breakpoint : RunEnd::Background; break;
    case SimStop::Stop: result.end = RunEnd::Stopped; break;
    case SimStop::Wait: result.end = RunEnd::Waiting; break;
    case SimStop::None: result.end = RunEnd::CycleLimit; break;
    }
    result.status = c.r.b;
    return result;
}

RunResult run_from_reset(SimChip& chip, SimContext& c, const RunOptions& options)
{
    chip.reset();
    c.bus = &chip;
    c.r = Cpu12Registers{};
    c.cycles = 0;
    uint16_t start = options.start >= 0 ? static_cast<uint16_t>(options.start) : chip.read16(VECTOR_RESET);
    // An erased vector reads 0xFFFF; an explicit start address skips this test.
    if (options.start < 0 && start == 0xFFFF) {
        RunResult result;
        result.end = RunEnd::NoReset;
        return result;
    }
    c.r.pc = start;
    return run_chip(chip, c, options);
}

/*
 * Runs the program on the instruction simulator and keeps a table of breakpoint entries whose
 * opcode is swapped in and out of code memory. SelectExecMode drives a run, either stepping and
 * comparing addresses or running until a planted opcode stops the simulator. An entry that a step
 * or a run reaches is disarmed and its index kept in at_pc_, and StepOneInstruction arms it again
 * after executing the instruction there. Memory reads and writes consult the table, so callers
 * work on the program's own bytes. Data events are found by comparing memory with a snapshot taken
 * when the run starts.
 */
#include "debugger/kernel/testing/sim_target_layer.h"

#include "debugger/kernel/global_addresses.h"

#include "debugger/kernel/events.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_engine.h"
#include "debugger/kernel/run_state.h"

bool SimTargetLayer::ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address)
{
    for (size_t i = 0; i < buffer.size(); ++i) {
        const uint32_t a = address + static_cast<uint32_t>(i);
        const Entry* e = find(a);
        buffer[i] = e != nullptr && e->patched ? e->saved : chip_.read_paged(a);
    }
    return true;
}

bool SimTargetLayer::WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint32_t a = address + static_cast<uint32_t>(i);
        // A write under a planted byte changes the saved byte; the opcode stays.
        if (Entry* e = find(a); e != nullptr && e->patched)
            e->saved = bytes[i];
        else
            chip_.write_paged(a, bytes[i]);
    }
    return true;
}

bool SimTargetLayer::WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint32_t a = address + static_cast<uint32_t>(i);
        uint16_t cpu = static_cast<uint16_t>(a);
        // In the program window the page picks a 16K block: 0x3E8123 becomes 0x3E * 0x4000 + 0x123
        // = 0xF8123. A paged address whose low half lies outside 0x8000-0xBFFF is refused, and the
        // bytes before it stay loaded.
        bool ok = a > 0xFFFF && cpu >= 0x8000 && cpu < 0xC000 ? chip_.load_physical((a >> 16) * 0x4000 + (cpu & 0x3FFF), bytes[i])
                  : a <= 0xFFFF                                ? chip_.load_logical(cpu, bytes[i])
                                                               : false;
        if (!ok)
            return false;
    }
    return true;
}

bool SimTargetLayer::ReadCpuRegisters(CpuRegisterSet& r)
{
    r.pc = context_.r.pc;
    r.sp = context_.r.sp;
    r.x = context_.r.x;
    r.y = context_.r.y;
    r.ccr = context_.r.ccr;
    r.a = context_.r.a;
    r.b = context_.r.b;
    r.ppage = chip_.ppage();
    return true;
}

bool SimTargetLayer::WriteRegistersToTarget(const CpuRegisterSet& r)
{
    chip_.set_ppage(r.ppage);
    context_.r.pc = r.pc;
    context_.r.sp = r.sp;
    context_.r.x = r.x;
    context_.r.y = r.y;
    context_.r.ccr = r.ccr;
    context_.r.a = r.a;
    context_.r.b = r.b;
    return true;
}

bool SimTargetLayer::SetProgramCounter(uint32_t pagedAddress)
{
    chip_.set_ppage(static_cast<uint8_t>(pagedAddress >> 16));
    context_.r.pc = static_cast<uint16_t>(pagedAddress);
    return true;
}

uint32_t SimTargetLayer::paged_pc() const
{
    const uint16_t pc = context_.r.pc;
    // Gives the PC the form the table uses: with PPAGE 0x3E, pc 0x9000 becomes 0x3E9000, while
    // 0x4000 lies outside the window and stays as it is.
    return pc >= 0x8000 && pc < 0xC000 ? static_cast<uint32_t>(chip_.ppage()) << 16 | pc : pc;
}

SimTargetLayer::Entry* SimTargetLayer::find(uint32_t address)
{
    // The result points into table_, so it must not be kept across a change of the table.
    for (Entry& e : table_)
        if (e.address == address)
            return &e;
    return nullptr;
}

void SimTargetLayer::patch(Entry& e)
{
    // Patching twice would save the planted 0x00 as the program's byte and lose the real one.
    if (!e.planted || e.patched)
        return;
    e.saved = chip_.read_paged(e.address);
    const uint8_t opcode = 0x00;
    WriteLoadMemory(std::span(&opcode, 1), e.address);
    e.patched = true;
}

void SimTargetLayer::unpatch(Entry& e)
{
    if (!e.patched)
        return;
    // WriteTargetMemory would not do here: the entry still counts as patched, so it would only
    // change the saved byte and leave the opcode in memory.
    WriteLoadMemory(std::span(&e.saved, 1), e.address);
    e.patched = false;
}

void SimTargetLayer::AddTargetBreakpoint(uint32_t address, bool planted, char kind, bool nonStopping)
{
    // A second breakpoint at the same address is ignored; the first one keeps its kind and flags.
    if (find(address) != nullptr)
        return;
    table_.push_back(Entry{address, planted, kind, nonStopping, 0, false});
    // An entry at the current PC stays unarmed so that execution can leave it. Its index is kept
    // rather than a pointer, because the vector may move its entries as it grows.
    if (address == paged_pc())
        at_pc_ = static_cast<int>(table_.size()) - 1;
    else
        patch(table_.back());
}

void SimTargetLayer::RemoveTargetBreakpoints()
{
    // The program's bytes exist only in the entries while these are patched, so they go back
    // before the table is cleared.
    for (Entry& e : table_)
        unpatch(e);
    table_.clear();
    at_pc_ = -1;
}

void SimTargetLayer::ClearBreakpointTable()
{
    // The planted bytes are put back as well: a load that writes no code
    // (symbols only) would otherwise leave them in the program.
    RemoveTargetBreakpoints();
}

// One instruction; the entry at the PC is armed again once the PC left it.
void SimTargetLayer::step()
{
    // Bit 0x10 of the CCR is the interrupt mask. It is set for this one instruction and cleared
    // afterwards; if the program had already set it, the plain branch runs, so that its own mask
    // is not cleared.
    if (MaskedStepRequested() && (context_.r.ccr & 0x10) == 0) {
        context_.r.ccr |= 0x10;
        sim_step(context_);
        context_.r.ccr &= static_cast<uint8_t>(~0x10);
    } else {
        sim_step(context_);
    }
    context_.stop = SimStop::None;
}

bool SimTargetLayer::at_program_bgnd()
{
    const uint32_t pc = paged_pc();
    const Entry* e = find(pc);
    // The chip is read directly, so a planted opcode shows as 0x00 too; only a patched entry at
    // this address tells it from a bgnd of the program.
    return chip_.read_paged(pc) == 0x00 && (e == nullptr || !e->patched);
}

uint32_t SimTargetLayer::StepOneInstruction()
{
    step();
    // The old entry is armed before the new PC is looked up. An instruction that branches to
    // itself therefore arms its entry and disarms it again, and at_pc_ still names it.
    if (at_pc_ >= 0) {
        patch(table_[static_cast<size_t>(at_pc_)]);
        at_pc_ = -1;
    }
    const uint32_t pc = paged_pc();
    for (size_t i = 0; i < table_.size(); ++i)
        if (table_[i].address == pc) {
            at_pc_ = static_cast<int>(i);
            unpatch(table_[i]);
        }
    return pc;
}

void SimTargetLayer::watch_data()
{
    // Takes a fresh snapshot of the variables that enabled, stopping data events watch. Detection
    // rests on changed bytes, so a store of the value already there goes unnoticed, and kind 'R'
    // is left out.
    watched_.clear();
    ClearDataAccessHit();
    for (const EventRecord& e : Events())
        if (e.dataAccess() && e.enabled != 0 && e.nonStopping == 0 && e.kind != 'R' && e.value &&
            e.value->size != 0) {
            Watched w{e.value->address, std::vector<uint8_t>(e.value->size)};
            for (size_t i = 0; i < w.bytes.size(); ++i)
                w.bytes[i] = watched_byte(w.address + static_cast<uint32_t>(i));
            watched_.push_back(std::move(w));
        }
}

uint8_t SimTargetLayer::watched_byte(uint32_t address)
{
    return IsGlobalAddress(address) ? chip_.read_global(address & 0xFFFFFF) : chip_.read_paged(address);
}

bool SimTargetLayer::run_instruction()
{
    // The counter carries on from one run to the next, so many short runs also reach a poll.
    // pollInterval must not be 0.
    if (++instructions_ % pollInterval == 0)
        Views().PollStopRequest();
    sim_step(context_);
    return !store_hit();
}

bool SimTargetLayer::store_hit()
{
    // One instruction's stores count once for the event they reach; an
    // event still counting down lets the run go on.
    bool counted = false, hit = false;
    for (Watched& w : watched_)
        for (size_t i = 0; i < w.bytes.size(); ++i) {
            const uint32_t a = w.address + static_cast<uint32_t>(i);
            const uint8_t b = watched_byte(a);
            if (b != w.bytes[i]) {
                // The snapshot follows each changed byte, even after the hit was counted. A store
                // that changes two bytes of a word thus counts once, and its second byte does not
                // count again after the next instruction.
                w.bytes[i] = b;
                if (!counted)
                    hit = CheckDataAccess(a, 2) != nullptr;
                counted = true;
            }
        }
    return hit;
}

uint32_t SimTargetLayer::SelectExecMode(int freeRunning)
{
    ClearStop();
    watch_data();
    // The budget is added to the cycles already spent, so each run gets its full share.
    const uint64_t limit = context_.cycles + runBudget;
    Entry* hit = nullptr;
    bool unknown = false;
    if (freeRunning == 0) {
        // Instruction steps, comparing the PC with the table after each.
        for (;;) {
            if (StopRequested() || context_.cycles >= limit) {
                CancelExecution();
                return paged_pc();
            }
            if (at_program_bgnd()) {
                unknown = true;
                break;
            }
            if (++instructions_ % pollInterval == 0)
                Views().PollStopRequest();
            StepOneInstruction();
            if (store_hit()) {
                CancelExecution();
                return paged_pc();
            }
            // StepOneInstruction has just set at_pc_ if the PC landed on an entry. This also
            // catches entries that are not planted, which have no opcode in memory to stop a free
            // run.
            if (at_pc_ >= 0) {
                hit = &table_[static_cast<size_t>(at_pc_)];
                break;
            }
        }
    } else if (at_program_bgnd()) {
        unknown = true;
    } else {
        // Background mode: leave the entry at the PC, arm it, run.
        StepOneInstruction();
        // The first instruction may land on another entry, which is then already disarmed; running
        // on would pass over it.
        if (at_pc_ >= 0) {
            hit = &table_[static_cast<size_t>(at_pc_)];
        } else {
            bool data_hit = false;
            while (context_.stop == SimStop::None && context_.cycles < limit && !StopRequested())
                if (!run_instruction()) {
                    data_hit = true;
                    break;
                }
            if (data_hit) {
                CancelExecution();
            } else if (context_.stop == SimStop::Background) {
                // The PC stays on the opcode that stopped the processor.
                context_.r.pc = context_.start;
                const uint32_t pc = paged_pc();
                hit = find(pc);
                if (hit != nullptr) {
                    // Disarming it and noting its index lets the next step execute the real
                    // instruction and then arm the entry again.
                    unpatch(*hit);
                    at_pc_ = static_cast<int>(hit - table_.data());
                } else {
                    unknown = true;
                }
            } else {
                CancelExecution();
            }
            // The loop above runs only while the stop state is None, so a state left over would
            // end the next free run after its first step.
            context_.stop = SimStop::None;
        }
    }
    // Stops by data hit, stop flag or budget were cancelled above. An entry of another kind, or a
    // non-stopping one, returns its address without cancelling.
    if (unknown || (hit != nullptr && hit->kind == 'a' && !hit->nonStopping))
        CancelExecution();
    return paged_pc();
}


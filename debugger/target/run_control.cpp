#include "debugger/target/run_control.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "debugger/kernel/call_graph.h"
#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_engine.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/breakpoint_table.h"
#include "debugger/target/connection.h"
#include "debugger/target/cpu12_sim.h"
#include "debugger/target/disassembler.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/load_writes.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/realtime_views.h"
#include "debugger/target/runtime_calls.h"
#include "debugger/target/switch_tables.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"
#include "debugger/target/target_services.h"

namespace {


bool masked_step_request = false;
int run_mode = 0;

bool in_window(uint32_t cpu) { return cpu >= 0x8000 && cpu < 0xC000; }

// The paged address one byte below: the page stays only inside the window.
uint32_t one_below(uint32_t paged)
{
    const uint32_t cpu = ((paged & 0xFFFF) - 1) & 0xFFFF;
    return in_window(cpu) ? (paged & 0xFF0000) | cpu : cpu;
}

// One turn of a wait: window messages, then the timer's chance.
void poll()
{
    Views().PollStopRequest();
    Host().Timer().Service();
}

// A step never runs a planted opcode: when the byte under the PC is one,
// its entry becomes the entry at the PC and gets its code byte back.
void uncover_pc(uint32_t pc)
{
    TargetBreakpoint* e = FindTargetBreakpoint(pc);
    if (e == nullptr) {
        for (const TargetBreakpoint& t : TargetBreakpoints())
            if (t.patched && SameTargetLocation(t.address, pc))
                e = const_cast<TargetBreakpoint*>(&t);
    }
    if (e != nullptr && e->patched && e != EntryAtPc()) {
        UnplantBreakpoint(*e);
        SetEntryAtPc(e);
    }
}

// One instruction from the PC; the entry left behind is armed again in
// BGND mode (unless the instruction came back to it).
uint32_t step_from_pc(bool masked)
{
    uncover_pc(ReadPagedPC());
    if (masked)
        MaskedStep();
    else
        StepAndSync();
    const uint32_t pc = RefreshRegisters();
    TargetBreakpoint* left = EntryAtPc();
    if (left != nullptr && !SameTargetLocation(left->address, pc)) {
        if (Options().execMode == EXEC_BGNDSTEP && left->planted)
            PlantBreakpoint(*left);
        SetEntryAtPc(nullptr);
    }
    return pc;
}

// The program's own background opcode at the address (the start-up's after
// main returns, exit()): the end of the program, where every run and step
// stops without executing it. A planted opcode is no such end.
bool program_end_at(uint32_t pc)
{
    uint8_t code = 0xFF;
    if (ReadTargetMemory({&code, 1}, pc) == 0 || code != BACKGROUND_OPCODE)
        return false;
    const TargetBreakpoint* e = FindTargetBreakpoint(pc);
    return e == nullptr || !e->patched;
}

// An instruction of the program begins at the address, as its code
// decodes from the nearest address below that begins one (a node of the
// debug information, a symbol); nullopt when none lies near enough.
std::optional<bool> instruction_begins_at(uint32_t address)
{
    constexpr uint32_t kNear = 0x400;
    TargetServices* services = target_services();
    if (services == nullptr)
        return std::nullopt;
    std::optional<uint32_t> from;
    const auto nearer = [&](uint32_t start) {
        if (start <= address && address - start < kNear && (!from || start > *from))
            from = start;
    };
    if (const DebugNode* n = FindCodeNodeAtOrBelow(address))
        nearer(n->address);
    if (const std::optional<TargetSymbol> symbol = services->find_symbol_by_address(address))
        nearer(symbol->value);
    if (!from)
        return std::nullopt;
    uint32_t at = *from;
    while (at < address) {
        InstructionFacts facts;
        const int length = DecodeInstruction(*services, at, facts);
        if (length <= 0)
            return std::nullopt;
        at += static_cast<uint32_t>(length);
    }
    return at == address;
}

// A run at full speed stopped after a background opcode: one planted by the
// table, or the program's own end. The byte before the PC says little by
// itself: after the breakpoint module's stop it is the last byte of the
// instruction that made the access, 0x00 as often as an address ends so.
// A module that records its matches tells whether it stopped the chip;
// else the program's end is a background opcode where an instruction
// begins.
bool opcode_stop(uint32_t pc, std::optional<uint8_t> matched)
{
    const uint32_t planted_at = Options().pcAdjust ? one_below(pc) : pc;
    for (const TargetBreakpoint& e : TargetBreakpoints())
        if (e.patched && SameTargetLocation(e.address, planted_at))
            return true;
    if (matched)
        return *matched == 0;
    const uint32_t end_at = one_below(pc);
    return program_end_at(end_at) && instruction_begins_at(end_at).value_or(true);
}

// After a run on the breakpoint module: the hardware mode's stops go back
// to it, else it is cleared.
void give_module_back()
{
    if (Options().execMode == EXEC_HDBKSTEP)
        RearmHardwareBreakpoints();
    else
        ClearHardwareBreakpoints();
}

// The entries of the table that stop a free run and that no planted
// opcode holds: every one in the hardware mode, else the planted entries
// whose opcode could not be written (code in flash); the entry at the PC
// is left out before the run steps off it (where an opcode goes back).
std::vector<uint32_t> entries_without_opcode(bool at_pc)
{
    const uint32_t pc = ReadPagedPC();
    std::vector<uint32_t> code;
    for (const TargetBreakpoint& e : TargetBreakpoints()) {
        const bool stops = TakesComparator(e) && (Options().execMode == EXEC_HDBKSTEP || (e.planted && !e.patched));
        if (stops && (at_pc || !SameTargetLocation(e.address, pc)))
            code.push_back(e.address);
    }
    return code;
}

// The entry at the PC after a stop: it keeps its code byte while the PC is there.
TargetBreakpoint* take_entry_at(uint32_t pc)
{
    TargetBreakpoint* e = FindTargetBreakpoint(pc);
    if (e != nullptr) {
        SetEntryAtPc(e);
        UnplantBreakpoint(*e);
    }
    return e;
}

uint32_t finish(TargetBreakpoint* entry, uint32_t pc)
{
    if (entry != nullptr && !entry->nonStopping && entry->kind == 'a')
        Host().CancelExecution();
    Frame().RightStatus("");
    run_mode = 0;
    return pc;
}

void sleep_delay() { SleepMilliseconds(Options().delayMs); }

// Waits for the target to halt or the user to stop it; true when the user did.
bool wait_for_halt(bool timer)
{
    SetTargetRunning(true);
    if (timer)
        StartRealTimeTimer();
    bool user = false;
    for (;;) {
        poll();
        if (StopRequested()) {
            user = true;
            break;
        }
        if (IsTargetHalted())
            break;
        if (RealTime().timingMs == 0)
            RefreshRealTimeViews();
        sleep_delay();
    }
    SetTargetRunning(false);
    return user;
}

// Reads target memory, records the data accesses, keeps every write.
// Registers of the chip are not read (a read could clear their flags).
class ProbeBus : public Cpu12Bus {
public:
    // A CPU address, or a global load's or store's global address with
    // SIM_GLOBAL_ACCESS.
    struct Access {
        uint32_t address;
        bool write;
    };
    std::vector<Access> accesses;
    uint8_t read_slow(uint16_t address) override
    {
        accesses.push_back({address, false});
        return address < 0x400 ? 0 : target(address);
    }
    void write_slow(uint16_t address, uint8_t value) override
    {
        accesses.push_back({address, true});
        written_.emplace_back(address, value);
    }
    uint8_t fetch_slow(uint16_t address) override { return target(address); }
    uint8_t read_global(uint32_t address) override
    {
        accesses.push_back({SIM_GLOBAL_ACCESS | address, false});
        return 0xFF;
    }
    void write_global(uint32_t address, uint8_t) override { accesses.push_back({SIM_GLOBAL_ACCESS | address, true}); }
    uint8_t gpage() override { return static_cast<uint8_t>(GetCachedRegister(REG_GPAGE)); }
    // The program page as the registers hold it; a page written (a call) is kept.
    uint8_t ppage() override { return static_cast<uint8_t>(GetCachedRegister(REG_PPAGE)); }
    void set_ppage(uint8_t page) override { page_ = page; }
    std::optional<uint8_t> written_page() const { return page_; }
    // The last byte written at the address, if any.
    std::optional<uint8_t> written(uint16_t address) const
    {
        for (auto it = written_.rbegin(); it != written_.rend(); ++it)
            if (it->first == address)
                return it->second;
        return std::nullopt;
    }

private:
    uint8_t target(uint16_t address)
    {
        for (auto it = written_.rbegin(); it != written_.rend(); ++it)
            if (it->first == address)
                return it->second;
        // The program window with the page PPAGE holds.
        uint8_t b = 0xFF;
        ReadTargetMemory({&b, 1}, in_window(address) ? (GetCachedRegister(REG_PPAGE) & 0xFF) << 16 | address : address);
        return b;
    }
    std::vector<std::pair<uint16_t, uint8_t>> written_;
    std::optional<uint8_t> page_;
};

// The instruction at the PC run on a copy of the registers over the bus.
SimContext probe_step(ProbeBus& bus)
{
    SimContext context;
    context.bus = &bus;
    context.r.a = static_cast<uint8_t>(GetCachedRegister(REG_A));
    context.r.b = static_cast<uint8_t>(GetCachedRegister(REG_B));
    context.r.ccr = static_cast<uint8_t>(GetCachedRegister(REG_CCR));
    context.r.x = static_cast<uint16_t>(GetCachedRegister(REG_X));
    context.r.y = static_cast<uint16_t>(GetCachedRegister(REG_Y));
    context.r.sp = static_cast<uint16_t>(GetCachedRegister(REG_S));
    context.r.pc = static_cast<uint16_t>(ReadPagedPC());
    // An HCS12X program runs the CPU12X's instructions.
    if (TargetServices* services = target_services())
        context.cpu12x = context.cpu12xe = services->cpu12x_core();
    sim_step(context);
    return context;
}

uint32_t after_background_halt(bool user);
uint32_t after_module_halt(bool user, bool fired);

bool is_call_opcode(uint8_t op) { return op == 0x07 || op == 0x15 || op == 0x16 || op == 0x17 || op == 0x4A || op == 0x4B; }

enum class CallRun {
    Returned,   // back at a stop of the run, at its depth
    Stopped,    // stopped elsewhere (a breakpoint, the program's end, Escape): the request ends there
    Stepping,   // nothing ran: go on by instruction steps
    Cancelled,  // nothing ran: the user declined instruction steps, the request ends
};

// Where a run at full speed hands back to the step engine: the return
// address of a call it does not stop in, or where a finish leaves its
// function (the return address, or its quit nodes), at a stack depth;
// `from` is where the code that runs begins (the callee, or the PC in the
// function a finish leaves): the table's breakpoints it may reach stop it
// too.
struct FullSpeedStops {
    std::vector<uint32_t> addresses;
    uint32_t sp = 0;
    bool exact = true;  // SP equals sp (a return), else at least sp (a quit of the body or above)
    uint32_t from = 0;
    bool reached(uint32_t at_sp) const { return exact ? at_sp == sp : at_sp >= sp; }
};

// The question of the hardware mode when a run needs more comparators than
// the module has; the answer holds for the rest of the run request.
std::optional<uint32_t> steps_asked_in;  // the run request
bool steps_accepted = false;

// A question of run control, answered in a box; the session's output file
// keeps it and its answer on a line.
bool ask_in_session(const std::string& question)
{
    const bool yes = Host().AskYesNo(question);
    std::string line;
    for (char c : question)
        if (c != '\n')
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    WriteRedirectedOutput(line + (yes ? "Yes\n" : "No\n"));
    return yes;
}

bool instruction_steps_accepted()
{
    if (steps_asked_in != RunRequestSerial()) {
        steps_accepted = ask_in_session("Too Many Breakpoints.\n\nDo You Want To Use Instruction Steps ? ");
        steps_asked_in = RunRequestSerial();
    }
    return steps_accepted;
}

enum class Armed { Yes, TooMany, Unavailable };

// Temporary stops at the addresses: background opcodes where the code is
// in RAM, else the chip's breakpoint module, whose comparators then take
// the table's breakpoints that are not planted as opcodes and that the
// code may reach (call_graph.h) as well. Code that can take neither is
// stepped instead.
class TemporaryStops {
public:
    TemporaryStops(const std::vector<uint32_t>& addresses, uint32_t from) : addresses_(addresses), from_(from) {}
    ~TemporaryStops() { disarm(); }
    TemporaryStops(const TemporaryStops&) = delete;
    TemporaryStops& operator=(const TemporaryStops&) = delete;

    Armed arm()
    {
        if (Options().execMode == EXEC_BGNDSTEP && arm_opcodes())
            return Armed::Yes;
        disarm_opcodes();
        return arm_module();
    }
    bool module() const { return module_; }
    bool is_stop(uint32_t pc) const
    {
        return std::any_of(addresses_.begin(), addresses_.end(), [&](uint32_t a) { return SameTargetLocation(a, pc); });
    }
    // The address the target stopped at, when it is one of ours.
    std::optional<uint32_t> stop(uint32_t halted, bool user) const
    {
        if (user)
            return std::nullopt;
        for (uint32_t a : addresses_) {
            if (module_ ? SameTargetLocation(halted, a)
                        : SameTargetLocation(one_below(halted), a) && HardwareBreakHit(halted) == 0 && owned(a))
                return a;
        }
        return std::nullopt;
    }
    // The module holds the address (a stop, or a breakpoint of the table).
    bool holds(uint32_t pc) const
    {
        return std::any_of(compared_.begin(), compared_.end(), [&](uint32_t a) { return SameTargetLocation(a, pc); });
    }
    void disarm()
    {
        disarm_opcodes();
        if (module_) {
            give_module_back();
            module_ = false;
        }
    }

private:
    // A planted entry of the table stops there by itself.
    bool owned(uint32_t a) const
    {
        const TargetBreakpoint* e = FindTargetBreakpoint(a);
        return e == nullptr || !e->patched;
    }
    bool arm_opcodes()
    {
        for (uint32_t a : addresses_) {
            if (!owned(a))
                continue;
            if (LoadedIntoFlash(a))
                return false;
            uint8_t saved = 0, opcode = BACKGROUND_OPCODE, check = 0xFF;
            if (ReadTargetBlockPaged({&saved, 1}, a) == 0 || WriteTargetBlockPaged({&opcode, 1}, a) == 0)
                return false;
            InvalidateMemoryReadWindow();
            if (ReadTargetBlockPaged({&check, 1}, a) == 0 || check != BACKGROUND_OPCODE) {
                // Flash: the opcode did not take, its controller goes back to idle.
                EndPlainFlashWrite(a);
                return false;
            }
            saved_.emplace_back(a, saved);
        }
        return true;
    }
    void disarm_opcodes()
    {
        for (const auto& [a, byte] : saved_)
            WriteTargetBlockPaged({&byte, 1}, a);
        saved_.clear();
    }
    Armed arm_module()
    {
        const size_t comparators = static_cast<size_t>(HardwareComparatorCount());
        if (comparators == 0 || addresses_.empty())
            return Armed::Unavailable;
        // The table's breakpoints that no opcode holds (code in flash, or
        // the hardware mode) and that the running code may reach share the
        // comparators with the stops.
        std::vector<uint32_t> compared = addresses_;
        for (const TargetBreakpoint& e : TargetBreakpoints()) {
            if (!e.planted || e.patched || !TakesComparator(e) || !CodeMayReach(from_, e.address) ||
                std::any_of(compared.begin(), compared.end(),
                            [&](uint32_t a) { return SameTargetLocation(a, e.address); }))
                continue;
            compared.push_back(e.address);
        }
        if (compared.size() > comparators)
            return Armed::TooMany;
        for (size_t i = 0; i < compared.size(); ++i)
            SetHardwareBreakpoint(compared[i], i == 0 ? 1 : 0);
        compared_ = std::move(compared);
        module_ = true;
        return Armed::Yes;
    }

    std::vector<uint32_t> addresses_;
    std::vector<uint32_t> compared_;
    uint32_t from_ = 0;
    std::vector<std::pair<uint32_t, uint8_t>> saved_;
    bool module_ = false;
};

// Steps the instruction at the PC (the call, or the one under a breakpoint
// at the PC, where the module would stop at once and an opcode is not
// armed), then runs at full speed to one of the stops. A stop anywhere
// else (a breakpoint of the table, the program's end, Escape) ends the
// request there (`pc`); the kernel's frames are then those of before the
// run, and it rebuilds them from the stack.
CallRun run_to(const FullSpeedStops& stops, uint32_t& pc)
{
    TemporaryStops armed(stops.addresses, stops.from);
    switch (armed.arm()) {
    case Armed::Unavailable: return CallRun::Stepping;
    case Armed::TooMany:
        if (instruction_steps_accepted())
            return CallRun::Stepping;
        Host().CancelExecution();
        pc = ReadPagedPC();
        return CallRun::Cancelled;
    case Armed::Yes: break;
    }
    Frame().RightStatus(armed.module() ? "Hard Breaks Mode" : "BDM Mode");
    auto stopped = [&](uint32_t at) {
        armed.disarm();
        MarkCallFramesStale();
        pc = at;
        return CallRun::Stopped;
    };
    uint32_t at = step_from_pc(true);
    const bool timer = RealTime().timingMs != 0;
    for (;;) {
        if (armed.is_stop(at) && stops.reached(GetCachedRegister(REG_S) & 0xFFFF)) {
            pc = at;
            Frame().RightStatus("Stepping Mode");
            return CallRun::Returned;
        }
        if (TargetBreakpoint* e = FindTargetBreakpoint(at); e != nullptr && e->planted)
            return stopped(finish(take_entry_at(at), at));
        if (program_end_at(at)) {
            Host().CancelExecution();
            return stopped(finish(nullptr, at));
        }
        if (armed.module())
            ArmHardwareBreakpoints();
        Pod().resume();
        const bool user = wait_for_halt(timer);
        if (timer)
            StopRealTimeTimer();
        const std::optional<uint8_t> matched = HardwareBreakMatches();
        const uint32_t halted = RefreshRegisters();
        const std::optional<uint32_t> hit = armed.stop(halted, user);
        if (!hit) {
            // Sorted by what stopped the chip: the module stops before the
            // instruction at an address it holds (the PC there), a
            // background opcode one byte before the PC.
            const bool module = armed.module();
            const bool fired = module && !user && (matched ? *matched != 0 : armed.holds(halted));
            armed.disarm();
            return stopped(fired || (module && Options().execMode == EXEC_HDBKSTEP) ? after_module_halt(user, fired)
                                                                                    : after_background_halt(user));
        }
        if (!armed.module()) {
            SetPagedProgramCounter(*hit);
            RefreshRegisters();
        }
        if (stops.reached(GetCachedRegister(REG_S) & 0xFFFF)) {
            pc = *hit;
            Frame().RightStatus("Stepping Mode");
            return CallRun::Returned;
        }
        // A deeper invocation of a recursive function: on past it.
        if (armed.module()) {
            at = step_from_pc(true);
            continue;
        }
        armed.disarm();
        at = step_from_pc(true);
        if (armed.arm() != Armed::Yes) {
            pc = ReadPagedPC();
            return CallRun::Stepping;
        }
    }
}

// A call at the PC that the request does not stop in: where it goes, and
// where it comes back to (the instruction after it, at this stack depth).
struct CallSite {
    uint32_t callee = 0;  // paged
    uint32_t back = 0;    // paged
};

uint32_t paged_in_window(uint32_t cpu, uint32_t page)
{
    return in_window(cpu & 0xFFFF) ? (page & 0xFF) << 16 | (cpu & 0xFFFF) : cpu & 0xFFFF;
}

std::optional<CallSite> call_site(uint32_t pc, const uint8_t code[4])
{
    const uint32_t page = GetCachedRegister(REG_PPAGE) & 0xFF;
    const uint32_t cpu = pc & 0xFFFF;
    CallSite site;
    uint32_t length = 0;
    switch (code[0]) {
    case 0x16:  // jsr extended
        site.callee = paged_in_window(static_cast<uint32_t>(code[1]) << 8 | code[2], page);
        length = 3;
        break;
    case 0x17:  // jsr direct
        site.callee = code[1];
        length = 2;
        break;
    case 0x07:  // bsr
        site.callee = paged_in_window(cpu + 2 + static_cast<uint32_t>(static_cast<int8_t>(code[1])), page);
        length = 2;
        break;
    case 0x4A:  // call extended, with its page
        site.callee = paged_in_window(static_cast<uint32_t>(code[1]) << 8 | code[2], code[3]);
        length = 4;
        break;
    default: {
        // Indexed: the instruction run on a copy of the registers, writing
        // nothing, tells where it goes and what it pushes.
        ProbeBus bus;
        const SimContext context = probe_step(bus);
        const uint16_t sp = static_cast<uint16_t>(GetCachedRegister(REG_S));
        const std::optional<uint8_t> high = bus.written(static_cast<uint16_t>(sp - 2)),
                                     low = bus.written(static_cast<uint16_t>(sp - 1));
        if (!high || !low)
            return std::nullopt;
        const uint32_t back = static_cast<uint32_t>(*high) << 8 | *low;
        const std::optional<uint8_t> new_page = code[0] == 0x4B ? bus.written_page() : std::nullopt;
        site.callee = paged_in_window(context.r.pc, new_page ? *new_page : page);
        site.back = paged_in_window(back, page);
        return site;
    }
    }
    site.back = paged_in_window(cpu + length, page);
    return site;
}

// A finish runs the rest of the function it leaves at full speed: to the
// address it returns to, or to its quit nodes once its prologue has run.
// Back at the return address, the kernel's frame of the function is left.
CallRun run_finish_leg(uint32_t& pc)
{
    FinishLegPlan plan;
    if (!PlanFinishLeg(plan))
        return CallRun::Stepping;
    const uint32_t here = ReadPagedPC();
    for (uint32_t a : plan.addresses)
        if (SameTargetLocation(a, here))
            return CallRun::Stepping;
    FullSpeedStops stops;
    stops.addresses = plan.addresses;
    stops.sp = plan.sp;
    stops.exact = plan.returns;
    stops.from = here;
    const CallRun run = run_to(stops, pc);
    if (run == CallRun::Returned && plan.returns)
        LeaveFunctionLevel(0);
    return run;
}

// ---- Data events in instruction steps ----
//
// The data that data events watch: an access event's variable (read,
// write or any access), or a changed-value event's (a write that changes
// it). Before each step the instruction is run on a copy of the registers
// over a bus that records its data accesses and writes nothing. An access
// to the data of a stopping event ends the run at the next source line,
// where the kernel's event test reports it; one of a watching event is
// reported there too, and the run goes on.

struct WatchedData {
    uint32_t low = 0, high = 0;  // where accesses are compared (watch_place), high exclusive
    bool read = false, write = false;
    bool stopping = true;
    const std::vector<uint8_t>* change = nullptr;  // a changed-value event's last bytes
    uint32_t address = 0;  // the data's address as the debugger names it
};

// Where an access is compared with the watched data: on the HCS12X the
// global address (its windows through their page registers, as the chip's
// breakpoint module compares them); elsewhere the CPU address, in the
// program window with the page PPAGE holds.
uint32_t watch_place(uint32_t address)
{
    TargetServices* services = target_services();
    if (services != nullptr && services->cpu12x_core())
        return GlobalAddressOf(address);
    if (address > 0xFFFF)
        return address & 0xFFFFFF;
    return in_window(static_cast<uint16_t>(address)) ? (GetCachedRegister(REG_PPAGE) & 0xFF) << 16 | address : address;
}

// An access the instruction made, in the place the data are compared in.
uint32_t access_place(const ProbeBus::Access& a)
{
    return (a.address & SIM_GLOBAL_ACCESS) != 0 ? a.address & 0x7FFFFF : watch_place(a.address);
}

std::vector<WatchedData> watched_data()
{
    std::vector<WatchedData> watched;
    for (const EventRecord& e : Events()) {
        if (e.enabled == 0 || !e.value || e.value->size == 0 || (!e.dataAccess() && e.kind != 'd'))
            continue;
        WatchedData w;
        w.address = e.value->address;
        w.low = watch_place(e.value->address);
        w.high = w.low + e.value->size;
        w.read = e.dataAccess() && e.kind != 'W';
        w.write = !e.dataAccess() || e.kind != 'R';
        w.stopping = e.nonStopping == 0;
        if (!e.dataAccess()) {
            w.change = &e.dataCopy;
            // A changed value stops the run when it uses up the count (the
            // kernel counts it at the next line).
            w.stopping = w.stopping && e.countLeft <= 1;
        }
        watched.push_back(w);
    }
    return watched;
}

// The PC at the start of a source line.
bool at_source_line(uint32_t pc)
{
    const DebugNode* n = FindLineNodeAtAddress(pc);
    return n != nullptr && n->address == pc;
}

// A changed-value event's data differs from its last bytes.
bool changed(const WatchedData& w)
{
    std::vector<uint8_t> now(w.change->size());
    InvalidateMemoryReadWindow();
    RunHaltedScope halted;  // between two steps: data behind a page window reads
    return ReadTargetBlock(now, w.address) && now != *w.change;
}

// The accesses of the instruction at the PC to watched data.
std::vector<std::pair<ProbeBus::Access, const WatchedData*>> watched_accesses(const std::vector<WatchedData>& watched)
{
    ProbeBus bus;
    probe_step(bus);
    std::vector<std::pair<ProbeBus::Access, const WatchedData*>> found;
    for (ProbeBus::Access a : bus.accesses) {
        const uint32_t place = access_place(a);
        for (const WatchedData& w : watched)
            if (place >= w.low && place < w.high && (a.write ? w.write : w.read)) {
                a.address = w.address + (place - w.low);  // as the debugger names it
                found.emplace_back(a, &w);
            }
    }
    return found;
}

// The stop at the PC when it holds an entry of the table.
std::optional<uint32_t> stop_at_entry(uint32_t pc)
{
    TargetBreakpoint* e = take_entry_at(pc);
    if (e == nullptr)
        return std::nullopt;
    Frame().RightStatus("");
    RefreshRealTimeViews();
    return finish(e, pc);
}

uint32_t run_istep(bool calls_at_full_speed)
{
    // Data events see every instruction: nothing runs at full speed.
    const std::vector<WatchedData> watched = watched_data();
    if (!watched.empty()) {
        calls_at_full_speed = false;
        ClearDataAccessHit();
    }
    bool data_hit = false, data_stop = false, change_stop = false;
    if (calls_at_full_speed) {
        uint32_t pc = 0;
        switch (run_finish_leg(pc)) {
        case CallRun::Stopped: return pc;
        case CallRun::Cancelled: return finish(nullptr, pc);
        case CallRun::Returned:
            // Back in the caller (or at a quit): the kernel takes it from here.
            if (const auto at = stop_at_entry(pc))
                return *at;
            return finish(nullptr, pc);
        case CallRun::Stepping: break;
        }
    }
    for (;;) {
        poll();
        if (program_end_at(ReadPagedPC())) {
            Host().CancelExecution();
            return finish(nullptr, ReadPagedPC());
        }
        if (StopRequested()) {
            Host().CancelExecution();
            uint32_t pc = RefreshRegisters();
            RefreshRealTimeViews();
            return finish(nullptr, pc);
        }
        if (calls_at_full_speed) {
            // A call into a function that the request does not stop in (a
            // step over calls, or a call of code without debug information)
            // runs at full speed to its return; a function that it stops in
            // begins at an entry of the table.
            const uint32_t here = ReadPagedPC();
            uint8_t code[4] = {0, 0, 0, 0};
            std::optional<CallSite> site;
            if (ReadTargetMemory(code, here) != 0 && is_call_opcode(code[0]))
                site = call_site(here, code);
            // A switch's dispatch routine drops the return address and
            // jumps to the case: it is stepped into the case.
            // A routine that leaves bytes on the stack, removes the
            // caller's or returns behind data that follows the call comes
            // back there, at that depth.
            RuntimeCallEffect effect;
            if (TargetServices* services = target_services(); site && services != nullptr) {
                if (IsSwitchRoutine(*services, site->callee))
                    site.reset();
                else if (const std::optional<RuntimeCallEffect> known = RuntimeCallEffectAt(*services, site->callee))
                    effect = *known;
            }
            const TargetBreakpoint* e = site ? FindTargetBreakpoint(site->callee) : nullptr;
            if (site && !(e != nullptr && (e->planted || RunFlags().over == 0))) {
                FullSpeedStops stops;
                stops.addresses = {site->back + effect.inlineBytes};
                stops.sp = (GetCachedRegister(REG_S) - static_cast<uint32_t>(effect.stackLeft)) & 0xFFFF;
                stops.from = site->callee;
                uint32_t pc = 0;
                switch (run_to(stops, pc)) {
                case CallRun::Stopped: return pc;
                case CallRun::Cancelled: return finish(nullptr, pc);
                case CallRun::Returned:
                    if (const auto at = stop_at_entry(pc))
                        return *at;
                    continue;
                case CallRun::Stepping: break;
                }
            }
        }
        const auto accesses = watched.empty() ? decltype(watched_accesses(watched)){} : watched_accesses(watched);
        uint32_t pc = step_from_pc(true);
        bool stop = false, access_stop = false;
        bool counted = false;  // an instruction's accesses count once
        for (const auto& [access, w] : accesses) {
            if (w->change != nullptr) {
                if (changed(*w)) {
                    stop = true;
                    change_stop = change_stop || w->stopping;
                }
                continue;
            }
            if (counted || data_hit)
                continue;
            counted = true;
            // The event whose count the access used up (none while it counts
            // down) tells whether the run stops.
            if (const EventRecord* e = CheckDataAccess(access.address, access.write ? 2 : 1)) {
                data_hit = true;
                access_stop = e->nonStopping == 0;
            }
        }
        // An access stops (or is reported, and the run goes on) right after
        // the instruction that made it, where the program is: in code
        // without debug information too. A changed value is reported at the
        // next source line, where the kernel has the frame that tells it.
        if (data_hit) {
            if (access_stop)
                Host().CancelExecution();
            take_entry_at(pc);
            Frame().RightStatus("");
            RefreshRealTimeViews();
            return finish(nullptr, pc);
        }
        // A change a watch reports, or one an event still counts down, lets
        // the run go on after the kernel's test at that line.
        data_stop = data_stop || stop;
        if (data_stop && at_source_line(pc)) {
            if (change_stop)
                Host().CancelExecution();
            take_entry_at(pc);
            Frame().RightStatus("");
            RefreshRealTimeViews();
            return finish(nullptr, pc);
        }
        if (const auto at = stop_at_entry(pc))
            return *at;
    }
}

// Go from Reset: the chip is reset and the PC stands at the reset vector.
// The entry the PC left is armed again (BGND mode). In the hardware mode
// the run from reset stops at the kernel's events only: its walk fills the
// table again, without the statement entries, and the module (cleared by
// the reset) takes the first of them.
void reset_for_run()
{
    if (TargetBreakpoint* e = EntryAtPc(); e != nullptr && e->planted)
        PlantBreakpoint(*e);
    SetEntryAtPc(nullptr);
    ResetTarget(1, 0);
    if (Options().execMode == EXEC_HDBKSTEP)
        Target().InsertEventBreakpoints(1);
}

// A run from reset resumes at the reset vector at once: a breakpoint there
// stops it. Breakpoints whose opcode cannot be written (code in flash) stop
// the run on the chip's breakpoint module; more than it has are the
// hardware mode's question.
uint32_t run_bgnd(bool from_reset)
{
    run_mode = EXEC_BGNDSTEP;
    if (!from_reset && program_end_at(ReadPagedPC())) {
        Host().CancelExecution();
        return finish(nullptr, ReadPagedPC());
    }
    const size_t comparators = static_cast<size_t>(HardwareComparatorCount());
    const auto beyond_module = [](bool stepped) {
        if (instruction_steps_accepted())
            return run_istep(false);
        Host().CancelExecution();
        if (!stepped)
            RunNotStarted();
        return finish(nullptr, ReadPagedPC());
    };
    if (entries_without_opcode(false).size() > comparators)
        return beyond_module(false);
    if (!from_reset) {
        // The step leaves the entry at the PC (armed again); one that lands
        // on a breakpoint stops there as the run would at once.
        const uint32_t pc = step_from_pc(true);
        const std::vector<uint32_t> code = entries_without_opcode(true);
        if (TargetBreakpoint* e = FindTargetBreakpoint(pc);
            e != nullptr && (e->patched || std::find(code.begin(), code.end(), e->address) != code.end()))
            return finish(take_entry_at(pc), pc);
    }
    // The entry the step left (in flash) needs a comparator too.
    const std::vector<uint32_t> code = entries_without_opcode(true);
    if (code.size() > comparators)
        return beyond_module(!from_reset);
    for (size_t i = 0; i < code.size(); ++i)
        SetHardwareBreakpoint(code[i], i == 0 ? 1 : 0);
    // The user's module, if it disarms at its break, is armed again.
    if (HardwareBreaksAllocatedToUser())
        ArmHardwareBreakpoints();
    Pod().resume();
    const bool timer = RealTime().timingMs != 0;
    const bool user = wait_for_halt(timer);
    if (timer)
        StopRealTimeTimer();
    if (code.empty())
        return after_background_halt(user);
    // The module stops before the instruction at an address it holds.
    const std::optional<uint8_t> matched = HardwareBreakMatches();
    ClearHardwareBreakpoints();
    const uint32_t halted = RefreshRegisters();
    const bool fired = !user && (matched ? *matched != 0
                                         : std::any_of(code.begin(), code.end(), [&](uint32_t a) {
                                               return SameTargetLocation(a, halted);
                                           }));
    return fired ? after_module_halt(false, true) : after_background_halt(user);
}

// The stop of a free run in BGND mode: the entry it reached (the PC one
// byte back over the background opcode), the program's end, or a stop by
// the user or at an address the table does not know, which ends the
// kernel's request.
uint32_t after_background_halt(bool user)
{
    if (user) {
        AbortTarget();
        Host().CancelExecution();
    }
    uint32_t pc = RefreshRegisters();
    const int hit = HardwareBreakHit(pc);
    if (hit != 0) {
        ReportTargetError({"Hardware Breakpoint", hit == 1 ? " 0 " : " 1 "});
    } else if (Options().pcAdjust && !user && opcode_stop(pc, HardwareBreakMatches())) {
        // Only a free run stops after a background opcode (the user's
        // module may have stopped it after a data access).
        pc = one_below(pc);
    }
    TargetBreakpoint* e = FindTargetBreakpoint(pc);
    // The program's end: the PC on its background opcode.
    if (e == nullptr && hit == 0 && !user && !Options().pcAdjust && program_end_at(one_below(pc)))
        pc = one_below(pc);
    if (e == nullptr)
        Host().CancelExecution();
    else if (hit == 0)
        take_entry_at(pc);
    SetPagedProgramCounter(pc);
    return finish(hit == 0 ? e : nullptr, pc);
}

// The stop of a run in the hardware mode that the table's entries did not
// end: the program's end, or an address the table does not know (reported
// unless the module's owner set it), which ends the kernel's request.
uint32_t after_module_halt(bool user, bool fired)
{
    if (user)
        AbortTarget();
    uint32_t pc = RefreshRegisters();
    TargetBreakpoint* found = user ? nullptr : FindTargetBreakpoint(pc);
    if (found == nullptr && !user && !fired && program_end_at(one_below(pc))) {
        pc = one_below(pc);
        SetPagedProgramCounter(pc);
    } else if (found == nullptr && !user && HardwareBreakHit(pc) == 0) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", pc);
        ReportTargetError({"Unknown or USER Breakpoint at:", text});
    }
    if (found == nullptr)
        Host().CancelExecution();
    else
        SetEntryAtPc(found);
    return finish(found, pc);
}

// ---- Data events on the breakpoint module ----
//
// A free run whose watched data fit the module's comparators (one byte
// each: on two, one object of two bytes or two of one byte; on the
// HCS12X's four, up to four bytes), at CPU addresses, runs at full
// speed with the module comparing the data accesses; the table's entries
// stop it as planted background opcodes, or (the HCS12X's module, which
// compares code and data at once) in the comparators the data leave. The
// module stops the chip after the instruction that made the access: the
// data whose bytes changed since the run began are those written; else,
// with one object watched, that one; else the first whose access kind
// fits. A changed-value event's write that left the value as it was runs
// on. Then the run goes to the next source line, as an access found by
// instruction steps does. What stopped the chip comes first: the module's
// record of its matches where it keeps one, the planted opcodes, and the
// program's end (a background opcode where an instruction begins).

// The comparators of the watched data, when the module can take them.
std::optional<std::vector<DataComparator>> module_comparators(const std::vector<WatchedData>& watched)
{
    std::vector<DataComparator> comparators;
    TargetServices* services = target_services();
    const bool global = services != nullptr && services->cpu12x_core();
    for (const WatchedData& w : watched) {
        // The HCS12 modules compare CPU addresses: paged data is for the
        // instruction steps, which know the page.
        if (!global && (w.address > 0xFFFF || in_window(static_cast<uint16_t>(w.address))))
            return std::nullopt;
        const uint8_t access = w.change != nullptr ? 2 : static_cast<uint8_t>((w.read ? 1 : 0) | (w.write ? 2 : 0));
        for (uint32_t a = 0; a < w.high - w.low; ++a)
            comparators.push_back({w.address + a, access});
    }
    if (comparators.empty() || static_cast<int>(comparators.size()) > HardwareComparatorCount())
        return std::nullopt;
    return comparators;
}

// The module takes the data and the code breakpoints that need it.
bool module_takes(const std::vector<DataComparator>& comparators, size_t code)
{
    return HardwareBreaksAvailable() && comparators.size() + code <= static_cast<size_t>(HardwareComparatorCount()) &&
           (code == 0 || HardwareComparesCodeWithData());
}

std::vector<std::vector<uint8_t>> watched_bytes(const std::vector<WatchedData>& watched)
{
    InvalidateMemoryReadWindow();
    std::vector<std::vector<uint8_t>> bytes;
    for (const WatchedData& w : watched) {
        std::vector<uint8_t> b(w.high - w.low, 0);
        ReadTargetBlock(b, w.address);
        bytes.push_back(std::move(b));
    }
    return bytes;
}

// Which watched data the module's stop was for; nullptr when none stops
// (a changed-value event's write that changed nothing).
const WatchedData* data_hit(const std::vector<WatchedData>& watched, const std::vector<std::vector<uint8_t>>& before,
                            bool& write)
{
    const std::vector<std::vector<uint8_t>> now = watched_bytes(watched);
    for (size_t i = 0; i < watched.size(); ++i)
        if (watched[i].change != nullptr ? changed(watched[i]) : now[i] != before[i] && watched[i].write) {
            write = true;
            return &watched[i];
        }
    for (const WatchedData& w : watched) {
        if (w.change != nullptr)
            continue;
        write = !w.read;
        return &w;
    }
    return nullptr;
}

uint32_t run_data_module(const std::vector<WatchedData>& watched, const std::vector<DataComparator>& comparators)
{
    run_mode = EXEC_BGNDSTEP;
    if (program_end_at(ReadPagedPC())) {
        Host().CancelExecution();
        return finish(nullptr, ReadPagedPC());
    }
    ClearDataAccessHit();
    std::vector<std::vector<uint8_t>> before = watched_bytes(watched);
    const bool timer = RealTime().timingMs != 0;
    for (;;) {
        // The instruction at the PC is stepped before the module runs: one
        // that touches the data is the instruction steps' to see.
        if (!watched_accesses(watched).empty())
            return run_istep(false);
        uint32_t pc = step_from_pc(true);
        const std::vector<uint32_t> code = entries_without_opcode(true);
        if (TargetBreakpoint* e = FindTargetBreakpoint(pc);
            e != nullptr && (e->patched || std::find(code.begin(), code.end(), e->address) != code.end()))
            return finish(take_entry_at(pc), pc);
        if (!SetDataBreakpoints(comparators, code))
            return run_istep(false);
        Pod().resume();
        const bool user = wait_for_halt(timer);
        if (timer)
            StopRealTimeTimer();
        const std::optional<uint8_t> matched = HardwareBreakMatches();
        give_module_back();
        pc = RefreshRegisters();
        if (user || opcode_stop(pc, matched))
            return after_background_halt(user);
        // Only comparators of code matched: the chip stopped before the
        // instruction at a breakpoint of the table.
        const uint32_t code_bits = (1u << code.size()) - 1;
        if (matched && (*matched & ~code_bits) == 0)
            return after_module_halt(false, true);
        bool write = false;
        const WatchedData* hit = data_hit(watched, before, write);
        if (hit == nullptr) {
            before = watched_bytes(watched);
            continue;
        }
        // An access stops right after its instruction (an event still
        // counting down lets the run go on); a changed value at the next
        // source line, where the kernel reports it.
        bool stopping = hit->stopping;
        if (hit->change == nullptr) {
            const EventRecord* e = CheckDataAccess(hit->address, write ? 2 : 1);
            if (e == nullptr) {
                before = watched_bytes(watched);
                continue;
            }
            stopping = e->nonStopping == 0;
        }
        for (int steps = 0; hit->change != nullptr && !at_source_line(pc) && steps < 100000; ++steps) {
            poll();
            if (StopRequested() || program_end_at(ReadPagedPC()))
                break;
            pc = step_from_pc(true);
        }
        if (stopping)
            Host().CancelExecution();
        take_entry_at(pc);
        Frame().RightStatus("");
        RefreshRealTimeViews();
        return finish(nullptr, pc);
    }
}

uint32_t run_hardware(bool from_reset)
{
    run_mode = EXEC_HDBKSTEP;
    uint32_t pc = 0;
    if (!from_reset && program_end_at(ReadPagedPC())) {
        Host().CancelExecution();
        return finish(nullptr, ReadPagedPC());
    }
    if (!from_reset) {
        pc = step_from_pc(true);
        if (TargetBreakpoint* e = FindTargetBreakpoint(pc))
            return finish(e, pc);
    }
    ArmHardwareBreakpoints();
    Pod().resume();
    ClearStop();
    const bool timer = RealTime().timingMs != 0;
    if (timer)
        StartRealTimeTimer();
    TargetBreakpoint* found = nullptr;
    bool user = false;
    SetTargetRunning(true);
    for (;;) {
        poll();
        const bool stop = StopRequested();
        if (stop || IsTargetHalted()) {
            SetTargetRunning(false);
            user = stop;
            if (user)
                AbortTarget();
            pc = RefreshRegisters();
            found = FindTargetBreakpoint(pc);
            if (found != nullptr || user)
                break;
            // The module matched the CPU address in another page: go on.
            if (FindTargetBreakpointCpu(pc) == nullptr)
                break;
            MaskedStep();
            ArmHardwareBreakpoints();
            SetTargetRunning(true);
            Pod().resume();
        }
        if (RealTime().timingMs == 0)
            RefreshRealTimeViews();
        sleep_delay();
    }
    SetTargetRunning(false);
    if (timer)
        StopRealTimeTimer();
    if (found == nullptr && !user && opcode_stop(pc, HardwareBreakMatches())) {
        // The program's end: the PC on its background opcode.
        pc = one_below(pc);
        SetPagedProgramCounter(pc);
    } else if (found == nullptr || user) {
        if (HardwareBreakHit(pc) == 0 && !user) {
            char text[16];
            std::snprintf(text, sizeof text, "0x%x", pc);
            ReportTargetError({"Unknown or USER Breakpoint at:", text});
        }
    }
    if (found == nullptr || user)
        Host().CancelExecution();
    return finish(user ? nullptr : found, pc);
}

}  // namespace

void SetMaskedStepRequest(bool on) { masked_step_request = on; }
int CurrentRunMode() { return run_mode; }

void StepAndSync()
{
    Pod().single_step();
    CheckTargetSync();
}

namespace {

// The instruction at the address sets the CCR's I bit itself (pulc, rti,
// swi, a trap, a transfer or exchange into the CCR, sei): a masked step
// keeps what it made of the bit.
bool sets_interrupt_mask(uint32_t pc, const uint8_t (&op)[2])
{
    if (op[0] == 0x38 || op[0] == 0x0B || op[0] == 0x3F || (op[0] == 0x14 && op[1] == 0x10))
        return true;
    if (op[0] == 0xB7 && op[1] != 0x22 && ((op[1] & 0x0F) == 2 || ((op[1] & 0x80) != 0 && (op[1] >> 4 & 7) == 2)))
        return true;
    // Page 2: the traps of the opcodes the core has not, and the
    // CPU12X's sys and pulcw.
    TargetServices* services = target_services();
    InstructionFacts facts;
    return op[0] == 0x18 && services != nullptr && DecodeInstruction(*services, pc, facts) > 0 &&
           (facts.name == "trap" || facts.name == "sys" || facts.name == "pulcw");
}

}  // namespace

void MaskedStep()
{
    const uint8_t c = static_cast<uint8_t>(GetCachedRegister(REG_CCR));
    const bool was_clear = (c & CCR_I) == 0;
    uint8_t op[2] = {0, 0};
    const uint32_t pc = ReadPagedPC();
    if (was_clear) {
        ReadTargetMemory(op, pc);
        WriteCcrRegister(static_cast<uint8_t>(c | CCR_I));
    }
    StepAndSync();
    if (!was_clear)
        return;
    uint8_t c2 = ReadCcrRegister();
    if (sets_interrupt_mask(pc, op))
        return;
    if (!(op[0] == 0x14 && (op[1] & CCR_I) != 0))
        c2 = static_cast<uint8_t>(c2 & ~CCR_I);
    WriteCcrRegister(c2);
    SetCachedRegister(REG_CCR, c2);
}

uint32_t SelectExecMode(int go)
{
    // The frame's "Go from Reset" asks it of this run alone.
    const bool from_reset = go != 0 && GoFromResetRequested();
    SetGoFromResetRequest(false);
    // The module as the mode wants it: the hardware mode's holds the
    // table's first breakpoints (again, after the user handed it back);
    // the other modes set it for their run alone, so nothing set before
    // (in the hardware mode, or by the user) may stop this run.
    if (Options().execMode == EXEC_HDBKSTEP) {
        if (TakeHardwareBreaksReleased())
            RearmHardwareBreakpoints();
    } else {
        TakeHardwareBreaksReleased();
        ReleaseHardwareBreakpoints();
    }
    const uint32_t pc = ReadPagedPC();
    int mode = Options().execMode;
    if (mode == EXEC_BGNDSTEP && go == 0)
        mode = EXEC_ISTEP;
    if (mode == EXEC_HDBKSTEP && !TargetBreakpoints().empty()) {
        const char* question = nullptr;
        if (HardwareBreaksAllocatedToUser())
            question = "Hardware Breakpoints Allocated to User.\n\n";
        else if (go == 0)
            mode = EXEC_ISTEP;
        else if (TargetBreakpointCount() > HardwareComparatorCount())
            question = "Too Many Breakpoints.\n\n";
        if (question != nullptr) {
            if (!ask_in_session(std::string(question) + "Do You Want To Use Instruction Steps ? ")) {
                Host().CancelExecution();
                RunNotStarted();
                return pc;
            }
            mode = EXEC_ISTEP;
        }
    }
    Frame().RightStatus(mode == EXEC_ISTEP ? "Stepping Mode" : mode == EXEC_BGNDSTEP ? "BDM Mode" : "Hard Breaks Mode");
    // Data events stop a free run on the chip's breakpoint module where it
    // can compare them, else they are watched instruction by instruction.
    const std::vector<WatchedData> watched = watched_data();
    if (mode != EXEC_ISTEP && !watched.empty()) {
        const auto comparators = module_comparators(watched);
        if (comparators && module_takes(*comparators, entries_without_opcode(false).size())) {
            if (from_reset)
                reset_for_run();
            ClearStop();
            return run_data_module(watched, *comparators);
        }
        mode = EXEC_ISTEP;
    }
    if (from_reset)
        reset_for_run();
    ClearStop();
    run_mode = mode;
    switch (mode) {
    case EXEC_ISTEP:
        // A step-like request runs calls it does not stop in (and a finish
        // the function it leaves) at full speed: with background opcodes in
        // RAM, with the breakpoint module in flash.
        return run_istep(go == 0 && (Options().execMode == EXEC_BGNDSTEP ||
                                     (Options().execMode == EXEC_HDBKSTEP && HardwareBreaksAvailable())));
    case EXEC_BGNDSTEP: return run_bgnd(from_reset);
    default: return run_hardware(from_reset);
    }
}

uint32_t StepOneInstruction()
{
    const uint32_t pc = step_from_pc(masked_step_request);
    take_entry_at(pc);
    RefreshRealTimeViews();
    return pc;
}

int IsTargetHalted()
{
    if (!CheckTargetSync())
        return 1;
    const uint8_t s = Pod().read_status();
    return (s & 0xC0) == 0xC0 && (s & 0x01) == 0 ? 1 : 0;
}

int ShowCodeEventCount(int count)
{
    if (count > 2) {
        Host().SetToolbarInfo("Warning: too many active Code Events (Max 2)");
        return 0;
    }
    Host().SetToolbarInfo(count == 0 ? "" : " " + std::to_string(count) + " active Code Event(s)");
    return 1;
}

#include "debugger/ui/app/standin_target.h"

#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/ui/model/layout.h"

namespace {
// CCR after reset: S, X and I set.
constexpr uint8_t RESET_CCR = 0xD0;
constexpr uint16_t RESET_VECTOR = 0xFFFE;
// A free run goes in slices of this many bus cycles between two pumps.
constexpr uint64_t RUN_SLICE = 20000;
}  // namespace

StandInTarget::StandInTarget(ChipVariant variant) : chip_(variant)
{
    context_.bus = &chip_;
    context_.cpu12x = variant == ChipVariant::HCS12X;
}

bool StandInTarget::ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address)
{
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = chip_.read_paged(address + static_cast<uint32_t>(i));
    return true;
}

bool StandInTarget::WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        chip_.write_paged(address + static_cast<uint32_t>(i), bytes[i]);
    return true;
}

bool StandInTarget::WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    // Program-window addresses by their physical flash address, the others
    // by CPU address.
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint32_t a = address + static_cast<uint32_t>(i);
        uint16_t cpu = static_cast<uint16_t>(a);
        bool ok = a > 0xFFFF && cpu >= 0x8000 && cpu < 0xC000
                      ? chip_.load_physical((a >> 16) * 0x4000 + (cpu & 0x3FFF), bytes[i])
                  : a <= 0xFFFF ? chip_.load_logical(cpu, bytes[i])
                                : false;
        if (!ok)
            return false;
    }
    return true;
}

bool StandInTarget::ReadCpuRegisters(CpuRegisterSet& r)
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

bool StandInTarget::WriteRegistersToTarget(const CpuRegisterSet& r)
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

bool StandInTarget::SetProgramCounter(uint32_t pagedAddress)
{
    chip_.set_ppage(static_cast<uint8_t>(pagedAddress >> 16));
    context_.r.pc = static_cast<uint16_t>(pagedAddress);
    return true;
}

bool StandInTarget::ConnectTarget()
{
    // The simulated chip is always there: it starts from reset.
    chip_.reset();
    context_.r = Cpu12Registers{};
    context_.r.ccr = RESET_CCR;
    context_.r.pc = chip_.read16(RESET_VECTOR);
    context_.stop = SimStop::None;
    return true;
}

void StandInTarget::TargetConnectedHook()
{
    RefreshRegisters();
    TheRegisterCache().windef = WINDEF_PPAGE_WINDOW;
    RestoreTargetViews();
}

uint32_t StandInTarget::paged_pc()
{
    uint16_t pc = context_.r.pc;
    return pc >= 0x8000 && pc < 0xC000 ? (static_cast<uint32_t>(chip_.ppage()) << 16) | pc : pc;
}

uint32_t StandInTarget::StepOneInstruction()
{
    context_.stop = SimStop::None;
    sim_step(context_);
    return paged_pc();
}

uint32_t StandInTarget::SelectExecMode(int freeRunning)
{
    if (freeRunning == 0)
        return StepOneInstruction();
    context_.stop = SimStop::None;
    while (context_.stop == SimStop::None && !StopRequested()) {
        sim_run(context_, context_.cycles + RUN_SLICE);
        Views().PollStopRequest();
    }
    return paged_pc();
}

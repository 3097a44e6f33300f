#include "debugger/kernel/testing/sim_target_layer.h"

#include "debugger/kernel/registers.h"

bool SimTargetLayer::ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address)
{
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = chip_.read_paged(address + static_cast<uint32_t>(i));
    return true;
}

bool SimTargetLayer::WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        chip_.write_paged(address + static_cast<uint32_t>(i), bytes[i]);
    return true;
}

bool SimTargetLayer::WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint32_t a = address + static_cast<uint32_t>(i);
        uint16_t cpu = static_cast<uint16_t>(a);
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

SimKernel::SimKernel(bool hcs12x)
    : chip(hcs12x ? ChipVariant::HCS12X : ChipVariant::HCS12), target(chip, context), previous_(target_services())
{
    context.bus = &chip;
    context.cpu12x = hcs12x;
    // The session runs as commands typed in the command window: structures
    // print inline.
    frame.windows.commandWindowCommand = true;
    set_target_services(&bridge);
    SetKernelServices({&target, &frame, &views, &extensions});
    ResetKernel();
    RefreshRegisters();
    TheRegisterCache().windef = WINDEF_PPAGE_WINDOW;
}

SimKernel::~SimKernel()
{
    ResetKernel();
    SetKernelServices({});
    set_target_services(previous_);
}

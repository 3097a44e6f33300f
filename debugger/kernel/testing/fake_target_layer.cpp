/*
 * Answers the kernel's memory, register and program-counter calls from plain fields that a test
 * fills beforehand and inspects afterwards. Reads, writes and register transfers add their log
 * line before an injected failure is decided, so a refused transaction still shows in the log.
 */
#include "debugger/kernel/testing/fake_target_layer.h"

#include "debugger/kernel/format.h"

namespace {
std::string entry(const char* kind, uint32_t address, size_t count)
{
    return FormatToString("%p 0x%hl %l", {kind, address, static_cast<int>(count)});
}
}  // namespace

bool FakeTargetLayer::ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address)
{
    log.push_back(entry("R", address, buffer.size()));
    if (failReads)
        return false;
    // One address outside the set refuses the whole read, and this is settled before the buffer is
    // touched.
    if (running)
        for (size_t i = 0; i < buffer.size(); ++i)
            if (!realTimeReadable.count(address + static_cast<uint32_t>(i)))
                return false;
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = byte(address + static_cast<uint32_t>(i));
    return true;
}

bool FakeTargetLayer::WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    log.push_back(entry("W", address, bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        memory[address + static_cast<uint32_t>(i)] = bytes[i];
    return !failWrites;
}

bool FakeTargetLayer::ReadCpuRegisters(CpuRegisterSet& r)
{
    log.push_back("regs");
    if (failRegisterReads)
        return false;
    r = registers;
    return true;
}

bool FakeTargetLayer::WriteRegistersToTarget(const CpuRegisterSet& r)
{
    log.push_back("setregs");
    if (failRegisterWrites)
        return false;
    registers = r;
    return true;
}

bool FakeTargetLayer::SetProgramCounter(uint32_t pagedAddress)
{
    log.push_back(FormatToString("pc 0x%hl", {pagedAddress}));
    // Splits a paged address: 0x3E8123 gives ppage 0x3E and pc 0x8123.
    registers.ppage = static_cast<uint8_t>(pagedAddress >> 16);
    registers.pc = static_cast<uint16_t>(pagedAddress);
    return true;
}

bool FakeTargetLayer::WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    // The count starts at 1 and also advances on the failing call, so the failure hits once, and 0
    // is not reached. That call returns before WriteTargetMemory, hence leaves no log line.
    if (++loadWrites == failLoadWriteAt)
        return false;
    return WriteTargetMemory(bytes, address);
}

std::vector<std::string> FakeTargetLayer::writes() const
{
    std::vector<std::string> list;
    for (const std::string& line : log)
        if (line.rfind("W ", 0) == 0)
            list.push_back(line);
    return list;
}

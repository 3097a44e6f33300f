/*
 * Turns debugger reads, writes and register changes into calls on the pod library. The memory
 * functions meet in pod_read and pod_write, which split a transfer into chunks and then ask
 * whether the link still works; with_page wraps them where the program window needs another page.
 * ReadTargetMemory and WriteTargetMemory also respect the running flag and the planted
 * breakpoints, while the Paged and Direct variants pass the bytes through as they are. Register
 * functions move a whole PodRegisterSet at a time, and PPAGE travels separately as a memory byte.
 */
#include "debugger/target/memory_access.h"

#include <algorithm>
#include <vector>

#include "debugger/kernel/registers.h"
#include "debugger/target/breakpoint_table.h"
#include "debugger/target/connection.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/target_options.h"

namespace {

// The pod's calls take 16-bit counts.
constexpr size_t POD_CHUNK = 0xFFFF;

// Affects only ReadTargetMemory and WriteTargetMemory: while set, neither switches PPAGE, and
// reads are limited to what IsRealTimeReadable accepts.
bool running = false;

struct PodRegisterSet {
    int32_t pc = 0;
    uint16_t sp = 0, x = 0, y = 0, ccr = 0;
    uint8_t a = 0, b = 0;
};
// A single slot: a second SaveCpuRegisters replaces the first. PPAGE is not part of it.
PodRegisterSet saved;

// The pod took the last calls: bound, and its link has not failed.
bool link_ok() { return PodLibraryBound() && Pod().check_cable_error() == 0; }

bool connected() { return Connection().connected; }

// Expects a 16-bit CPU address, so callers mask off the page bits first.
bool in_window(uint32_t cpu) { return cpu >= 0x8000 && cpu < 0xC000; }

// Reads into a copy, so a failed transfer leaves the buffer untouched.
bool pod_read(std::span<uint8_t> buffer, uint32_t cpu)
{
    std::vector<uint8_t> copy(buffer.size());
    // A buffer of 0x10000 bytes goes as 0xFFFF bytes and then 1. The start of each chunk wraps at
    // 16 bits.
    for (size_t done = 0; done < copy.size(); done += POD_CHUNK) {
        size_t n = std::min(POD_CHUNK, copy.size() - done);
        Pod().get_data_byte_block(static_cast<int32_t>((cpu + done) & 0xFFFF), static_cast<int32_t>(n),
                                  copy.data() + done);
    }
    if (!link_ok())
        return false;
    std::copy(copy.begin(), copy.end(), buffer.begin());
    return true;
}

bool pod_write(std::span<const uint8_t> data, uint32_t cpu)
{
    for (size_t done = 0; done < data.size(); done += POD_CHUNK) {
        size_t n = std::min(POD_CHUNK, data.size() - done);
        Pod().put_data_byte_block(static_cast<int32_t>((cpu + done) & 0xFFFF), static_cast<int32_t>(n),
                                  data.data() + done);
    }
    return link_ok();
}

bool get_set(PodRegisterSet& r)
{
    Pod().get_cpu_values(&r.pc, &r.sp, &r.x, &r.y, &r.ccr, &r.a, &r.b);
    return link_ok();
}

bool put_set(PodRegisterSet r)
{
    Pod().put_cpu_values(&r.pc, &r.sp, &r.x, &r.y, &r.ccr, &r.a, &r.b);
    return link_ok();
}

// PPAGE switched to the address's page around a transfer of the window.
template <class F>
bool with_page(uint32_t address, bool switch_page, F transfer)
{
    // The start address alone decides: a block that begins below 0x8000 is transferred with the
    // page already set.
    if (!switch_page || !in_window(address & 0xFFFF))
        return transfer();
    // The old page is read before the switch and put back even when the transfer fails. For
    // 0x3E8000 the page written is 0x3E.
    const uint8_t old = ReadPpageRegister();
    WritePpageRegister(address >> 16);
    bool ok = transfer();
    WritePpageRegister(old);
    return ok;
}

}  // namespace

uint8_t ReadPpageRegister()
{
    if (!connected())
        return 0;
    return Pod().read_data_byte(static_cast<int32_t>(Options().ppageAddress));
}

void WritePpageRegister(uint32_t value)
{
    if (connected())
        Pod().write_data_byte(static_cast<int32_t>(Options().ppageAddress), static_cast<int16_t>(value & 0xFF));
}

int ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address)
{
    if (running && !IsRealTimeReadable(address))
        return 0;
    // PPAGE is left alone while the program runs, because changing it would swap the code page
    // under the program.
    bool ok = with_page(address, !running, [&] { return pod_read(buffer, address & 0xFFFF); });
    if (!ok)
        return 0;
    ShowCodeBytes(buffer, address);
    return 1;
}

int ReadTargetBlockPaged(std::span<uint8_t> buffer, uint32_t address)
{
    return with_page(address, true, [&] { return pod_read(buffer, address & 0xFFFF); }) ? 1 : 0;
}

int ReadTargetBlockDirect(std::span<uint8_t> buffer, uint32_t address)
{
    return pod_read(buffer, address & 0xFFFF) ? 1 : 0;
}

int WriteTargetMemory(std::span<const uint8_t> data, uint32_t address)
{
    if (!connected())
        return 1;
    // A planted background opcode stays planted: the new byte becomes the
    // code byte its entry gives back.
    std::vector<uint8_t> bytes(data.begin(), data.end());
    // Works on the copy, before the transfer, since it may change which bytes are sent.
    KeepPlantedBytes(bytes, address);
    const uint32_t a = address & 0xFFFF;
    bool ok = with_page(address, !running, [&] {
        if (!pod_write(bytes, a))
            return false;
        if (!Options().verifyOnLoad)
            return true;
        // Runs inside the lambda so the page is still switched during the read-back. It compares
        // with bytes, not data, because a planted opcode legitimately differs from the caller's
        // byte.
        for (size_t i = 0; i < bytes.size(); ++i)
            if (Pod().read_data_byte(static_cast<int32_t>((a + i) & 0xFFFF)) != bytes[i] || !link_ok())
                return false;
        return true;
    });
    return ok ? 1 : 0;
}

// Neither reads back nor keeps planted opcodes, whatever verifyOnLoad says.
int WriteTargetBlockPaged(std::span<const uint8_t> data, uint32_t address)
{
    if (!connected())
        return 1;
    return with_page(address, true, [&] { return pod_write(data, address & 0xFFFF); }) ? 1 : 0;
}

int WriteTargetBlockDirect(std::span<const uint8_t> data, uint32_t address)
{
    if (!connected())
        return 1;
    return pod_write(data, address & 0xFFFF) ? 1 : 0;
}

bool ReadPodRegisters(CpuRegisterSet& registers)
{
    PodRegisterSet r;
    if (!get_set(r))
        return false;
    registers.pc = static_cast<uint16_t>(r.pc);
    registers.sp = r.sp;
    registers.x = r.x;
    registers.y = r.y;
    registers.ccr = static_cast<uint8_t>(r.ccr);
    registers.a = r.a;
    registers.b = r.b;
    registers.ppage = ReadPpageRegister();
    // PPAGE needed a further pod call, so the link is asked again; on false here the fields are
    // already filled.
    return link_ok();
}

bool WritePodRegisters(const CpuRegisterSet& registers)
{
    WritePpageRegister(registers.ppage);
    PodRegisterSet r;
    r.pc = registers.pc;
    r.sp = registers.sp;
    r.x = registers.x;
    r.y = registers.y;
    r.ccr = registers.ccr;
    r.a = registers.a;
    r.b = registers.b;
    return put_set(r);
}

void SetProgramCounter(uint32_t pagedPc)
{
    if (!connected())
        return;
    if (in_window(pagedPc & 0xFFFF))
        WritePpageRegister(pagedPc >> 16);
    WriteProgramCounter(pagedPc);
}

void WriteProgramCounter(uint32_t pc)
{
    if (!connected())
        return;
    // The pod sets all seven registers in one call, so the current ones are fetched first and only
    // the PC is changed. WriteCcrRegister does the same for the CCR.
    PodRegisterSet r;
    if (!get_set(r))
        return;
    r.pc = static_cast<int32_t>(pc & 0xFFFF);
    put_set(r);
}

int WriteCcrRegister(uint8_t ccr)
{
    if (!connected())
        return 0;
    PodRegisterSet r;
    if (!get_set(r))
        return 0;
    r.ccr = ccr;
    return put_set(r) ? 1 : 0;
}

uint8_t ReadCcrRegister()
{
    if (!connected())
        return 0;
    PodRegisterSet r;
    if (!get_set(r))
        return 0;
    return static_cast<uint8_t>(r.ccr);
}

void SaveCpuRegisters() { get_set(saved); }
void RestoreCpuRegisters() { put_set(saved); }

// Bits above 23 are ignored. Page 7 is readable, page 6 only with one of the two 128 options. In
// page 0, 0x0800 and 0xC000 are readable, 0x8000 is not, and 0x4000 needs one of those options
// too.
int IsRealTimeReadable(uint32_t address)
{
    const uint32_t page = (address >> 16) & 0xFF;
    const uint32_t a = address & 0xFFFF;
    const bool banked = Options().kd128Available || Options().k128Available;
    if (page == 7)
        return 1;
    if (page == 6 && banked)
        return 1;
    if (page != 0)
        return 0;
    if (a >= 0xC000)
        return 1;
    if (a >= 0x8000)
        return 0;
    if (a >= 0x4000)
        return banked ? 1 : 0;
    return 1;
}

bool TargetRunning() { return running; }
void SetTargetRunning(bool on) { running = on; }

void SetPagedProgramCounter(uint32_t pagedPc)
{
    SetProgramCounter(pagedPc);
    // The cache is updated even when not connected. For 0x3E8123 it gets PC 0x8123 and PPAGE 0x3E;
    // for 0xC000 the cached PPAGE stays.
    SetCachedRegister(REG_PC, pagedPc & 0xFFFF);
    if (in_window(pagedPc & 0xFFFF))
        SetCachedRegister(REG_PPAGE, pagedPc >> 16);
}

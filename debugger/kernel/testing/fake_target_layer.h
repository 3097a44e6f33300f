// A target layer for tests: sparse 24-bit memory keyed by paged address,
// the CPU registers, a "running" state that refuses reads outside the
// real-time readable ranges, failure injection and a log of every
// transaction.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "debugger/kernel/services.h"

class FakeTargetLayer : public TargetLayer {
public:
    std::map<uint32_t, uint8_t> memory;  // absent bytes read as 0xEE
    CpuRegisterSet registers;
    int pageMask = 0x3F;
    bool running = false;
    std::set<uint32_t> realTimeReadable;  // addresses readable while running
    bool failReads = false;
    bool failWrites = false;              // writes happen, verification fails
    bool failRegisterReads = false;
    bool failRegisterWrites = false;
    // Program loading: the load-write flags set, the load writes made, and
    // the load write (1-based) that fails without writing (0: none).
    int loadWriteFlags = 0;
    int loadWrites = 0;
    int failLoadWriteAt = 0;
    int breakpointTableClears = 0;
    // "R addr n", "W addr n", "regs", "setregs", "pc addr": one line each.
    std::vector<std::string> log;

    void put(uint32_t address, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            memory[address++] = b;
    }
    uint8_t byte(uint32_t address) const
    {
        auto it = memory.find(address);
        return it == memory.end() ? 0xEE : it->second;
    }

    bool ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address) override;
    bool WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address) override;
    bool ReadCpuRegisters(CpuRegisterSet& r) override;
    bool WriteRegistersToTarget(const CpuRegisterSet& r) override;
    bool SetProgramCounter(uint32_t pagedAddress) override;
    int GetPageMask() override { return pageMask; }
    void SetLoadWriteFlag() override { ++loadWriteFlags; }
    bool WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address) override;
    void ClearBreakpointTable() override { ++breakpointTableClears; }
    // The "W" lines of the log (the writes), in order.
    std::vector<std::string> writes() const;
};

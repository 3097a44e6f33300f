// A target for the tests: flat memory by paged address, a register cache,
// symbols and statement nodes.
#pragma once

#include <map>
#include <vector>

#include "debugger/target/target_services.h"

// Stands in for the target behind the services interface. The constructor registers the object
// globally and the destructor puts nullptr back, so keep one alive at a time: when one of two
// goes, neither is registered. Tests fill the public containers, and the overrides answer from
// them. Accesses with events log their address and then use the plain ones, so the two logs leave
// out plain accesses.
class FakeTarget : public TargetServices {
public:
    std::map<uint32_t, uint8_t> memory;
    std::map<int, uint32_t> registers;
    std::vector<TargetSymbol> symbols;
    std::vector<LineNode> nodes;
    bool cpu12x = false;

    FakeTarget() { set_target_services(this); }
    ~FakeTarget() override { set_target_services(nullptr); }

    void put(uint32_t address, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            memory[address++] = b;
    }
    uint32_t get_register(int code) override
    {
        // D has no entry of its own: A = 0x12 and B = 0x34 read back as 0x1234, and a write to D
        // splits the same way.
        if (code == REG_D)
            return registers[REG_A] << 8 | registers[REG_B];
        return registers[code];
    }
    void set_register(int code, uint32_t value) override
    {
        if (code == REG_D) {
            registers[REG_A] = value >> 8 & 0xFF;
            registers[REG_B] = value & 0xFF;
            return;
        }
        registers[code] = value;
    }
    uint8_t read_byte(uint32_t address) override
    {
        auto it = memory.find(address);
        // An address never written reads as 0, and find keeps the read from adding it to the map.
        return it == memory.end() ? 0 : it->second;
    }
    void write_byte(uint32_t address, uint8_t value) override { memory[address] = value; }
    // The accesses the simulator makes with data events, in order.
    std::vector<uint32_t> data_reads, data_writes;
    uint8_t read_byte_with_events(uint32_t address) override
    {
        data_reads.push_back(address);
        return read_byte(address);
    }
    void write_byte_with_events(uint32_t address, uint8_t value) override
    {
        data_writes.push_back(address);
        write_byte(address, value);
    }
    std::optional<TargetSymbol> find_symbol_by_address(uint32_t address) override
    {
        const TargetSymbol* best = nullptr;
        // The nearest symbol at or below the address wins, however far away: with symbols at
        // 0x1000 and 0x1010, 0x1018 finds 0x1010. Of equal values the first in the vector stays.
        for (const TargetSymbol& s : symbols)
            if (s.value <= address && (best == nullptr || s.value > best->value))
                best = &s;
        if (best == nullptr)
            return std::nullopt;
        return *best;
    }
    std::span<const LineNode> statement_nodes() override { return nodes; }
    bool cpu12x_core() override { return cpu12x; }
};

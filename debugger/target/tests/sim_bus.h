// A flat 64 KB memory for simulator tests.
#pragma once

#include <array>
#include <initializer_list>

#include "debugger/target/cpu12_sim.h"

// Backs the whole address space with one array: 64 block pointers, 0x400 bytes apart, reach the
// same bytes as the slow calls. The page is only stored and never selects other memory. The
// pointers refer to this object's own array, so a copy would still point into the original.
class FlatBus : public Cpu12Bus {
public:
    std::array<uint8_t, 0x10000> ram{};
    uint8_t page = 0;
    FlatBus()
    {
        for (int i = 0; i < 64; ++i) {
            read_blocks[i] = ram.data() + i * 0x400;
            write_blocks[i] = ram.data() + i * 0x400;
        }
    }
    uint8_t read_slow(uint16_t address) override { return ram[address]; }
    void write_slow(uint16_t address, uint8_t value) override { ram[address] = value; }
    uint8_t ppage() override { return page; }
    void set_ppage(uint8_t value) override { page = value; }
    void put(uint16_t address, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            ram[address++] = b;
    }
};

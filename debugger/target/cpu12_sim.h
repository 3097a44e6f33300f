// The CPU12 instruction simulator: the processor state, the bus it runs on,
// and the engine that decodes one instruction through the opcode table,
// computes its operand, runs the entry's semantic routine and counts its
// bus cycles by the entry's cycle pattern.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "debugger/target/opcode_table.h"

class TargetServices;

// Condition code register bits.
enum CcrBit : uint8_t {
    CCR_C = 0x01,
    CCR_V = 0x02,
    CCR_Z = 0x04,
    CCR_N = 0x08,
    CCR_I = 0x10,
    CCR_H = 0x20,
    CCR_X = 0x40,
    CCR_S = 0x80,
};

// Interrupt vectors.
constexpr uint16_t VECTOR_RESET = 0xFFFE;
constexpr uint16_t VECTOR_SWI = 0xFFF6;
constexpr uint16_t VECTOR_TRAP = 0xFFF8;
constexpr uint16_t VECTOR_SYS = 0xFF12;  // CPU12X sys

struct Cpu12Registers {
    uint8_t a = 0;
    uint8_t b = 0;
    uint8_t ccr = CCR_S | CCR_X | CCR_I;  // as after reset
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t sp = 0;
    uint16_t pc = 0;
    uint16_t d() const { return static_cast<uint16_t>(a << 8 | b); }
    void set_d(uint16_t value)
    {
        a = static_cast<uint8_t>(value >> 8);
        b = static_cast<uint8_t>(value);
    }
};

// The memory the CPU sees through its 16-bit address. Blocks of 1 KB may be
// served directly from host memory (read_blocks / write_blocks); the others
// go to read_slow / write_slow (registers, paged windows, protected memory).
class Cpu12Bus {
public:
    virtual ~Cpu12Bus() = default;

    const uint8_t* read_blocks[64] = {};
    uint8_t* write_blocks[64] = {};
    // CPU12X: the high byte of direct addresses (the DIRECT register); 0 on
    // the CPU12.
    uint8_t direct_page = 0;

    uint8_t read8(uint16_t address)
    {
        const uint8_t* block = read_blocks[address >> 10];
        if (block != nullptr) [[likely]]
            return block[address & 0x3FF];
        return read_slow(address);
    }
    void write8(uint16_t address, uint8_t value)
    {
        uint8_t* block = write_blocks[address >> 10];
        if (block != nullptr) [[likely]]
            block[address & 0x3FF] = value;
        else
            write_slow(address, value);
    }
    uint16_t read16(uint16_t address)
    {
        return word_at(address, [this](uint16_t a) { return read8(a); });
    }
    void write16(uint16_t address, uint16_t value)
    {
        uint8_t* block = write_blocks[address >> 10];
        unsigned offset = address & 0x3FF;
        if (block != nullptr && offset != 0x3FF) {
            block[offset] = static_cast<uint8_t>(value >> 8);
            block[offset + 1] = static_cast<uint8_t>(value);
            return;
        }
        write8(address, static_cast<uint8_t>(value >> 8));
        write8(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value));
    }

    // Instruction fetches (opcode and operand bytes): as read8, but a bus
    // that tells data accesses apart serves them through fetch_slow.
    uint8_t fetch8(uint16_t address)
    {
        const uint8_t* block = read_blocks[address >> 10];
        if (block != nullptr) [[likely]]
            return block[address & 0x3FF];
        return fetch_slow(address);
    }
    uint16_t fetch16(uint16_t address)
    {
        return word_at(address, [this](uint16_t a) { return fetch8(a); });
    }

    virtual uint8_t read_slow(uint16_t address) = 0;
    virtual void write_slow(uint16_t address, uint8_t value) = 0;
    virtual uint8_t fetch_slow(uint16_t address) { return read_slow(address); }
    // The program page register used by call and rtc.
    virtual uint8_t ppage() { return read8(0x0030); }
    virtual void set_ppage(uint8_t page) { write8(0x0030, page); }
    // CPU12X global accesses (GPAGE in bits 16-22); default: the local map.
    virtual uint8_t read_global(uint32_t address) { return read8(static_cast<uint16_t>(address)); }
    virtual void write_global(uint32_t address, uint8_t value) { write8(static_cast<uint16_t>(address), value); }
    virtual uint8_t gpage() { return read8(0x0010); }

private:
    // A big-endian word: from host memory when both bytes lie in one block,
    // else byte by byte through `byte`.
    template <typename Byte>
    uint16_t word_at(uint16_t address, Byte byte)
    {
        const uint8_t* block = read_blocks[address >> 10];
        unsigned offset = address & 0x3FF;
        if (block != nullptr && offset != 0x3FF) [[likely]]
            return static_cast<uint16_t>(block[offset] << 8 | block[offset + 1]);
        uint16_t high = byte(address);
        return static_cast<uint16_t>(high << 8 | byte(static_cast<uint16_t>(address + 1)));
    }
};

// Why the simulation stopped.
enum class SimStop : uint8_t {
    None,
    Background,  // bgnd
    Stop,        // stop with the S bit clear
    Wait,        // wai with no interrupt source
};

// A range of CPU addresses with its wait states; below 5 wait states the
// bus is narrow and a word at an odd address costs one more access.
struct WaitRange {
    uint16_t start;
    uint16_t end;  // inclusive
    int waits;
};

// The mark of a recorded access at a global address (gldaa ... gsty).
constexpr uint32_t SIM_GLOBAL_ACCESS = 0x01000000;

struct SimContext {
    Cpu12Registers r;
    Cpu12Bus* bus = nullptr;
    bool hcs12 = true;        // count cycles by the HCS12 column
    bool cpu12x = false;      // the CPU12X instructions are available
    bool cpu12xe = false;     // and those of the HCS12XE (sys)
    uint8_t ccr_high = 0;     // CPU12X: the high byte of the CCR (interrupt level)
    uint64_t cycles = 0;      // bus cycles so far
    SimStop stop = SimStop::None;
    std::vector<WaitRange> memory_map;  // sorted by start; empty: no wait states

    // State of the instruction being run.
    uint16_t start = 0;      // its address
    uint16_t ea = 0;         // effective address of the memory operand
    uint16_t pointer = 0;    // address of the indirect pointer
    uint16_t target = 0;     // branch target
    uint8_t mask = 0;        // bit-operation mask
    uint8_t postbyte = 0;    // register postbyte
    uint8_t page = 0;        // page operand of call
    uint8_t tmp3 = 0;        // hidden transfer register
    bool indirect = false;
    int variant = 0;         // alternative of the cycle pattern
    int extra_cycles = 0;    // cycles of loops the pattern does not list
    // Addresses of the instruction's data accesses in their order, recorded
    // while a memory map with wait states is set, or while the caller
    // watches them (a breakpoint module that compares data accesses): a CPU
    // address, or a global load's or store's 23-bit global address with
    // SIM_GLOBAL_ACCESS; bit i of `written` tells that access i was a write.
    bool record_accesses = false;
    bool watch_accesses = false;
    int access_count = 0;
    uint32_t accesses[16] = {};
    uint16_t written = 0;
    void record(uint32_t address, bool write = false)
    {
        if ((record_accesses || watch_accesses) && access_count < 16) {
            const uint16_t bit = static_cast<uint16_t>(1u << access_count);
            written = static_cast<uint16_t>(write ? written | bit : written & ~bit);
            accesses[access_count++] = address;
        }
    }
};

// Runs one instruction at r.pc. Returns its length in bytes; an
// unimplemented opcode takes the trap vector.
int sim_step(SimContext& context);
// Runs instructions as sim_step does until one stops the processor or the
// cycle count reaches `cycle_limit`; returns how many it ran.
uint64_t sim_run(SimContext& context, uint64_t cycle_limit);

// Runs a CPU12X page-2 instruction (`pc` after its opcode byte); returns
// its length, or 0 when the opcode has no CPU12X row.
int sim_step_x(SimContext& context, uint16_t pc, uint8_t opcode);
// Decodes the indexed operand at `pc` (advanced past it) and returns its
// effective address; `trailing` bytes follow it in the instruction.
uint16_t sim_decode_indexed(SimContext& context, uint16_t& pc, int trailing);

// Bus cycles of an entry's pattern alternative (no wait states).
int pattern_cycles(const OpcodeEntry& entry, bool hcs12, int variant);

// Simulation through the target services (register cache and target
// memory with data events), as DisassembleInstruction runs it.
int simulate_target_instruction(TargetServices& services);
// ".star12" selects the HCS12 cycle column, ".memory" is accepted; false for
// an unknown option.
bool set_simulation_option(std::string_view option);
// Cycles counted by simulate_target_instruction; the memory map it uses.
uint64_t& target_simulation_cycles();
void add_wait_range(uint16_t start, uint16_t end, int waits);

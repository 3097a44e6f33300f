// Any bytes decode to a line of at most 512 characters and a length of 1 to 8
// bytes (moves with long indexed forms) or -1, and run on the simulator without
// harm, on either core, with or without the CPU12X instructions and wait states.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "debugger/target/cpu12_sim.h"
#include "debugger/target/disassembler.h"
#include "debugger/target/target_services.h"

namespace {

class BytesTarget : public TargetServices {
public:
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t get_register(int code) override { return code == REG_WINDEF ? WINDEF_PROGRAM_WINDOW : 0x30; }
    void set_register(int, uint32_t) override {}
    uint8_t read_byte(uint32_t address) override { return size ? data[address % size] : 0; }
    void write_byte(uint32_t, uint8_t) override {}
};

// Memory whose even 1 KB blocks are host memory the engine reads directly
// and whose odd blocks only the slow accesses serve, so that instructions
// run from both and across their borders.
class BytesBus : public Cpu12Bus {
public:
    uint8_t memory[0x10000] = {};
    BytesBus()
    {
        for (int block = 0; block < 64; block += 2) {
            read_blocks[block] = memory + block * 0x400;
            write_blocks[block] = memory + block * 0x400;
        }
    }
    uint8_t read_slow(uint16_t address) override { return memory[address]; }
    void write_slow(uint16_t address, uint8_t value) override { memory[address] = value; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BytesTarget target;
    target.data = data;
    target.size = size;
    set_target_services(&target);
    std::string text;
    for (uint32_t address = 0; address < size; ++address) {
        int length = DisassembleInstruction(0x308000 + address, DISASM_TEXT, text);
        if (length == 0 || length > 8 || length < -1 || text.size() >= DISASM_TEXT_CAPACITY)
            std::abort();
    }
    set_target_services(nullptr);

    static BytesBus bus;
    for (size_t i = 0; i < sizeof bus.memory; ++i)
        bus.memory[i] = size ? data[i % size] : 0;
    // The first byte chooses the CPU12X instructions, the core's cycles and a
    // memory map with wait states.
    uint8_t choice = size > 0 ? data[0] : 0;
    SimContext context;
    context.bus = &bus;
    context.cpu12x = context.cpu12xe = choice & 1;
    context.hcs12 = choice & 2;
    if (choice & 4)
        context.memory_map = {{0x0000, 0x3FFF, 1}, {0x8000, 0xBFFF, 6}};
    // A run of 20000 cycles, one instruction at a time or in the engine's
    // loop (one rev, revw or wav over a list without its end can take
    // 65536 elements).
    constexpr uint64_t kCycles = 20000;
    if (choice & 8) {
        while (context.stop == SimStop::None && context.cycles < kCycles)
            sim_step(context);
    } else {
        sim_run(context, kCycles);
    }
    return 0;
}

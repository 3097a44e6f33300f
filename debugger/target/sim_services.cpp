// The instruction simulator on the debugger's target: the register cache
// and target memory of the current target services, as DisassembleInstruction
// runs it with its simulation flag; the simulation options and the memory
// map of wait states.
#include <vector>

#include "debugger/target/cpu12_sim.h"
#include "debugger/target/target_services.h"

namespace {

// Once set by the option, this stays set for every later instruction; nothing here clears it.
bool star12_cycles = false;
uint64_t services_cycles = 0;
std::vector<WaitRange> services_memory_map;

class ServicesBus : public Cpu12Bus {
public:
    explicit ServicesBus(TargetServices& services) : services_(services) {}
    uint8_t read_slow(uint16_t address) override
    {
        // Operand reads and writes take the access path with events, while instruction fetches use
        // the plain read. All three first turn the 16-bit CPU address into a global one.
        return services_.read_byte_with_events(services_.map_to_global(address));
    }
    void write_slow(uint16_t address, uint8_t value) override
    {
        services_.write_byte_with_events(services_.map_to_global(address), value);
    }
    uint8_t fetch_slow(uint16_t address) override { return services_.read_byte(services_.map_to_global(address)); }
    uint8_t ppage() override { return static_cast<uint8_t>(services_.get_register(REG_PPAGE)); }
    void set_ppage(uint8_t page) override { services_.set_register(REG_PPAGE, page); }

private:
    TargetServices& services_;
};

}  // namespace

bool set_simulation_option(std::string_view option)
{
    if (option == ".star12") {
        star12_cycles = true;
        return true;
    }
    // This name is accepted without changing any state here; the ranges themselves come in through
    // add_wait_range.
    return option == ".memory";
}

uint64_t& target_simulation_cycles() { return services_cycles; }

void add_wait_range(uint16_t start, uint16_t end, int waits)
{
    auto it = services_memory_map.begin();
    // Keeps the map ordered by start address. The strict comparison puts a new range in front of
    // one with the same start: adding 0x1000 to 0x0800, 0x1000 places it second, ahead of the
    // older 0x1000.
    while (it != services_memory_map.end() && it->start < start)
        ++it;
    services_memory_map.insert(it, WaitRange{start, end, waits});
}

// Runs one instruction on a copy of the registers and writes the copy back whatever length
// sim_step returns. PPAGE is not in the copy: the bus reads and sets it in the services directly,
// so page changes take effect during the step.
int simulate_target_instruction(TargetServices& services)
{
    ServicesBus bus(services);
    SimContext c;
    c.bus = &bus;
    c.hcs12 = star12_cycles;
    c.memory_map = services_memory_map;
    c.r.a = static_cast<uint8_t>(services.get_register(REG_A));
    c.r.b = static_cast<uint8_t>(services.get_register(REG_B));
    c.r.ccr = static_cast<uint8_t>(services.get_register(REG_CCR));
    c.r.x = static_cast<uint16_t>(services.get_register(REG_X));
    c.r.y = static_cast<uint16_t>(services.get_register(REG_Y));
    c.r.sp = static_cast<uint16_t>(services.get_register(REG_S));
    c.r.pc = static_cast<uint16_t>(services.get_register(REG_PC));
    int length = sim_step(c);
    services.set_register(REG_A, c.r.a);
    services.set_register(REG_B, c.r.b);
    services.set_register(REG_CCR, c.r.ccr);
    services.set_register(REG_X, c.r.x);
    services.set_register(REG_Y, c.r.y);
    services.set_register(REG_S, c.r.sp);
    services.set_register(REG_PC, c.r.pc);
    services_cycles += c.cycles;
    return length;
}

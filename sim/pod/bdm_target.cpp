/*
 * Runs a simulated CPU in step with the clock and carries out debug commands on it. Commands on
 * memory or registers first call run_until, which turns the time since the last call into bus
 * cycles and steps the CPU that far, so they see its present state. The BDMACT bit in status_,
 * halted_ and powered decide whether the CPU moves: go clears BDMACT, and enter_background sets
 * it, for a command or for a bgnd met on the way. bus_ points at the chip or the flat RAM and must
 * be set before reset, which fetches the start address through it.
 */
#include "sim/pod/bdm_target.h"

#include "platform/clock.h"
#include "sim/sim_run.h"

namespace {

// 64 KB of RAM, every 1 KB block served directly.
class FlatBus : public Cpu12Bus {
public:
    FlatBus() : ram_(0x10000, 0)
    {
        // 64 blocks of 0x400 bytes cover the whole 0x10000; the last one starts at 0xFC00. The
        // pointers go straight into ram_, so the vector must not be resized afterwards.
        for (int i = 0; i < 64; ++i) {
            read_blocks[i] = ram_.data() + i * 0x400;
            write_blocks[i] = ram_.data() + i * 0x400;
        }
    }
    uint8_t read_slow(uint16_t address) override { return ram_[address]; }
    void write_slow(uint16_t address, uint8_t value) override { ram_[address] = value; }

private:
    std::vector<uint8_t> ram_;
};

}  // namespace

SimBdmTarget::SimBdmTarget(ChipVariant variant) : chip_(std::make_unique<SimChip>(variant)), bus_(chip_.get())
{
    cpu_.bus = bus_;
    // Set once here, as reset replaces only the register set and leaves these flags alone.
    cpu_.cpu12x = cpu_.cpu12xe = variant == ChipVariant::HCS12X;
    reset(true);
}

SimBdmTarget::SimBdmTarget(const SimChipModel& model) : chip_(std::make_unique<SimChip>(model)), bus_(chip_.get())
{
    cpu_.bus = bus_;
    cpu_.cpu12x = cpu_.cpu12xe = model.variant == ChipVariant::HCS12X;
    reset(true);
}

// A chip is made even for flat memory, because reset and memory_readable use chip_ in both cases;
// only bus_ goes to the RAM.
SimBdmTarget::SimBdmTarget(FlatMemory)
    : chip_(std::make_unique<SimChip>(ChipVariant::HCS12)), flat_(std::make_unique<FlatBus>()), bus_(flat_.get())
{
    cpu_.bus = bus_;
    reset(true);
}

void SimBdmTarget::become(const SimChipModel& model)
{
    if (flat_)
        return;
    // The assignment destroys the old chip, which leaves bus_ and cpu_.bus dangling until the next
    // line and reset point them at the new one.
    chip_ = std::make_unique<SimChip>(model);
    bus_ = chip_.get();
    cpu_.cpu12x = cpu_.cpu12xe = model.variant == ChipVariant::HCS12X;
    instructions = 0;
    reset(true);
}

void SimBdmTarget::reset(bool into_background)
{
    // The chip is reset before the vector is read, so the fetch goes through the memory map as it
    // stands after reset.
    chip_->reset();
    cpu_.bus = bus_;
    cpu_.r = Cpu12Registers{};
    cpu_.stop = SimStop::None;
    halted_ = false;
    uint16_t vector = bus_->read16(VECTOR_RESET);
    cpu_.r.pc = vector;
    // Special single-chip mode enables BDM and enters it; normal mode runs.
    status_ = into_background ? (BDMSTS_ENBDM | BDMSTS_BDMACT) : 0;
    // With no start time, the next run_until only notes the clock, so time from before the reset
    // is not run as cycles.
    timed_ = false;
}

bool SimBdmTarget::memory_readable(uint16_t address) const
{
    // On a secured HCS12X address 0x07FF is still reachable and 0x0800 is not; on an HCS12 the
    // limit is 0x0400. A secured flat target has no register block, so nothing is reachable.
    uint16_t register_end = chip_->variant() == ChipVariant::HCS12X ? 0x0800 : 0x0400;
    return !is_secured() || (!flat_ && address < register_end);
}

uint8_t SimBdmTarget::read_byte(uint16_t address)
{
    run_until(clock_now().now_micros());
    return memory_readable(address) ? bus_->read8(address) : 0xFF;
}

void SimBdmTarget::write_byte(uint16_t address, uint8_t value)
{
    run_until(clock_now().now_micros());
    // A secured chip keeps register writes (its flash and EEPROM command
    // registers are how it is unsecured), no memory writes.
    if (memory_readable(address))
        bus_->write8(address, value);
}

uint16_t SimBdmTarget::read_word(uint16_t address)
{
    // Address 0x1235 reads the word at 0x1234, high byte first. Clearing bit 0 also means address
    // + 1 can't pass 0xFFFF.
    address &= 0xFFFE;
    return static_cast<uint16_t>(read_byte(address) << 8 | read_byte(address + 1));
}

void SimBdmTarget::write_word(uint16_t address, uint16_t value)
{
    address &= 0xFFFE;
    write_byte(address, static_cast<uint8_t>(value >> 8));
    write_byte(address + 1, static_cast<uint8_t>(value));
}

uint8_t SimBdmTarget::read_bd_byte(uint16_t address)
{
    run_until(clock_now().now_micros());
    if (address == BDM_STATUS_ADDRESS)
        return status_;
    if (address == BDM_CCR_ADDRESS)
        return cpu_.r.ccr;
    if (address >= 0xFF00 && address <= 0xFF0B)
        return bd_space_[address - 0xFF00];
    // Outside the BDM registers the BDM space shows the memory map.
    return memory_readable(address) ? bus_->read8(address) : 0xFF;
}

void SimBdmTarget::write_bd_byte(uint16_t address, uint8_t value)
{
    run_until(clock_now().now_micros());
    // Writing 0xFF to a running chip with status 0 stores 0x84; in active background mode it
    // stores 0xC4. A host therefore can't start or stop the CPU through this byte.
    if (address == BDM_STATUS_ADDRESS) {
        // ENBDM and CLKSW are written; BDMACT follows the chip's state.
        status_ = static_cast<uint8_t>((status_ & BDMSTS_BDMACT) | (value & (BDMSTS_ENBDM | BDMSTS_CLKSW)));
        return;
    }
    if (address == BDM_CCR_ADDRESS) {
        // The CCR belongs to the CPU, so a write while it runs, or on a secured chip, is dropped
        // without a sign to the caller.
        if (!is_secured() && active())
            cpu_.r.ccr = value;
        return;
    }
    if (address >= 0xFF00 && address <= 0xFF0B)
        bd_space_[address - 0xFF00] = value;
    else if (memory_readable(address))
        bus_->write8(address, value);
}

void SimBdmTarget::background()
{
    // Catching up may already end in background mode through a bgnd; entering it again below
    // changes nothing.
    run_until(clock_now().now_micros());
    if (status_ & BDMSTS_ENBDM)
        enter_background();
}

void SimBdmTarget::enter_background()
{
    status_ |= BDMSTS_BDMACT;
    // Forgetting the stop or wai lets a later go carry on from the present PC.
    halted_ = false;
    cpu_.stop = SimStop::None;
}

bool SimBdmTarget::read_register(BdmRegister r, uint16_t& value)
{
    // The CPU is brought up to date before the mode is checked: a bgnd reached in that time makes
    // the command valid.
    run_until(clock_now().now_micros());
    if (!active())
        return false;
    const Cpu12Registers& regs = cpu_.r;
    switch (r) {
    case BdmRegister::PC: value = regs.pc; break;
    case BdmRegister::D: value = regs.d(); break;
    case BdmRegister::X: value = regs.x; break;
    case BdmRegister::Y: value = regs.y; break;
    case BdmRegister::SP: value = regs.sp; break;
    }
    return true;
}

bool SimBdmTarget::write_register(BdmRegister r, uint16_t value)
{
    run_until(clock_now().now_micros());
    if (!active())
        return false;
    // D has the value 1, so a stuck D is mask 0x02. The caller gets true although the value is
    // lost, and finds out only by reading the register back.
    if (is_secured() || (stuck_registers & (1u << static_cast<unsigned>(r))))
        return true;  // accepted and lost
    Cpu12Registers& regs = cpu_.r;
    switch (r) {
    case BdmRegister::PC: regs.pc = value; break;
    case BdmRegister::D: regs.set_d(value); break;
    case BdmRegister::X: regs.x = value; break;
    case BdmRegister::Y: regs.y = value; break;
    case BdmRegister::SP: regs.sp = value; break;
    }
    return true;
}

bool SimBdmTarget::go()
{
    run_until(clock_now().now_micros());
    if (!active())
        return false;
    status_ &= static_cast<uint8_t>(~BDMSTS_BDMACT);
    cpu_.stop = SimStop::None;
    // The CPU owes cycles only from this moment on; the time spent in background mode is not made
    // up.
    last_micros_ = clock_now().now_micros();
    timed_ = true;
    return true;
}

bool SimBdmTarget::trace1()
{
    run_until(clock_now().now_micros());
    if (!active())
        return false;
    cpu_.stop = SimStop::None;
    // The step is taken directly, with BDMACT left set, so the target is still in background mode
    // afterwards and run_until won't move it.
    sim_step(cpu_);
    ++instructions;
    cpu_.stop = SimStop::None;  // a traced bgnd, stop or wai ends in background mode too
    return true;
}

void SimBdmTarget::run_until(int64_t now_micros)
{
    if (!timed_) {
        last_micros_ = now_micros;
        timed_ = true;
        return;
    }
    // The time mark moves before the checks below, so time spent halted, unpowered or in
    // background mode is dropped and not run in a burst later.
    int64_t elapsed = now_micros - last_micros_;
    last_micros_ = now_micros;
    if (elapsed <= 0 || active() || halted_ || !powered)
        return;
    // At 24 MHz, 1000 microseconds give 24,000 cycles. The default cap of 200 million is a little
    // over 8 seconds; anything beyond it is forgotten, since the time mark has already moved.
    uint64_t due = static_cast<uint64_t>(elapsed) * bus_hz / 1'000'000;
    if (due > max_cycles_per_call)
        due = max_cycles_per_call;
    // Instructions are run whole, so the last one may end a few cycles past this point.
    uint64_t end = cpu_.cycles + due;
    while (cpu_.cycles < end) {
        // The chip's breakpoint module looks at each instruction first: a
        // match in a background mode stops before it as a bgnd does.
        if (flat_)
            sim_step(cpu_);
        else
            chip_step(*chip_, cpu_);
        ++instructions;
        if (cpu_.stop == SimStop::None)
            continue;
        if (cpu_.stop == SimStop::Background) {
            cpu_.stop = SimStop::None;
            if (status_ & BDMSTS_ENBDM) {
                enter_background();
                return;
            }
            continue;  // bgnd with BDM disabled does nothing
        }
        halted_ = true;  // stop or wai: nothing wakes the chip but a reset or BACKGROUND
        return;
    }
}

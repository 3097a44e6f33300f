/*
 * Puts a parsed routine file into simulated RAM through the chip's bus writes, then starts the CPU
 * at an offset from the RAM base. Loading comes first, then the caller's parameters, then the run;
 * chip and context persist between runs, so results are read from them afterwards.
 */
#include "routine_runner.h"

#include <random>

#include "debugger/target/flash_routines/routine_file.h"
#include "tools/asm/object_reader.h"

bool RoutineRunner::load(const std::string& name)
{
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(std::string(VT_BIN_DIR) + "/" + name, bytes))
        return false;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    RoutineFileRead file = read_routine_file(text);
    // The whole file is parsed before the first write, so a refused one leaves RAM untouched.
    if (file.error)
        return false;
    for (const RoutineRecord& r : file.records)
        set_bytes(static_cast<uint16_t>(r.offset), r.data);
    return true;
}

void RoutineRunner::set_bytes(uint16_t offset, std::span<const uint8_t> bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        set_byte(static_cast<uint16_t>(offset + i), bytes[i]);
}

RunResult RoutineRunner::run(uint16_t entry, uint16_t stack_operand, uint64_t cycle_limit)
{
    if (stack_operand)
        set_word(stack_operand, static_cast<uint16_t>(ram_ + 0x37E));
    // Only the PC is set here; other registers keep what the previous run left.
    context_.r.pc = static_cast<uint16_t>(ram_ + entry);
    RunOptions options;
    options.cycle_limit = cycle_limit;
    return run_chip(chip_, context_, options);
}

size_t flash_index_of(const SimChip& chip, uint32_t paged)
{
    uint16_t cpu = static_cast<uint16_t>(paged);
    const SimChipModel& m = chip.model();
    // 0x308123 lies in the window, giving page 0x30, index 0x0123; 0xC000 and above ignores the
    // page bits.
    uint32_t page = cpu >= 0xC000 ? m.fixed_high_page : cpu < 0x8000 ? m.fixed_low_page : paged >> 16;
    return static_cast<size_t>(chip.flash_index(page, cpu & 0x3FFF));
}

std::vector<uint8_t> random_bytes(size_t count, unsigned seed)
{
    // The standard fixes mt19937's sequence, so a seed gives the same bytes with every library.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

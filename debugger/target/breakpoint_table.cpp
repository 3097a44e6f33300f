/*
 * Makes a run stop at chosen code addresses, either by patching the background opcode over a code
 * byte or by loading the address into a hardware comparator; the execution mode decides which.
 * Adding an entry reads the code byte, stores the entry, then patches through it, so the byte is
 * always kept before it is overwritten. The kept byte lives only in the entry, which is why the
 * table is emptied only after the unplanting pass. Emptying also resets the count and the PC
 * entry, which describe the same list.
 */
#include "debugger/target/breakpoint_table.h"

#include <map>

#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/load_writes.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/target_options.h"

namespace {

// A list keeps its elements in place when others are added, so pointers handed out by the finders
// and held in at_pc stay good until the table is cleared.
std::list<TargetBreakpoint> table;
int count = 0;
TargetBreakpoint* at_pc = nullptr;
// Whether code memory at an address takes the opcode, learnt by the first
// plant there since the program was loaded: flash ignores a plain write.
std::map<uint32_t, bool> takes_opcode;

bool in_window(uint32_t cpu) { return cpu >= 0x8000 && cpu < 0xC000; }

// Calls f(entry, offset) for each patched entry whose byte lies at
// address + offset for an offset below `size`.
template <class F>
void each_patched_in(uint32_t address, size_t size, F f)
{
    const uint32_t cpu = address & 0xFFFF;
    const uint32_t page = (address >> 16) & 0xFF;
    for (TargetBreakpoint& e : table) {
        if (!e.patched)
            continue;
        const uint32_t ecpu = e.address & 0xFFFF;
        // The first test also guards the unsigned subtraction, which would wrap for an entry below
        // the range.
        if (ecpu < cpu || ecpu - cpu >= size)
            continue;
        // The page counts only inside the window: for a read at 0x3C8000 an entry at 0x3C8010
        // gives offset 0x10, while one at 0x3D8010 is passed over.
        if (in_window(ecpu) && ((e.address >> 16) & 0xFF) != page)
            continue;
        f(e, ecpu - cpu);
    }
}

}  // namespace

const std::list<TargetBreakpoint>& TargetBreakpoints() { return table; }
int TargetBreakpointCount() { return count; }
bool TakesComparator(const TargetBreakpoint& entry) { return entry.kind != BREAKPOINT_FURTHER_STATEMENT; }

bool SameTargetLocation(uint32_t a, uint32_t b)
{
    if ((a & 0xFFFF) != (b & 0xFFFF))
        return false;
    return !in_window(a & 0xFFFF) || ((a >> 16) & 0xFF) == ((b >> 16) & 0xFF);
}

TargetBreakpoint* FindTargetBreakpoint(uint32_t address)
{
    for (TargetBreakpoint& e : table)
        if (e.address == address)
            return &e;
    return nullptr;
}

TargetBreakpoint* FindTargetBreakpointCpu(uint32_t address)
{
    // Pages are ignored, so when entries in two pages share a CPU address the one added last is
    // returned.
    for (TargetBreakpoint& e : table)
        if ((e.address & 0xFFFF) == (address & 0xFFFF))
            return &e;
    return nullptr;
}

TargetBreakpoint* EntryAtPc() { return at_pc; }
void SetEntryAtPc(TargetBreakpoint* entry) { at_pc = entry; }

void PlantBreakpoint(TargetBreakpoint& e)
{
    if (e.patched || !e.savedKnown)
        return;
    // Flash takes no plain write; a write into it would start a command
    // sequence of its controller.
    const auto known = takes_opcode.find(e.address);
    if ((known != takes_opcode.end() && !known->second) || LoadedIntoFlash(e.address))
        return;
    const uint8_t opcode = BACKGROUND_OPCODE;
    // The entry is still marked unpatched during the write and the check, so each_patched_in
    // passes over it until the opcode is known to be there.
    if (!WriteTargetBlockPaged({&opcode, 1}, e.address))
        return;
    if (known == takes_opcode.end()) {
        uint8_t check = 0xFF;
        InvalidateMemoryReadWindow();
        const bool holds = ReadTargetBlockPaged({&check, 1}, e.address) != 0 && check == BACKGROUND_OPCODE;
        // A read-back that fails counts as a refusal too, and later plants at this address return
        // early until ClearBreakpointTable forgets it.
        takes_opcode[e.address] = holds;
        if (!holds) {
            EndPlainFlashWrite(e.address);
            return;
        }
    }
    e.patched = true;
}

void UnplantBreakpoint(TargetBreakpoint& e)
{
    if (!e.patched)
        return;
    // If the write fails the entry stays marked patched, so ShowCodeBytes still covers the opcode
    // and a later call tries again.
    if (WriteTargetBlockPaged({&e.savedByte, 1}, e.address))
        e.patched = false;
}

void AddTargetBreakpoint(uint32_t address, bool planted, char kind, bool nonStopping)
{
    const uint32_t pc = ReadPagedPC();
    if (FindTargetBreakpoint(address) != nullptr)
        return;
    TargetBreakpoint entry;
    entry.address = address;
    entry.planted = planted;
    entry.kind = kind;
    entry.nonStopping = nonStopping;
    // Taken before the count goes up: with two comparators the first entry passes 1, the second 0,
    // and a third makes the count 3 and gets none, though it still joins the table.
    const bool first_compared = count == 0;
    if (TakesComparator(entry))
        ++count;
    const int mode = Options().execMode;
    // An opcode is planted only over a code byte that could be read.
    if (mode == EXEC_BGNDSTEP && planted) {
        entry.savedKnown = ReadTargetBlockPaged({&entry.savedByte, 1}, address) != 0;
    } else if (mode == EXEC_HDBKSTEP && TakesComparator(entry) && count <= HardwareComparatorCount()) {
        SetHardwareBreakpoint(address, first_compared ? 1 : 0);
    }
    table.push_front(entry);
    // The list holds a copy, so the PC entry and the patched mark must refer to that copy and not
    // to the local one.
    TargetBreakpoint& e = table.front();
    const bool whole = pc >= 0x8000 && pc <= 0xBFFF;
    const bool at = whole ? e.address == pc : (e.address & 0xFFFF) == (pc & 0xFFFF);
    if (at)
        at_pc = &e;
    else if (mode == EXEC_BGNDSTEP && planted)
        PlantBreakpoint(e);
}

// What was learnt about code memory is kept here, so rebuilding the table does not repeat the
// read-back at known addresses.
void RemoveTargetBreakpoints()
{
    count = 0;
    for (TargetBreakpoint& e : table)
        UnplantBreakpoint(e);
    table.clear();
    at_pc = nullptr;
    if (Options().execMode == EXEC_HDBKSTEP && !HardwareBreaksAllocatedToUser())
        ClearHardwareBreakpoints();
}

void ClearBreakpointTable()
{
    for (TargetBreakpoint& e : table)
        UnplantBreakpoint(e);
    table.clear();
    count = 0;
    at_pc = nullptr;
    takes_opcode.clear();
}

void RearmHardwareBreakpoints()
{
    if (HardwareBreaksAllocatedToUser())
        return;
    ClearHardwareBreakpoints();
    // The table grows at its head: its first entries are at the end.
    int given = 0;
    const int comparators = HardwareComparatorCount();
    // Walking from the oldest entry repeats the choice made when adding: for kinds 't', 'u', 'a'
    // in that order and two comparators, the 't' gets 1 and the 'a' gets 0.
    for (auto e = table.rbegin(); e != table.rend() && given < comparators; ++e)
        if (TakesComparator(*e)) {
            SetHardwareBreakpoint(e->address, given == 0 ? 1 : 0);
            ++given;
        }
}

void ExecModeChanged(int previous)
{
    for (TargetBreakpoint& e : table)
        UnplantBreakpoint(e);
    // Tests the mode being left, since the comparators to release belong to that one; the entries
    // themselves stay in the table, unpatched.
    if (previous == EXEC_HDBKSTEP && !HardwareBreaksAllocatedToUser())
        ClearHardwareBreakpoints();
    ForceReplant();
}

void ShowCodeBytes(std::span<uint8_t> buffer, uint32_t address)
{
    each_patched_in(address, buffer.size(), [&](TargetBreakpoint& e, uint32_t offset) { buffer[offset] = e.savedByte; });
}

void KeepPlantedBytes(std::span<uint8_t> data, uint32_t address)
{
    each_patched_in(address, data.size(), [&](TargetBreakpoint& e, uint32_t offset) {
        // The new byte must be kept before the opcode replaces it in the caller's buffer: writing
        // 0xA7 over a patched byte keeps 0xA7, sends 0x00, and unplanting later writes 0xA7.
        e.savedByte = data[offset];
        data[offset] = BACKGROUND_OPCODE;
    });
}

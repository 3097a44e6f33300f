// The target breakpoint table: the code addresses at which a run stops,
// rebuilt from the kernel's events before each run. In BGND mode a planted
// entry holds the background opcode 0x00 in code memory, except the entry
// at the PC (left unpatched so the program can leave it); every read of
// target memory shows the code bytes instead, and a write over a planted
// byte becomes the byte the entry gives back.
#pragma once

#include <cstdint>
#include <list>
#include <span>

struct TargetBreakpoint {
    uint32_t address = 0;      // paged address
    bool planted = false;      // may patch code memory in BGND mode
    bool nonStopping = false;  // from the event; 0 for line entries
    char kind = 'a';           // 't' a statement of a source line ('u' a further one), 'a' an address, label or symbol
    uint8_t savedByte = 0;     // the byte the background opcode replaced
    bool savedKnown = false;   // savedByte was read (only such an entry is ever patched)
    bool patched = false;      // the opcode is in code memory now
};

constexpr uint8_t BACKGROUND_OPCODE = 0x00;

// The entries, newest first.
const std::list<TargetBreakpoint>& TargetBreakpoints();
// The entries added since the table was last emptied that need a
// comparator of the breakpoint module where code takes no opcode (a line's
// further statements do not).
int TargetBreakpointCount();
// An entry stops on a comparator where code takes no opcode.
bool TakesComparator(const TargetBreakpoint& entry);

// Adds an entry unless one with the same address exists (BGND mode reads
// its code byte and plants the opcode unless the entry is at the PC;
// hardware mode gives the first two entries to the breakpoint module).
void AddTargetBreakpoint(uint32_t address, bool planted, char kind, bool nonStopping);
// Restores the patched bytes and empties the table (the breakpoint module
// is cleared in hardware mode unless the user holds it).
void RemoveTargetBreakpoints();
// Empties the table when a program is loaded (and forgets what code memory
// took opcodes). Patched bytes are restored first: a write since planting
// has made their kept bytes current, so code memory never keeps an opcode
// that no entry knows.
void ClearBreakpointTable();
// Gives the chip's breakpoint module back to the table's first two entries
// (the hardware mode's stops) after run control borrowed it.
void RearmHardwareBreakpoints();
// The execution mode changed from `previous`: the opcodes come out of code
// memory, the hardware mode's comparators out of the module, and the next
// run plants the table again in the new mode.
void ExecModeChanged(int previous);

// The entry of that address (compared as a whole paged value), or null.
TargetBreakpoint* FindTargetBreakpoint(uint32_t address);
// The first entry whose CPU address (low 16 bits) equals the address's.
TargetBreakpoint* FindTargetBreakpointCpu(uint32_t address);
// The entry at the PC.
TargetBreakpoint* EntryAtPc();
void SetEntryAtPc(TargetBreakpoint* entry);

// Writes the background opcode (entry not patched) or the kept byte back
// (entry patched). Code memory that does not take the opcode (flash) leaves
// the entry unpatched: the first plant at an address since the program was
// loaded reads it back.
void PlantBreakpoint(TargetBreakpoint& entry);
void UnplantBreakpoint(TargetBreakpoint& entry);

// For the memory road: a read at `address` gets the kept bytes of the
// patched entries it covers; data written there keeps the opcode of a
// patched entry and becomes that entry's kept byte.
void ShowCodeBytes(std::span<uint8_t> buffer, uint32_t address);
void KeepPlantedBytes(std::span<uint8_t> data, uint32_t address);

// Two paged addresses name the same byte: equal CPU addresses, and for the
// program window equal pages.
bool SameTargetLocation(uint32_t a, uint32_t b);

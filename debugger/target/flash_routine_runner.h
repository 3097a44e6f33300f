// What every flash and EEPROM family shares: loading a RAM routine file
// into target RAM at RAMFORPROG and checking its ready marker, writing the
// parameter block and the data, running the routine and waiting for the
// target to come back to background mode within the family's time limit
// (on the clock of platform/clock.h), reading its result, and cutting an
// area into pieces and making it word-aligned.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A routine file and how its family's loader treats it.
struct RoutineFileSpec {
    std::string_view name;         // "pflash.sr"
    uint16_t markerOffset;         // offset of the two ready-marker bytes
    char markerLetter;             // 'U' or '3' (after 0x00)
    std::string_view outdated;     // message when the marker is not there
    std::string_view recordPrefix; // before "Record is NOT MOTOROLA " ("PFLASH.SR: ")
    bool needsConnection = false;  // the loader does nothing while not connected
    bool bareNameOnOpen = false;   // "Can't Open File: " names the file, not the path
    bool paged = false;            // writes through WriteTargetMemory (else direct)
};

// The directory the routine files are read from: the debugger's program
// directory unless set (tests set the build's).
void SetFlashRoutineDirectory(std::string_view directory);
std::string FlashRoutineDirectory();

// 1 when the file was written into RAM and its marker reads back; else 0
// after the loader's message.
int LoadRamRoutine(const RoutineFileSpec& file);

// One run of a loaded routine.
struct RoutineRun {
    uint16_t entry;       // offset of the entry from RAMFORPROG
    bool erase;           // erase runs start with a single step
    int limitSeconds;     // 0: no limit (only the target's stop or Escape end the wait)
    std::string timeout;  // shown when the limit passes
};
// Runs the routine; false when the wait was stopped (time-out or Escape:
// the target is aborted), true when the target came back to background.
bool RunRamRoutine(const RoutineRun& run);

// Target RAM of the routines (offsets from RAMFORPROG; 16-bit values high
// byte first) and the register block (offsets from REGBASE), both without
// page switching.
void RoutineWrite(uint16_t offset, std::span<const uint8_t> data);
void RoutineWriteWord(uint16_t offset, uint16_t value);
void RoutineWriteByte(uint16_t offset, uint8_t value);
uint8_t RoutineReadByte(uint16_t offset);
uint16_t RoutineReadWord(uint16_t offset);
void RegisterWrite(uint16_t offset, uint8_t value);
uint8_t RegisterRead(uint16_t offset);
// The stack operand of a routine's first instruction: RAMFORPROG + 0x37E.
void RoutineWriteStack(uint16_t operandOffset);
// The RAM a routine takes from RAMFORPROG: its code, parameter block, data
// and stack (below RAMFORPROG + 0x380).
constexpr uint16_t ROUTINE_RAM_SPAN = 0x380;
// Register A after the run: the CPU registers of the cache reloaded from
// the target (0xFF when they cannot be read).
uint8_t RoutineResultA();
// The result of a program run whose word count (`count`, as written) lies
// at `countOffset`: a routine that ran well may say so there, the count
// replaced by the address where it stopped, in front of a branch to
// `entry` (checked against the routine's bytes). That one word then stands
// for the registers (A is 0, the PC that address; the others are read
// again by `SettleRoutineRegisters`). Any other run gives register A as
// `RoutineResultA`.
uint8_t RoutineProgramResult(uint16_t countOffset, uint16_t count, uint16_t entry);
// The last program run told its good result in RAM (the kit's routine,
// which changes no register of the flash controller but FSTAT and FCMD,
// and FCNFG only to block 0 for the fixed pages, the block those lie in).
bool RoutineReportedInRam();
// The register cache reloaded from the target when program runs left it
// partly unknown; nothing otherwise.
void SettleRoutineRegisters();

// A piece of an area: its paged address and where its bytes lie in the data.
struct FlashPiece {
    uint32_t address;
    size_t offset;
    size_t count;
};
// Pieces of at most `size` bytes; with `rows`, none crosses a multiple of
// `size` (the first ends at the next multiple when the start is inside one).
std::vector<FlashPiece> CutIntoPieces(uint32_t address, size_t count, size_t size, bool rows);

// An area made word-aligned: an odd start takes the byte below it from the
// target in front of the data, an odd end the byte above it behind.
struct AlignedArea {
    uint32_t address;
    std::vector<uint8_t> data;
};
// `paged`: the neighbours are read with ReadTargetBlockPaged, else with
// ReadTargetMemory.
AlignedArea AlignToWords(std::span<const uint8_t> data, uint32_t address, bool paged);

// Page of a paged address (bits 16-23) and its CPU address.
inline uint8_t PageOf(uint32_t paged) { return static_cast<uint8_t>(paged >> 16); }
inline uint16_t CpuOf(uint32_t paged) { return static_cast<uint16_t>(paged); }

// The one road from the debugger to target memory and CPU registers: paged
// addresses (bits 16-23 the PPAGE value of the program window 0x8000-0xBFFF)
// turned into pod calls with PPAGE switched around them, background
// opcodes planted as breakpoints hidden from every read, reads refused
// while the program runs unless the chip can serve them, writes verified
// when asked, and the CPU registers moved between the pod and the kernel's
// register cache.
//
// A pod call that fails (the pod library's link failed) is a failure here:
// a read is refused with the buffer untouched, a write returns 0.
#pragma once

#include <cstdint>
#include <span>

#include "debugger/kernel/services.h"  // CpuRegisterSet

// PPAGE through the chip model's register address; 0 / nothing while not
// connected.
uint8_t ReadPpageRegister();
void WritePpageRegister(uint32_t value);

// 1, or 0 when refused (running and not readable in real time, or the pod
// failed); planted background opcodes read as the code bytes they replaced.
int ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address);
// PPAGE switched for the window; no running test, no substitution.
int ReadTargetBlockPaged(std::span<uint8_t> buffer, uint32_t address);
// The low 16 bits of the address, nothing switched.
int ReadTargetBlockDirect(std::span<uint8_t> buffer, uint32_t address);
// 1, or 0 when the read-back of a verified write differs or the pod
// failed; nothing is written (result 1) while not connected. A write over a
// planted background opcode replaces the code byte it keeps.
int WriteTargetMemory(std::span<const uint8_t> data, uint32_t address);
int WriteTargetBlockPaged(std::span<const uint8_t> data, uint32_t address);
int WriteTargetBlockDirect(std::span<const uint8_t> data, uint32_t address);

// PC, SP, X, Y, CCR, A, B and PPAGE from the target; false when the pod failed.
bool ReadPodRegisters(CpuRegisterSet& registers);
// PPAGE first (while connected), then the seven registers.
bool WritePodRegisters(const CpuRegisterSet& registers);
// While connected: PPAGE from bits 16-23 when the CPU address lies in the
// program window (a PC outside it leaves PPAGE as it is), then the PC.
void SetProgramCounter(uint32_t pagedPc);
// While connected: the PC, PPAGE untouched.
void WriteProgramCounter(uint32_t pc);
// While connected: 1 after the CCR was written; 0 otherwise.
int WriteCcrRegister(uint8_t ccr);
// While connected: the CCR; 0 otherwise.
uint8_t ReadCcrRegister();
// The registers kept around the RAM routines.
void SaveCpuRegisters();
void RestoreCpuRegisters();

// 1 when the chip serves a read of the address while its program runs.
int IsRealTimeReadable(uint32_t address);

// Set while the target program runs freely (the waits of the run control
// and of the RAM routines): reads then follow IsRealTimeReadable.
bool TargetRunning();
void SetTargetRunning(bool running);

// Sets the PC (as SetProgramCounter) and the kernel's register cache.
void SetPagedProgramCounter(uint32_t pagedPc);

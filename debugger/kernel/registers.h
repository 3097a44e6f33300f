// The register cache, the register codes and the paged address.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "debugger/target/target_services.h"  // RegisterCode

// WINDEF bits.
constexpr uint8_t WINDEF_EPAGE_WINDOW = 0x20;
constexpr uint8_t WINDEF_PPAGE_WINDOW = 0x40;
constexpr uint8_t WINDEF_DPAGE_WINDOW = 0x80;

// A fresh cache has the program window open, as after a reset: paged code
// (branch targets, addresses mapped through PPAGE) keeps its page from the
// start of a session.
struct RegisterCache {
    uint8_t a = 0, b = 0, ccr = 0;
    uint16_t x = 0, y = 0, sp = 0, pc = 0;
    uint8_t ppage = 0, dpage = 0, epage = 0, windef = WINDEF_PPAGE_WINDOW;
    uint8_t rpage = 0, gpage = 0;
};
RegisterCache& TheRegisterCache();

// The saved register block: A, B, CCR, -, X, Y, SP, PC, PPAGE, DPAGE, EPAGE, -.
using SavedRegisterBlock = std::array<uint8_t, 16>;

uint32_t GetCachedRegister(int code);
void SetCachedRegister(int code, uint32_t value);
// The cache, then the target (PPAGE first, then PC, SP, X, Y, CCR, A, B).
// 1 when the target took the registers, 0 when it refused them.
int SetRegisterChecked(int code, uint32_t value);
int SetRegisterByCode(int code, uint32_t value);
uint32_t ReadPagedPC();
uint32_t ReadCorePC(int core);
void SetPagedPC(uint32_t pagedAddress);
uint32_t MapToGlobalAddress(uint16_t address);
// An address of an HC12/HCS12 program as its debug section gives it: bits
// 16-23 are a page only for CPU addresses in the program window
// 0x8000-0xBFFF; the linker's page of an unpaged object (physical >> 14: 3
// for the fixed page at 0xC000) is dropped, leaving the CPU address.
uint32_t ProgramAddress(uint32_t address);

uint32_t GetSavedRegisterValue(const SavedRegisterBlock& block, int code);
uint32_t GetSavedPagedPC(const SavedRegisterBlock& block);
constexpr int GetSavedBlockSize() { return 16; }
void SaveRegistersHook(SavedRegisterBlock& block);
// The cache as a saved block (WINDEF is not part of it) and back.
SavedRegisterBlock SaveRegisterBlock();
void RestoreRegisterBlock(const SavedRegisterBlock& block);

int LookupRegisterCode(const char* name);
const char* GetRegisterName(int code);
// The page registers of the HCS12X beside PPAGE: while an HCS12X program
// is loaded, $epage, $rpage and $gpage are the chip's EPAGE, RPAGE and
// GPAGE, read from the target with the CPU registers and written to it as
// PPAGE is; otherwise (as DPAGE) they live in the cache alone.
bool ChipPageRegisters();
// A write of target memory over the register block (a page register written
// by its address) is seen by the registers' names at once.
void RegistersWrittenByAddress(uint32_t address, size_t count);

// The 15 names, each ended by a NUL, the list ended by an empty name.
std::string GetRegisterListText();
int GetRegisterCodeSize(int code);
int GetRegisterNameSize(const char* name);

// The `regs` line into a buffer of 512 bytes; returns its length.
size_t FormatRegisterText(char* buffer);
std::string FormatRegisterText();

void ResetRegisterCache();
// Writes the cache's PPAGE, PC, SP, X, Y, CCR, A and B to the target; 1 when
// the target took them.
int WriteRegisterCache();

// Reads PC, SP, X, Y, CCR, A, B and PPAGE from the target into the cache;
// returns the paged PC. The cache is left as it was when the target refuses.
uint32_t RefreshRegisters();

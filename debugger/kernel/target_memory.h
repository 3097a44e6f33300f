// Target memory as the kernel and the windows read and write it: bytes,
// words, longs and blocks in the target's big-endian order, served from
// the one memory read window when it covers them, else passed to the
// target layer. A read the target refuses gives 0 bytes (never host
// garbage) and reports the failure through `ok` where the caller asks.
#pragma once

#include <cstdint>
#include <span>

#include "debugger/kernel/format.h"

struct MemoryReadWindow {
    uint32_t start = 0;
    uint32_t end = 0;     // start + length, 24-bit; 0xFFFFFF when that wraps
    uint32_t length = 0;
    bool valid = false;
    uint8_t data[2048] = {};  // the fillers use at most 512 bytes
};
constexpr uint32_t MEMORY_WINDOW_FILL = 512;

MemoryReadWindow& TheMemoryReadWindow();
// Fills the window from the address with up to `count` bytes (at most 512,
// never beyond 0xFFFFFF) in one block read; false (window invalid) when the
// target refused the read.
bool FillMemoryReadWindow(uint32_t address, uint32_t count);
void InvalidateMemoryReadWindow();
bool IsInMemoryReadWindow(bool valid, uint32_t address, uint32_t length);

// `ok`, when given, is set false when the target refused the access.
uint8_t ReadTargetByte(uint32_t address, bool* ok = nullptr);
uint16_t ReadTargetWord(uint32_t address, bool* ok = nullptr);
uint16_t ReadTargetWordUnsigned(uint32_t address, bool* ok = nullptr);
uint32_t ReadTargetLong(uint32_t address, bool* ok = nullptr);
// Reads count bytes; on a refusal the destination is zero-filled and the
// result false.
bool ReadTargetBlock(std::span<uint8_t> destination, uint32_t address);

// Writers return false after a failed write or verification; every such
// failure is counted (a command that writes through several calls asks
// whether any of them failed).
uint32_t FailedTargetWrites();
bool WriteTargetByte(uint32_t address, uint8_t value);
bool WriteTargetWord(uint32_t address, uint16_t value);
bool WriteTargetWordUnsigned(uint32_t address, uint16_t value);
bool WriteTargetLong(uint32_t address, uint32_t value);
bool WriteTargetBlock(uint32_t address, std::span<const uint8_t> source);

// The chip's memory map as a load places bytes in it: the CPU's 64 KB, and
// behind the program page window (0x8000-0xBFFF) each page of the 8-bit page
// register as page << 16 | address. A load writes nothing outside it: such
// an address would land silently on another one (its page bits dropped).
constexpr uint32_t CPU_ADDRESS_SPACE = 0x10000;
constexpr uint32_t PAGE_WINDOW_START = 0x8000;
constexpr uint32_t PAGE_WINDOW_END = 0xC000;
// True when all `count` bytes from the address lie in that map, within one
// piece of it (the CPU's 64 KB or one page's window).
bool LoadAddressInChip(uint32_t address, uint64_t count);

// The connection at start-up and shutdown.
int OpenTargetConnection();
int CloseTargetConnection();
void InitTargetMemory();

// Formatted output for the monitor-style commands; -1 prints nothing.
void PrintFormatted(const char* format, FormatArgs args);
void PrintFormattedDirect(const char* format, FormatArgs args);
inline void PrintFormatted(const char* format, std::initializer_list<FormatArg> args)
{
    PrintFormatted(format, FormatArgs(args.begin(), args.size()));
}
inline void PrintFormattedDirect(const char* format, std::initializer_list<FormatArg> args)
{
    PrintFormattedDirect(format, FormatArgs(args.begin(), args.size()));
}
void PrintChar(int c);
void PrintCharDirect(int c);

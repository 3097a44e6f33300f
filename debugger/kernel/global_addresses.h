// Global addresses of HCS12X programs. The debug section of an HCS12X
// program gives its data the global address the linker placed it at; the
// debugger names a location by the address the program reaches it at:
// a CPU address when a fixed part of the memory map shows the place (the
// register block, the RAM pages at 0x2000, the EEPROM page at 0x0C00), a
// paged address for code behind the program page window, and otherwise
// (far data behind the RPAGE or EPAGE window, data reached through GPAGE)
// the global address marked with GLOBAL_ADDRESS, which the target is read
// and written at through the page register of the area's window.
#pragma once

#include <cstdint>
#include <span>

// Above the 24 bits of a paged address.
constexpr uint32_t GLOBAL_ADDRESS = 0x01000000;

inline bool IsGlobalAddress(uint32_t address) { return (address & GLOBAL_ADDRESS) != 0; }

// An area of the global map whose pages a window of the CPU shows.
struct GlobalArea {
    const char* name;
    uint32_t first;            // its global addresses: first to end - 1
    uint32_t end;
    uint32_t base;             // the global address of its page 0
    uint32_t pageSize;
    uint16_t pageRegister;     // the window's page register (register block at 0)
    uint16_t window;           // the CPU address of the window
    uint16_t fixedFirstPage;   // the pages from this one up sit at fixed CPU addresses
    uint16_t fixedAddress;     // the CPU address of the first of them
};

// The areas with a page register (RAM behind RPAGE, EEPROM behind EPAGE).
std::span<const GlobalArea> GlobalAreas();

// The address the debugger names an object of an HCS12X program by, from
// the global address its debug section gives: up to 0xFFFF a CPU address
// (the registers and the sections linked where they run); a RAM or EEPROM
// page at a fixed CPU address there; a flash page (the linker's physical
// address, page × 0x4000) behind the program window at 0x8000 as a paged
// address; any other RAM or EEPROM page marked global.
uint32_t ProgramGlobalAddress(uint32_t global);

// Target memory at a marked global address: the window's page register is
// set for each page the range touches and put back after. Refused (false,
// nothing read or written) while the target runs, whose program the page
// switch would disturb, outside the areas, and unless the loaded program is
// an HCS12X program (an address typed on another chip reaches no page
// register).
bool ReadGlobalMemory(std::span<uint8_t> buffer, uint32_t address);
bool WriteGlobalMemory(std::span<const uint8_t> bytes, uint32_t address);

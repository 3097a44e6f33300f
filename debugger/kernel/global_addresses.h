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
// A load's write there: the target layer's load write (flash and EEPROM
// programmed as their controllers want) at the window's CPU address.
bool WriteGlobalLoadMemory(std::span<const uint8_t> bytes, uint32_t address);

// One address form. What the debugger shows of a global address is its 24
// bits, so a number typed back (or a pointer value set from one) names the
// same byte: on an HCS12X program an address without the mark that lies in
// an area with a page register (RAM from 0x010000, EEPROM from 0x100000,
// where the chip has no program page) is that global address, as
// ProgramGlobalAddress gives it; so is a page and an offset in the RPAGE
// or EPAGE window (0xfc1000: RAM page 0xfc), the number a far pointer
// holds. Any other address is left as it is.
uint32_t NormalAddress(uint32_t address);

// The HCS12X's global address (23 bits) of an address the debugger names
// (a number taken as NormalAddress takes it): a marked one's own, a paged
// one's flash, a CPU address's through the window's page register as it
// stands now. The chip's breakpoint module compares these.
uint32_t GlobalAddressOf(uint32_t address);

// A pointer level word's global flag: a far pointer of global addressing
// (@gpage), whose value is the 23-bit global address.
constexpr uint32_t POINTER_GLOBAL_FLAG = 0x4000;

// Far pointers as the program holds them and the addresses the debugger
// names their objects by. A far pointer is page << 16 | offset, the page
// that of the window its offset lies in (PPAGE at 0x8000, on the HCS12X
// RPAGE at 0x1000 and EPAGE at 0x0800); outside the windows the page is the
// linker's page of the object's physical address (1 for a function in the
// fixed flash at 0x4000), which names nothing: the CPU address stands. A
// global far pointer holds the object's global address.
uint32_t AddressOfFarPointer(uint32_t value, uint32_t pointerWord);
// The pointer the program would hold for the object at the address.
uint32_t FarPointerOfAddress(uint32_t address, uint32_t pointerWord);

// A near pointer to global data of an HCS12X program (@gpage without
// @far): its 16 bits are an offset in the 64 KB page of the program's
// global data, the page its code sets GPAGE to for every access through
// such a pointer. It names its object by the global address, as a far
// global pointer does.
bool IsNearGlobalPointer(uint32_t pointerWord);
// Any pointer level word: the address the debugger names the object of a
// pointer value by, and the value the program holds for an address (a
// null pointer stays 0).
uint32_t AddressOfPointer(uint32_t value, uint32_t pointerWord);
uint32_t PointerOfAddress(uint32_t address, uint32_t pointerWord);

// Parallel-port access and the port drivers: the base addresses of the
// parallel ports (through the maker's port driver's view of the BIOS table,
// else through the port-access component's list of the machine's ports),
// the PCI cards the port driver opens with their mapped register regions,
// and the two primitives through which the link framing reads and writes
// the registers of a parallel port or a PCI card.
//
// On this system the port driver is the stand-in of platform/portdrv.h
// (only simulated PCI cards answer), the port-access component the one of
// platform/portio.h (ppdev and simulated parallel ports), and the system
// presents itself as one of the NT family.
#pragma once

#include <array>
#include <cstdint>

namespace bdmpod {

// Status codes of the driver calls.
constexpr int32_t kDriverOk = 1;
constexpr int32_t kDriverRequestFailed = 0x21;
constexpr int32_t kDriverAccessFailed = 0x24;
constexpr int32_t kDriverNotOpen = 0x26;
constexpr int32_t kDriverDeviceNotOpened = 0x27;

// The driver's functions (device type 0x22, buffered, any access).
constexpr uint32_t kFunctionSelectCard = 0x811;
constexpr uint32_t kFunctionQueryRegions = 0x824;
constexpr uint32_t kFunctionMapLowMemory = 0x827;
constexpr uint32_t kFunctionPortAccess = 0x828;
constexpr uint32_t DriverControlCode(uint32_t function) { return 0x22u << 16 | function << 2; }

// 2 the Windows 95 family, 4 the NT family, 5 any other.
int PlatformClass();
// Makes the library behave as on another platform class (tests); 0 undoes it.
void OverridePlatformClass(int platform_class);

using PciRegions = std::array<uint32_t, 4>;  // regions 1-4, 0 when not set

int32_t OpenPortDriver(int32_t card);
// The regions the last OpenPortDriver queried.
const PciRegions& QueriedPciRegions();
int32_t RequestPortAccess();
int32_t ReadBiosLptAddress(uint16_t& address, int32_t n);
int32_t PortDriverStatus();

void WriteVicHwServiceEntry();
// Fills entries 1..5 of `table` with the machine's parallel ports.
bool ReadLptAddressesThroughVicHw(uint32_t* table);
void CloseVicHw();
bool OpenGiveIo();

// The open PCI card's regions become the active ones: 255 to region 4,
// 0xFFFFFFFF to region 3.
void ActivatePciRegions(const PciRegions& regions);
uint32_t ReadRegion1();
uint32_t ReadRegion3();
void WriteRegion3(uint32_t value);
uint32_t ReadRegion4();
void WriteRegion4(uint32_t value);
// Low byte the last data byte, high byte the last control byte XOR 0x0B.
uint16_t PciShadowWord();

// Register access for parallel ports (PortKind 0) and PCI cards (1);
// nothing for addresses of 0x40 and below.
uint8_t ReadPortByte(uint16_t address);
void WritePortByte(uint16_t address, uint8_t value);

// The library's own register access as the link framing's parallel and
// PCI port access (port_io.h).
void InstallPortAccess();
void ResetPortDriverState();

}  // namespace bdmpod

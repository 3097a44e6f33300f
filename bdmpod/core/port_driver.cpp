/*
 * Gives the link code byte-wide register access that works alike on a parallel port and a PCI
 * card. OpenPortDriver opens a card and queries its regions; once these are passed to
 * ActivatePciRegions, the region functions read and write through them. ReadPortByte and
 * WritePortByte choose their route by PortKind, so that global must be set before bytes move. For
 * a PCI card they imitate data, status and control registers with region 4 and a shadow word.
 */
#include "bdmpod/core/port_driver.h"

#include <cstring>
#include <string>
#include <vector>

#include "bdmpod/core/port_io.h"
#include "bdmpod/core/ports.h"
#include "platform/portdrv.h"
#include "platform/portio.h"

namespace bdmpod {

namespace {

int platform_override = 0;
PortDriverHandle driver = 0;
bool driver_open = false;
// Keeps the last failure: a later success does not set it back to kDriverOk, only
// ResetPortDriverState does.
int32_t status = kDriverOk;
PciRegions queried{};
PciRegions active{};
std::array<uint16_t, 3> bios_table{};
bool bios_read = false;
bool vichw_active = false;
bool giveio_open = false;
uint16_t shadow = 0xFFFF;

bool request(uint32_t function, std::span<const uint8_t> in, std::span<uint8_t> out)
{
    uint32_t returned = 0;
    return driver_open && portdrv_request(driver, DriverControlCode(function), in, out, returned);
}

uint32_t word_at(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

void put_word(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct LibraryPortAccess : PortIo {
    uint8_t In(uint32_t port) override { return ReadPortByte(static_cast<uint16_t>(port)); }
    void Out(uint32_t port, uint8_t value) override { WritePortByte(static_cast<uint16_t>(port), value); }
};

LibraryPortAccess port_access;

}  // namespace

int PlatformClass() { return platform_override != 0 ? platform_override : 4; }

void OverridePlatformClass(int platform_class) { platform_override = platform_class; }

int32_t OpenPortDriver(int32_t card)
{
    int platform = PlatformClass();
    if (platform == 2) {
        driver = portdrv_open("QZDRV.VXD");
        if (driver == 0)
            return status = kDriverDeviceNotOpened;
        driver_open = true;
        uint8_t in[4], out[64];
        // The card index sent to this driver is zero-based: card 1 sends 0.
        put_word(in, static_cast<uint32_t>(card - 1));
        request(kFunctionSelectCard, in, out);
    } else if (platform == 4) {
        if (card < 1 || card > 9)
            return status = kDriverDeviceNotOpened;
        driver = portdrv_open("QZDRV" + std::to_string(card));
        if (driver == 0) {
            driver_open = false;
            return status = kDriverDeviceNotOpened;
        }
        driver_open = true;
    } else {
        // No port driver exists for other platforms: nothing opened means no
        // card, not a card with no regions.
        driver = 0;
        driver_open = false;
        queried = {};
        return status = kDriverDeviceNotOpened;
    }
    uint8_t out[48] = {};
    // The four regions sit in the reply at byte offsets 4, 8, 12 and 16. If the query fails they
    // become 0 and the status records it, while the return value still reports the successful
    // open.
    if (request(kFunctionQueryRegions, {}, out)) {
        for (int i = 0; i < 4; ++i)
            queried[static_cast<size_t>(i)] = word_at(out + 4 + 4 * i);
    } else {
        status = kDriverRequestFailed;
        queried = {};
    }
    return kDriverOk;
}

const PciRegions& QueriedPciRegions() { return queried; }

int32_t RequestPortAccess()
{
    if (PlatformClass() == 2)
        return kDriverOk;
    if (!driver_open)
        return status = kDriverNotOpen;
    uint8_t out[4] = {};
    if (!request(kFunctionPortAccess, {}, out))
        return status = kDriverAccessFailed;
    return kDriverOk;
}

int32_t ReadBiosLptAddress(uint16_t& address, int32_t n)
{
    if (!driver_open)
        return status = kDriverNotOpen;
    // The table is read once and then served from bios_table. The flag is set only after all three
    // words are in, so a failed mapping is tried again on the next call. LPT2 is the word at 0x408
    // + 2 = 0x40A.
    if (!bios_read) {
        uint8_t in[12], out[4] = {};
        put_word(in, 0x408);
        put_word(in + 4, 0);
        put_word(in + 8, 500);
        if (!request(kFunctionMapLowMemory, in, out))
            return status = kDriverRequestFailed;
        uint32_t m = word_at(out);
        for (uint32_t i = 0; i < 3; ++i)
            bios_table[i] = portdrv_read16(m + 0x408 + 2 * i);
        bios_read = true;
    }
    if (n < 1 || n > 3)
        return status = kDriverRequestFailed;
    address = bios_table[static_cast<size_t>(n - 1)];
    return kDriverOk;
}

int32_t PortDriverStatus() { return status; }

// The entry configures a Windows driver service; there is none to configure
// here.
void WriteVicHwServiceEntry() {}

bool ReadLptAddressesThroughVicHw(uint32_t* table)
{
    // Until CloseVicHw or a state reset, a repeat call ends here and leaves the table as the
    // caller passed it.
    if (vichw_active)
        return true;
    if (PlatformClass() == 4)
        OpenGiveIo();
    for (int n = 1; n <= 3; ++n)
        table[n] = 0;
    std::vector<uint32_t> ports = portio_parallel_ports();
    size_t count = ports.size() < 5 ? ports.size() : 5;
    // Port n goes to table[n] and entry 0 is not touched, so the caller's array needs six
    // elements. An empty list gives a count of 0 and skips the loop.
    for (size_t n = count; n >= 1; --n)
        table[n] = ports[n - 1];
    vichw_active = true;
    return true;
}

void CloseVicHw() { vichw_active = false; }

// Port rights come with the ports' own devices here: nothing to open.
bool OpenGiveIo()
{
    giveio_open = true;
    return true;
}

void ActivatePciRegions(const PciRegions& regions)
{
    // The two writes go through the active regions, so the new ones must be in place first.
    active = regions;
    WriteRegion4(255);
    WriteRegion3(0xFFFFFFFF);
}

uint32_t ReadRegion1() { return active[0] != 0 ? portdrv_read32(active[0]) : 0; }
uint32_t ReadRegion3() { return active[2] != 0 ? portdrv_read32(active[2]) : 0; }
uint32_t ReadRegion4() { return active[3] != 0 ? portdrv_read32(active[3]) : 0; }

void WriteRegion3(uint32_t value)
{
    if (active[2] != 0)
        portdrv_write32(active[2], value);
}

void WriteRegion4(uint32_t value)
{
    if (active[3] != 0)
        portdrv_write32(active[3], value);
}

uint16_t PciShadowWord() { return shadow; }

uint8_t ReadPortByte(uint16_t address)
{
    // The zeroed registers of a closed port end up here and reach no hardware.
    if (address <= 0x40)
        return 0xFF;
    if (PortKind == PORT_PARALLEL)
        return portio_in(address);
    if (PortKind != PORT_PCI)
        return 0xFF;
    switch (address & 3) {
    case 0: return static_cast<uint8_t>(shadow >> 8);
    case 1: {
        // Bits 12 to 15 of the upper half become status bits 4 to 7, and its bit 5 becomes status
        // bit 3. A region value of 0xA0200000 gives 0xA020, then 0xA0 | 0x08 = 0xA8.
        uint32_t high = ReadRegion4() >> 16;
        return static_cast<uint8_t>(((high >> 12) & 0x0F) << 4 | ((high >> 5) & 1) << 3);
    }
    case 2: ReadRegion4(); return 0x0B;
    default: return 0xFF;
    }
}

void WritePortByte(uint16_t address, uint8_t value)
{
    if (address <= 0x40)
        return;
    if (PortKind == PORT_PARALLEL) {
        portio_out(address, value);
        return;
    }
    if (PortKind != PORT_PCI)
        return;
    // Data and control share region 4, so a write changes its own half of the shadow and then
    // sends the whole word. Data 0x55 followed by control 0x0A leaves 0x0155, because 0x0A XOR
    // 0x0B is 0x01.
    if ((address & 3) == 0)
        shadow = static_cast<uint16_t>((shadow & 0xFF00) | value);
    else if ((address & 3) == 2)
        shadow = static_cast<uint16_t>((shadow & 0x00FF) | (value ^ 0x0B) << 8);
    WriteRegion4(shadow);
}

void InstallPortAccess()
{
    // One object can serve both pointers because the byte functions look at PortKind on each call.
    ParallelPortIo = &port_access;
    PciPortIo = &port_access;
}

void ResetPortDriverState()
{
    driver = 0;
    driver_open = false;
    status = kDriverOk;
    queried = {};
    active = {};
    bios_table = {};
    bios_read = false;
    vichw_active = false;
    giveio_open = false;
    shadow = 0xFFFF;
}

}  // namespace bdmpod

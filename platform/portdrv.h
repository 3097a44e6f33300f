// Stand-in for the pod maker's port driver: a device opened by its name
// ("QZDRV1" .. "QZDRV6", one per PCI card), driver requests by control code
// with an input and an output buffer, and the memory the driver maps into
// the process (the card's register regions, the BIOS data area), reached by
// 32-bit address. There is no such driver on this system: only simulated
// cards register devices. Calls are made from one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class PortDriverDevice {
public:
    virtual ~PortDriverDevice() = default;
    // One request; false when the driver fails it. `returned`: bytes of
    // `out` filled.
    virtual bool request(uint32_t control_code, std::span<const uint8_t> in, std::span<uint8_t> out,
                         uint32_t& returned) = 0;
    // The mapped memory, by offset into the device's window.
    virtual uint32_t read32(uint32_t offset) = 0;
    virtual void write32(uint32_t offset, uint32_t value) = 0;
};

// Each registered device maps its memory into a window of its own: the
// addresses from portdrv_window(device) to that plus kPortDriverWindowSize.
constexpr uint32_t kPortDriverWindowSize = 0x01000000;

// Offers a device under `name` while registered (not owned).
void portdrv_add_device(const std::string& name, PortDriverDevice* device);
void portdrv_remove_device(PortDriverDevice* device);
uint32_t portdrv_window(const PortDriverDevice* device);

using PortDriverHandle = uint32_t;
// 0 when no device has the name (the names compare without regard to case).
PortDriverHandle portdrv_open(std::string_view name);
bool portdrv_request(PortDriverHandle handle, uint32_t control_code, std::span<const uint8_t> in,
                     std::span<uint8_t> out, uint32_t& returned);
// Mapped memory; an address no device maps reads 0 and takes no write.
uint32_t portdrv_read32(uint32_t address);
void portdrv_write32(uint32_t address, uint32_t value);
uint16_t portdrv_read16(uint32_t address);

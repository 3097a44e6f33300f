/*
 * Keeps a table of registered devices and routes driver requests by handle, and memory accesses by
 * address, to the device that owns them. Registering a device fixes its handle and its window. A
 * request needs the handle that portdrv_open finds by name, while the memory calls need only an
 * address inside a window and no open. The lookups return pointers into the table's vector, so
 * these hold only until a device is added or removed.
 */
#include "platform/portdrv.h"

#include <cctype>
#include <vector>

namespace {

constexpr uint32_t kFirstWindow = 0x40000000;

struct Entry {
    std::string name;
    PortDriverDevice* device;
    uint32_t window;
    PortDriverHandle handle;
};

struct Registry {
    std::vector<Entry> devices;
    uint32_t next_window = kFirstWindow;
    PortDriverHandle next_handle = 1;
};

// Allocated once and never freed, so a device that unregisters from a static destructor still
// finds the table.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A handle stays with its device; it is no handle once the device is gone.
const Entry* by_handle(PortDriverHandle handle)
{
    for (const Entry& e : registry().devices)
        if (handle != 0 && e.handle == handle)
            return &e;
    return nullptr;
}

const Entry* by_address(uint32_t address)
{
    // Subtracting before comparing also serves the window at 0xFF000000, whose end would wrap to 0
    // in 32 bits.
    for (const Entry& e : registry().devices)
        if (address >= e.window && address - e.window < kPortDriverWindowSize)
            return &e;
    return nullptr;
}

}  // namespace

void portdrv_add_device(const std::string& name, PortDriverDevice* device)
{
    Registry& r = registry();
    r.devices.push_back({name, device, r.next_window, r.next_handle++});
    r.next_window += kPortDriverWindowSize;
    // The 192nd window is 0xFF000000; adding its size gives 0, so the numbering starts again at
    // 0x40000000.
    if (r.next_window < kFirstWindow)
        r.next_window = kFirstWindow;
}

void portdrv_remove_device(PortDriverDevice* device)
{
    auto& list = registry().devices;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->device == device) {
            // Erasing invalidates the iterator, so the loop has to end here.
            list.erase(it);
            break;
        }
}

uint32_t portdrv_window(const PortDriverDevice* device)
{
    for (const Entry& e : registry().devices)
        if (e.device == device)
            return e.window;
    return 0;
}

PortDriverHandle portdrv_open(std::string_view name)
{
    for (const Entry& e : registry().devices)
        if (same_name(e.name, name))
            return e.handle;
    return 0;
}

bool portdrv_request(PortDriverHandle handle, uint32_t control_code, std::span<const uint8_t> in,
                     std::span<uint8_t> out, uint32_t& returned)
{
    returned = 0;
    const Entry* e = by_handle(handle);
    return e != nullptr && e->device->request(control_code, in, out, returned);
}

uint32_t portdrv_read32(uint32_t address)
{
    const Entry* e = by_address(address);
    return e ? e->device->read32(address - e->window) : 0;
}

void portdrv_write32(uint32_t address, uint32_t value)
{
    if (const Entry* e = by_address(address))
        e->device->write32(address - e->window, value);
}

uint16_t portdrv_read16(uint32_t address)
{
    // Bit 1 of the address picks the half: offset 6 reads the word at 4 and shifts it by 16. Bit 0
    // is ignored.
    uint32_t word = portdrv_read32(address & ~3u);
    return static_cast<uint16_t>(word >> ((address & 2) * 8));
}

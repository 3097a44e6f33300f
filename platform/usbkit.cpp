/*
 * Hands out numbered handles for USB devices that registered sources list, and routes calls on a
 * handle to its device. Starting a session gathers the matching devices and offers each to the
 * attach callback, which decides whether its handle stays. Later calls look the handle up under
 * the registry's lock but talk to the device after releasing it. A device reported gone keeps its
 * entry, marked, until its session ends.
 */
#include "platform/usbkit.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

// The host USB source (usbkit_libusb.cpp), or nullptr when the kit was built
// without libusb-1.0.
UsbKitDeviceSource* usbkit_host_source();

struct UsbKitSession {
    UsbKitEvents events;
    std::vector<UsbKitHandle> handles;
};

namespace {

// The session pointer is not owned; it stays valid because ending a session erases its entries
// before deleting it. A gone entry is kept so that its handle reports a missing device instead of
// an invalid handle.
struct Held {
    UsbKitSession* session;
    std::shared_ptr<UsbKitDevice> device;
    bool gone = false;
};

// The kit's registry lives as long as the process: a library may call the
// kit from its start-up and its shutdown code, before or after the other
// objects of the process are made or gone.
struct Registry {
    // Recursive because sources are called with it held, and one may call back into the kit on the
    // same thread.
    std::recursive_mutex lock;
    std::vector<UsbKitDeviceSource*> sources;
    std::map<UsbKitHandle, Held> held;
    UsbKitHandle next_handle = 1;
    bool use_host = true;
};

Registry& registry()
{
    // Never deleted, so no destructor takes it away at exit, and made on first use, so start-up
    // order does not matter.
    static Registry* r = new Registry;
    return *r;
}

std::recursive_mutex& lock() { return registry().lock; }
std::map<UsbKitHandle, Held>& held_devices() { return registry().held; }

// The device of a handle, or nullptr with the status to report.
std::shared_ptr<UsbKitDevice> find(UsbKitHandle handle, uint32_t& status)
{
    // The lock covers only the lookup. The shared pointer returned keeps the device alive if the
    // entry is erased during a transfer.
    std::lock_guard guard(lock());
    auto it = held_devices().find(handle);
    if (it == held_devices().end()) {
        status = USBKIT_INVALID_HANDLE;
        return nullptr;
    }
    if (it->second.gone) {
        status = USBKIT_DEVICE_GONE;
        return nullptr;
    }
    status = USBKIT_OK;
    return it->second.device;
}

}  // namespace

void usbkit_add_source(UsbKitDeviceSource* source)
{
    std::lock_guard guard(lock());
    auto& sources = registry().sources;
    if (source != nullptr && std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

void usbkit_remove_source(UsbKitDeviceSource* source)
{
    std::lock_guard guard(lock());
    auto& sources = registry().sources;
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

uint32_t usbkit_init(UsbKitSession** session, std::span<const UsbKitMatch> match, const UsbKitEvents& events)
{
    if (session == nullptr)
        return USBKIT_INVALID_PARAMETER;
    // The caller gets the session before the first attach call. It exists even when nothing
    // matches, so it still has to be ended with usbkit_uninit.
    auto* s = new UsbKitSession{events, {}};
    *session = s;
    std::vector<std::shared_ptr<UsbKitDevice>> found;
    {
        std::lock_guard guard(lock());
        // A copy, so the host source can join for this call, after the registered ones, without
        // entering the registry.
        std::vector<UsbKitDeviceSource*> all = registry().sources;
        if (UsbKitDeviceSource* host = registry().use_host ? usbkit_host_source() : nullptr)
            all.push_back(host);
        for (const UsbKitMatch& m : match)
            for (UsbKitDeviceSource* source : all) {
                // A vendor or product of 0 matches any. A device that fits two entries is taken
                // once, provided the source lists the same object both times, since pointers are
                // compared.
                std::vector<std::shared_ptr<UsbKitDevice>> list;
                source->list_devices(m.vendor, list);
                for (auto& device : list)
                    if (device && (m.vendor == 0 || device->vendor_id() == m.vendor) &&
                        (m.product == 0 || device->product_id() == m.product) &&
                        std::find(found.begin(), found.end(), device) == found.end())
                        found.push_back(device);
            }
    }
    for (auto& device : found) {
        UsbKitHandle handle;
        {
            std::lock_guard guard(lock());
            // When the counter wraps to 0 it restarts at 1, so 0 is never handed out.
            handle = registry().next_handle++;
            if (registry().next_handle == 0)
                registry().next_handle = 1;
            // Registered before the callback runs, so attach can already use the handle.
            held_devices()[handle] = Held{s, device};
            s->handles.push_back(handle);
        }
        // Called without the lock. With no attach callback, no device is kept.
        bool kept = events.attach != nullptr && events.attach(handle, events.interface_number, events.data);
        if (!kept) {
            std::lock_guard guard(lock());
            held_devices().erase(handle);
            s->handles.erase(std::remove(s->handles.begin(), s->handles.end(), handle), s->handles.end());
        }
    }
    return USBKIT_OK;
}

void usbkit_uninit(UsbKitSession* session)
{
    if (session == nullptr)
        return;
    {
        // No detach callback runs here; the handles simply become invalid.
        std::lock_guard guard(lock());
        for (UsbKitHandle h : session->handles)
            held_devices().erase(h);
    }
    delete session;
}

uint32_t usbkit_set_interface(UsbKitHandle device, int number, int alternate)
{
    uint32_t status;
    auto d = find(device, status);
    return d ? d->set_interface(number, alternate) : status;
}

uint32_t usbkit_reset_pipe(UsbKitHandle device, uint8_t pipe)
{
    uint32_t status;
    auto d = find(device, status);
    return d ? d->reset_pipe(pipe) : status;
}

uint32_t usbkit_product_id(UsbKitHandle device, uint16_t& product)
{
    uint32_t status;
    auto d = find(device, status);
    if (d)
        product = d->product_id();
    return status;
}

uint32_t usbkit_transfer(UsbKitHandle device, uint8_t pipe, bool read, std::span<uint8_t> data, uint32_t& transferred,
                         uint32_t timeout_ms)
{
    transferred = 0;
    uint32_t status;
    auto d = find(device, status);
    if (!d)
        return status;
    // Bit 7 of a pipe address marks the inward direction. Reading 0x81 gives 0x81 and passes;
    // writing to it gives 0x01, which differs and is refused. Pipe 0 carries both directions and
    // is exempt.
    uint8_t directed = read ? static_cast<uint8_t>(pipe | 0x80) : static_cast<uint8_t>(pipe & 0x7F);
    if (pipe != 0 && directed != pipe)
        return USBKIT_INVALID_PARAMETER;
    return d->transfer(pipe, data, transferred, timeout_ms);
}

void usbkit_device_gone(const UsbKitDevice* device)
{
    // Callbacks are collected under the lock and run after it, with copied events, so a detach may
    // end its session without upsetting the loop. Each handle on the device gets one call, and a
    // repeated report finds it already marked.
    std::vector<std::pair<UsbKitHandle, UsbKitEvents>> calls;
    {
        std::lock_guard guard(lock());
        for (auto& [handle, h] : held_devices())
            if (h.device.get() == device && !h.gone) {
                h.gone = true;
                calls.emplace_back(handle, h.session->events);
            }
    }
    for (auto& [handle, events] : calls)
        if (events.detach != nullptr)
            events.detach(handle, events.data);
}

std::string usbkit_status_text(uint32_t status)
{
    switch (status) {
    case USBKIT_OK: return "Success";
    case USBKIT_FAILED: return "Failed";
    case USBKIT_INVALID_HANDLE: return "Invalid handle";
    case USBKIT_INVALID_PARAMETER: return "Invalid parameter";
    case USBKIT_DEVICE_GONE: return "Device no longer exists";
    case USBKIT_STALL: return "Stall";
    case USBKIT_TIMEOUT: return "Timeout expired";
    }
    // The longest text is 26 characters, 8 hex digits and the terminator, 35 in all.
    char text[40];
    std::snprintf(text, sizeof text, "Unrecognized error code 0x%x", status);
    return text;
}

bool usbkit_has_host_usb()
{
    std::lock_guard guard(lock());
    return registry().use_host && usbkit_host_source() != nullptr;
}

void usbkit_use_host_usb(bool use)
{
    std::lock_guard guard(lock());
    // Takes effect at the next usbkit_init; devices already held stay.
    registry().use_host = use;
}

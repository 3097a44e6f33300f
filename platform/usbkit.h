// Stand-in for the USB kit's driver calls: the few calls the pod library
// makes of a vendor USB driver interface (initialise with a match table and
// attach/detach handlers, select an interface, reset a pipe, transfer on a
// pipe, status texts), answered by the devices of the registered device
// sources: the simulated USB pod and, when the kit was built with
// libusb-1.0, real pods on the host's USB.
//
// The calls do not start threads: `usbkit_init` calls the attach handler for
// each matching device before it returns, and a device that goes away calls
// the detach handler of the session that holds it from inside the call that
// noticed it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Status codes of the calls (0 success).
constexpr uint32_t USBKIT_OK = 0;
constexpr uint32_t USBKIT_INVALID_HANDLE = 0x20000003;
constexpr uint32_t USBKIT_INVALID_PARAMETER = 0x2000000C;
constexpr uint32_t USBKIT_DEVICE_GONE = 0x2000000F;
constexpr uint32_t USBKIT_STALL = 0x20000010;
constexpr uint32_t USBKIT_TIMEOUT = 0x20000015;
constexpr uint32_t USBKIT_FAILED = 0x20000001;

// One device behind the calls.
class UsbKitDevice {
public:
    virtual ~UsbKitDevice() = default;
    virtual uint16_t vendor_id() const = 0;
    virtual uint16_t product_id() const = 0;
    virtual uint32_t set_interface(int number, int alternate) = 0;
    virtual uint32_t reset_pipe(uint8_t pipe) = 0;
    // One transfer on `pipe` (bit 7 set: in). An in transfer fills up to
    // `data.size()` bytes; `transferred` receives the count moved.
    virtual uint32_t transfer(uint8_t pipe, std::span<uint8_t> data, uint32_t& transferred, uint32_t timeout_ms) = 0;
};

// A source of devices: asked for its devices whenever a session starts.
class UsbKitDeviceSource {
public:
    virtual ~UsbKitDeviceSource() = default;
    // Appends the devices of the given vendor (0: any) that it can offer now.
    virtual void list_devices(uint16_t vendor, std::vector<std::shared_ptr<UsbKitDevice>>& out) = 0;
};

void usbkit_add_source(UsbKitDeviceSource* source);
void usbkit_remove_source(UsbKitDeviceSource* source);

// Device handles are small numbers, valid while the session that attached
// the device lives; 0 is no device.
using UsbKitHandle = uint32_t;
struct UsbKitSession;

struct UsbKitMatch {
    uint16_t vendor;
    uint16_t product;  // 0: any
};

struct UsbKitEvents {
    // Called for each matching device; true when the caller keeps it (a
    // declined device is released at once).
    bool (*attach)(UsbKitHandle device, uint32_t interface_number, void* data) = nullptr;
    void (*detach)(UsbKitHandle device, void* data) = nullptr;
    void* data = nullptr;
    uint32_t interface_number = 0;
};

// Starts a session: lists the devices of every source that match the table
// and offers each to the attach handler. USBKIT_OK even when none matched.
uint32_t usbkit_init(UsbKitSession** session, std::span<const UsbKitMatch> match, const UsbKitEvents& events);
// Ends the session and releases its devices.
void usbkit_uninit(UsbKitSession* session);
uint32_t usbkit_set_interface(UsbKitHandle device, int number, int alternate);
uint32_t usbkit_reset_pipe(UsbKitHandle device, uint8_t pipe);
uint32_t usbkit_product_id(UsbKitHandle device, uint16_t& product);
// One transfer; `read` selects the direction. The 8-byte setup packet of
// control transfers is accepted and not used (the pods use bulk pipes).
uint32_t usbkit_transfer(UsbKitHandle device, uint8_t pipe, bool read, std::span<uint8_t> data, uint32_t& transferred,
                         uint32_t timeout_ms);
// A device went away: the session holding it calls its detach handler and
// later transfers fail with USBKIT_DEVICE_GONE.
void usbkit_device_gone(const UsbKitDevice* device);
// Text of a status code.
std::string usbkit_status_text(uint32_t status);
// True when real devices can be reached (the kit was built with libusb-1.0
// and the host's USB is in use).
bool usbkit_has_host_usb();
// Leaves the host's USB out of the sessions (tests that must see only the
// simulated devices) or takes it in again (the default).
void usbkit_use_host_usb(bool use);

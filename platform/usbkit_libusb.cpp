// Real pods on the host's USB through libusb-1.0, behind the USB kit's calls.
#include "platform/usbkit.h"

#ifdef VT_HAVE_LIBUSB

#include <libusb.h>

namespace {

// Folds libusb's result codes into the kit's; a code not listed, such as an access or busy error,
// comes out as USBKIT_FAILED.
uint32_t status_of(int error)
{
    switch (error) {
    case LIBUSB_SUCCESS: return USBKIT_OK;
    case LIBUSB_ERROR_TIMEOUT: return USBKIT_TIMEOUT;
    case LIBUSB_ERROR_NO_DEVICE: return USBKIT_DEVICE_GONE;
    case LIBUSB_ERROR_PIPE: return USBKIT_STALL;
    case LIBUSB_ERROR_INVALID_PARAM: return USBKIT_INVALID_PARAMETER;
    default: return USBKIT_FAILED;
    }
}

// Owns the open libusb handle for its whole life: the destructor gives back the claimed interface
// first, because the release needs a handle that is still open.
class HostDevice : public UsbKitDevice {
public:
    HostDevice(libusb_device_handle* handle, uint16_t vendor, uint16_t product)
        : handle_(handle), vendor_(vendor), product_(product)
    {
    }
    ~HostDevice() override
    {
        if (claimed_ >= 0)
            libusb_release_interface(handle_, claimed_);
        libusb_close(handle_);
    }
    uint16_t vendor_id() const override { return vendor_; }
    uint16_t product_id() const override { return product_; }
    uint32_t set_interface(int number, int alternate) override
    {
        // A repeated call for the interface already held skips the claim and sets just the
        // alternate setting. Otherwise the old interface goes back first, and `claimed_` stays -1
        // until the new claim succeeds, so after a failed claim the destructor releases nothing.
        if (claimed_ != number) {
            if (claimed_ >= 0)
                libusb_release_interface(handle_, claimed_);
            claimed_ = -1;
            // Must come before the claim: libusb then detaches a kernel driver as part of claiming
            // and reattaches it on release. The result is not checked, since platforms without
            // this feature report an error here and the claim below decides.
            libusb_set_auto_detach_kernel_driver(handle_, 1);
            int e = libusb_claim_interface(handle_, number);
            if (e != 0)
                return status_of(e);
            claimed_ = number;
        }
        return status_of(libusb_set_interface_alt_setting(handle_, number, alternate));
    }
    uint32_t reset_pipe(uint8_t pipe) override { return status_of(libusb_clear_halt(handle_, pipe)); }
    uint32_t transfer(uint8_t pipe, std::span<uint8_t> data, uint32_t& transferred, uint32_t timeout_ms) override
    {
        int moved = 0;
        // Bit 7 of `pipe` gives libusb the direction, and a timeout of 0 means no limit.
        int e = libusb_bulk_transfer(handle_, pipe, data.data(), static_cast<int>(data.size()), &moved, timeout_ms);
        // Set on failure as well, since a transfer that times out may already have moved some
        // bytes.
        transferred = moved > 0 ? static_cast<uint32_t>(moved) : 0;
        return status_of(e);
    }

private:
    libusb_device_handle* handle_;
    uint16_t vendor_, product_;
    int claimed_ = -1;
};

class HostSource : public UsbKitDeviceSource {
public:
    HostSource() { ok_ = libusb_init(&context_) == 0; }
    ~HostSource() override
    {
        if (ok_)
            libusb_exit(context_);
    }
    bool ok() const { return ok_; }
    void list_devices(uint16_t vendor, std::vector<std::shared_ptr<UsbKitDevice>>& out) override
    {
        libusb_device** list = nullptr;
        // A negative count reports an error; the loop then does not run and `list` is still null.
        ssize_t n = libusb_get_device_list(context_, &list);
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0 || (vendor != 0 && d.idVendor != vendor))
                continue;
            libusb_device_handle* handle = nullptr;
            // A device that cannot be opened is left out without an error. An opened handle holds
            // its own reference to the device, so dropping the list's references below does not
            // invalidate it.
            if (libusb_open(list[i], &handle) == 0)
                out.push_back(std::make_shared<HostDevice>(handle, d.idVendor, d.idProduct));
        }
        if (list != nullptr)
            libusb_free_device_list(list, 1);
    }

private:
    libusb_context* context_ = nullptr;
    bool ok_ = false;
};

}  // namespace

UsbKitDeviceSource* usbkit_host_source()
{
    // Built on the first call and reused afterwards, so libusb is initialised once; if that
    // failed, callers get null, as in a build without libusb.
    static HostSource source;
    return source.ok() ? &source : nullptr;
}

#else

UsbKitDeviceSource* usbkit_host_source() { return nullptr; }

#endif

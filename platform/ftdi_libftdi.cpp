// The host's FTDI chips through libftdi1, behind the FTDI driver calls.
#include "platform/ftdi.h"

#ifdef VT_HAVE_LIBFTDI

#include <algorithm>
#include <chrono>
#include <deque>
#include <ftdi.h>
#include <libusb.h>

#include "platform/clock.h"

namespace {

// A steady clock, so a change of the system time can neither cut a read timeout short nor stretch
// it.
int64_t host_micros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Bytes go from the chip through poll() into received_, and read() and queue() serve from there.
// Without an open context, writes and polls do nothing.
class HostFtdi : public FtdiDevice {
public:
    // Takes its own reference to the USB device, because the listing that supplied the pointer is
    // freed while this object lives on.
    HostFtdi(libusb_device* device, std::string serial, std::string description)
        : device_(libusb_ref_device(device)), serial_(std::move(serial)), description_(std::move(description))
    {
    }
    ~HostFtdi() override
    {
        // The USB connection must be closed before the reference to its device is given up.
        close();
        libusb_unref_device(device_);
    }
    std::string serial() const override { return serial_; }
    std::string description() const override { return description_; }
    bool open() override
    {
        // Opening again starts over: the old context is freed rather than leaked, and stale bytes
        // are dropped.
        close();
        context_ = ftdi_new();
        if (!context_)
            return false;
        if (ftdi_usb_open_dev(context_, device_) != 0) {
            ftdi_free(context_);
            context_ = nullptr;
            return false;
        }
        context_->usb_read_timeout = 1;  // reads poll; the waits are ours
        // The chip holds back a partly filled packet until this timer runs out, so 1 ms keeps
        // short answers quick.
        ftdi_set_latency_timer(context_, 1);
        return true;
    }
    void close() override
    {
        if (context_) {
            ftdi_usb_close(context_);
            ftdi_free(context_);
        }
        context_ = nullptr;
        received_.clear();
    }
    uint32_t write(std::span<const uint8_t> bytes) override
    {
        if (!context_)
            return 0;
        int n = ftdi_write_data(context_, bytes.data(), static_cast<int>(bytes.size()));
        // libftdi reports errors as negative numbers; they become 0 bytes written, which
        // FT_Write() turns into FT_IO_ERROR.
        return n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    // Polls until enough bytes are buffered, the time is up or the device fails, then hands over
    // what there is. With a timeout of 0 it does not poll and returns bytes buffered earlier.
    uint32_t read(std::span<uint8_t> bytes, uint32_t timeout_ms) override
    {
        int64_t start = host_micros();
        // The timeout is widened to 64 bits before the multiplication, since a 32-bit product
        // would overflow above about 4294967 ms.
        while (received_.size() < bytes.size() && host_micros() - start < int64_t{timeout_ms} * 1000 && poll()) {
        }
        size_t n = std::min(bytes.size(), received_.size());
        std::copy_n(received_.begin(), n, bytes.begin());
        received_.erase(received_.begin(), received_.begin() + static_cast<long>(n));
        // Reports the real time spent waiting to the program's clock.
        clock_now().elapse(host_micros() - start);
        return static_cast<uint32_t>(n);
    }
    uint32_t queue() override
    {
        // One poll takes in at most 512 bytes, so the count can grow from call to call. After a
        // failed poll the bytes buffered before still count.
        poll();
        return static_cast<uint32_t>(received_.size());
    }
    void purge(bool receive, bool send) override
    {
        if (!context_)
            return;
        if (receive) {
            ftdi_tciflush(context_);
            // Flushing the chip is not enough: bytes already moved into received_ would otherwise
            // still be read.
            received_.clear();
        }
        if (send)
            ftdi_tcoflush(context_);
    }
    void reset() override
    {
        if (context_)
            ftdi_usb_reset(context_);
        received_.clear();
    }

private:
    // Takes what the chip has received; false when the device failed.
    bool poll()
    {
        if (!context_)
            return false;
        unsigned char buffer[512];
        // A result of 0 means nothing has arrived yet and counts as success, so that read() keeps
        // waiting.
        int n = ftdi_read_data(context_, buffer, sizeof buffer);
        if (n < 0)
            return false;
        received_.insert(received_.end(), buffer, buffer + n);
        return true;
    }

    libusb_device* device_;
    std::string serial_, description_;
    ftdi_context* context_ = nullptr;
    std::deque<uint8_t> received_;
};

class HostSource : public FtdiDeviceSource {
public:
    void list_devices(std::vector<std::shared_ptr<FtdiDevice>>& out) override
    {
        // The listing's USB context lives as long as the process: the devices
        // listed keep references into it.
        static ftdi_context* context = ftdi_new();
        if (!context)
            return;
        ftdi_device_list* list = nullptr;
        // Vendor and product 0 make libftdi look for its default set of FTDI chips.
        if (ftdi_usb_find_all(context, &list, 0, 0) > 0) {
            for (ftdi_device_list* d = list; d; d = d->next) {
                // A chip whose strings cannot be read is left out of the listing, as it could not
                // be told apart by serial number or description.
                char description[128] = {}, serial[128] = {};
                if (ftdi_usb_get_strings(context, d->dev, nullptr, 0, description, sizeof description, serial,
                                         sizeof serial) == 0)
                    out.push_back(std::make_shared<HostFtdi>(d->dev, serial, description));
            }
        }
        ftdi_list_free(&list);
    }
};

}  // namespace

FtdiDeviceSource* ftdi_host_source()
{
    // Created at the first listing and kept for the rest of the process.
    static HostSource* source = new HostSource;
    return source;
}

#else

FtdiDeviceSource* ftdi_host_source() { return nullptr; }

#endif

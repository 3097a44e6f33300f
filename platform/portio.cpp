/*
 * Routes register reads and writes by address to simulated ports or to the host's parallel ports.
 * Each access goes through find, which tries the simulated ports first and scans for host ports
 * the first time it needs them. The scan only lists the device nodes; a port is opened and claimed
 * when one of its registers is first accessed, and then stays claimed. The port list, the result
 * of the scan and the switch for host ports are shared in one registry.
 */
#include "platform/portio.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/parport.h>
#include <linux/ppdev.h>

namespace {

// A host parallel port through ppdev, claimed on its first access.
class HostPort : public PortIoDevice {
public:
    HostPort(std::string path, uint32_t base) : path_(std::move(path)), base_(base) {}
    ~HostPort() override
    {
        if (fd_ >= 0) {
            ::ioctl(fd_, PPRELEASE);
            ::close(fd_);
        }
    }
    uint32_t base() const override { return base_; }
    uint8_t in(uint32_t offset) override
    {
        unsigned char value = 0xFF;
        if (!claim())
            return value;
        // An offset above 2 also selects PPRCONTROL here, but the test below returns before the
        // ioctl is made.
        unsigned long request = offset == 0 ? PPRDATA : offset == 1 ? PPRSTATUS : PPRCONTROL;
        if (offset > 2 || ::ioctl(fd_, request, &value) != 0)
            return 0xFF;
        return value;
    }
    void out(uint32_t offset, uint8_t value) override
    {
        // The status register takes no write, so offset 1 is dropped, though the port is claimed
        // by then.
        if (!claim() || (offset != 0 && offset != 2))
            return;
        unsigned char byte = value;
        ::ioctl(fd_, offset == 0 ? PPWDATA : PPWCONTROL, &byte);
    }

private:
    // Opens and claims the port once. ppdev refuses register access without PPCLAIM, so an open
    // port that cannot be claimed is closed again, and fd_ >= 0 means claimed everywhere else. A
    // failure is remembered: later accesses fail at once without another try.
    bool claim()
    {
        if (fd_ >= 0)
            return true;
        if (failed_)
            return false;
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ >= 0 && ::ioctl(fd_, PPCLAIM) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        failed_ = fd_ < 0;
        return fd_ >= 0;
    }

    std::string path_;
    uint32_t base_;
    int fd_ = -1;
    bool failed_ = false;
};

struct Registry {
    std::vector<PortIoDevice*> simulated;
    std::vector<std::unique_ptr<HostPort>> host;
    bool scanned = false;
    bool use_host = true;
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// The base address Linux gives the port, or one of the usual three.
uint32_t host_base(int n)
{
    std::ifstream in("/proc/sys/dev/parport/parport" + std::to_string(n) + "/base-addr");
    unsigned long base = 0;
    // The file holds decimal numbers and only the first is read: "888 1912" gives 888, which is
    // 0x378.
    if (in >> base && base > 0x40 && base <= 0xFFFF)
        return static_cast<uint32_t>(base);
    static const uint32_t kUsual[] = {0x378, 0x278, 0x3BC};
    // From the fourth port on there is no usual address; 0 makes scan_host leave the port out.
    return n < 3 ? kUsual[n] : 0;
}

void scan_host()
{
    Registry& r = registry();
    if (r.scanned)
        return;
    // Set before the loop, so the host is scanned once and a port that appears later is not found.
    r.scanned = true;
    for (int n = 0; n < 8; ++n) {
        std::string path = "/dev/parport" + std::to_string(n);
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        uint32_t base = host_base(n);
        if (base != 0)
            r.host.push_back(std::make_unique<HostPort>(path, base));
    }
}

// Sets `offset` only when a port is found, and then to 0, 1 or 2: with base 0x378, address 0x37A
// gives 2. A simulated port hides a host port at the same address.
PortIoDevice* find(uint32_t address, uint32_t& offset)
{
    Registry& r = registry();
    for (PortIoDevice* d : r.simulated)
        if (address >= d->base() && address - d->base() <= 2) {
            offset = address - d->base();
            return d;
        }
    if (r.use_host) {
        scan_host();
        for (auto& d : r.host)
            if (address >= d->base() && address - d->base() <= 2) {
                offset = address - d->base();
                return d.get();
            }
    }
    return nullptr;
}

}  // namespace

void portio_add_device(PortIoDevice* device)
{
    if (device)
        registry().simulated.push_back(device);
}

void portio_remove_device(PortIoDevice* device)
{
    auto& list = registry().simulated;
    list.erase(std::remove(list.begin(), list.end(), device), list.end());
}

std::vector<uint32_t> portio_parallel_ports()
{
    Registry& r = registry();
    std::vector<uint32_t> bases;
    if (r.use_host) {
        scan_host();
        for (auto& d : r.host)
            bases.push_back(d->base());
    }
    // A simulated port at a base already listed adds no second entry; accesses to that base reach
    // the simulated one.
    for (PortIoDevice* d : r.simulated)
        if (std::find(bases.begin(), bases.end(), d->base()) == bases.end())
            bases.push_back(d->base());
    return bases;
}

uint8_t portio_in(uint32_t address)
{
    uint32_t offset = 0;
    PortIoDevice* d = find(address, offset);
    return d ? d->in(offset) : 0xFF;
}

void portio_out(uint32_t address, uint8_t value)
{
    uint32_t offset = 0;
    if (PortIoDevice* d = find(address, offset))
        d->out(offset, value);
}

// Ports already scanned or claimed stay so while the host's ports are left out.
void portio_use_host_ports(bool use) { registry().use_host = use; }

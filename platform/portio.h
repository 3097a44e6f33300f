// Stand-in for the processor's port instructions on the parallel ports: the
// data (base), status (base + 1) and control (base + 2) registers of each
// parallel port the machine has, reached by address. The host's parallel
// ports are reached through Linux ppdev (/dev/parportN, base address from
// /proc/sys/dev/parport); simulated ports are devices registered at a base
// address of their own. The calls start no threads and are made from one
// thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One parallel port's three registers.
class PortIoDevice {
public:
    virtual ~PortIoDevice() = default;
    virtual uint32_t base() const = 0;
    // offset 0 data, 1 status, 2 control.
    virtual uint8_t in(uint32_t offset) = 0;
    virtual void out(uint32_t offset, uint8_t value) = 0;
};

// Offers a simulated port while it is registered (not owned).
void portio_add_device(PortIoDevice* device);
void portio_remove_device(PortIoDevice* device);

// Base addresses of the parallel ports the machine knows, in the order of
// their numbers (LPT1 first): the host's ports, then the simulated ones.
std::vector<uint32_t> portio_parallel_ports();
// A register read (0xFF where no port decodes the address) and write.
uint8_t portio_in(uint32_t address);
void portio_out(uint32_t address, uint8_t value);

// Leaves the host's ports out (tests that must see only simulated ports) or
// takes them in again (the default).
void portio_use_host_ports(bool use);

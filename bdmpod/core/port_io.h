// Register access of the parallel handshake: the processor's port
// instructions on a parallel port (granted by its port driver) and the PCI
// card's register calls. Their port drivers install them; without one a
// read gives 0xFF and a write does nothing.
#pragma once

#include <cstdint>

namespace bdmpod {

class PortIo {
public:
    virtual ~PortIo() = default;
    virtual uint8_t In(uint32_t port) = 0;
    virtual void Out(uint32_t port, uint8_t value) = 0;
};

extern PortIo* ParallelPortIo;
extern PortIo* PciPortIo;

}  // namespace bdmpod

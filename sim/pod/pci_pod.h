// The simulated pod as a BDM PCI card behind the maker's port driver
// (platform/portdrv.h, device "QZDRV" + card number): the driver's requests
// (select card, the four mapped regions, port access, the BIOS data area)
// and the card's register regions. Region 4 is the card's parallel-port
// register word: a write carries the data byte (bits 0-7) and the control
// byte XOR 0x0B (bits 8-15); a read gives the status nibble (bits 4-7 of
// the status register, bit 7 not inverted) in bits 28-31 and the
// acknowledge line in bit 21. Behind it the card runs the parallel pod's
// handshake (parallel_pod.h), so the card speaks what a parallel pod speaks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/portdrv.h"
#include "sim/pod/parallel_pod.h"

class SimPciCard : public PortDriverDevice {
public:
    SimPciCard(SimPodCore& core, int card);
    ~SimPciCard() override;
    SimPciCard(const SimPciCard&) = delete;
    SimPciCard& operator=(const SimPciCard&) = delete;

    bool request(uint32_t control_code, std::span<const uint8_t> in, std::span<uint8_t> out,
                 uint32_t& returned) override;
    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;

    // Offsets of the regions in the card's window, and of the BIOS data
    // area the driver maps.
    static constexpr uint32_t kRegionOffset[4] = {0x000000, 0x100000, 0x200000, 0x300000};
    static constexpr uint32_t kLowMemoryOffset = 0x800000;

    SimParallelPod& pod() { return pod_; }
    bool answers_regions = true;  // the region query succeeds
    uint32_t region3 = 0;
    std::vector<uint32_t> region4_writes;  // every word written, when `keep_writes`
    bool keep_writes = false;

private:
    int card_;
    SimParallelPod pod_;
    uint16_t last_word_ = 0x0C00;  // the pod at rest: data 0, control 7
};

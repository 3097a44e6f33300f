// The simulated pod as an FTDI-chip USB BDM pod behind the FTDI driver
// calls (platform/ftdi.h): the host writes the packet "AA 55 n" and n
// command bytes as a byte stream; the pod answers the acknowledge 0xEE and
// the answer words as bytes to read, once the USB round trip and the pod's
// work are done.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/ftdi.h"
#include "sim/pod/pod_core.h"

class SimFtdiPod : public FtdiDevice {
public:
    SimFtdiPod(SimPodCore& core, std::string serial, std::string description)
        : core_(core), serial_(std::move(serial)), description_(std::move(description))
    {
    }

    std::string serial() const override { return serial_; }
    std::string description() const override { return description_; }
    bool open() override;
    void close() override { open_ = false; }
    uint32_t write(std::span<const uint8_t> bytes) override;
    uint32_t read(std::span<uint8_t> bytes, uint32_t timeout_ms) override;
    uint32_t queue() override;
    void purge(bool receive, bool send) override;
    void reset() override { purge(true, true); }

    int64_t round_trip_micros = 1000;
    bool opens = true;
    int opens_count = 0;

private:
    struct Byte {
        uint8_t value;
        int64_t ready_at;
    };
    SimPodCore& core_;
    std::string serial_, description_;
    bool open_ = false;
    std::vector<uint8_t> out_;
    std::deque<Byte> in_;
};

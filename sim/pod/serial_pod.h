// A programmer pod on a simulated serial port, in the same process, paced
// as a real line at the rate the host configured: the host's bytes reach
// the pod's receiver one after the other at that rate from the moment they
// were written, and its answer bytes can be read once the pod has worked
// and sent them at the same rate. Offered as COM n by the pod rack
// (platform/serial.h).
#pragma once

#include <deque>

#include "platform/serial.h"
#include "sim/pod/programmer_pod.h"

class SimSerialPort : public SerialDevice {
public:
    explicit SimSerialPort(SimProgrammerPod& pod) : pod_(pod) {}

    bool configure(const SerialSettings& settings) override;
    bool write(std::span<const uint8_t> bytes) override;
    std::optional<uint8_t> read(int64_t timeout_micros) override;
    size_t waiting() override;
    void flush_input() override { in_.clear(); }
    void flush_output() override {}
    bool drain(int64_t) override { return true; }
    bool set_rts(bool on) override;
    bool set_dtr(bool on) override;

    SerialSettings settings;
    bool rts = false, dtr = false;
    int resets = 0;

private:
    struct Byte {
        uint8_t value;
        int64_t ready_at;
    };
    void lines_changed();

    SimProgrammerPod& pod_;
    SerialLine to_pod_;  // the host's transmitter
    std::deque<Byte> in_;
};

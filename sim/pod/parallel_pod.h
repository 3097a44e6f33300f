// The simulated pod on a parallel port, at register level: the host writes
// the data register and the control register (bit 0 the strobe, bit 1 set
// for a command's bytes and clear for its last byte, bit 2 clear for a cable
// reset) and reads the status register (bit 3 the pod's acknowledge line,
// bits 4-7 a nibble of an answer byte). Each strobe edge takes a byte; the
// last byte runs the command in the pod core; the acknowledge line answers
// when it is done; answer bytes then go out as two nibbles each, one per
// strobe level.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "sim/pod/pod_core.h"

class SimParallelPod {
public:
    SimParallelPod(SimPodCore& core, uint32_t base) : core_(core), base_(base) {}

    uint8_t in(uint32_t port);
    void out(uint32_t port, uint8_t value);

    // The status nibbles (bits 4-7 of two reads) that carry byte `value`.
    static void encode(uint8_t value, uint8_t& first, uint8_t& second);

    uint8_t boot_byte = 0;       // data register value at the last cable reset
    int cable_resets = 0;
    bool never_acknowledges = false;  // the pod keeps its acknowledge line still
    int64_t access_micros = 1;   // time of one port access

private:
    enum class Phase { Receiving, Busy, Answered, Reading };
    void strobe_edge(bool level, bool last);
    void present();
    void update();

    SimPodCore& core_;
    uint32_t base_;
    uint8_t data_ = 0, control_ = 0x07;
    bool ack_ = false;
    uint8_t nibble_ = 0;
    Phase phase_ = Phase::Receiving;
    std::vector<uint8_t> command_;
    std::deque<uint8_t> answer_;
    bool second_half_ = false;
    int64_t done_at_ = 0;
    bool pending_ack_level_ = false;
};

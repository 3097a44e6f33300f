/*
 * Runs a phase machine from register accesses: strobe edges collect a command, its last byte runs
 * the core, and the host then clocks the answer out through the status register. There is no
 * timer. Each port access advances the clock and calls update(), which is what turns Busy into
 * Answered, so a polling host moves time on by itself.
 */
#include "sim/pod/parallel_pod.h"

#include "platform/clock.h"

// For 0x5A, v is 0x9A: bits 3 and 7 give first = 0x90, bits 1 and 4 give second = 0x60.
void SimParallelPod::encode(uint8_t value, uint8_t& first, uint8_t& second)
{
    uint8_t v = value ^ 0xC0;
    auto bit = [&](int n) { return (v >> n) & 1; };
    // First read: S4 bit 3, S5 bit 0, S6 bit 5, S7 bit 7; second read: S4 bit
    // 2, S5 bit 1, S6 bit 4, S7 bit 6.
    first = static_cast<uint8_t>(bit(3) << 4 | bit(0) << 5 | bit(5) << 6 | bit(7) << 7);
    second = static_cast<uint8_t>(bit(2) << 4 | bit(1) << 5 | bit(4) << 6 | bit(6) << 7);
}

void SimParallelPod::update()
{
    if (phase_ == Phase::Busy && clock_now().now_micros() >= done_at_) {
        phase_ = Phase::Answered;
        ack_ = pending_ack_level_;
    }
}

uint8_t SimParallelPod::in(uint32_t port)
{
    clock_now().elapse(access_micros);
    update();
    if (port == base_)
        return data_;
    if (port == base_ + 2)
        return control_;
    if (port != base_ + 1)
        return 0xFF;
    return static_cast<uint8_t>((ack_ ? 0x08 : 0) | (nibble_ & 0xF0) | 0x07);
}

void SimParallelPod::present()
{
    // Reached for a command without answer data and again after the last byte is popped; both
    // return the pod to taking commands.
    if (answer_.empty()) {
        phase_ = Phase::Receiving;
        ack_ = false;
        nibble_ = 0;
        return;
    }
    phase_ = Phase::Reading;
    second_half_ = false;
    uint8_t first, second;
    encode(answer_.front(), first, second);
    nibble_ = first;
    ack_ = true;
}

void SimParallelPod::strobe_edge(bool level, bool last)
{
    if (!last) {
        command_.push_back(data_);
        ack_ = !level;
        return;
    }
    command_.push_back(data_);
    PodAnswer a = core_.execute(command_);
    command_.clear();
    answer_.assign(a.data.begin(), a.data.end());
    if (a.silent || never_acknowledges) {
        // No acknowledge: the line stays where it is.
        answer_.clear();
        phase_ = Phase::Receiving;
        return;
    }
    phase_ = Phase::Busy;
    // Earlier bytes are acknowledged at once with the inverse of the strobe; for the last byte
    // that level is held back until the busy time has passed.
    pending_ack_level_ = !level;
    done_at_ = clock_now().now_micros() + a.busy_micros;
    // Lets a command with no busy time be answered within this same write.
    update();
}

void SimParallelPod::out(uint32_t port, uint8_t value)
{
    clock_now().elapse(access_micros);
    update();
    if (port == base_) {
        data_ = value;
        return;
    }
    if (port != base_ + 2)
        return;
    uint8_t old = control_;
    control_ = value;
    if (!(value & 0x04)) {
        // Cable reset: the pod starts again.
        phase_ = Phase::Receiving;
        command_.clear();
        answer_.clear();
        ack_ = false;
        return;
    }
    // Reset is being released: the data register is sampled now, so the host must set it
    // beforehand. This write is not taken as a strobe edge.
    if (!(old & 0x04)) {
        boot_byte = data_;
        ++cable_resets;
        ack_ = !(value & 1);
        return;
    }
    bool strobe = value & 1, was = old & 1;
    bool normal = value & 2;
    switch (phase_) {
    case Phase::Receiving:
        if (strobe != was && !never_acknowledges)
            strobe_edge(strobe, !normal);
        else if (strobe != was)
            command_.push_back(data_);
        break;
    case Phase::Busy: break;
    case Phase::Answered:
        // The acknowledge phase: the line drops while the strobe is low with
        // bit 1 set; the strobe going high again ends the command.
        if (!strobe && normal)
            ack_ = false;
        if (strobe && normal)
            present();
        break;
    case Phase::Reading:
        if (strobe == was)
            break;
        if (!strobe && !second_half_) {
            uint8_t first, second;
            encode(answer_.front(), first, second);
            nibble_ = second;
            ack_ = false;
            second_half_ = true;
        } else if (strobe && second_half_) {
            // A byte leaves the queue only after both halves were shown: strobe high gives the
            // first nibble, low the second, and the next rise moves on.
            answer_.pop_front();
            present();
        }
        break;
    }
}

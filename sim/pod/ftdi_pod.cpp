/*
 * Turns the host's byte stream into pod commands and queues the answers with the time each becomes
 * readable. write collects bytes in out_ and executes complete packets at once; only the answer is
 * delayed, through ready_at. read and queue then compare ready_at with the clock.
 */
#include "sim/pod/ftdi_pod.h"

#include "platform/clock.h"

bool SimFtdiPod::open()
{
    if (!opens)
        return false;
    open_ = true;
    ++opens_count;
    return true;
}

uint32_t SimFtdiPod::write(std::span<const uint8_t> bytes)
{
    // A closed pod takes no bytes, which the caller sees as a count of 0.
    if (!open_)
        return 0;
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    // Whole packets run as they complete; a stray byte ahead of a header is
    // dropped.
    while (out_.size() >= 4) {
        if (out_[0] != 0xAA || out_[1] != 0x55) {
            out_.erase(out_.begin());
            continue;
        }
        // The length is high byte first: AA 55 00 03 announces three command bytes, so seven must
        // be there before the packet runs. An incomplete packet stays in out_ for the next write.
        size_t n = static_cast<size_t>(out_[2] << 8 | out_[3]);
        if (out_.size() < 4 + n)
            break;
        std::vector<uint8_t> command(out_.begin() + 4, out_.begin() + 4 + static_cast<long>(n));
        out_.erase(out_.begin(), out_.begin() + 4 + static_cast<long>(n));
        PodAnswer a = core_.execute(command);
        if (a.silent)
            continue;
        int64_t ready = clock_now().now_micros() + round_trip_micros + a.busy_micros;
        in_.push_back({a.ack, ready});
        for (uint8_t b : a.data)
            in_.push_back({b, ready});
    }
    return static_cast<uint32_t>(bytes.size());
}

uint32_t SimFtdiPod::read(std::span<uint8_t> bytes, uint32_t timeout_ms)
{
    Clock& clock = clock_now();
    uint32_t n = 0;
    int64_t end = clock.now_micros() + int64_t{timeout_ms} * 1000;
    while (n < bytes.size()) {
        int64_t now = clock.now_micros();
        // Nothing more can arrive before the deadline, so the rest of the timeout is slept away
        // and the bytes read so far are returned.
        if (in_.empty() || in_.front().ready_at > end) {
            clock.sleep_micros(end - now);
            break;
        }
        clock.sleep_micros(in_.front().ready_at - now);
        bytes[n++] = in_.front().value;
        in_.pop_front();
    }
    return n;
}

uint32_t SimFtdiPod::queue()
{
    int64_t now = clock_now().now_micros();
    uint32_t n = 0;
    for (const Byte& b : in_)
        n += b.ready_at <= now;
    return n;
}

void SimFtdiPod::purge(bool receive, bool send)
{
    if (receive)
        in_.clear();
    if (send)
        out_.clear();
}

/*
 * Joins the host's serial calls to the pod by giving each byte a time. write runs the pod at once
 * and queues its answers with the moments they can be read; read and waiting compare those with
 * the clock.
 */
#include "sim/pod/serial_pod.h"

#include "platform/clock.h"

bool SimSerialPort::configure(const SerialSettings& s)
{
    settings = s;
    // The leading 1 is the start bit: 8 data bits, parity and 1 stop bit make 11.
    const int bits = 1 + s.data_bits + (s.parity == 'N' || s.parity == 'n' ? 0 : 1) + s.stop_bits;
    to_pod_.set_rate(s.baud, bits);
    pod_.set_line_rate(s.baud, bits);
    return true;
}

bool SimSerialPort::write(std::span<const uint8_t> bytes)
{
    const int64_t now = clock_now().now_micros();
    for (uint8_t b : bytes)
        for (const SimProgrammerPod::SerialByte& a : pod_.serial_in(b, to_pod_.send(now)))
            in_.push_back({a.value, a.at_micros});
    return true;
}

std::optional<uint8_t> SimSerialPort::read(int64_t timeout_micros)
{
    Clock& clock = clock_now();
    int64_t now = clock.now_micros();
    // A byte due exactly at the deadline is still read; a later one stays queued.
    if (in_.empty() || in_.front().ready_at > now + timeout_micros) {
        clock.sleep_micros(timeout_micros);
        return std::nullopt;
    }
    clock.sleep_micros(in_.front().ready_at - now);
    uint8_t b = in_.front().value;
    in_.pop_front();
    return b;
}

size_t SimSerialPort::waiting()
{
    int64_t now = clock_now().now_micros();
    size_t n = 0;
    for (const Byte& b : in_)
        n += b.ready_at <= now;
    return n;
}

void SimSerialPort::lines_changed()
{
    // Tests levels, not changes: each further call with both lines up resets the pod again.
    if (rts && dtr) {
        pod_.serial_reset();
        ++resets;
    }
}

bool SimSerialPort::set_rts(bool on)
{
    rts = on;
    lines_changed();
    return true;
}

bool SimSerialPort::set_dtr(bool on)
{
    dtr = on;
    lines_changed();
    return true;
}

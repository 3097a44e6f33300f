#include "sim/pod/serial_pod.h"

#include "platform/clock.h"

bool SimSerialPort::configure(const SerialSettings& s)
{
    settings = s;
    return true;
}

bool SimSerialPort::write(std::span<const uint8_t> bytes)
{
    Clock& clock = clock_now();
    for (uint8_t b : bytes) {
        int64_t now = clock.now_micros();
        int64_t busy = 0;
        std::vector<uint8_t> answer = pod_.serial_in(b, now, busy);
        for (uint8_t a : answer)
            in_.push_back({a, now + busy});
    }
    return true;
}

std::optional<uint8_t> SimSerialPort::read(int64_t timeout_micros)
{
    Clock& clock = clock_now();
    int64_t now = clock.now_micros();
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

// The one clock behind every wait, time-out, poll interval and sleep of the
// pod library, the target layer and the simulated devices. The real clock
// follows the host's monotonic time; the virtual clock moves only when
// something waits or a simulated device spends time, so tests and
// benchmarks run long protocols in no host time and always the same way.
#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since an arbitrary start; never goes back.
    virtual int64_t now_micros() = 0;
    // Waits `micros` microseconds (nothing for 0 or less).
    virtual void wait_micros(int64_t micros) = 0;
    // The wait of a simulated device for its next event (an answer ready,
    // a time-out): as wait_micros, but the real clock sleeps the whole time
    // rather than spinning to the exact microsecond, which a device's time
    // does not need.
    virtual void sleep_micros(int64_t micros) { wait_micros(micros); }
    // A simulated device spent `micros` microseconds on its work: the
    // virtual clock moves on; the real clock has already seen the time pass.
    virtual void elapse(int64_t micros) = 0;
};

// Host time: busy waits below a millisecond, sleeps above.
class RealClock : public Clock {
public:
    int64_t now_micros() override;
    void wait_micros(int64_t micros) override;
    void sleep_micros(int64_t micros) override;
    void elapse(int64_t) override {}
};

// Time that moves only on waits and elapsed device time. Each reading costs
// `read_cost` microseconds, so a loop that only reads the clock still ends.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(int64_t start = 0, int64_t read_cost = 1) : now_(start), read_cost_(read_cost) {}
    int64_t now_micros() override
    {
        now_ += read_cost_;
        return now_;
    }
    void wait_micros(int64_t micros) override
    {
        if (micros > 0)
            now_ += micros;
    }
    void elapse(int64_t micros) override { wait_micros(micros); }
    // The current time without the cost of a reading.
    int64_t peek() const { return now_; }
    void advance(int64_t micros) { wait_micros(micros); }

private:
    int64_t now_;
    int64_t read_cost_;
};

// The clock in use. At start the real clock, or a virtual clock when the
// environment variable VT_VIRTUAL_CLOCK is set to a non-empty value other
// than "0" (whole sessions of a program then run in virtual time).
Clock& clock_now();
// Makes `clock` the clock in use (not owned); nullptr restores the start clock.
void set_clock(Clock* clock);

// Waits until `done` is true or `timeout_micros` have passed, testing it
// every `step_micros`; true when `done` became true.
template <class Predicate>
bool wait_until(Predicate done, int64_t timeout_micros, int64_t step_micros)
{
    Clock& c = clock_now();
    int64_t start = c.now_micros();
    while (!done()) {
        if (c.now_micros() - start >= timeout_micros)
            return done();
        c.wait_micros(step_micros);
    }
    return true;
}

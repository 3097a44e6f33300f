/*
 * Provides the host-time clock and the one pointer through which callers reach the clock in use.
 * The pointer starts at a clock chosen once from the environment, and set_clock redirects it
 * without taking ownership.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "platform/environ.h"

int64_t RealClock::now_micros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::wait_micros(int64_t micros)
{
    if (micros <= 0)
        return;
    int64_t end = now_micros() + micros;
    // The sleep ends 200 us early and the loop below spins out the rest: a 5000 us wait sleeps
    // 4800 us, then polls.
    if (micros >= 1000)
        std::this_thread::sleep_for(std::chrono::microseconds(micros - 200));
    while (now_micros() < end) {
    }
}

void RealClock::sleep_micros(int64_t micros)
{
#ifdef __linux__
    // The kernel may let a sleep run 50 us long by default: a simulated
    // device's waits are short and many, so its thread asks for 1 us.
    thread_local const bool slack_set = ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0) == 0;
    (void)slack_set;
#endif
    if (micros > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

namespace {

Clock* start_clock()
{
    static RealClock real;
    static VirtualClock virtual_clock;
    auto value = get_environment("VT_VIRTUAL_CLOCK");
    if (value && !value->empty() && *value != "0")
        return &virtual_clock;
    return &real;
}

Clock*& current()
{
    static Clock* clock = start_clock();
    return clock;
}

}  // namespace

Clock& clock_now() { return *current(); }

void set_clock(Clock* clock)
{
    // Captured on the first call, before the assignment below, so that a null argument can bring
    // the start clock back.
    static Clock* const initial = current();
    current() = clock != nullptr ? clock : initial;
}

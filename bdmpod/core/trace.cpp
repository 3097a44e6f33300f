/*
 * Sends indented text lines to one host callback and keeps time for the pod protocols. Entering
 * and leaving a routine share one nesting depth, counted only while a callback is set. Time comes
 * from the platform clock, and a single stamp serves whoever measures from it.
 */
#include "bdmpod/core/trace.h"

#include <cstdlib>
#include <string>

#include "platform/clock.h"

namespace bdmpod {

namespace {
TraceCallback trace_callback = nullptr;
uint16_t depth = 0;
uint32_t stamp = 0;
}  // namespace

bool TraceOn() { return trace_callback != nullptr; }

void TraceLine(std::string_view text)
{
    if (trace_callback == nullptr)
        return;
    std::string line(static_cast<size_t>(depth) * 5, ' ');
    line += "UNIT:";
    line += text;
    trace_callback(line.c_str());
}

void TraceEnter(std::string_view text)
{
    if (!TraceOn())
        return;
    // Written before the depth grows, so a routine's name stands five blanks left of the lines
    // inside it.
    TraceLine(text);
    ++depth;
}

void TraceLeave()
{
    if (!TraceOn())
        return;
    if (depth == 0)
        TraceLine("DEBUGUXD : error in keeping routine depth");
    else
        --depth;
}

void InstallTraceCallback(TraceCallback callback)
{
    trace_callback = callback;
    TraceLine("Callback has been attached!");
}

void RemoveTraceCallback()
{
    // Must precede the clearing, since TraceLine drops text without a callback.
    TraceLine("Detaching Debug Output!");
    trace_callback = nullptr;
}

void ResetTrace()
{
    trace_callback = nullptr;
    depth = 0;
    stamp = 0;
}

int64_t MicrosNow() { return clock_now().now_micros(); }

void WaitMicros(int64_t n)
{
    if (n > 0)
        clock_now().wait_micros(n);
}

void WaitMillis(int64_t n)
{
    if (n != 0)
        WaitMicros(n * 1000);
}

void StampMicros() { stamp = static_cast<uint32_t>(MicrosNow()); }

int32_t MicrosSinceStamp()
{
    int64_t d = static_cast<int64_t>(static_cast<uint32_t>(MicrosNow())) - static_cast<int64_t>(stamp);
    return static_cast<int32_t>(std::llabs(d) & 0x7FFFFFFF);
}

}  // namespace bdmpod

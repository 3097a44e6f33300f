// The diagnostic trace a host can attach to (special_features), and the
// microsecond clock and waits the pod protocols time themselves with. The
// waits go through the platform's clock, so tests run in virtual time.
#pragma once

#include <cstdint>
#include <string_view>

namespace bdmpod {

using TraceCallback = void (*)(const char* text);

bool TraceOn();
// "UNIT:" + text, after five blanks per nesting level, to the callback.
void TraceLine(std::string_view text);
void TraceEnter(std::string_view text);
void TraceLeave();
void InstallTraceCallback(TraceCallback callback);
void RemoveTraceCallback();
void ResetTrace();

int64_t MicrosNow();
void WaitMicros(int64_t n);
void WaitMillis(int64_t n);
void StampMicros();
int32_t MicrosSinceStamp();

}  // namespace bdmpod

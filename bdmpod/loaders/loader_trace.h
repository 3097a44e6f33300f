// The loaders' nested trace: a list of text entries kept in memory while the
// trace is on. Each entry is "[" + a stamp + "]    " + five blanks per level
// + the text, cut to 255 characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bdmpod/core/strings.h"

namespace bdmpod::loaders {

void TraceText(std::string_view text);
// The text followed by CR LF.
void TraceLine(std::string_view text);
void TraceEnter(std::string_view header);
void TraceLeave();

bool TraceEnabled();
// The trace's values: upper-case hexadecimal digits, 8 for a 32-bit value,
// 4 for a 16-bit one, 2 for a byte. A line that joins values is built only
// while the trace is on (`if (TraceEnabled())`).
inline std::string TraceHex32(uint32_t value) { return LongToHex(value); }
inline std::string TraceHex16(uint32_t value) { return WordToHex(static_cast<uint16_t>(value)); }
inline std::string TraceHex8(uint32_t value) { return ByteToHex(static_cast<uint8_t>(value)); }
bool StoreTraceEnabled();
void SetTraceSwitches(bool trace, bool store_trace);
uint16_t TraceDepth();
const std::vector<std::string>& TraceLines();
// Switches off, depth 0, no entries: the state at load.
void ResetLoaderTrace();

}  // namespace bdmpod::loaders

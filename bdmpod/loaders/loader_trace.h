// The loaders' nested trace: a list of text entries kept in memory while the
// trace is on. Each entry is "[" + a stamp + "]    " + five blanks per level
// + the text, cut to 255 characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bdmpod::loaders {

void TraceText(std::string_view text);
// The text followed by CR LF.
void TraceLine(std::string_view text);
void TraceEnter(std::string_view header);
void TraceLeave();

bool TraceEnabled();
bool StoreTraceEnabled();
void SetTraceSwitches(bool trace, bool store_trace);
uint16_t TraceDepth();
const std::vector<std::string>& TraceLines();
// Switches off, depth 0, no entries: the state at load.
void ResetLoaderTrace();

}  // namespace bdmpod::loaders

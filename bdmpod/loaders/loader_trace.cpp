/*
 * Collects trace entries in memory, each indented by the current nesting depth. TraceEnter writes
 * its header and then goes one level deeper; TraceLeave comes back up. Both do nothing while the
 * trace is off, so a pair must run under the same switch setting or the depth drifts.
 */
#include "bdmpod/loaders/loader_trace.h"

#include "bdmpod/core/strings.h"

namespace bdmpod::loaders {

namespace {

bool trace_enabled = false;
bool store_trace_enabled = false;
uint16_t depth = 0;
std::vector<std::string> lines;

}  // namespace

void TraceText(std::string_view text)
{
    if (!trace_enabled)
        return;
    std::string indented = ShortString(std::string(size_t{depth} * 5, ' ') + std::string(text));
    // The stamp is 0: nothing reads it.
    lines.push_back(ShortString("[" + LongToHex(0) + "]    " + indented));
}

void TraceLine(std::string_view text)
{
    if (trace_enabled)
        TraceText(std::string(text) + "\r\n");
}

void TraceEnter(std::string_view header)
{
    if (!trace_enabled)
        return;
    TraceLine(header);
    ++depth;
}

void TraceLeave()
{
    if (!trace_enabled)
        return;
    // The depth is unsigned: taking 1 from 0 would wrap to 65535 and indent later entries by that
    // many levels.
    if (depth == 0)
        TraceLine("DEBUGTEXT : error in keeping routine depth");
    else
        --depth;
}

bool TraceEnabled() { return trace_enabled; }
bool StoreTraceEnabled() { return store_trace_enabled; }

void SetTraceSwitches(bool trace, bool store_trace)
{
    trace_enabled = trace;
    store_trace_enabled = store_trace;
}

uint16_t TraceDepth() { return depth; }
const std::vector<std::string>& TraceLines() { return lines; }

void ResetLoaderTrace()
{
    trace_enabled = store_trace_enabled = false;
    depth = 0;
    std::vector<std::string>().swap(lines);
}

}  // namespace bdmpod::loaders

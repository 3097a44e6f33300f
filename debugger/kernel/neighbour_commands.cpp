/*
 * Handles three commands by handing the work to the views or the frame, or by doing nothing at
 * all.
 */
#include "debugger/kernel/neighbour_commands.h"

#include <cstring>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/pending.h"
#include "debugger/kernel/services.h"

const char* HandleRtmemCommand(const char*, int) { return EmptyText(); }

const char* HandleRmonitCommand(const char* rest, int)
{
    // A null result means the views do not offer the command.
    if (const char* unread = Views().RealTimeMonitorCommand(rest))
        return unread;
    return CommandNotAvailable("rmonit");
}

const char* HandlePauseCommand(const char* rest, int)
{
    rest = SkipWhiteSpace(rest);
    // Only a leading digit counts as a time, so -5 or no argument pauses without one.
    if (*rest >= '0' && *rest <= '9') {
        int32_t ms = 0;
        ParseLongNumber(rest, std::strlen(rest), ms, 1);
        Frame().Pause(ms);
    } else {
        Frame().Pause(std::nullopt);
    }
    return EmptyText();
}

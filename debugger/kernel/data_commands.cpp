#include "debugger/kernel/data_commands.h"

#include <cstring>
#include <string>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/evaluator.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/options.h"
#include "debugger/kernel/pending.h"

namespace {
std::string trimmed(const char* begin, const char* end)
{
    while (end > begin && IsWhiteSpace(end[-1]))
        --end;
    return std::string(begin, end);
}
}  // namespace

// `eval` over the integer evaluation seam: each comma-separated expression
// prints as "    <text> = <value>" with the value in signed decimal. The
// display formats and typed values come with the full evaluator.
const char* HandleEvalCommand(const char* rest, int)
{
    OptionSet options;
    if (!ReadOptions(rest, "DBHUSOCXQ", options, "Unknown Option "))
        return EmptyText();
    const bool quiet = options.last_of("DBHUSOCXQ") == 'Q';
    const char* at = SkipWhiteSpace(rest);
    for (;;) {
        IntegerValue v = EvaluateInteger(at, true);
        if (v.error != 0) {
            const char* end = std::strchr(at, '\n');
            std::string text = end != nullptr ? std::string(at, end) : std::string(at);
            PrintError({GetMessageText(v.error), ": ", text, "\n"});
            const char* semicolon = std::strchr(at, ';');
            return semicolon != nullptr ? semicolon : EmptyText();
        }
        if (!quiet)
            WriteFormattedOutput("    %p = %l\n", {trimmed(at, v.end).c_str(), v.value});
        at = SkipWhiteSpace(v.end);
        if (*at != ',')
            return at;
        at = SkipWhiteSpace(at + 1);
    }
}

const char* HandleMonitCommand(const char*, int) { return CommandNotAvailable("monit"); }
const char* HandleUpdateCommand(const char*, int) { return CommandNotAvailable("update"); }
const char* HandleMessCommand(const char*, int) { return CommandNotAvailable("mess"); }
const char* HandleDumpCommand(const char*, int) { return CommandNotAvailable("dump"); }
const char* HandleFillCommand(const char*, int) { return CommandNotAvailable("fill"); }
const char* HandleMmCommand(const char*, int) { return CommandNotAvailable("mm"); }

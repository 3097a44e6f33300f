/*
 * Takes command text from a whole line down to a single handler. RunCommandLine calls docmd for
 * one statement after another, docmd hands the statement to RunStatement, and ExecuteCommand looks
 * up a command, checks what it needs and runs its handler. These three return a pointer to the
 * text still to be run, and the shared empty text ends a line early. The no-refresh and quit flags
 * decide what ExecuteCommand does once the handler is back.
 */
#include "debugger/kernel/dispatch.h"

#include <cstring>
#include <string>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/command_table.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/statements.h"

namespace {
bool no_refresh = false;
uint16_t good_commands = 0;
bool quit_flag = false;
int docmd_depth = 0;

// The text to the end of the line.
std::string line_rest(const char* text)
{
    const char* end = std::strchr(text, '\n');
    return end != nullptr ? std::string(text, end) : std::string(text);
}
}  // namespace

uint16_t GoodCommandCount() { return good_commands; }
void SetGoodCommandCount(uint16_t count) { good_commands = count; }
void SetNoRefresh() { no_refresh = true; }
bool QuitFlag() { return quit_flag; }
void SetQuitFlag() { quit_flag = true; }

void ResetDispatcher()
{
    SetInternalsMode(false);
    no_refresh = false;
    good_commands = 0;
    quit_flag = false;
    ClearStop();
}

const char* docmd(const char* text, int userFlag)
{
    if (text == nullptr)
        return EmptyText();
    if (!EventCommandTextRunning())
        WriteRecordLine(text);
    if (*text == ';')
        return text;
    // A nest of command files and sessions that passed its bound runs
    // nothing until it is back at its outermost.
    if (CommandNestEnding())
        return EmptyText();
    // A command line given from outside (not from within a running command,
    // nor while the target runs) starts with the stop flag down.
    if (docmd_depth == 0 && RunNesting() == 0 && !Frame().windows.running)
        ClearStop();
    // The depth stays above 0 while the statement runs, so a docmd call made by a handler does not
    // clear a stop request that has come in meanwhile.
    ++docmd_depth;
    const char* rest = RunStatement(SkipWhiteSpace(text), userFlag);
    --docmd_depth;
    return rest != nullptr ? rest : EmptyText();
}

const char* RunCommandLine(const char* text, int userFlag)
{
    const char* at = SkipWhiteSpace(text);
    while (*at != '\0' && *at != '}') {
        const char* rest = docmd(at, userFlag);
        if (rest == at)
            break;  // a line that starts with ";" is a comment as a whole
        at = SkipWhiteSpace(rest);
        // Separators are eaten here because docmd returns text that starts with ";" unchanged,
        // which would end the loop. With ";;b" left over, both go and b is run next.
        while (*at == ';')
            at = SkipWhiteSpace(at + 1);
    }
    return at;
}

const char* ExecuteCommand(const char* text, int userFlag)
{
    Views().PollStopRequest();
    // Cleared for each command. The error branches set it again, so a rejected command is not
    // counted as good and does not update the source views.
    no_refresh = false;
    const char* result = EmptyText();
    // Extension commands are asked first, so one of them hides a table command of the same name.
    if (Ext().RunExtensionCommand(text)) {
        result = EmptyText();
    } else if (const CommandTableEntry* row = FindCommand(text); row == nullptr) {
        std::string rest = line_rest(text);
        PrintError({GetMessageText(11), ": ", rest, "\n"});
        no_refresh = true;
    } else if ((row->flags & NeedsDebugInfo) != 0 && StatementListEmpty()) {
        PrintError({GetMessageText(45), "\n"});
        no_refresh = true;
    } else if ((row->flags & NeedsFrame) != 0 && !HasCurrentFrame()) {
        PrintError({GetMessageText(46), "\n"});
        no_refresh = true;
    } else {
        const char* rest = SkipWhiteSpace(text + std::strlen(row->name));
        if ((row->flags & NoViewRefresh) != 0)
            no_refresh = true;
        result = row->handler(rest, userFlag);
        if (result == nullptr)
            result = EmptyText();
    }
    // After a quit the count, the view updates and the one-shot cleanup below are all skipped.
    if (quit_flag)
        return result;
    if (!no_refresh) {
        // Counted at any run nesting, while the source views are updated only at nesting 0.
        ++good_commands;
        if (RunNesting() == 0)
            Frame().UpdateSourceViews();
    }
    if (OneShotCleanupAllowed())
        RemoveOneShotEvents();
    if (Frame().windows.registerWindowShown)
        RefreshRegisterWindow();
    return result;
}

void RefreshRegisterWindow() { Views().PaintRegisterText(FormatRegisterText()); }

const char* HandleInternalsCommand(const char* rest, int)
{
    // Any argument that does not begin with "off", an empty one included, switches the mode on.
    SetInternalsMode(std::strncmp(rest, "off", 3) != 0);
    return EmptyText();
}

const char* HandleStartCommand(const char*, int)
{
    Ext().StartTargetCode();
    return EmptyText();
}

const char* HandleStatusCommand(const char*, int)
{
    PrintText({Frame().windows.running ? "RUNNING\n" : "STOPPED\n"});
    return EmptyText();
}

const char* HandleStopCommand(const char*, int)
{
    RequestStop();
    return EmptyText();
}

const char* HandleCommentCommand(const char*, int) { return EmptyText(); }

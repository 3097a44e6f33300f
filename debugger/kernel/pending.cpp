/*
 * Prints the refusal, calls SetNoRefresh and returns empty text in place of the command's rest.
 */
#include "debugger/kernel/pending.h"

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/messages.h"

const char* CommandNotAvailable(const char* word)
{
    PrintError({word, ": command not available in this version\n"});
    SetNoRefresh();
    return EmptyText();
}

#include "debugger/kernel/event_commands.h"

#include "debugger/kernel/pending.h"

const char* HandleActivCommand(const char*, int) { return CommandNotAvailable("activ"); }
const char* HandleDeactCommand(const char*, int) { return CommandNotAvailable("deact"); }
const char* HandleBreakCommand(const char*, int) { return CommandNotAvailable("break"); }
const char* HandleWatchCommand(const char*, int) { return CommandNotAvailable("watch"); }
const char* HandleDeleteCommand(const char*, int) { return CommandNotAvailable("delete"); }
const char* HandleDbreakCommand(const char*, int) { return CommandNotAvailable("dbreak"); }
const char* HandleDwatchCommand(const char*, int) { return CommandNotAvailable("dwatch"); }

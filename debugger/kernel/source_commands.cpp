#include "debugger/kernel/source_commands.h"

#include "debugger/kernel/pending.h"

const char* HandleFilesCommand(const char*, int) { return CommandNotAvailable("files"); }
const char* HandleFuncsCommand(const char*, int) { return CommandNotAvailable("funcs"); }
const char* HandlePrintCommand(const char*, int) { return CommandNotAvailable("print"); }
const char* HandleMoveCommand(const char*, int) { return CommandNotAvailable("move"); }
const char* HandleFrameCommand(const char*, int) { return CommandNotAvailable("frame"); }
const char* HandleVarsCommand(const char*, int) { return CommandNotAvailable("vars"); }

#include "debugger/kernel/run_commands.h"

#include "debugger/kernel/pending.h"

const char* HandleGoCommand(const char*, int) { return CommandNotAvailable("go"); }
const char* HandleTgoCommand(const char*, int) { return CommandNotAvailable("tgo"); }
const char* HandleTigoCommand(const char*, int) { return CommandNotAvailable("tigo"); }
const char* HandleStepCommand(const char*, int) { return CommandNotAvailable("step"); }
const char* HandleIstepCommand(const char*, int) { return CommandNotAvailable("istep"); }
const char* HandleMstepCommand(const char*, int) { return CommandNotAvailable("mstep"); }
const char* HandleOstepCommand(const char*, int) { return CommandNotAvailable("ostep"); }
const char* HandleFinishCommand(const char*, int) { return CommandNotAvailable("finish"); }

#include "debugger/kernel/file_channels.h"

#include "debugger/kernel/pending.h"

const char* HandleFopenCommand(const char*, int) { return CommandNotAvailable("fopen"); }
const char* HandleFcloseCommand(const char*, int) { return CommandNotAvailable("fclose"); }
const char* HandleFreadCommand(const char*, int) { return CommandNotAvailable("fread"); }
const char* HandleFwriteCommand(const char*, int) { return CommandNotAvailable("fwrite"); }
const char* HandleRewindCommand(const char*, int) { return CommandNotAvailable("rewind"); }
const char* HandleRemoveCommand(const char*, int) { return CommandNotAvailable("remove"); }

// The data commands: eval, monit, update, mess, dump, fill, mm.
#pragma once

const char* HandleEvalCommand(const char* rest, int userFlag);
const char* HandleMonitCommand(const char* rest, int userFlag);
const char* HandleUpdateCommand(const char* rest, int userFlag);
const char* HandleMessCommand(const char* rest, int userFlag);
const char* HandleDumpCommand(const char* rest, int userFlag);
const char* HandleFillCommand(const char* rest, int userFlag);
const char* HandleMmCommand(const char* rest, int userFlag);

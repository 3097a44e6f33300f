// The event commands (break, watch, dbreak, dwatch, delete, activ, deact).
#pragma once

const char* HandleActivCommand(const char* rest, int userFlag);
const char* HandleDeactCommand(const char* rest, int userFlag);
const char* HandleBreakCommand(const char* rest, int userFlag);
const char* HandleWatchCommand(const char* rest, int userFlag);
const char* HandleDeleteCommand(const char* rest, int userFlag);
const char* HandleDbreakCommand(const char* rest, int userFlag);
const char* HandleDwatchCommand(const char* rest, int userFlag);

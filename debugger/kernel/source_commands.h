// The source and frame commands (files, funcs, print, move, frame, vars).
#pragma once

const char* HandleFilesCommand(const char* rest, int userFlag);
const char* HandleFuncsCommand(const char* rest, int userFlag);
const char* HandlePrintCommand(const char* rest, int userFlag);
const char* HandleMoveCommand(const char* rest, int userFlag);
const char* HandleFrameCommand(const char* rest, int userFlag);
const char* HandleVarsCommand(const char* rest, int userFlag);

// The file channel commands (fopen, fclose, fread, fwrite, rewind, remove).
#pragma once

const char* HandleFopenCommand(const char* rest, int userFlag);
const char* HandleFcloseCommand(const char* rest, int userFlag);
const char* HandleFreadCommand(const char* rest, int userFlag);
const char* HandleFwriteCommand(const char* rest, int userFlag);
const char* HandleRewindCommand(const char* rest, int userFlag);
const char* HandleRemoveCommand(const char* rest, int userFlag);

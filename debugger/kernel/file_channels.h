// The file channel commands: numbered text files of command files, written
// through a printf-like format (fwrite) and read through a scanf-like one
// (fread, whose fields are assigned by update commands).
#pragma once

#include <cstdio>
#include <list>
#include <string>

struct FileChannel {
    std::FILE* stream = nullptr;
    int32_t number = 0;
    std::string name;
};

// The open channels, the one opened last first.
const std::list<FileChannel>& FileChannels();
// Closes every channel (the kernel's reset).
void CloseFileChannels();

const char* HandleFopenCommand(const char* rest, int userFlag);
const char* HandleFcloseCommand(const char* rest, int userFlag);
const char* HandleFreadCommand(const char* rest, int userFlag);
const char* HandleFwriteCommand(const char* rest, int userFlag);
const char* HandleRewindCommand(const char* rest, int userFlag);
const char* HandleRemoveCommand(const char* rest, int userFlag);

// Command files, the record file, output redirection and the `write`
// command that writes events and monitors back as commands.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Runs a command file: the name as written, else each directory of the
// search path. 0 when it cannot be opened, else 1; a null name gives 1.
int RunCommandFile(const char* name);
// True while a line of a command file runs (errors then go to the output).
bool CommandFileRunning();

// Lines of a command file: at most 511 characters are read at once; longer
// lines run in pieces.
constexpr size_t COMMAND_FILE_LINE = 511;
// Path of a search-path entry, "/" and the name: at most 1023 characters.
constexpr size_t COMMAND_FILE_PATH = 1023;
// Command files and session reads inside each other (the session a command
// file reads may run command files, and so on): deeper nesting is refused.
constexpr int MAX_COMMAND_FILE_NESTING = 32;
// Command files and sessions one outermost file or session may run in all
// (a file that runs itself twice would otherwise go on for 2^32 runs).
constexpr int MAX_COMMAND_FILES_PER_RUN = 4096;

// A command file or a session read begins: false (and "stack overflow"
// said, once) when the nest is at its bound. Then everything below the
// outermost file or session ends - its files stop after their current line
// and no command runs - until the nest is back at the outermost, which goes
// on with its next line.
bool EnterCommandNest(std::string_view name);
void LeaveCommandNest();
bool CommandNestEnding();
// The name of `output`: at most 511 characters.
constexpr size_t OUTPUT_NAME = 511;

// A file by its name as given, else in each directory of the search path
// ('|'-separated; an empty entry ends it); null when none opens.
std::FILE* OpenOnSearchPath(const std::string& name, bool binary);

// The record file.
void WriteRecordLine(const char* text);
bool RecordFileOpen();
// While suspended nothing is recorded (the assignments `fread` runs).
void SuspendRecordFile(bool suspended);

// Output redirection.
int OpenOutputRedirection(std::string_view name, bool append);
void WriteRedirectedOutput(std::string_view text);
void CloseOutputRedirection();
bool OutputRedirectionOpen();

// `write`: the kinds are bits.
constexpr int WRITE_EVENTS = 1;
constexpr int WRITE_MONITORS = 2;
void WriteCommandsToFile(int kinds, const std::string& name);

// True (and says so: "<path>: not a regular file") when the name is a
// device, a FIFO or a directory: something that is no file to write output,
// a record, commands or a session to. Every file the kernel writes by a
// user's name goes through it first.
bool RefuseSpecialFile(const std::string& path);
// True (and says so) when `path`, named `name` by the user and about to be
// written as `role`, is a file the session reads, by its name or through a
// link: a command file being read ("<role> <name> would overwrite command
// file <file>") or the program file loaded ("... would overwrite program
// file <program>"). The files written whole by a user's name (output,
// record, sessions, layouts, lists, dumps) go through it after
// RefuseSpecialFile().
bool RefuseOverwritingInput(const std::string& path, std::string_view name, std::string_view role);

// Opens a file the user named for reading (a program, commands, a session,
// S-records, a list), through the frame: what is no regular file is refused
// as RefuseSpecialFile() refuses it, told on what was opened, so that a FIFO
// or device that takes the name's place after a look at it is neither read
// nor waited on. Null when refused (`refused` set, when given) or when it
// cannot be opened.
std::FILE* OpenUserInput(const std::string& path, bool binary, bool* refused = nullptr);
// The whole of such a file; none when refused (said) or not read.
std::optional<std::string> ReadUserInput(const std::string& path, bool* refused = nullptr);

// Writes the text as the whole file the user named: refused (said) when it
// is a device, a FIFO or a directory; written through a temporary renamed
// into place, so that a file that cannot be written whole keeps what it
// held, and then `failure` and the path are said. False when not written.
bool WriteUserFile(const std::string& path, std::string_view text, std::string_view failure = "Can't write ");

// A user's file name as the host reads it: "\" is a directory separator.
std::string HostPath(std::string_view name);

// Closes the record and redirection files and clears the command-file state
// (the nest; not the errors seen in command files, which the status of a
// batch session reports after the kernel is reset).
void ResetCommandFiles();

// Handlers.
const char* HandleInputCommand(const char* rest, int userFlag);
const char* SetRecordFile(const char* rest, int userFlag);
const char* HandleOutputCommand(const char* rest, int userFlag);
const char* HandleWriteCommand(const char* rest, int userFlag);

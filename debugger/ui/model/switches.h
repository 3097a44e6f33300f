// The debugger's command-line switches, read in two passes over one
// command line: the first before the windows exist (splash, minimised
// start, quiet), the second after the target connection (start command
// file, source path, session, trace, "remote"). What follows the switches
// is the program file.
//
// A switch is "-" and one letter; blanks, control characters and DEL are
// skipped after the letter. An argument is a quoted text (taken without its
// quotes) or the text up to the next blank; the passes step over it, its
// closing quote and the blanks after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FrameState;

// The program's arguments as the one command line the switches are read
// from: joined with blanks, an argument with a blank or tab quoted.
std::string JoinCommandLine(const std::vector<std::string>& args);

// The first pass: -b clears the splash flag; -m the normal-show flag and the
// splash flag; -v sets `quiet`; -D, -r and -z change nothing; -i, -p and -s
// have their argument skipped; any other letter ends the pass.
void ParseEarlySwitches(std::string_view line, FrameState& frame, bool& quiet);

// What the second pass does with the switches it takes.
class StartSwitchActions {
public:
    virtual ~StartSwitchActions() = default;
    virtual void SetQuiet() {}
    virtual void SetDebugTrace() {}
    virtual void SetStartFile(std::string_view) {}
    // An over-long start command file name: no start command file runs.
    virtual void RefuseStartFile() {}
    virtual void SetSourcePath(std::string_view) {}
    virtual void RunCommand(std::string_view) {}
    // "Illegal Option: " and the rest of the line from the switch on.
    virtual void ReportError(std::string_view) {}
};

// The second pass: takes every switch at the start of the line. Returns the
// rest of the line (the program file, possibly empty), or none after an
// illegal switch (the rest of the line is dropped).
std::optional<std::string> ParseStartSwitches(std::string_view line, StartSwitchActions& actions);

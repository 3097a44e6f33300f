// Runs a command file through the kernel against the simulated chip and
// gives the session as text: the command file's lines as echoed, the
// commands' output, errors inline ("#error: " inside command files,
// "[Error] " for what would be a message box), and "[Exit n]" when the
// debugger was ended with a status (the session stops there).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class TargetLayer;

struct TranscriptOptions {
    bool hcs12x = false;
    bool quiet = false;        // -v: no echo of the command file's lines
    std::FILE* echo = nullptr; // also written here as it runs
    // The target layer of the session; none: the simulated chip behind the
    // kernel's own stand-in. With `connect` the session starts by opening
    // the connection as the debugger does (it ends with status 1 when no
    // connection is made) and closes it at the end.
    TargetLayer* target = nullptr;
    bool connect = false;
    // Called at each turn of the wait for a running target (where Escape
    // would be seen), and when a run or step starts (true) and has ended.
    std::function<void()> poll;
    std::function<void(bool)> runState;
};

struct TranscriptResult {
    std::string output;
    int status = 0;  // 0, 1 when the command file could not be opened, else the exit status asked for
};

TranscriptResult RunTranscript(const std::string& commandFile, const TranscriptOptions& options);

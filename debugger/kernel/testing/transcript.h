// Runs a command file through the kernel against the simulated chip and
// gives the session as text: the command file's lines as echoed, the
// commands' output, errors inline ("#error: " inside command files,
// "[Error] " for what would be a message box), and "[Exit n]" when the
// debugger was ended with a status (the session stops there).
#pragma once

#include <cstdio>
#include <string>

struct TranscriptOptions {
    bool hcs12x = false;
    bool quiet = false;        // -v: no echo of the command file's lines
    std::FILE* echo = nullptr; // also written here as it runs
};

struct TranscriptResult {
    std::string output;
    int status = 0;  // 0, 1 when the command file could not be opened, else the exit status asked for
};

TranscriptResult RunTranscript(const std::string& commandFile, const TranscriptOptions& options);

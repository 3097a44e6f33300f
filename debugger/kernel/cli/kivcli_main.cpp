// kivcli: runs a command file through the debugger kernel against the
// simulated chip and prints the session on the standard output.
//
//   kivcli [-x] [-v] -i cmdfile
//     -i  the command file
//     -x  an HCS12X chip (default: HCS12)
//     -v  quiet: the command file's lines are not echoed
//
// Exit status 0, or 1 when the command file cannot be opened or the
// command line is wrong.
#include <cstdio>
#include <cstring>
#include <string>

#include "debugger/kernel/testing/transcript.h"

int main(int argc, char** argv)
{
    TranscriptOptions options;
    options.echo = stdout;
    std::string file;
    bool wrong = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-x") == 0)
            options.hcs12x = true;
        else if (std::strcmp(argv[i], "-v") == 0)
            options.quiet = true;
        else if (std::strcmp(argv[i], "-i") == 0 && i + 1 < argc)
            file = argv[++i];
        else if (std::strncmp(argv[i], "-i", 2) == 0 && argv[i][2] != '\0')
            file = argv[i] + 2;
        else
            wrong = true;
    }
    if (file.empty() || wrong) {
        std::fputs("usage: kivcli [-x] [-v] -i cmdfile\n", stderr);
        return 1;
    }
    return RunTranscript(file, options).status;
}

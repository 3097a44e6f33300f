// kivcli: runs a command file through the debugger kernel and prints the
// session on the standard output. The kernel works through the target
// layer: the pod library ("BDMPOD.DLL", libbdmpod.so beside this program)
// and the pod the connection settings name, by default the simulated USB
// pod with the simulated chip behind it. The session starts by connecting
// as the debugger does, with the settings of KIVDEBUG.INI.
//
//   kivcli [-x] [-v] -i cmdfile
//     -i  the command file
//     -x  an HCS12X chip behind the simulated pod (unless VT_SIMPOD names one)
//     -v  quiet: the command file's lines are not echoed
//
// Exit status 0; 1 when the command file cannot be opened, the command
// line is wrong or no connection is made; 400 (500) when the user declines
// to go on with a chip that fails the register test (the shell sees them
// modulo 256: 144 and 244); the status a session ends the debugger with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/kernel/testing/transcript.h"
#include "debugger/target/target_layer.h"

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
    if (std::FILE* f = std::fopen(file.c_str(), "r"))
        std::fclose(f);
    else {
        std::fprintf(stderr, "kivcli: can't open %s\n", file.c_str());
        return 1;
    }
    if (options.hcs12x && std::getenv("VT_SIMPOD") == nullptr)
        ::setenv("VT_SIMPOD", "pods=1;chip=hcs12x", 1);
    PodTargetLayer target;
    options.target = &target;
    options.connect = true;
    return RunTranscript(file, options).status;
}

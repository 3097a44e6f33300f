// kivcli: runs a command file through the debugger kernel and prints the
// session on the standard output. The kernel works through the target
// layer: the pod library ("BDMPOD.DLL", libbdmpod.so beside this program)
// and the pod the connection settings name, by default the simulated USB
// pod with the simulated chip behind it. The session starts by connecting
// as the debugger does, with the settings of KIVDEBUG.INI.
//
//   kivcli [-x] [-v] -i cmdfile
//     -i  the command file
//     -x  the HCS12X's chip model (the simulated pod puts an HCS12X behind
//         itself), as Target > Chip Model would choose it
//     -v  quiet: the command file's lines are not echoed
//
// Ctrl-C while a run or step is in progress stops the target as Escape does
// in the debugger's window: the session tells where it stopped and reads
// its next command. With nothing running, Ctrl-C ends kivcli as before.
//
// Exit status 0; 1 when the command file cannot be opened, the command
// line is wrong, no connection is made or the standard output could not be
// written ("can't write standard output"); 400 (500) when the user declines
// to go on with a chip that fails the register test (the shell sees them
// modulo 256: 144 and 244); the status a session ends the debugger with.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/testing/transcript.h"
#include "debugger/target/chip_models.h"
#include "debugger/target/target_layer.h"
#include "platform/file_check.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/profile.h"

namespace {

// Set by the signal handler only; the waits for the target turn them into
// the kernel's stop flag, which the run clears as it starts.
std::atomic<bool> running{false};
std::atomic<bool> interrupt_pending{false};
bool stopped_by_interrupt = false;

bool take_interrupt()
{
    if (!running.load() && RunNesting() == 0)
        return false;
    interrupt_pending.store(true);
    return true;
}

void poll_interrupt()
{
    if (interrupt_pending.exchange(false)) {
        stopped_by_interrupt = true;
        RequestStop();
    }
}

// The stop: where the PC stands, with the source line of its code.
void report_interrupt()
{
    const uint32_t pc = ReadPagedPC();
    char address[16];
    std::snprintf(address, sizeof address, "0x%x", pc);
    std::string text = std::string("***** stopped at ") + address;
    if (const DebugNode* node = FindLineNodeAtAddress(pc); node != nullptr && !node->functionName.empty())
        text += " " + node->functionName + "():" + std::to_string(node->line);
    Frame().WriteCommandOutput(text + "\n");
}

// A closed standard output is held by a descriptor that takes no writes:
// no file the session opens later gets its number (and the session's
// lines), and every write to it fails.
bool hold_closed_standard_output()
{
    if (::fcntl(STDOUT_FILENO, F_GETFD) != -1)
        return false;
    const int fd = ::open("/dev/null", O_RDONLY);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    return true;
}

void run_state(bool on)
{
    // A run command of an event's text ends inside the run that goes on.
    if (!on && RunNesting() != 0)
        return;
    if (!on && stopped_by_interrupt)
        report_interrupt();
    stopped_by_interrupt = false;
    interrupt_pending.store(false);
    running.store(on);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool output_closed = hold_closed_standard_output();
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
    // A FIFO, a device or a directory is no command file (a FIFO would be
    // waited on for ever).
    std::string refused;
    if (std::FILE* f = open_input_file(file, refused))
        std::fclose(f);
    else if (!refused.empty()) {
        std::fprintf(stderr, "kivcli: %s: not a regular file\n", file.c_str());
        return 1;
    } else {
        std::fprintf(stderr, "kivcli: can't open %s\n", file.c_str());
        return 1;
    }
    // The session sent to its own command file (kivcli -i c.cmd >> c.cmd)
    // would be read back as commands without end.
    forget_run_files();
    note_input_file(file, "command file");
    note_standard_output();
    if (const std::string clash = find_file_clash(); !clash.empty()) {
        std::fprintf(stderr, "kivcli: %s\n", clash.c_str());
        return 1;
    }
    // A settings file that is a FIFO, a device or far too large is said and
    // left alone: every setting takes its default.
    if (const std::string refusal = profile_refusal_text("KIVDEBUG.INI"); !refusal.empty())
        std::fprintf(stderr, "kivcli: %s\n", refusal.c_str());
    // The chip chosen as the Chip Model menu does: the settings say it.
    if (options.hcs12x)
        if (const ChipModelRow* row = FindChipBySimulatedChip("HCS12X"))
            write_profile_string("TARGET", "CHIP", row->name, "KIVDEBUG.INI");
    PodTargetLayer target;
    options.target = &target;
    options.connect = true;
    // The session's lines appear as they are written (a console user, or a
    // program that drives kivcli, sees each as it happens).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    options.poll = poll_interrupt;
    options.runState = run_state;
    install_interrupt_cleanup();
    install_interrupt_stop(take_interrupt);
    int status = RunTranscript(file, options).status;
    if (!flush_standard_output() || output_closed) {
        std::fputs("kivcli: can't write standard output\n", stderr);
        status = status != 0 ? status : 1;
    }
    return status;
}

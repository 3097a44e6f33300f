/*
 * Runs one command file on a newly built simulated kernel, or on a target the caller supplies, and
 * returns the text it wrote with a status. The status is 0 when the connection is up and the file
 * runs without error, else 1, unless an exit request replaces it.
 */
#include "debugger/kernel/testing/transcript.h"

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/kernel/testing/sim_target_layer.h"

TranscriptResult RunTranscript(const std::string& commandFile, const TranscriptOptions& options)
{
    SimKernel kernel(options.hcs12x);
    HeadlessFrame& frame = kernel.frame;
    frame.echo = options.echo;
    frame.settings.quiet = options.quiet;
    if (options.poll)
        kernel.views.onPoll = [&options](int) { options.poll(); };
    frame.onRunState = options.runState;
    if (options.target != nullptr) {
        SetKernelServices({options.target, &frame, &kernel.views, &kernel.extensions});
        // The constructor reset the kernel over its own simulated target, so it is reset again
        // over the new one.
        ResetKernel();
    }

    TranscriptResult result;
    const bool connected = !options.connect || OpenTargetConnection() != 0;
    RefreshRegisters();
    ClearCommandFileErrorSeen();
    if (connected && frame.exitCodes.empty())
        result.status = RunCommandFile(commandFile.c_str()) && !CommandFileErrorSeen() ? 0 : 1;
    else
        result.status = 1;
    if (!frame.exitCodes.empty()) {
        // With several exit requests the first code wins.
        result.status = frame.exitCodes.front();
        frame.WriteCommandOutput("[Exit " + std::to_string(result.status) + "]\n");
    }
    // Closing comes before the output is taken, so text written while closing is kept.
    if (options.connect)
        CloseTargetConnection();
    result.output = std::move(frame.output);
    return result;
}

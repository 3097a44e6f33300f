#include "debugger/kernel/testing/transcript.h"

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/kernel/testing/sim_target_layer.h"

TranscriptResult RunTranscript(const std::string& commandFile, const TranscriptOptions& options)
{
    SimChip chip(options.hcs12x ? ChipVariant::HCS12X : ChipVariant::HCS12);
    SimContext context;
    context.bus = &chip;
    context.cpu12x = options.hcs12x;
    SimTargetLayer target(chip, context);
    HeadlessFrame frame;
    frame.echo = options.echo;
    frame.settings.quiet = options.quiet;
    // The session runs as commands typed in the command window: structures
    // print inline.
    frame.windows.commandWindowCommand = true;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
    TargetServices* previous = target_services();
    set_target_services(&bridge);
    SetKernelServices({&target, &frame, &views, &extensions});
    ResetKernel();
    RefreshRegisters();
    TheRegisterCache().windef = WINDEF_PPAGE_WINDOW;

    TranscriptResult result;
    result.status = RunCommandFile(commandFile.c_str()) ? 0 : 1;
    if (!frame.exitCodes.empty()) {
        result.status = frame.exitCodes.front();
        frame.WriteCommandOutput("[Exit " + std::to_string(result.status) + "]\n");
    }
    ResetKernel();
    SetKernelServices({});
    set_target_services(previous);
    result.output = std::move(frame.output);
    return result;
}

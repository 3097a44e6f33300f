// Random command lines through docmd against the fake target: no crash,
// no hang, no sanitizer report. Files are opened only by plain names in a
// scratch directory; loops end through the stop flag the fake views raise.
// Each input starts with a compiled program loaded (program/data.h12, the
// data session's program, built from tests/transcripts/data.c, with that
// source) and a frame of main, so that
// names, frames and source lines reach the evaluator and the commands.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/testing/fake_target_layer.h"
#include "debugger/kernel/testing/headless_services.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        if (::chdir(test_support::process_scratch_directory("vt-docmd-fuzz").c_str()) != 0)
            std::abort();
        return true;
    }();
    (void)ready;
    if (size > 4096)
        return 0;
    FakeTargetLayer target;
    target.put(0xFFFE, {0xC0, 0x00});
    HeadlessFrame frame;
    frame.plainNamesOnly = true;
    HeadlessViews views;
    views.stopEveryPolls = 200;
    // A budget of commands per input: command files that run themselves
    // again and again are held as Escape holds them.
    views.onPoll = [&frame](int polls) {
        if (polls > 5000)
            frame.escapeDown = true;
    };
    HeadlessExtensions extensions;
    extensions.commandNames = {"ext"};
    KernelTargetServices bridge;
    set_target_services(&bridge);
    SetKernelServices({&target, &frame, &views, &extensions});
    ResetKernel();
    RefreshRegisters();
    if (!std::filesystem::exists("data.h12")) {
        std::error_code ec;
        std::filesystem::copy_file(VT_FUZZ_PROGRAM "/data.h12", "data.h12", ec);
        std::filesystem::copy_file(VT_FUZZ_SOURCE "/data.c", "data.c", ec);
    }
    RunCommandLine("load /S data.h12", 0);
    frame.output.clear();
    if (FunctionRecord* main = FindFunctionByName("main", nullptr))
        PushFunctionFrame(0, main->startNode != nullptr ? main->startNode->next : nullptr, 0);

    // Each line of the input is one command line.
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size() && !QuitFlag() && !frame.escapeDown) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        RunCommandLine(line.c_str(), 1);
        if (frame.output.size() > (1u << 20))
            frame.output.clear();
        start = end + 1;
    }
    ResetKernel();
    SetKernelServices({});
    set_target_services(nullptr);
    // Each input starts in an empty directory: what one wrote (record,
    // output /A) does not grow across inputs.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec))
        if (entry.path().filename() != "data.h12" && entry.path().filename() != "data.c")
            std::filesystem::remove_all(entry.path(), ec);
    return 0;
}

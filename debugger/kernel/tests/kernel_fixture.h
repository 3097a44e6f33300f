// A kernel with headless neighbours and the fake target, fresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/testing/fake_target_layer.h"
#include "debugger/kernel/testing/headless_services.h"
#include "tests/support/scratch_dir.h"

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        set_target_services(&bridge);
        SetKernelServices({&target, &frame, &views, &extensions});
        ResetKernel();
    }
    void TearDown() override
    {
        ResetKernel();
        SetKernelServices({});
        set_target_services(nullptr);
    }
    // Runs a typed line; returns what it printed.
    std::string run(const std::string& line)
    {
        size_t before = frame.output.size();
        RunCommandLine(line.c_str(), 1);
        return frame.output.substr(before);
    }
    // Runs the text as a command file; returns what it printed.
    std::string run_file(const std::string& text, const std::string& name = "t.cmd")
    {
        dir.write(name, text);
        size_t before = frame.output.size();
        RunCommandFile(dir.file(name).c_str());
        return frame.output.substr(before);
    }

    test_support::ScratchDir dir{"vt-kernel"};
    FakeTargetLayer target;
    HeadlessFrame frame;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
};

// The target layer as the debugger runs it, with the pod library linked
// into the test and bound by name, simulated USB pods in virtual time, the
// kernel with headless neighbours, and a recording target host. Fresh for
// each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bdmpod/core/tests/pod_fixture.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/target/connection.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/target_layer.h"
#include "debugger/target/target_options.h"
#include "debugger/target/testing/in_process_pod.h"
#include "debugger/target/testing/recording_host.h"

// The headless frame, with the status bar's texts kept.
class StatusFrame : public HeadlessFrame {
public:
    std::vector<std::string> left, right;
    void LeftStatus(std::string_view text) override { left.emplace_back(text); }
    void RightStatus(std::string_view text) override { right.emplace_back(text); }
};

class TargetLayerTest : public pod_test::PodTest {
protected:
    void SetUp() override
    {
        PodTest::SetUp();
        ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
        PodCallLog().clear();
        SetPodLibraryModule(&module);
        SetTargetHost(&host);
        set_target_services(&bridge);
        SetKernelServices({&layer, &frame, &views, &extensions});
        ResetKernel();
        ResetTargetLayer();
        // A DP256-like chip, as the simulated HCS12 is, run with planted
        // background opcodes; no erases on load.
        host.set("TARGET", "CHIP", "DP256");
        host.set("TARGET", "EXECMODE", "BGNDSTEP");
        host.set("OPTIONS", "ERASEFLASHONLOAD", "NO");
        host.set("OPTIONS", "ERASEEEPROMONLOAD", "NO");
        host.set("OPTIONS", "RESETONCONNECT", "NO");
    }
    void TearDown() override
    {
        ResetTargetLayer();
        ResetKernel();
        SetKernelServices({});
        set_target_services(nullptr);
        SetTargetHost(nullptr);
        SetPodLibraryModule(nullptr);
        PodTest::TearDown();
    }

    SimPodRack::Unit& add_pod(const PodPersonality& personality = pod_test::usb_personality())
    {
        SimPodRack::Unit& unit = rack->add_usb_pod(personality);
        reenumerate_all_port_types();
        return unit;
    }
    // A pod and a first connection to it.
    SimPodRack::Unit& connected_pod()
    {
        SimPodRack::Unit& unit = add_pod();
        EXPECT_EQ(ConnectTarget(), 1) << frame.output;
        return unit;
    }
    // The chip's memory as the CPU sees it (PPAGE as it stands).
    uint8_t chip_byte(SimPodRack::Unit& unit, uint16_t address) { return unit.target.bus().read8(address); }

    InProcessPodModule module;
    RecordingTargetHost host;
    PodTargetLayer layer;
    StatusFrame frame;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
};

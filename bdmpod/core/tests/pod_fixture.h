// The test bench of the pod library: the library linked into the test
// program, run in virtual time against simulated pods (USB kit pods in a
// rack, a parallel pod at register level), with a host that records its
// output and keeps its settings in memory. The library's folder is a
// scratch directory, so nothing is written beside the build's library.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/library.h"
#include "bdmpod/core/port_io.h"
#include "platform/clock.h"
#include "platform/usbkit.h"
#include "sim/pod/parallel_pod.h"
#include "sim/pod/usb_pod.h"
#include "tests/support/scratch_dir.h"

namespace pod_test {

// The host's side of the callbacks.
struct Host {
    std::vector<std::string> output;                 // each debug-output text as passed
    std::map<std::string, std::string> settings;     // "SECTION/KEY" -> value
    std::vector<std::string> reads;                  // "SECTION/KEY=default" of each read
    std::string read_answer_override;                // when set, every read answers it
    bool answer_override = false;

    // The output as one text, each piece without its prefix letter.
    std::string text() const;
    // Pieces whose text contains `part`.
    int count(const std::string& part) const;
};

Host& current_host();
THostCallbacks host_callbacks();

// A parallel pod at register level behind the library's port access.
struct ParallelRig : bdmpod::PortIo {
    ParallelRig(const PodPersonality& personality, uint32_t base = 0x378)
        : target(FlatMemory{}), core(target, personality), pod(core, base)
    {
    }
    uint8_t In(uint32_t port) override { return pod.in(port); }
    void Out(uint32_t port, uint8_t value) override { pod.out(port, value); }
    SimBdmTarget target;
    SimPodCore core;
    SimParallelPod pod;
};

class PodTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    SimPodRack::Unit& add_usb_pod(const PodPersonality& personality = {}, ChipVariant variant = ChipVariant::HCS12,
                                  uint16_t product = 1);
    // Installs the recording host.
    void install_host();
    // Opens USB port 1, resets the pod and brings the target into
    // background mode at its speed; the unit of the pod.
    SimPodRack::Unit& connect_usb(const PodPersonality& personality = {}, ChipVariant variant = ChipVariant::HCS12);
    // The same with a target of 64 KB plain RAM.
    SimPodRack::Unit& connect_usb_flat(const PodPersonality& personality = {});
    // A parallel pod at 0x378, its registers opened, the pod reset.
    ParallelRig& connect_parallel(const PodPersonality& personality, bool reset = true);

    VirtualClock clock{0, 0};
    test_support::ScratchDir dir{"bdmpod-test"};
    std::unique_ptr<SimPodRack> rack;
    std::unique_ptr<ParallelRig> parallel;
};

// Commands as hex texts ("E8 10 00"), for readable comparisons.
std::string hex(const std::vector<uint8_t>& bytes);
std::vector<std::string> hex(const std::vector<std::vector<uint8_t>>& commands);

// Personalities used across the tests.
PodPersonality usb_personality(uint8_t major = 5, uint8_t minor = 10, const std::string& model = "USB-HB-12 Rev C");
PodPersonality parallel_personality(uint8_t major, uint8_t minor);

}  // namespace pod_test

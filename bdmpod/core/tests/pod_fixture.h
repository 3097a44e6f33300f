// The test bench of the pod library: the library linked into the test
// program, run in virtual time against simulated pods (USB kit pods in a
// rack, a parallel pod at register level), with a host that records its
// output and keeps its settings in memory. The library's folder is a
// scratch directory, so nothing is written beside the build's library.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/library.h"
#include "bdmpod/core/port_io.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/usb_drivers.h"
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

// A pod behind the FTDI driver's calls with scripted answers.
class ScriptedFtdi : public bdmpod::FtdiDriver {
public:
    std::vector<std::vector<uint8_t>> written;
    std::deque<std::vector<uint8_t>> answers;
    std::deque<uint8_t> queue;
    bool lie_about_queue = false;  // reports a waiting byte that a read does not give

    int32_t PodCount() override { return 1; }
    bool Open(int32_t) override { return true; }
    void Close() override {}
    void ResetAndPurge() override { queue.clear(); }
    int32_t QueueCount() override { return lie_about_queue ? 1 : static_cast<int32_t>(queue.size()); }
    int32_t Read(uint8_t* data, int32_t n) override
    {
        if (lie_about_queue)
            return 0;
        int32_t moved = 0;
        while (moved < n && !queue.empty()) {
            data[moved++] = queue.front();
            queue.pop_front();
        }
        return moved;
    }
    bool Write(const uint8_t* data, int32_t n) override
    {
        written.emplace_back(data, data + n);
        if (!answers.empty()) {
            queue.insert(queue.end(), answers.front().begin(), answers.front().end());
            answers.pop_front();
        }
        return true;
    }
    int32_t LastStatus() override { return 0; }
    std::string SerialText(int32_t) override { return "FT0001"; }
    std::string DescriptionText(int32_t) override { return "USB BDM (FT)"; }
};

// A programmer-pod transport that offers nothing; tests override what they need.
struct ScriptedProgrammerBase : bdmpod::ProgrammerTransport {
    bool SerialPortPresent(int32_t) override { return false; }
    int32_t OpenSerial(int32_t) override { return 16; }
    int32_t OpenUsb(int32_t, int32_t) override { return 16; }
    void Close() override {}
    bool Transact(std::span<const uint8_t>, uint8_t, std::vector<uint8_t>&, int32_t) override { return false; }
    bool CheckIdentity() override { return false; }
    void ResetPod(int32_t) override {}
    bool VersionText(std::string&) override { return false; }
    int32_t Link() override { return 2; }
};

// Installs a fake driver or transport for the scope of a test: the port is
// closed and the fake removed before it goes.
template <class T>
class Install {
public:
    Install(T*& slot, T* fake) : slot_(slot) { slot_ = fake; }
    ~Install()
    {
        close_port();
        slot_ = nullptr;
    }
    Install(const Install&) = delete;
    Install& operator=(const Install&) = delete;

private:
    T*& slot_;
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

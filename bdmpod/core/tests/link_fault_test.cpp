// Faults on the programmer pods' serial and Ethernet links: a lost frame or
// packet, a bad CRC, a lost acknowledgement or answer, a pod in use (the
// refusal) and a pod that stays silent. The Ethernet link tries again as its
// rules say; whatever cannot be carried is reported as a failure, and the
// next command works again.
#include "bdmpod/core/host.h"
#include "bdmpod/core/port_registry.h"
#include "bdmpod/core/programmer_pod.h"
#include "bdmpod/core/tests/pod_fixture.h"

namespace pod_test {
namespace {

PodPersonality fault_test_programmer_pod()
{
    PodPersonality p;
    p.link = PodLink::Programmer;
    p.major = 6;
    p.minor = 30;
    p.model = "0 Programmer Pod";
    return p;
}

class LinkFaults : public PodTest {
protected:
    void TearDown() override
    {
        bdmpod::SetPromptHook(nullptr);
        PodTest::TearDown();
    }

    SimPodRack::Unit& connect_serial()
    {
        SimPodRack::Unit& unit = rack->add_serial_pod(fault_test_programmer_pod(), SimPodRack::flat(), 1);
        connect(BDMPOD_KIND_SERIAL);
        return unit;
    }

    SimPodRack::Unit& connect_ethernet()
    {
        SimPodRack::Unit& unit = rack->add_network_pod(fault_test_programmer_pod(), SimPodRack::flat(), "10.11.12.50");
        bdmpod::AddUserIpAddress("10.11.12.50");
        connect(BDMPOD_KIND_ETHERNET_A);
        return unit;
    }

    void connect(uint32_t kind)
    {
        ASSERT_EQ(reenumerate_all_port_types(), 1);
        ASSERT_EQ(open_port(kind, 1), 1);
        reset_cable();
        ASSERT_EQ(force_background_mode(), 1);
        ASSERT_EQ(check_cable_error(), 0);
    }

    // After a failure the link status holds it until the pod is reset and
    // the target brought into background mode again.
    void recover()
    {
        reset_cable();
        ASSERT_EQ(force_background_mode(), 1);
        ASSERT_EQ(check_cable_error(), 0);
    }

    // A byte written and read back: true when the link carried both.
    bool carries(SimPodRack::Unit& unit, uint8_t value)
    {
        write_data_byte(0x1000, value);
        bool ok = check_cable_error() == 0 && read_data_byte(0x1000) == value && check_cable_error() == 0;
        return ok && unit.target.bus().read8(0x1000) == value;
    }
};

TEST_F(LinkFaults, SerialFaultsFailTheCommandAfterTheTimeOutAndTheLinkRecovers)
{
    SimPodRack::Unit& unit = connect_serial();
    struct Row {
        ProgrammerFault fault;
        uint64_t bad_frames;
    };
    const Row rows[] = {{ProgrammerFault::LoseCommand, 0}, {ProgrammerFault::BadCrc, 1}, {ProgrammerFault::LoseAnswer, 0}};
    uint8_t value = 0x40;
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        ASSERT_TRUE(carries(unit, ++value));
        uint64_t bad = unit.programmer->bad_frames;
        unit.programmer->inject({row.fault, 0, 1});
        int64_t start = clock.peek();
        read_data_byte(0x1000);
        EXPECT_NE(check_cable_error(), 0);
        // The answer was awaited for the command's time-out.
        EXPECT_GE(clock.peek() - start, 1'000'000);
        EXPECT_EQ(unit.programmer->bad_frames - bad, row.bad_frames);
        EXPECT_NE(check_cable_error(), 0);  // until the host recovers the link
        recover();
        EXPECT_TRUE(carries(unit, ++value));
    }
}

TEST_F(LinkFaults, EthernetTriesAgainAfterALostPacketOrAcknowledgement)
{
    SimPodRack::Unit& unit = connect_ethernet();
    SimProgrammerPod& pod = *unit.programmer;
    struct Row {
        ProgrammerFault fault;
        uint64_t repeats;  // packets answered again from the first answer
    };
    const Row rows[] = {{ProgrammerFault::LoseCommand, 0}, {ProgrammerFault::LoseAck, 1}};
    uint8_t value = 0x10;
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        ASSERT_TRUE(carries(unit, ++value));
        uint64_t packets = pod.packets, repeats = pod.repeats;
        pod.inject({row.fault, 0, 1});
        ++value;
        write_data_byte(0x1000, value);
        EXPECT_EQ(check_cable_error(), 0);
        EXPECT_EQ(pod.packets - packets, 2u);  // the packet and its second try
        EXPECT_EQ(pod.repeats - repeats, row.repeats);
        EXPECT_EQ(unit.target.bus().read8(0x1000), value);
        EXPECT_TRUE(carries(unit, ++value));
    }
}

TEST_F(LinkFaults, EthernetLostAnswerOrSilentPodReportFailure)
{
    SimPodRack::Unit& unit = connect_ethernet();
    SimProgrammerPod& pod = *unit.programmer;
    ASSERT_TRUE(carries(unit, 1));

    // A lost data answer ends the exchange: no further try.
    uint64_t packets = pod.packets;
    pod.inject({ProgrammerFault::LoseAnswer, 0, 1});
    read_data_byte(0x1000);
    EXPECT_NE(check_cable_error(), 0);
    EXPECT_EQ(pod.packets - packets, 1u);
    recover();
    ASSERT_TRUE(carries(unit, 2));

    // A pod that answers nothing: five attempts of the exchange, each of
    // five tries of the packet with 250 ms for its acknowledgement.
    packets = pod.packets;
    pod.inject({ProgrammerFault::LoseCommand, 0, -1});
    int64_t start = clock.peek();
    read_data_byte(0x1000);
    EXPECT_NE(check_cable_error(), 0);
    EXPECT_EQ(pod.packets - packets, 25u);
    EXPECT_GE(clock.peek() - start, 25 * 250'000);
}

TEST_F(LinkFaults, EthernetRefusalAsksWhetherToTakeThePodOver)
{
    SimPodRack::Unit& unit = connect_ethernet();
    SimProgrammerPod& pod = *unit.programmer;
    for (int32_t answer : {bdmpod::kAnswerNo, bdmpod::kAnswerYes}) {
        SCOPED_TRACE(answer);
        std::vector<std::string> asked;
        bdmpod::SetPromptHook([&](std::string_view text, int32_t, int32_t) {
            asked.emplace_back(text);
            return answer;
        });
        pod.in_use = true;
        uint64_t packets = pod.packets;
        write_data_byte(0x1000, 0x77 + answer);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], bdmpod::kPodInUseQuestion);
        if (answer == bdmpod::kAnswerNo) {
            // No: the refused packet was the only one sent.
            EXPECT_NE(check_cable_error(), 0);
            EXPECT_EQ(pod.packets - packets, 1u);
            EXPECT_TRUE(pod.in_use);
            pod.in_use = false;  // the other user lets it go
            recover();
        } else {
            // Yes: the packet again as a take-over, which the pod carries out.
            EXPECT_EQ(check_cable_error(), 0);
            EXPECT_EQ(pod.packets - packets, 2u);
            EXPECT_FALSE(pod.in_use);
            EXPECT_EQ(unit.target.bus().read8(0x1000), 0x77 + answer);
        }
    }
}

}  // namespace
}  // namespace pod_test

// The pod link framing: the parallel handshake with its nibbles and wait
// budget, the USB packets and acknowledge, the programmer-pod answers, the
// PCI card's register shadows, and the sticky failed link.
#include <deque>

#include "bdmpod/core/errors.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/tests/pod_fixture.h"
#include "bdmpod/core/usb_drivers.h"
#include "bdmpod/core/usb_port.h"

namespace pod_test {
namespace {

using namespace bdmpod;

TEST(NibbleDecode, TableRowsAndTheSimulatedPodsEncoding)
{
    EXPECT_EQ(NibbleDecodeTable[0x00], 0xC0);
    EXPECT_EQ(NibbleDecodeTable[0x01], 0xC4);
    EXPECT_EQ(NibbleDecodeTable[0xFF], 0x3F);
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        EXPECT_FALSE(seen[NibbleDecodeTable[i]]) << "entry " << i << " repeats a byte";
        seen[NibbleDecodeTable[i]] = true;
    }
    for (int v = 0; v < 256; ++v) {
        uint8_t first, second;
        SimParallelPod::encode(static_cast<uint8_t>(v), first, second);
        EXPECT_EQ(first & 0x0F, 0);
        EXPECT_EQ(NibbleDecodeTable[first | second >> 4], v);
    }
}

class LinkTest : public PodTest {};

TEST_F(LinkTest, TheWaitBudgetIsQuickPollsThenTenMicrosecondStepsThenQuickPolls)
{
    ResetLink();
    int64_t start = clock.peek();
    int steps = 0, quick_first = 0;
    bool slow = false;
    while (LinkStatus != 0) {
        int64_t before = clock.peek();
        WaitStep();
        ++steps;
        if (clock.peek() != before)
            slow = true;
        else if (!slow)
            ++quick_first;
    }
    EXPECT_EQ(quick_first, 16383);  // down to 0xC000
    EXPECT_NEAR(clock.peek() - start, 49'150, 100);
    EXPECT_EQ(steps, 21300);
}

TEST_F(LinkTest, AParallelPodThatNeverAcknowledgesFailsTheLinkUntilTheNextOpen)
{
    ParallelRig& rig = connect_parallel(parallel_personality(3, 20));
    ASSERT_EQ(check_cable_error(), 0);
    rig.pod.never_acknowledges = true;
    int64_t start = clock.peek();
    EXPECT_EQ(read_data_byte(0x1000), 0);
    EXPECT_EQ(check_cable_error(), 1);
    // The whole budget of one handshake step has passed.
    EXPECT_GT(clock.peek() - start, 49'000);
    EXPECT_LT(clock.peek() - start, 200'000);
    // Every later command fails at once, with no traffic.
    uint64_t commands = rig.core.commands;
    int64_t now = clock.peek();
    EXPECT_EQ(read_data_word(0x1000), 0);
    int32_t pc = 5;
    uint16_t sp = 0, x = 0, y = 0, ccr = 0;
    uint8_t a = 0, b = 0;
    get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    EXPECT_EQ(pc, 5);  // the host's variables stay as they were
    EXPECT_EQ(rig.core.commands, commands);
    EXPECT_LT(clock.peek() - now, 100);
    EXPECT_EQ(check_cable_error(), 1);
    // A new open of the registers makes the link good again.
    rig.pod.never_acknowledges = false;
    init_port_address(0x378);
    EXPECT_EQ(check_cable_error(), 0);
}

TEST_F(LinkTest, ASlowParallelAnswerOutlastsTheBudgetWithinItsTimeLimit)
{
    PodPersonality p = parallel_personality(3, 20);
    p.measures = false;
    ParallelRig& rig = connect_parallel(p);
    ASSERT_EQ(force_background_mode(), 1);
    std::vector<uint8_t> buffer(64);
    // The block command (sent with the long time-out, 3000 ms) after the
    // status, READ_X and WRITE_X answers 2000 ms late.
    rig.core.inject({PodFault::Delay, 3, 1, 2'000'000});
    int64_t start = clock.peek();
    get_data_byte_block(0x2000, 64, buffer.data());
    EXPECT_EQ(check_cable_error(), 0);
    EXPECT_GT(clock.peek() - start, 2'000'000);
    // A plain command waits 1250 ms: a 2000 ms answer fails it.
    rig.core.inject({PodFault::Delay, 0, 1, 2'000'000});
    start = clock.peek();
    read_data_byte(0x2000);
    EXPECT_EQ(check_cable_error(), 1);
    EXPECT_GT(clock.peek() - start, 1'250'000);
    EXPECT_LT(clock.peek() - start, 1'400'000);
}

TEST_F(LinkTest, UsbAnswersThatFailTheLink)
{
    struct Case {
        const char* name;
        PodFault fault;
        int64_t param;
    };
    const Case cases[] = {
        {"acknowledge 0xEF", PodFault::BadAck, 0},
        {"no answer", PodFault::Silence, 0},
        {"one answer byte missing", PodFault::ShortAnswer, 1},
        // Past the time-out and the one more try after the resync request.
        {"answer after the time-out", PodFault::Delay, 5'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rack = std::make_unique<SimPodRack>();
        SimPodRack::Unit& unit = connect_usb_flat();
        unit.target.bus().write8(0x1000, 0x77);
        EXPECT_EQ(read_data_byte(0x1000), 0x77);
        unit.core.inject({c.fault, 0, 1, c.param});
        EXPECT_EQ(read_data_byte(0x1000), 0);
        EXPECT_EQ(check_cable_error(), 1);
        // The pod answers again, but the link stays failed until a reset.
        EXPECT_EQ(read_data_byte(0x1000), 0);
        reset_cable();
        EXPECT_EQ(check_cable_error(), 0);
        EXPECT_EQ(read_data_byte(0x1000), 0x77);
        close_port();
    }
}

TEST_F(LinkTest, AUsbPacketIsFramedAndOnlyAFreshAcknowledgePasses)
{
    ScriptedFtdi ftdi;
    Install<FtdiDriver> installed(InstalledFtdi, &ftdi);
    ASSERT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    ftdi.answers.push_back({0xEE, 0x12, 0x34});
    EXPECT_EQ(read_data_word(0x1000), 0x1234);
    ASSERT_EQ(ftdi.written.size(), 1u);
    EXPECT_EQ(hex(ftdi.written[0]), "AA 55 00 03 E8 10 00");
    // The driver says a byte waits but gives none: the 0xEE left in the reply
    // area from the last answer must not pass as this command's acknowledge.
    ftdi.answers.push_back({0xEE});
    ftdi.lie_about_queue = true;
    write_data_byte(0x1000, 1);
    EXPECT_EQ(check_cable_error(), 1);
}

// A programmer pod's command transaction with a scripted answer.
class ScriptedProgrammer : public ScriptedProgrammerBase {
public:
    std::vector<uint8_t> answer;
    std::vector<uint8_t> stream;
    uint8_t address = 0;
    int32_t timeout = 0;
    bool Transact(std::span<const uint8_t> s, uint8_t a, std::vector<uint8_t>& out, int32_t t) override
    {
        stream.assign(s.begin(), s.end());
        address = a;
        timeout = t;
        out = answer;
        return true;
    }
};

TEST_F(LinkTest, AProgrammerPodAnswerEndsWithTheAcknowledge)
{
    ScriptedProgrammer programmer;
    Install<ProgrammerTransport> installed(InstalledProgrammer, &programmer);
    LinkProtocol = LINK_PROGRAMMER;
    ResetLink();
    programmer.answer = {0x12, 0x34, 0xEE};
    QueueByte(0xE8);
    QueueByte(0x10);
    SendLast(0x00);
    EXPECT_EQ(hex(programmer.stream), "E8 10 00");
    EXPECT_EQ(programmer.address, 0x16);
    EXPECT_EQ(programmer.timeout, 1250 + 225);
    ReadAnswerWord();
    EXPECT_EQ(LastAnswer, 0x1234u);
    EXPECT_NE(LinkStatus, 0);
    ReadAnswerWord();  // the acknowledge is no answer byte
    EXPECT_EQ(LinkStatus, 0);
    EXPECT_THROW(CheckLink(), CommandException);
    // An answer that does not end with the acknowledge fails.
    ResetLink();
    programmer.answer = {0x12, 0x34};
    SendLast(0x90);
    EXPECT_EQ(LinkStatus, 0);
    EXPECT_EQ(ProgrammerStreamCount(), 1);
}

TEST_F(LinkTest, ThePciCardsRegistersThroughTheirShadows)
{
    struct Card : PortIo {
        uint8_t status = 0x0F;
        std::vector<std::pair<uint32_t, uint8_t>> writes;
        uint8_t In(uint32_t) override { return status; }
        void Out(uint32_t port, uint8_t value) override { writes.emplace_back(port, value); }
    } card;
    Install<PortIo> installed(PciPortIo, &card);
    PortKind = PORT_PCI;
    LinkProtocol = LINK_PARALLEL;
    PortRegisters[0] = 0x1000;
    PortRegisters[1] = 0x1001;
    PortRegisters[2] = 0x1002;
    EXPECT_EQ(ReadPodPort(0x1002), 0xFF);  // no write yet
    EXPECT_EQ(ReadPodPort(0x1000), 0xFF);
    EXPECT_EQ(ReadPodPort(0x1001), 0x8F);  // the status line is inverted in bit 7
    WritePodPort(0x1002, 0x07);
    WritePodPort(0x1000, 0x5A);
    EXPECT_EQ(ReadPodPort(0x1002), 0x07);
    EXPECT_EQ(ReadPodPort(0x1000), 0x5A);
    // Only the data register reaches the card; ports up to 0x40 are no ports.
    EXPECT_EQ(card.writes, (std::vector<std::pair<uint32_t, uint8_t>>{{0x1000, 0x5A}}));
    EXPECT_EQ(ReadPodPort(0x40), 0);
}

}  // namespace
}  // namespace pod_test

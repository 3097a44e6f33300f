// The programmer pods' command protocol and its serial and Ethernet
// transports: frames and CRC, long answers and the answer buffer's bound,
// durations, the identity check, serial timing, the registry's IP list, the
// discovery and the block numbers.
#include <deque>

#include "bdmpod/core/ethernet.h"
#include "bdmpod/core/port_registry.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/programmer_pod.h"
#include "bdmpod/core/serial_port.h"
#include "bdmpod/core/tests/pod_fixture.h"

namespace pod_test {
namespace {

using namespace bdmpod;

// COM1 with a scripted pod: each frame written brings the next answer;
// nothing waits before the first byte of a frame is written.
class ScriptedSerial : public SerialDevice, public SerialDeviceSource {
public:
    std::deque<std::vector<uint8_t>> answers;
    std::vector<uint8_t> written;
    int writes = 0;  // write calls

    bool configure(const SerialSettings&) override { return true; }
    bool write(std::span<const uint8_t> bytes) override
    {
        if (written.empty() && !answers.empty()) {
            queue_.insert(queue_.end(), answers.front().begin(), answers.front().end());
            answers.pop_front();
        }
        written.insert(written.end(), bytes.begin(), bytes.end());
        ++writes;
        return true;
    }
    std::optional<uint8_t> read(int64_t timeout_micros) override
    {
        if (queue_.empty()) {
            clock_now().wait_micros(timeout_micros);
            return std::nullopt;
        }
        uint8_t b = queue_.front();
        queue_.pop_front();
        return b;
    }
    size_t waiting() override { return queue_.size(); }
    void flush_input() override { queue_.clear(); }
    void flush_output() override {}
    bool drain(int64_t) override { return true; }
    bool set_rts(bool) override { return true; }
    bool set_dtr(bool) override { return true; }
    bool offers(int com) override { return com == 1; }
    std::shared_ptr<SerialDevice> open(int) override
    {
        return std::shared_ptr<SerialDevice>(this, [](SerialDevice*) {});
    }
    // Ready for the next command.
    void next()
    {
        written.clear();
        writes = 0;
    }

private:
    std::deque<uint8_t> queue_;
};

PodPersonality programmer_pod()
{
    PodPersonality p;
    p.link = PodLink::Programmer;
    p.major = 6;
    p.minor = 30;
    return p;
}

TEST(ProgrammerFrames, ShortAndLongFramesAndTheirCrc)
{
    std::vector<uint8_t> c240(240, 0x11), c241(241, 0x11);
    std::vector<uint8_t> f = SerialFrame(c240, 2);
    ASSERT_EQ(f.size(), 242u);
    EXPECT_EQ(f[0], 242);
    EXPECT_EQ(f[1], 2);
    f = SerialFrame(c241, 2);
    ASSERT_EQ(f.size(), 241u + 4);
    EXPECT_EQ(hex({f[0], f[1], f[2], f[3]}), "00 00 F5 02");
    std::vector<uint8_t> zeros(17, 0);
    EXPECT_EQ(SerialFrameCrc(zeros, 0), 0);
    // CRC-8 (polynomial 0x07) over the address byte and the command.
    const uint8_t check[] = {'2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(SerialFrameCrc(check, '1'), 0xF4);
}

TEST(ProgrammerFrames, Durations)
{
    const std::pair<uint32_t, const char*> rows[] = {
        {90061, "01d01h"}, {3660, "01h01m"}, {864000, "01w03d"}, {0, "00h00m"}, {7 * 86400 + 3600, "07d01h"},
        {8 * 86400, "01w01d"}};
    for (auto [seconds, text] : rows)
        EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

TEST(SerialTiming, DivisorsOf115200)
{
    const std::pair<int32_t, int32_t> rows[] = {{115200, 1}, {57600, 2}, {100000, 1}, {230400, 1}, {38400, 3}};
    for (auto [baud, divisor] : rows)
        EXPECT_EQ(SerialDivisor(baud), divisor) << baud;
}

class ProgrammerTest : public PodTest {
protected:
    void SetUp() override
    {
        PodTest::SetUp();
        serial_add_source(&serial);
    }
    void TearDown() override
    {
        CloseProgrammerPod();
        serial_remove_source(&serial);
        PodTest::TearDown();
    }
    ScriptedSerial serial;
};

TEST_F(ProgrammerTest, SerialAnswersTheirLengthsAndTheAnswerBuffersBound)
{
    ASSERT_EQ(OpenSerialPod(1), 0);
    // A length byte of 0 and 0x01 0x00: 256 answer bytes.
    std::vector<uint8_t> answer = {0, 1, 0};
    for (int i = 0; i < 256; ++i)
        answer.push_back(static_cast<uint8_t>(i));
    serial.answers.push_back(answer);
    const uint8_t command[] = {29};
    ASSERT_TRUE(PodTransact(command, 1));
    ASSERT_EQ(bdmpod::PodAnswer.size(), 256u);
    EXPECT_EQ(bdmpod::PodAnswer[255], 255);
    // The frame sent: length, address, command, CRC.
    EXPECT_EQ(hex(serial.written), hex({3, 1, 29, SerialFrameCrc(command, 1)}));

    // A length beyond the 8192-byte answer buffer is refused; the port
    // stays open with its buffers emptied.
    serial.next();
    serial.answers.push_back({0, 0x20, 0x01, 1, 2, 3});
    EXPECT_FALSE(PodTransact(command, 1));
    EXPECT_TRUE(bdmpod::PodAnswer.empty());
    EXPECT_EQ(serial.waiting(), 0u);
    EXPECT_TRUE(SerialPortIsOpen());

    // A silent pod: 55 ticks of 55 ms at most, then status 1234.
    serial.next();
    int64_t start = clock.peek();
    uint8_t c = 0;
    EXPECT_FALSE(SerialGetChar(c, 55));
    EXPECT_LE(clock.peek() - start, 3'025'000);
    EXPECT_GE(clock.peek() - start, 3'000'000);
    EXPECT_EQ(SerialStatus(), kSerialTimeout);

    // The identity must begin with the maker's name.
    for (auto [text, ok] : {std::pair{"Orlen,0,Pod", true}, std::pair{"Orlex,0,Pod", false}}) {
        serial.next();
        std::vector<uint8_t> id = {static_cast<uint8_t>(std::string(text).size())};
        id.insert(id.end(), text, text + std::string(text).size());
        serial.answers.push_back(id);
        EXPECT_EQ(CheckPodIdentity(), ok) << text;
    }
}

// A frame leaves in one write, CRC included: the pod ends a frame at a
// silence, so no gap of the host's scheduling may fall inside one.
TEST_F(ProgrammerTest, AFrameLeavesInOneWrite)
{
    ASSERT_EQ(OpenSerialPod(1), 0);
    std::vector<uint8_t> command = {4};
    for (int i = 0; i < 300; ++i)
        command.push_back(static_cast<uint8_t>(i));
    serial.answers.push_back({2, 1, 1});
    ASSERT_TRUE(PodTransact(command, 1));
    EXPECT_EQ(serial.writes, 1);
    std::vector<uint8_t> frame = SerialFrame(command, 1);
    frame.push_back(SerialFrameCrc(command, 1));
    EXPECT_EQ(hex(serial.written), hex(frame));
}

TEST_F(ProgrammerTest, AnUnopenablePortGives16)
{
    EXPECT_EQ(OpenSerialPod(7), 16);
    EXPECT_EQ(open_port(BDMPOD_KIND_SERIAL, 7), 0);
}

TEST_F(ProgrammerTest, ANetworkPodMustIdentifyItself)
{
    SimPodRack::Unit& unit = rack->add_network_pod(programmer_pod(), SimPodRack::flat(), "10.11.12.50");
    EXPECT_EQ(OpenEthernetPod(""), 11);
    EXPECT_EQ(OpenEthernetPod("10.11.12.50"), 0);
    unit.programmer->identity_text = "Someone else,0,Pod";
    EXPECT_EQ(OpenEthernetPod("10.11.12.50"), 11);
}

TEST_F(ProgrammerTest, RegistryIpsAreKeptWithoutGaps)
{
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1"})
        AddUserIpAddress(ip);
    ASSERT_EQ(CountUserIpAddresses(), 3);
    RemoveUserIpAddress("10.0.0.2");
    ASSERT_EQ(CountUserIpAddresses(), 2);
    EXPECT_EQ(ReadUserIpAddress(1), "10.0.0.1");
    EXPECT_EQ(ReadUserIpAddress(2), "10.0.0.3");
    EXPECT_EQ(ReadUserIpAddress(3), "");
}

TEST_F(ProgrammerTest, DiscoveryFillsTheListsAndUserIpsJoinBoth)
{
    ::setenv("VT_POD_DISCOVERY", "255.255.255.255", 1);
    SimPodRack::Unit& programmer = rack->add_network_pod(programmer_pod(), SimPodRack::flat(), "10.11.12.50");
    programmer.programmer->description = "Bench A";
    rack->add_network_pod(programmer_pod(), SimPodRack::flat(), "10.11.12.40", 2);
    // A pod that only acknowledges the discovery is in no list.
    SimPodRack::Unit& mute = rack->add_network_pod(programmer_pod(), SimPodRack::flat(), "10.11.12.60");
    mute.programmer->acknowledge_discovery_only = true;
    AddUserIpAddress("10.11.12.50");
    AddUserIpAddress("10.11.12.99");
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ::unsetenv("VT_POD_DISCOVERY");

    ASSERT_EQ(DiscoveryCount(), 3);
    bool mute_listed = false;
    for (int32_t i = 0; i < DiscoveryCount(); ++i)
        if (DiscoveryTable[static_cast<size_t>(i)].ip == "10.11.12.60") {
            mute_listed = true;
            EXPECT_EQ(DiscoveryTable[static_cast<size_t>(i)].type, 255);
        }
    EXPECT_TRUE(mute_listed);
    // List A: the programmer pod found, then the user's other address;
    // list B: the trace pod, then both user addresses.
    ASSERT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_ETHERNET_A), 2);
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_ETHERNET_A, 1), "10.11.12.50  :  Bench A");
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_ETHERNET_A, 2), "10.11.12.99  :  User Specified");
    ASSERT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_ETHERNET_B), 3);
    EXPECT_EQ(std::string(get_port_descriptor(BDMPOD_KIND_ETHERNET_B, 1)).rfind("10.11.12.40  :  ", 0), 0u);
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_ETHERNET_B, 2), "10.11.12.50  :  User Specified");
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_ETHERNET_B, 3), "10.11.12.99  :  User Specified");
    EXPECT_EQ(PortUserFlag[62], 1);
    EXPECT_EQ(PortUserFlag[61], 0);
}

// The enumeration sends a discovery request only when network pods are asked
// for, and only to the address configured for it.
TEST_F(ProgrammerTest, TheDiscoveryGoesOnlyWhereNetworkPodsAreAskedFor)
{
    struct Case {
        const char* name;
        const char* environment;  // VT_POD_DISCOVERY, nullptr for unset
        const char* port;         // the settings' port
        const char* ip;           // the settings' pod address
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"a parallel port in the settings", nullptr, "1", "", {}},
        {"a network pod with no address", nullptr, "61", "", {"255.255.255.255:8738"}},
        {"a USB pod in the settings", nullptr, "21", "10.11.12.50", {}},
        {"a network pod at an address", nullptr, "121", "10.11.12.50", {"10.11.12.50:8738"}},
        {"the address named outright", "127.0.0.9", "1", "", {"127.0.0.9:8738"}},
        {"discovery off", "off", "61", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.environment)
            ::setenv("VT_POD_DISCOVERY", c.environment, 1);
        else
            ::unsetenv("VT_POD_DISCOVERY");
        current_host().settings["STARTUP/PORT"] = c.port;
        if (*c.ip != '\0')
            current_host().settings["PORT/IP"] = c.ip;
        install_host();
        size_t before = network.sent_to().size();
        ASSERT_EQ(reenumerate_all_port_types(), 1);
        get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM);
        std::vector<std::string> sent(network.sent_to().begin() + static_cast<std::ptrdiff_t>(before),
                                      network.sent_to().end());
        EXPECT_EQ(sent, c.sent);
    }
    ::setenv("VT_POD_DISCOVERY", "off", 1);
}

TEST_F(ProgrammerTest, BlockNumbersAdvanceAfterExchangesOnly)
{
    SimPodRack::Unit& unit = rack->add_network_pod(programmer_pod(), SimPodRack::flat(), "10.11.12.50");
    ASSERT_EQ(OpenEthernetPod("10.11.12.50"), 0);
    SetEthernetBlockNumber(65533);
    const uint8_t version[] = {29};
    ASSERT_TRUE(PodTransact(version, 1));
    EXPECT_EQ(EthernetBlockNumber(), 65534);
    // A command sent without awaiting its answer leaves the number.
    const uint8_t status[] = {5, 0};
    ASSERT_TRUE(PodSend(status, 2));
    EXPECT_EQ(EthernetBlockNumber(), 65534);
    uint64_t repeats = unit.programmer->repeats;
    ASSERT_TRUE(PodTransact(version, 1));
    EXPECT_EQ(EthernetBlockNumber(), 1);  // after 65534
    // The pod saw the same block again and answered it from its first answer.
    EXPECT_EQ(unit.programmer->repeats - repeats, 1u);

    // A data answer of only its 6-byte header is an answer of those 6 bytes.
    unit.programmer->description.clear();
    const uint8_t description[] = {47};
    ASSERT_TRUE(PodTransact(description, 1));
    ASSERT_EQ(bdmpod::PodAnswer.size(), 6u);
    EXPECT_EQ(bdmpod::PodAnswer[1], 3);   // the data kind
    EXPECT_EQ(bdmpod::PodAnswer[5], 47);  // the command
}

}  // namespace
}  // namespace pod_test

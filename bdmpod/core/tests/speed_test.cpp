// Communication speed: codes and frequencies, the measurement answers, the
// bitmap search and its choice of code, the re-synchronisation after a
// clock change, the connect-time search and its host lines.
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_reset.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/tests/pod_fixture.h"
#include "bdmpod/core/usb_port.h"

namespace pod_test {
namespace {

using namespace bdmpod;

class SpeedTest : public PodTest {
protected:
    // A USB kit pod that does not measure, so the search decides the code.
    SimPodRack::Unit& plain_pod(std::pair<uint16_t, uint16_t> window)
    {
        PodPersonality p = usb_personality();
        p.measures = false;
        SimPodRack::Unit& unit = add_usb_pod(p);
        unit.core.window = window;
        EXPECT_EQ(reenumerate_all_port_types(), 1);
        EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 1);
        EXPECT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
        reset_cable();
        return unit;
    }

    // The codes of the sync commands the pod received ([07 18 c c ...]).
    static std::vector<int> synced_codes(const SimPodCore& core, uint8_t second = 0x18)
    {
        std::vector<int> codes;
        for (const auto& c : core.log)
            if (c.size() >= 4 && c[0] == 0x07 && c[1] == second)
                codes.push_back(c[2] << 8 | c[3]);
        return codes;
    }
};

TEST_F(SpeedTest, CodesAndFrequenciesByPodClock)
{
    struct Case {
        bool kit;  // a USB kit pod (120 MHz) or a parallel pod (100 MHz)
        int32_t frequency;
        int32_t code;
    };
    const Case cases[] = {
        {false, 25'000'000, 3}, {true, 8'000'000, 14}, {true, 40'000'000, 2},
        // No division by zero or negative codes from frequencies above the
        // pod's clock, at zero or below, and no code beyond 16 bits.
        {false, 200'000'000, 0}, {true, 2'000'000'000, 0}, {false, 0, 2}, {false, -5, 2}, {true, 1, 65535},
    };
    for (const Case& c : cases) {
        LinkProtocol = c.kit ? LINK_USB : LINK_PARALLEL;
        UsbDriverKind = c.kit ? USB_KIT : USB_NONE;
        int32_t delay = -1, khz = -1;
        EXPECT_EQ(SpeedCodeFromFrequency(c.frequency, &delay, &khz), c.code) << c.frequency;
        EXPECT_GE(delay, 0);
        EXPECT_GE(khz, 0);
    }
    UsbDriverKind = USB_KIT;
    LinkProtocol = LINK_USB;
    EXPECT_EQ(FrequencyFromCode(9), 12'000'000);
    LinkProtocol = LINK_PARALLEL;
    EXPECT_EQ(FrequencyFromCode(9), 10'000'000);
    EXPECT_EQ(FrequencyFromCode(-1), 0);
    // The "unknown" code -1 preset as a code divides by 65536, not by 0.
    preset_communication_speed(-1);
    ComputeSpeedParams();
    EXPECT_EQ(BdmClockKhz, 1);
    EXPECT_EQ(read_communication_speed(), -1);  // 0xFFFF read back as a 16-bit code
}

TEST_F(SpeedTest, MeasurementAnswersOfOldAndNewFirmware)
{
    ScriptedFtdi ftdi;
    Install<FtdiDriver> installed(InstalledFtdi, &ftdi);
    ASSERT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    struct Case {
        uint8_t major, minor;
        std::vector<uint8_t> answer;
        int32_t frequency;
    };
    const Case cases[] = {
        // (A div (E - B)) x 127.5 with A = 62745098, E - B = 1000.
        {5, 10, {0xEE, 0x03, 0xBD, 0x6A, 0x0A, 0x10, 0x00, 0x13, 0xE8, 0x00, 0x00}, 7'999'987},
        // Bit 15 of the fifth word adds 65536 to E, bits 14-8 multiples of 65536.
        {3, 30, {0xEE, 0x7F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x80, 0x00}, 4'176'772},
        {3, 30, {0xEE, 0x7F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x00}, 4'176'772},
        // A fifth word of 0xFFFF: no measurement.
        {5, 10, {0xEE, 0x03, 0xBD, 0x6A, 0x0A, 0x10, 0x00, 0x13, 0xE8, 0xFF, 0xFF}, 0},
        // Older firmware: one word w, (8,000,000 div (w x 5)) x 127.5.
        {3, 20, {0xEE, 0x00, 0x19}, 8'160'000},
        // A result outside 10 kHz to 66 MHz counts as none.
        {3, 20, {0xEE, 0x00, 0x00}, 0},
    };
    for (const Case& c : cases) {
        PodMajor = c.major;
        PodMinor = c.minor;
        ftdi.answers = {c.answer};
        ftdi.written.clear();
        EXPECT_EQ(DetermineFrequency(10), c.frequency) << int(c.major) << "." << int(c.minor);
        EXPECT_EQ(FrequencyValid, c.frequency != 0 ? 1 : 0);
        ASSERT_EQ(ftdi.written.size(), 1u);
        EXPECT_EQ(hex(ftdi.written[0]), "AA 55 00 04 07 01 68 2A");
    }
}

TEST_F(SpeedTest, SyncAcceptsAStatusWithEnableSetAndItsLowBitsClear)
{
    ScriptedFtdi ftdi;
    Install<FtdiDriver> installed(InstalledFtdi, &ftdi);
    ASSERT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    PodMajor = 5;
    SpeedCode = 14;
    struct Case {
        uint8_t status;
        bool in_step;
    };
    const Case cases[] = {{0x82, true}, {0xC0, true}, {0x80, true}, {0x84, false}, {0x81, false},
                          {0x40, false}, {0xA0, false}, {0x88, false}};
    for (const Case& c : cases) {
        ftdi.answers = {{0xEE, 0x00, c.status}};
        EXPECT_EQ(SyncAtSpeed(), c.in_step) << std::hex << int(c.status);
    }
}

TEST_F(SpeedTest, TheSearchTakesTheMiddleOfTheLongestRun)
{
    struct Case {
        uint16_t low, high;
        uint16_t code;
    };
    // Codes 30 to 40 work. Without skips (a range of 20 or less) the run is
    // 30..40; over 0..96 the skip gives 41 the result of 40.
    const Case cases[] = {{25, 45, 35}, {0, 96, 36}, {0, 20, 0}};
    for (const Case& c : cases) {
        rack = std::make_unique<SimPodRack>();
        plain_pod({30, 40});
        uint8_t found = find_speed(c.low, c.high, 0);
        EXPECT_EQ(found, c.code != 0 ? 1 : 0) << c.low << ".." << c.high;
        if (found) {
            EXPECT_EQ(read_communication_speed(), c.code) << c.low << ".." << c.high;
        }
        EXPECT_EQ(check_cable_error(), 0);
    }
}

TEST_F(SpeedTest, TheSearchTestsCodesWithGrowingSkips)
{
    SimPodRack::Unit& unit = plain_pod({30, 40});
    unit.core.keep_log = true;
    ASSERT_EQ(find_speed(0, 96, 0), 1);
    std::vector<int> expected;
    for (int c = 0; c <= 20; ++c)
        expected.push_back(c);
    for (int c = 22; c <= 50; c += 2)
        expected.push_back(c);
    for (int c = 54; c <= 96; c += 4)
        expected.push_back(c);
    expected.push_back(36);  // the chosen code, confirmed
    EXPECT_EQ(synced_codes(unit.core), expected);
}

TEST_F(SpeedTest, RangesBeyondTheBitmapAreRefused)
{
    SimPodRack::Unit& unit = plain_pod({30, 40});
    unit.core.keep_log = true;
    EXPECT_EQ(find_speed(0, 16000, 0), 0);
    EXPECT_EQ(find_speed(0, 65535, 0), 0);
    EXPECT_EQ(find_speed(50, 40, 0), 0);
    EXPECT_TRUE(synced_codes(unit.core).empty());
    EXPECT_EQ(check_cable_error(), 0);
    // The top code ends the loop instead of wrapping to 0.
    EXPECT_EQ(find_speed(65535, 65535, 0), 0);
}

TEST_F(SpeedTest, AFirstSearchResetsThePodFirst)
{
    // The first connection may open a port and search at once: the pod is
    // reset and identified before the search, so the search speaks the
    // pod's own firmware (not the oldest pods' memory writes).
    PodPersonality p = usb_personality();
    p.measures = false;
    SimPodRack::Unit& unit = add_usb_pod(p);
    unit.core.window = std::make_pair(uint16_t{12}, uint16_t{16});
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    unit.core.keep_log = true;
    ASSERT_EQ(find_speed(0, 20, 0), 1);
    ASSERT_FALSE(unit.core.log.empty());
    EXPECT_EQ(hex(unit.core.log[0]), "04 40 58 04");
    for (const auto& c : unit.core.log)
        EXPECT_FALSE(c.size() == 4 && c[0] == 0x02 && c[1] == 0x00 && c[2] == 0x0C) << hex(c);
    EXPECT_EQ(read_communication_speed(), 14);
    EXPECT_EQ(get_cable_version(), 510);
}

TEST_F(SpeedTest, AClockChangeIsFollowedDownTheCodes)
{
    install_host();
    PodPersonality p = usb_personality();
    p.measures = false;
    SimPodRack::Unit& unit = connect_usb(p);
    ASSERT_EQ(read_communication_speed(), 14);  // 8 MHz on a 120 MHz pod
    unit.target.oscillator_hz = 4'000'000;      // codes 27 to 32 work now
    unit.core.log.clear();
    unit.core.keep_log = true;
    attempt_to_resync_to_device_no_reset();
    std::vector<int> expected;
    for (int c = 117; c >= 51; c -= 3)
        expected.push_back(c);
    for (int c = 49; c >= 27; c -= 2)
        expected.push_back(c);
    // 31 and 29 answer in step; 27 is taken after two confirmations.
    EXPECT_EQ(synced_codes(unit.core, 0x00), expected);
    EXPECT_EQ(read_communication_speed(), 27);
    EXPECT_EQ(current_host().count("Change of frequency Detected. IO_DELAY_CNT changed to $001B"), 1);
    EXPECT_EQ(check_cable_error(), 0);
}

TEST_F(SpeedTest, TheWideSearchReportsItsCodeOrItsFailure)
{
    install_host();
    SimPodRack::Unit& unit = plain_pod({200, 210});
    unit.target.chip().load_logical(0xFFFE, 0x40);
    unit.target.chip().load_logical(0xFFFF, 0x12);
    ASSERT_EQ(force_background_mode(), 1);
    std::string out = current_host().text();
    size_t head = out.find("Speed test (ESC to abort) ...\n");
    size_t done = out.find(" done.\n");
    size_t line = out.find("io_delay_cnt = $00");
    ASSERT_NE(head, std::string::npos) << out;
    ASSERT_NE(done, std::string::npos);
    ASSERT_NE(line, std::string::npos);
    EXPECT_LT(head, done);
    EXPECT_LT(done, line);
    int code = read_communication_speed();
    EXPECT_GE(code, 200);
    EXPECT_LE(code, 210);
    char expected[64];
    std::snprintf(expected, sizeof expected, "io_delay_cnt = $%04X = %d(base ten).", code, code);
    EXPECT_EQ(current_host().count(expected), 1);
    // Background mode with the PC at the reset vector.
    int32_t value = 0;
    EXPECT_EQ(get_register(0, &value), 1);
    EXPECT_EQ(value, 0x4012);
    EXPECT_EQ(test_for_freeze(), 1);

    // No working code at all.
    current_host().output.clear();
    unit.core.window = std::make_pair(uint16_t{9000}, uint16_t{9001});
    preset_communication_speed(77);
    pre_hardware_connect(4, "\1");  // the speed is to be detected
    EXPECT_EQ(force_background_mode(), 0);
    EXPECT_EQ(current_host().count("Could not find appropriate io_delay_cnt."), 1);
    EXPECT_EQ(SpeedCode, 77);  // the code as before the search
}

}  // namespace
}  // namespace pod_test

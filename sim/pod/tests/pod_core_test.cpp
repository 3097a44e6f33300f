// The simulated pod's own rules: which speed codes the target follows, the
// chip behind its BDM module (hardware commands while it runs, firmware
// commands only in background mode, the reset lines), and the measurement
// answers by firmware.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "sim/pod/pod_core.h"

namespace {

std::vector<uint16_t> words(const PodAnswer& a)
{
    std::vector<uint16_t> w;
    for (size_t i = 0; i + 1 < a.data.size(); i += 2)
        w.push_back(static_cast<uint16_t>(a.data[i] << 8 | a.data[i + 1]));
    return w;
}

TEST(SimPod, TheTargetFollowsCodesNearItsBdmClock)
{
    struct Case {
        PodLink link;
        bool bus_clock;
        std::vector<uint32_t> working;
    };
    // An 8 MHz oscillator and a 24 MHz bus; 10 % tolerance.
    const Case cases[] = {
        {PodLink::UsbKit, false, {13, 14, 15}},
        {PodLink::Parallel, false, {11, 12}},
        {PodLink::UsbKit, true, {4}},
    };
    for (const Case& c : cases) {
        SimBdmTarget target(FlatMemory{});
        PodPersonality p;
        p.link = c.link;
        SimPodCore core(target, p);
        if (c.bus_clock)
            target.write_bd_byte(0xFF01, BDMSTS_ENBDM | BDMSTS_CLKSW);
        std::vector<uint32_t> working;
        for (uint32_t code = 0; code < 200; ++code)
            if (core.code_works(code))
                working.push_back(code);
        EXPECT_EQ(working, c.working);
    }
}

TEST(SimPod, TheChipBehindItsBdmModule)
{
    VirtualClock clock(0, 0);
    set_clock(&clock);
    SimBdmTarget target(FlatMemory{});
    SimPodCore core(target, PodPersonality{});
    const uint8_t sync[] = {0x01, 0x00, 14};
    EXPECT_EQ(words(core.execute(sync)), std::vector<uint16_t>{0xC0});  // after reset: enabled and active
    // 1000: bra 1000
    target.bus().write8(0x1000, 0x20);
    target.bus().write8(0x1001, 0xFE);
    const uint8_t write_pc[] = {0x43, 0x10, 0x00}, go[] = {0x08}, read_pc[] = {0x63}, background[] = {0x90},
                  read_word[] = {0xE8, 0x10, 0x00}, status[] = {0xE4, 0xFF, 0x01};
    core.execute(write_pc);
    core.execute(go);
    clock.advance(1000);
    // Hardware commands answer while the chip runs (it has run 1 ms of bus
    // cycles by then); firmware commands do not.
    EXPECT_EQ(words(core.execute(read_word)), std::vector<uint16_t>{0x20FE});
    EXPECT_FALSE(target.active());
    EXPECT_GT(target.instructions, 1000u);
    EXPECT_EQ(words(core.execute(read_pc)), std::vector<uint16_t>{0xFFFF});
    EXPECT_EQ(words(core.execute(status)), std::vector<uint16_t>{0x0080});
    core.execute(background);
    EXPECT_TRUE(target.active());
    EXPECT_EQ(words(core.execute(read_pc)), std::vector<uint16_t>{0x1000});
    // The reset lines: the chip starts as RESET rises, in background mode
    // while BKGD is held low, else from its reset vector.
    target.bus().write8(0xFFFE, 0x10);
    target.bus().write8(0xFFFF, 0x00);
    for (bool bkgd_low : {true, false}) {
        const uint8_t bkgd[] = {0x07, 0x07, static_cast<uint8_t>(bkgd_low ? 0x00 : 0xFF)};
        const uint8_t reset_low[] = {0x07, 0x08, 0x00}, reset_high[] = {0x07, 0x08, 0xFF};
        core.execute(bkgd);
        core.execute(reset_low);
        core.execute(reset_high);
        EXPECT_EQ(target.active(), bkgd_low);
        EXPECT_EQ(target.cpu().r.pc, 0x1000);
    }
    // A code the target does not follow: reads give 0xFFFF, writes are lost.
    const uint8_t wrong[] = {0x01, 0x00, 60}, write[] = {0xC8, 0x20, 0x00, 0x12, 0x34};
    EXPECT_EQ(words(core.execute(wrong)), std::vector<uint16_t>{0xFFFF});
    core.execute(write);
    EXPECT_EQ(target.bus().read8(0x2000), 0);
    set_clock(nullptr);
}

TEST(SimPod, MeasurementAnswersByFirmware)
{
    SimBdmTarget target(FlatMemory{});
    const uint8_t measure[] = {0x07, 0x01, 0x68, 0x2A};
    PodPersonality p;
    p.major = 3;
    p.minor = 30;
    SimPodCore recent(target, p);
    std::vector<uint16_t> w = words(recent.execute(measure));
    ASSERT_EQ(w.size(), 5u);
    uint32_t a = uint32_t{w[0]} << 16 | w[1];
    EXPECT_NEAR(a / (w[3] - w[2]) * 127.5, 8'000'000, 200);
    EXPECT_EQ(w[4], 0);
    p.minor = 29;
    SimPodCore older(target, p);
    w = words(older.execute(measure));
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NEAR(8'000'000 / (w[0] * 5) * 127.5, 8'000'000, 200'000);
}

}  // namespace

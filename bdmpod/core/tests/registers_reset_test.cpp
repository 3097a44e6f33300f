// The register image and its exports, and the pod reset with the pod's
// identification, its first-reset report and its supply switching.
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_reset.h"
#include "bdmpod/core/registers.h"
#include "bdmpod/core/tests/pod_fixture.h"

namespace pod_test {
namespace {

using namespace bdmpod;

// The loop covers all 256 byte values, so a flag that is lost, or that shares a bit with another,
// shows up as a changed value on the way back.
TEST(RegisterImage, CcrPacksAndUnpacksEveryValue)
{
    TMCURegisters r;
    EXPECT_EQ(r.PackCcr(), 0x10);  // I set before any read
    for (int v = 0; v < 256; ++v) {
        r.UnpackCcr(static_cast<uint8_t>(v));
        EXPECT_EQ(r.PackCcr(), v);
    }
    // The round trip would still pass with two flags swapped in both directions. 0xD0 is 1101
    // 0000, so bits 7, 6 and 4 must land in S, XFlag and I, and the other five flags must be 0.
    r.UnpackCcr(0xD0);
    EXPECT_EQ(r.S + r.XFlag + r.I, 3);
    EXPECT_EQ(r.H + r.N + r.Z + r.V + r.C, 0);
}

class RegisterTest : public PodTest {};

TEST_F(RegisterTest, ValuesGoOutAndComeBackThroughTheImage)
{
    SimPodRack::Unit& unit = connect_usb_flat();
    // The PC and the CCR are given wider than the target's registers, so that the checks below see
    // the extra bits dropped: 0x12345 becomes 0x2345 and 0x1C4 becomes 0xC4.
    int32_t pc = 0x12345;
    uint16_t sp = 0x3FF0, x = 0x1111, y = 0x2222, ccr = 0x1C4;
    uint8_t a = 0xAB, b = 0xCD;
    // The log is emptied before it is switched on, so entry 0 is the first command of
    // put_cpu_values and the indexes below count from there.
    unit.core.log.clear();
    unit.core.keep_log = true;
    put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    EXPECT_EQ(hex(unit.core.log[0]), "43 23 45");  // the PC in 16 bits
    EXPECT_EQ(hex(unit.core.log[2]), "C4 FF 06 C4 00");  // the CCR's low byte
    // put_cpu_values also writes back through its pointers, so the caller's variables end up
    // holding the cut values.
    EXPECT_EQ(pc, 0x2345);
    EXPECT_EQ(ccr, 0xC4);
    const Cpu12Registers& r = unit.target.cpu().r;
    EXPECT_EQ(r.pc, 0x2345);
    EXPECT_EQ(r.sp, 0x3FF0);
    EXPECT_EQ(r.d(), 0xABCD);
    EXPECT_EQ(r.ccr, 0xC4);
    int32_t value = 0;
    // Numbers 0 to 5 are PC, SP, D, X, Y and CCR, where D joins A as the high byte and B as the
    // low one. 0x1000FF06 gives the CCR's value a second time.
    const std::pair<uint32_t, int32_t> rows[] = {{0, 0x2345}, {1, 0x3FF0}, {2, 0xABCD}, {3, 0x1111}, {4, 0x2222},
                                                 {5, 0xC4},   {0x1000FF01, 0xC0}, {0x1000FF06, 0xC4}};
    for (auto [reg, expected] : rows) {
        EXPECT_EQ(get_register(reg, &value), 1) << std::hex << reg;
        EXPECT_EQ(value, expected) << std::hex << reg;
    }
    // set_register writes one register through a full read and write.
    EXPECT_EQ(set_register(2, 0x1234), 1);
    // D = 0x1234 splits into A = 0x12 and B = 0x34. X still holding 0x1111 shows that the full
    // write puts back what the read fetched.
    EXPECT_EQ(r.a, 0x12);
    EXPECT_EQ(r.b, 0x34);
    EXPECT_EQ(r.x, 0x1111);
    // This register is one byte wide: 0x3C5 is stored as 0xC5, and the call still returns 1.
    EXPECT_EQ(set_register(0x1000FF08, 0x3C5), 1);
    EXPECT_EQ(get_register(0x1000FF08, &value), 1);
    EXPECT_EQ(value, 0xC5);
    // Other numbers are no registers: result 0, the variable untouched.
    value = 77;
    // The first number lies just past the CCR, and the last is a valid one without its 0x1000
    // prefix. Refusing a number is no cable error, as the check at the end shows.
    for (uint32_t reg : {6u, 0x1000FF0Cu, 0x0000FF01u}) {
        EXPECT_EQ(get_register(reg, &value), 0);
        EXPECT_EQ(set_register(reg, 1), 0);
    }
    EXPECT_EQ(value, 77);
    EXPECT_EQ(check_cable_error(), 0);
}

TEST_F(RegisterTest, TheLoopbackTestFailsOnAStuckRegisterAndRestoresTheOthers)
{
    SimPodRack::Unit& unit = connect_usb_flat();
    Cpu12Registers& r = unit.target.cpu().r;
    r.x = 0x0101;
    r.y = 0x0202;
    EXPECT_TRUE(LoopbackTest());
    EXPECT_EQ(r.x, 0x0101);
    EXPECT_EQ(r.y, 0x0202);
    // stuck_registers is a bit mask indexed by BdmRegister, so this sticks X alone. Y must come
    // back even though the test fails; X is not compared, since it cannot take its old value.
    unit.target.stuck_registers = 1u << static_cast<unsigned>(BdmRegister::X);
    EXPECT_FALSE(LoopbackTest());
    EXPECT_EQ(r.y, 0x0202);
}

TEST_F(RegisterTest, RegisterExportsReportOneAfterAFailedExchange)
{
    // The register and state exports work through exports that absorb the
    // failure: they return 1 and only check_cable_error tells.
    SimPodRack::Unit& unit = connect_usb_flat();
    int32_t state = 0;
    // The states met in this test are 3 for background mode, 2 for running and 1 for a failed
    // exchange.
    EXPECT_EQ(get_target_state(&state), 1);
    EXPECT_EQ(state, 3);
    // The operand 0xFE is -2, counted from 0x3002 behind the instruction, so the branch lands on
    // 0x3000 again and the target keeps running after resume.
    unit.target.bus().write8(0x3000, 0x20);  // bra *
    unit.target.bus().write8(0x3001, 0xFE);
    unit.target.bus_hz = 100'000;  // a slow chip: the failures' time-outs run few instructions
    EXPECT_EQ(set_register(0, 0x3000), 1);
    resume();
    EXPECT_EQ(get_target_state(&state), 1);
    EXPECT_EQ(state, 2);
    // This failure stays in force over the next calls, until clear_faults.
    unit.core.inject({PodFault::Silence, 0, -1});
    // 55 is a marker: finding 0 afterwards shows that a failed read still overwrites the caller's
    // variable, unlike a refused register number.
    int32_t value = 55;
    EXPECT_EQ(get_register(0x1000FF01, &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(check_cable_error(), 1);
    EXPECT_EQ(set_register(3, 0x4444), 1);
    EXPECT_EQ(get_target_state(&state), 1);
    EXPECT_EQ(state, 1);
    // The failure is lifted before the reset, because resetting a silent pod ends in a cable error
    // itself.
    unit.core.clear_faults();
    reset_cable();
    ASSERT_EQ(check_cable_error(), 0);
    // test_for_freeze failing inside get_target_state gives "running".
    unit.core.inject({PodFault::BadAck, 0, 1});
    EXPECT_EQ(get_target_state(&state), 1);
    // The result and the state look just like those of a running target, so a caller has to ask
    // check_cable_error before relying on them.
    EXPECT_EQ(state, 2);
    EXPECT_EQ(check_cable_error(), 1);
}

class PodResetTest : public PodTest {
protected:
    void SetUp() override
    {
        PodTest::SetUp();
        install_host();
    }
};

TEST_F(PodResetTest, ParallelPodsByFirmware)
{
    struct Case {
        uint8_t major, minor;
        bool short_ack, fast;
        const char* line;
    };
    const Case cases[] = {
        {2, 1, true, false, "WIREBOX detected - Flash Version 2.01"},
        {3, 20, false, true, "BDM HUBCAT detected - Flash Version 3.20"},
        {3, 12, false, false, "BDM HUBCAT detected - Flash Version 3.12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The output is compared as a whole below, so lines from the previous case must be gone.
        current_host().output.clear();
        // The detection line is written on a first reset only; without this call the second and
        // third case would find no output.
        clear_first_time_reset_of_cable();
        ParallelRig& rig = connect_parallel(parallel_personality(c.major, c.minor));
        EXPECT_EQ(check_cable_error(), 0);
        EXPECT_EQ(rig.pod.cable_resets, 1);
        EXPECT_EQ(rig.pod.boot_byte, 0xAA);
        EXPECT_EQ(PodMajor, c.major);
        EXPECT_EQ(PodMinor, c.minor);
        EXPECT_EQ(ShortAckCable != 0, c.short_ack);
        EXPECT_EQ(FastBlockCapable != 0, c.fast);
        EXPECT_EQ(current_host().output, std::vector<std::string>{std::string("U") + c.line + "\n"});
        // Firmware 2 and 3 have no firmware check.
        EXPECT_TRUE(LastFirmwareCheck.patterns.empty());
        // The version is major times 100 plus minor, so 2.01 gives 201 and 3.20 gives 320.
        EXPECT_EQ(get_cable_version(), c.major * 100 + c.minor);
    }
}

// A programmer pod answers its version as "6.30": the reset reads it, so
// the pod's block commands and its firmware's options apply.
TEST_F(PodResetTest, ProgrammerPodsReadTheirVersionText)
{
    PodPersonality p;
    p.link = PodLink::Programmer;
    p.major = 6;
    p.minor = 30;
    p.model = "0 Programmer Pod";
    SimPodRack::Unit& unit = rack->add_serial_pod(p, SimPodRack::flat(), 1);
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_SERIAL, 1), 1);
    reset_cable();
    ASSERT_EQ(check_cable_error(), 0);
    EXPECT_EQ(get_cable_version(), 630);
    EXPECT_EQ(PodMajor, 6);
    EXPECT_EQ(PodMinor, 30);
    EXPECT_EQ(FastBlockCapable, 1);
    ASSERT_EQ(force_background_mode(), 1);
    // 240 bytes move in block commands, not one word per frame.
    std::vector<uint8_t> out(240), in(240);
    // A step of 7 gives 240 different byte values, so bytes that are swapped, shifted or repeated
    // between blocks cannot compare equal.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(i * 7 + 1);
    uint64_t before = unit.programmer->frames;
    put_data_byte_block(0x1000, 240, out.data());
    get_data_byte_block(0x1000, 240, in.data());
    EXPECT_EQ(check_cable_error(), 0);
    EXPECT_EQ(in, out);
    // Single words would take 120 frames in each direction; the limit of 8 covers the write and
    // the read together.
    EXPECT_LE(unit.programmer->frames - before, 8u);
}

TEST_F(PodResetTest, TheFirstResetReportsThePodAndHandsItsVersionToTheFirmwareCheck)
{
    int checks = 0;
    SetFirmwareCheckHook([&](const FirmwareCheck&) { ++checks; });
    SimPodRack::Unit& unit = add_usb_pod();
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    unit.core.keep_log = true;
    reset_cable();
    reset_cable();
    EXPECT_EQ(current_host().count("USB HCS08/HCS12 HUBCAT detected - Flash Version 5.10"), 1);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(LastFirmwareCheck.patterns, std::vector<std::string>{(dir.path() / "usbkitpodfw.???").string()});
    EXPECT_EQ(LastFirmwareCheck.version, 510);
    EXPECT_EQ(LastFirmwareCheck.version_text, "5.10");
    EXPECT_EQ(LastFirmwareCheck.link_protocol, 1);
    // Forgetting the first reset makes the next one report and check again, which brings both
    // counts from 1 to 2.
    clear_first_time_reset_of_cable();
    reset_cable();
    EXPECT_EQ(current_host().count("detected - Flash Version"), 2);
    EXPECT_EQ(checks, 2);
    // Each reset: the version twice, the identity words, the pod mode for
    // firmware 3 on, the speed.
    std::vector<std::string> first(unit.core.log.size() > 6 ? 6 : 0);
    // A log of six commands or fewer leaves the list empty, so the comparison fails instead of the
    // loop reading past the log's end.
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = hex(unit.core.log[i]);
    EXPECT_EQ(first, (std::vector<std::string>{"04 40 58 04", "04 7F FE 02", "04 40 58 04", "04 7F FE 02",
                                               "04 7F FE 02", "07 15"}));
}

TEST_F(PodResetTest, UsbKitModelsChooseTheirImagesAndCommandBase)
{
    struct Case {
        std::string model;
        std::string pattern;
        uint16_t version;
        const char* query;
    };
    // The (FS) and FX models answer to commands 0x80 higher, 07 95 in place of 07 15. The pods all
    // report 5.10, yet two of the models hand version 0 to the firmware check.
    const Case cases[] = {
        {"USB-HB-12 REF", "usbrefpodfw.???", 510, "07 15"},
        {"USB-HB-12 (FS)", "usbfspodfw.???", 510, "07 95"},
        {"Universal (FS)", "usbfspodfw.???", 0, "07 95"},
        {"HB12 FX REV A", "usbfxpodfw.???", 510, "07 95"},
        {"HB FX REV A", "usbfxpodfw.???", 0, "07 95"},
        {"USB-HB-12 Rev C", "usbkitpodfw.???", 510, "07 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // A new rack makes this case's pod port 1. It also ends the life of the previous unit, so
        // the reference is taken anew.
        rack = std::make_unique<SimPodRack>();
        SimPodRack::Unit& unit = add_usb_pod(usb_personality(5, 10, c.model));
        ASSERT_EQ(reenumerate_all_port_types(), 1);
        ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
        clear_first_time_reset_of_cable();
        unit.core.keep_log = true;
        reset_cable();
        ASSERT_EQ(check_cable_error(), 0);
        EXPECT_EQ(LastFirmwareCheck.patterns, std::vector<std::string>{(dir.path() / c.pattern).string()});
        EXPECT_EQ(LastFirmwareCheck.version, c.version);
        // Entries 0 to 4 are the version and identity reads, so the speed query is entry 5.
        EXPECT_EQ(hex(unit.core.log[5]), c.query);
        close_port();
    }
}

TEST_F(PodResetTest, UnreadableVersionsAndSilentPods)
{
    PodPersonality p = usb_personality();
    p.version_readable = false;
    add_usb_pod(p);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    reset_cable();
    EXPECT_EQ(check_cable_error(), 0);
    EXPECT_EQ(PodVersionText, "XXX");
    // An unreadable version counts as major 255 and minor 255, giving 25755, and the reset still
    // succeeds.
    EXPECT_EQ(get_cable_version(), 255 * 100 + 255);
    EXPECT_EQ(current_host().count("Orlen Interface detected - Flash Version 255.255"), 1);

    rack->units()[0]->core.inject({PodFault::Silence, 0, -1});
    reset_cable();
    EXPECT_EQ(check_cable_error(), 1);
    EXPECT_EQ(current_host().count("Could not contact Orlen BDM interface. Check Power and Connections."), 1);
    // A failed reset must not leave the pod marked as capable of block commands.
    EXPECT_EQ(FastBlockCapable, 0);
}

TEST_F(PodResetTest, OnlyTheFxPodsSwitchTheTargetSupply)
{
    std::vector<std::string> traces;
    // A lambda that becomes a plain function pointer cannot capture, so it reaches the list
    // through a static. The list is local, which ties the callback's use to this test.
    static std::vector<std::string>* sink;
    sink = &traces;
    special_features(0x77007700, 1, reinterpret_cast<void*>(+[](const char* t) { sink->push_back(t); }));
    struct Case {
        std::string model;
        bool powered;
        bool not_implemented;
    };
    // The cases are a pod that switches the supply, one that only traces that it cannot, and one
    // that does neither.
    const Case cases[] = {{"HB12 FX REV A", true, false},
                          {"USB-HB-12 MINI", false, true},
                          {"USB-HB-12 Rev C", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        traces.clear();
        rack = std::make_unique<SimPodRack>();
        SimPodRack::Unit& unit = add_usb_pod(usb_personality(5, 10, c.model));
        ASSERT_EQ(reenumerate_all_port_types(), 1);
        ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
        unit.core.keep_log = true;
        int64_t start = clock.peek();
        reset_cable();
        bool powered = false;
        for (const auto& cmd : unit.core.log)
            powered = powered || hex(cmd) == "07 23 FF";
        EXPECT_EQ(powered, c.powered);
        if (c.powered) {
            // The clock counts microseconds, so the reset has to wait at least one second after
            // the power command's model is chosen.
            EXPECT_GE(clock.peek() - start, 1'000'000);  // Hubcat_PowerUpDelay
        }
        bool trace = std::find(traces.begin(), traces.end(), "UNIT:Error 15002: poweruptarget not implemented") !=
                     traces.end();
        EXPECT_EQ(trace, c.not_implemented);
        close_port();
    }
    // Power off at close when the settings ask for it.
    current_host().settings["STARTUP/GyrexPro_poweroffonexit"] = "1";
    // The setting is stored before the host is installed again and the pod opened, so it is there
    // whenever it is read.
    install_host();
    rack = std::make_unique<SimPodRack>();
    SimPodRack::Unit& unit = add_usb_pod(usb_personality(5, 10, "HB12 FX REV A"));
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    reset_cable();
    // Logging starts after the reset, so the log holds just what close_interface sends, and power
    // off has to be the last of it.
    unit.core.keep_log = true;
    close_interface();
    ASSERT_FALSE(unit.core.log.empty());
    EXPECT_EQ(hex(unit.core.log.back()), "07 22");
    EXPECT_FALSE(unit.target.powered);
    special_features(0x41000001, 1, nullptr);
}

}  // namespace
}  // namespace pod_test

// The BDM command layer: byte-exact commands of the exports, and memory
// round trips against the simulated target's memory over the USB kit pod
// and the parallel pod.
#include <functional>
#include <random>

#include "bdmpod/core/tests/pod_fixture.h"

namespace pod_test {
namespace {

using Commands = std::vector<std::string>;

// Pods that do not measure the target's clock: their speed is searched once
// and no status read measures it again, so the commands are the export's own.
PodPersonality plain_usb(uint8_t major = 5)
{
    PodPersonality p = usb_personality(major, 10);
    p.measures = false;
    return p;
}

PodPersonality plain_parallel()
{
    PodPersonality p = parallel_personality(3, 20);
    p.measures = false;
    return p;
}

class BdmTest : public PodTest {
protected:
    // The commands the pod received while `call` ran.
    Commands record(SimPodCore& core, const std::function<void()>& call)
    {
        core.log.clear();
        core.keep_log = true;
        call();
        core.keep_log = false;
        return hex(core.log);
    }

    // Starts the target on "bra *" at 0x3000.
    void run_loop(SimBdmTarget& target)
    {
        target.bus().write8(0x3000, 0x20);
        target.bus().write8(0x3001, 0xFE);
        int32_t pc = 0x3000;
        uint16_t sp = 0x3F00, x = 0, y = 0, ccr = 0xD0;
        uint8_t a = 0, b = 0;
        put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
        resume();
        ASSERT_EQ(test_for_freeze(), 0);
    }
};

TEST_F(BdmTest, ExportsSendTheCommandsOfTheCommandSet)
{
    SimPodRack::Unit& unit = connect_usb_flat();
    unit.target.bus().write8(0x1000, 0x11);
    unit.target.bus().write8(0x1001, 0x22);
    unit.target.bus().write8(0x1002, 0x33);
    unit.target.bus().write8(0x1003, 0x44);
    uint16_t word = 0;
    EXPECT_EQ(record(unit.core, [&] { word = read_data_word(0x1001); }), (Commands{"E8 10 00", "E8 10 02"}));
    EXPECT_EQ(word, 0x2233);
    EXPECT_EQ(record(unit.core, [] { write_data_byte(0x0800, 0x5A); }), (Commands{"C0 08 00 5A 5A"}));
    EXPECT_EQ(record(unit.core, [] { write_data_word(0x0800, 0x1234); }), (Commands{"C8 08 00 12 34"}));
    EXPECT_EQ(record(unit.core, [] { write_bd_byte(0xFF06, 0x1D5); }), (Commands{"C4 FF 06 D5 D5"}));
    EXPECT_EQ(record(unit.core, [] { write_control(0x84); }), (Commands{"C4 FF 01 84 84"}));
    EXPECT_EQ(record(unit.core, [] { force_reset_only(); }), (Commands{"00"}));
    uint16_t delay = 7;
    set_protocol_parameter(0, &delay);
    EXPECT_EQ(record(unit.core, [] { force_reset_only(); }),
              (Commands{"07 08 00", "07 07 00", "07 08 FF", "07 07 FF"}));
    delay = 0;
    set_protocol_parameter(0, &delay);
    // The register store: PC, SP, then the CCR through the BDM space, D, X, Y.
    int32_t pc = 0x4567;
    uint16_t sp = 0x3FF0, x = 0xBEEF, y = 0xCAFE, ccr = 0xD1;
    uint8_t a = 0x12, b = 0x34;
    EXPECT_EQ(record(unit.core, [&] { put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b); }),
              (Commands{"43 45 67", "47 3F F0", "C4 FF 06 D1 00", "44 12 34", "45 BE EF", "46 CA FE"}));
    EXPECT_EQ(record(unit.core, [] { resume(); }), (Commands{"08"}));
    EXPECT_EQ(record(unit.core, [] { single_step(); }), (Commands{"10"}));
    EXPECT_EQ(check_cable_error(), 0);
}

TEST_F(BdmTest, TheSpeedCommandCarriesCodeClockAndDelay)
{
    SimPodRack::Unit& unit = connect_usb_flat();
    // 8 MHz measured on a 120 MHz pod: code 14, 7999 kHz, delay 14.
    EXPECT_EQ(record(unit.core, [] { EXPECT_EQ(set_speed_no_reset(), 1); }),
              (Commands{"07 01 68 2A", "07 00 00 0E 00 1F 3F 00 0E"}));
}

TEST_F(BdmTest, BlocksSplitAtTheRegisterAndVectorPages)
{
    SimPodRack::Unit& unit = connect_usb_flat(plain_usb());
    std::vector<uint8_t> buffer(0x200);
    Commands c = record(unit.core, [&] { get_data_byte_block(0xBE00, 0x200, buffer.data()); });
    // Below 0xBF00 one block command of the pod (address - 2); from 0xBF00
    // word by word.
    ASSERT_EQ(c.size(), 2u + 128u);
    EXPECT_EQ(c[0], "E4 FF 01");
    EXPECT_EQ(c[1], "07 05 BD FE 01 00");
    EXPECT_EQ(c[2], "E8 BF 00");
    EXPECT_EQ(c.back(), "E8 BF FE");
    // A block across 0xFF00 splits there; its upper part is read word by word.
    c = record(unit.core, [&] { get_data_byte_block(0xFEF0, 0x20, buffer.data()); });
    ASSERT_EQ(c.size(), 2u + 8u);
    EXPECT_EQ(c[1], "07 05 FE EE 00 10");
    EXPECT_EQ(c[2], "E8 FF 00");
}

TEST_F(BdmTest, AParallelPodReadsAnOddBlockAsChunksAndOneByte)
{
    ParallelRig& rig = connect_parallel(plain_parallel());
    ASSERT_EQ(force_background_mode(), 1);
    int32_t pc = 0x3000;
    uint16_t sp = 0x3F00, x = 0x1357, y = 0, ccr = 0xD0;
    uint8_t a = 0, b = 0;
    put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    for (int i = 0; i < 97; ++i)
        rig.target.bus().write8(static_cast<uint16_t>(0x2000 + i), static_cast<uint8_t>(i * 3 + 1));
    std::vector<uint8_t> buffer(97);
    Commands c = record(rig.core, [&] { get_data_byte_block(0x2000, 97, buffer.data()); });
    // X is saved, pointed before the block, restored; the odd last byte is
    // read alone; one 96-byte chunk without an address on this link.
    EXPECT_EQ(c, (Commands{"E4 FF 01", "65", "45 1F FE", "E0 20 60", "07 05 00 60", "45 13 57"}));
    for (int i = 0; i < 97; ++i)
        ASSERT_EQ(buffer[static_cast<size_t>(i)], static_cast<uint8_t>(i * 3 + 1)) << i;
    EXPECT_EQ(check_cable_error(), 0);
}

TEST_F(BdmTest, OddBlockWritesOnARunningTarget)
{
    struct Case {
        uint8_t major;
        uint32_t count;
        Commands expected;
    };
    const uint8_t data[6] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    const Case cases[] = {
        // Firmware 5 writes blocks to a running target: the ends by
        // read-modify-write, the middle by the block command.
        {5, 6, {"E4 FF 01", "E8 20 00", "C8 20 00 00 A1", "E8 20 06", "C8 20 06 A6 07", "07 04 20 00 A2 A3 A4 A5"}},
        // Other firmware: the middle by word writes.
        {4, 6, {"E4 FF 01", "E8 20 00", "C8 20 00 00 A1", "E8 20 06", "C8 20 06 A6 07", "C8 20 02 A2 A3", "C8 20 04 A4 A5"}},
        // Five bytes at an odd address: only the first byte alone.
        {4, 5, {"E4 FF 01", "E8 20 00", "C8 20 00 00 A1", "C8 20 02 A2 A3", "C8 20 04 A4 A5"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.major) + "/" + std::to_string(k.count));
        rack = std::make_unique<SimPodRack>();
        SimPodRack::Unit& unit = connect_usb_flat(plain_usb(k.major));
        for (uint16_t i = 0; i < 8; ++i)
            unit.target.bus().write8(static_cast<uint16_t>(0x2000 + i), static_cast<uint8_t>(i));
        run_loop(unit.target);
        EXPECT_EQ(record(unit.core, [&] { put_data_byte_block(0x2001, static_cast<int32_t>(k.count), data); }),
                  k.expected);
        for (uint32_t i = 0; i < k.count; ++i)
            EXPECT_EQ(unit.target.bus().read8(static_cast<uint16_t>(0x2001 + i)), data[i]) << i;
        EXPECT_EQ(unit.target.bus().read8(0x2000), 0);
        EXPECT_EQ(unit.target.bus().read8(static_cast<uint16_t>(0x2001 + k.count)), 0x01 + k.count);
        close_port();
    }
}

// Random blocks written and read through every path; the target's memory
// is the oracle.
class RoundTrip : public BdmTest {
protected:
    void exercise(Cpu12Bus& memory, int rounds, uint32_t seed)
    {
        std::mt19937 random(seed);
        std::vector<uint8_t> model(0x10000);
        for (uint32_t i = 0; i < 0x10000; ++i)
            model[i] = memory.read8(static_cast<uint16_t>(i));
        auto pick = [&](uint32_t low, uint32_t high) {
            return std::uniform_int_distribution<uint32_t>(low, high)(random);
        };
        for (int round = 0; round < rounds; ++round) {
            uint32_t n = pick(1, 600);
            uint32_t address = pick(0, 0x10000 - n);
            // Every fourth block crosses 0xBF00 or 0xFF00.
            if (round % 4 == 0)
                address = (round % 8 == 0 ? 0xBF00 : 0xFF00) - pick(1, n > 1 ? n - 1 : 1);
            if (address + n > 0x10000)
                n = 0x10000 - address;
            std::vector<uint8_t> data(n);
            for (uint8_t& byte : data)
                byte = static_cast<uint8_t>(random());
            int way = round % 4;
            SCOPED_TRACE("round " + std::to_string(round) + " way " + std::to_string(way) + " at " +
                         std::to_string(address) + " n " + std::to_string(n));
            if (way == 0) {
                put_data_byte_block(static_cast<int32_t>(address), static_cast<int32_t>(n), data.data());
            } else if (way == 1) {
                for (uint32_t i = 0; i < n; ++i)
                    write_data_byte(static_cast<int32_t>(address + i), data[i]);
            } else if (way == 2) {
                uint32_t i = 0;
                for (; i + 1 < n; i += 2)
                    write_data_word(static_cast<int32_t>(address + i), static_cast<int16_t>(data[i] << 8 | data[i + 1]));
                if (i < n)
                    write_data_byte(static_cast<int32_t>(address + i), data[i]);
            } else {
                uint32_t i = 0;
                for (; i + 3 < n; i += 4)
                    write_data_long(static_cast<int32_t>(address + i),
                                    static_cast<int32_t>(uint32_t{data[i]} << 24 | uint32_t{data[i + 1]} << 16 |
                                                         uint32_t{data[i + 2]} << 8 | data[i + 3]));
                for (; i < n; ++i)
                    write_data_byte(static_cast<int32_t>(address + i), data[i]);
            }
            ASSERT_EQ(check_cable_error(), 0);
            std::copy(data.begin(), data.end(), model.begin() + address);
            for (uint32_t i = 0; i < 0x10000; ++i)
                ASSERT_EQ(memory.read8(static_cast<uint16_t>(i)), model[i]) << "target byte " << i;
            // Read back a block around it by another path.
            uint32_t from = address > 3 ? address - pick(0, 3) : address;
            uint32_t count = std::min<uint32_t>(n + pick(0, 5), 0x10000 - from);
            std::vector<uint8_t> back(count);
            int read_way = (round / 4) % 4;
            if (read_way == 0) {
                get_data_byte_block(static_cast<int32_t>(from), static_cast<int32_t>(count), back.data());
            } else if (read_way == 1) {
                for (uint32_t i = 0; i < count; ++i)
                    back[i] = read_data_byte(static_cast<int32_t>(from + i));
            } else if (read_way == 2) {
                for (uint32_t i = 0; i < count; i += 2) {
                    uint16_t w = read_data_word(static_cast<int32_t>(from + i));
                    back[i] = static_cast<uint8_t>(w >> 8);
                    if (i + 1 < count)
                        back[i + 1] = static_cast<uint8_t>(w);
                }
            } else {
                for (uint32_t i = 0; i < count; i += 4) {
                    uint32_t v = static_cast<uint32_t>(read_data_long(static_cast<int32_t>(from + i)));
                    for (uint32_t j = 0; j < 4 && i + j < count; ++j)
                        back[i + j] = static_cast<uint8_t>(v >> (24 - 8 * j));
                }
            }
            ASSERT_EQ(check_cable_error(), 0);
            for (uint32_t i = 0; i < count; ++i)
                ASSERT_EQ(back[i], model[from + i]) << "read way " << read_way << " byte " << from + i;
        }
    }
};

TEST_F(RoundTrip, UsbKitPod)
{
    SimPodRack::Unit& unit = connect_usb_flat();
    exercise(unit.target.bus(), 48, 1);
}

TEST_F(RoundTrip, UsbKitPodWithOtherFirmwareAndFiveTransferPackets)
{
    SimPodRack::Unit& unit = rack->add_usb_pod(usb_personality(4, 2), FlatMemory{}, 0);
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
    ASSERT_EQ(force_background_mode(), 1);
    exercise(unit.target.bus(), 24, 2);
}

TEST_F(RoundTrip, ParallelPod)
{
    ParallelRig& rig = connect_parallel(parallel_personality(3, 20));
    ASSERT_EQ(force_background_mode(), 1);
    exercise(rig.target.bus(), 24, 3);
}

TEST_F(RoundTrip, ParallelPodOfTheFirstGeneration)
{
    ParallelRig& rig = connect_parallel(parallel_personality(2, 1));
    rig.core.window = std::make_pair(uint16_t{10}, uint16_t{14});
    ASSERT_EQ(force_background_mode(), 1);
    exercise(rig.target.bus(), 12, 4);
}

TEST_F(RoundTrip, TheChipsMemoryMap)
{
    // Flash ignores writes: a block written across the register page reads
    // back as the chip holds it, in RAM as written.
    SimPodRack::Unit& unit = connect_usb();
    std::vector<uint8_t> data(0x300), back(0x300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    put_data_byte_block(0x1181, 0x300, data.data());
    get_data_byte_block(0x1181, 0x300, back.data());
    EXPECT_EQ(back, data);
    for (uint32_t i = 0; i < 0x100; ++i)
        unit.target.chip().load_logical(static_cast<uint16_t>(0xFE80 + i), static_cast<uint8_t>(i ^ 0x5A));
    get_data_byte_block(0xFE81, 0xFE, back.data());
    for (uint32_t i = 0; i < 0xFE; ++i)
        ASSERT_EQ(back[i], static_cast<uint8_t>((i + 1) ^ 0x5A)) << i;
    EXPECT_EQ(check_cable_error(), 0);
}

}  // namespace
}  // namespace pod_test

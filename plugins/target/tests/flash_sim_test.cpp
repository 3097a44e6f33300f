// Flash programming on a simulated DP256 behind a simulated USB pod, with
// the kit's own "pflash.sr" running on the chip: what the plug-in programs
// is read back through the pod.
#include <filesystem>

#include "bdmpod/core/bdmpod.h"
#include "plugins/target/target_plugin.h"
#include "plugins/target/tests/plugin_fixture.h"
#include "plugins/target/tests/srec_maker.h"
#include "sim/sim_models.h"

namespace {

using namespace plugin_test;
using wq384::DialogModel;

class FlashOnChip : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        rack->add_usb_pod(pod_test::usb_personality(), *find_chip_model("DP256"));
        ASSERT_EQ(reenumerate_all_port_types(), 1);
        ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
        ASSERT_EQ(force_background_mode(), 1);
        Init({}, true);
        std::filesystem::copy_file(std::string(VT_BIN_DIR) + "/pflash.sr", dir.file("pflash.sr"));
    }
    void TearDown() override
    {
        close_port();
        PluginTest::TearDown();
    }
    int32_t Program(const std::string& image, bool paged, const std::function<void(DialogModel&)>& more)
    {
        const std::string path = Write("image.s19", image);
        ui.script = [&](DialogModel& d) {
            d.set_text(251, path);
            d.set_checked(paged ? 254 : 253);
            d.command(paged ? 254 : 253);
            more(d);
            d.command(288);
        };
        return TargetFlashProgram(0, kRam);
    }
    std::vector<uint8_t> Flash(uint8_t page, uint16_t window, size_t count)
    {
        write_data_byte(0x30, page);
        std::vector<uint8_t> bytes(count);
        get_data_byte_block(window, static_cast<int32_t>(count), bytes.data());
        return bytes;
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> boxes(ui.boxes.begin() + 1, ui.boxes.end());  // after "REGABSE ..."
        return boxes;
    }
};

std::vector<uint8_t> Pattern(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

TEST_F(FlashOnChip, PagedAndPhysicalImagesLandInTheirPages)
{
    const auto a = Pattern(32, 1), b = Pattern(24, 2), c = Pattern(16, 3), d = Pattern(8, 4), e = Pattern(3, 5);
    // Paged: two pages of block 0, one of block 3, an odd start, and the
    // fixed page at 0xC000 by its 16-bit address.
    ASSERT_EQ(Program(SRecord(2, 0x3C8000, a) + SRecord(2, 0x3DB000, b) + SRecord(2, 0x308100, c) +
                          SRecord(1, 0xC010, d) + SRecord(2, 0x3C9001, e) + SRecord(8, 0, {}),
                      true,
                      [](DialogModel& m) {
                          m.set_checked(287);
                          m.set_checked(284);
                      }),
              1);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
    EXPECT_EQ(Flash(0x3C, 0x8000, a.size()), a);
    EXPECT_EQ(Flash(0x3D, 0xB000, b.size()), b);
    EXPECT_EQ(Flash(0x30, 0x8100, c.size()), c);
    EXPECT_EQ(Flash(0x3F, 0xC010, d.size()), d);
    EXPECT_EQ(Flash(0x3F, 0x8010, d.size()), d);  // the same flash through the window
    const std::vector<uint8_t> around = Flash(0x3C, 0x9000, 5);
    EXPECT_EQ(around, (std::vector<uint8_t>{0xFF, e[0], e[1], e[2], 0xFF}));

    // Physical: the same pages by their physical addresses.
    const auto f = Pattern(16, 9);
    ui.boxes.clear();
    ASSERT_EQ(Program(SRecord(2, 0xF4000 + 0x100, f) + SRecord(9, 0, {}), false, [](DialogModel&) {}), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Flash(0x3D, 0x8100, f.size()), f);
}

TEST_F(FlashOnChip, ARecordAcrossAPageGoesToBothPages)
{
    // Physical 0xC3FF8: the last 8 bytes of page 0x30 and the first 8 of
    // page 0x31; physical 0xCFFFC: the end of block 3 (page 0x33) and the
    // start of block 2 (page 0x34). Unpaged 0x7FFC: the end of the fixed
    // page 0x3E, then the window's page.
    const auto a = Pattern(16, 0x11), b = Pattern(8, 0x22), c = Pattern(8, 0x33);
    write_data_byte(0x30, 0x3C);
    ASSERT_EQ(Program(SRecord(2, 0xC3FF8, a) + SRecord(2, 0xCFFFC, b) + SRecord(1, 0x7FFC, c) + SRecord(9, 0, {}),
                      false,
                      [](DialogModel& m) {
                          m.set_checked(287);
                          m.set_checked(285);
                          m.set_checked(284);
                      }),
              1);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
    EXPECT_EQ(Flash(0x30, 0xBFF8, 8), std::vector<uint8_t>(a.begin(), a.begin() + 8));
    EXPECT_EQ(Flash(0x31, 0x8000, 8), std::vector<uint8_t>(a.begin() + 8, a.end()));
    EXPECT_EQ(Flash(0x33, 0xBFFC, 4), std::vector<uint8_t>(b.begin(), b.begin() + 4));
    EXPECT_EQ(Flash(0x34, 0x8000, 4), std::vector<uint8_t>(b.begin() + 4, b.end()));
    EXPECT_EQ(Flash(0x3E, 0xBFFC, 4), std::vector<uint8_t>(c.begin(), c.begin() + 4));
    EXPECT_EQ(Flash(0x3C, 0x8000, 4), std::vector<uint8_t>(c.begin() + 4, c.end()));
    // Nothing spilled into the fixed page at 0xC000.
    EXPECT_EQ(Flash(0x3F, 0xC000, 8), std::vector<uint8_t>(8, 0xFF));
}

TEST_F(FlashOnChip, UnpagedAddressesTakeBlockZerosProtection)
{
    // Block 3's high area protected: an unpaged vector area must still be
    // programmed with block 0's (unprotected) setting.
    const auto v = Pattern(16, 0x40);
    ASSERT_EQ(Program(SRecord(1, 0xFFE0, v) + SRecord(9, 0, {}), false,
                      [](DialogModel& m) {
                          m.set_checked(287);
                          m.select(268, 4);
                      }),
              1);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
    EXPECT_EQ(Flash(0x3F, 0xFFE0, v.size()), v);
}

TEST_F(FlashOnChip, ProtectedAreasAreRefusedByTheChip)
{
    ASSERT_EQ(Program(SRecord(2, 0x3F8000, Pattern(8, 1)) + SRecord(9, 0, {}), true,
                      [](DialogModel& m) {
                          m.select(283, 4);  // block 0: 16k (C000-FFFF), page 0x3F
                      }),
              1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"WQ384.DLL|Error While Programming Flash in area 0x3f8000"});
    EXPECT_EQ(Flash(0x3F, 0x8000, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
}

}  // namespace

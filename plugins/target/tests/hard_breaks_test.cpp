// The breakpoint-module dialog: what it shows from the settings, what its
// buttons change, what "&Ok" writes to the settings and to the chip.
#include "plugins/target/hard_breaks.h"
#include "plugins/target/target_plugin.h"
#include "plugins/target/tests/plugin_fixture.h"

namespace {

using namespace plugin_test;
using wq384::DialogModel;

// Drives TargetHardBreaks through scripted dialogs. Expectations look at three places: the HDBKPT
// settings, the block writes logged by the fake pod, and the host's count of breakpoint
// notifications.
class HardBreaks : public PluginTest {
protected:
    void SetUp() override
    {
        // The base SetUp resets the fakes and ends by closing the plug-in, so Init has to come
        // after it; the other way round, the plug-in would be closed again before the test ran.
        PluginTest::SetUp();
        Init();
    }
    // The register writes: "put(address,1) value".
    std::vector<std::string> RegisterWrites() const { return plugin_test::Pod().calls("put("); }
    // Opens the dialog with `allocated`, runs `script` on it; its result.
    int32_t Run(int32_t allocated, const std::function<void(DialogModel&)>& script, uint32_t base = 0)
    {
        // The copy is taken before the script touches the dialog, so shown holds the state as
        // opened, even after the dialog has gone. Effects of clicks must be checked on d inside
        // the script.
        ui.script = [&](DialogModel& d) {
            shown = d;
            script(d);
        };
        return TargetHardBreaks(allocated, base);
    }
    DialogModel shown{"", ""};
};

// Control byte a0 is 80 from control 204 plus 20 from 207. In 4e the 40 comes from 219 and the low
// nibble e from the access choices 222 and 232. The log prints addresses in decimal, so registers
// 0x28 to 0x2F appear as 40 to 47.
TEST_F(HardBreaks, OkWritesTheSettingsAndTheEightRegistersInOrder)
{
    const int32_t result = Run(1, [](DialogModel& d) {
        d.set_checked(204);
        d.command(204);
        d.set_checked(207);
        d.command(207);
        d.set_checked(219);
        d.set_checked(222);
        d.set_checked(232);
        d.set_text(217, "0x4100");
        d.set_text(216, "0");
        d.set_text(238, "0xC100");
        d.set_text(237, "");
        d.command(240);
    }, 0x0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Setting("HDBKPT", "BrkCt0"), "a0");
    EXPECT_EQ(Setting("HDBKPT", "BrkCt1"), "4e");
    EXPECT_EQ(Setting("HDBKPT", "BrkAval"), "4100");
    // The setting keeps the page as entered; only the byte sent to the chip becomes 3E.
    EXPECT_EQ(Setting("HDBKPT", "BrkAvalPage"), "0");
    EXPECT_EQ(Setting("HDBKPT", "BrkDval"), "c100");
    EXPECT_EQ(Setting("HDBKPT", "BrkDvalPage"), "0");
    // A page of 0 names the fixed page of the address.
    const std::vector<std::string> expected = {"put(40,1) A0", "put(41,1) 4E", "put(42,1) 3E", "put(43,1) 41",
                                               "put(44,1) 00", "put(45,1) 3F", "put(46,1) C1", "put(47,1) 00"};
    EXPECT_EQ(RegisterWrites(), expected);
    // The module was allocated before and stays so, hence no notification to the host.
    EXPECT_EQ(Host().bkpt_notes, 0);
}

// With page 0, 0x4000-0x7FFF gives 3E and 0xC000-0xFFFF gives 3F. Addresses outside those two
// ranges keep 00, and a page other than 0 is written as typed.
TEST_F(HardBreaks, PagesOfZeroAreReplacedOnlyForTheFixedPages)
{
    struct Case {
        const char* address;
        const char* page;
        const char* written;
    };
    const Case cases[] = {
        {"0x4100", "0", "3E"}, {"0x7FFF", "0", "3E"}, {"0xC100", "0", "3F"}, {"0xFFFF", "0x0", "3F"},
        {"0x9000", "0", "00"}, {"0x3FFF", "0", "00"}, {"0x4100", "0x30", "30"}, {"0x9000", "0x3c", "3C"},
    };
    for (const Case& c : cases) {
        // Each pass adds eight writes to the log; without clearing it the second pass would count
        // 16.
        plugin_test::Pod().log.clear();
        Run(1, [&](DialogModel& d) {
            d.set_text(217, c.address);
            d.set_text(216, c.page);
            d.command(240);
        }, 0x100);
        const std::vector<std::string> writes = RegisterWrites();
        ASSERT_EQ(writes.size(), 8u);
        // The base is added to the register address: 0x100 + 42 = 298 for the third register,
        // which takes the first page.
        EXPECT_EQ(writes[2], std::string("put(298,1) ") + c.written) << c.address << " " << c.page;
    }
}

// Releasing changes the allocation from 1 to 0, so the result is 0 and the host is notified once.
// Control 201 must stay enabled, as it is the way back to an allocated module.
TEST_F(HardBreaks, ReleasedModuleWritesSettingsButNoRegister)
{
    const int32_t result = Run(1, [](DialogModel& d) {
        d.set_checked(202);
        d.command(202);
        EXPECT_FALSE(d.enabled(217));
        EXPECT_FALSE(d.enabled(204));
        EXPECT_TRUE(d.enabled(201));
        d.command(240);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(RegisterWrites().empty());
    EXPECT_EQ(Host().bkpt_notes, 1);
    EXPECT_EQ(Setting("HDBKPT", "BrkCt0"), "0");
}

// Each run returns the allocation it was given, whatever was clicked before. The stored 80 would
// turn into 0 if the release were saved.
TEST_F(HardBreaks, CancelAndClosingLeaveEverythingAsItWas)
{
    SetSetting("HDBKPT", "BrkCt0", "80");
    EXPECT_EQ(Run(1, [](DialogModel& d) {
        d.set_checked(202);
        d.command(202);
        d.command(241);
    }), 1);
    EXPECT_EQ(Run(0, [](DialogModel& d) {
        d.set_checked(201);
        d.command(201);
        d.command(241);
    }), 0);
    // A dialog that ends without an answer (no display) is a cancel.
    EXPECT_EQ(Run(1, [](DialogModel& d) {
        d.set_checked(202);
        d.command(202);
    }), 1);
    EXPECT_TRUE(RegisterWrites().empty());
    EXPECT_EQ(Setting("HDBKPT", "BrkCt0"), "80");
    EXPECT_EQ(Host().bkpt_notes, 0);
}

// The settings build up over the three openings, so a value set for the second is still stored for
// the third unless it is overwritten.
TEST_F(HardBreaks, OpeningShowsTheStoredSettings)
{
    // Nothing stored: zeros, boxes of a bare "0x".
    Run(0, [](DialogModel& d) { d.command(241); });
    EXPECT_EQ(shown.text(217), "0x");
    EXPECT_TRUE(shown.checked(202));
    EXPECT_TRUE(shown.checked(205) && shown.checked(208) && shown.checked(210) && shown.checked(213));
    EXPECT_TRUE(shown.checked(218) && shown.checked(221) && shown.checked(227) && shown.checked(230));
    EXPECT_FALSE(shown.enabled(216));

    // A 256-byte range stored for breakpoint 0 is selected; full mode shows
    // breakpoint 1 as a value with its data compare.
    SetSetting("HDBKPT", "BrkCt0", "e0");
    // 60 is 01 10 0000 in bits: the top pair selects 219, the next pair 235.
    SetSetting("HDBKPT", "BrkCt1", "60");
    SetSetting("HDBKPT", "BrkAval", "c0de");
    SetSetting("HDBKPT", "BrkDvalPage", "3d");
    Run(1, [](DialogModel& d) { d.command(241); });
    EXPECT_EQ(shown.text(217), "0xc0de");
    // The page box is filled from its setting even though full mode hides it.
    EXPECT_EQ(shown.text(237), "0x3d");
    EXPECT_TRUE(shown.checked(219));
    EXPECT_TRUE(shown.checked(204) && shown.checked(207) && shown.checked(211));
    EXPECT_TRUE(shown.checked(235));  // bits 5-4 = 10: low byte
    EXPECT_EQ(shown.text(226), "Value");
    for (int hidden : {225, 237, 227, 228, 229, 230, 231, 232})
        EXPECT_FALSE(shown.visible(hidden)) << hidden;
    for (int visible : {233, 234, 235, 236, 239, 221, 222, 223})
        EXPECT_TRUE(shown.visible(visible)) << visible;

    // Tagged: the access radios go.
    SetSetting("HDBKPT", "BrkCt0", "90");
    // 3f has 11 in bits 5-4, which outside full mode selects 229. Its access bits are all set too,
    // yet those radios stay hidden while the breakpoint is tagged.
    SetSetting("HDBKPT", "BrkCt1", "3f");
    Run(1, [](DialogModel& d) { d.command(241); });
    EXPECT_TRUE(shown.checked(214));
    EXPECT_TRUE(shown.checked(229));
    EXPECT_EQ(shown.text(226), "Address");
    for (int hidden : {221, 222, 223, 230, 231, 232, 233, 239})
        EXPECT_FALSE(shown.visible(hidden)) << hidden;
}

// The checks inside the script use the live dialog because each mode command redraws it. The
// expected 50 is 40 for full mode plus 10 for tagged; f0 is 11 from 220 followed by 11 from 236,
// with a low nibble of 0.
TEST_F(HardBreaks, ModeButtonsReshowAndOkRebuildsTheControls)
{
    Run(1, [](DialogModel& d) {
        d.set_checked(220);   // a choice made before a mode change is kept
        d.set_checked(211);
        d.command(211);
        EXPECT_TRUE(d.checked(220));
        EXPECT_EQ(d.text(226), "Value");
        d.set_checked(236);
        d.set_checked(214);
        d.command(214);
        EXPECT_FALSE(d.visible(222));
        d.set_text(238, "0x1234");
        d.command(240);
    });
    // Full mode, tagged, SWI; no access bits.
    EXPECT_EQ(Setting("HDBKPT", "BrkCt0"), "50");
    EXPECT_EQ(Setting("HDBKPT", "BrkCt1"), "f0");
    const std::vector<std::string> writes = RegisterWrites();
    ASSERT_EQ(writes.size(), 8u);
    // The 16-bit value is split high byte first: 0x1234 gives 12 at address 46 and 34 at 47.
    EXPECT_EQ(writes[6], "put(46,1) 12");
    EXPECT_EQ(writes[7], "put(47,1) 34");
}

// A leading 0 means octal, so 0100 is 64 and is stored as hexadecimal 40. Values keep their low 16
// bits: 0x12345 becomes 2345. Without the cut, the longest case would also read as octal 100 and
// store 40 instead of 0.
TEST_F(HardBreaks, BoxesReadDecimalOctalAndHexadecimalUpToTwelveCharacters)
{
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"100", "64"}, {"0100", "40"}, {"0x100", "100"}, {"0X1f", "1f"}, {"", "0"}, {"junk", "0"},
        {"0x12345", "2345"}, {"000000000000100", "0"},  // cut at 12 characters: "000000000000"
    };
    for (const Case& c : cases) {
        Run(1, [&](DialogModel& d) {
            d.set_text(217, c.typed);
            d.command(240);
        });
        EXPECT_EQ(Setting("HDBKPT", "BrkAval"), c.stored) << c.typed;
    }
}

TEST_F(HardBreaks, WithoutThePodLibraryTheSettingsStillGoAndNothingIsCalled)
{
    // The fixture's SetUp has already initialised the plug-in with a pod library. It is closed and
    // initialised again so that this time the load fails.
    TargetClose();
    pod_library_present = false;
    Init();
    // Drops messages raised so far, so the single box expected below must come from the dialog
    // run.
    ui.boxes.clear();
    EXPECT_EQ(Run(1, [](DialogModel& d) {
        d.set_text(217, "0x8000");
        d.command(240);
    }), 1);
    EXPECT_EQ(Setting("HDBKPT", "BrkAval"), "8000");
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"WQ384 TARGET DLL|MISSING PODLIB DLL"});
    EXPECT_TRUE(RegisterWrites().empty());
}

}  // namespace

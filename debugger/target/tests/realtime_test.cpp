// The real-time views: their settings, the refresh (never nested) by the
// timer or once per poll of a run, the real-time data window's base that
// must lie outside the program window, and its session keys.
#include "debugger/target/memory_access.h"
#include "debugger/target/realtime_views.h"
#include "debugger/target/run_control.h"
#include "debugger/target/tests/target_fixture.h"
#include "platform/profile.h"

namespace {

// Each test feeds settings or dialog answers through the fixture's recording host, calls the
// real-time functions and compares two things: the state behind RealTime(), and what the host
// recorded, such as windows, check marks and refresh counts. The run tests execute an endless
// loop, so a simulated Escape at a chosen poll decides how long refreshing lasts. The window tests
// carry the base and display settings from a dialog answer into the window, the settings and a
// session file, then back.
TEST_F(TargetLayerTest, RealTimeSettingsAreRead)
{
    struct Case {
        const char* timing;
        const char* base;
        const char* config;
        int expectTiming;
        uint32_t expectBase;
        MemoryViewConfig expectConfig;
    };
    // Fields are separated by comma or semicolon and judged one by one; the base is hexadecimal
    // with or without 0x. In the last row the first 12 of 13 timing characters are 000000000025,
    // hence 25.
    const Case cases[] = {
        {"25", "0x1000", "0,4,3", 25, 0x1000, {0, 4, 3}},
        {"0", "c000", "1;1;1", 0, 0xC000, {1, 1, 1}},
        {"abc", "", "9,3,x", 0, 0, {1, 2, 4}},  // what does not parse keeps its default
        {"0000000000250", "zz", "", 25, 0, {1, 2, 4}},  // 12 characters read
    };
    for (const Case& c : cases) {
        // Without the reset, a config field that does not parse would keep the previous row's
        // value, not the default.
        ResetRealTimeViews();
        host.set("REALTIME", "TIMING", c.timing);
        host.set("REALTIME", "BASE", c.base);
        host.set("REALTIME", "CONFIG", c.config);
        ReadRealTimeOptions();
        EXPECT_EQ(RealTime().timingMs, c.expectTiming) << c.timing;
        EXPECT_EQ(RealTime().base, c.expectBase) << c.base;
        EXPECT_EQ(RealTime().config.ascii, c.expectConfig.ascii) << c.config;
        EXPECT_EQ(RealTime().config.unitSize, c.expectConfig.unitSize) << c.config;
        EXPECT_EQ(RealTime().config.format, c.expectConfig.format) << c.config;
    }
    ResetRealTimeViews();
    // A missing timing gives 10, unlike the unparsable "abc" above, which gives 0.
    host.settings.erase("REALTIME/TIMING");
    ReadRealTimeOptions();
    EXPECT_EQ(RealTime().timingMs, 10);
}

class RealTimeRun : public TargetLayerTest {
protected:
    void SetUp() override
    {
        TargetLayerTest::SetUp();
        connected_pod();
        // The branch offset 0xFE is -2, back to 0x2000 itself, so the program never ends and only
        // stopAtPoll stops the run.
        const uint8_t loop[] = {0x20, 0xFE};  // bra *
        ASSERT_EQ(WriteTargetMemory(loop, 0x2000), 1);
        SetPagedPC(0x2000);
        host.realTimeMonitors = true;
    }
};

TEST_F(RealTimeRun, WithoutATimerTheRunRefreshesOncePerPoll)
{
    RealTime().timingMs = 0;
    // The Escape comes at poll 11, which refreshes nothing; the ten polls before it refresh once
    // each.
    views.stopAtPoll = 11;
    SelectExecMode(1);
    EXPECT_EQ(host.monitorRefreshes, 10);
    EXPECT_FALSE(host.Timer().Running());
}

TEST_F(RealTimeRun, TheTimerRefreshesDuringAFreeRunOnly)
{
    RealTime().timingMs = 20;
    Options().delayMs = 10;
    // 21 turns of 10 ms would last 210 ms, room for about ten 20 ms ticks. Polls made by the timer
    // use up some of the 21, so only bounds can be checked.
    views.stopAtPoll = 21;
    SelectExecMode(1);
    // The timer's procedure polls too, so the Escape comes after fewer turns.
    EXPECT_GE(host.monitorRefreshes, 4);
    EXPECT_LE(host.monitorRefreshes, 11);
    EXPECT_FALSE(host.Timer().Running());
    // A step is no free run: one refresh after it, no timer.
    const int before = host.monitorRefreshes;
    StepOneInstruction();
    EXPECT_EQ(host.monitorRefreshes, before + 1);
}

// A monitor refresh that asks for another refresh meanwhile.
class NestingHost : public RecordingTargetHost {
public:
    // Counting comes before the inner request, so a nested refresh would show as a count above 1.
    // The inner call must also leave the progress flag set, since the outer refresh is still
    // running.
    void RefreshRtMonitors() override
    {
        ++monitorRefreshes;
        RefreshRealTimeViews();
        EXPECT_TRUE(RealTimeRefreshInProgress());
    }
};

TEST_F(TargetLayerTest, RefreshesNeverNest)
{
    NestingHost nesting;
    nesting.realTimeMonitors = true;
    SetTargetHost(&nesting);
    RefreshRealTimeViews();
    EXPECT_EQ(nesting.monitorRefreshes, 1);
    EXPECT_FALSE(RealTimeRefreshInProgress());
    // The local host dies with this test, so the fixture's host must be back before teardown.
    SetTargetHost(&host);
}

TEST_F(TargetLayerTest, TheDataWindowsBaseMustLieOutsideTheProgramWindow)
{
    host.realTimeAnswer = {{"0x8000", {1, 2, 4}}};
    ToggleRealTimeData();
    ASSERT_EQ(host.windows.size(), 1u);
    EXPECT_FALSE(host.windows[0].open);  // opened and closed again
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"Real Time DATA cannot be IN PAGED Area"});
    EXPECT_EQ(RealTime().base, 0u);
    EXPECT_EQ(host.checkedItems.back(), (std::pair<int, bool>{20103, false}));

    host.realTimeAnswer = {{"0x1000", {0, 4, 3}}};
    ToggleRealTimeData();
    ASSERT_EQ(host.windows.size(), 2u);
    EXPECT_TRUE(host.windows[1].open);
    EXPECT_EQ(host.windows[1].title, "Real Time Mem:0x1000");
    // The dialog is offered base 0 because the refused 0x8000 was not kept.
    EXPECT_EQ(host.dialogs.back(), "KIVDATA_CONF 0x0");
    EXPECT_EQ(*host.get("REALTIME", "BASE"), "1000");
    EXPECT_EQ(*host.get("REALTIME", "CONFIG"), "0,4,3");
    EXPECT_EQ(host.checkedItems.back(), (std::pair<int, bool>{20103, true}));
    EXPECT_EQ(host.toolbarButtons.back(), (std::pair<int, bool>{20103, true}));
    RefreshRealTimeViews();
    EXPECT_EQ(host.windows[1].paints, 1);
    ToggleRealTimeData();
    EXPECT_FALSE(host.windows[1].open);

    // 0x3C9000 is CPU address 0x9000 in page 0x3C, inside the window from 0x8000 to 0xBFFF; 0xC000
    // is the first address above it.
    EXPECT_EQ(SetRealTimeDataBase(0x3C9000), 0);
    EXPECT_EQ(SetRealTimeDataBase(0xC000), 1);
    EXPECT_EQ(RealTime().base, 0xC000u);
    // An address text that neither evaluates nor names a symbol.
    host.realTimeAnswer = {{"nosuch", {1, 2, 4}}};
    // This failure comes before any window is opened, so the count stays at 2, whereas the refused
    // 0x8000 opened one and closed it.
    ToggleRealTimeData();
    EXPECT_EQ(frame.errorBoxes.back(), "Can't evaluate nosuch");
    EXPECT_EQ(host.windows.size(), 2u);
}

TEST_F(TargetLayerTest, TheDataWindowComesBackWithItsSession)
{
    host.realTimeAnswer = {{"0x1000", {1, 2, 4}}};
    host.rectangle = ViewRectangle{11, 311, 21, 221};
    ToggleRealTimeData();
    const std::string session = dir.file("s.ssn");
    SaveRealTimeSession(session);
    EXPECT_EQ(get_profile_string("REALTIME", "WINDOW", "", session), "YES");
    EXPECT_EQ(get_profile_string("REALTIME", "BASE", "", session), "1000");
    // The base is saved in decimal (0x1000 is 4096), and each rectangle value is one less than the
    // host's, 11 becoming 10. Loading uses the saved numbers unchanged.
    EXPECT_EQ(get_profile_string("DualPort", "DATA", "", session), "4096,8,1,2,4,10,310,20,220");

    // Cleared so that the 0x1000 found after loading can only come from the session file.
    RealTime().base = 0;
    LoadRealTimeSession(session);
    ASSERT_EQ(host.windows.size(), 2u);
    EXPECT_FALSE(host.windows[0].open);  // the open one closed first
    EXPECT_TRUE(host.windows[1].open);
    EXPECT_EQ(host.windows[1].base, 0x1000u);
    ASSERT_TRUE(host.windows[1].position);
    EXPECT_EQ(host.windows[1].position->left, 10);
    EXPECT_EQ(host.windows[1].position->bottom, 220);
    EXPECT_TRUE(RealTimeDataWindowOpen());

    // The comparison is case-sensitive: a lower-case "yes" leaves the window closed.
    write_profile_string("REALTIME", "WINDOW", "yes", session);
    ToggleRealTimeData();  // closed
    LoadRealTimeSession(session);
    EXPECT_FALSE(RealTimeDataWindowOpen());  // only "Y..." opens it
}

TEST_F(TargetLayerTest, TheRefreshTimingDialogAndTheMonitorsToggle)
{
    // The setting keeps the text as typed, while the command below writes the value back in
    // decimal.
    ApplyRefreshTiming("0x20");
    EXPECT_EQ(RealTime().timingMs, 32);
    EXPECT_EQ(*host.get("REALTIME", "TIMING"), "0x20");
    TargetMenuCommand(20105);
    EXPECT_EQ(*host.get("REALTIME", "TIMING"), "32");
    TargetMenuCommand(20104);
    TargetMenuCommand(20104);
    EXPECT_EQ(host.monitorWindowShows, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.checkedItems.back(), (std::pair<int, bool>{20104, false}));
}

}  // namespace

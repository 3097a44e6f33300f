// The real-time monitors' window place in the settings file: the text
// written, what is read back, and when it counts.
#include <gtest/gtest.h>

#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/rt_monitor_place.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

TEST(RtMonitorPlace, TextsWrittenAndReadBack)
{
    const struct {
        Rect host;
        const char* text;  // left, right, top, bottom, each one less
    } written[] = {
        {{10, 20, 310, 220}, "9,309,19,219"},
        {{0, 0, 1, 1}, "-1,0,-1,0"},
        {{-40, -8, 200, 100}, "-41,199,-9,99"},
    };
    for (const auto& w : written) {
        EXPECT_EQ(RtMonitorPositionText(w.host), w.text);
        EXPECT_EQ(RtMonitorPositionFrom(w.text), w.host) << w.text;  // back where it was
    }
    const struct {
        const char* text;
        std::optional<Rect> host;
    } read[] = {
        {"0x10,0x20,0,40", Rect{17, 1, 33, 41}},  // the numbers' own radix
        {"9, 309, 19, 219", Rect{10, 20, 310, 220}},  // blanks before a number are skipped
        {"", std::nullopt},
        {"1,2,3", std::nullopt},
        {"a,b,c,d", std::nullopt},
        {"10,5,0,50", std::nullopt},  // right before left
        {"0,50,10,10", std::nullopt},  // no height
    };
    for (const auto& r : read)
        EXPECT_EQ(RtMonitorPositionFrom(r.text), r.host) << r.text;
}

class RtMonitorPlaceSettings : public UiTest {};

TEST_F(RtMonitorPlaceSettings, KeptInTheSettingsFileAndUsedInTheFreeArrangementOnly)
{
    TheFrame().arrangement = ARRANGE_FREE;
    EXPECT_EQ(RtMonitorWindowPlace(), std::nullopt);  // nothing kept yet
    SaveRtMonitorWindowPlace({100, 50, 500, 250});
    EXPECT_NE(ini().find("[RtMonWindow]\nPosition=99,499,49,249\n"), std::string::npos) << ini();
    EXPECT_EQ(RtMonitorWindowPlace(), (Rect{100, 50, 500, 250}));
    for (WindowArrangement arrangement : {ARRANGE_CASCADE, ARRANGE_HORIZONTAL, ARRANGE_VERTICAL}) {
        TheFrame().arrangement = arrangement;
        EXPECT_EQ(RtMonitorWindowPlace(), std::nullopt) << arrangement;
    }
}

}  // namespace

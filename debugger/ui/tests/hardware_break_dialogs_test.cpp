// The hardware-breakpoint dialogs as control-number models: the bit each
// radio and box stands for, what the mode, owner and options show and
// enable, and the record "&Ok" hands on.
#include <gtest/gtest.h>

#include <set>

#include "debugger/ui/model/hardware_break_dialogs.h"

namespace {

// The tests drive Tk144BreakModel and Kd128BreakModel through control numbers alone: a model is
// built from a dialog record, takes clicks or typed text, and then answers Checked, Shown, Enabled
// and Text or gives a new record from Result. The two dialogs share numbers but not meanings: 138
// gives mode 0x80 in the one and turns full mode on in the other. hidden() picks out of a given
// list the controls a model does not show, so one comparison covers both what must be hidden and
// what must show; a control missing from the list goes unchecked.
std::set<int> hidden(const ControlDialog& d, std::initializer_list<int> controls)
{
    std::set<int> out;
    for (int c : controls)
        if (!d.Shown(c))
            out.insert(c);
    return out;
}

TEST(HardBreakDialogs, Tk144RadiosAndBoxesGiveTheirBits)
{
    Tk144BreakDialog opened;
    // The owner starts as the user so that the click on 132 has a value to clear.
    opened.user = true;
    opened.value0 = "0x1000";
    opened.value1 = "0x2000";
    const struct {
        int control;
        const char* field;
        int value;
    } cases[] = {
        {136, "mode", 0x40},    {137, "mode", 0xC0},   {138, "mode", 0x80},   {142, "full0", 1},
        {141, "full0", 0},      {145, "full1", 1},     {156, "access0", 3},   {157, "access0", 2},
        {158, "access0", 0},    {150, "access1", 0xC}, {151, "access1", 8},   {153, "access1", 0},
        {161, "bytes", 0x20},   {162, "bytes", 0x10},  {163, "bytes", 0},     {139, "programOnly", 1},
        {146, "enable1", 1},    {132, "user", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // Each case gets a fresh model of the same record, so no click carries over into the next
        // case.
        Tk144BreakModel m(opened);
        m.Click(c.control);
        EXPECT_TRUE(m.Checked(c.control));
        const Tk144BreakDialog r = m.Result();
        const std::map<std::string, int> got = {
            {"mode", r.mode},       {"full0", r.full0},     {"full1", r.full1}, {"access0", r.access0},
            {"access1", r.access1}, {"bytes", r.bytes},     {"user", r.user},   {"programOnly", r.programOnly},
            {"enable1", r.enable1},
        };
        // at() throws for a field name the map lacks, so a misspelt table row fails rather than
        // passing as 0.
        EXPECT_EQ(got.at(c.field), c.value);
        EXPECT_EQ(r.value0, "0x1000");
    }
    // Opened with the mode off, "BDM &Dual Mode" shows and is what Ok gives;
    // bit patterns no radio stands for show as the last radio.
    opened.mode = 0;
    // The bytes radios stand for 0x20, 0x10 and 0, so 0x30 matches none and falls to 163. The
    // access0 radios stand for 3, 2 and 0, so 1 falls to 158.
    opened.bytes = 0x30;
    opened.access0 = 0x01;
    Tk144BreakModel off(opened);
    EXPECT_TRUE(off.Checked(137));
    EXPECT_TRUE(off.Checked(163));
    EXPECT_TRUE(off.Checked(158));
    // No click is needed for this: a record opened with mode 0 comes back with 0xC0.
    EXPECT_EQ(off.Result().mode, 0xC0);
    // Texts typed into the edits.
    off.SetText(HB_VALUE1, "0x3000");
    EXPECT_EQ(off.Result().value1, "0x3000");
}

TEST(HardBreakDialogs, Tk144ShowsTheControlsOfTheModeAndOptions)
{
    const std::initializer_list<int> all = {144, 145, 150, 151, 153, 154, 155, 156, 157, 158, 161, 162, 163};
    // Three rules combine in the rows. With enable1 off, 144, 145, 154 and 155 are hidden;
    // programOnly hides the access radios 150 to 158; mode 0x80 hides 144, 145 and the access1
    // radios whatever the options. The bytes radios 161 to 163 show only in mode 0x80 with enable1
    // on.
    const struct {
        uint8_t mode;
        bool programOnly, enable1;
        std::set<int> hidden;
    } cases[] = {
        {0x40, false, false, {144, 145, 154, 155, 161, 162, 163}},
        {0x40, false, true, {161, 162, 163}},
        {0xC0, true, true, {150, 151, 153, 156, 157, 158, 161, 162, 163}},
        {0x80, false, true, {144, 145, 150, 151, 153}},
        {0x80, false, false, {144, 145, 150, 151, 153, 154, 155, 161, 162, 163}},
        {0x80, true, true, {144, 145, 150, 151, 153, 156, 157, 158}},
    };
    for (const auto& c : cases) {
        // The cast makes the mode print as a number; a uint8_t would print as a character.
        SCOPED_TRACE(::testing::Message() << int(c.mode) << c.programOnly << c.enable1);
        Tk144BreakDialog d;
        d.mode = c.mode;
        d.programOnly = c.programOnly;
        d.enable1 = c.enable1;
        Tk144BreakModel m(d);
        EXPECT_EQ(hidden(m, all), c.hidden);
    }
    // A click changes what shows at once.
    Tk144BreakDialog d;
    d.mode = 0x40;
    Tk144BreakModel m(d);
    m.Click(146);
    m.Click(138);
    // 161 needs both clicks, enable1 from 146 and mode 0x80 from 138. 144 would show with enable1
    // on in mode 0x40, so its absence comes from the mode.
    EXPECT_TRUE(m.Shown(161));
    EXPECT_FALSE(m.Shown(144));
}

TEST(HardBreakDialogs, TheOwnerEnablesEverythingButTheStatusAndTheButtons)
{
    Tk144BreakDialog t;
    Kd128BreakDialog k;
    Tk144BreakModel tk(t);
    Kd128BreakModel kd(k);
    // The casts give both list elements one type, without which the loop's braced list could not
    // be deduced.
    for (ControlDialog* m : {static_cast<ControlDialog*>(&tk), static_cast<ControlDialog*>(&kd)}) {
        // These numbers exist in both dialogs, so one list samples the edits and radios of each.
        for (int id : {HB_MODE, HB_VALUE0, HB_VALUE1, 137, 138, 150, 156})
            EXPECT_FALSE(m->Enabled(id)) << id;
        for (int id : {HB_ALLOCATE, HB_RELEASE, HB_OK, HB_CANCEL, HB_STATUS})
            EXPECT_TRUE(m->Enabled(id)) << id;
        EXPECT_TRUE(m->Checked(HB_RELEASE));
        m->Click(HB_ALLOCATE);
        for (int id : {HB_MODE, HB_VALUE0, HB_VALUE1, 137, 138, 150, 156})
            EXPECT_TRUE(m->Enabled(id)) << id;
        // Releasing must disable the controls again, not only leave them off at the start.
        m->Click(HB_RELEASE);
        EXPECT_FALSE(m->Enabled(HB_VALUE0));
    }
}

TEST(HardBreakDialogs, Kd128RadiosGiveTheirBitsAndFullModeHidesBreakpointOnesOwnControls)
{
    // The access bits lie the other way round from the Tk144 dialog: here access0 uses 0x0C and
    // access1 uses 3.
    Kd128BreakDialog opened;
    opened.user = true;
    opened.address0 = "0x8000";
    opened.page0 = "0x3E";
    opened.value1 = "0x55";
    opened.page1 = "0";
    const struct {
        int control;
        const char* field;
        int value;
    } cases[] = {
        {165, "enabled", 1}, {166, "enabled", 0}, {183, "bdm", 1},        {184, "bdm", 0},
        {138, "full", 1},    {137, "full", 0},    {169, "tagged", 1},     {170, "tagged", 0},
        {173, "range0", 0},  {174, "range0", 0x40}, {175, "range0", 0xC0}, {176, "range1", 0},
        {177, "range1", 0x10}, {178, "range1", 0x30}, {156, "access0", 0x0C}, {157, "access0", 0x08},
        {158, "access0", 0}, {150, "access1", 3}, {151, "access1", 2},    {153, "access1", 0},
        {179, "compare", 0}, {180, "compare", 0x10}, {181, "compare", 0x20}, {182, "compare", 0x30},
    };
    // The range1 radios are hidden in full mode and the compare radios outside it, so whichever
    // mode the record opens in, one of these groups is clicked while hidden. Click, Checked and
    // Result must work for hidden controls too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        Kd128BreakModel m(opened);
        m.Click(c.control);
        EXPECT_TRUE(m.Checked(c.control));
        const Kd128BreakDialog r = m.Result();
        const std::map<std::string, int> got = {
            {"enabled", r.enabled}, {"bdm", r.enterBdm}, {"full", r.fullMode},    {"tagged", r.tagged},
            {"range0", r.range0},   {"range1", r.range1}, {"access0", r.access0}, {"access1", r.access1},
            {"compare", r.compare},
        };
        EXPECT_EQ(got.at(c.field), c.value);
        EXPECT_EQ(r.page0, "0x3E");
        EXPECT_EQ(r.value1, "0x55");
    }

    const std::initializer_list<int> all = {150, 151, 153, 156, 157, 158, 172, 176, 177, 178, 179, 180, 181, 182,
                                            185, 186};
    // Full mode trades breakpoint one's own controls (its access and range1 radios, 172 and 186)
    // for the compare radios and 185. Tagged hides both access groups, and with both set the
    // hidden sets add up.
    const struct {
        bool full, tagged;
        std::set<int> hidden;
        const char* label;
    } views[] = {
        {false, false, {179, 180, 181, 182, 185}, "Address"},
        {true, false, {150, 151, 153, 172, 176, 177, 178, 186}, "Value"},
        {false, true, {150, 151, 153, 156, 157, 158, 179, 180, 181, 182, 185}, "Address"},
        {true, true, {150, 151, 153, 156, 157, 158, 172, 176, 177, 178, 186}, "Value"},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(::testing::Message() << v.full << v.tagged);
        Kd128BreakDialog d;
        d.fullMode = v.full;
        d.tagged = v.tagged;
        Kd128BreakModel m(d);
        EXPECT_EQ(hidden(m, all), v.hidden);
        EXPECT_EQ(m.Text(187), v.label);
    }
    // A range no radio stands for shows as "Full Compare".
    opened.range0 = 0x80;
    // The range0 radios stand for 0, 0x40 and 0xC0, so 0x80 matches none. The fallback here is the
    // first radio, not the last as in the Tk144 dialog, and Result gives its 0.
    Kd128BreakModel odd(opened);
    EXPECT_TRUE(odd.Checked(173));
    EXPECT_EQ(odd.Result().range0, 0);
}

}  // namespace

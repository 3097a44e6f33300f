// The target layer's smaller dialogs as control-number models: the one-field
// dialogs' controls, what "Verify FLASH" shows and hands on, and the
// real-time memory configuration's radios.
#include <gtest/gtest.h>

#include "debugger/ui/model/target_dialog_models.h"

namespace {

TEST(TargetDialogModels, OneFieldDialogsByResource)
{
    // Each record carries its own OK and Cancel numbers because they differ: TIMER uses 232 and
    // 233 where the other two use 1 and 2.
    const struct {
        const char* resource;
        const char* title;
        int edit, ok, cancel;
        FieldFilter filter;
    } cases[] = {
        {"RAMFLASH", "Ram Address", 100, 1, 2, FieldFilter::Hex},
        {"SPEED", "Speed", 236, 1, 2, FieldFilter::Decimal},
        {"TIMER", "Refresh Timing", 231, 232, 233, FieldFilter::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        const OneFieldDialog* d = FindOneFieldDialog(c.resource);
        // A null result has to stop the test here, as the lines below read through the pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->title, c.title);
        EXPECT_EQ(d->edit, c.edit);
        EXPECT_EQ(d->ok, c.ok);
        EXPECT_EQ(d->cancel, c.cancel);
        EXPECT_EQ(d->filter, c.filter);
    }
    // The lookup matches case exactly: "SPEED" is found while "speed" gives null, as does an empty
    // name, so a caller has to test the result.
    EXPECT_EQ(FindOneFieldDialog("speed"), nullptr);
    EXPECT_EQ(FindOneFieldDialog(""), nullptr);
}

TEST(TargetDialogModels, VerifyShowsTheRangeOnlyForSelect)
{
    // The flag picks the address kind: true opens with Physical checked, false with Paged, as the
    // last line of the test shows.
    VerifyModel m("prog.s19", true);
    EXPECT_TRUE(m.Checked(VERIFY_ALL));
    EXPECT_TRUE(m.Checked(VERIFY_PHYSICAL));
    EXPECT_EQ(m.Text(VERIFY_FILE), "prog.s19");
    // The two fields and their labels are shown and hidden as one group.
    for (int id : {VERIFY_FROM, VERIFY_TO, VERIFY_FROM_LABEL, VERIFY_TO_LABEL})
        EXPECT_FALSE(m.Shown(id)) << id;
    m.Click(VERIFY_SELECT);
    m.SetText(VERIFY_FROM, "0x4000");
    m.SetText(VERIFY_TO, "0x7FFF");
    for (int id : {VERIFY_FROM, VERIFY_TO, VERIFY_FROM_LABEL, VERIFY_TO_LABEL})
        EXPECT_TRUE(m.Shown(id)) << id;
    EXPECT_TRUE(m.Select());
    EXPECT_FALSE(m.Checked(VERIFY_ALL));
    // The address kind is a radio group of its own, so changing it leaves the typed From address
    // as it was.
    m.Click(VERIFY_PAGED);
    EXPECT_FALSE(m.Physical());
    EXPECT_EQ(m.Text(VERIFY_FROM), "0x4000");
    // Going back to All hides the range again: visibility follows the radio checked now.
    m.Click(VERIFY_ALL);
    EXPECT_FALSE(m.Shown(VERIFY_TO));
    EXPECT_TRUE(VerifyModel("", false).Checked(VERIFY_PAGED));
}

TEST(TargetDialogModels, RealTimeConfigurationRadios)
{
    const struct {
        // Rows give ascii, unit size and format in that order. A nonzero ascii counts as on, so 5
        // checks the same radio as 1; unit 3 and format 9 match no radio and open as word and
        // hexadecimal.
        MemoryViewConfig opened;
        int ascii, unit, format;  // the radios checked
    } cases[] = {
        {{1, 2, 4}, CONF_ASCII_ON, CONF_WORD, CONF_HEXADECIMAL},
        {{0, 1, 1}, CONF_ASCII_OFF, CONF_BYTE, CONF_BINARY},
        {{5, 4, 3}, CONF_ASCII_ON, CONF_LONG, CONF_DECIMAL},
        {{1, 3, 9}, CONF_ASCII_ON, CONF_WORD, CONF_HEXADECIMAL},  // no radio: the defaults
    };
    for (const auto& c : cases) {
        RealTimeConfigModel m("0x1000", c.opened);
        EXPECT_TRUE(m.Checked(c.ascii));
        EXPECT_TRUE(m.Checked(c.unit));
        EXPECT_TRUE(m.Checked(c.format));
    }
    RealTimeConfigModel m("0x1000", MemoryViewConfig{});
    // One model takes all four clicks, so each result builds on the one before. From the default
    // unit 2 and format 4, ASCII off gives {0, 2, 4}, Byte changes only the unit to {0, 1, 4},
    // Octal only the format to {0, 1, 2}, and Long gives {0, 4, 2}.
    const struct {
        int click;
        MemoryViewConfig result;
    } clicks[] = {{CONF_ASCII_OFF, {0, 2, 4}}, {CONF_BYTE, {0, 1, 4}}, {CONF_OCTAL, {0, 1, 2}}, {CONF_LONG, {0, 4, 2}}};
    for (const auto& c : clicks) {
        m.Click(c.click);
        const MemoryViewConfig r = m.Config();
        EXPECT_EQ(r.ascii, c.result.ascii) << c.click;
        EXPECT_EQ(r.unitSize, c.result.unitSize) << c.click;
        EXPECT_EQ(r.format, c.result.format) << c.click;
    }
    EXPECT_TRUE(m.AddressGiven());
    m.SetText(CONF_ADDRESS, "");
    EXPECT_FALSE(m.AddressGiven());
}

}  // namespace

namespace {

TEST(TargetDialogModels, FlashDialogBoxesRangeAndLists)
{
    const FlashDialogLayout* tk144 = FindFlashDialogLayout("TK144FLASH");
    ASSERT_NE(tk144, nullptr);
    FlashDialogState opened;
    opened.file = "app.s19";
    opened.paged = true;
    // Entry i of the array belongs to control FLASH_ERASE_BOX + i, so boxes 0 and 2 open checked.
    opened.erase = {true, false, true, false};
    FlashModel m(*tk144, opened);
    EXPECT_TRUE(m.Checked(FLASH_ALL));
    EXPECT_TRUE(m.Checked(FLASH_PAGED));
    EXPECT_TRUE(m.Checked(FLASH_ERASE_BOX));
    EXPECT_FALSE(m.Checked(FLASH_ERASE_BOX + 1));
    EXPECT_FALSE(m.Shown(FLASH_FROM));
    m.Click(FLASH_SELECT);
    EXPECT_TRUE(m.Shown(FLASH_FROM));
    EXPECT_TRUE(m.Shown(FLASH_TO));
    m.SetText(FLASH_FROM, "0x8000");
    m.SetText(FLASH_TO, "0xBFFF");
    // A click toggles a box: after boxes 1 and 0 are clicked, {true, false, true, false} has
    // become {false, true, true, false}, with box 2 untouched.
    m.Click(FLASH_ERASE_BOX + 1);
    m.Click(FLASH_ERASE_BOX);
    m.Click(FLASH_PHYSICAL);
    FlashDialogState r = m.Result();
    EXPECT_EQ(r.file, "app.s19");
    EXPECT_TRUE(r.select);
    EXPECT_EQ(r.from, "0x8000");
    EXPECT_EQ(r.to, "0xBFFF");
    EXPECT_FALSE(r.paged);
    EXPECT_EQ(r.erase, (std::array<bool, 4>{false, true, true, false}));

    // A box or list the resource lacks stays clear whatever is clicked.
    for (const char* resource : {"TK144FLASH", "DB128FLASH", "E256FLASH", "AMD29FFLASH"}) {
        SCOPED_TRACE(resource);
        const FlashDialogLayout* layout = FindFlashDialogLayout(resource);
        ASSERT_NE(layout, nullptr);
        // The default state starts with the boxes clear, so one click per number must leave set
        // exactly those the layout names.
        FlashModel f(*layout, FlashDialogState{});
        for (int i = 0; i < 4; ++i) {
            f.Click(FLASH_ERASE_BOX + i);
            f.Click(FLASH_PROTECT_BOX + i);
            f.SetList(FLASH_LOW_LIST + i, 2);
            f.SetList(FLASH_HIGH_LIST + i, 3);
        }
        const FlashDialogState s = f.Result();
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(s.erase[i], layout->erase[i] != nullptr) << i;
            EXPECT_EQ(s.protect[i], layout->protect[i] != nullptr) << i;
            // Protection lists count from block 0 up to protectionBlocks. With a count of 2,
            // entries 0 and 1 would keep selection 2 and entries 2 and 3 would stay 0.
            EXPECT_EQ(s.low[i], static_cast<int>(i) < layout->protectionBlocks ? 2 : 0) << i;
            EXPECT_EQ(s.high[i], static_cast<int>(i) < layout->protectionBlocks ? 3 : 0) << i;
        }
    }
}

}  // namespace

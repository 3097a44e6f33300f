// The status bar and its gauge, the tool bar's table and run state, the
// function-key bindings, their menu labels and the KEYBIND dialog.
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/model/tool_bar.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {
class BarsTest : public UiTest {};
class KeysTest : public UiTest {};
}  // namespace

TEST(StatusBarModel, PartEdgesAndGaugeArea)
{
    // W = width - 20, L = W - 120: L/4, L/2, L/2 + L/4, L.
    EXPECT_EQ(StatusPartEdges(1000), (std::array<int, 4>{215, 430, 645, 860}));
    EXPECT_EQ(StatusPartEdges(643), (std::array<int, 4>{125, 251, 376, 503}));
    // Narrower than the gauge: negative edges shift arithmetically.
    EXPECT_EQ(StatusPartEdges(100), (std::array<int, 4>{-10, -20, -30, -40}));
    EXPECT_EQ(GaugeArea({0, 0, 800, 22}), (Rect{680, 2, 780, 20}));
}

TEST_F(BarsTest, Gauge)
{
    CreateStatusBar(true, 21);
    EXPECT_EQ(TheStatusBar().height, 22);
    WinStatGauge(1, 200);
    WinStatGaugeAdd(50);
    EXPECT_EQ(GaugeFillWidth(TheStatusBar().reached, TheStatusBar().total), 25);
    WinStatGaugeAdd(150);
    EXPECT_EQ(GaugeFillWidth(TheStatusBar().reached, TheStatusBar().total), 100);
    // Amounts beyond the total stay within the 100-pixel area.
    WinStatGaugeAdd(400);
    EXPECT_EQ(GaugeFillWidth(TheStatusBar().reached, TheStatusBar().total), 100);
    // Off: nothing is added or kept.
    WinStatGauge(0, 0);
    WinStatGaugeAdd(50);
    EXPECT_EQ(TheStatusBar().reached, 0u);
    EXPECT_FALSE(TheStatusBar().gaugeOn);
    // A total of 0 draws nothing and divides by nothing.
    WinStatGauge(1, 0);
    WinStatGaugeAdd(10);
    EXPECT_EQ(GaugeFillWidth(TheStatusBar().reached, TheStatusBar().total), 0);
}

TEST_F(BarsTest, TextsNeedTheBar)
{
    EXPECT_EQ(LeftStatus("lost"), 0);
    CreateStatusBar(true);
    EXPECT_EQ(LeftStatus("a"), 1);
    MiddleStatus("b");
    RightStatus("c");
    LastStatus("d");
    EXPECT_EQ(TheStatusBar().texts, (std::array<std::string, 4>{"a", "b", "c", "d"}));
    // The bar takes the main window's client width for its parts.
    EXPECT_EQ(TheStatusBar().edges, StatusPartEdges(ui.client.width()));
    CreateStatusBar(false);
    EXPECT_EQ(RightStatus("x"), 0);
}

TEST(ToolBarModel, Table)
{
    std::span<const ToolEntry> entries = ToolEntries();
    ASSERT_EQ(entries.size(), 30u);
    int separators = 0, checks = 0;
    for (const ToolEntry& e : entries) {
        separators += e.style == ToolStyle::Separator;
        checks += e.style == ToolStyle::Check;
        if (e.style == ToolStyle::Separator)
            EXPECT_EQ(e.command, 100);
        else
            EXPECT_NE(ToolTipText(e.command), nullptr) << e.command;
    }
    EXPECT_EQ(separators, 11);
    EXPECT_EQ(checks, 10);
    EXPECT_EQ(entries[1].picture, ToolPicture::OpenFile);
    EXPECT_EQ(entries[29].command, 20103);
    EXPECT_STREQ(ToolTipText(320), "Toggle Disasembly Window");
    EXPECT_STREQ(ToolTipText(1200), "Toggle Terminal Window");
    EXPECT_EQ(ToolTipText(100), nullptr);
    EXPECT_EQ(ToolTipText(202), nullptr);
    EXPECT_EQ(ToolbarInfoFieldRect(900, {600, 2, 623, 24}), (Rect{713, 2, 890, 22}));
}

TEST_F(BarsTest, ToolBarRunState)
{
    CreateToolBar(28);
    auto state_of = [](int command) {
        for (size_t i = 0; i < ToolEntries().size(); ++i)
            if (ToolEntries()[i].command == command)
                return TheToolBar().states[i];
        return ToolState::Enabled;
    };
    UpdateToolBarRunState(true);
    for (int id : {101, 805, 204, 203, 211, 205, 201})
        EXPECT_EQ(state_of(id), ToolState::Indeterminate) << id;
    EXPECT_EQ(state_of(1), ToolState::Enabled);
    EXPECT_EQ(state_of(300), ToolState::Enabled);
    UpdateToolBarRunState(false);
    EXPECT_EQ(state_of(201), ToolState::Enabled);
    EXPECT_EQ(state_of(1), ToolState::Indeterminate);
    CheckToolbarButton(310, true);
    EXPECT_EQ(state_of(310), ToolState::Checked);
    CheckToolbarButton(310, false);
    EXPECT_EQ(state_of(310), ToolState::Enabled);
    SetToolbarInfo("2 Active Code Events");
    EXPECT_EQ(TheToolBar().info, "2 Active Code Events");
}

TEST_F(KeysTest, FunctionKeyRunsItsBinding)
{
    // F1 plain opens the help; codes outside F1-F12 run nothing.
    FunctionKeyWith(KEY_F1, false, false);
    EXPECT_TRUE(logged("ShowHelpPage contents "));
    ui.log.clear();
    for (int code : {0, KEY_F1 - 1, KEY_F12 + 1, 0x7FFFFFFF, -1})
        EXPECT_EQ(FunctionKey(code), 0) << code;
    EXPECT_TRUE(ui.log.empty());
    // Shift+F5 bound to 201 (go), Ctrl+Shift+F12 to 113 (About).
    TheKeyBindings().keys[4][1] = 201;
    TheKeyBindings().keys[11][3] = 113;
    extensions.commandNames = {"go"};
    ui.modifiers = 1;
    FunctionKey(KEY_F1 + 4);
    EXPECT_EQ(extensions.commandsRun, std::vector<std::string>{"go"});
    ui.modifiers = 3;
    FunctionKey(KEY_F12);
    EXPECT_TRUE(logged("ShowAboutBox"));
    ui.modifiers = 0;
    EXPECT_EQ(FunctionKey(KEY_F1 + 4), 0);  // plain F5 is unbound
    // F10 as a system key.
    EXPECT_EQ(AltF10Key(), 0);
    TheKeyBindings().keys[9][0] = 113;
    EXPECT_EQ(AltF10Key(), 1);
}

TEST_F(KeysTest, SettingsRoundTrip)
{
    // Two numbers change only the plain and Shift entries; the fourth field
    // is Ctrl+Shift.
    write_ini("[KeyBindings]\n<F3>=0,201\n<F4>=0,0,0,203\n<F5>=bad\n");
    TheKeyBindings().keys[2] = {7, 7, 7, 7};
    ReadKeyBindings();
    EXPECT_EQ(TheKeyBindings().keys[2], (KeyRow{0, 201, 7, 7}));
    EXPECT_EQ(TheKeyBindings().keys[3], (KeyRow{0, 0, 0, 203}));
    EXPECT_EQ(TheKeyBindings().keys[4], (KeyRow{0, 0, 0, 0}));
    EXPECT_EQ(TheKeyBindings().keys[0], (KeyRow{13001, 0, 0, 0}));
    WriteKeyBindings();
    EXPECT_EQ(ReadSetting("KeyBindings", "<F3>", ""), "0,201,7,7");
    EXPECT_EQ(ReadSetting("KeyBindings", "<F12>", ""), "0,0,0,0");
    EXPECT_EQ(KeyNameForCommand(201), "<Shift><F3>");
    EXPECT_EQ(KeyNameForCommand(203), "<Shift><Ctrl><F4>");
    EXPECT_EQ(KeyNameForCommand(999), std::nullopt);
}

TEST(KeyLabels, LabelText)
{
    EXPECT_EQ(LabelText("&Go", std::string("<Shift><F5>")), "&Go \b<Shift><F5>");
    EXPECT_EQ(LabelText("On &Kiv \b<F1>", std::nullopt), "On &Kiv ");
    EXPECT_EQ(LabelText("On &Kiv \b<F1>", std::string("<F2>")), "On &Kiv \b<F2>");
    EXPECT_EQ(LabelText("&Go", std::nullopt), "&Go");
    // Item texts are read with at most 59 characters.
    EXPECT_EQ(LabelText(std::string(80, 'a'), std::string("<F1>")), std::string(59, 'a') + " \b<F1>");
}

TEST_F(KeysTest, MenuLabels)
{
    // Shift+F5 bound to Go; the default F1 binding removed.
    TheKeyBindings().keys[4][1] = 201;
    TheKeyBindings().keys[0][0] = 0;
    LabelMenuShortcuts();
    EXPECT_EQ(MenuItemText(201), "&Go \b<Shift><F5>");
    EXPECT_EQ(MenuItemText(13001), "On &Kiv ");
    EXPECT_EQ(FindMenuItem(13001)->id, 13001);
}

TEST_F(KeysTest, KeyBindingDialog)
{
    KeyBindingDialog d;
    d.Open();
    EXPECT_EQ(d.key(), 0);
    EXPECT_EQ(d.keyText(), "");
    // Set, Clear and a selection before a key: "No Key Selected".
    d.Press(KeyBindingDialog::SET);
    d.Select(3);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"Box Error: No Key Selected", "Box Error: No Key Selected"}));
    // Shift+F5: the field shows the keys, nothing selected.
    d.Press(KeyBindingDialog::SHIFT);
    d.Press(KeyBindingDialog::KEY_FIRST + 4);
    EXPECT_EQ(d.keyText(), "<Shift><F5>");
    EXPECT_EQ(d.selection(), -1);
    // Bind "Go. Resume Execution".
    int go = -1;
    for (size_t i = 0; i < KeyBindingCommands().size(); ++i)
        if (KeyBindingCommands()[i].id == 201)
            go = static_cast<int>(i);
    d.Select(go);
    d.Press(KeyBindingDialog::SET);
    EXPECT_EQ(TheKeyBindings().keys[4][1], 201);
    // The F1 key typed in the dialog chooses F1 and shows its binding.
    d.Press(KeyBindingDialog::SHIFT);
    d.FunctionKeyDown(KEY_F1);
    EXPECT_EQ(d.keyText(), "<F1>");
    EXPECT_EQ(KeyBindingCommands()[static_cast<size_t>(d.selection())].id, 13001);
    // Clear empties the entry; Close keeps the table.
    d.Press(KeyBindingDialog::CLEAR);
    EXPECT_EQ(TheKeyBindings().keys[0][0], 0);
    EXPECT_EQ(d.selection(), -1);
    EXPECT_TRUE(d.Press(KeyBindingDialog::CLOSE));
    EXPECT_EQ(d.result(), 1);
    LabelMenuShortcuts();
    EXPECT_EQ(MenuItemText(201), "&Go \b<Shift><F5>");
    EXPECT_EQ(MenuItemText(13001), "On &Kiv ");
}

TEST_F(KeysTest, CancelAfterSet)
{
    // Cancel restores the table, but the old command's label that Set
    // removed stays removed until the next Close.
    KeyBindingDialog d;
    d.Open();
    d.Press(KeyBindingDialog::KEY_FIRST);  // F1, bound to 13001
    d.Select(0);                           // Application Map
    d.Press(KeyBindingDialog::SET);
    EXPECT_EQ(MenuItemText(13001), "On &Kiv ");
    EXPECT_TRUE(d.Press(KeyBindingDialog::CANCEL));
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(TheKeyBindings().keys[0][0], 13001);
    EXPECT_EQ(MenuItemText(13001), "On &Kiv ");
}

TEST(KeyCommands, Table)
{
    EXPECT_EQ(KeyBindingCommands().size(), 60u);
    EXPECT_EQ(KeyBindingCommands().front().id, 130);
    EXPECT_STREQ(KeyBindingCommands().back().name, "Step Until a Condition is Met");
    EXPECT_EQ(KeyName(12), "<F12>");
}

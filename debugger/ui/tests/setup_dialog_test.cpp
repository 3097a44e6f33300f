// The target's Setup dialog as a control-number model: what it opens with,
// the Target and Cable lists' rules (and what they change at once), the
// radios' shown fields and the choices "OK" hands on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "debugger/target/chip_models.h"
#include "debugger/target/connection.h"
#include "debugger/target/target_options.h"
#include "debugger/ui/model/setup_dialog.h"
#include "tests/support/scratch_dir.h"

namespace {

// Fills one SetupDialogState by hand, builds a SetupModel from it, then drives the model by
// control number through Select, Click and SetText and reads back texts, checks, selections,
// visibility and Result. The tests start from this one opening state; a variant edits its copy
// before the model is constructed. Selecting a target or a cable also writes to the shared
// Options() or Connection() at once, without OK. SetupDialogOk then carries the model's choices
// into both and into the settings file, so the fixture redirects that file and resets the shared
// state after each test.
SetupDialogState setup_opening()
{
    SetupDialogState s;
    s.dllVersion = "1.20";
    s.firmwareVersion = " ??.??";
    // The cable text shown in SETUP_CABLE is separate from cableSelection, which picks the entry
    // of the SETUP_CABLE_TYPE list.
    s.cable = "USB Rev D";
    s.cableList = {"Wirebox", "Hubcat"};
    s.cableSelection = "Hubcat";
    s.portList = {"LPT1", "USB1", "USB2"};
    s.portSelection = "USB2";
    s.targetList = {"A4", "A128", "DB128", "9S12C32", "DJ64", "DP256", "TK144"};
    s.targetSelection = "DP256";
    s.eepromStart = "0x400";
    s.eepromEnd = "0xfff";
    s.regBase = "0x0";
    s.ramForProgramming = "0x2000";
    s.inits = "board.cfg";
    s.resetInits = "reset.cfg";
    s.eraseEeprom = true;
    s.verify = true;
    s.resetOnLoad = true;
    s.flashEnable = true;
    // The value is the control number of the radio to check: 220 is SETUP_ISTEP, 221
    // SETUP_BGNDSTEP and 222 SETUP_HARDBREAKS.
    s.execRadio = 221;
    s.altSpeed = "4000";
    s.resetSpeed = "2000";
    s.busClock = false;
    s.eepromControls = true;
    return s;
}

// Probes control numbers 200 to 243 in ascending order, so an expected list must be ascending too.
// A control outside that range is not noticed here.
std::vector<int> setup_hidden(const SetupModel& m)
{
    std::vector<int> out;
    for (int c = 200; c <= 243; ++c)
        if (!m.Shown(c))
            out.push_back(c);
    return out;
}

class SetupDialog : public testing::Test {
protected:
    // OK writes the settings file: the test's own, never the user's.
    void SetUp() override { ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1); }
    // Runs while dir still exists, since members are destroyed after TearDown. Without the two
    // resets, a target or cable picked in one test would still be set when the next one starts in
    // the same process.
    void TearDown() override
    {
        ResetTargetOptions();
        ResetConnectionState();
        ::unsetenv("KIVDEBUG_HOME");
    }
    test_support::ScratchDir dir{"vt-setup-dialog"};
};

TEST_F(SetupDialog, OpensWithTheStateOfTheOptions)
{
    SetupModel m(setup_opening());
    const struct {
        int control;
        const char* text;
    } texts[] = {
        {SETUP_DLL_VERSION, "1.20"}, {SETUP_FIRMWARE_VERSION, " ??.??"}, {SETUP_CABLE, "USB Rev D"},
        {SETUP_EEPROM_START, "0x400"}, {SETUP_EEPROM_END, "0xfff"}, {SETUP_REGBASE, "0x0"},
        {SETUP_RAM, "0x2000"}, {SETUP_ALT_SPEED, "4000"}, {SETUP_RESET_SPEED, "2000"},
        {SETUP_INITS, "board.cfg"}, {SETUP_RESET_INITS, "reset.cfg"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(m.Text(t.control), t.text) << t.control;
    EXPECT_EQ(m.Selected(SETUP_CABLE_TYPE), "Hubcat");
    EXPECT_EQ(m.Selected(SETUP_PORT), "USB2");
    EXPECT_EQ(m.Selected(SETUP_TARGET), "DP256");
    EXPECT_EQ(m.Items(SETUP_PORT).size(), 3u);
    // The opening state never assigns eraseFlash, resetOnConnect or eepromEnable, so their
    // unchecked boxes rest on the initial values of SetupDialogState. The radios come from single
    // fields: execRadio 221 checks only SETUP_BGNDSTEP, and busClock false checks
    // SETUP_CLOCK_DEFAULT.
    const struct {
        int control;
        bool checked;
    } checks[] = {
        {SETUP_ERASE_EEPROM, true}, {SETUP_ERASE_FLASH, false}, {SETUP_VERIFY, true},
        {SETUP_RESET_ON_CONNECT, false}, {SETUP_RESET_ON_LOAD, true}, {SETUP_EEPROM_ENABLE, false},
        {SETUP_FLASH_ENABLE, true}, {SETUP_ISTEP, false}, {SETUP_BGNDSTEP, true}, {SETUP_HARDBREAKS, false},
        {SETUP_CLOCK_DEFAULT, true}, {SETUP_CLOCK_BUS, false},
    };
    for (const auto& c : checks)
        EXPECT_EQ(m.Checked(c.control), c.checked) << c.control;
    // Without the bus clock the speed fields are hidden; all else shows.
    EXPECT_EQ(setup_hidden(m), (std::vector<int>{236, 237, 238, 239}));
    EXPECT_TRUE(m.Enabled(SETUP_CLOCK_BUS));
    EXPECT_TRUE(m.Enabled(SETUP_HARDBREAKS));
}

TEST_F(SetupDialog, OpeningVariants)
{
    const std::vector<int> speeds = {236, 237, 238, 239};
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each edits a
        // fresh opening state, so no case inherits another's change.
        void (*change)(SetupDialogState&);
        std::vector<int> hidden;
        bool busEnabled;
        int execChecked;
    } cases[] = {
        {"bus clock shows the speeds", [](SetupDialogState& s) { s.busClock = true; }, {}, true, 221},
        {"no EEPROM hides 225-230", [](SetupDialogState& s) { s.eepromControls = false; },
         {225, 226, 227, 228, 229, 230, 236, 237, 238, 239}, true, 221},
        {"Wirebox greys Bus Speed", [](SetupDialogState& s) { s.cableSelection = "Wirebox"; }, speeds, false, 221},
        {"hard breaks", [](SetupDialogState& s) { s.execRadio = 222; }, speeds, true, 222},
        {"instruction steps", [](SetupDialogState& s) { s.execRadio = 220; }, speeds, true, 220},
        {"another radio is hard breaks", [](SetupDialogState& s) { s.execRadio = 7; }, speeds, true, 222},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupDialogState s = setup_opening();
        c.change(s);
        SetupModel m(s);
        EXPECT_EQ(setup_hidden(m), c.hidden);
        EXPECT_EQ(m.Enabled(SETUP_CLOCK_BUS), c.busEnabled);
        EXPECT_TRUE(m.Checked(c.execChecked));
    }
    // A selection the list lacks shows the first entry; an empty list none.
    SetupDialogState s = setup_opening();
    s.portSelection = "USB7";
    // targetSelection still says "DP256" here, so the empty answer below shows that the selection
    // must be found in the list and is not just echoed.
    s.targetList.clear();
    SetupModel m(s);
    EXPECT_EQ(m.Selected(SETUP_PORT), "LPT1");
    EXPECT_EQ(m.Selected(SETUP_TARGET), "");
    EXPECT_TRUE(m.Items(SETUP_TARGET).empty());
    // An unknown control number yields an empty list instead of failing.
    EXPECT_TRUE(m.Items(999).empty());
}

TEST_F(SetupDialog, TargetSelectionBringsItsDefaults)
{
    const struct {
        const char* target;
        const char* ram;
        const char* start;
        const char* end;
        bool eeprom;
    } cases[] = {
        {"A4", "0x800", "0x1000", "0x1fff", true},   {"DB128", "0x1000", "0x0", "0x7ff", true},
        {"A128", "0x1000", "0x0", "0x7ff", true},    {"9S12C32", "0x800", "0x800", "0xfff", false},
        {"DJ64", "0x800", "0x0", "0x3ff", true},     {"DP256", "0x2000", "0x400", "0xfff", true},
        {"TK144", "0x2000", "0x800", "0xfff", true}, {"nonsense", "0x800", "0x1000", "0x1fff", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        SetupModel m(setup_opening());
        // Unlike the opening selection, Select does not fall back to the first entry: "nonsense"
        // is not in the list, yet it becomes the selection and brings the same values as "A4".
        m.Select(SETUP_TARGET, c.target);
        EXPECT_EQ(m.Selected(SETUP_TARGET), c.target);
        EXPECT_EQ(m.Text(SETUP_RAM), c.ram);
        EXPECT_EQ(m.Text(SETUP_EEPROM_START), c.start);
        EXPECT_EQ(m.Text(SETUP_EEPROM_END), c.end);
        // These six controls are the EEPROM group. For "9S12C32" they are hidden, yet the range
        // 0x800 to 0xfff is still filled in and passed to Options().
        for (int id = 225; id <= 230; ++id)
            EXPECT_EQ(m.Shown(id), c.eeprom) << id;
        // The EEPROM range is taken at once (Cancel keeps it).
        EXPECT_EQ(HexText(Options().eepromStart), c.start);
        EXPECT_EQ(HexText(Options().eepromEnd), c.end);
    }
    // A chip without EEPROM hides the group; another shows it again.
    SetupModel m(setup_opening());
    m.Select(SETUP_TARGET, "9S12C32");
    EXPECT_FALSE(m.Shown(SETUP_EEPROM_GROUP));
    m.Select(SETUP_TARGET, "DB128");
    EXPECT_TRUE(m.Shown(SETUP_EEPROM_GROUP));
}

TEST_F(SetupDialog, AnA4HasNoHardBreaks)
{
    SetupDialogState s = setup_opening();
    // Starting on hard breaks gives the A4 something to move: its selection shifts the check to
    // SETUP_BGNDSTEP and greys the hard breaks radio.
    s.execRadio = 222;
    SetupModel m(s);
    m.Select(SETUP_TARGET, "A4");
    EXPECT_TRUE(m.Checked(SETUP_BGNDSTEP));
    EXPECT_FALSE(m.Enabled(SETUP_HARDBREAKS));
    // Result reads the radios as they now stand, so it gives 221 and not the 222 the state opened
    // with.
    EXPECT_EQ(m.Result().execRadio, 221);
    m.Select(SETUP_TARGET, "DP256");
    EXPECT_TRUE(m.Enabled(SETUP_HARDBREAKS));
    EXPECT_TRUE(m.Checked(SETUP_BGNDSTEP));  // the choice stays the user's
    // Only a checked hard breaks radio is moved by the A4; instruction steps survive the same
    // selection.
    m.Click(SETUP_ISTEP);
    m.Select(SETUP_TARGET, "A4");
    EXPECT_TRUE(m.Checked(SETUP_ISTEP));
}

TEST_F(SetupDialog, CableAndClockRadios)
{
    SetupModel m(setup_opening());
    m.Click(SETUP_CLOCK_BUS);
    EXPECT_TRUE(m.Checked(SETUP_CLOCK_BUS));
    EXPECT_TRUE(m.Shown(SETUP_RESET_SPEED));
    EXPECT_TRUE(m.Shown(SETUP_ALT_SPEED_LABEL));
    // "Wirebox": the fast-cable flag cleared at once, "&Default" checked,
    // "&Bus Speed" greyed and the speeds hidden.
    Connection().fastCable = true;
    m.Select(SETUP_CABLE_TYPE, "Wirebox");
    EXPECT_FALSE(Connection().fastCable);
    EXPECT_TRUE(m.Checked(SETUP_CLOCK_DEFAULT));
    EXPECT_FALSE(m.Enabled(SETUP_CLOCK_BUS));
    EXPECT_EQ(setup_hidden(m), (std::vector<int>{236, 237, 238, 239}));
    EXPECT_FALSE(m.Result().hubcat);
    // Going back to "Hubcat" sets the flag and enables the bus radio again, but does not bring
    // back the bus clock chosen earlier.
    m.Select(SETUP_CABLE_TYPE, "Hubcat");
    EXPECT_TRUE(Connection().fastCable);
    EXPECT_TRUE(m.Enabled(SETUP_CLOCK_BUS));
    EXPECT_TRUE(m.Checked(SETUP_CLOCK_DEFAULT));  // the clock stays as it was
    m.Click(SETUP_CLOCK_BUS);
    m.Click(SETUP_CLOCK_DEFAULT);
    EXPECT_FALSE(m.Shown(SETUP_RESET_SPEED));
    // A list the dialog lacks changes nothing.
    m.Select(999, "x");
    EXPECT_EQ(m.Selected(999), "");
}

TEST_F(SetupDialog, OkHandsOnTheControlsAsTheyStand)
{
    SetupModel m(setup_opening());
    // Click flips a check box but selects a radio: erase flash goes from off to on and verify from
    // on to off, while SETUP_ISTEP takes the check from SETUP_BGNDSTEP.
    m.Click(SETUP_ERASE_FLASH);
    m.Click(SETUP_VERIFY);
    m.Click(SETUP_ISTEP);
    m.Click(SETUP_CLOCK_BUS);
    m.Select(SETUP_PORT, "LPT1");
    // This selection alone changes the RAM field to 0x1000 and the EEPROM range to 0x0 through
    // 0x7ff, which Result is expected to return below.
    m.Select(SETUP_TARGET, "DB128");
    m.SetText(SETUP_REGBASE, "0x800");
    m.SetText(SETUP_RESET_SPEED, "8000");
    m.SetText(SETUP_INITS, "other.cfg");
    const SetupChoices c = m.Result();
    EXPECT_TRUE(c.hubcat);
    EXPECT_TRUE(c.eraseEeprom);
    EXPECT_TRUE(c.eraseFlash);
    EXPECT_FALSE(c.verify);
    EXPECT_FALSE(c.resetOnConnect);
    EXPECT_TRUE(c.resetOnLoad);
    EXPECT_FALSE(c.eepromEnable);
    EXPECT_TRUE(c.flashEnable);
    EXPECT_EQ(c.port, "LPT1");
    EXPECT_EQ(c.target, "DB128");
    EXPECT_EQ(c.regBase, "0x800");
    EXPECT_EQ(c.ramForProgramming, "0x1000");
    EXPECT_EQ(c.execRadio, 220);
    EXPECT_EQ(c.resetSpeed, "8000");
    EXPECT_EQ(c.altSpeed, "4000");
    EXPECT_TRUE(c.busClock);
    EXPECT_EQ(c.inits, "other.cfg");
    EXPECT_EQ(c.resetInits, "reset.cfg");
    EXPECT_EQ(c.eepromStart, "0x0");
    EXPECT_EQ(c.eepromEnd, "0x7ff");

    // OK turns the texts into values: "0x800" is read as hexadecimal and "8000" as decimal, and
    // the port "LPT1" is split into the link "LPT" and the port "1".
    SetupDialogOk(m);
    EXPECT_EQ(Options().chipModel, CHIP_DB128);
    EXPECT_EQ(Options().regBase, 0x800u);
    EXPECT_EQ(Options().ramForProgramming, 0x1000u);
    EXPECT_EQ(Options().execMode, EXEC_ISTEP);
    EXPECT_FALSE(Options().verifyOnLoad);
    EXPECT_EQ(Options().eepromEnd, 0x7FFu);
    EXPECT_EQ(Connection().linkText, "LPT");
    EXPECT_EQ(Connection().portText, "1");
    EXPECT_EQ(Connection().resetSpeedKHz, 8000);
    EXPECT_TRUE(Connection().busClock);
    // The connection's choices are kept in the settings file.
    const std::string settings = test_support::read_file(dir.file("KIVDEBUG.INI"));
    // The newline in the searched text pins the end of the value, so 80000 would not match.
    EXPECT_NE(settings.find("BDMRSPEED=8000\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("BDMSPEED=BUSSPEED\n"), std::string::npos) << settings;
}

}  // namespace

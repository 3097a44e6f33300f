// Chip models, target options and the Target menu: the model table, the
// settings read and written, the menu's state and commands, the Setup,
// Ram Address and Speed dialogs' logic, the family dispatch table.
#include "debugger/target/chip_models.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/tests/target_fixture.h"

namespace {

// Ties each row to its position, names and menu id, so a model added or moved without renumbering
// fails here.
TEST(ChipModels, TheTableHasEighteenModelsWithTheirMenuItemsAndRegisters)
{
    auto rows = ChipModelTable();
    ASSERT_EQ(rows.size(), 18u);
    std::set<int> menu_ids;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Ids start at 1 and follow the row order, so row 0 has id 1 and id 0 stands for no row.
        EXPECT_EQ(rows[i].id, static_cast<int>(i + 1));
        menu_ids.insert(rows[i].menuId);
        // Compares addresses, so each lookup must return the row inside the table and not an equal
        // row elsewhere.
        EXPECT_EQ(FindChipByValue(rows[i].name), &rows[i]);
        EXPECT_EQ(FindChipByValue(rows[i].lowerName), &rows[i]);
        EXPECT_EQ(FindChipByMenuId(rows[i].menuId), &rows[i]);
    }
    EXPECT_EQ(*menu_ids.begin(), 20060);
    EXPECT_EQ(*menu_ids.rbegin(), 20077);
    // 18 different ids between 20060 and 20077 fill that span exactly, so there are no gaps and no
    // duplicates.
    EXPECT_EQ(menu_ids.size(), 18u);
    // PPAGE at +0xFF on the TK144 family, +0x35 on the A4, else +0x30.
    for (const ChipModelRow& r : rows) {
        const uint16_t expected = r.id == CHIP_TK144 || r.id == CHIP_TK144A || r.id == CHIP_DT128 ? 0xFF
                                  : r.id == CHIP_A4                                              ? 0x35
                                                                                                 : 0x30;
        EXPECT_EQ(r.ppageOffset, expected) << r.name;
    }
    // The 9S12E256 says it has EEPROM space but no EEPROM operations.
    EXPECT_TRUE(FindChipModel(CHIP_9S12E256)->eepromPresent);
    EXPECT_EQ(ChipHasEeprom(CHIP_9S12E256), 0);
    EXPECT_EQ(ChipHasEeprom(CHIP_KD128), 0);
    EXPECT_EQ(ChipHasEeprom(0), 0);
    // Id 19 lies just past the last model and gets the name A4 instead of a null pointer.
    EXPECT_STREQ(GetChipName(19), "A4");
    EXPECT_STREQ(GetChipName(CHIP_9S12XX128), "9S12XX128");
    // Menu texts have their own spelling, with a small xx here, while the model's name is
    // 9S12XX128.
    EXPECT_EQ(FindChipByMenuText("9S12xx128")->id, CHIP_9S12XX128);
    EXPECT_EQ(FindChipByMenuText("KD128")->id, CHIP_KD128);
}

TEST(FlashDispatch, ModelsChooseTheirFamilies)
{
    ASSERT_EQ(FlashDispatchTable().size(), 19u);
    // A row picks a family for each operation, not one for the whole chip: the C32 erases EEPROM
    // as a DP256 but programs flash as a DJ64.
    const FlashDispatchRow& c32 = FlashDispatchOf(CHIP_9S12C32);
    EXPECT_EQ(c32.eraseEeprom, FlashFamilyId::DP256);
    EXPECT_EQ(c32.programFlash, FlashFamilyId::DJ64);
    EXPECT_STREQ(c32.flashDialog, "DJ64FLASH");
    // An id outside the table still yields a usable row, so callers get DP256 programming with
    // hardware breakpoints not settable.
    const FlashDispatchRow& outside = FlashDispatchOf(42);
    EXPECT_EQ(outside.programFlash, FlashFamilyId::DP256);
    EXPECT_STREQ(outside.flashDialog, "DB128FLASH");
    EXPECT_FALSE(outside.hardwareBreaksSettable);
    // The dialog name can be null, so whoever opens the dialog has to check it first.
    EXPECT_EQ(FlashDispatchOf(CHIP_A4).hardwareBreakDialog, nullptr);
    EXPECT_STREQ(FlashDispatchOf(CHIP_DT128).flashDialog, "DT128FLASH");
    EXPECT_STREQ(FlashDispatchOf(CHIP_9S12XX512).flashDialog, "XX512FLASH");
}

TEST_F(TargetLayerTest, ChipValuesAreMatchedWholeInTheirTwoSpellings)
{
    struct Case {
        const char* chip;
        const char* kd128;
        int model;  // 0: unknown, the model stays
    };
    // Only the all-capital and all-small spellings count: "Dj128" and the prefix "DJ12" are
    // refused. KD128 is also refused unless its own flag is on, and both "Y" and "yes" switch it
    // on.
    const Case cases[] = {
        {"dj128", "NO", CHIP_DJ128}, {"DJ128", "NO", CHIP_DJ128}, {"Dj128", "NO", 0},  {"DJ12", "NO", 0},
        {"KD128", "NO", 0},          {"KD128", "Y", CHIP_KD128},  {"kd128", "yes", CHIP_KD128},
        {"9s12xx64", "NO", CHIP_9S12XX64},
    };
    for (const Case& c : cases) {
        // The reset comes first and the model is set after it, so DP256 is the known starting
        // point. A refused value must leave exactly that model in place.
        ResetTargetLayer();
        frame.errorBoxes.clear();
        Options().chipModel = CHIP_DP256;
        host.set("TARGET", "CHIP", c.chip);
        host.set("TARGET", "KD128", c.kd128);
        ReadTargetOptions();
        if (c.model == 0) {
            EXPECT_EQ(Options().chipModel, CHIP_DP256) << c.chip;
            EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{std::string(" Unknown CHIP MODEL ") + c.chip});
        } else {
            EXPECT_EQ(Options().chipModel, c.model) << c.chip;
            EXPECT_TRUE(frame.errorBoxes.empty()) << c.chip;
        }
    }
    // The KD128 item joins the Chip Model menu once.
    host.set("TARGET", "KD128", "Y");
    // The second read is the point of the check: reading the settings again must not add the menu
    // item twice.
    ReadTargetOptions();
    ReadTargetOptions();
    ASSERT_EQ(TargetMenu().addedChipItems.size(), 1u);
    EXPECT_EQ(TargetMenu().addedChipItems[0], (std::pair<int, std::string>{20062, "&KD128"}));
}

// CHIP sets the EEPROM range and programming RAM by itself; the other keys are then checked one by
// one, including small-letter and hexadecimal spellings.
TEST_F(TargetLayerTest, ReadingOptionsSetsTheModelsRangesAndTheExecutionMode)
{
    host.set("TARGET", "CHIP", "db128");
    host.set("TARGET", "EXECMODE", "istep");
    host.set("TARGET", "REGBASE", "0x0800");
    host.set("TARGET", "DELAY", "0x14");
    host.set("TARGET", "PCONBGND", "Stay");
    host.set("TARGET", "RESETPC", "no");
    host.set("OPTIONS", "VerifyLoad", "yes");
    host.set("FLASH", "ENABLE", "no");
    ReadTargetOptions();
    const TargetOptions& o = Options();
    EXPECT_EQ(o.chipModel, CHIP_DB128);
    EXPECT_EQ(o.eepromStart, 0x000u);
    EXPECT_EQ(o.eepromEnd, 0x7FFu);
    EXPECT_EQ(o.ramForProgramming, 0x1000u);
    EXPECT_EQ(o.execMode, EXEC_ISTEP);
    EXPECT_EQ(o.regBase, 0x800u);
    // Register base plus the model's PPAGE offset: 0x800 + 0x30 = 0x830. A change of either has to
    // be carried into this address.
    EXPECT_EQ(o.ppageAddress, 0x830u);
    EXPECT_EQ(o.delayMs, 20u);
    EXPECT_FALSE(o.pcAdjust);
    EXPECT_FALSE(o.resetPcFromVector);
    EXPECT_TRUE(o.verifyOnLoad);
    EXPECT_FALSE(o.flashEnable);
    EXPECT_FALSE(o.eraseFlashOnLoad);  // the fixture's " NO"

    // Without PCONBGND the PC-adjust flag is on; numbers that do not parse are 0.
    ResetTargetLayer();
    // The key is removed, not set to an empty text, because the default for a missing key is what
    // is tested.
    host.settings.erase("TARGET/PCONBGND");
    host.set("EEPROM", "START", "zz");
    host.set("TARGET", "EXECMODE", "x");
    ReadTargetOptions();
    EXPECT_TRUE(Options().pcAdjust);
    EXPECT_EQ(Options().eepromStart, 0u);
    // An unknown mode name falls back to hardware-breakpoint stepping, with the DB128 still chosen
    // in the settings.
    EXPECT_EQ(Options().execMode, EXEC_HDBKSTEP);
}

// HDBK is asked for on a model that cannot do it; the read itself replaces the mode and tells the
// user, so later code never sees the unsupported pair.
TEST_F(TargetLayerTest, AnA4RunsWithBackgroundOpcodesNotHardwareBreaks)
{
    host.set("TARGET", "CHIP", "A4");
    host.set("TARGET", "EXECMODE", "HDBK");
    ReadTargetOptions();
    EXPECT_EQ(Options().execMode, EXEC_BGNDSTEP);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"HARD Breaks Not Available On A4\n\n Switching to BGND Steps "});
    // The A4's PPAGE offset is 0x35, and the address equals it because the register base is 0
    // here.
    EXPECT_EQ(Options().ppageAddress, 0x35u);
    EXPECT_EQ(Options().ramForProgramming, 0x800u);
}

TEST_F(TargetLayerTest, SavedOptionsReadBackThroughTheSettingsFile)
{
    // This host is local to the test and is installed by pointer, so the fixture's host must be
    // put back before the test ends.
    TargetHost file_host;  // the real settings file in KIVDEBUG_HOME
    SetTargetHost(&file_host);
    Options().eraseFlashOnLoad = false;
    Options().chipModel = CHIP_9S12XX512;
    Options().regBase = 0x800;
    Options().inits = "init.cfg";
    SaveTargetOptions();
    const std::string ini = dir.read("KIVDEBUG.INI");
    EXPECT_NE(ini.find("ERASEFLASHONLOAD=NO"), std::string::npos) << ini;
    EXPECT_NE(ini.find("CHIP=9S12XX512"), std::string::npos);
    EXPECT_NE(ini.find("REGBASE=0x800"), std::string::npos);
    // Clears the values in memory first; otherwise the checks below could pass on what was set
    // before the save.
    ResetTargetOptions();
    ReadTargetOptions();
    EXPECT_FALSE(Options().eraseFlashOnLoad);
    EXPECT_EQ(Options().chipModel, CHIP_9S12XX512);
    EXPECT_EQ(Options().regBase, 0x800u);
    EXPECT_EQ(Options().inits, "init.cfg");
    SetTargetHost(&host);
    // The recording host sees the text as written.
    SaveTargetOptions();
    // The value is written with a leading space, while the file shows ERASEFLASHONLOAD=NO. A
    // reader has to accept the word with and without the space.
    EXPECT_NE(std::find(host.settingWrites.begin(), host.settingWrites.end(), "OPTIONS/ERASEFLASHONLOAD= NO"),
              host.settingWrites.end());
}

// Walks one menu through a series of model changes, so the order matters: each step starts from
// the options the previous command left.
TEST_F(TargetLayerTest, TheMenuFollowsTheModelAndTheConnection)
{
    UpdateTargetMenu();
    EXPECT_EQ(TargetMenu().title, "&Target (Not Connected)");
    EXPECT_EQ(TargetMenu().checkedChipItem, 0);
    connected_pod();
    // Picking a model changes the option, the title and the check mark, and saves the CHIP setting
    // at once. The result 1 means the command was taken.
    EXPECT_EQ(TargetMenuCommand(20068), 1);
    EXPECT_EQ(Options().chipModel, CHIP_DJ128);
    EXPECT_EQ(TargetMenu().title, "&Target (DJ128)");
    EXPECT_EQ(TargetMenu().checkedChipItem, 20068);
    EXPECT_EQ(*host.get("TARGET", "CHIP"), "DJ128");
    TargetMenuCommand(20073);
    EXPECT_EQ(Options().chipModel, CHIP_9S12XX128);
    // The title shows the menu spelling with a small xx, not the name stored for the model.
    EXPECT_EQ(TargetMenu().title, "&Target (9S12xx128)");
    const uint32_t ram = Options().ramForProgramming;
    TargetMenuCommand(20077);
    EXPECT_EQ(Options().ramForProgramming, 0x4000u);
    // The programming RAM stays at 0x4000 from the 20077 choice, so a model change alone does not
    // bring a fitting address for every model.
    TargetMenuCommand(20066);
    EXPECT_EQ(Options().ramForProgramming, 0x4000u);  // other items leave it
    // The A4 does set its own RAM address, 0x800, and also switches off the hardware breakpoint
    // entry.
    TargetMenuCommand(20061);
    EXPECT_EQ(Options().ramForProgramming, 0x800u);
    EXPECT_FALSE(TargetMenu().hardwareBreaksEnabled);
    (void)ram;
    // The flash and hardware-breakpoint dialogs of the model.
    host.dialogs.clear();
    TargetMenuCommand(20052);  // A4: none
    TargetMenuCommand(20067);
    TargetMenuCommand(20050);
    TargetMenuCommand(20052);
    // Three dialog commands were sent but two names are recorded: the first came while the A4 was
    // selected and opened nothing.
    EXPECT_EQ(host.dialogs, (std::vector<std::string>{"DB128FLASH", "KD128HDBKPT"}));
    EXPECT_EQ(TargetMenuCommand(20099), 1);  // an id of the menu's range that does nothing
    // An id outside the menu's range returns 0, which tells the caller that the command was not
    // handled; the idle id above still returns 1.
    EXPECT_EQ(TargetMenuCommand(20200), 0);
}

// Feeds in the dialog's texts as a user would type them and checks both the live options and the
// stored settings, which do not hold the same form of each value.
TEST_F(TargetLayerTest, SetupDialogOkAppliesTheChoices)
{
    SetupChoices c;
    // The port choice is one text that is split into the link "USB" and the port "2".
    c.port = "USB2";
    c.target = "9S12xx64";
    c.ramForProgramming = "0x800";
    c.regBase = "0x0";
    c.execRadio = 221;
    c.busClock = true;
    // Hexadecimal is accepted: 0x7D0 is 7*256 + 13*16 = 2000 kHz.
    c.resetSpeed = "0x7D0";
    c.altSpeed = "4000";
    c.inits = std::string(200, 'a');
    c.hubcat = false;
    ApplySetupChoices(c);
    EXPECT_EQ(Connection().linkText, "USB");
    EXPECT_EQ(Connection().portText, "2");
    EXPECT_EQ(Options().chipModel, CHIP_9S12XX64);
    EXPECT_EQ(Options().execMode, EXEC_BGNDSTEP);
    EXPECT_EQ(Connection().resetSpeedKHz, 2000);
    EXPECT_EQ(*host.get("OPTIONS", "BDMRSPEED"), "0x7D0");  // as typed
    // With the bus clock chosen, the word BUSSPEED is stored and the typed 4000 is not.
    EXPECT_EQ(*host.get("Options", "BDMSPEED"), "BUSSPEED");
    EXPECT_EQ(*host.get("Options", "FASTCABLE"), "NO");
    // The text of 200 characters is cut to 125, so a longer entry loses its end.
    EXPECT_EQ(Options().inits.size(), 125u);
    // An unknown target is an A4 with its programming RAM.
    c.target = "HC99";
    // This typed address must lose: for an unknown target the A4's 0x800 is used instead of
    // 0x3000.
    c.ramForProgramming = "0x3000";
    ApplySetupChoices(c);
    EXPECT_EQ(Options().chipModel, CHIP_A4);
    EXPECT_EQ(Options().ramForProgramming, 0x800u);
}

// Covers what the dialog shows on opening, the defaults each target brings, and the selections
// that act before OK is pressed.
TEST_F(TargetLayerTest, SetupDialogOpensWithTheConnectionAndTheSelectionDefaults)
{
    // The cable name, port and firmware version below come from this connection, so it has to be
    // made before the dialog state is built.
    connected_pod();
    SetupDialogState s = OpenSetupDialog();
    EXPECT_EQ(s.cable, "USB-HB-12 Rev C (SIM00001)");
    EXPECT_EQ(s.cableList, std::vector<std::string>{"Hubcat"});
    EXPECT_EQ(s.cableSelection, "Hubcat");
    EXPECT_EQ(s.portList, std::vector<std::string>{"USB1"});
    EXPECT_EQ(s.portSelection, "USB1");
    EXPECT_EQ(s.targetSelection, "DP256");
    EXPECT_EQ(s.targetList.size(), 16u);  // K128 and KD128 only with their flags
    EXPECT_EQ(s.firmwareVersion, "5.10");
    // Radio 221 is the button that the OK path turns into background stepping.
    EXPECT_EQ(s.execRadio, 221);

    struct Case {
        const char* target;
        uint32_t ram, start, end;
        bool eeprom;
    };
    // The EEPROM range is filled in even where its controls are off: the 9S12E256 gives 0x400 to
    // 0xFFF with the flag false.
    const Case cases[] = {
        {"A4", 0x800, 0x1000, 0x1FFF, true},   {"DJ128", 0x1000, 0x000, 0x7FF, true},
        {"9S12C32", 0x800, 0x800, 0xFFF, false}, {"9S12xx64", 0x800, 0x000, 0x3FF, true},
        {"9S12E256", 0x2000, 0x400, 0xFFF, false}, {"TK144", 0x2000, 0x800, 0xFFF, true},
    };
    for (const Case& c : cases) {
        ChipSelectionDefaults d = SelectionDefaults(c.target);
        EXPECT_EQ(d.ramForProgramming, c.ram) << c.target;
        EXPECT_EQ(d.eepromStart, c.start) << c.target;
        EXPECT_EQ(d.eepromEnd, c.end) << c.target;
        EXPECT_EQ(d.eepromControls, c.eeprom) << c.target;
    }
    // A selection's EEPROM range is taken at once (a Cancel keeps it).
    ApplyTargetSelection("DJ64");
    EXPECT_EQ(Options().eepromEnd, 0x3FFu);
    // The cable choice also acts immediately: the fast-cable flag is cleared without
    // ApplySetupChoices being called.
    ApplyCableSelection("Wirebox");
    EXPECT_FALSE(Connection().fastCable);
}

// The address is shown in small hexadecimal letters, and applying a text updates the option and
// stores it under FLASH as well.
TEST_F(TargetLayerTest, RamAddressDialog)
{
    Options().ramForProgramming = 0x1A00;
    EXPECT_EQ(RamAddressText(), "0x1a00");
    ApplyRamAddress("0x3000");
    EXPECT_EQ(Options().ramForProgramming, 0x3000u);
    EXPECT_EQ(*host.get("FLASH", "RAMFORPROG"), "0x3000");
}

TEST_F(TargetLayerTest, TheSpecifiedSpeedConnectsOrIsReported)
{
    PodPersonality plain = pod_test::usb_personality();
    plain.measures = false;  // no measurement to fall back on
    add_pod(plain);
    ASSERT_EQ(ConnectTarget(), 1);
    module.logCalls = true;
    FreePodLibrary();
    ASSERT_EQ(BindPodLibrary(), 1);
    // No answer has been given to the speed dialog yet, which counts as a cancel. Cancel and
    // failure both return 0; only failure shows an error box.
    EXPECT_EQ(TrySpecifiedSpeed(), 0);  // cancelled
    EXPECT_TRUE(frame.errorBoxes.empty());
    EXPECT_EQ(host.dialogs.front(), "SPEED 16000");
    // The speed whose code the connection found works.
    const int found = Connection().bdmSpeedCode;
    // Turns the code into kHz with whole-number division: a code of 24 would give 200000 / 25 =
    // 8000. Using the speed already found makes success certain to be possible on this pod.
    const int kHz = 200000 / (found + 1);
    host.speedAnswer = std::to_string(kHz);
    EXPECT_EQ(TrySpecifiedSpeed(), 1) << found;
    // Looks at the last preset call, since earlier ones may come from the connection; it must
    // carry the code computed from the typed kHz.
    EXPECT_EQ(PodCalls("preset_communication_speed").back(),
              "preset_communication_speed(" + std::to_string(SpeedDialogCode(kHz)) + ")");
    EXPECT_EQ(Options().specifiedSpeedKHz, kHz);
    // "0" is an answer like any other, so it takes the failing path and is not treated as a
    // cancel.
    for (const char* speed : {"100", "0"}) {
        host.speedAnswer = speed;
        EXPECT_EQ(TrySpecifiedSpeed(), 0) << speed;
    }
    // Exactly two boxes, one for each refused speed, which also shows that the cancel and the
    // successful attempt added none.
    EXPECT_EQ(frame.errorBoxes, (std::vector<std::string>{"Can't Connect at Specified Speed ",
                                                          "Can't Connect at Specified Speed "}));
}

}  // namespace

// Flash programming against the recording pod: what the plug-in writes to
// the target, in which order, and how it fails. (The routine's work on a
// simulated chip is flash_sim_test.cpp's.)
#include <algorithm>

#include "plugins/target/flash_program.h"
#include "plugins/target/plugin_state.h"
#include "plugins/target/target_plugin.h"
#include "plugins/target/tests/plugin_fixture.h"
#include "plugins/target/tests/srec_maker.h"

namespace {

using namespace plugin_test;
using wq384::DialogModel;

// Drives the flash dialog without a user: Program writes an image file and fills in the dialog,
// Run presses a button, and the other helpers read what happened from the pod's log and the boxes
// shown.
class FlashRules : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        // Binds the host and the pod before a test opens the dialog. The marker in the routine
        // file below is the 'U' at address 0x0201; a 'V' in its place is refused, as a later test
        // shows.
        Init();
        // A routine file: some code and the ready marker.
        Write("pflash.sr", "S00600004844521B\n" + SRecord(1, 0x0000, {0x18, 0x00, 0x3F}) +
                               SRecord(1, 0x0200, {0x00, 'U'}) + SRecord(9, 0, {}));
    }
    // Runs the dialog: `script` sets it up, then `button` is pressed.
    int32_t Run(const std::function<void(DialogModel&)>& script, int button = 288)
    {
        // The stored lambda refers to Run's arguments, so it holds only during this call; a test
        // that opens the dialog again sets a new script.
        ui.script = [&, button](DialogModel& d) {
            script(d);
            d.command(button);
        };
        return TargetFlashProgram(0, kRam);
    }
    int32_t Program(const std::string& file, bool paged, const std::function<void(DialogModel&)>& more = {})
    {
        const std::string path = Write("image.s19", file);
        return Run([&](DialogModel& d) {
            d.set_text(251, path);
            // The checked state and the command go together, as a click on a radio does it in the
            // Qt view. 254 takes addresses as page and window, 253 as physical or unpaged ones.
            d.set_checked(paged ? 254 : 253);
            d.command(paged ? 254 : 253);
            if (more)
                more(d);
        });
    }
    // The parameter blocks written for programming runs: "window count".
    std::vector<std::string> ProgramRuns() const
    {
        std::vector<std::string> runs;
        const auto& log = plugin_test::Pod().log;
        for (const std::string& entry : log)
            if (entry.rfind("put(8704,6)", 0) == 0)  // RAM + 0x200
                runs.push_back(entry.substr(18));
        // The six bytes are logged in hexadecimal behind the 12 characters of "put(8704,6) ".
        // Cutting at 18 drops the first two of them as well and leaves the window address and the
        // count in words: "80 00 00 02" is two words at 0x8000.
        return runs;
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> boxes = ui.boxes;
        // Opening the dialog shows this box each time; taking it out leaves what the test itself
        // caused.
        boxes.erase(std::remove(boxes.begin(), boxes.end(), "DP256|REGABSE = 0x0 RAMSTART = 0x2000"), boxes.end());
        return boxes;
    }
};

TEST(FlashValues, ProtectionBytesDividersAndPhysicalFolding)
{
    // The expected bytes add up from 0x80, then 0x20 for a first choice of 0 or else (choice - 1)
    // * 8, then 0x04 for a second choice of 0 or else choice - 1. So (2, 3) gives 0x80 + 0x08 +
    // 0x02 = 0x8A.
    EXPECT_EQ(wq384::ProtectionByte(0, 0), 0xA4);
    EXPECT_EQ(wq384::ProtectionByte(1, 1), 0x80);
    EXPECT_EQ(wq384::ProtectionByte(4, 0), 0x9C);
    EXPECT_EQ(wq384::ProtectionByte(0, 4), 0xA3);
    EXPECT_EQ(wq384::ProtectionByte(2, 3), 0x8A);

    // Code 1 gives 100000000 / 2 * 2 = 100 MHz. Bit 0x40 divides that by 8 to 12.5 MHz, and the
    // low six bits plus one, 63, bring it to about 198 kHz.
    EXPECT_EQ(wq384::ComputedDivider(1), 0x7E);
    // The fastest code's clock cannot be divided down to 200 kHz: the
    // largest divider.
    EXPECT_EQ(wq384::ComputedDivider(0), 0x7F);
    EXPECT_EQ(wq384::ComputedDivider(-1), 0x7F);
    for (int32_t code : {2, 13, 14, 30, 200}) {
        const uint8_t d = wq384::ComputedDivider(code);
        const int64_t s = std::max(code, 0);
        int64_t f = 100000000 / (s + 1) * 2;
        if (s < 14) {
            EXPECT_EQ(d & 0x40, 0x40) << code;
        }
        if (d & 0x40)
            f /= 8;
        EXPECT_LE(f / ((d & 0x3F) + 1), 200000) << code;  // the flash clock stays at 200 kHz or below
        EXPECT_GT(f / ((d & 0x3F) + 1), 100000) << code;
    }

    // Only 0xC0000 to 0xFFFFF folds: the bits from 14 up become the page, and the low 14 bits move
    // into the window at 0x8000. 0xF0123 has page 0x3C and offset 0x0123, which makes 0x3C8123.
    // The last three values lie outside that range and stay as they are.
    EXPECT_EQ(wq384::FoldPhysical(0xFC000), 0x3F8000u);
    EXPECT_EQ(wq384::FoldPhysical(0xC0000 + 0x3FFF), 0x30BFFFu);
    EXPECT_EQ(wq384::FoldPhysical(0xF0123), 0x3C8123u);
    EXPECT_EQ(wq384::FoldPhysical(0x4000), 0x4000u);
    EXPECT_EQ(wq384::FoldPhysical(0xBFFFF), 0xBFFFFu);
    EXPECT_EQ(wq384::FoldPhysical(0x100000), 0x100000u);
}

TEST_F(FlashRules, ClockDividerFromTheSettingTheCableOrTheSpeedCode)
{
    struct Case {
        const char* setting;
        int32_t speed, fast;
        bool host_has_them;
        uint8_t divider;
    };
    // A setting wins over the cable and the speed code, and its leading 0 means octal: 0107 is
    // 0x47. Without a setting, a fast cable takes the computed divider and another cable a fixed
    // value for its speed code; a host that cannot tell either gets 0x49.
    const Case cases[] = {
        {"0x47", 5, 1, true, 0x47}, {"0107", 3, 0, true, 0x47}, {"", 1, 1, true, 0x7E}, {"", 1, 0, true, 0x49},
        {"", 3, 0, true, 0x28},     {"", 4, 0, true, 0x18},     {"", 5, 0, true, 0x13}, {"", 7, 0, true, 0x09},
        {"", 2, 0, true, 0x49},     {"", 7, 1, false, 0x49},    {"0x12", 7, 1, false, 0x12},
    };
    for (const Case& c : cases) {
        TargetClose();
        Init(c.host_has_them ? std::set<std::string>{} : KivdebugMissing());
        SetSetting("TARGET", "FCLKDIV", c.setting);
        Host().comm_speed = c.speed;
        Host().fast_cable = c.fast;
        plugin_test::Pod().log.clear();
        // LoadFlashRoutine is called without the dialog, so the addresses that TargetFlashProgram
        // gets as arguments are set here by hand.
        wq384::State().register_base = 0;
        wq384::State().ram_start = kRam;
        ASSERT_TRUE(wq384::LoadFlashRoutine());
        EXPECT_EQ(plugin_test::Pod().calls("write(256,"),
                  std::vector<std::string>{"write(256," + std::to_string(c.divider) + ")"})
            << c.setting << " " << c.speed;
    }
}

TEST_F(FlashRules, AllFourBlocksAreErasedInOrderBeforeTheFirstRecord)
{
    // The boxes are checked from 284 up, yet the erases go from block 0 at page 60 to block 3 at
    // page 48: the order does not follow the clicks.
    Program(SRecord(2, 0x3C8000, {1, 2, 3, 4}) + SRecord(9, 0, {}), true, [](DialogModel& d) {
        for (int box : {284, 285, 286, 287})
            d.set_checked(box);
        d.select(283, 4);  // block 0: high 16k
        d.select(266, 1);  // block 3: low 512b
    });
    std::vector<std::string> events;
    for (const std::string& entry : plugin_test::Pod().log) {
        if (entry.rfind("write(48,", 0) == 0 || entry.rfind("write(260,", 0) == 0 ||
            entry.rfind("pc(", 0) == 0)
            events.push_back(entry);
    }
    // Each erase: PPAGE, its protection, the PC at the erase entry, PPAGE back.
    const std::vector<std::string> expected = {
        "write(48,60)",  "write(260,156)", "pc(8480)", "write(48,255)",
        "write(48,56)",  "write(260,164)", "pc(8480)", "write(48,255)",
        "write(48,52)",  "write(260,164)", "pc(8480)", "write(48,255)",
        "write(48,48)",  "write(260,160)", "pc(8480)", "write(48,255)",
        "write(48,60)",  "write(260,156)", "pc(8192)", "write(48,255)",
    };
    // The protection bytes follow the selections: 156 is 0x9C for block 0's high choice 4, 160 is
    // 0xA0 for block 3's low choice 1, and 164 is 0xA4 for no choice. Erasing starts at RAM +
    // 0x120; the last row is the record itself, programmed from the start of RAM.
    EXPECT_EQ(events, expected);
    EXPECT_EQ(Host().cursor_waits, Host().cursor_stds);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

TEST_F(FlashRules, OddAreasAreWidenedToWordsWithTheFlashBytesAroundThem)
{
    auto& pod = plugin_test::Pod();
    pod.memory[0x8000] = 0x11;
    pod.memory[0x8003] = 0x44;
    // Two bytes at the odd address 0x8001 become the four from 0x8000 to 0x8003. The neighbours
    // 0x11 and 0x44 are read from flash and go into the buffer around them.
    Program(SRecord(2, 0x3C8001, {0x22, 0x33}) + SRecord(8, 0, {}), true);
    // PPAGE set to the record's page before each read.
    const std::vector<std::string> reads = {"write(48,60)", "read(32768)", "write(48,60)", "read(32771)"};
    std::vector<std::string> around;
    for (const std::string& entry : pod.log)
        if (entry.rfind("read(32", 0) == 0 || entry == "write(48,60)")
            around.push_back(entry);
    around.resize(std::min<size_t>(around.size(), 4));
    EXPECT_EQ(around, reads);
    EXPECT_EQ(ProgramRuns(), std::vector<std::string>{"80 00 00 02"});
    // 8710 is 0x2206, right behind the six parameter bytes at 0x2200.
    EXPECT_EQ(pod.calls("put(8710,4)"), std::vector<std::string>{"put(8710,4) 11 22 33 44"});
}

TEST_F(FlashRules, PhysicalAddressesFoldAndUnpagedOnesUseBlockZero)
{
    // 0xFC000 folds to page 0x3F, and 0xC2000 to page 0x30 with window address 0xA000; the two S1
    // records keep their 16-bit addresses.
    Program(SRecord(2, 0xFC000, {1, 2}) + SRecord(2, 0xC2000, {3, 4}) + SRecord(1, 0xC000, {5, 6}) +
                SRecord(1, 0x4000, {7, 8}) + SRecord(9, 0, {}),
            false, [](DialogModel& d) {
                d.select(268, 1);  // block 3 protected differently from block 0
            });
    EXPECT_EQ(ProgramRuns(), (std::vector<std::string>{"80 00 00 01", "A0 00 00 01", "C0 00 00 01", "40 00 00 01"}));
    std::vector<std::string> selects;
    for (const std::string& entry : plugin_test::Pod().log)
        if (entry.rfind("write(259,", 0) == 0 || entry.rfind("write(260,", 0) == 0)
            selects.push_back(entry);
    // FCNFG and FPROT of each area (FCNFG again before each chunk): pages
    // 0x3F and 0x30, then the fixed pages at 0xC000 and 0x4000 in block 0
    // with block 0's protection.
    const std::vector<std::string> expected = {
        "write(259,0)", "write(260,164)", "write(259,0)", "write(259,3)", "write(260,132)", "write(259,3)",
        "write(259,0)", "write(260,164)", "write(259,0)", "write(259,0)", "write(260,164)", "write(259,0)",
    };
    // The area in block 3 gets FCNFG 3 and protection 132, which is 0x84 from a high choice of 1;
    // the other three get 0 and 164.
    EXPECT_EQ(selects, expected);
    // The fixed addresses select a page too: 0xC000 uses 63 and 0x4000 uses 62. The 255 puts PPAGE
    // back after each area.
    const std::vector<std::string> pages = {"write(48,63)", "write(48,255)", "write(48,48)", "write(48,255)",
                                            "write(48,63)", "write(48,255)", "write(48,62)", "write(48,255)"};
    EXPECT_EQ(plugin_test::Pod().calls("write(48,"), pages);
}

TEST_F(FlashRules, SelectKeepsOnlyTheWindowsBytes)
{
    std::vector<uint8_t> ramp(32);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i);
    // The first record lies wholly outside the window and is dropped. The second spans 0x80F0 to
    // 0x810F and keeps its first 16 bytes, eight words; the third begins two bytes early and keeps
    // only the word at 0x8000.
    Program(SRecord(1, 0x8100, {9, 9}) + SRecord(1, 0x80F0, ramp) + SRecord(1, 0x7FFE, {1, 2, 3, 4}) +
                SRecord(9, 0, {}),
            true, [](DialogModel& d) {
                d.set_checked(258);
                d.command(258);
                EXPECT_TRUE(d.visible(261));
                d.set_text(261, "0x8000");
                d.set_text(263, "0x80FF");
            });
    EXPECT_EQ(ProgramRuns(), (std::vector<std::string>{"80 F0 00 08", "80 00 00 01"}));
    // The last byte kept of the ramp. The later area is two bytes long and does not reach this
    // place in the buffer.
    EXPECT_EQ(plugin_test::Pod().memory[0x2206 + 15], 0x0F);
}

TEST_F(FlashRules, DialogChecksComeBeforeAnyTargetAccess)
{
    struct Case {
        std::function<void(DialogModel&)> script;
        int button;
        std::string box;
        int32_t result;
    };
    const Case cases[] = {
        {[](DialogModel& d) { d.set_text(251, ""); }, 288, "Error|Missing File Name", 0},
        {[](DialogModel& d) {
             d.set_text(251, "x.s19");
             d.set_checked(258);
             d.command(258);
             d.set_text(261, "0x8000");
         },
         288, "Error|Missing From/to Addresses", 0},
        {[](DialogModel& d) { d.set_text(251, "/nonexistent/image.s19"); }, 288,
         "Can't Locate: |/nonexistent/image.s19", 0},
        {[](DialogModel&) {}, 289, "Erase Flash|Nothing to Erase !! ", 0},
    };
    for (const Case& c : cases) {
        ui.boxes.clear();
        plugin_test::Pod().log.clear();
        ui.script = [&](DialogModel& d) {
            c.script(d);
            d.command(c.button);
            // A failed check leaves the dialog open, so the script has to leave it with 290, which
            // gives the result 0.
            EXPECT_FALSE(d.ended());  // the dialog stays
            d.command(290);
        };
        EXPECT_EQ(TargetFlashProgram(0, kRam), c.result);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        EXPECT_TRUE(plugin_test::Pod().log.empty()) << c.box;
    }
}

TEST_F(FlashRules, RoutineFileFaultsStopBeforeAnyFlashWrite)
{
    struct Case {
        std::string routine;  // "" : no file
        std::vector<std::string> boxes;
    };
    const std::string erase_failed = "Error|Can't Load Flash Programs in RAM ";
    // In each case the cause is reported first and the failed load after it. The last routine is
    // well formed but for its checksum: 05 + 02 + 00 + 00 + 55 = 5C needs A3, not A0.
    const Case cases[] = {
        {"", {"Can't Open File: |pflash.sr", erase_failed}},
        {SRecord(1, 0x0200, {0x00, 'V'}) + SRecord(9, 0, {}),
         {"Error|INVALID RAM ADDRESS or .SR FILE OUTDATED ", erase_failed}},
        {"X1050000\n", {" S-records|PFLASH.SR: Record is NOT MOTOROLA ", erase_failed}},
        // A count that the line does not hold, and a wrong checksum.
        {"S1FF0200005555\n", {" S-records|PFLASH.SR: Bad count or checksum in line 1", erase_failed}},
        {"S10502000055A0\n", {" S-records|PFLASH.SR: Bad count or checksum in line 1", erase_failed}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.file("pflash.sr"));
        if (!c.routine.empty())
            Write("pflash.sr", c.routine);
        ui.boxes.clear();
        plugin_test::Pod().log.clear();
        // Pressing the erase button ends the dialog with 1 even when the routine could not be
        // loaded.
        EXPECT_EQ(Run([](DialogModel& d) { d.set_checked(287); }, 289), 1);
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_TRUE(plugin_test::Pod().calls("write(").empty()) << c.routine;
        EXPECT_TRUE(plugin_test::Pod().calls("pc(").empty());
    }
}

TEST_F(FlashRules, BadImageLinesEndTheFile)
{
    struct Case {
        std::string bad_line;
        std::string box;
    };
    // The line starting S207 and ending in FF has the right count of 7 but a wrong checksum, the
    // one with G a digit that is not hexadecimal, and the long one a count of 0 against 299 bytes
    // that follow it.
    const Case cases[] = {
        {"junk\n", "WQ384.DLL|Record is NOT MOTOROLA S-records"},
        {"\n", "WQ384.DLL|Record is NOT MOTOROLA S-records"},
        {"S2FF3C80000102\n", "WQ384.DLL|Bad count or checksum in S-record line 2"},
        {"S2073C8000010203FF\n", "WQ384.DLL|Bad count or checksum in S-record line 2"},
        {"S2073C80000102G3B6\n", "WQ384.DLL|Bad count or checksum in S-record line 2"},
        {"S1" + std::string(600, '0') + "\n", "WQ384.DLL|Bad count or checksum in S-record line 2"},
    };
    for (const Case& c : cases) {
        ui.boxes.clear();
        plugin_test::Pod().log.clear();
        EXPECT_EQ(Program(SRecord(2, 0x3C8000, {1, 2}) + c.bad_line + SRecord(2, 0x3C8010, {3, 4}) +
                              SRecord(9, 0, {}),
                          true),
                  1);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        // The good record before the bad line is still programmed; the one after it is never
        // reached.
        EXPECT_EQ(ProgramRuns(), std::vector<std::string>{"80 00 00 01"}) << c.bad_line;
    }
    // Count records carry no data: skipped. A reserved record is read with
    // the address width of the record before it.
    ui.boxes.clear();
    plugin_test::Pod().log.clear();
    Program(SRecord(2, 0x3C8000, {1, 2}) + SRecord(5, 1, {}) + SRecord(6, 1, {}) + SRecord(4, 0x3C8010, {3, 4}) +
                SRecord(9, 0, {}),
            true);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ProgramRuns(), (std::vector<std::string>{"80 00 00 01", "80 10 00 01"}));
}

TEST_F(FlashRules, TimeOutsAndStopRequestsHaltTheTargetAndEndTheRun)
{
    auto& pod = plugin_test::Pod();
    pod.freeze_after = -1;  // the routine never stops
    // Each poll of the host's messages takes a second.
    Host().on_check = [this] { clock.advance(1000000); };
    Program(SRecord(2, 0x3C8000, {1, 2}) + SRecord(2, 0x3C8010, {3, 4}) + SRecord(9, 0, {}), true);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Time Out on Flash Programming. |Aborting ... "});
    // The second record must not start after the first has timed out.
    EXPECT_EQ(ProgramRuns().size(), 1u);
    EXPECT_EQ(pod.calls("halt").size(), 1u);
    EXPECT_EQ(pod.log.back(), "write(48,255)");  // PPAGE restored
    // At one second a poll, at least five polls pass before programming gives up.
    EXPECT_GE(Host().checks, 5);

    // Erase: 15 seconds.
    ui.boxes.clear();
    pod.log.clear();
    Host().checks = 0;
    Run([](DialogModel& d) { d.set_checked(285); }, 289);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error|Time Out on Flash Erase. (Block Starting at Page: 34"});
    EXPECT_GE(Host().checks, 15);
    EXPECT_EQ(pod.calls("halt").size(), 1u);

    // Escape: the host's stop flag set while the routine runs.
    ui.boxes.clear();
    pod.log.clear();
    // This hook no longer moves the clock, so the stop flag and not a time-out ends the run, and
    // no box is shown.
    Host().on_check = [] { Host().stop_flag = 1; };
    Program(SRecord(2, 0x3C8000, {1, 2}) + SRecord(2, 0x3C8010, {3, 4}) + SRecord(9, 0, {}), true);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ProgramRuns().size(), 1u);
    EXPECT_EQ(pod.calls("halt").size(), 1u);
}

TEST_F(FlashRules, RoutineFailuresAreReportedWithTheirArea)
{
    plugin_test::Pod().a = 0x10;
    Program(SRecord(2, 0x3C8001, {1, 2}) + SRecord(2, 0x3C8010, {3, 4}) + SRecord(9, 0, {}), true,
            [](DialogModel& d) { d.set_checked(287); });
    // The failed erase of block 0 does not keep programming from starting, but the first failed
    // area ends it. That area is named by its widened start: 0x3C8001 became 0x3C8000.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error|Can't Erase Flash PPAGE = 0x3c",
                                                 "WQ384.DLL|Error While Programming Flash in area 0x3c8000"}));
    EXPECT_EQ(ProgramRuns().size(), 1u);
}

TEST_F(FlashRules, OpeningStateBrowseAndTheKeptAddressMode)
{
    SetSetting("FLASH", "FILE", std::string(70, 'f'));
    SetSetting("Load", "Directory", "/images");
    ui.chosen_file = "/images/app.s19";
    // Takes a copy of the model for the checks after the dialog has closed; the script fills it
    // before its commands change anything.
    DialogModel shown("", "");
    ui.script = [&](DialogModel& d) {
        shown = d;
        d.command(252);
        d.set_checked(254);
        d.command(254);
        d.command(290);
    };
    EXPECT_EQ(TargetFlashProgram(0, kRam), 0);
    EXPECT_EQ(shown.text(251), std::string(62, 'f'));
    EXPECT_TRUE(shown.checked(259));
    EXPECT_TRUE(shown.checked(253));
    EXPECT_FALSE(shown.visible(261));
    EXPECT_FALSE(shown.enabled(255));
    for (int list : {266, 268, 271, 273, 276, 278, 281, 283}) {
        ASSERT_NE(shown.find(list), nullptr);
        EXPECT_EQ(shown.find(list)->items.size(), 5u);
        EXPECT_EQ(shown.selection(list), 0) << list;
    }
    EXPECT_EQ(shown.find(281)->items[4], "4k (4000-4FFF)");
    EXPECT_EQ(shown.find(268)->items[1], "2k (33:B800-33:BFFF)");
    EXPECT_EQ(ui.last_request.start_folder, "/images/");
    EXPECT_EQ(ui.last_request.title, "Select File");
    EXPECT_EQ(ui.last_request.filters.size(), 4u);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"DP256|REGABSE = 0x0 RAMSTART = 0x2000"});

    // The address mode stays for the next opening.
    ui.script = [&](DialogModel& d) {
        shown = d;
        d.command(290);
    };
    TargetFlashProgram(0, kRam);
    EXPECT_TRUE(shown.checked(254));
    // The mode outlives the dialog, so it is put back to 0 for the tests that run after this one.
    wq384::AddressMode() = 0;
}

}  // namespace

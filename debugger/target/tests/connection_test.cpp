// Binding the pod library and connecting to the simulated pod: the
// library's names, the port and speed choices, the register test of a
// secured chip and its exit statuses, reconnection, the link check, reset.
#include <algorithm>
#include <array>
#include <filesystem>

#include "debugger/target/breakpoint_table.h"
#include "debugger/target/disassembler.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/run_control.h"
#include "debugger/target/tests/target_fixture.h"
#include "platform/dynlib.h"
#include "sim/sim_models.h"

namespace {

// Matches a whole entry, not a part of one: a text with a different space or ending is not found.
bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The order is checked as well as the names, since a binding that fails at one name leaves the
// names after it without a lookup.
TEST(PodLibraryTable, HasTheThirtySixNamesInBindingOrder)
{
    const std::array<std::string_view, 36> expected = {
        "version", "check_cable_error", "data_from_cpu_value", "put_cpu_values", "get_cpu_values",
        "load_bin_file", "load_srec_file", "reset_cable", "force_background_mode", "test_for_freeze",
        "go_to_background", "resume", "single_step", "read_data_long", "read_data_word", "read_data_byte",
        "write_data_long", "write_data_word", "write_data_byte", "preset_communication_speed",
        "read_communication_speed", "find_speed", "set_speed", "set_speed_no_reset", "check_revB_cable_or_later",
        "read_status", "write_control", "put_data_byte_block", "get_data_byte_block", "get_cable_version",
        "get_dll_version", "get_enumerated_number_of_ports", "open_port", "close_port", "get_port_descriptor",
        "get_port_descriptor_short"};
    auto names = PodLibraryNames();
    // The size must be settled first, and as an assertion: std::equal with three iterators reads
    // as many expected names as the table has, so a longer table would run past the end of the
    // array.
    ASSERT_EQ(names.size(), expected.size());
    EXPECT_TRUE(std::equal(names.begin(), names.end(), expected.begin()));
}

// The first half hides one name and looks at what the failed binding leaves behind; the second
// half shows it again and connects without any reset between, so the failure must not be
// remembered.
TEST_F(TargetLayerTest, AMissingNameFailsTheBindingAndTheNextCallBindsAgain)
{
    add_pod();
    module.hidden = {"go_to_background"};  // the 11th name
    EXPECT_EQ(ConnectTarget(), 0);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"BDMPOD.DLL Missing or Obsolete"});
    EXPECT_FALSE(PodLibraryBound());
    EXPECT_EQ(module.lookups["go_to_background"], 1);
    // Lookups are counted by name. Since resume comes directly after go_to_background in the
    // table, a count of zero for it shows where the binding ended.
    EXPECT_EQ(module.lookups.count("resume"), 0u);  // the binding stopped at the missing name
    // Unbound entries do nothing and report failure.
    EXPECT_EQ(Pod().force_background_mode(), 0);
    EXPECT_EQ(Pod().get_port_descriptor(3, 1), nullptr);

    module.hidden.clear();
    EXPECT_EQ(ConnectTarget(), 1);
    EXPECT_TRUE(PodLibraryBound());
    EXPECT_EQ(module.lookups["resume"], 1);
    // A further bind on a bound library reports success without new lookups, so the count for
    // resume stays at 1. Tests that change the module after connecting must therefore free the
    // library first.
    EXPECT_EQ(BindPodLibrary(), 1);
    EXPECT_EQ(module.lookups["resume"], 1);  // bound once
}

// The connection and the reconnection each try to bind and each show the box, hence the same text
// twice. No name is looked up, because there is no module to look in.
TEST_F(TargetLayerTest, NoLibraryIsReportedAndTheReconnectionCallsNothing)
{
    module.missing = true;
    EXPECT_EQ(ConnectTarget(), 0);
    EXPECT_EQ(ReconnectTarget(), 0);
    EXPECT_EQ(frame.errorBoxes, (std::vector<std::string>{"BDMPOD.DLL Missing or Obsolete",
                                                           "BDMPOD.DLL Missing or Obsolete"}));
    EXPECT_TRUE(module.lookups.empty());
    // The Setup dialog's texts come from unbound entries without a call.
    EXPECT_EQ(GetFirmwareVersionText(), " ??.??");
}

// Runs a connection with no stored speed or chip set by the test, then checks its traces in turn:
// the shared connection state, the texts in both panes, the settings written and the menu titles.
TEST_F(TargetLayerTest, FirstConnectionToTheSimulatedPod)
{
    add_pod();
    ASSERT_EQ(ConnectTarget(), 1) << frame.output;
    const TargetConnectionState& c = Connection();
    EXPECT_TRUE(c.connected);
    EXPECT_TRUE(c.portOpen);
    EXPECT_TRUE(c.newerUsb);
    EXPECT_TRUE(c.fastCable);
    EXPECT_EQ(c.usbCount, 1);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{});
    EXPECT_TRUE(contains(frame.right, "Connected to a USB Rev C Cable"));
    EXPECT_EQ(frame.left.front(), " Loading DLL(s) .... ");
    EXPECT_EQ(frame.left.back(), " Command ");
    // The speed found is kept, and the chip model shows in the menu.
    ASSERT_TRUE(host.get("TARGET", "BGNDSPEED"));
    // The setting is written as a decimal number, so it is compared with the code from the
    // connection state and not with a fixed value.
    EXPECT_EQ(*host.get("TARGET", "BGNDSPEED"), std::to_string(c.bdmSpeedCode));
    EXPECT_GT(c.bdmSpeedCode, 0);
    EXPECT_EQ(TargetMenu().title, "&Target (DP256)");
    EXPECT_EQ(TargetMenu().chipMenuTitle, "Chip &Model   (DP256)");
    EXPECT_EQ(*host.get("TARGET", "CHIP"), "DP256");
    EXPECT_EQ(host.viewRestores, 1);
    // In background mode, its registers readable.
    EXPECT_EQ(Pod().test_for_freeze(), 1);
    CpuRegisterSet r;
    EXPECT_TRUE(layer.ReadCpuRegisters(r));
}

// Connects once to learn a speed that works for this pod, then starts the layer afresh and
// connects with that speed stored.
TEST_F(TargetLayerTest, AStoredSpeedIsUsedWithoutASearch)
{
    add_pod();
    ASSERT_EQ(ConnectTarget(), 1);
    // Copied before the reset, which clears the connection state this value is read from.
    const uint16_t code = Connection().bdmSpeedCode;
    ResetTargetLayer();
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", code);  // any radix of the number syntax
    host.set("TARGET", "BGNDSPEED", text);
    module.logCalls = true;
    ASSERT_EQ(ConnectTarget(), 1);
    EXPECT_TRUE(PodCalls("find_speed").empty());
    // The stored text is hexadecimal and the logged argument decimal, so the match shows that the
    // text was parsed: a code of 59 would be stored as 0x3B and logged as 59. It has to be the
    // first speed preset.
    EXPECT_EQ(PodCalls("preset_communication_speed").front(), "preset_communication_speed(" + std::to_string(code) + ")");
}

// An empty setting counts as no speed at all. The proof is in the order of the logged calls:
// nothing may try to force background mode before the first search.
TEST_F(TargetLayerTest, AnEmptyStoredSpeedGoesStraightToTheSearch)
{
    add_pod();
    host.set("TARGET", "BGNDSPEED", "");
    module.logCalls = true;
    ASSERT_EQ(ConnectTarget(), 1);
    const auto& log = PodCallLog();
    auto search = std::find(log.begin(), log.end(), "find_speed(0,20,0)");
    // Without a search in the log the iterator would be the end, and the count below would cover
    // the whole log instead of the calls before the search.
    ASSERT_NE(search, log.end());
    EXPECT_EQ(std::count_if(log.begin(), search, [](const std::string& c) { return c == "force_background_mode()"; }),
              0);
}

// The search is made twice, first with the limit 20 and then with 300, before the failure is
// reported.
TEST_F(TargetLayerTest, FailedSearchesReportAndKeepTheStoredSpeed)
{
    PodPersonality slow = pod_test::usb_personality();
    slow.measures = false;
    SimPodRack::Unit& unit = add_pod(slow);
    unit.target.oscillator_hz = 20'000;  // no code up to 300 reaches it
    host.set("TARGET", "BGNDSPEED", "7");
    module.logCalls = true;
    EXPECT_EQ(ConnectTarget(), 0);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"Can't Find Target Speed "});
    EXPECT_EQ(PodCalls("find_speed"), (std::vector<std::string>{"find_speed(0,20,0)", "find_speed(0,300,0)"}));
    // A failed search has no speed to store, so the earlier 7 must survive for the next attempt.
    EXPECT_EQ(*host.get("TARGET", "BGNDSPEED"), "7");
    EXPECT_FALSE(Connection().connected);
    // The port was opened before the speed was looked for and stays open after the failure; being
    // open and being connected are separate states.
    EXPECT_TRUE(Connection().portOpen);
}

// Two pods are present and port 3 is asked for. The number is above the count, so the user is told
// and port 1 is opened instead.
TEST_F(TargetLayerTest, APortBeyondTheCountDefaultsToOne)
{
    add_pod();
    add_pod();
    host.set("Options", "KIVPORT", "3");
    module.logCalls = true;
    ASSERT_EQ(ConnectTarget(), 1);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"USB port number too big, defaulting to 1"});
    EXPECT_EQ(Connection().portText, "1");
    // The port is the second argument. The 3 in front is the same first argument that
    // get_port_descriptor takes elsewhere in these tests, not the refused port number.
    EXPECT_EQ(PodCalls("open_port"), std::vector<std::string>{"open_port(3,1)"});
}

// No pod is added, so the USB count offers nothing and the link changes to LPT. The port number is
// then corrected and the opening fails, which gives the two boxes in this order.
TEST_F(TargetLayerTest, WithoutAUsbPodTheParallelPortIsTriedAndItsFailureReported)
{
    EXPECT_EQ(ConnectTarget(), 0);
    EXPECT_EQ(Connection().linkText, "LPT");
    EXPECT_EQ(frame.errorBoxes, (std::vector<std::string>{
                                    "LPT port number too big, defaulting to 1",
                                    "Cannot Connect on Port: 1 Check Cable and Power Connections "}));
    EXPECT_FALSE(Connection().portOpen);
    // A later Setup save keeps the parallel link.
    SaveTargetOptions();
    EXPECT_EQ(*host.get("OPTIONS", "KIVLINK"), "LPT");
}

// One run of the secured chip test: which entry is used, what the user answers, and what must
// follow from it.
struct SecuredCase {
    bool reconnection;
    bool answer;
    int exitCode;  // 0: none
    bool connected;
};

class SecuredChip : public TargetLayerTest, public ::testing::WithParamInterface<SecuredCase> {};

// The same question is asked on both ways in. Answering yes goes on to a normal connection with
// result 1; answering no asks the debugger to exit and leaves the target unconnected.
TEST_P(SecuredChip, TheRegisterTestAsksAndNoEndsTheDebugger)
{
    const SecuredCase& k = GetParam();
    SimPodRack::Unit& unit = add_pod();
    // For a reconnection the first connection is made while the chip is still open. Securing it
    // earlier would raise the question there and use up the one prepared answer.
    if (k.reconnection) {
        ASSERT_EQ(ConnectTarget(), 1);
    }
    unit.target.secured = true;
    host.answers = {k.answer};
    const int result = k.reconnection ? ReconnectTarget() : ConnectTarget();
    EXPECT_EQ(host.questions, std::vector<std::string>{"Can't Communicate with Chip.\n"
                                                       "    PROBABLY SECURED   !!!!!!.\n\n"
                                                       "Do You Want To Continue ? "});
    // After a yes the list must be empty: no exit may be requested, not even one with status 0.
    EXPECT_EQ(frame.exitCodes, k.exitCode != 0 ? std::vector<int>{k.exitCode} : std::vector<int>{});
    EXPECT_EQ(result, k.connected ? 1 : 0);
    EXPECT_EQ(Connection().connected, k.connected);
}

// The four pairs of entry and answer. The exit status tells the two entries apart: 400 from a
// first connection, 500 from a reconnection.
INSTANTIATE_TEST_SUITE_P(Answers, SecuredChip,
                         ::testing::Values(SecuredCase{false, false, 400, false}, SecuredCase{false, true, 0, true},
                                           SecuredCase{true, false, 500, false}, SecuredCase{true, true, 0, true}));

// The loopback returns 0 when the registers take the pattern and 1 when one does not. Both ways it
// must leave the program's registers as they were, or a connection check would disturb the halted
// program.
TEST_F(TargetLayerTest, TheRegisterTestPutsBackTheRegistersItWrote)
{
    SimPodRack::Unit& unit = connected_pod();
    int32_t pc = 0x1234;
    uint16_t sp = 0x3F00, x = 0x0102, y = 0x0304, ccr = 0xD0;
    uint8_t a = 0x05, b = 0x06;
    Pod().put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    EXPECT_EQ(TestRegisterLoopback(), 0);
    // X does not take the pattern: the test fails, and Y, A and B that took
    // it get their values back.
    unit.target.stuck_registers = 1 << static_cast<int>(BdmRegister::X);
    EXPECT_EQ(TestRegisterLoopback(), 1);
    Pod().get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    EXPECT_EQ(y, 0x0304);
    EXPECT_EQ(a, 0x05);
    EXPECT_EQ(b, 0x06);
    EXPECT_EQ(pc, 0x1234);
}

TEST_F(TargetLayerTest, AReconnectedRevCPodKeepsItsNewerUsbFlag)
{
    connected_pod();
    frame.right.clear();
    ASSERT_EQ(ReconnectTarget(), 1);
    EXPECT_TRUE(Connection().newerUsb);
    EXPECT_TRUE(contains(frame.right, "Connected to a USB Rev C Cable"));
    // A Rev B pod shows the reconnection's own text.
    ResetTargetLayer();
    // A new rack drops the Rev C pod of the first half. Adding to the old rack would leave that
    // pod in place as the first one.
    rack = std::make_unique<SimPodRack>();
    add_pod(pod_test::usb_personality(5, 10, "USB-HB-12 Rev B"));
    ASSERT_EQ(ConnectTarget(), 1);
    frame.right.clear();
    ASSERT_EQ(ReconnectTarget(), 1);
    EXPECT_TRUE(Connection().newerUsb);
    EXPECT_TRUE(contains(frame.right, "Connected to to USB Rev B Cable"));
}

TEST_F(TargetLayerTest, AReconnectionReportsACableFault)
{
    connected_pod();
    // The plus sign turns the lambda into a plain function pointer, which can then be cast to the
    // pointer type the module's table holds.
    module.replaced["check_cable_error"] = reinterpret_cast<void*>(+[]() -> uint8_t { return 1; });
    // Freed so that the replacement is looked up. No explicit bind is needed here, because the
    // reconnection binds the library itself.
    FreePodLibrary();
    EXPECT_EQ(ReconnectTarget(), 0);
    EXPECT_EQ(frame.errorBoxes.back(), "Cannot Connect on Port: 1 Check Cable and Power Connections ");
    EXPECT_EQ(TargetMenu().title, "&Target (Not Connected)");
}

// The expected codes agree with 120000 / kHz - 1 for the newer pods and 100000 / kHz - 1 for the
// others: 2000 kHz gives 60 - 1 = 59 and 50 - 1 = 49. The dialog's code agrees with 200000 / kHz -
// 1, so 2000 gives 99. A speed of 0 must be caught before such a division.
TEST(RecoverySpeed, CodesByPodAndSpeed)
{
    EXPECT_EQ(RecoverySpeedCode(2000, true), 59);
    EXPECT_EQ(RecoverySpeedCode(2000, false), 49);
    EXPECT_EQ(RecoverySpeedCode(8000, true), 14);
    EXPECT_EQ(RecoverySpeedCode(0, true), -1);  // an unset speed gives no code
    EXPECT_EQ(SpeedDialogCode(2000), 99);
    EXPECT_EQ(SpeedDialogCode(0), -1);
}

// A link that answers only after some recoveries.
int status_reads_left_bad = 0;
// Stands in for the pod's status read: it returns 0 as many times as the counter says, using it
// up, and then 0xC0, which the link check takes as good.
uint8_t scripted_status()
{
    if (status_reads_left_bad > 0) {
        --status_reads_left_bad;
        return 0;
    }
    return 0xC0;
}
std::vector<int> presets;
// Notes the code asked for and hands it back, so the test sees the recovery speeds in the order
// they were tried.
int16_t recording_preset(int16_t code)
{
    presets.push_back(code);
    return code;
}

// The alternative speed is tried first and the reset speed second. If the status is still bad
// after both, the user is warned and the check returns 0.
TEST_F(TargetLayerTest, TheLinkCheckRecoversAtTheBusClockSpeedsOrWarns)
{
    connected_pod();
    module.replaced["read_status"] = reinterpret_cast<void*>(&scripted_status);
    module.replaced["preset_communication_speed"] = reinterpret_cast<void*>(&recording_preset);
    // The library is already bound by connected_pod, and a bound library is not looked up again,
    // so it must be freed for the two replacements to take effect.
    FreePodLibrary();
    ASSERT_EQ(BindPodLibrary(), 1);
    Connection().busClock = true;
    Connection().altSpeedKHz = 2000;
    Connection().resetSpeedKHz = 4000;

    presets.clear();
    status_reads_left_bad = 2;  // good at the second recovery
    EXPECT_EQ(CheckTargetSync(), 1);
    // The first bad read starts the recovery at 2000 kHz, code 59; the second bad read follows it,
    // so 4000 kHz is tried with code 29 and the next read is good. The code that worked becomes
    // the connection's speed.
    EXPECT_EQ(presets, (std::vector<int>{59, 29}));
    EXPECT_EQ(Connection().bdmSpeedCode, 29);
    EXPECT_TRUE(host.warningBoxes.empty());

    Connection().newerUsb = false;
    presets.clear();
    status_reads_left_bad = 3;
    EXPECT_EQ(CheckTargetSync(), 0);
    // With three bad reads both recoveries fail. The codes differ from those above only because
    // the pod no longer counts as newer USB: 100000 / 2000 - 1 = 49 and 100000 / 4000 - 1 = 24.
    EXPECT_EQ(presets, (std::vector<int>{49, 24}));
    EXPECT_EQ(host.warningBoxes, std::vector<std::string>{"Target Synchronisation lost..Reconnect or Exit .... "});
    // A lost link ends a wait as if the target had halted.
    status_reads_left_bad = 3;
    // The bad reads had to be set up again, since the check above used up all three and the link
    // would now read as good.
    EXPECT_EQ(IsTargetHalted(), 1);
}

TEST_F(TargetLayerTest, TheRegisterBlockIsMovedWhenRegbaseHasHighBits)
{
    connected_pod();
    module.logCalls = true;
    FreePodLibrary();
    ASSERT_EQ(BindPodLibrary(), 1);
    Options().regBase = 0x0000;
    RelocateRegisterBlock();
    // A base of 0 needs no move, so not a single block write may reach the pod.
    EXPECT_TRUE(PodCalls("put_data_byte_block").empty());
    Options().regBase = 0x0800;
    RelocateRegisterBlock();
    // 2065 is 0x0811, which is offset 0x11 from the new base 0x0800, and one byte is written
    // there.
    EXPECT_EQ(PodCalls("put_data_byte_block"), std::vector<std::string>{"put_data_byte_block(2065,1,*)"});
}

// Resets twice, with the first argument 0 and then 1, with a reset file set. The counts are
// running totals over both resets.
TEST_F(TargetLayerTest, ResetTakesThePcFromTheVectorAndRunsTheResetFile)
{
    SimPodRack::Unit& unit = connected_pod();
    unit.target.chip().load_logical(0xFFFE, 0xC1);
    unit.target.chip().load_logical(0xFFFF, 0x23);
    dir.write("reset.cmd", "* reset file\n");
    Options().resetInits = dir.file("reset.cmd");
    SetHardwareBreaksAllocatedToUser(true);
    ResetTarget(0, 0);
    EXPECT_EQ(frame.sourceViewUpdates, 1);  // the reset file's command
    ResetTarget(1, 0);
    // The second reset adds two updates where the first added one: the reset file accounts for one
    // again, and the other comes with the first argument being 1.
    EXPECT_EQ(frame.sourceViewUpdates, 3);
    // The vector is stored high byte first, so 0xC1 at 0xFFFE and 0x23 at 0xFFFF give 0xC123.
    EXPECT_EQ(GetCachedRegister(REG_PC), 0xC123u);
    EXPECT_NE(frame.output.find("\n Reset File: " + dir.file("reset.cmd") + "\n ============\n\n"), std::string::npos);
    EXPECT_EQ(host.commandWindowOpens, 2);
    // The flag was set before the resets, so this shows that a reset takes the hardware
    // breakpoints back from the user.
    EXPECT_FALSE(HardwareBreaksAllocatedToUser());
}

// The planted bytes have to be given back while the port is open and the library still bound; once
// either is gone the chip would keep the breakpoint opcode in its code.
TEST_F(TargetLayerTest, ShutdownGivesBackThePlantedBytesAndFreesTheLibrary)
{
    SimPodRack::Unit& unit = connected_pod();
    const uint8_t code[] = {0xA7, 0xA7, 0xA7};
    ASSERT_EQ(WriteTargetMemory(code, 0x2000), 1);
    AddTargetBreakpoint(0x2001, true, 'a', false);
    // Planting replaces the middle A7 with 00, the CPU's BGND opcode. The address after shutdown
    // must hold A7 again.
    EXPECT_EQ(chip_byte(unit, 0x2001), 0x00);
    ShutdownTarget();
    EXPECT_EQ(chip_byte(unit, 0x2001), 0xA7);
    EXPECT_FALSE(PodLibraryLoaded());
    EXPECT_EQ(module.frees, 1);
    EXPECT_FALSE(Connection().portOpen);
}

TEST_F(TargetLayerTest, TheVersionsBox)
{
    connected_pod();
    ShowVersionsBox();
    ASSERT_EQ(host.infoBoxes.size(), 1u);
    // rfind from position 0 tests the beginning of the text, which leaves the DLL's own version
    // number open.
    EXPECT_EQ(host.infoBoxes[0].rfind("Cable Version: 5.10  DLL Version: ", 0), 0u) << host.infoBoxes[0];
    // The part after the point is padded with a space to two places, so 501 reads as 5. 1 and
    // cannot be taken for 5.10.
    EXPECT_EQ(VersionText(501), "5. 1");
}

// The pod library's command interface as the simulated pods answer it: the
// chip of a SIMCHIP command is put behind the test's pod.
std::vector<std::string> pod_commands;
// The pod whose chip the command below may exchange; null means none. It points into the fixture's
// rack, so a test must set it back to null before the rack is gone.
SimPodRack::Unit* chip_unit = nullptr;
// Answers 2 when another chip was put behind the pod, and 1 when nothing changed: no pod is set,
// the name has no model, or the chip is of that model already. The command needs at least the 8
// characters of SIMCHIP and its space, which substr skips to reach the model's name.
int32_t recording_command(const char* command)
{
    pod_commands.emplace_back(command);
    const SimChipModel* model = find_chip_model(std::string_view(command).substr(8));
    if (chip_unit == nullptr || model == nullptr || &chip_unit->target.chip().model() == model)
        return 1;
    chip_unit->target.become(*model);
    return 2;
}

// With the simulated pod as target, the chip the Chip Model menu chooses is
// the chip behind it: each connection asks for the model's chip, and a
// choice that puts another chip there connects to it again.
TEST_F(TargetLayerTest, TheChipModelMenuChoosesTheChipBehindTheSimulatedPod)
{
    // The list is shared by the tests of this file, so what earlier connections recorded must go
    // before the exact comparison below.
    pod_commands.clear();
    module.replaced["execute_command"] = reinterpret_cast<void*>(&recording_command);
    SimPodRack::Unit& unit = add_pod();
    chip_unit = &unit;
    ASSERT_EQ(ConnectTarget(), 1) << frame.output;
    EXPECT_EQ(pod_commands, std::vector<std::string>{"SIMCHIP HCS12"});  // the DP256: the plain HCS12
    EXPECT_EQ(TargetMenuCommand(20075), 1);                              // 9S12xx512
    chip_unit = nullptr;
    EXPECT_EQ(pod_commands.back(), "SIMCHIP HCS12X");
    EXPECT_TRUE(Connection().connected);
    EXPECT_EQ(unit.target.chip().variant(), ChipVariant::HCS12X);
    uint8_t family = 0;
    // Read from the chip itself, so the change is seen in the target and not just in the menu's
    // texts.
    EXPECT_TRUE(layer.ReadTargetMemory({&family, 1}, 0x1A));
    EXPECT_EQ(family, 0xC4);
    EXPECT_EQ(TargetMenu().title, "&Target (9S12xx512)");
    // The setting holds the name in capitals, while the menu title shows it as 9S12xx512.
    EXPECT_EQ(*host.get("TARGET", "CHIP"), "9S12XX512");
}

// Code whose file names no core (S-records, memory written by hand) is
// read as the chip runs it: 18 8b is a trap on the HCS12 and addx on the
// HCS12X, in the disassembly and in every walk that decodes.
TEST_F(TargetLayerTest, CodeWithoutItsCoreIsReadAsTheChipRunsIt)
{
    module.replaced["execute_command"] = reinterpret_cast<void*>(&recording_command);
    SimPodRack::Unit& unit = add_pod();
    chip_unit = &unit;
    ASSERT_EQ(ConnectTarget(), 1) << frame.output;
    const std::vector<uint8_t> code = {0x18, 0x8B, 0x00, 0x05};
    ASSERT_TRUE(layer.WriteTargetMemory(code, 0x2000));
    std::string text;
    // The result is the instruction's length: the trap takes the two bytes 18 8B and leaves 00 05
    // to the next instruction, while addx takes those as its 16-bit operand and is four bytes
    // long.
    EXPECT_EQ(DisassembleInstruction(0x2000, DISASM_TEXT, text), 2);
    EXPECT_EQ(text, "trap  #0x8b");
    ASSERT_EQ(TargetMenuCommand(20075), 1);  // 9S12xx512: the HCS12X
    chip_unit = nullptr;
    ASSERT_EQ(unit.target.chip().variant(), ChipVariant::HCS12X);
    // Written again because another chip has been put behind the pod since the first write.
    ASSERT_TRUE(layer.WriteTargetMemory(code, 0x2000));
    EXPECT_EQ(DisassembleInstruction(0x2000, DISASM_TEXT, text), 4);
    EXPECT_EQ(text, "addx  #0x0005");
    // An S-record load, which reads the chip's part identification: still
    // the CPU12X's reading.
    dir.write("x.s19", "S1072000188B000530\nS9030000FC\n");
    // The S1 record loads the same four bytes at 0x2000: its count 07 covers two address bytes,
    // four data bytes and the checksum. The bytes before the checksum add up to 0xCF, whose
    // complement is 0x30.
    RunCommandLine(("load " + dir.file("x.s19")).c_str(), 1);
    EXPECT_EQ(DisassembleInstruction(0x2000, DISASM_TEXT, text), 4) << frame.output;
    EXPECT_EQ(text, "addx  #0x0005");
}

// The first loop is cancelled at once and returns 0. The second gets one OK, connects and returns
// 1.
TEST_F(TargetLayerTest, TheConnectDialogLoopReconnectsAfterEachOkUntilCancel)
{
    add_pod();
    host.setupOks = 0;
    EXPECT_EQ(ConnectDialogLoop(), 0);
    EXPECT_EQ(host.setupDialogs, 1);
    host.setupOks = 1;
    EXPECT_EQ(ConnectDialogLoop(), 1);
    EXPECT_TRUE(Connection().connected);
    // Every Setup dialog, OK or Cancel, saves the options.
    EXPECT_EQ(std::count(host.settingWrites.begin(), host.settingWrites.end(), "TARGET/EXECMODE=HDBKSTEP"), 2);
}

// The library file itself, found by its Windows name in a named directory.
TEST(PodLibraryFile, BindsTheBuiltLibraryByName)
{
    test_support::ScratchDir dir("vt-podlib");
    std::filesystem::copy_file(BDMPOD_LIBRARY, dir.path() / "libbdmpod.so");
    ::setenv("VT_SIMPOD", "pods=1;chip=hcs12", 1);
    ::setenv("VT_VIRTUAL_CLOCK", "1", 1);
    set_library_directory(dir.path().string());
    // Takes away any module a test has put in, so that the binding goes to the real library file
    // in the directory named above.
    SetPodLibraryModule(nullptr);
    ASSERT_EQ(BindPodLibrary(), 1);
    EXPECT_EQ(Pod().get_enumerated_number_of_ports(3), 1);
    const char* text = Pod().get_port_descriptor(3, 1);
    ASSERT_NE(text, nullptr);
    // Compared before the library is freed, because the text's pointer was handed out by the
    // library.
    EXPECT_STREQ(text, "USB1 : USB-HB-12 Rev C (SIM00001)");
    FreePodLibrary();
    EXPECT_FALSE(PodLibraryBound());
    // The directory setting outlives this test, while the scratch directory does not, so it is
    // cleared for whatever binds next.
    set_library_directory(std::nullopt);
    ::unsetenv("VT_SIMPOD");
    ::unsetenv("VT_VIRTUAL_CLOCK");
}

}  // namespace

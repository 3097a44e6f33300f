// Run control in the three execution modes over the simulated pod: the
// breakpoint table and its planted opcodes, stops and their reported PC,
// Escape, the masked step, the hardware mode's questions and its
// breakpoint module, the events entered before a run, and the invariant
// that code memory equals the loaded image whatever was run and stepped.
#include <random>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/target/breakpoint_table.h"
#include "debugger/target/chip_models.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/run_control.h"
#include "debugger/target/tests/target_fixture.h"

namespace {

// 2000 ldx #0 / 2003 inx / 2004 cpx #16 / 2007 bne 2003 / 2009 jsr 2011 /
// 200C bra 2000 / 200E nop / 200F nop / 2010 rts / 2011 clra / 2012 inca / 2013 rts
const std::vector<uint8_t> kProgram = {0xCE, 0x00, 0x00, 0x08, 0x8E, 0x00, 0x10, 0x26, 0xFA, 0x16,
                                       0x20, 0x11, 0x20, 0xF2, 0xA7, 0xA7, 0x3D, 0x87, 0x42, 0x3D};
constexpr uint32_t kStart = 0x2000;
// The instruction boundaries of the program.
const std::vector<uint32_t> kBoundaries = {0x2000, 0x2003, 0x2004, 0x2007, 0x2009, 0x200C,
                                           0x200E, 0x200F, 0x2010, 0x2011, 0x2012, 0x2013};

// The chip's breakpoint module as the tests need it: the addresses given
// to it stop a run before the instruction there, as the chip does.
std::vector<uint32_t> armed;
class ModuleFamily : public FlashFamily {
public:
    int EraseEeprom() override { return 1; }
    int EraseFlash() override { return 1; }
    int ProgramEeprom(std::span<const uint8_t>, uint32_t, int) override { return 1; }
    int ProgramFlash(std::span<const uint8_t>, uint32_t, int) override { return 1; }
    int HardwareBreakHit(uint32_t pc) override
    {
        for (size_t i = 0; i < armed.size(); ++i)
            if ((armed[i] & 0xFFFF) == (pc & 0xFFFF))
                return static_cast<int>(i) + 1;
        return 0;
    }
    void SetHardwareBreakpoint(uint32_t address, int first) override
    {
        if (first)
            armed.clear();
        armed.push_back(address);
    }
    void ClearHardwareBreakpoints() override { armed.clear(); }
};

// resume with the module: the target runs (by single steps) until its PC
// reaches an armed address or it runs a bgnd.
void module_resume()
{
    for (int i = 0; i < 3000; ++i) {
        int32_t pc = 0;
        get_register(0, &pc);
        for (uint32_t a : armed)
            if ((a & 0xFFFF) == static_cast<uint32_t>(pc & 0xFFFF) && i > 0)
                return;
        const uint8_t opcode = read_data_byte(pc);
        single_step();
        if (opcode == 0x00)
            return;
    }
}

class RunTest : public TargetLayerTest {
protected:
    void SetUp() override
    {
        TargetLayerTest::SetUp();
        unit = &connected_pod();
        ASSERT_EQ(WriteTargetMemory(kProgram, kStart), 1);
        SetRegisterChecked(REG_S, 0x3F00);
        SetRegisterChecked(REG_CCR, 0xD0);
        SetPagedPC(kStart);
        Options().execMode = EXEC_BGNDSTEP;
        SetFlashFamily(FlashFamilyId::DP256, &family);
        armed.clear();
    }
    void TearDown() override
    {
        SetFlashFamily(FlashFamilyId::DP256, nullptr);
        TargetLayerTest::TearDown();
    }
    void use_module()
    {
        Options().execMode = EXEC_HDBKSTEP;
        module.replaced["resume"] = reinterpret_cast<void*>(&module_resume);
        FreePodLibrary();
        ASSERT_EQ(BindPodLibrary(), 1);
    }
    std::vector<uint8_t> chip_image()
    {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < kProgram.size(); ++i)
            bytes.push_back(chip_byte(*unit, static_cast<uint16_t>(kStart + i)));
        return bytes;
    }
    std::vector<uint8_t> read_image()
    {
        std::vector<uint8_t> bytes(kProgram.size());
        EXPECT_EQ(ReadTargetMemory(bytes, kStart), 1);
        return bytes;
    }
    SimPodRack::Unit* unit = nullptr;
    ModuleFamily family;
};

TEST_F(RunTest, ABackgroundRunStopsAtAPlantedEntryAndReportsItsAddress)
{
    AddTargetBreakpoint(0x2012, true, 'a', false);
    EXPECT_EQ(chip_byte(*unit, 0x2012), 0x00);
    EXPECT_EQ(read_image(), kProgram);
    EXPECT_EQ(SelectExecMode(1), 0x2012u);
    EXPECT_EQ(GetCachedRegister(REG_PC), 0x2012u);
    EXPECT_EQ(host.cancels, 1);                     // an address event ends the run request
    EXPECT_EQ(chip_byte(*unit, 0x2012), 0x42);      // the entry at the PC keeps its code
    EXPECT_EQ(GetCachedRegister(REG_X), 16u);
    // The next run leaves it, plants it again, and comes back to it.
    EXPECT_EQ(SelectExecMode(1), 0x2012u);
    EXPECT_EQ(host.cancels, 2);
    EXPECT_EQ(GetCachedRegister(REG_A), 0u);  // clra ran, inca not yet
    EXPECT_TRUE(frame.errorBoxes.empty());
    RemoveTargetBreakpoints();
    EXPECT_EQ(chip_image(), kProgram);
}

TEST_F(RunTest, AnEntryAtThePcIsPlantedWhenTheProgramLeavesIt)
{
    SetPagedPC(0x2003);
    AddTargetBreakpoint(0x2003, true, 't', false);
    EXPECT_EQ(chip_byte(*unit, 0x2003), 0x08);
    EXPECT_EQ(EntryAtPc()->address, 0x2003u);
    EXPECT_EQ(StepOneInstruction(), 0x2004u);
    EXPECT_EQ(chip_byte(*unit, 0x2003), 0x00);
    EXPECT_EQ(EntryAtPc(), nullptr);
    // A second entry of the same address changes nothing.
    AddTargetBreakpoint(0x2003, false, 'a', true);
    EXPECT_EQ(TargetBreakpoints().size(), 1u);
    EXPECT_EQ(TargetBreakpointCount(), 1);
    // A line entry ends nothing: the kernel decides about lines.
    EXPECT_EQ(SelectExecMode(1), 0x2003u);
    EXPECT_EQ(host.cancels, 0);
}

TEST_F(RunTest, AStepLandingAfterAPlantedByteKeepsItsPc)
{
    // An rts breakpoint right before the called function: the step of the
    // jsr lands after it and is no hit there.
    AddTargetBreakpoint(0x2010, true, 'a', false);
    SetPagedPC(0x2009);
    EXPECT_EQ(StepOneInstruction(), 0x2011u);
    EXPECT_EQ(GetCachedRegister(REG_PC), 0x2011u);
    EXPECT_EQ(EntryAtPc(), nullptr);
    EXPECT_EQ(chip_byte(*unit, 0x2010), 0x00);
}

TEST_F(RunTest, AStepNeverRunsAPlantedOpcode)
{
    AddTargetBreakpoint(0x2003, true, 'a', false);
    SetRegisterChecked(REG_X, 5);
    SetPagedPC(0x2003);  // moved there by hand: the opcode is in memory
    EXPECT_EQ(chip_byte(*unit, 0x2003), 0x00);
    EXPECT_EQ(StepOneInstruction(), 0x2004u);
    EXPECT_EQ(GetCachedRegister(REG_X), 6u);  // the inx ran
    EXPECT_EQ(chip_byte(*unit, 0x2003), 0x00);  // and its breakpoint is armed again
    EXPECT_EQ(Pod().test_for_freeze(), 1);
}

TEST_F(RunTest, EscapeStopsARunWithoutABreakpointMessage)
{
    AddTargetBreakpoint(0x200E, false, 't', false);  // comparison only, never reached
    views.stopAtPoll = 5;
    SelectExecMode(1);
    EXPECT_TRUE(frame.errorBoxes.empty());
    EXPECT_GE(host.cancels, 1);
    EXPECT_EQ(Pod().test_for_freeze(), 1);
    EXPECT_FALSE(TargetRunning());
    // Nothing was planted for the comparison-only entry, now or on the next run.
    EXPECT_EQ(chip_image(), kProgram);
    views.stopAtPoll = views.polls + 3;
    SelectExecMode(1);
    EXPECT_EQ(chip_image(), kProgram);
}

TEST_F(RunTest, InstructionStepsStopAtEntriesOrAtOnceOnEscape)
{
    Options().execMode = EXEC_ISTEP;
    views.stopAtPoll = 1;  // before the first step
    EXPECT_EQ(SelectExecMode(1), kStart);
    EXPECT_EQ(host.cancels, 1);
    views.stopAtPoll = 0;
    AddTargetBreakpoint(0x2011, true, 'a', true);  // non-stopping
    AddTargetBreakpoint(0x2013, true, 'a', false);
    EXPECT_EQ(chip_image(), kProgram);  // nothing is planted in this mode
    EXPECT_EQ(SelectExecMode(1), 0x2011u);
    EXPECT_EQ(host.cancels, 1);
    EXPECT_EQ(SelectExecMode(1), 0x2013u);
    EXPECT_EQ(host.cancels, 2);
    // A step-like request in BGND mode runs by instruction steps.
    Options().execMode = EXEC_BGNDSTEP;
    SetPagedPC(kStart);
    RemoveTargetBreakpoints();
    AddTargetBreakpoint(0x2004, false, 't', false);
    EXPECT_EQ(SelectExecMode(0), 0x2004u);
    EXPECT_EQ(chip_image(), kProgram);
}

TEST_F(RunTest, GoFromResetStartsAtTheResetVector)
{
    unit->target.chip().load_logical(0xFFFE, 0x20);
    unit->target.chip().load_logical(0xFFFF, 0x00);
    SetPagedPC(0x2012);
    AddTargetBreakpoint(0x2012, true, 'a', false);  // at the PC: armed before the reset
    SetGoFromResetRequest(true);
    EXPECT_EQ(SelectExecMode(1), 0x2012u);
    EXPECT_EQ(GetCachedRegister(REG_X), 16u);  // it ran the loop from the start
    SetGoFromResetRequest(false);
}

TEST_F(RunTest, AHardwareRunFromResetStopsAtTheKernelsEventsOnly)
{
    use_module();
    unit->target.chip().load_logical(0xFFFE, 0x20);
    unit->target.chip().load_logical(0xFFFF, 0x00);
    SetPagedPC(0x2012);
    // A statement entry left in the table, and the kernel's address event:
    // after the reset the table holds the events only, so the loop's
    // statement no longer stops the run.
    AddTargetBreakpoint(0x2003, false, 't', false);
    LocationSpec where;
    where.present = where.addressGiven = true;
    where.address = 0x2012;
    AddAddressEvent("", where, 1, 1, 0, 1);
    SetGoFromResetRequest(true);
    EXPECT_EQ(SelectExecMode(1), 0x2012u);
    EXPECT_EQ(GetCachedRegister(REG_X), 16u);  // it ran the loop from the start
    EXPECT_EQ(armed, std::vector<uint32_t>{0x2012});
    EXPECT_EQ(TargetBreakpoints().size(), 1u);
    EXPECT_EQ(host.cancels, 1);  // the address event ends the run request
    EXPECT_TRUE(frame.errorBoxes.empty()) << frame.errorBoxes.front();
}

struct MaskCase {
    std::vector<uint8_t> code;
    uint8_t ccrBefore;
    uint8_t a;
    uint8_t ccrAfter;
};

class MaskedStepTest : public RunTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskedStepTest, InterruptsAreMaskedForOneInstructionOnly)
{
    const MaskCase& k = GetParam();
    ASSERT_EQ(WriteTargetMemory(k.code, 0x2100), 1);
    SetRegisterChecked(REG_A, k.a);
    SetRegisterChecked(REG_CCR, k.ccrBefore);
    SetPagedPC(0x2100);
    SetMaskedStepRequest(true);
    StepOneInstruction();
    SetMaskedStepRequest(false);
    EXPECT_EQ(GetCachedRegister(REG_CCR), k.ccrAfter);
    uint8_t ccr = 0;
    int32_t pc = 0;
    uint16_t sp, x, y, c;
    uint8_t a, b;
    Pod().get_cpu_values(&pc, &sp, &x, &y, &c, &a, &b);
    ccr = static_cast<uint8_t>(c);
    EXPECT_EQ(ccr, k.ccrAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, MaskedStepTest,
    ::testing::Values(MaskCase{{0x14, 0x10}, 0x00, 0, 0x10},   // sei keeps I set
                      MaskCase{{0x14, 0x01}, 0x00, 0, 0x01},   // sec: the mask is undone
                      MaskCase{{0x14, 0x30}, 0x00, 0, 0x30},   // an orcc with I keeps it
                      MaskCase{{0xA7}, 0x04, 0, 0x04},         // nop
                      MaskCase{{0xB7, 0x02}, 0x00, 0x15, 0x15},  // tfr a,ccr: the CCR as transferred
                      MaskCase{{0xB7, 0xA0}, 0x00, 0x15, 0x15},  // exg ccr,a: the CCR as exchanged
                      MaskCase{{0x18, 0x64}, 0x00, 0, 0x10},     // the HCS12's trap #0x64 sets I as swi does
                      MaskCase{{0x18, 0x30}, 0x00, 0, 0x10},     // trap #0x30
                      MaskCase{{0x10, 0xEF}, 0x10, 0, 0x00}));  // cli with I set before: its own effect

TEST_F(RunTest, HardwareModeStopsAtTheModulesAddresses)
{
    use_module();
    AddTargetBreakpoint(0x2012, true, 'a', false);
    AddTargetBreakpoint(0x2010, true, 't', false);
    EXPECT_EQ(armed, (std::vector<uint32_t>{0x2012, 0x2010}));
    EXPECT_EQ(chip_image(), kProgram);  // no opcode in this mode
    EXPECT_EQ(SelectExecMode(1), 0x2012u);
    EXPECT_EQ(host.cancels, 1);
    EXPECT_TRUE(frame.errorBoxes.empty());
    RemoveTargetBreakpoints();
    EXPECT_TRUE(armed.empty());
}

TEST_F(RunTest, HardwareModeAsksWhenTheModuleCannotServeTheRun)
{
    use_module();
    AddTargetBreakpoint(0x2003, true, 'a', false);
    AddTargetBreakpoint(0x2009, true, 'a', false);
    AddTargetBreakpoint(0x2012, true, 'a', false);
    EXPECT_EQ(armed.size(), 2u);  // the module takes two
    host.answers = {false, true};
    EXPECT_EQ(SelectExecMode(1), kStart);  // No: nothing ran
    EXPECT_EQ(host.questions.back(), "Too Many Breakpoints.\n\nDo You Want To Use Instruction Steps ? ");
    EXPECT_EQ(host.cancels, 1);
    EXPECT_EQ(SelectExecMode(1), 0x2003u);  // Yes: instruction steps
    // A step-like request steps without asking (round the loop to the same entry).
    EXPECT_EQ(SelectExecMode(0), 0x2003u);
    EXPECT_EQ(host.questions.size(), 2u);
    // The module given to the user: asked even with few entries.
    SetHardwareBreaksAllocatedToUser(true);
    host.answers = {false};
    SelectExecMode(1);
    EXPECT_EQ(host.questions.back(), "Hardware Breakpoints Allocated to User.\n\nDo You Want To Use Instruction Steps ? ");
}

// A chip without a module run control may set (the A4, a family whose
// routines this build lacks) has no comparator for even one breakpoint:
// the hardware mode asks as it does for too many, never runs past it.
TEST_F(RunTest, HardwareModeAsksWhenTheChipHasNoComparator)
{
    use_module();
    SetFlashFamily(FlashFamilyId::DP256, nullptr);
    for (const int model : {CHIP_A4, CHIP_DP256}) {
        SCOPED_TRACE(model);
        Options().chipModel = model;
        EXPECT_EQ(HardwareComparatorCount(), 0);
        RemoveTargetBreakpoints();
        AddTargetBreakpoint(0x2012, true, 'a', false);
        host.answers = {false};
        const size_t asked = host.questions.size();
        EXPECT_EQ(SelectExecMode(1), kStart);  // No: nothing ran
        ASSERT_EQ(host.questions.size(), asked + 1);
        EXPECT_EQ(host.questions.back(), "Too Many Breakpoints.\n\nDo You Want To Use Instruction Steps ? ");
    }
}

// The steps run control takes itself (the simulated module's own steps
// are the target running).
int run_control_steps = 0;
void counted_step()
{
    ++run_control_steps;
    single_step();
}

// A step over a call costs a few instruction steps whatever the callee
// does: the callee runs at full speed to its return address, stopped by a
// background opcode in BGND mode, by the breakpoint module (as for code in
// flash) in the hardware mode.
TEST_F(RunTest, AStepOverACallRunsTheCalleeAtFullSpeed)
{
    // 2100 jsr 2110 / 2103 nop / 2104 bra 2104 ...
    // 2110 ldx #2000 / 2113 dbne x,2113 / 2116 rts
    const uint8_t caller[] = {0x16, 0x21, 0x10, 0xA7, 0x20, 0xFE};
    const uint8_t callee[] = {0xCE, 0x07, 0xD0, 0x04, 0x35, 0xFD, 0x3D};
    for (const bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "hardware mode" : "BGND mode");
        if (hardware)
            use_module();
        module.replaced["single_step"] = reinterpret_cast<void*>(&counted_step);
        FreePodLibrary();
        ASSERT_EQ(BindPodLibrary(), 1);
        ASSERT_EQ(WriteTargetMemory(caller, 0x2100), 1);
        ASSERT_EQ(WriteTargetMemory(callee, 0x2110), 1);
        RemoveTargetBreakpoints();
        AddTargetBreakpoint(0x2103, false, 't', false);  // the line after the call
        SetRegisterChecked(REG_S, 0x3F00);
        SetRegisterChecked(REG_X, 0x1234);
        SetPagedPC(0x2100);
        RunFlags().over = 1;
        run_control_steps = 0;
        EXPECT_EQ(SelectExecMode(0), 0x2103u);
        RunFlags().over = 0;
        EXPECT_EQ(GetCachedRegister(REG_X), 0u);  // the loop ran to its end
        EXPECT_EQ(GetCachedRegister(REG_S), 0x3F00u);
        EXPECT_LE(run_control_steps, 3);
        EXPECT_TRUE(frame.errorBoxes.empty());
        if (hardware)
            EXPECT_EQ(armed, std::vector<uint32_t>{0x2103u});  // the table's entry has the module back
        else
            EXPECT_EQ(read_image(), kProgram);
        const std::vector<uint8_t> code(std::begin(callee), std::end(callee));
        std::vector<uint8_t> now(code.size());
        ASSERT_EQ(ReadTargetMemory(now, 0x2110), 1);
        EXPECT_EQ(now, code);  // no opcode left behind
        RemoveTargetBreakpoints();
    }
}

TEST_F(RunTest, HardwareModeReportsAStopAtNoEntryButNotAnEscape)
{
    use_module();
    // 2200 nop / 2201 bra 2201: the pod gives up on the loop and the
    // target stops where no entry is.
    const uint8_t loop[] = {0xA7, 0x20, 0xFE};
    ASSERT_EQ(WriteTargetMemory(loop, 0x2200), 1);
    AddTargetBreakpoint(0x2003, false, 't', false);
    SetPagedPC(0x2200);
    EXPECT_EQ(SelectExecMode(1), 0x2201u);
    EXPECT_EQ(frame.errorBoxes, std::vector<std::string>{"Unknown or USER Breakpoint at:0x2201"});
    EXPECT_EQ(host.cancels, 1);
    // The program's own bgnd is its end: the PC stays on it, nothing is reported.
    const uint8_t bgnd[] = {0xA7, 0x00, 0xA7};
    ASSERT_EQ(WriteTargetMemory(bgnd, 0x2200), 1);
    SetPagedPC(0x2200);
    EXPECT_EQ(SelectExecMode(1), 0x2201u);
    EXPECT_EQ(frame.errorBoxes.size(), 1u);
    EXPECT_EQ(host.cancels, 2);
    EXPECT_EQ(SelectExecMode(1), 0x2201u);  // and a run from there stays there
    EXPECT_EQ(frame.errorBoxes.size(), 1u);
}

TEST_F(RunTest, HardwareModeGoesOnWhenTheModuleMatchedAnotherPage)
{
    use_module();
    // Page 0x3C: 8000 inx / 8001 cpx #3 / 8004 bne 8000 / 8006 bgnd
    const uint8_t code[] = {0x08, 0x8E, 0x00, 0x03, 0x26, 0xFA, 0x00};
    for (size_t i = 0; i < sizeof code; ++i)
        unit->target.chip().load_physical(0x3C * 0x4000 + i, code[i]);
    AddTargetBreakpoint(0x3D8000, true, 'a', false);  // the same CPU address in page 0x3D
    SetRegisterChecked(REG_X, 0);
    SetPagedPC(0x3C8000);
    EXPECT_EQ(SelectExecMode(1), 0x3C8006u);  // on at the program's end
    EXPECT_EQ(GetCachedRegister(REG_X), 3u);   // twice past the module's match
    EXPECT_TRUE(frame.errorBoxes.empty());
}

// The table as the kernel's planting walk builds it through the target
// layer, entry by entry: "kind address planted nonStopping".
std::vector<std::string> table_entries()
{
    std::vector<std::string> entries;
    for (const TargetBreakpoint& e : TargetBreakpoints()) {
        char text[32];
        std::snprintf(text, sizeof text, "%c %x %d %d", e.kind, e.address, e.planted, e.nonStopping);
        entries.push_back(text);
    }
    return entries;
}

TEST_F(RunTest, EventsBecomeTableEntries)
{
    auto node = [](uint8_t kind, uint16_t line, uint32_t address, const char* file) {
        DebugNode* n = NewDebugNode();
        n->kind = kind;
        n->line = line;
        n->address = address;
        n->text = file;
        return n;
    };
    // a.c: entry, lines 10-12 (12 a start), quit, end; b.c: line 5.
    DebugNode* nodes[] = {node(DK_ENTRY, 9, 0x2000, "a.c"),  node(DK_LINE, 10, 0x2000, "a.c"),
                          node(DK_LINE, 11, 0x2003, "a.c"),  node(DK_START, 12, 0x2009, "a.c"),
                          node(DK_QUIT, 12, 0x200C, "a.c"),  node(DK_ENDFN, 12, 0x200E, "a.c"),
                          node(DK_LINE, 5, 0x2010, "b.c")};
    for (size_t i = 0; i + 1 < std::size(nodes); ++i)
        nodes[i]->next = nodes[i + 1];
    Tables().mainList = nodes[0];
    SourceFileRecord* file = NewSourceFile();
    file->name = "a.c";
    file->firstLine = 9;
    file->lastLine = 12;
    FunctionRecord* f = NewFunctionRecord();
    f->file = file;
    f->startNode = nodes[0];
    f->endNode = nodes[5];  // as a load leaves it: the function's DK_ENDFN
    f->active = 1;
    f->linesPlanted = 1;
    file->functions = f;
    Tables().files = file;

    // The kernel's events: lines 11 to 12 of a.c, a non-stopping address, a
    // disabled address, a label, a debugger symbol, and two data events
    // (a change and a write access) on a code address that plant nothing.
    LocationSpec lines;
    lines.present = lines.fileForm = true;
    lines.fileName = "a.c";
    lines.line = 11;
    lines.endLine = 12;
    AddLineEvent("", lines, 1, 1, 0, 0, 1);
    auto at = [](uint32_t address) {
        LocationSpec where;
        where.present = where.addressGiven = true;
        where.address = address;
        return where;
    };
    AddAddressEvent("", at(0x2013), 1, 1, 1, 1);
    AddAddressEvent("", at(0x2012), 1, 1, 0, 0);
    ValueBlock label;
    label.text = "again";
    label.address = 0x2011;
    AddLabelEvent("", label, 1, 1, 0, 1);
    DebuggerSymbol symbol;
    symbol.name = "loop_end";
    symbol.value = 0x200E;
    AddSymbolEvent("", symbol, 1, 1, 0, 1);
    ValueBlock data;
    data.text = "code";
    data.address = 0x2012;
    data.size = 1;
    AddDataEvent("", data, 1, 1, 0, 1);
    AddDataAccessEvent("", data, 1, 1, 'W', 0, 1);
    ASSERT_EQ(Events().size(), 7u) << frame.output;

    frame.right.clear();
    Target().InsertEventBreakpoints(0);
    EXPECT_EQ(table_entries(), (std::vector<std::string>{"t 200c 0 0", "t 2000 0 0", "a 200e 1 0", "a 2011 1 0",
                                                         "a 2013 1 1", "t 2009 1 0", "t 2003 1 0"}));
    EXPECT_EQ(f->linesPlanted, 0);
    EXPECT_EQ(frame.right, (std::vector<std::string>{"Loading breakpoints", ""}));
    // Without the statement entries only the events.
    Target().InsertEventBreakpoints(1);
    EXPECT_EQ(table_entries(), (std::vector<std::string>{"a 200e 1 0", "a 2011 1 0", "a 2013 1 1", "t 2009 1 0",
                                                         "t 2003 1 0"}));
    // The line entries of one function: its lines up to its end node (b.c's
    // line after it stays out).
    RemoveTargetBreakpoints();
    frame.right.clear();
    Target().InsertFunctionLineBreakpoints(*f);
    EXPECT_EQ(table_entries(), (std::vector<std::string>{"t 2003 0 0", "t 2000 0 0"}));
    EXPECT_EQ(f->linesPlanted, 1);
    EXPECT_EQ(frame.right, (std::vector<std::string>{"Loading breakpoints", ""}));
    EXPECT_EQ(chip_image(), kProgram);  // comparison only
    rmevent(-1, 0);
    FreeSymbolTables(true);
}

TEST_F(RunTest, TheCountOfActiveCodeEvents)
{
    EXPECT_EQ(ShowCodeEventCount(0), 1);
    EXPECT_EQ(ShowCodeEventCount(2), 1);
    EXPECT_EQ(ShowCodeEventCount(3), 0);
    EXPECT_EQ(host.toolbarInfo, (std::vector<std::string>{"", " 2 active Code Event(s)",
                                                          "Warning: too many active Code Events (Max 2)"}));
}

// The kernel's events as commands change them: each change shows the count
// of enabled code events in the tool bar's field (not in the status bar,
// whose right part the planting of a run clears).
TEST_F(RunTest, EventChangesShowTheCountInTheToolBarField)
{
    const struct {
        const char* line;
        const char* shown;
    } steps[] = {
        {"break @0x2000", " 1 active Code Event(s)"},
        {"watch @0x2010", " 2 active Code Event(s)"},
        {"break @0x2020", "Warning: too many active Code Events (Max 2)"},
        {"del 3", " 2 active Code Event(s)"},
        {"break /S 1", " 1 active Code Event(s)"},
        {"del *", ""},
    };
    frame.right.clear();
    for (const auto& s : steps) {
        host.toolbarInfo.clear();
        RunCommandLine(s.line, 1);
        ASSERT_FALSE(host.toolbarInfo.empty()) << s.line << "\n" << frame.output;
        EXPECT_EQ(host.toolbarInfo.back(), s.shown) << s.line;
    }
    EXPECT_EQ(frame.right, std::vector<std::string>{});
}

// Any sequence of inserts, runs, steps, PC moves and removals leaves code
// memory equal to the image, and no read ever shows a planted byte.
class Invariant : public RunTest, public ::testing::WithParamInterface<int> {};

TEST_P(Invariant, CodeMemoryEqualsTheImage)
{
    const int mode = GetParam();
    if (mode == EXEC_HDBKSTEP)
        use_module();
    Options().execMode = mode;
    std::mt19937 random(1234 + mode);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int turn = 0; turn < 300; ++turn) {
        switch (pick(6)) {
        case 0:
        case 1:
            AddTargetBreakpoint(kBoundaries[pick(kBoundaries.size())], pick(4) != 0, pick(2) ? 'a' : 't',
                                pick(3) == 0);
            break;
        case 2:
            views.stopAtPoll = views.polls + 2 + static_cast<int>(pick(4));
            SelectExecMode(pick(4) != 0 ? 1 : 0);
            break;
        case 3: StepOneInstruction(); break;
        case 4: SetPagedPC(kBoundaries[pick(kBoundaries.size())]); break;
        case 5:
            if (pick(3) == 0)
                RemoveTargetBreakpoints();
            break;
        }
        SetRegisterChecked(REG_S, 0x3F00);
        ASSERT_EQ(read_image(), kProgram) << "turn " << turn;
        ASSERT_TRUE(frame.errorBoxes.empty() || mode == EXEC_HDBKSTEP) << frame.errorBoxes.front();
    }
    RemoveTargetBreakpoints();
    EXPECT_EQ(chip_image(), kProgram);
}

INSTANTIATE_TEST_SUITE_P(Modes, Invariant, ::testing::Values(EXEC_ISTEP, EXEC_BGNDSTEP, EXEC_HDBKSTEP));

}  // namespace

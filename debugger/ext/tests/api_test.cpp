// The API's commands, runs, paths, memory and registers against the
// kernel's own view of the same state, and the frame's facts and menus.
#include <cstring>

#include "debugger/ext/kivext.h"
#include "debugger/ext/tests/ext_fixture.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/target_memory.h"

namespace {

using Api = ExtTest;

// With a usable buffer the result tells success from failure and the text, output or error, lands
// in the buffer. Without one the result is 1 even for an unknown command, so a caller can't learn
// of the failure from it.
TEST_F(Api, ExecKivCommandCapturesOutputOrTheErrorAndRestoresTextMode)
{
    // Read before the first call, so that the comparison after a good and a failed command shows
    // the mode is back where it was.
    const bool textMode = Frame().windows.commandWindowCommand;
    char buffer[100];
    std::memset(buffer, 'x', sizeof buffer);
    // The register line is cut to the buffer: size - 1 characters.
    EXPECT_EQ(ExecKivCommand("regs", buffer, 20), 1);
    const std::string regs = FormatRegisterText();
    // The cut can be seen only if the line fills the buffer: size 20 leaves 19 characters and the
    // terminator. With size 100 the whole line comes back together with its newline.
    ASSERT_GE(regs.size(), 19u);
    EXPECT_EQ(std::string(buffer), regs.substr(0, 19));
    EXPECT_EQ(ExecKivCommand("regs", buffer, 100), 1);
    EXPECT_EQ(std::string(buffer), regs + "\n");

    // The error text replaces the output in the buffer, which is why no message box appears.
    EXPECT_EQ(ExecKivCommand("frobnicate", buffer, 100), 0);
    EXPECT_NE(std::string(buffer).find("frobnicate"), std::string::npos) << buffer;
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Frame().windows.commandWindowCommand, textMode);

    // A one-byte buffer holds only the end of the text.
    EXPECT_EQ(ExecKivCommand("regs", buffer, 1), 1);
    EXPECT_EQ(buffer[0], '\0');
    // Without a buffer the error takes its usual way and the result is 1.
    EXPECT_EQ(ExecKivCommand("frobnicate", nullptr, 100), 1);
    // A size of 0 counts as having no buffer, so this call and the one with the null pointer each
    // put up a box, two in all.
    EXPECT_EQ(ExecKivCommand("frobnicate", buffer, 0), 1);
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ExecKivCommand(nullptr, buffer, 100), 0);
}

TEST_F(Api, MemoryThroughTheApiIsTheKernelsMemory)
{
    // All bytes differ, so a wrong offset or byte order shows up. Values are big-endian: the word
    // at 0x1001 is 0x34 then 0x56, giving 0x3456.
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(WriteMemory(bytes, 0x1000, 5), 1);
    uint8_t back[5] = {};
    ASSERT_TRUE(ReadTargetBlock(back, 0x1000));
    EXPECT_EQ(std::memcmp(back, bytes, 5), 0);
    EXPECT_EQ(ReadByte(0x1000), 0x12u);
    EXPECT_EQ(ReadWord(0x1001), 0x3456u);
    EXPECT_EQ(ReadLong(0x1001), 0x3456789Au);
    WriteWord(0x2000, 0xBEEF);
    WriteLong(0x2002, 0x01020304);
    // Just the low eight bits are stored, so 0x1FF becomes 0xFF. From 0x2000 on, memory now holds
    // BE EF 01 02 03 04 FF, and the reads below cross the borders of the writes on purpose.
    WriteByte(0x2006, 0x1FF);
    EXPECT_EQ(ReadTargetLong(0x2000), 0xBEEF0102u);
    EXPECT_EQ(ReadTargetWord(0x2004), 0x0304u);
    EXPECT_EQ(ReadTargetByte(0x2006), 0xFFu);

    // Blocks longer than 32767 bytes are refused, not passed on cut short.
    std::vector<uint8_t> big(40000, 0xA5);
    // Cleared here so that an empty log after the three refused calls proves that none of them
    // reached the target.
    target.log.clear();
    EXPECT_EQ(WriteMemory(big.data(), 0x4000, 32768), 0);
    EXPECT_EQ(ReadMemory(big.data(), 0x4000, 40000), 0);
    EXPECT_EQ(ReadMemory(big.data(), 0x4000, -1), 0);
    EXPECT_TRUE(target.log.empty());
    EXPECT_EQ(WriteMemory(big.data(), 0x4000, 32767), 1);
    // The largest accepted block ends at offset 32766. The byte after it still reads 0xEE, which
    // the 0xA5 block can't have written.
    EXPECT_EQ(target.byte(0x4000 + 32766), 0xA5);
    EXPECT_EQ(target.byte(0x4000 + 32767), 0xEE);
}

TEST_F(Api, RegistersThroughTheApiAreTheKernelsRegisters)
{
    // Register names are matched with their case, and 0 means no such register. An unknown code
    // still has a size, 1, so the size can't be used to test whether a code is valid.
    EXPECT_EQ(GetRegisterCode("pc"), KIV_REG_PC);
    EXPECT_EQ(GetRegisterCode("PC"), 0);
    EXPECT_EQ(GetRegisterCode(nullptr), 0);
    EXPECT_EQ(GetRegisterSize(999), 1);
    EXPECT_EQ(GetNamedRegisterSize("ppc"), 4);
    EXPECT_EQ(GetNamedRegisterSize("x"), 2);
    char* list = GetRegisterList();
    ASSERT_NE(list, nullptr);
    // The comparison stops at the first NUL, so it checks the first string of the list. The list
    // is on the heap and the caller frees it.
    EXPECT_STREQ(list, "a");
    std::free(list);

    // A write must show in the cached value and in the target's own register at once, without a
    // refresh in between.
    EXPECT_EQ(WriteRegister(KIV_REG_X, 0x1234), 1);
    EXPECT_EQ(GetCachedRegister(KIV_REG_X), 0x1234u);
    EXPECT_EQ(target.registers.x, 0x1234);
    EXPECT_EQ(ReadNamedRegister("x"), 0x1234u);
    // A program counter is the page in bits 16 to 23 over a 16-bit address: 0x0F8123 splits into
    // ppage 0x0F and pc 0x8123, and reading joins them again.
    WritePC(0x0F8123);
    EXPECT_EQ(ReadPC(), 0x0F8123u);
    EXPECT_EQ(target.registers.pc, 0x8123);
    EXPECT_EQ(target.registers.ppage, 0x0F);
    WriteNamedRegister("a", 0x42);
    EXPECT_EQ(ReadRegister(KIV_REG_A), 0x42u);

    // The block is read by itself, apart from the live registers. D is a over b, 0x12 and 0x34
    // giving 0x1234; the pc bytes 00 90 give 0x9000, and ppage 0x3C in front makes 0x3C9000.
    KivSavedRegisters block{};
    block.a = 0x12;
    block.b = 0x34;
    block.pc[0] = 0x00;  // little-endian
    block.pc[1] = 0x90;
    block.ppage = 0x3C;
    EXPECT_EQ(ReadSavedRegister(&block, KIV_REG_D), 0x1234u);
    EXPECT_EQ(ReadSavedNamedRegister(&block, "b"), 0x34u);
    EXPECT_EQ(ReadSavedPC(&block), 0x3C9000u);
    EXPECT_EQ(ReadSavedRegister(nullptr, KIV_REG_D), 0u);
    EXPECT_EQ(GetRegistersBlockSize(), 16);
}

TEST_F(Api, StartTargetCodeRunsOnceFromTheGuiThreadHoweverOftenItIsCalled)
{
    int runs = 0;
    RegisterStatusFunction([](int32_t) {});
    target.registers.pc = 0x1000;
    // Two calls and the start command leave a single pending run. Nothing runs here: the work
    // waits until the posted queue is emptied, so the running flag is still false.
    StartTargetCode();
    StartTargetCode();
    run("start");
    EXPECT_TRUE(TargetRunPending());
    EXPECT_FALSE(Frame().windows.running);
    runs = RunPostedGuiWork();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(TargetRunPending());
    // Once the run ended, a new one can start.
    StartTargetCode();
    EXPECT_EQ(RunPostedGuiWork(), 1);
}

TEST_F(Api, StepsAreRefusedWhileTheTargetRuns)
{
    // The flag is set by hand with no run behind it, and so is cleared by hand at the end. The
    // empty log shows that the refusal comes before any access to the target.
    Frame().windows.running = true;
    target.log.clear();
    EXPECT_EQ(StepCode(3), 0);
    EXPECT_EQ(StepTargetCode(1), 0);
    EXPECT_EQ(ExecTargetCode(), 0);
    EXPECT_EQ(AnimateTargetCode(), 0);
    EXPECT_TRUE(target.log.empty());
    EXPECT_EQ(IsTargetRunning(), 1);
    Frame().windows.running = false;
}

TEST_F(Api, SourcePathEntries)
{
    // No list at all, as opposed to an empty string; the first entry must come out without a
    // leading separator.
    Frame().settings.searchPath.reset();
    AddPath("src");  // into an empty list: a searchable first entry
    EXPECT_EQ(Frame().settings.searchPath, "src");
    AddPath("lib");
    AddPath("src");
    EXPECT_EQ(Frame().settings.searchPath, "src|lib");
    AppendToPath("lib");
    AppendToPath("inc");
    EXPECT_EQ(Frame().settings.searchPath, "src|lib|inc");
    // Unlike AddPath and AppendToPath, which skip an entry already in the list, PrependToPath does
    // not look for one, so lib is now there twice.
    PrependToPath("lib");
    EXPECT_EQ(Frame().settings.searchPath, "lib|src|lib|inc");
    SetKivPath("a|b");
    char* path = GetKivPath();
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "a|b");
    std::free(path);
    // Null leaves the path as it is; it does not clear it.
    AddPath(nullptr);
    SetKivPath(nullptr);
    EXPECT_EQ(Frame().settings.searchPath, "a|b");
    EXPECT_STREQ(GetKIVENV(), "BDM");
}

TEST_F(Api, StopFlagAndPendingInterrupts)
{
    EXPECT_EQ(SetStopFlag(1), 1);
    EXPECT_EQ(GetStopFlag(), 1);
    SetStopFlag(0);
    EXPECT_EQ(GetStopFlag(), 0);
    // Stopping goes through the same flag that SetStopFlag writes, so it has to be cleared again
    // afterwards.
    StopExecution();
    EXPECT_EQ(GetStopFlag(), 1);
    SetStopFlag(0);

    // Word 1 with bit 1 set is bit 32 + 1 = 33. Numbers start at 1 so that 0 can mean nothing
    // pending, hence 34, and ClearPendingInterrupt takes that same number.
    uint32_t mask[4] = {0, 2, 0, 0};  // bit 33
    EXPECT_EQ(FindPendingInterrupt(mask), 34);
    ClearPendingInterrupt(34, mask);
    EXPECT_EQ(FindPendingInterrupt(mask), 0);
    EXPECT_EQ(FindPendingInterrupt(nullptr), 0);
    // Vectors are two bytes each, counted down from 0xFFFE as number 1: (0xFFFE - 0xFFF0) / 2 + 1
    // = 8.
    RaiseInterrupt(0xFFF0);  // the eighth vector from the top
    RaiseInterrupt(0xFFF1);  // odd: not a vector
    RaiseInterrupt(0xFEFE);  // below the table
    EXPECT_EQ(FindPendingInterrupt(PendingInterruptMask()), 8);
    NotifyBkptChanged();
    EXPECT_TRUE(BreakpointsChangedFlag());
}

TEST_F(Api, AddEventByCommandGivesTheNewEventOrNothing)
{
    const int32_t first = AddEventByCommand("break @0x4000");
    EXPECT_GT(first, 0);
    // Numbers run on by one from event to event, and 0 is kept for no event.
    EXPECT_EQ(AddEventByCommand("break @0x4010"), first + 1);
    // A command that fails makes no event: no old number comes back.
    EXPECT_EQ(AddEventByCommand("break nowhere():12"), 0);
    EXPECT_EQ(AddEventByCommand("frobnicate"), 0);
    EXPECT_EQ(AddEventByCommand(nullptr), 0);
}

TEST_F(Api, NumbersMenusWindowsAndFacts)
{
    // Each call reserves a block and returns its first number: five from 30000 leave 30005 as the
    // next. The exact values hold only while nothing has been allocated before.
    EXPECT_EQ(AllocateMenuIDs(5), 30000);
    EXPECT_EQ(AllocateMenuIDs(5), 30005);
    EXPECT_EQ(AllocateMessageIDs(2), 1124);
    EXPECT_EQ(AllocateMessageIDs(1), 1126);
    // Asking for the position also advances it, even though no menu is inserted in between.
    EXPECT_EQ(GetMenuInsertPos(), 9);
    EXPECT_EQ(GetMenuInsertPos(), 10);
    // Menus are found by their text including the ampersand, so the plain word gives -1.
    EXPECT_EQ(GetMenuPosition("S&how"), 6);
    EXPECT_EQ(GetMenuPosition("Show"), -1);
    EXPECT_EQ(GetMenuPosition("&Windows"), GetWindowsMenuPosition());
    EXPECT_EQ(GetExtensionsMenuInsertPos(), static_cast<int32_t>(MenuAt({MENU_EXTENSIONS})->items.size()));
    EXPECT_NE(GetFunctionPopupMenu(), nullptr);
    EXPECT_STREQ(GetTargetProcessor(), "68HCS12(Paged)");
    EXPECT_EQ(GetTargetAddressSize(), 6);
    EXPECT_STREQ(GetINIFileName(), "KIVDEBUG.INI");
    // This path ends in a slash, while the install directory does not.
    EXPECT_EQ(std::string(GetKivDir()), program.path().string() + "/");
    EXPECT_EQ(std::string(GetKivInstallDir()), program.path().string());
    // 256 + 5 gives the color of 5, but 300, which is 44 past 256, falls back to the color of 1.
    EXPECT_EQ(GetKivColor(300), GetKivColor(1));
    EXPECT_EQ(GetKivColor(256 + 5), GetKivColor(5));
    EXPECT_EQ(SetChronology(7), 7);

    EXPECT_EQ(GetKivWindowsStyle(), 2);
    SetKivWindowsStyle(3);
    EXPECT_EQ(GetKivWindowsStyle(), 3);
    EXPECT_TRUE(MenuItemChecked(191));
    // An unknown style is ignored: style 3 and the check mark both stay.
    SetKivWindowsStyle(5);
    EXPECT_EQ(GetKivWindowsStyle(), 3);
    EXPECT_TRUE(MenuItemChecked(191));

    RegistersDisplay(1);
    // A repeated request does nothing, so the window layer hears of a single opening.
    RegistersDisplay(1);
    EXPECT_EQ(ui.registerWindows, std::vector<bool>{true});
    EXPECT_TRUE(MenuItemChecked(310));
    RegistersDisplay(0);
    EXPECT_EQ(ui.registerWindows, (std::vector<bool>{true, false}));
    // No window layer: no window, and stale handles are not followed.
    EXPECT_EQ(SetKivSubWindow(reinterpret_cast<KivHandle>(0x1234), KIV_SC_MINIMIZE), 0);
    EXPECT_EQ(SelectSourceFile(), nullptr);
    char text[KIV_DISASSEMBLY_TEXT];
    target.put(0x1000, {0x86, 0x12});  // ldaa #$12
    EXPECT_EQ(Disassemble(0x1000, text), 2);
}

}  // namespace

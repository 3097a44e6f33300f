// The exported entry points that drive the debugger: commands with their
// output, runs and steps, the stop flag, the source path, target memory
// and registers.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "debugger/ext/ext_windows.h"
#include "debugger/ext/kernel_calls.h"
#include "debugger/ext/kernel_link.h"
#include "debugger/ext/kivext.h"
#include "debugger/kernel/program_commands.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_ui.h"

namespace {

// Read from the frame's window state; the run and step calls below refuse to start while it is
// true.
bool running() { return Frame().windows.running; }

// `size` must be at least 1, because size - 1 is computed unsigned. Longer text is cut, and the
// buffer still ends with a NUL.
void copy_text(char* buffer, int32_t size, const std::string& text)
{
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The 1 says that the command was issued, not that it succeeded.
int32_t run_command(const std::string& text)
{
    RunDebuggerCommand(text.c_str(), 1);
    return 1;
}

// An entry of the '|'-separated source path, compared exactly.
bool path_has_entry(const std::string& list, const std::string& dir)
{
    size_t start = 0;
    // The <= lets the empty entry after a final bar be seen: "a|" holds "a" and "". The start
    // moves past the size after the last entry, which ends the loop.
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos)
            bar = list.size();
        if (list.compare(start, bar - start, dir) == 0)
            return true;
        start = bar + 1;
    }
    return false;
}

// The extension's block holds the PC little-endian; the kernel's block
// keeps every word in the target's order.
SavedRegisterBlock block_of(const KivSavedRegisters* saved)
{
    SavedRegisterBlock block{};
    std::memcpy(block.data(), saved, block.size());
    // Bytes 10 and 11 hold the PC: 34 12 in the extension's block becomes 12 34 in the kernel's
    // order. The other bytes are taken over as they are.
    std::swap(block[10], block[11]);
    return block;
}

}  // namespace

// block_of copies one type over the other with memcpy, so both must have the same size.
static_assert(sizeof(KivSavedRegisters) == 16);
static_assert(sizeof(SavedRegisterBlock) == 16);

extern "C" {

// Runs a command and returns its output in the caller's buffer. If the command raised an error,
// the buffer gets the error text in place of the output and the result is 0.
int32_t ExecKivCommand(const char* text, char* buffer, int32_t size)
{
    if (text == nullptr)
        return 0;
    FrameWindows& windows = Frame().windows;
    // Kept because the flag is set for the capture below and has to be put back on both ways out.
    const bool textMode = windows.commandWindowCommand;
    CommandCapture& capture = TheCommandCapture();
    // Without a usable buffer the command still runs, but nothing is captured, and the result is 1
    // even if it failed.
    if (buffer == nullptr || size <= 0) {
        RunDebuggerCommand(text, 1);
        windows.commandWindowCommand = textMode;
        return 1;
    }
    // A command of an extension's command may capture in turn: the outer
    // capture's state comes back afterwards.
    const CommandCapture outer = capture;
    capture.active = true;
    // Cleared so that an error found afterwards belongs to this command and not to an earlier one.
    capture.error.reset();
    const char* captured = StartGeneralCapture();
    windows.commandWindowCommand = true;
    RunDebuggerCommand(text, 1);
    // Copied before the capture can be stopped, so the text no longer depends on the kernel's
    // buffer.
    std::string output = captured != nullptr ? std::string(captured) : std::string();
    buffer[0] = '\0';
    // A nested call leaves the capture running, because the outer command is still collecting its
    // output.
    if (!outer.active)
        StopGeneralCapture();
    // Has to be taken before the next line, which overwrites the capture state with the outer one.
    std::optional<std::string> error = capture.error;
    capture = outer;
    windows.commandWindowCommand = textMode;
    if (error) {
        copy_text(buffer, size, *error);
        return 0;
    }
    copy_text(buffer, size, output);
    return 1;
}

// Gives 0 and starts nothing if the target is already running.
int32_t ExecTargetCode(void) { return running() ? 0 : run_command("go"); }

void StartTargetCode(void) { StartTargetRun(); }

int32_t AnimateTargetCode(void)
{
    if (running())
        return 0;
    AnimateSteps();
    return 1;
}

// The two differ in the command they issue: a count of 3 runs "step 3" here and "istep 3" in the
// next call.
int32_t StepCode(int32_t count) { return running() ? 0 : run_command("step " + std::to_string(count)); }
int32_t StepTargetCode(int32_t count) { return running() ? 0 : run_command("istep " + std::to_string(count)); }
int32_t IsTargetRunning(void) { return running() ? 1 : 0; }
int32_t GetExecutionType(void) { return 2; }

void LoadTargetFile(const char* fileName)
{
    if (fileName != nullptr)
        FrameCommand(MENU_LOAD_FILE, CommandParam{0, fileName});
}

int32_t CheckForStop(void)
{
    // Polling is the purpose of the call. Its result is 0 either way; the stop flag itself is read
    // with GetStopFlag.
    Views().PollStopRequest();
    return 0;
}

int32_t GetStopFlag(void) { return StopRequested() ? 1 : 0; }

int32_t SetStopFlag(int32_t value)
{
    if (value != 0)
        RequestStop();
    else
        ClearStop();
    // Gives back the value passed in, not the flag's former state.
    return value;
}

void StopExecution(void) { Ext().StopExecution(); }
void NotifyBkptChanged(void) { BreakpointsChangedFlag() = true; }
void RaiseInterrupt(uint32_t vectorAddress) { MarkPendingInterrupt(vectorAddress); }

// ------------------------------------------------------------ source path
void EditKivPath(void) { Ui().EditSourcePath(); }

char* GetKivPath(void)
{
    const std::optional<std::string>& path = Frame().settings.searchPath;
    // A copy that the caller has to free, or null when no path is set.
    return path ? ::strdup(path->c_str()) : nullptr;
}

void SetKivPath(const char* path)
{
    if (path != nullptr)
        Frame().SetSourcePath(std::string_view(path));
}

// An entry added behind the others; into an empty list it is the one
// entry (a list that began with "|" would end every search at once).
void AddPath(const char* directory)
{
    if (directory == nullptr || *directory == '\0')
        return;
    std::optional<std::string>& path = Frame().settings.searchPath;
    // A directory already in the list keeps its place, and the source views are not updated.
    if (path && path_has_entry(*path, directory))
        return;
    // "a" and "b" give "a|b". An unset or empty path is replaced by the directory alone.
    path = path && !path->empty() ? *path + "|" + directory : std::string(directory);
    Frame().UpdateSourceViews();
}

void AppendToPath(const char* directory)
{
    if (directory == nullptr)
        return;
    const std::optional<std::string>& path = Frame().settings.searchPath;
    // An entry that is already there leaves the path as it is, so repeated calls do not lengthen
    // it.
    if (path && path_has_entry(*path, directory))
        return;
    Frame().SetSourcePath(std::string("|") + directory);
}

void PrependToPath(const char* directory)
{
    if (directory == nullptr)
        return;
    // Put in front through the list's own rule, which keeps one copy of an
    // entry: the directory goes first even when it was there already.
    std::string old = Frame().settings.searchPath.value_or("");
    std::string list = directory;
    size_t start = 0;
    while (start < old.size()) {
        size_t bar = old.find('|', start);
        if (bar == std::string::npos)
            bar = old.size();
        list += "|" + old.substr(start, bar - start);
        start = bar + 1;
    }
    Frame().settings.searchPath = list;
    Frame().UpdateSourceViews();
}

const char* GetKIVENV(void) { return "BDM"; }

// ---------------------------------------------------------------- memory
uint32_t ReadByte(uint32_t address) { return ReadTargetByte(address); }
// Just the low byte of the value is written: 0x1FF stores 0xFF. WriteWord cuts to 16 bits in the
// same way.
void WriteByte(uint32_t address, uint32_t value) { WriteTargetByte(address, static_cast<uint8_t>(value)); }
uint32_t ReadWord(uint32_t address) { return ReadTargetWordUnsigned(address); }
void WriteWord(uint32_t address, uint32_t value) { WriteTargetWordUnsigned(address, static_cast<uint16_t>(value)); }
uint32_t ReadLong(uint32_t address) { return ReadTargetLong(address); }
void WriteLong(uint32_t address, uint32_t value) { WriteTargetLong(address, value); }

int32_t ReadMemory(void* buffer, uint32_t address, int32_t length)
{
    // A length outside 0 to KIV_MAX_BLOCK is refused before the cast to size_t, where a negative
    // one would turn into a huge size. Nothing is read then.
    if (buffer == nullptr || length < 0 || length > KIV_MAX_BLOCK)
        return 0;
    return ReadTargetBlock(std::span<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<size_t>(length)), address)
               ? 1
               : 0;
}

int32_t WriteMemory(const void* buffer, uint32_t address, int32_t length)
{
    if (buffer == nullptr || length < 0 || length > KIV_MAX_BLOCK)
        return 0;
    return WriteTargetBlock(address, std::span<const uint8_t>(static_cast<const uint8_t*>(buffer),
                                                              static_cast<size_t>(length)))
               ? 1
               : 0;
}

// ------------------------------------------------------------- registers
char* GetRegisterList(void)
{
    std::string list = GetRegisterListText();
    // Copied by length and not as a C string, so NULs inside the list are kept. The caller has to
    // free the block.
    char* block = static_cast<char*>(std::malloc(list.size()));
    if (block != nullptr)
        std::memcpy(block, list.data(), list.size());
    return block;
}

// Code 0 stands for no register, and a null name gives it too.
int32_t GetRegisterCode(const char* name) { return name == nullptr ? 0 : LookupRegisterCode(name); }
int32_t GetNamedRegisterSize(const char* name) { return GetRegisterCodeSize(GetRegisterCode(name)); }
int32_t GetRegisterSize(int32_t code) { return GetRegisterCodeSize(code); }
uint32_t ReadRegister(int32_t code) { return GetCachedRegister(code); }
uint32_t ReadNamedRegister(const char* name) { return GetCachedRegister(GetRegisterCode(name)); }
uint32_t ReadPC(void) { return ReadPagedPC(); }
int32_t WriteRegister(int32_t code, uint32_t value) { return SetRegisterChecked(code, value); }

void WriteNamedRegister(const char* name, uint32_t value)
{
    // A name without a register code writes nothing, and the caller is not told.
    if (int code = GetRegisterCode(name); code != 0)
        SetCachedRegister(code, value);
}

void WritePC(uint32_t pagedPC) { SetPagedPC(pagedPC); }
int32_t GetRegistersBlockSize(void) { return GetSavedBlockSize(); }
void SaveRegisters(KivSavedRegisters*) {}
void RestoreRegisters(void) {}

uint32_t ReadSavedRegister(const KivSavedRegisters* block, int32_t code)
{
    // The block is first brought into the kernel's byte order. A null block gives 0, which cannot
    // be told from a register that holds 0.
    return block == nullptr ? 0 : GetSavedRegisterValue(block_of(block), code);
}

uint32_t ReadSavedNamedRegister(const KivSavedRegisters* block, const char* name)
{
    return ReadSavedRegister(block, GetRegisterCode(name));
}

uint32_t ReadSavedPC(const KivSavedRegisters* block) { return block == nullptr ? 0 : GetSavedPagedPC(block_of(block)); }

}  // extern "C"

#include "debugger/kernel/program_commands.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/command_table.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/options.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"

namespace {

// The options of `load`: "/S" loads without writing the target, "/O:"
// gives the entry point for this load. False (reported) for a wrong one.
bool read_load_options(const char*& at, bool& symbolsOnly, std::optional<std::string>& entry)
{
    at = SkipWhiteSpace(at);
    while (*at == '/' && !StartsHostPath(at)) {
        ++at;
        while (*at != '\0' && !IsWhiteSpace(*at) && *at != ';') {
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
            if (letter == 'S') {
                symbolsOnly = true;
                ++at;
            } else if (letter == 'O') {
                if (at[1] != ':') {
                    PrintText({"Wrong option ", at});
                    return false;
                }
                const char* value = at + 2;
                const char* end = value;
                while (*end != '\0' && !IsWhiteSpace(*end))
                    ++end;
                entry = std::string(value, end);
                at = end;
            } else {
                PrintUnknownOption("Unknown Option ", at);
                return false;
            }
        }
        at = SkipWhiteSpace(at);
    }
    return true;
}

// The name that takes the rest of the line: a line end left by the file it
// came from is no part of it.
std::string rest_of_line(const char* at)
{
    std::string name(at);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

}  // namespace

const char* HandleLoadCommand(const char* rest, int)
{
    FrameSettings& settings = Frame().settings;
    const bool load_code = settings.loadCode;
    ClearLoadAbortFlag();
    bool symbols_only = false;
    std::optional<std::string> entry = settings.entryText;
    const char* at = rest;
    if (!read_load_options(at, symbols_only, entry))
        return EmptyText();
    std::string name = rest_of_line(SkipWhiteSpace(at));
    if (name.empty()) {
        PrintError({GetMessageText(44), "\n"});
        return EmptyText();
    }
    bool refused = false;
    if (std::FILE* f = OpenUserInput(HostPath(name), true, &refused); f != nullptr) {
        std::fclose(f);
    } else {
        if (!refused)
            PrintError({"DBCOM: ", GetMessageText(5), name, "\n"});
        return EmptyText();
    }

    // Nothing of the previous program stays.
    RemoveMonitor(-1);
    Frame().CloseSourceBrowsers(0);
    Frame().CloseListWindows();
    Views().CloseAllAggregateWindows();
    Views().FreeRealTimeMonitors(-1);
    rmevent(-1, 0);
    ClearCallFrames();
    Views().BuildProjectTrees(0);
    Ext().NotifyLoadFunctions(name, 0);
    ResetRunState();
    Frame().windows.sourceRepaintMark = true;

    if (symbols_only)
        settings.loadCode = false;
    LoadResult result = LoadProgram(name, entry);
    settings.loadCode = load_code;
    if (result != LoadResult::Loaded) {
        // A cancelled or failed load leaves no table behind, nor the name
        // of a program that is not there (the caption, a session) nor the
        // source of the one before it.
        RemoveMonitor(-1);
        rmevent(-1, 0);
        ResetRunState();
        FreeProgramTables();
        ResetDebuggerSymbols();
        ForgetProgramFile();
        Frame().ClearSourcePosition();
        // A load the target refused leaves no program in the chip: a command
        // file cannot go on, as what follows would run whatever the chip
        // holds. The session ends, stopped, with status 1. (A file refused
        // before any byte reached the target leaves the chip as it was.)
        if (result == LoadResult::Failed && LoadWriteFailed() && CommandFileRunning()) {
            Frame().ExitDebugger(1);
            return EmptyText();
        }
    } else {
        Views().BuildProjectTrees(1);
        Ext().NotifyLoadFunctions(name, 1);
    }
    if (Frame().windows.registerWindowShown)
        RefreshRegisterWindow();
    Views().RefreshStackWindow(1);
    Views().KivCodeMemUpdate(1);
    Views().KivDataMemUpdate(1);
    return EmptyText();
}

const char* HandleZeroCommand(const char* rest, int)
{
    RunFlags().trace = 0;
    ClearCallFrames();
    OptionSet options;
    if (!ReadOptions(rest, "EMR", options, "Unknown Option "))
        return EmptyText();
    rest = SkipWhiteSpace(rest);
    if (options.has('M'))
        RemoveMonitor(-1);
    if (options.has('E'))
        rmevent(-1, 0);
    uint8_t mode = ResetMode();
    if (options.has('R'))
        mode |= RESET_REGISTERS;
    if (std::optional<uint32_t> entry = LoadedEntryPoint())
        SetPagedPC(*entry);
    if ((mode & RESET_AT_VECTOR) != 0)
        mode |= RESET_REGISTERS;
    if ((mode & RESET_REGISTERS) != 0) {
        // The target starts over from the same registers the cache shows.
        ResetRegisterCache();
        WriteRegisterCache();
    }
    ClearFunctionFrames();
    uint32_t pc = ReadPagedPC();
    RunFlags().sourcePositionMissing = IsSourceBoundary(pc) ? 0 : 1;
    ForceReplant();
    if (!StatementListEmpty())
        if (DebugNode* n = FindNodeAtAddress(pc))
            UpdatePositionAtNode(n);
    ResetRunState();
    Views().RefreshStackWindow(1);
    return rest;
}

const char* HandleResetCommand(const char* rest, int userFlag)
{
    HandleZeroCommand("/r", userFlag);
    return SkipWhiteSpace(rest);
}

void AnimateSteps()
{
    RunFlags().animate = 1;
    docmd("step", 1);
    RunFlags().animate = 0;
}

void ReloadProgram(const std::string& fileName)
{
    SaveEventsAsText();
    SaveMonitorsAsText();
    std::string line = "load " + fileName;
    docmd(line.c_str(), 0);
    RestoreEventsFromText();
    RestoreMonitorsFromText();
}
namespace {

// session (1) and layout (0): [/S] [/L] file.
const char* session_or_layout(const char* rest, int session)
{
    rest = SkipWhiteSpace(rest);
    bool load = false;
    bool ok = WalkOptions(rest, [&](char c, const char*& at) {
        if (c == 'S' || c == 'L') {
            load = c == 'L';
            ++at;
            return true;
        }
        PrintUnknownOption(" Unknown Option ", at);
        return false;
    });
    if (!ok)
        return EmptyText();
    std::string name = rest_of_line(SkipWhiteSpace(rest));
    // A name with no directory is one of the current directory.
    if (name.find('\\') == std::string::npos && name.find('/') == std::string::npos)
        name = ".\\" + name;
    if (name.size() > SESSION_NAME) {
        PrintError({session != 0 ? "Can't Open Session File: " : "Can't Open Layout File: ", name, "\n"});
        return EmptyText();
    }
    const std::string path = HostPath(name);
    // A device, FIFO or directory is neither read nor written.
    if (RefuseSpecialFile(path))
        return EmptyText();
    // A frame that keeps no sessions refuses before anything is opened for
    // writing: a file of that name keeps its contents.
    auto refuse = [&](bool reading) {
        if (session != 0)
            PrintError({reading ? "Can't Read Session File: " : "Can't Write Session File: ", name,
                        " (sessions are not kept in this version)\n"});
        else
            PrintError({reading ? "Can't Read Layout File: " : "Can't Write Layout File: ", name,
                        " (layouts are not kept in this version)\n"});
        return EmptyText();
    };
    if (!load) {
        if (!Frame().KeepsSessionFiles())
            return refuse(false);
        // Written whole or not at all: the old file stays when it fails.
        if (!Frame().WriteSessionFile(path, session)) {
            PrintError({session != 0 ? "Can't Write Session File: " : "Can't Write Layout File: ", name, "\n"});
            return EmptyText();
        }
        if (session != 0)
            Ext().NotifySessionFunctions(path, 0);
    } else {
        bool refused = false;
        std::FILE* f = OpenUserInput(path, false, &refused);
        if (f == nullptr) {
            if (!refused)
                PrintError({session != 0 ? "Can't Open Session File: " : "Can't Open Layout File: ", name, "\n"});
            return EmptyText();
        }
        std::fclose(f);
        if (!Frame().KeepsSessionFiles())
            return refuse(true);
        // The commands a session replays may read it again: it is part of
        // the nest of command files.
        if (!EnterCommandNest(name))
            return EmptyText();
        Frame().ReadSessionFile(path, session);
        if (session != 0 && !CommandNestEnding())
            Ext().NotifySessionFunctions(path, 1);
        LeaveCommandNest();
    }
    return EmptyText();
}

}  // namespace

const char* HandleSessionCommand(const char* rest, int) { return session_or_layout(rest, 1); }
const char* HandleLayoutCommand(const char* rest, int) { return session_or_layout(rest, 0); }

const char* HandlePathCommand(const char* rest, int)
{
    if (*rest == '\0' || *rest == ';' || *rest == '}') {
        Frame().SetSourcePath(std::nullopt);
        return rest;
    }
    const char* close = *rest == '"' ? std::strchr(rest + 1, '"') : nullptr;
    if (close == nullptr) {
        PrintError({GetMessageText(13), "\n"});
        return EmptyText();
    }
    Frame().SetSourcePath(std::string_view(rest + 1, static_cast<size_t>(close - rest - 1)));
    return close + 1;
}

const char* HandleQuitCommand(const char*, int)
{
    if (Frame().windows.running)
        Ext().StopExecution();
    SetQuitFlag();
    Frame().QuitDebugger();
    return EmptyText();
}

const char* HandleSysCommand(const char* rest, int)
{
    Frame().RunShellCommand(rest);
    return EmptyText();
}

const char* HandleMaximizeCommand(const char*, int)
{
    Frame().MaximizeMainWindow();
    return EmptyText();
}

const char* HandleMinimizeCommand(const char*, int)
{
    Frame().MinimizeMainWindow();
    return EmptyText();
}

const char* HandleCmdwinCommand(const char* rest, int)
{
    OptionSet options;
    if (!ReadOptions(rest, "HS", options, "Unknown Option "))
        return EmptyText();
    for (char letter : options.letters)
        Ext().CommandDisplay(letter == 'S' ? 1 : 0);
    return rest;
}

const char* HandleDisaCommand(const char* rest, int)
{
    Frame().ToggleDisassemblyWindow();
    return rest;
}

const char* HandleWregsCommand(const char* rest, int)
{
    FrameWindows& w = Frame().windows;
    w.registerWindowShown = !w.registerWindowShown;
    if (w.registerWindowShown) {
        RefreshRegisters();
        Views().ShowRegisterWindow(true);
    } else {
        Views().ShowRegisterWindow(false);
    }
    return rest;
}

const char* HandleWstackCommand(const char* rest, int)
{
    FrameWindows& w = Frame().windows;
    w.stackWindowShown = !w.stackWindowShown;
    Views().ShowStackWindow(w.stackWindowShown);
    Views().RefreshStackWindow(1);
    return rest;
}

const char* HandleRegsCommand(const char* rest, int)
{
    PrintText({FormatRegisterText(), "\n"});
    return rest;
}

const char* HandleStackCommand(const char* rest, int)
{
    Views().PrintCallStack();
    return rest;
}

#include "debugger/kernel/program_commands.h"

#include <cstring>
#include <string>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/options.h"
#include "debugger/kernel/pending.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"

const char* HandleLoadCommand(const char*, int) { return CommandNotAvailable("load"); }
const char* HandleZeroCommand(const char*, int) { return CommandNotAvailable("zero"); }
const char* HandleResetCommand(const char*, int) { return CommandNotAvailable("reset"); }
const char* HandleSessionCommand(const char*, int) { return CommandNotAvailable("session"); }
const char* HandleLayoutCommand(const char*, int) { return CommandNotAvailable("layout"); }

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

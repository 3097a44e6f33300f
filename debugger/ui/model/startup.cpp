#include "debugger/ui/model/startup.h"

#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_files.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/model/switches.h"
#include "platform/profile.h"

namespace {

constexpr WindowClassRow class_rows[] = {
    {"KIV", "Can't Register KIV Class "},
    {"HOST", "Can't Register HOST Class "},
    {"CHILDMENU", "Can't Register HOSTMENU Class "},
    {"DEBUGWIN", "Can't Register DEBUGWIN Class "},
    {"SHADOW", "Can't Register SHADOW Class "},
    {"REGISTER", "Can't Register REGISTER Class "},
    {"COMMAND", "Can't Register COMMAND Class "},
    {"MEMORY", "Can't Register MEMORY Class "},
    {"MONITOR", "Can't Register MONITOR Class "},
    {"STACK", "Can't Register STACK Class "},
    {"ASM", "Can't Register ASM Class "},
    {"KIVWIN", "Can't Register KIVWND Class "},
    {"STRUCT", "Can't Register STRUCT Class "},
    {"LIST", "Can't Register LIST Class "},
    {"VARS", "Can't Register VARS Class "},
    {"SCOPE", "Can't Register SCOPE Class "},
    {"DISABLEDBOX", "Can't Register DISABLEDBOX Class "},
    {"GROUP3D", "Can't Register GROUP3D Class "},
    {"GENEDIT", "Can't Register GENEDIT Class "},
    {"HEXEDIT", "Can't Register HEXEDIT Class "},
    {"READEDIT", "Can't Register READEDIT Class "},
    {"MASKEDIT", "Can't Register MASKEDIT Class "},
    {"NUMEDIT", "Can't Register NUMEDIT Class "},
    {"TEXT3D", "Can't Register TEXT3D Class "},
    {"SYMBOL", "Can't Register SYMBOL Class "},
    {"GAUGE", "Can't Register GAUGE Class "},
    {"TREE", "Can't Register TREE Classes "},
};

// The classes unregistered at shutdown, in the two groups of its order.
constexpr const char* unregister_first[] = {"ASM",    "VARS",    "STACK",   "MONITOR",  "REGISTER", "KIV",
                                            "CHILDMENU", "HOST", "MEMORY",  "TEXT3D",   "GENEDIT",  "HEXEDIT",
                                            "READEDIT",  "MASKEDIT", "NUMEDIT", "GROUP3D", "DISABLEDBOX", "SYMBOL",
                                            "GAUGE"};
constexpr const char* unregister_last[] = {"DEBUGWIN", "SCOPE", "KIVWIN", "STRUCT", "LIST", "COMMAND", "TREE"};

constexpr const char* extension_dirs[] = {"IOREGS",     "INTERRUPTS", "ANALYZER", "AUTOLOAD",
                                          "EXTENSIONS", "GRAPHICS",   "KERNELS",  "PANELS"};

// The second switch pass acting on the kernel and the frame.
class StartSwitches : public StartSwitchActions {
public:
    void SetQuiet() override { Frame().settings.quiet = true; }
    void SetDebugTrace() override { Frame().settings.debugTrace = true; }
    void SetStartFile(std::string_view name) override { TheFrame().startFile = name; }
    void RefuseStartFile() override { TheFrame().startFileRefused = true; }
    void SetSourcePath(std::string_view dirs) override { Frame().SetSourcePath(std::string(dirs)); }
    void RunCommand(std::string_view text) override { docmd(std::string(text).c_str(), 1); }
    void ReportError(std::string_view text) override { PrintError({text}); }
};

// After a failed connection only the start command file's name is taken
// from the switches: nothing else of the second pass runs.
class StartFileOnly : public StartSwitchActions {
public:
    void SetStartFile(std::string_view name) override { TheFrame().startFile = name; }
    void RefuseStartFile() override { TheFrame().startFileRefused = true; }
};

bool start_failed = false;

// Shutdown: after the loop ended or the quit point destroyed the window.
void shutdown()
{
    CloseOutputRedirection();
    Ui().CloseExtensions();
    Ui().CloseVariablesBrowsers();
    for (const char* name : unregister_first)
        Ui().UnregisterWindowClass(name);
    DestroyPopupMenus();
    SaveSettingsAtExit();
    WriteKeyBindings();
    CloseTargetConnection();
    // The kernel's tables, events and monitors go with its reset.
    ResetKernel();
    for (const char* name : unregister_last)
        Ui().UnregisterWindowClass(name);
    std::remove("KIV_TEMP.KIV");
}

}  // namespace

std::span<const WindowClassRow> WindowClassRows() { return class_rows; }
std::span<const char* const> ExtensionDirectories() { return extension_dirs; }

void FindProgramDir(const std::string& programPath)
{
    size_t slash = programPath.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string("./") : programPath.substr(0, slash + 1);
    if (dir.size() > PROGRAM_DIR_LIMIT)
        dir.clear();
    TheFrame().programDir = dir;
}

bool CreateMainWindow()
{
    FrameState& frame = TheFrame();
    DisplaySettings& display = TheDisplaySettings();
    MainWindowPlacement placement = PlaceMainWindow(display.positions[POS_MAIN], display.metrics);
    if (!Ui().CreateMainWindow(placement.rect))
        return false;
    frame.statusBarShown = true;
    CreateStatusBar(true);
    Ui().ArrangeFrame(true);
    FrameCommand(MENU_TOOL_BAR);
    if (placement.full && frame.normalShow)
        Ui().MaximizeMainWindow();
    Rect main = Ui().MainWindowScreenRect();
    ReadWindowPositions(main);
    Ui().ShowMainWindow();
    Ui().CreateProjectBrowser();
    Ui().ArrangeFrame(true);
    PumpMessages();
    if (frame.normalShow)
        MDIUpdate();
    else
        Ui().MinimizeMainWindow();
    // The source host fills the client between the bars (where the window
    // layer has an MDI client of its own between them, beside the project
    // browser, that client's inside), or takes its saved place in the free
    // arrangement.
    Rect client = Ui().MainClientRect();
    Rect source{0, frame.toolBarHeight, client.width(),
                frame.toolBarHeight + client.height() - frame.statusBarHeight - frame.toolBarHeight};
    if (const Rect mdi = Ui().MdiClientRect(); mdi.width() > 0 && mdi.height() > 0)
        source = mdi;
    if (frame.arrangement == ARRANGE_FREE)
        source = SavedSourceRect(main, display.metrics);
    Ui().CreateSourceWindow(source);
    Ui().InitMemoryDialogDefaults();
    return true;
}

void QuitDebugger()
{
    TheFrame().quitRequested = true;
    Ui().QuitMessageLoop();
}

void ExitDebugger(int status) { Ui().ExitProcess(status); }

int RunDebugger(const std::vector<std::string>& args, const std::string& programPath)
{
    FrameState& frame = TheFrame();
    start_failed = false;
    const std::string line = JoinCommandLine(args);
    // A settings file that is a FIFO, a device or far too large is said and
    // left alone: every setting takes its default.
    if (const std::string refusal = profile_refusal_text(SETTINGS_FILE); !refusal.empty())
        PrintError({refusal, "\n"});

    // 1-3: extension hooks, the program directory, the arrangement, versions.
    Ui().InitExtensionInterface();
    FindProgramDir(programPath);
    frame.sourceAddressColumn = true;
    frame.arrangement = static_cast<WindowArrangement>(ArrangementFromText(ReadSetting("Options", "Tile", "Cascade")));
    BuildVersionTexts();
    // Structures, unions and arrays print in the command output, as for a
    // command typed in the command window: the data windows that would show
    // them do not exist in this version.
    Frame().windows.commandWindowCommand = true;

    // 4-5: target memory, display settings, the window classes.
    InitTargetMemory();
    ReadDisplaySettings(TheDisplaySettings().metrics);
    for (const WindowClassRow& row : class_rows)
        if (!Ui().RegisterWindowClass(row.name)) {
            PrintError({row.failure});
            return EXIT_FAILURE_STATUS;
        }

    // 6-8: the first switch pass, the load and format settings.
    ParseEarlySwitches(line, frame, Frame().settings.quiet);
    char code = FirstLetter(ReadSetting("Load", "Code", "YES"));
    Frame().settings.loadCode = !(code == 'n' || code == 'N');
    const std::string varFormat = ReadSetting("Options", "VarFormat", "YES");
    const std::string symbolsOnly = ReadSetting("Options", "LOAD_SYMB_ONLY", "N");

    // 9: the splash for at least two seconds.
    if (frame.splash) {
        long long before = Ui().Seconds();
        Ui().ShowSplash();
        while (Ui().Seconds() < before + 2)
            Ui().Sleep(50);
    }

    // 10-11: the main window and the settings that are menu commands.
    LoadMainMenu();
    if (!CreateMainWindow()) {
        PrintError({"Can't create the main window"});
        return EXIT_FAILURE_STATUS;
    }
    switch (FirstLetter(varFormat)) {
    case 'F': case 'f': FrameCommand(MENU_VAR_FULL); break;
    case 'B': case 'b': FrameCommand(MENU_VAR_BRIEF); break;
    default: break;
    }
    if (char c = FirstLetter(symbolsOnly); c == 'y' || c == 'Y')
        FrameCommand(MENU_SYMBOLS_ONLY);

    // 12-15: icons, paths, popup menus, the splash goes.
    Ui().InitMessageIcons();
    ReadPathSettings();
    Ui().ReadPathSettings();
    LoadPopupMenus();
    Ui().CacheMenuHandles();
    if (frame.splash)
        Ui().DestroySplash();
    EnableMenuItem(MENU_MSTEP, true);
    PumpMessages();

    // 16-20: key bindings, layout, arrangement, integer format, the filter.
    ReadKeyBindings();
    LabelMenuShortcuts();
    RestoreLayout();
    FrameCommand(static_cast<uint32_t>(frame.arrangement));
    switch (FirstLetter(ReadSetting("Options", "DefIntFormat", "D"))) {
    case 'o': case 'O': FrameCommand(461); break;
    case 'h': case 'H': FrameCommand(462); break;
    case 'b': case 'B': FrameCommand(463); break;
    default: FrameCommand(460); break;
    }
    Ui().InstallMessageFilter();
    LeftStatus("Command");
    if (char c = FirstLetter(ReadSetting("OPTIONS", "AUTOCMD", "NO")); c == 'y' || c == 'Y')
        frame.autocmd = true;

    // 21-24: the target, the extensions, the second switch pass, the program.
    bool closing = false;
    if (OpenTargetConnection() != 0) {
        CursorWait();
        Ui().EnableMainWindow(false);
        for (const char* dir : extension_dirs) {
            LeftStatus(std::string("Searching ") + dir);
            Ui().SearchExtensionDir(dir);
        }
        Ui().SearchExtensionDir("68HCS12(Paged)-EXTENSIONS");
        Ui().SearchExtensionPath();
        LeftStatus(" Command");
        Ui().EnableMainWindow(true);
        CursorStd();

        StartSwitches actions;
        std::optional<std::string> program = ParseStartSwitches(line, actions);
        if (program && !program->empty() && !frame.quitRequested)
            FrameCommand(MENU_LOAD_FILE, CommandParam{0, *program});
    } else {
        // The failed connection asked the frame to close. The close comes
        // after the start command file, which still runs (it may record what
        // happened or quit with its own status); the loop is not entered.
        start_failed = true;
        closing = true;
        frame.quitRequested = false;
        StartFileOnly actions;
        ParseStartSwitches(line, actions);
    }

    // 25-28: the File menu, the quit point, the start command file, the loop.
    EnableMenuPosition(MenuAt({MENU_FILE}), true);
    if (!frame.quitRequested) {
        std::string start = frame.startFile;
        if (start.empty() && !frame.startFileRefused)
            start = ReadSetting("OPTIONS", "STARTFILE", "");
        // A start command file that cannot be read is a failed session.
        if (!start.empty() && RunCommandFile(start.c_str()) == 0)
            start_failed = true;
    }
    if (closing && !frame.quitRequested && Ui().MainWindowExists())
        Ui().RequestClose();
    else if (!frame.quitRequested && Ui().MainWindowExists())
        Ui().RunMessageLoop();
    // The quit point: the main window goes without a close request.
    if (Ui().MainWindowExists())
        Ui().DestroyMainWindow();

    shutdown();
    // A batch session in which a command failed reports it by its status.
    if (frame.exitStatus == 0 && !frame.startFile.empty() && CommandFileErrorSeen())
        return EXIT_FAILURE_STATUS;
    return start_failed ? EXIT_FAILURE_STATUS : frame.exitStatus;
}

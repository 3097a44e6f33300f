/*
 * Turns menu command ids into actions. FrameCommand hands the Target menu's ids to the UI, looks
 * others up in a table of id ranges, refuses marked rows while the target runs, and otherwise
 * calls the row's handler. Handlers send command text to the kernel, open dialogs through Ui(), or
 * change the shared frame state and then bring menu ticks, tool bar buttons and windows into line
 * with it. Several handlers serve a whole range and derive an array index or a case from the id,
 * so they rely on the table to keep other ids out.
 */
#include "debugger/ui/model/frame_command.h"

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/program_commands.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/app_map.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/help_book.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/model/tool_bar.h"

namespace {

void run(const char* text) { docmd(text, 1); }

// When no source pane exists the disassembly window is minimised; the
// source pane is repainted at once.
void prepare_views()
{
    if (!Ui().ViewExists(ViewKind::Source))
        Ui().MinimiseView(ViewKind::Disassembly);
    Ui().RepaintView(ViewKind::Source);
}

// Its row carries no refusal flag, so a stop request gets through while the target runs.
int stop(int, const CommandParam&)
{
    Ui().FocusMainWindow();
    RequestStop();
    return 0;
}

int load(int id, const CommandParam& second)
{
    TheFrame().loading = false;
    // Start From asks for the starting point first and then goes on as a plain start load, so the
    // load dialog receives 103 and not 104.
    if (id == MENU_LOAD_START_FROM) {
        Ui().ShowStartFromDialog(0);
        id = MENU_LOAD_START;
    }
    prepare_views();
    Ui().RepaintView(ViewKind::Disassembly);
    Ui().LoadProgramDialog(id, second.text);
    return 0;
}

int restart(int, const CommandParam&)
{
    CursorWait();
    prepare_views();
    // The wait cursor covers just the kernel command; CursorStd has to follow it on the way out.
    run("zero");
    CursorStd();
    return 1;
}

int load_option(int id, const CommandParam&)
{
    // 109 gives option 1 and 110 gives 0. The ticks, the Setup entry's title and the Load entry's
    // text all follow from this one value, so they can't disagree.
    int option = id == MENU_CODE_AND_SYMBOLS ? 1 : 0;
    TheFrame().loadOption = option;
    CheckMenuItem(MENU_CODE_AND_SYMBOLS, option == 1);
    CheckMenuItem(MENU_SYMBOLS_ONLY, option == 0);
    // This entry is found by its position in the Setup menu, not by an id. Putting another entry
    // in front of it would retitle the wrong one.
    SetMenuText(MenuAt({MENU_SETUP, 0}),
                option == 1 ? "Load &Options  (Code and Symbols)" : "Load &Options  (Symbols Only)");
    SetMenuItemText(MENU_LOAD, option == 1 ? "&Load (Code and Symbols)" : "&Load (Symbols Only)");
    return 0;
}

int save_configuration(int, const CommandParam&)
{
    SaveLayout();
    // The main window's rectangle has to be in the settings before they are written, or the file
    // would keep the earlier position.
    TheDisplaySettings().positions[POS_MAIN] = Ui().MainWindowScreenRect();
    WriteDisplaySettings();
    return 0;
}

int save_on_exit(int, const CommandParam&)
{
    DisplaySettings& s = TheDisplaySettings();
    // Changes the setting in memory and the tick; this handler doesn't write the settings file.
    s.saveOnExit = !s.saveOnExit;
    CheckMenuItem(MENU_SAVE_ON_EXIT, s.saveOnExit);
    return 0;
}

int about(int, const CommandParam&)
{
    Ui().ShowAboutBox();
    return 0;
}

int close_request(int, const CommandParam&)
{
    Ui().RequestClose();
    return 0;
}

int to_active_child(int id, const CommandParam&)
{
    Ui().SendToActiveChild(id);
    return 0;
}

int search(int, const CommandParam& second)
{
    Ui().ShowSearchWindow(second.value);
    return 0;
}

int application_map(int, const CommandParam&)
{
    ShowApplicationMap();
    return 0;
}

int session(int id, const CommandParam&)
{
    // 131 and 132 pass 1 as the second argument, 133 and 134 pass 0.
    Ui().SessionMenuCommand(id, id == 131 || id == 132 ? 1 : 0);
    return 0;
}

int segment_load(int, const CommandParam&)
{
    Ui().ShowSegmentLoadDialog();
    return 0;
}

int recent_file(int id, const CommandParam&)
{
    Ui().OpenRecentFile(id);
    return 0;
}

int reload(int, const CommandParam&)
{
    // The row has no refusal flag, so the running test is made here. A reload during a run is
    // dropped silently, without the dispatcher's beep.
    if (!FrameShowsTargetRunning())
        Ui().ReloadProgram();
    return 0;
}

int arrange(int id, const CommandParam&)
{
    // The arrangement values are the menu ids themselves, which is why the cast works and the loop
    // below can tick by id. The free arrangement moves no window and is only recorded and ticked.
    TheFrame().arrangement = static_cast<WindowArrangement>(id);
    if (id == ARRANGE_CASCADE)
        Ui().CascadeChildren();
    else if (id == ARRANGE_HORIZONTAL)
        Ui().TileChildren(true);
    else if (id == ARRANGE_VERTICAL)
        Ui().TileChildren(false);
    for (int other = ARRANGE_CASCADE; other <= ARRANGE_FREE; ++other)
        CheckMenuItem(other, other == id);
    return 0;
}

int go(int, const CommandParam&)
{
    run("go");
    return 0;
}

int go_step_dialog(int id, const CommandParam&)
{
    Ui().GoStepDialog(id);
    return 0;
}

int step(int id, const CommandParam&)
{
    switch (id) {
    case MENU_STEP: run("step"); break;
    case MENU_ISTEP: run("istep"); break;
    case MENU_OSTEP: run("ostep"); break;
    case MENU_MSTEP: run("mstep"); break;
    // The table sends 203 to 205, 211 and 216 here, so the default case stands for 216.
    default: run("mcstep"); break;
    }
    return 0;
}

// Differs from the plain go in preparing the views first, showing the wait cursor and returning 1.
int go_views(int, const CommandParam&)
{
    prepare_views();
    TheFrame().loading = false;
    CursorWait();
    run("go");
    CursorStd();
    return 1;
}

int go_from_reset(int, const CommandParam&)
{
    prepare_views();
    CursorWait();
    // The target layer resets the chip and runs from the reset vector.
    SetGoFromResetRequest(true);
    run("go");
    // The request is withdrawn as soon as the run command returns; left set, a later plain go
    // would start from reset too.
    SetGoFromResetRequest(false);
    CursorStd();
    return 1;
}

int reset(int, const CommandParam&)
{
    // Goes through the dispatcher once more: 20040 lies in the Target menu's range, so it reaches
    // the target layer without a table lookup. That call returns 0, and the 1 below replaces it to
    // report a reset.
    FrameCommand(MENU_TARGET_RESET);
    return 1;
}

// Steps line after line, the views following each, until a stop (an
// event, the end of the program, Escape or Stop).
int animate(int, const CommandParam&)
{
    // As with reload, the row isn't marked as refused, so a second animate during a run does
    // nothing and gives no beep.
    if (!FrameShowsTargetRunning())
        AnimateSteps();
    return 0;
}

int data_refresh(int id, const CommandParam&)
{
    Ui().DataRefreshCommand(id);
    return 0;
}

int command_window(int, const CommandParam&)
{
    FrameState& frame = TheFrame();
    // The flag is flipped once, first; the tick, the button and the window then take the same new
    // value.
    frame.commandWindowShown = !frame.commandWindowShown;
    CheckMenuItem(MENU_COMMAND_WINDOW, frame.commandWindowShown);
    CheckToolbarButton(MENU_COMMAND_WINDOW, frame.commandWindowShown);
    Ui().ShowCommandWindow(frame.commandWindowShown);
    return 0;
}

int project_browser(int, const CommandParam&)
{
    Ui().ToggleProjectBrowser();
    return 0;
}

int registers(int, const CommandParam&)
{
    FrameWindows& w = Frame().windows;
    // Registers are read only when the window is about to appear and the target is stopped. The
    // test has to come before the flag is flipped, because it looks for the hidden state.
    if (!w.registerWindowShown && !FrameShowsTargetRunning())
        RefreshRegisters();
    w.registerWindowShown = !w.registerWindowShown;
    Ui().ShowRegisterWindow(w.registerWindowShown);
    CheckMenuItem(MENU_REGISTERS, w.registerWindowShown);
    CheckToolbarButton(MENU_REGISTERS, w.registerWindowShown);
    return 0;
}

int disassembly(int, const CommandParam&)
{
    FrameWindows& w = Frame().windows;
    w.disassemblyWindowShown = !w.disassemblyWindowShown;
    Ui().ShowDisassemblyWindow(w.disassemblyWindowShown);
    CheckMenuItem(MENU_DISASSEMBLY, w.disassemblyWindowShown);
    CheckToolbarButton(MENU_DISASSEMBLY, w.disassemblyWindowShown);
    return 0;
}

int stack(int, const CommandParam&)
{
    // This handler doesn't flip the shown flag itself. The tick and the button read it after the
    // stack command has run, so the order of these lines matters.
    HandleWstackCommand("", 1);
    CheckMenuItem(MENU_STACK, Frame().windows.stackWindowShown);
    CheckToolbarButton(MENU_STACK, Frame().windows.stackWindowShown);
    return 0;
}

int locals(int id, const CommandParam&)
{
    if (id == MENU_LOCALS)
        Ui().ToggleLocalsWindow();
    else
        Ui().ToggleGlobalsWindow();
    return 0;
}

int monitors(int, const CommandParam&)
{
    FrameState& frame = TheFrame();
    frame.monitorsShown = !frame.monitorsShown;
    Ui().ShowMonitorWindow(frame.monitorsShown);
    CheckToolbarButton(MENU_MONITORS, frame.monitorsShown);
    return 0;
}

int memory(int, const CommandParam&)
{
    Ui().OpenMemoryWindowDialog();
    return 0;
}

int function_browser_command(int id, const CommandParam&)
{
    Ui().OpenFunctionBrowserCommand(id);
    return 0;
}

int status_bar(int, const CommandParam&)
{
    FrameState& frame = TheFrame();
    // CreateStatusBar gets the new state for showing and for hiding alike, and the frame is
    // arranged only after that.
    frame.statusBarShown = !frame.statusBarShown;
    CheckMenuItem(MENU_STATUS_BAR, frame.statusBarShown);
    CreateStatusBar(frame.statusBarShown);
    Ui().ArrangeFrame(true);
    return 0;
}

int tool_bar(int, const CommandParam&)
{
    FrameState& frame = TheFrame();
    frame.toolBarShown = !frame.toolBarShown;
    CheckMenuItem(MENU_TOOL_BAR, frame.toolBarShown);
    // The height is stored before the frame is arranged, so a layout that reads it sees 0 for a
    // hidden bar. The 28 here has to agree with the one given to CreateToolBar.
    frame.toolBarHeight = frame.toolBarShown ? 28 : 0;
    Ui().ArrangeFrame(true);
    if (frame.toolBarShown)
        CreateToolBar(28);
    else
        DestroyToolBar();
    return 0;
}

int font(int id, const CommandParam&)
{
    ChooseDisplayFont(id);
    return 0;
}

int colour(int id, const CommandParam&)
{
    ChooseDisplayColor(id);
    return 0;
}

int source_path(int, const CommandParam&)
{
    Ui().EditSourcePath();
    Ui().ForgetFirstPaneFile();
    return 0;
}

int exec_mode(int id, const CommandParam&)
{
    // "Use Step" (452) or "Use Breakpoints" (451). Leaving the step mode
    // makes the kernel plant its breakpoints anew before the next run.
    FrameState& frame = TheFrame();
    // The old mode must be read before it is overwritten. Going from 452 to 451 replants; choosing
    // 451 when it is already active doesn't.
    const bool was_stepping = frame.stepExecMode;
    frame.stepExecMode = id == MENU_USE_STEP;
    if (was_stepping && !frame.stepExecMode)
        ForceReplant();
    Ui().InsertEventBreakpoints(0);
    CheckMenuItem(MENU_USE_STEP, frame.stepExecMode);
    CheckMenuItem(MENU_USE_BREAKPOINTS, !frame.stepExecMode);
    // The submenu is found by position and may be absent, in which case only the title change is
    // skipped.
    if (MenuItem* mode = MenuAt({MENU_TARGET, TARGET_EXEC_MODE_POSITION}))
        SetMenuText(mode, frame.stepExecMode ? "Execution &Mode (Use Step)" : "Execution &Mode (Use Breakpoints)");
    return 0;
}

int int_format(int id, const CommandParam&)
{
    static constexpr const char* names[] = {"Decimal", "Octal", "Hexadecimal", "Binary"};
    // The index is the distance from 460, so 462 writes "Hexadecimal". The table's range 460 to
    // 463 keeps it inside the four names.
    WriteSetting("Options", "DefIntFormat", names[id - 460]);
    for (int other = 460; other <= 463; ++other)
        CheckMenuItem(other, other == id);
    Ui().SetDefaultRadix(id);
    return 0;
}

int browse(int id, const CommandParam&)
{
    switch (id) {
    case 620: Ui().FileBrowserDialog(); break;
    case 621: Ui().OpenEventsList(); break;
    case 622: Ui().FunctionBrowserDialog(); break;
    case 625: Ui().OpenSourceBrowserDialog(); break;
    case 626: Ui().BuildProjectTrees(1); break;
    case 640: Ui().OpenFileBrowser(); break;
    case 650: Ui().OpenFunctionBrowser(); break;
    case 670: Ui().OpenSymbolBrowserDialog(); break;
    case 703: Ui().MonitorSelection(); break;
    // The table lets 671 and 672 through to this case, and the id tells the symbol list window
    // which of them was chosen.
    default: Ui().OpenSymbolListWindow(id); break;
    }
    return 0;
}

int variables_browser(int id, const CommandParam&)
{
    // The two flags are those last set by var_format, so a change of format reaches the browsers
    // opened after it.
    Ui().OpenVariablesBrowser(id, TheFrame().varStandardOrFull, TheFrame().varFull);
    return 0;
}

int var_format(int id, const CommandParam&)
{
    static constexpr const char* names[] = {"BRIEF", "Standard", "Full"};
    FrameState& frame = TheFrame();
    WriteSetting("Options", "VarFormat", names[id - MENU_VAR_BRIEF]);
    // The old entry is unticked before the new one is ticked. In the other order, choosing the
    // current format again would leave none ticked.
    CheckMenuItem(frame.varFormat, false);
    CheckMenuItem(id, true);
    // The two flags encode three formats: 633 gives 0 and 0, 634 gives 1 and 0, 635 gives 1 and 1.
    frame.varStandardOrFull = id == MENU_VAR_BRIEF ? 0 : 1;
    frame.varFull = id == MENU_VAR_FULL ? 1 : 0;
    frame.varFormat = id;
    return 0;
}

int breakpoint_dialog(int id, const CommandParam&)
{
    Ui().OpenBreakpointDialog(id);
    return 0;
}

int command_window_command(int id, const CommandParam& second)
{
    Ui().CommandWindowCommand(static_cast<uint32_t>(id), second);
    return 0;
}

int key_binding(int, const CommandParam&)
{
    ShowKeyBindingDialog();
    return 0;
}

int extensions(int id, const CommandParam&)
{
    if (id == 1350)
        Ui().ShowAvailableExtensions();
    else if (id == 1351)
        Ui().ShowLoadedExtensions();
    else
        Ui().EditExtensionPath();
    return 0;
}

int syntax_colouring(int, const CommandParam&)
{
    FrameState& frame = TheFrame();
    frame.syntaxColouring = !frame.syntaxColouring;
    CheckMenuItem(MENU_SYNTAX_COLOURING, frame.syntaxColouring);
    // Colouring changes how text already on screen looks, so the source, disassembly and code
    // memory views are brought up to date at once.
    Ui().RepaintSourceViews();
    Ui().RepaintView(ViewKind::Disassembly);
    Ui().KivCodeMemUpdate(0);
    return 0;
}

int address_column(int, const CommandParam&)
{
    FrameState& frame = TheFrame();
    frame.sourceAddressColumn = !frame.sourceAddressColumn;
    CheckMenuItem(MENU_ADDRESS_COLUMN, frame.sourceAddressColumn);
    return 0;
}

int help(int id, const CommandParam&)
{
    static constexpr const char* files[] = {"KIVUSE.HLP", "CHELP.HLP", "CLIB.HLP"};
    // 13002 gives index 1, CHELP.HLP. No separator is put between the directory and the name, so
    // programDir has to end with one.
    if (id >= 13001 && id <= 13003)
        OpenHelp(TheFrame().programDir + files[id - 13001], 0);
    return 0;
}

int web_page(int, const CommandParam&)
{
    // The page is opened only if the preparation succeeds; otherwise the command ends quietly.
    if (PrepareWebPageCommand())
        OpenWebPage();
    return 0;
}

constexpr uint8_t R = REFUSED_WHILE_RUNNING;

// Both ends of a range belong to it. The ranges don't overlap, so the order of rows doesn't decide
// a lookup; if two did, the earlier row would win. One handler may appear under different flags:
// 214 is refused while the target runs, 215 isn't. Before widening a range, check the handler for
// an array indexed by the id.
constexpr FrameCommandRow rows[] = {
    {1, 1, 0, stop},
    {101, 104, R, load},
    {107, 107, R, restart},
    {109, 110, R, load_option},
    {111, 111, 0, save_configuration},
    {112, 112, 0, save_on_exit},
    {113, 113, 0, about},
    {117, 117, R, close_request},
    {118, 121, 0, to_active_child},
    {126, 126, 0, search},
    {130, 130, 0, application_map},
    {131, 134, 0, session},
    {145, 145, 0, close_request},
    {146, 146, R, segment_load},
    {180, 184, 0, recent_file},
    {189, 189, 0, reload},
    {190, 193, 0, arrange},
    {201, 201, R, go},
    {202, 202, R, go_step_dialog},
    {203, 205, R, step},
    {206, 206, R, go_step_dialog},
    {207, 207, R, go_views},
    {208, 208, R, go_from_reset},
    {209, 209, R, reset},
    {210, 210, 0, animate},
    {211, 211, R, step},
    {212, 213, R, go_step_dialog},
    {214, 214, R, data_refresh},
    {215, 215, 0, data_refresh},
    {216, 216, R, step},
    {300, 300, 0, command_window},
    {301, 301, 0, project_browser},
    {310, 310, 0, registers},
    {320, 320, 0, disassembly},
    {330, 330, 0, stack},
    {335, 336, 0, locals},
    {340, 340, 0, monitors},
    {360, 360, 0, memory},
    {382, 384, 0, function_browser_command},
    {390, 390, 0, status_bar},
    {392, 392, 0, tool_bar},
    {401, 409, 0, font},
    {411, 426, 0, colour},
    {440, 440, 0, source_path},
    {451, 452, 0, exec_mode},
    {460, 463, 0, int_format},
    {620, 622, 0, browse},
    {625, 626, 0, browse},
    {630, 632, 0, variables_browser},
    {633, 635, 0, var_format},
    {640, 640, 0, browse},
    {650, 650, 0, browse},
    {670, 672, 0, browse},
    {703, 703, 0, browse},
    {804, 807, 0, breakpoint_dialog},
    {1100, 1100, 0, command_window_command},
    {1310, 1310, 0, key_binding},
    {1350, 1352, 0, extensions},
    {10000, 10000, 0, syntax_colouring},
    {10014, 10014, 0, address_column},
    {13001, 13003, 0, help},
    {13005, 13005, 0, help},
    {14000, 14000, 0, web_page},
};

}  // namespace

std::span<const FrameCommandRow> FrameCommandTable() { return rows; }

const FrameCommandRow* FindFrameCommand(int id)
{
    // A plain scan from the top: 204 fails the rows before {203, 205} and stops there, while 105
    // falls in a gap and gives null.
    for (const FrameCommandRow& row : rows)
        if (id >= row.first && id <= row.last)
            return &row;
    return nullptr;
}

bool FrameShowsTargetRunning() { return Frame().windows.running; }

int FrameCommand(uint32_t first, const CommandParam& second)
{
    // Compares the whole value, not the low word, so a command with high bits set doesn't count as
    // a Target menu id here.
    if (first >= MENU_TARGET_FIRST && first <= MENU_TARGET_LAST) {
        Ui().TargetMenuCommand(first, second);
        return 0;
    }
    // The high word may carry more than the id and is dropped for the lookup: 0x000100CB becomes
    // 0xCB, which is 203.
    int id = static_cast<int>(first & 0xFFFF);
    const FrameCommandRow* row = FindFrameCommand(id);
    if (row == nullptr) {
        // An unknown id goes on with the first parameter whole, high word included.
        Ui().DefaultCommand(first, second);
        return 0;
    }
    // A refused command returns 0 like many that succeed, so the beep is the only sign of it.
    if ((row->flags & REFUSED_WHILE_RUNNING) != 0 && FrameShowsTargetRunning()) {
        ErrorBeep();
        return 0;
    }
    return row->run(id, second);
}

void PumpMessages() { Ui().PumpMessages(); }

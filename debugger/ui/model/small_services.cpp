/*
 * Gathers the small services that the rest of the frame calls: message boxes, the busy cursor, the
 * run state of menus and tool bar, help on words, pauses, and the launching of commands and the
 * web page. Nearly all of them end in a call of Ui(), which does the visible work, while the
 * deciding is done here. The cursor shapes, the web command and the dialog help context are kept
 * as file-wide state between calls. CursorWait is meant to be followed by CursorStd, and
 * PrepareWebPageCommand has to run before OpenWebPage does anything.
 */
#include "debugger/ui/model/small_services.h"

#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/help_book.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/tool_bar.h"
#include "platform/profile.h"

namespace {

// The shape CursorStd goes back to; empty until the first CursorWait that finds the cursor not
// busy.
std::optional<CursorShape> saved_cursor;
CursorShape shown_cursor = CursorShape::Arrow;
int dialog_help_context = 0;

// Changes of shape go through here so that shown_cursor stays in step with what the window layer
// was told.
void set_cursor(CursorShape shape)
{
    shown_cursor = shape;
    Ui().SetCursorShape(shape);
}

}  // namespace

std::string JoinTexts(std::initializer_list<std::string_view> texts)
{
    std::string joined;
    for (std::string_view t : texts)
        joined += t;
    return joined;
}

// The extensions are asked first, and a text they capture shows no box. ShowOwnedErrorBox skips
// that step and shows its box in every case.
void ShowErrorBox(std::string_view text)
{
    if (Ext().CaptureErrorText(text))
        return;
    Ui().ShowMessageBox(BoxIcon::Warning, "Error", text);
}

void ShowOwnedErrorBox(std::string_view text) { Ui().ShowMessageBox(BoxIcon::Warning, "Error", text); }
void ShowWarningBox(std::string_view text) { Ui().ShowMessageBox(BoxIcon::Warning, "Warning", text); }

int ShowInfoBox(std::string_view text)
{
    Ui().ShowMessageBox(BoxIcon::Information, "Info", text);
    return 0;
}

int AskYesNo(std::string_view text) { return Ui().AskYesNo(text) ? 1 : 0; }
void ErrorBeep() { Ui().Beep(); }

// Returns the shape shown before the call. When the cursor is already busy the saved shape is left
// alone: from an arrow, two calls in a row still save the arrow, where saving again would make
// CursorStd restore the busy shape.
CursorShape CursorWait()
{
    CursorShape previous = shown_cursor;
    if (shown_cursor == CursorShape::Busy)
        return previous;
    saved_cursor = shown_cursor;
    set_cursor(CursorShape::Busy);
    return previous;
}

// One call ends the wait however many CursorWait calls came before, as they are not counted. With
// nothing saved the arrow is shown.
CursorShape CursorStd()
{
    CursorShape previous = shown_cursor;
    set_cursor(saved_cursor.value_or(CursorShape::Arrow));
    return previous;
}

CursorShape CurrentCursor() { return shown_cursor; }

// Resets the kept shapes only; the window layer is not told, so the cursor on screen does not
// change here.
void ResetCursorState()
{
    saved_cursor.reset();
    shown_cursor = CursorShape::Arrow;
}

// Tiles the child windows again when a tiled arrangement is in force and returns 1; any other
// arrangement leaves them as they are and returns 0.
int MDIUpdate()
{
    switch (TheFrame().arrangement) {
    case ARRANGE_HORIZONTAL:
        Ui().TileChildren(true);
        return 1;
    case ARRANGE_VERTICAL:
        Ui().TileChildren(false);
        return 1;
    default:
        return 0;
    }
}

void EnableBrowseMenu(bool enabled) { EnableMenuPosition(MenuAt({MENU_BROWSE}), enabled); }

// Brings the whole frame in line with a started or stopped target. The status functions are called
// before windows.running changes, so code they run still finds the old value there. Menus, tool
// bar and cursor follow, and a stop request is polled last.
void UpdateRunState(bool running, bool refresh)
{
    FrameState& frame = TheFrame();
    // Set ahead of the notifications so that they can see it. On a stop it is cleared again below,
    // so with `running` false it lasts only for those calls.
    if (refresh)
        frame.refreshRun = true;
    // The window layer hears of the change, and so do the extensions'
    // status functions.
    Ui().NotifyStatusFunctions(running);
    Ext().NotifyStatusFunctions(running ? 1 : 0);
    if (running) {
        Frame().windows.running = true;
    } else {
        frame.refreshRun = false;
        Frame().windows.running = false;
    }
    EnableMenuPosition(MenuAt({MENU_DEBUG}), !running);
    EnableMenuPosition(MenuAt({MENU_FILE}), !running);
    // While running, the command window's item stays usable only if that window already exists.
    EnableMenuItem(MENU_COMMAND_WINDOW, !running || Ui().ViewExists(ViewKind::Command));
    EnableMenuPosition(MenuAt({MENU_SETUP, 7}), !running);
    // Greyed while running, enabled when stopped.
    EnableMenuPosition(MenuAt({MENU_EVENTS, 2}), !running);
    EnableMenuPosition(MenuAt({MENU_BROWSE, 10}), !running);
    EnableMenuPosition(MenuAt({MENU_BROWSE, 12}), !running);
    // The pop-up may be absent, in which case its three items are skipped.
    if (MenuItem* vars = PopupMenu("VARPOPUP"))
        for (size_t p : {1u, 2u, 3u})
            EnableMenuPosition(vars->at(p), !running);
    EnableMenuPosition(MenuAt({MENU_SETUP, 0}), !running);
    for (size_t p : {2u, 3u, 7u})
        EnableMenuPosition(MenuAt({MENU_SHOW, p}), !running);
    UpdateToolBarRunState(running);
    Ui().EnableMemoryAddressMenus(running);
    set_cursor(running ? CursorShape::Busy : CursorShape::Arrow);
    Ui().PollStopRequest();
}

// Puts the name into the item with id 960, looking at the pop-up's direct items only. Nothing
// happens when the pop-up is absent.
void ShowLabelPopup(std::string_view name)
{
    if (MenuItem* popup = PopupMenu("LBLPOPUP"))
        for (auto& item : popup->items)
            if (item->id == 960)
                SetMenuText(item.get(), "Address &of " + std::string(name));
}

void ShowAsmPopup(std::string_view symbol)
{
    if (MenuItem* popup = PopupMenu("ASMPOPUP"))
        for (auto& item : popup->items)
            if (item->id == 920)
                SetMenuText(item.get(), "Address &of " + std::string(symbol));
}

namespace {

// The first row whose name equals the whole word, with case counting, or null. It serves any table
// whose rows have a `name`.
template <typename Row>
const Row* find_word(std::span<const Row> rows, std::string_view word)
{
    for (const Row& row : rows)
        if (word == row.name)
            return &row;
    return nullptr;
}

}  // namespace

namespace {

// A word of a keyword table: its length, and its pop-up help when shown.
int show_table_help(std::span<const KeywordHelp> rows, std::string_view word, bool show)
{
    const KeywordHelp* row = find_word(rows, word);
    if (row == nullptr)
        return 0;
    // A context of 0 marks a word that is known but has no help page: nothing opens, yet its
    // length is still returned.
    if (show && row->context != 0)
        OpenHelp("CPOP.HLP", row->context);
    return static_cast<int>(word.size());
}

}  // namespace

int ShowKeywordHelp(std::string_view word, bool show) { return show_table_help(CKeywords(), word, show); }

int ShowDirectiveHelp(std::string_view word, bool show)
{
    return show_table_help(PreprocessorDirectives(), word, show);
}

// Returns the word's length when it is a library function and 0 otherwise, whether or not help is
// shown. With bit 0x10 in `flags` the help book opens at once; without it a dialog shows the
// function first, and the book opens only when that dialog returns non-zero.
int ShowLibraryFunctionHelp(std::string_view word, bool show, int flags)
{
    const LibraryHelp* row = find_word(CLibraryFunctions(), word);
    if (row == nullptr)
        return 0;
    if (show) {
        bool open = (flags & 0x10) != 0;
        if (!open) {
            std::string text = std::string("\x01\x05") + row->returnType + "\x01\x06" + row->name + "\x01\x01" +
                               row->parameters + row->description;
            open = Ui().ShowMessageDialog("Library Function", text) != 0;
        }
        if (open)
            OpenHelp("CLIB.HLP", row->context);
    }
    return static_cast<int>(word.size());
}

// A given time, even 0, sleeps under the busy cursor; no time at all waits for a key.
void HandlePause(std::optional<long> milliseconds)
{
    if (milliseconds) {
        CursorWait();
        Ui().Sleep(*milliseconds);
        CursorStd();
    } else {
        Ui().WaitForKey();
    }
}

std::optional<std::string> ShellCommandLine(std::string_view text)
{
    // The command interpreter of this host stands where the original named
    // its own; the line keeps the original's 512 bytes.
    static constexpr std::string_view shell = "x-terminal-emulator";
    static constexpr std::string_view run = "/bin/sh -c ";
    if (text.empty())
        return std::string(shell);
    // The extra 1 leaves room for a terminating zero. The prefix has 11 characters, so in 512
    // bytes a text of 500 still fits and one of 501 gives no line.
    if (run.size() + text.size() + 1 > SHELL_LINE_SIZE)
        return std::nullopt;
    return std::string(run) + std::string(text);
}

// An unlisted code gives an empty text, so the caller's message then ends after the number.
const char* LaunchErrorText(int code)
{
    switch (code) {
    case 0: return "System Out of Memory or Corrupt file";
    case 2: return "File not Found";
    case 3: return "Path not Found";
    case 5: return "Attempt to dynamically link a task or Sharing/Network Protection";
    case 6: return "Library required separate data segments for each task";
    case 8: return "There was insufficient memory to start the application";
    case 10: return "Windows version was incorrect";
    case 11: return "Executable file was invalid";
    case 12: return "Application was designed for another system";
    case 13: return "Application was designed for MS-DOS4.0";
    case 14: return "Type of executable file was unknown";
    case 15: return "Attempt was made to load a real-mode application";
    case 16: return "Attempt to load a second instance with non read-only data segments";
    case 19: return "Attempt was made to load a compressed exec file";
    case 20: return "DLL file was invalid. One of the DLLs is corrupt";
    case 21: return "Application requires Windows 32-bit extensions";
    default: return "";
    }
}

void RunShellCommand(std::string_view text)
{
    std::optional<std::string> line = ShellCommandLine(text);
    if (!line) {
        PrintError({"Command Line Too Long: ", text});
        return;
    }
    int result = Ui().LaunchCommand(*line);
    // Results below 32 are errors, as with the Windows launch calls. A 2, for example, prints the
    // line followed by "  Error:2 File not Found".
    if (result < 32)
        PrintError({*line, "  Error:", std::to_string(result), " ", LaunchErrorText(result)});
}

namespace {
// The desktop's opener, registered with a trailing option the address replaces.
constexpr const char* REGISTERED_OPEN_COMMAND = "xdg-open -";
std::string web_command;
bool web_ready = false;
}  // namespace

// The country is a Windows iCountry code: 33 and 49 have pages of their own, and everything else,
// the -1 of a missing setting included, gets the general page.
const char* WebPageAddress(int country)
{
    switch (country) {
    case 33: return "http://www.varnel.example/fr/";
    case 49: return "http://www.varnel.example/de/";
    default: return "http://www.varnel.example/";
    }
}

std::string WebPageCommand(std::string_view registered, int country)
{
    std::string command(registered.substr(0, registered.find('\0')));
    // Everything from the last '-' on gives way to the address. "xdg-open -" is cut to "xdg-open
    // ", keeping the space; without the trailing '-' the cut would fall inside the program's name.
    size_t dash = command.rfind('-');
    if (dash != std::string::npos)
        command.resize(dash);
    return command + WebPageAddress(country);
}

// Builds the command once and keeps it for OpenWebPage, which does nothing until this has run. A
// later change of the country setting needs another call.
int PrepareWebPageCommand()
{
    // The open command registered for "http" on this host is the desktop's
    // opener; the country comes from [intl] iCountry of "WIN.INI".
    long country = get_profile_int("intl", "iCountry", -1, "WIN.INI");
    web_command = WebPageCommand(REGISTERED_OPEN_COMMAND, static_cast<int>(country));
    web_ready = true;
    return 1;
}

void OpenWebPage()
{
    if (web_ready)
        Ui().LaunchCommand(web_command);
}

// The extent grows only for a text wider than both the client area and the present extent, and
// never shrinks. With extent 200 and text 250, a client width of 220 gives 250, but one of 300
// gives 200.
int FitListBoxExtent(int extent, int textWidth, int clientWidth)
{
    return textWidth > clientWidth && textWidth > extent ? textWidth : extent;
}

// Hands out a reference, so callers both read and set the one shared value through it.
int& DialogHelpContext() { return dialog_help_context; }

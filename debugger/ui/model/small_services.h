// Small services of the frame that the kernel, the target layer, the views
// and the extensions call: message boxes from lists of texts, the busy and
// standard cursors, the run state of the menus and the tool bar, re-tiling,
// the symbol popups, the C keyword and library look-ups behind context
// help, `pause`, the shell command, the web page and list-box widening.
// (The block allocator pair is the kernel's `AllocNode`/`FreeNode`.)
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "debugger/ui/model/frame_ui.h"

// Boxes: the texts are joined. `ShowErrorBox` gives the text to an
// extension's running command instead when that captures it.
std::string JoinTexts(std::initializer_list<std::string_view> texts);
void ShowErrorBox(std::string_view text);
void ShowOwnedErrorBox(std::string_view text);
void ShowWarningBox(std::string_view text);
int ShowInfoBox(std::string_view text);
int AskYesNo(std::string_view text);
void ErrorBeep();

// Cursors: the cursor shown now and the one `CursorWait` saved.
CursorShape CursorWait();
CursorShape CursorStd();
CursorShape CurrentCursor();
void ResetCursorState();

// Re-tiles the MDI children in the tiled arrangements; 1 when it did.
int MDIUpdate();
void EnableBrowseMenu(bool enabled);
// Greys (running) or enables the menus and tool-bar entries that change the
// target or the program; then pumps the pending messages.
void UpdateRunState(bool running, bool refresh);

// The symbol popups of the views: the item renamed "Address &of " + name.
void ShowLabelPopup(std::string_view name);
void ShowAsmPopup(std::string_view symbol);

// Context help: the word's length when the table holds it (case-sensitive),
// else 0; with `show` the help of the word is shown.
struct KeywordHelp {
    const char* name;
    int context;
    const char* description;
};
struct LibraryHelp {
    int context;
    const char* returnType;
    const char* name;
    const char* parameters;
    const char* description;
};
std::span<const KeywordHelp> CKeywords();
std::span<const KeywordHelp> PreprocessorDirectives();
std::span<const LibraryHelp> CLibraryFunctions();
int ShowKeywordHelp(std::string_view word, bool show);
int ShowDirectiveHelp(std::string_view word, bool show);
int ShowLibraryFunctionHelp(std::string_view word, bool show, int flags);

// `pause`: sleeps that many milliseconds with the busy cursor, or waits for
// a key or Escape without a number.
void HandlePause(std::optional<long> milliseconds);

// `sys`: the shell line for a text, or none when the text is too long for
// the 512-byte command line; the launch error texts by code.
constexpr size_t SHELL_LINE_SIZE = 512;
std::optional<std::string> ShellCommandLine(std::string_view text);
const char* LaunchErrorText(int code);
void RunShellCommand(std::string_view text);

// The web page: the open command registered for "http", with the page's
// address in place of its last "-" option (or appended); the address by
// country (33 France, 49 Germany, else the international page).
std::string WebPageCommand(std::string_view registered, int country);
const char* WebPageAddress(int country);
int PrepareWebPageCommand();
void OpenWebPage();

// `FitListBoxExtent`: the new horizontal extent of a list box for a text.
int FitListBoxExtent(int extent, int textWidth, int clientWidth);

// The help id F1 asks for inside a dialog.
int& DialogHelpContext();
// Sets the dialog help id while it lives; the previous one comes back.
class DialogHelpScope {
public:
    explicit DialogHelpScope(int id) : previous_(DialogHelpContext()) { DialogHelpContext() = id; }
    ~DialogHelpScope() { DialogHelpContext() = previous_; }
    DialogHelpScope(const DialogHelpScope&) = delete;
    DialogHelpScope& operator=(const DialogHelpScope&) = delete;

private:
    int previous_;
};

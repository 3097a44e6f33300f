// What the extension interface asks of the window layer: the handles it
// gives out, system commands, work posted to the GUI thread, the dialogs
// of the Extensions menu, boxes and the tool bar's extension buttons.
// Each has a default for a debugger without windows (the tests derive
// scripted ones); the Qt layer derives the real one.
//
// Nothing here throws; no exception crosses these calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class AvailableExtensionsDialog;
class LoadedExtensionsDialog;
class ExtensionCallsDialog;
class PathEditorDialog;

class ExtensionWindows {
public:
    virtual ~ExtensionWindows() = default;

    // Handles given to extensions (pointer-sized, opaque to them).
    virtual void* MainWindow() { return nullptr; }
    virtual void* MdiClient() { return nullptr; }
    virtual void* ToolBarWindow() { return nullptr; }
    virtual void* BrowserFont() { return nullptr; }
    // A system command (KIV_SC_...) to a window, answered as the window
    // system answers it (0 when the window is unknown).
    virtual int SendSystemCommand(void* window, int command) { (void)window, (void)command; return 0; }
    // The MDI frame of one of the debugger's own views, or null when it
    // does not exist.
    enum class View { Disassembly, Registers, Stack };
    virtual void* ViewFrame(View view) { (void)view; return nullptr; }
    // The MDI frame of a view pane, or null.
    virtual void* MdiFrameOf(void* window) { (void)window; return nullptr; }
    // Destroys a view pane and its MDI frame.
    virtual void DestroyView(void* window) { (void)window; }
    // Views opened by the API (the file and function lists, a source
    // browser, a code or data memory window): the new pane, or null when
    // none was made.
    virtual void* OpenFileListBrowser() { return nullptr; }
    virtual void* OpenFunctionListBrowser() { return nullptr; }
    virtual void* OpenSourceBrowser(const std::string& file, int line) { (void)file, (void)line; return nullptr; }
    virtual void OpenSourceBrowserAtFunction(const std::string& function, const std::string* file, int line)
    {
        (void)function, (void)file, (void)line;
    }
    virtual void* OpenMemoryWindow(int kind, int bytesPerLine, int ascii, int unitSize, int format,
                                   uint32_t address, const std::string& title)
    {
        (void)kind, (void)bytesPerLine, (void)ascii, (void)unitSize, (void)format, (void)address, (void)title;
        return nullptr;
    }
    // The menu bar as the user sees it: the texts of its menus in order,
    // those an extension put in among them; and the number of items of the
    // menu at a position. The defaults read the frame's menu rows.
    virtual std::vector<std::string> MenuBarTexts();
    virtual int MenuItemCount(int position);
    // The handle of a loaded popup ("FUNCPOPUP", "VARPOPUP") that
    // extensions add their items to; the default is the popup's rows.
    virtual void* PopupMenuHandle(const char* name);
    // The dialogs FILEBROWSER and FUNCBROWSER: the chosen name, none when
    // cancelled.
    virtual std::optional<std::string> ChooseSourceFile() { return std::nullopt; }
    virtual std::optional<std::string> ChooseFunction() { return std::nullopt; }

    // Runs the work later on the GUI thread, from its event loop. The
    // default queue is run by RunPostedGuiWork.
    virtual void PostToGuiThread(std::function<void()> work);

    // The dialogs; each runs modally and drives the model it is given.
    virtual void RunAvailableExtensionsDialog(AvailableExtensionsDialog& dialog) { (void)dialog; }
    virtual void RunLoadedExtensionsDialog(LoadedExtensionsDialog& dialog) { (void)dialog; }
    virtual void RunExtensionCallsDialog(ExtensionCallsDialog& dialog) { (void)dialog; }
    virtual void RunPathEditor(PathEditorDialog& dialog) { (void)dialog; }
    // The folder browser: a chosen directory, none when cancelled.
    virtual std::optional<std::string> BrowseForFolder() { return std::nullopt; }
    // A message box (OK button) and the default beep.
    virtual void ShowMessageBox(std::string_view caption, std::string_view text) { (void)caption, (void)text; }
    virtual void Beep() {}

    // The tool bar's extension buttons: one image (file bytes); the
    // answer of the bar (non-zero when it took the button).
    virtual int AddToolBarButton(int id, std::span<const unsigned char> image) { (void)id, (void)image; return 1; }
    virtual void RemoveToolBarButton(int index) { (void)index; }
};

ExtensionWindows& ExtWindows();
void SetExtensionWindows(ExtensionWindows* windows);
// Runs the work posted by the default PostToGuiThread, in order, including
// work posted meanwhile; returns how many ran.
int RunPostedGuiWork();

// The extension interface over Qt: the frame's window layer with the
// Extensions menu's dialogs, the handles given to extensions (the main
// window, the MDI area, the tool bar, the browser font), system commands,
// the tool bar's extension buttons, and "go" posted to the event loop.
#pragma once

#include <QFont>
#include <QList>

#include <map>
#include <string>
#include <vector>

#include "debugger/ext/ext_windows.h"
#include "debugger/ui/qt/qt_frame.h"

class QAction;
class QMenu;

class ExtensionFrameUi : public QtFrameUi, public ExtensionWindows {
public:
    ExtensionFrameUi();
    ~ExtensionFrameUi() override;

    // The frame's entry points into the extension interface.
    void InitExtensionInterface() override;
    void SearchExtensionDir(std::string_view name) override;
    void SearchExtensionPath() override;
    void CloseExtensions() override;
    std::optional<std::string> ExtensionPath() override;
    void ShowAvailableExtensions() override;
    void ShowLoadedExtensions() override;
    void EditExtensionPath() override;

    // ExtensionWindows.
    void* MainWindow() override;
    void* MdiClient() override;
    void* ToolBarWindow() override;
    void* BrowserFont() override;
    int SendSystemCommand(void* window, int command) override;
    void* ViewFrame(View view) override;
    void* MdiFrameOf(void* window) override;
    void DestroyView(void* window) override;
    void* OpenFileListBrowser() override;
    void* OpenFunctionListBrowser() override;
    void* OpenSourceBrowser(const std::string& file, int line) override;
    void OpenSourceBrowserAtFunction(const std::string& function, const std::string* file, int line) override;
    void* OpenMemoryWindow(int kind, int bytesPerLine, int ascii, int unitSize, int format, uint32_t address,
                           const std::string& title) override;
    std::vector<std::string> MenuBarTexts() override;
    int MenuItemCount(int position) override;
    void* PopupMenuHandle(const char* name) override;
    std::optional<std::string> ChooseSourceFile() override;
    std::optional<std::string> ChooseFunction() override;
    void PostToGuiThread(std::function<void()> work) override;
    void RunAvailableExtensionsDialog(AvailableExtensionsDialog& dialog) override;
    void RunLoadedExtensionsDialog(LoadedExtensionsDialog& dialog) override;
    void RunExtensionCallsDialog(ExtensionCallsDialog& dialog) override;
    void RunPathEditor(PathEditorDialog& dialog) override;
    std::optional<std::string> BrowseForFolder() override;
    void ShowMessageBox(std::string_view caption, std::string_view text) override;
    void Beep() override;
    int AddToolBarButton(int id, std::span<const unsigned char> image) override;
    void RemoveToolBarButton(int index) override;

private:
    QFont browserFont_;
    QList<QAction*> buttons_;
    // The menus extensions add their popup items to, by popup name.
    std::map<std::string, QMenu*> popupParts_;
};

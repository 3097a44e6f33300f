// The dialogs of the Extensions menu as display-free models driven by
// their control numbers: Extensions (the available ones, to load), Loaded
// Extensions (with Show Calls and Close Extension), Calls, and the Path
// Editor of ExtenPath. The window layer shows a model and hands it the
// user's selections and commands; the tests do the same.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ExtensionInfo;
struct LoadedExtension;

// Control numbers shared by the dialogs.
enum ExtensionDialogControl : int {
    IDC_CLOSE_WINDOW = 2,
    IDC_LOAD = 100,
    IDC_LOAD_AND_DONE = 101,
    IDC_DONE = 102,
    IDC_DESCRIPTION = 201,
    IDC_VERSION = 202,
    IDC_COMMAND_LINE = 203,
    IDC_AUTOLOAD = 204,
    IDC_SHOW_CALLS = 205,
    IDC_CLOSE_EXTENSION = 206,
    IDC_OPTIONS = 207,
};

// Tab 0 shows the list as icons, tab 1 as a list.
struct ExtensionListView {
    int tab = 0;
    std::optional<size_t> selection;
    bool ended = false;
};

// "Extensions": the available extensions in list order.
class AvailableExtensionsDialog {
public:
    AvailableExtensionsDialog();
    std::vector<ExtensionInfo*> items;
    ExtensionListView view;
    std::string description, version;
    ExtensionInfo* chosen = nullptr;  // "Load and Done" or a double click

    void SelectTab(int tab) { view.tab = tab; }
    void Select(size_t index);
    void DoubleClick(size_t index);
    void Command(int id);
};

// "Loaded Extensions".
class LoadedExtensionsDialog {
public:
    LoadedExtensionsDialog();
    std::vector<LoadedExtension*> items;
    ExtensionListView view;
    std::string description, version, commandLine, options;
    bool autoLoad = false;
    bool showCallsVisible = false;
    bool closeVisible = false;
    int result = 0;  // 1 after Done

    void SelectTab(int tab) { view.tab = tab; }
    void Select(size_t index);
    void Command(int id);
    LoadedExtension* selected() const;
};

// "Calls": the command texts handed to one extension, oldest first.
class ExtensionCallsDialog {
public:
    explicit ExtensionCallsDialog(const LoadedExtension& extension);
    std::vector<std::string> lines;
    bool ended = false;
    void Command(int id);
};

// "Path Editor".
enum PathEditorControl : int {
    PE_LIST = 101,
    PE_APPEND = 102,
    PE_ADD_BEFORE = 103,
    PE_ADD_AFTER = 104,
    PE_REMOVE = 105,
    PE_DIRECTORY = 107,
    PE_SELECT = 108,
    PE_OK = 109,
    PE_CANCEL = 110,
};
class PathEditorDialog {
public:
    explicit PathEditorDialog(const std::optional<std::string>& path);
    std::vector<std::string> entries;
    std::optional<size_t> selection;
    std::string directory;  // the directory box
    bool appendEnabled = false, beforeEnabled = false, afterEnabled = false;
    bool ended = false;
    bool ok = false;

    // The directory box changed (any notification of it).
    void SetDirectory(std::string text);
    void SelectEntry(std::optional<size_t> index);
    void Command(int id);
    // The list joined with '|' ("" for an empty list).
    std::string Joined() const;

private:
    void add(std::optional<size_t> at);
    void update_buttons();
};

// True when the path names an existing directory.
bool IsDirectoryPath(const std::string& path);

// The Extensions menu (1350, 1351, 1352).
void ShowAvailableExtensions();
void ShowLoadedExtensions();
void ShowExtensionCalls(const LoadedExtension& extension);
void EditExtensionPath();

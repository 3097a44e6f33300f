// Extension libraries: the search of the program's sub-directories and of
// ExtenPath for "*.so" files, the probe of the extension contract, loading,
// the command hook and closing at exit.
//
// A library is opened with RTLD_NOW | RTLD_LOCAL: one that needs a name the
// debugger does not export fails to open and is skipped like any other
// failure (silently; only the status texts show the search).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


struct NotifierEntry;

// The optional entry points kept of a loaded extension.
using ExtensionCallEntry = int32_t (*)(const char* commandText);
using ExtensionCloseEntry = void (*)();

// What the debugger keeps of an extension that accepted it.
struct ExtensionInfo {
    bool foundThroughPath = false;
    int iconIndex = 0;                       // set by the dialogs
    std::optional<std::vector<unsigned char>> icon;  // a copy of ICONDEF
    std::string path;
    std::optional<std::string> version;
    std::string description;
    std::string help;
    std::optional<std::string> commandName;
    std::optional<std::string> commandOptions;
    ExtensionCallEntry callEntry = nullptr;  // set when loaded with a command name
};

struct LoadedExtension {
    ExtensionInfo* info = nullptr;
    std::vector<std::string> calls;  // command texts handed to it, oldest first
    bool autoLoaded = false;
    ExtensionCloseEntry closeEntry = nullptr;
    void* module = nullptr;
    // What it registered while its InitExtension ran (taken back when that
    // refuses).
    std::vector<NotifierEntry*> notifiers;
    std::vector<int> buttons;
};

// The nine program sub-directories, searched in this order.
std::vector<std::string> ExtensionSearchDirectories();

// Start-up: forgets every record (the lists are empty) and reads
// [Options] ExtenPath.
void InitExtensionInterface();
void InitExtensionApiModules();
// The program directory (with its trailing "/") the searches use.
void SetExtensionProgramDir(const std::string& dir);
const std::string& ExtensionProgramDir();

// Probes every "*.so" of the program directory's sub-directory (flag 0).
void SearchExtensionDir(const std::string& subdirectory);
// Probes every "*.so" of each ExtenPath directory (flag 1), skipping paths
// already in the available list.
void SearchExtensionPath();
void ProbeExtension(const std::string& path, bool foundThroughPath);
// 1 when the library was loaded and its InitExtension kept it.
int LoadExtension(ExtensionInfo& info, const std::string& path, bool autoLoaded);
// CloseExtension of every loaded extension, newest first.
void CloseExtensions();
// Closes one extension (the Loaded Extensions dialog): its CloseExtension,
// then it leaves the loaded list; its record and library stay.
void CloseLoadedExtension(LoadedExtension* extension);

// The command hook: true when the text began with a loaded extension's
// command name and went to that extension.
bool RunExtensionCommand(std::string_view text);
bool IsExtensionCommand(std::string_view text);

// The lists, newest first.
const std::list<ExtensionInfo*>& AvailableExtensions();
const std::list<std::unique_ptr<LoadedExtension>>& LoadedExtensions();

// The ExtenPath list ('|'-separated), none when empty.
std::optional<std::string> ExtensionPathSetting();
void SetExtensionPathSetting(std::optional<std::string> path);

// The extension whose InitExtension runs now (registrations are noted in
// it), or null.
LoadedExtension* ExtensionBeingInitialised();

// Forgets every record without calling the extensions (the tests).
void ResetExtensionInterface();

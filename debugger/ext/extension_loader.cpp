/*
 * Finds extension libraries, keeps a record of those that accept the target, loads them and routes
 * commands to them. A search passes each library file to the probe, which checks its entry points,
 * copies its texts and icon into a record, and then either loads it at once or lists it as
 * available. Loading opens the library again and runs its InitExtension, which may refuse. The
 * available and loaded lists hold plain pointers to the records, so a record has to outlive its
 * place in both.
 */
#include "debugger/ext/extension_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "debugger/ext/ext_windows.h"
#include "debugger/ext/kivext.h"
#include "debugger/ext/notifiers.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/kernel/services.h"
#include "platform/dynlib.h"
#include "platform/wildcard.h"

namespace {

const char* const search_directories[] = {"IOREGS",     "INTERRUPTS", "ANALYZER", "AUTOLOAD",
                                          "EXTENSIONS", "GRAPHICS",   "KERNELS",  "PANELS"};

std::string program_dir = "./";
std::optional<std::string> exten_path;
// Every record ever made (the lists point into it; records are not freed
// before the end, since the dialogs and the loaded list keep them).
std::vector<std::unique_ptr<ExtensionInfo>> records;
std::list<ExtensionInfo*> available;
std::list<std::unique_ptr<LoadedExtension>> loaded;
LoadedExtension* initialising = nullptr;

void status(const std::string& text) { Frame().LeftStatus(text); }

// Calls a text entry point and copies the answer, because the library that owns the characters may
// be unloaded after the probe. A missing entry point and a null answer both give none.
std::optional<std::string> text_of(void* entry)
{
    if (entry == nullptr)
        return std::nullopt;
    const char* text = reinterpret_cast<KivExtensionTextFunction>(entry)();
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

// The regular, non-hidden "*.so" files of a directory, sorted.
std::vector<std::string> library_files(const std::string& dir)
{
    std::vector<std::string> files;
    for (const std::string& name : find_wildcard_matches(dir + "/*.so")) {
        if (name.empty() || name[0] == '.')
            continue;
        // stat follows symbolic links, so a link to a regular file is accepted, while a directory
        // whose name ends in ".so" is not.
        struct stat st {};
        std::string path = dir + "/" + name;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files.push_back(path);
    }
    return files;
}

// Strips separators from the end, then turns backslashes into slashes: "ext\lib\/" becomes
// "ext/lib". The size test keeps a lone "/" as the root directory.
std::string without_trailing_separator(std::string dir)
{
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    for (char& c : dir)
        if (c == '\\')
            c = '/';
    return dir;
}

void* program_instance()
{
    // A null name makes dlopen return a handle for the running program itself. It is opened once,
    // then handed to each InitExtension.
    static void* self = ::dlopen(nullptr, RTLD_NOW);
    return self;
}

}  // namespace

std::vector<std::string> ExtensionSearchDirectories()
{
    std::vector<std::string> dirs(std::begin(search_directories), std::end(search_directories));
    // The ninth directory depends on the current target processor, so the list is built anew on
    // each call.
    dirs.push_back(std::string(GetTargetProcessor()) + "-EXTENSIONS");
    return dirs;
}

void InitExtensionInterface()
{
    std::string path = ReadSetting("Options", "ExtenPath", "");
    exten_path = path.empty() ? std::nullopt : std::optional<std::string>(path);
}

void InitExtensionApiModules() {}

void SetExtensionProgramDir(const std::string& dir) { program_dir = dir.empty() ? "./" : dir; }
const std::string& ExtensionProgramDir() { return program_dir; }

void SearchExtensionDir(const std::string& subdirectory)
{
    // The two parts are joined without a separator, so program_dir has to end in "/".
    for (const std::string& path : library_files(program_dir + subdirectory))
        ProbeExtension(path, false);
}

void SearchExtensionPath()
{
    if (!exten_path || exten_path->empty())
        return;
    // Works on a copy, since probing runs extension code and the setting may be replaced before
    // the walk ends.
    const std::string list = *exten_path;
    size_t start = 0;
    // For "a||b" the entries are "a", an empty one that is skipped, and "b". The last has no bar,
    // so bar becomes 4, start becomes 5 and the loop ends.
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos)
            bar = list.size();
        std::string entry = list.substr(start, bar - start);
        start = bar + 1;
        if (entry.empty())
            continue;
        std::string dir = without_trailing_separator(entry);
        status("Searching " + dir + "/*.so");
        for (const std::string& path : library_files(dir))
            ProbeExtension(path, true);
    }
}

void ProbeExtension(const std::string& path, bool foundThroughPath)
{
    if (foundThroughPath &&
        std::any_of(available.begin(), available.end(), [&](const ExtensionInfo* info) { return info->path == path; }))
        return;
    LibraryHandle module = load_library(path);
    if (module == nullptr)
        return;
    void* init = library_symbol(module, "InitExtension");
    void* check = library_symbol(module, "CheckExtension");
    void* description = library_symbol(module, "GetExtensionDescription");
    void* load_type = library_symbol(module, "GetExtensionLoadType");
    void* help = library_symbol(module, "GetExtensionHelp");
    // The null tests come first, so CheckExtension is called only when all five required entry
    // points exist. Its zero answer rejects this processor and execution type, and no record is
    // made.
    if (init == nullptr || check == nullptr || description == nullptr || load_type == nullptr || help == nullptr ||
        reinterpret_cast<KivCheckExtensionFunction>(check)(GetTargetProcessor(), GetExecutionType()) == 0) {
        free_library(module);
        return;
    }
    auto record = std::make_unique<ExtensionInfo>();
    ExtensionInfo& info = *record;
    info.foundThroughPath = foundThroughPath;
    info.path = path;
    // An extension without a description or help text shows empty ones.
    info.description = text_of(description).value_or("");
    info.help = text_of(help).value_or("");
    info.commandOptions = text_of(library_symbol(module, "GetCommandOptions"));
    info.commandName = text_of(library_symbol(module, "GetCommandName"));
    if (info.commandName && info.commandName->empty())
        info.commandName.reset();  // an empty name would take every command
    info.version = text_of(library_symbol(module, "GetExtensionVersion"));
    // ICONDEF is looked up as data, not as a function. Its bytes are copied for the same reason as
    // the texts.
    if (const auto* icon = static_cast<const KivImageData*>(library_symbol(module, "ICONDEF"));
        icon != nullptr && icon->bytes != nullptr && icon->size != 0)
        info.icon = std::vector<unsigned char>(icon->bytes, icon->bytes + icon->size);
    // Moving the pointer leaves the record where it is on the heap, so info stays valid below and
    // in the lists.
    records.push_back(std::move(record));
    // Only the start-up bit of the load type counts here. A library with it set is loaded now and
    // does not enter the available list.
    if ((reinterpret_cast<KivExtensionLoadTypeFunction>(load_type)() & KIV_LOAD_AT_STARTUP) != 0) {
        size_t slash = path.find_last_of('/');
        status("Loading: " + path.substr(slash == std::string::npos ? 0 : slash + 1));
        LoadExtension(info, path, true);
        status("Command");
    } else {
        available.push_front(&info);
    }
    // Releases only the probe's own handle; LoadExtension opened another for an extension that
    // stays loaded.
    free_library(module);
}

int LoadExtension(ExtensionInfo& info, const std::string& path, bool autoLoaded)
{
    LibraryHandle module = load_library(path);
    if (module == nullptr)
        return 0;
    auto init = reinterpret_cast<KivInitExtensionFunction>(library_symbol(module, "InitExtension"));
    if (init == nullptr) {
        free_library(module);
        return 0;
    }
    // The call entry is looked up only for an extension with a command name, since commands are
    // matched by that name.
    if (info.commandName)
        if (void* call = library_symbol(module, "CallExtension"))
            info.callEntry = reinterpret_cast<ExtensionCallEntry>(call);
    auto extension = std::make_unique<LoadedExtension>();
    extension->info = &info;
    extension->autoLoaded = autoLoaded;
    extension->closeEntry = reinterpret_cast<ExtensionCloseEntry>(library_symbol(module, "CloseExtension"));
    extension->module = module;
    LoadedExtension* self = extension.get();
    // Listed before InitExtension runs, so the extension is already among the loaded ones while
    // its own start-up code executes.
    loaded.push_front(std::move(extension));

    // The previous value is restored afterwards, so if one InitExtension leads to loading another
    // extension, later registrations are again noted in the outer one.
    LoadedExtension* outer = initialising;
    initialising = self;
    int32_t kept = init(ExtWindows().MainWindow(), program_instance(), module);
    initialising = outer;
    // The noted registrations serve only to undo a refusal. Once the extension is kept, the notes
    // are dropped and the registrations themselves stay.
    if (kept != 0) {
        self->notifiers.clear();
        self->buttons.clear();
        return 1;
    }
    // Refused: nothing it registered may outlive its library.
    for (NotifierEntry* entry : self->notifiers)
        entry->removed = 1;
    // Buttons are removed by index, last noted first: with 3 and 4 noted, removing 4 leaves 3 in
    // its place.
    for (auto it = self->buttons.rbegin(); it != self->buttons.rend(); ++it)
        ExtWindows().RemoveToolBarButton(*it);
    // This destroys the entry behind self, so the library is freed through the local handle.
    loaded.remove_if([&](const std::unique_ptr<LoadedExtension>& e) { return e.get() == self; });
    free_library(module);
    return 0;
}

void CloseExtensions()
{
    // Only calls the close entries; the entries stay in the loaded list.
    for (const auto& extension : loaded)
        if (extension->closeEntry != nullptr)
            extension->closeEntry();
}

void CloseLoadedExtension(LoadedExtension* extension)
{
    // An extension without a CloseExtension entry stays loaded.
    if (extension == nullptr || extension->closeEntry == nullptr)
        return;
    // The extension closes while its entry still exists; the removal then destroys the entry, and
    // the caller's pointer must not be used again.
    extension->closeEntry();
    loaded.remove_if([&](const std::unique_ptr<LoadedExtension>& e) { return e.get() == extension; });
}

namespace {
// Compares only the start of the text, so the name "io" also takes "iodump". The newest loaded
// extension wins when several names fit.
LoadedExtension* matching_extension(std::string_view text)
{
    for (const auto& extension : loaded) {
        const std::optional<std::string>& name = extension->info->commandName;
        if (name && text.substr(0, name->size()) == *name)
            return extension.get();
    }
    return nullptr;
}
}  // namespace

bool RunExtensionCommand(std::string_view text)
{
    LoadedExtension* extension = matching_extension(text);
    if (extension == nullptr)
        return false;
    std::string command(text);
    // The call is recorded before the extension runs: its command may run
    // further commands of its own.
    extension->calls.push_back(command);
    // The entry's answer is ignored, and a matched command counts as handled even when there is no
    // call entry.
    if (extension->info->callEntry != nullptr)
        extension->info->callEntry(command.c_str());
    return true;
}

bool IsExtensionCommand(std::string_view text) { return matching_extension(text) != nullptr; }

const std::list<ExtensionInfo*>& AvailableExtensions() { return available; }
const std::list<std::unique_ptr<LoadedExtension>>& LoadedExtensions() { return loaded; }

std::optional<std::string> ExtensionPathSetting() { return exten_path; }
void SetExtensionPathSetting(std::optional<std::string> path)
{
    exten_path = path && !path->empty() ? path : std::nullopt;
}

LoadedExtension* ExtensionBeingInitialised() { return initialising; }

void ResetExtensionInterface()
{
    // Drops the entries and records but does not free the libraries; the program directory is kept
    // too.
    loaded.clear();
    available.clear();
    records.clear();
    exten_path.reset();
    initialising = nullptr;
}

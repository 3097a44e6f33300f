#include "debugger/ext/ext_dialogs.h"

#include <sys/stat.h>

#include "debugger/ext/ext_windows.h"
#include "debugger/ext/extension_loader.h"
#include "debugger/kernel/services.h"

namespace {
constexpr size_t DIRECTORY_TEXT_LIMIT = 260;
}

bool IsDirectoryPath(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ------------------------------------------------------------ Extensions
AvailableExtensionsDialog::AvailableExtensionsDialog()
    : items(AvailableExtensions().begin(), AvailableExtensions().end())
{
}

void AvailableExtensionsDialog::Select(size_t index)
{
    if (index >= items.size())
        return;
    view.selection = index;
    description = items[index]->help;
    version = items[index]->version.value_or("Unknown");
}

void AvailableExtensionsDialog::DoubleClick(size_t index)
{
    Select(index);
    Command(IDC_LOAD_AND_DONE);
}

void AvailableExtensionsDialog::Command(int id)
{
    switch (id) {
    case IDC_LOAD:
        if (view.selection)
            LoadExtension(*items[*view.selection], items[*view.selection]->path, false);
        break;
    case IDC_LOAD_AND_DONE:
        if (view.selection) {
            chosen = items[*view.selection];
            view.ended = true;
        }
        break;
    case IDC_DONE:
    case IDC_CLOSE_WINDOW: view.ended = true; break;
    default: break;
    }
}

// ----------------------------------------------------- Loaded Extensions
LoadedExtensionsDialog::LoadedExtensionsDialog()
{
    for (const auto& extension : LoadedExtensions())
        items.push_back(extension.get());
}

LoadedExtension* LoadedExtensionsDialog::selected() const
{
    return view.selection && *view.selection < items.size() ? items[*view.selection] : nullptr;
}

void LoadedExtensionsDialog::Select(size_t index)
{
    if (index >= items.size() || items[index] == nullptr)
        return;
    view.selection = index;
    const LoadedExtension& e = *items[index];
    description = e.info->help;
    version = e.info->version.value_or("Unknown");
    autoLoad = e.autoLoaded;
    closeVisible = !e.autoLoaded && e.closeEntry != nullptr;
    options = e.info->commandOptions.value_or("");
    if (e.info->commandName && e.info->callEntry != nullptr) {
        commandLine = *e.info->commandName;
        showCallsVisible = !e.calls.empty();
    } else {
        commandLine.clear();
        showCallsVisible = false;
    }
}

void LoadedExtensionsDialog::Command(int id)
{
    switch (id) {
    case IDC_SHOW_CALLS:
        if (LoadedExtension* e = selected())
            ShowExtensionCalls(*e);
        break;
    case IDC_CLOSE_EXTENSION:
        if (LoadedExtension* e = selected(); e != nullptr && e->closeEntry != nullptr) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(*view.selection));
            CloseLoadedExtension(e);
            version.clear();
            options.clear();
            commandLine.clear();
            description.clear();
            autoLoad = false;
            showCallsVisible = closeVisible = false;
            view.selection.reset();
        }
        break;
    case IDC_DONE:
        result = 1;
        view.ended = true;
        break;
    case IDC_CLOSE_WINDOW:
        result = 0;
        view.ended = true;
        break;
    default: break;
    }
}

// ------------------------------------------------------------------ Calls
ExtensionCallsDialog::ExtensionCallsDialog(const LoadedExtension& extension) : lines(extension.calls) {}

void ExtensionCallsDialog::Command(int id)
{
    if (id == IDC_DONE || id == IDC_CLOSE_WINDOW)
        ended = true;
}

// ------------------------------------------------------------ Path Editor
PathEditorDialog::PathEditorDialog(const std::optional<std::string>& path)
{
    const std::string list = path.value_or("");
    size_t start = 0;
    while (start < list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos)
            bar = list.size();
        entries.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
}

void PathEditorDialog::update_buttons()
{
    appendEnabled = !directory.empty();
    beforeEnabled = afterEnabled = !directory.empty() && selection.has_value();
}

void PathEditorDialog::SetDirectory(std::string text)
{
    directory = std::move(text);
    update_buttons();
}

void PathEditorDialog::SelectEntry(std::optional<size_t> index)
{
    selection = index && *index < entries.size() ? index : std::nullopt;
    update_buttons();
}

void PathEditorDialog::add(std::optional<size_t> at)
{
    std::string dir = directory.substr(0, DIRECTORY_TEXT_LIMIT);
    if (dir.empty())
        return;
    for (const std::string& entry : entries)
        if (entry == dir) {
            ExtWindows().Beep();
            return;
        }
    if (!IsDirectoryPath(dir)) {
        ExtWindows().ShowMessageBox("Not a directory", dir);
        return;
    }
    size_t position = at.value_or(entries.size());
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), dir);
    if (selection && position <= *selection)
        ++*selection;
}

void PathEditorDialog::Command(int id)
{
    switch (id) {
    case PE_APPEND: add(std::nullopt); break;
    case PE_ADD_BEFORE:
        if (selection)
            add(*selection);
        break;
    case PE_ADD_AFTER:
        if (selection)
            add(*selection + 1);
        break;
    case PE_REMOVE:
        if (selection) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*selection));
            selection.reset();
            beforeEnabled = afterEnabled = false;
        }
        break;
    case PE_SELECT:
        if (std::optional<std::string> dir = ExtWindows().BrowseForFolder())
            SetDirectory(*dir);
        break;
    case PE_OK:
        ok = true;
        ended = true;
        break;
    case PE_CANCEL:
    case IDC_CLOSE_WINDOW: ended = true; break;
    default: break;
    }
}

std::string PathEditorDialog::Joined() const
{
    std::string joined;
    for (size_t i = 0; i < entries.size(); ++i)
        joined += (i == 0 ? "" : "|") + entries[i];
    return joined;
}

// ------------------------------------------------------ the menu's items
void ShowAvailableExtensions()
{
    if (AvailableExtensions().empty()) {
        Frame().ShowWarning("No avalaible extensions");
        return;
    }
    AvailableExtensionsDialog dialog;
    ExtWindows().RunAvailableExtensionsDialog(dialog);
    if (dialog.chosen != nullptr)
        LoadExtension(*dialog.chosen, dialog.chosen->path, false);
}

void ShowLoadedExtensions()
{
    if (LoadedExtensions().empty()) {
        Frame().ShowWarning("No Loaded Extensions");
        return;
    }
    LoadedExtensionsDialog dialog;
    ExtWindows().RunLoadedExtensionsDialog(dialog);
}

void ShowExtensionCalls(const LoadedExtension& extension)
{
    ExtensionCallsDialog dialog(extension);
    ExtWindows().RunExtensionCallsDialog(dialog);
}

void EditExtensionPath()
{
    PathEditorDialog dialog(ExtensionPathSetting());
    ExtWindows().RunPathEditor(dialog);
    if (!dialog.ok)
        return;
    SetExtensionPathSetting(dialog.Joined());
    SearchExtensionPath();
    Frame().LeftStatus(" Command");
}

/*
 * Holds the state of two name-picking dialogs without drawing them. Open fetches the lists and
 * resets the rest; after that, choices, typing and buttons keep the shown index and the text in
 * step and publish the name through SetBrowserSelection. A bool result from a click or button says
 * whether the dialog ends, and result_ then tells acceptance (1) from cancelling (0).
 */
#include "debugger/ui/model/file_function_dialogs.h"

#include <algorithm>

#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/small_services.h"

namespace {

// Matches the exact spelling and takes the first of equal names; -1 means the name isn't listed.
int index_of(const std::vector<std::string>& names, std::string_view name)
{
    auto found = std::find(names.begin(), names.end(), name);
    return found != names.end() ? static_cast<int>(found - names.begin()) : -1;
}

bool valid(const std::vector<std::string>& names, int index)
{
    return index >= 0 && index < static_cast<int>(names.size());
}

}  // namespace

// --- File Browser --------------------------------------------------------

void FileDialog::Open()
{
    files_ = BrowserListFiles(false);
    // Cleared before Preselect, which returns early without a current file and would otherwise
    // leave the previous opening's entry showing.
    current_ = -1;
    text_.clear();
    result_ = 0;
    Preselect();
}

void FileDialog::Preselect()
{
    const std::string name = CurrentFileName();
    if (name.empty())
        return;
    // A current file that isn't listed still appears as text, with current_ at -1.
    current_ = index_of(files_, name);
    text_ = name;
    SetBrowserSelection(name);
}

void FileDialog::Choose(int index)
{
    if (!valid(files_, index))
        return;
    current_ = index;
    text_ = files_[static_cast<size_t>(index)];
    SetBrowserSelection(text_);
}

bool FileDialog::DoubleClick(int index)
{
    if (!valid(files_, index))
        return false;
    Choose(index);
    result_ = 1;
    return true;
}

void FileDialog::EditText(std::string_view text)
{
    text_ = std::string(text);
    current_ = index_of(files_, text);
    SetBrowserSelection(text);
}

bool FileDialog::Press(int control)
{
    switch (control) {
    case DEFAULT: Preselect(); return false;
    // Choosing or typing has already published the name, so OK only records the result.
    case OK: result_ = 1; return true;
    case CANCEL: return Escape();
    default: return false;
    }
}

bool FileDialog::Escape()
{
    // Replaces what earlier choices published, so a cancelled dialog doesn't leave its last name
    // behind.
    SetBrowserSelection("");
    result_ = 0;
    return true;
}

// --- Function Browser ----------------------------------------------------

void FunctionDialog::Open(bool selecting)
{
    selecting_ = selecting;
    files_ = BrowserListFiles(true);
    functions_ = BrowserListFuncs("*.*");
    currentFile_ = currentFunction_ = -1;
    fileText_.clear();
    functionText_.clear();
    result_ = 0;
    SelectFunction(CurrentFunctionName());
}

void FunctionDialog::SelectFunction(std::string_view name)
{
    if (name.empty())
        return;
    // ChooseFile may have narrowed the list to one file, so it is fetched again before the name is
    // looked up.
    functions_ = BrowserListFuncs("*.*");
    currentFile_ = index_of(files_, "*.*");
    fileText_ = currentFile_ >= 0 ? "*.*" : "";
    currentFunction_ = index_of(functions_, name);
    functionText_ = std::string(name);
    SetBrowserSelection(name);
}

void FunctionDialog::ChooseFile(int index)
{
    if (!valid(files_, index))
        return;
    currentFile_ = index;
    fileText_ = files_[static_cast<size_t>(index)];
    functions_ = BrowserListFuncs(fileText_);
    // The old index counted in the list just replaced and could now point at another function or
    // past the end.
    currentFunction_ = -1;
    functionText_.clear();
    SetBrowserSelection(fileText_);
}

void FunctionDialog::ChooseFunction(int index)
{
    if (!valid(functions_, index))
        return;
    currentFunction_ = index;
    functionText_ = functions_[static_cast<size_t>(index)];
    SetBrowserSelection(functionText_);
}

bool FunctionDialog::DoubleClickFunction(int index)
{
    if (!valid(functions_, index))
        return false;
    ChooseFunction(index);
    result_ = 1;
    return true;
}

void FunctionDialog::EditText(int control, std::string_view text)
{
    if (control == FILE) {
        fileText_ = std::string(text);
        currentFile_ = index_of(files_, text);
    } else if (control == FUNCTION) {
        functionText_ = std::string(text);
        currentFunction_ = index_of(functions_, text);
    } else {
        return;
    }
    // Both boxes share one selection, so the last edit wins. Typing a file name doesn't reload
    // functions_.
    SetBrowserSelection(text);
}

bool FunctionDialog::HasButton(int control) const
{
    if (control == CANCEL)
        return true;
    return selecting_ ? control == SELECT : control == OK || control == DEFAULT;
}

bool FunctionDialog::Press(int control)
{
    if (!HasButton(control))
        return false;
    switch (control) {
    case DEFAULT: SelectFunction(CurrentFunctionName()); return false;
    case SELECT:
        if (functionText_.empty()) {
            ErrorBeep();
            return false;
        }
        // Published again because the last edit may have been in the file box.
        SetBrowserSelection(functionText_);
        result_ = 1;
        return true;
    case OK: result_ = 1; return true;
    // Just CANCEL arrives here: HasButton has turned away the ids without a case above.
    default: return Escape();
    }
}

bool FunctionDialog::Escape()
{
    SetBrowserSelection("");
    result_ = 0;
    return true;
}

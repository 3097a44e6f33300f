/*
 * Edits a '|'-separated directory list as separate entries. Open splits the path, the edit and
 * selection calls update which buttons are enabled, and Press changes the entries. The search path
 * setting is written only on OK, so Cancel leaves it untouched.
 */
#include "debugger/ui/model/path_editor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "debugger/kernel/services.h"
#include "debugger/kernel/source_lines.h"
#include "debugger/ui/model/frame_ui.h"

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts keep negative char values out of tolower, where they are undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Takes a copy, so "lib\src" is tested as "lib/src" while the entry keeps its backslash.
bool is_directory(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    struct stat st {};
    return !text.empty() && ::stat(text.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void SourcePathEditor::Open(std::string_view path)
{
    entries_.clear();
    size_t start = 0;
    // "a||b" gives "a", "" and "b"; a trailing bar adds no entry, so "a|" gives just "a".
    while (start < path.size()) {
        size_t bar = path.find('|', start);
        if (bar == std::string_view::npos)
            bar = path.size();
        entries_.emplace_back(path.substr(start, bar - start));
        start = bar + 1;
    }
    selected_ = -1;
    directory_.clear();
    append_ = addAround_ = false;
    result_ = 0;
}

void SourcePathEditor::EditDirectory(std::string_view text)
{
    directory_ = std::string(text.substr(0, DIRECTORY_LIMIT));
    append_ = !directory_.empty();
    addAround_ = append_ && selected_ >= 0;
}

void SourcePathEditor::SelectEntry(int index)
{
    // An index outside the list counts as no selection.
    selected_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
    if (selected_ >= 0 && !directory_.empty())
        addAround_ = true;
}

bool SourcePathEditor::enabled(int control) const
{
    switch (control) {
    case APPEND: return append_;
    case ADD_BEFORE:
    case ADD_AFTER: return addAround_;
    default: return true;
    }
}

// The duplicate test comes first, so a directory already listed only beeps and shows no message
// box.
bool SourcePathEditor::Acceptable(const std::string& text) const
{
    for (const std::string& e : entries_)
        if (same_ignoring_case(e, text)) {
            Ui().Beep();
            return false;
        }
    if (!is_directory(text)) {
        Ui().ShowMessageBox(BoxIcon::Warning, "Not a directory", text);
        return false;
    }
    return true;
}

// Returns true only for OK and CANCEL, with result_ telling them apart. The enable flags are
// tested again here, so pressing a disabled add button changes nothing.
bool SourcePathEditor::Press(int control)
{
    switch (control) {
    case APPEND:
        if (append_ && Acceptable(directory_))
            entries_.push_back(directory_);
        return false;
    case ADD_BEFORE:
    case ADD_AFTER:
        if (addAround_ && selected_ >= 0 && Acceptable(directory_)) {
            int at = selected_ + (control == ADD_AFTER ? 1 : 0);
            // With entry 1 selected, ADD_BEFORE inserts at 1 and the old entry moves to 2, so
            // selected_ must follow; ADD_AFTER inserts at 2 and selected_ stays 1.
            entries_.insert(entries_.begin() + at, directory_);
            // The selection stays on the entry it was on.
            if (control == ADD_BEFORE)
                ++selected_;
        }
        return false;
    case REMOVE:
        if (selected_ >= 0) {
            entries_.erase(entries_.begin() + selected_);
            selected_ = -1;
        }
        addAround_ = false;
        return false;
    case OK:
        // The setting is stored before SourcePathSet is called.
        Frame().settings.searchPath = PathText();
        SourcePathSet(false);
        result_ = 1;
        return true;
    case CANCEL: result_ = 0; return true;
    default: return false;
    }
}

std::string SourcePathEditor::PathText() const
{
    std::string text;
    for (size_t i = 0; i < entries_.size(); ++i)
        text += (i == 0 ? "" : "|") + entries_[i];
    return text;
}

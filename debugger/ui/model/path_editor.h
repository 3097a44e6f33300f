// The Path Editor dialog ("PATHEDIT") as a model driven by its control
// numbers: the list of source directories, the directory field, the buttons
// that add, insert and remove entries, and the list that OK stores as the
// source path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class SourcePathEditor {
public:
    // Controls.
    static constexpr int LIST = 101;
    static constexpr int APPEND = 102;
    static constexpr int ADD_BEFORE = 103;
    static constexpr int ADD_AFTER = 104;
    static constexpr int REMOVE = 105;
    static constexpr int DIRECTORY = 107;
    static constexpr int SELECT = 108;
    static constexpr int OK = 109;
    static constexpr int CANCEL = 110;
    // The longest directory the field hands to the list.
    static constexpr size_t DIRECTORY_LIMIT = 260;

    // Opening: the list holds the entries of the path ("|"-separated, in
    // order); nothing selected, the field empty, the three add buttons
    // disabled.
    void Open(std::string_view path);
    // The directory field's text changed.
    void EditDirectory(std::string_view text);
    // A new selection in the list (-1 none).
    void SelectEntry(int index);
    // A button (102-105, 109, 110); true when the dialog ends (see result()).
    // OK stores the entries, joined with "|", as the source path.
    // "&Select" (108) is the window layer's: it puts the chosen folder into
    // the field through EditDirectory.
    bool Press(int control);
    // Escape: as Cancel.
    bool Escape() { return Press(CANCEL); }

    const std::vector<std::string>& entries() const { return entries_; }
    int selected() const { return selected_; }
    const std::string& directory() const { return directory_; }
    bool enabled(int control) const;
    // 1 after OK, 0 after Cancel.
    int result() const { return result_; }
    // The entries joined with "|" (what OK stores).
    std::string PathText() const;

private:
    // The field's text may be added: no entry of that name (any case; a
    // beep), and an existing directory (else a box). True when it may.
    bool Acceptable(const std::string& text) const;

    std::vector<std::string> entries_;
    int selected_ = -1;
    std::string directory_;
    bool append_ = false, addAround_ = false;
    int result_ = 0;
};

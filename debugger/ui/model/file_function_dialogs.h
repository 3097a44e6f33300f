// The File Browser ("FILEBROWSER") and Function Browser ("FUNCBROWSER",
// and "FUNCSELECT" with its Select button) dialogs as models driven by
// their control numbers: the names their combo boxes hold, the entry shown,
// and the shared `BrowserSelection` they leave for the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class FileDialog {
public:
    static constexpr int FILE = 610;
    static constexpr int OK = 601;
    static constexpr int CANCEL = 602;
    static constexpr int DEFAULT = 603;
    static constexpr int HELP_ID = 1;

    // Opening: the source files (no "*.*"), the main core's current file
    // preselected.
    void Open();
    // A new selection in the combo box (an index into files()).
    void Choose(int index);
    // A double-click on an entry: chosen, and the dialog ends with OK.
    bool DoubleClick(int index);
    // The combo box's edit text changed.
    void EditText(std::string_view text);
    // A button; true when the dialog ends.
    bool Press(int control);
    // Escape: as Cancel.
    bool Escape();

    const std::vector<std::string>& files() const { return files_; }
    // The entry shown (-1: none) and the combo box's edit text.
    int current() const { return current_; }
    const std::string& text() const { return text_; }
    int result() const { return result_; }

private:
    void Preselect();

    std::vector<std::string> files_;
    int current_ = -1;
    std::string text_;
    int result_ = 0;
};

class FunctionDialog {
public:
    static constexpr int FUNCTION = 611;
    static constexpr int FILE = 610;
    static constexpr int OK = 601;
    static constexpr int CANCEL = 602;
    static constexpr int DEFAULT = 603;
    static constexpr int SELECT = 609;
    static constexpr int HELP_ID = 2;

    // Opening: the files and "*.*", every function, and the main core's
    // current function preselected; `selecting` (FUNCSELECT) has Select
    // and Cancel as its only buttons.
    void Open(bool selecting);
    // A new file in combo 610: the functions of that file ("*.*": all).
    void ChooseFile(int index);
    // A new function in combo 611; a double-click ends with OK.
    void ChooseFunction(int index);
    bool DoubleClickFunction(int index);
    // Edit text changed in combo 610 or 611.
    void EditText(int control, std::string_view text);
    // A button (601, 602, 603 or 609 by the template); true when it ends.
    bool Press(int control);
    bool Escape();
    // `SelectFunctionInDialog`: every function listed, "*.*" chosen as the
    // file, the function shown and selected; nothing for an empty name.
    void SelectFunction(std::string_view name);

    bool selecting() const { return selecting_; }
    // Whether the template has the button.
    bool HasButton(int control) const;
    const std::vector<std::string>& files() const { return files_; }
    const std::vector<std::string>& functions() const { return functions_; }
    int currentFile() const { return currentFile_; }
    int currentFunction() const { return currentFunction_; }
    const std::string& fileText() const { return fileText_; }
    const std::string& functionText() const { return functionText_; }
    int result() const { return result_; }

private:
    bool selecting_ = false;
    std::vector<std::string> files_, functions_;
    int currentFile_ = -1, currentFunction_ = -1;
    std::string fileText_, functionText_;
    int result_ = 0;
};

// The Symbol Browser dialog ("SYMBBROWSER", and "SYMBSELECT" with its
// Select button) as a model driven by its control numbers: the debugger
// symbols in a combo box, the value of the one picked or typed, and the
// shared selection it leaves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class SymbolDialog {
public:
    // Controls.
    static constexpr int SYMBOL = 612;
    static constexpr int VALUE = 613;
    static constexpr int CLOSE = 601;
    static constexpr int SELECT = 614;
    static constexpr int HELP_ID = 16;

    // Opening: the combo box gets the debugger symbols in the list's order
    // ("." names left out); `selecting` adds the Select button.
    void Open(bool selecting);
    // A new selection in the combo box (an index into names()).
    void Choose(int index);
    // The combo box's edit text changed.
    void EditText(std::string_view text);
    // A button (601, 614 when selecting); true when the dialog ends.
    bool Press(int control);
    // Escape: the selection emptied, the dialog ends with 0.
    bool Escape();

    bool selecting() const { return selecting_; }
    const std::vector<std::string>& names() const { return names_; }
    // Field 613: "0x" and the value in hexadecimal, empty for no symbol.
    const std::string& value() const { return value_; }
    // 1 after Select of a symbol, else 0.
    int result() const { return result_; }

private:
    void Show(std::string_view text);

    bool selecting_ = false;
    std::vector<std::string> names_;
    std::string value_;
    int result_ = 0;
};

// Menu 670: the Symbol Browser (without Select), through the window layer.
void ShowSymbolBrowser();
// The symbol selection of the memory, register and symbol windows: true
// with the picked name in `BrowserSelection`.
bool SelectDebuggerSymbol();

// `KeyBindingTable`: the function keys F1-F12, alone or with Shift, Ctrl or
// both, bound to menu command ids; the key texts written into the menu
// items they run; the settings of [KeyBindings]; the KEYBIND dialog's
// state.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Virtual-key codes of F1 and F12.
constexpr int KEY_F1 = 0x70;
constexpr int KEY_F12 = 0x7B;
constexpr int FUNCTION_KEYS = 12;
// Columns: plain, Shift, Ctrl, Ctrl+Shift (Shift + 2 x Ctrl).
using KeyRow = std::array<int, 4>;
struct KeyBindingTable {
    std::array<KeyRow, FUNCTION_KEYS> keys{};
    std::array<KeyRow, FUNCTION_KEYS> previous{};
};
KeyBindingTable& TheKeyBindings();
// Back to the default: F1 plain = 13001, everything else 0 (both tables).
void ResetKeyBindings();
// "<F1>" ... "<F12>".
std::string KeyName(int key);

// Runs the command bound to the key (a virtual-key code) with the modifiers
// held now; the command's result, or 0 when nothing is bound. Codes outside
// F1-F12 run nothing.
int FunctionKey(int code);
int FunctionKeyWith(int code, bool shift, bool ctrl);
// F10 arriving as a system key: 1 when a command was sent.
int AltF10Key();

void ReadKeyBindings();
void WriteKeyBindings();
// Writes the key texts of the bindings that changed since the previous
// table into the menu items (after "\b").
void LabelMenuShortcuts();
// The key text of a command's first binding, or none.
std::optional<std::string> KeyNameForCommand(int command);
// A menu item text with its key text: "\b" and the text replace what
// followed the first "\b" (one is added after a blank when missing); none
// cuts the text at its "\b".
std::string LabelText(std::string_view text, const std::optional<std::string>& keyText);

// The KEYBIND dialog's command list: 60 entries.
struct KeyCommand {
    int id;
    const char* name;
};
std::span<const KeyCommand> KeyBindingCommands();

// The KEYBIND dialog's state, driven by its control numbers.
class KeyBindingDialog {
public:
    // Controls.
    static constexpr int KEY_FIRST = 110;  // 110-121: F1-F12
    static constexpr int SHIFT = 300;
    static constexpr int CTRL = 200;
    static constexpr int KEY_FIELD = 401;
    static constexpr int BINDING = 402;
    static constexpr int SET = 405;
    static constexpr int CLEAR = 406;
    static constexpr int CLOSE = 100;
    static constexpr int CANCEL = 101;
    static constexpr int HELP_ID = 12;

    // Opening: no key, no modifiers; the table copied to the previous table.
    void Open();
    // A button of the dialog (110-121, 300, 200, 405, 406, 100, 101); true
    // when the dialog ends (see result()).
    bool Press(int control);
    // A function key typed in the dialog (F10 also as a system key).
    void FunctionKeyDown(int code);
    // A new selection in the combo box (index into KeyBindingCommands).
    void Select(int index);

    int key() const { return key_; }  // 0 none, 1-12
    bool shift() const { return shift_; }
    bool ctrl() const { return ctrl_; }
    // The key field's text and the combo box selection (-1 none).
    const std::string& keyText() const { return keyText_; }
    int selection() const { return selection_; }
    int result() const { return result_; }

private:
    void ShowKeySelection();
    int& entry();

    int key_ = 0;
    bool shift_ = false, ctrl_ = false;
    std::string keyText_;
    int selection_ = -1;
    int result_ = 0;
};

// Menu 1310: runs the dialog; after Close the menu labels follow the table.
void ShowKeyBindingDialog();

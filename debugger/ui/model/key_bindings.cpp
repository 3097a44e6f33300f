/*
 * Keeps one table of function key bindings, twelve keys by four modifier columns, and turns a key
 * press into a frame command by looking up its entry, where 0 means unbound. Beside the current
 * keys it holds a previous copy; the difference between the two tells which menu items need a new
 * key text. The table is filled from the settings and written back to them. The dialog edits the
 * current keys directly, so it has to be opened first: that takes the copy which Cancel puts back
 * and which the relabelling after Close compares against.
 */
#include "debugger/ui/model/key_bindings.h"

#include <cstdio>

#include "debugger/kernel/messages.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/small_services.h"

namespace {

// The dialog's selection is an index into this array, so moving an entry changes which command an
// index means. Id 360 stands here twice, and the look-up by id in ShowKeySelection stops at the
// first.
constexpr KeyCommand commands[] = {
    {130, "Application Map"},
    {621, "Browse Breakpoints"},
    {640, "Browse Files in Program"},
    {650, "Browse Functions in Program"},
    {360, "Browse Memory (Code or Data)"},
    {625, "Browse Sources"},
    {414, "Change Color for Active Breakpoints"},
    {415, "Change Color for Suspended Breakpoints"},
    {412, "Change Color for Assembler Highlight"},
    {413, "Change Color for Current Machine Instruction"},
    {416, "Change Color for Memory Highlight"},
    {411, "Change Color for Currrent C Instruction"},
    {421, "Change Color for C Comments"},
    {417, "Change Color for C Keywords"},
    {420, "Change Color for C Library Functions"},
    {422, "Change Color for Mnemonics (disassembly)"},
    {423, "Change Color for Preprocessor Directives"},
    {407, "Change all Fonts"},
    {409, "Change Font for Browser Windows"},
    {406, "Change Font for Command Window"},
    {402, "Change Font for disassembly Window"},
    {408, "Change Font for memory Windows"},
    {404, "Change Font for Monitor Window"},
    {403, "Change Font for Register Window"},
    {401, "Change Font for Source Windows"},
    {405, "Change Font for Stack Window"},
    {804, "Create a Complex Breakpoint"},
    {360, "Create Memory Window"},
    {620, "Display Source for Seclected File"},
    {622, "Display Source for Selected Function"},
    {117, "Exit Kiv"},
    {201, "Go. Resume Execution"},
    {212, "Go To Function Entry"},
    {202, "Go Until a Condition is Met"},
    {208, "Go from Reset"},
    {13001, "Help on KIV Usage"},
    {13002, "Help on C Language"},
    {13003, "Help on C Library"},
    {101, "Load File"},
    {103, "Load Program and Start Execution"},
    {133, "Load Layout"},
    {131, "Load Session"},
    {440, "Modify Path for Source Files"},
    {146, "Reload Segment"},
    {209, "Reset Target"},
    {107, "Restart"},
    {134, "Save Layout"},
    {132, "Save Session"},
    {630, "Show Variables in Current Function"},
    {631, "Show Variables in Current File"},
    {632, "Show all Variables"},
    {382, "Show Variables in Brief Format"},
    {384, "Show Variables in Expanded Format"},
    {633, "Show Variables with Storage Class and Type"},
    {634, "Show Variables with Storage Class, Type and Value"},
    {635, "Show Variables with Storage Class, Type, Address and Value"},
    {203, "Step one C Instruction"},
    {204, "Step one Machine Instruction"},
    {205, "Step Over a C Function Call"},
    {206, "Step Until a Condition is Met"},
};

// The default table: F1 alone asks for the help on the debugger.
KeyBindingTable default_table()
{
    KeyBindingTable t;
    t.keys[0][0] = MENU_HELP_KIV;
    // With equal tables nothing counts as changed, so a labelling right after this touches no menu
    // item.
    t.previous = t.keys;
    return t;
}

// The program starts with the default, as after ResetKeyBindings.
KeyBindingTable table = default_table();

// The columns in the order the labelling and the look-up walk them:
// plain, Ctrl, Shift, Ctrl+Shift.
constexpr int walk_order[4] = {0, 2, 1, 3};

// Bit 0 of the column is Shift and bit 1 is Ctrl: column 3 gives "<Shift><Ctrl>", column 0 an
// empty text.
std::string modifier_text(int column)
{
    std::string text;
    if (column & 1)
        text += "<Shift>";
    if (column & 2)
        text += "<Ctrl>";
    return text;
}

}  // namespace

KeyBindingTable& TheKeyBindings() { return table; }

void ResetKeyBindings()
{
    table = default_table();
}

std::string KeyName(int key) { return "<F" + std::to_string(key) + ">"; }

int FunctionKeyWith(int code, bool shift, bool ctrl)
{
    if (code < KEY_F1 || code > KEY_F12)
        return 0;
    // Ctrl+F5 has code 0x74 and so reads row 4, column 0 + 2 = 2. The range check above keeps the
    // row within 0 to 11.
    int id = table.keys[static_cast<size_t>(code - KEY_F1)][(shift ? 1 : 0) + (ctrl ? 2 : 0)];
    if (id == 0)
        return 0;
    return FrameCommand(static_cast<uint32_t>(id));
}

int FunctionKey(int code)
{
    int state = Ui().ModifierState();
    return FunctionKeyWith(code, (state & 1) != 0, (state & 2) != 0);
}

int AltF10Key()
{
    int state = Ui().ModifierState();
    // Row 9 is F10; the column is formed as in FunctionKeyWith.
    int id = table.keys[9][((state & 1) != 0 ? 1 : 0) + ((state & 2) != 0 ? 2 : 0)];
    if (id == 0)
        return 0;
    // The command's own result is dropped: the 1 returned means that a command was sent, even if
    // that command gave 0.
    FrameCommand(static_cast<uint32_t>(id));
    return 1;
}

void ReadKeyBindings()
{
    for (int key = 1; key <= FUNCTION_KEYS; ++key) {
        std::string value = ReadSetting("KeyBindings", KeyName(key), "", 125);
        // A key without a setting keeps its row, so the default of F1 survives.
        if (value.empty())
            continue;
        KeyRow& row = table.keys[static_cast<size_t>(key - 1)];
        // Columns whose number cannot be read stay unchanged: "201,0" sets plain and Shift and
        // keeps Ctrl and Ctrl+Shift. The previous table is not touched, so a binding changed here
        // shows up as a difference in LabelMenuShortcuts.
        std::sscanf(value.c_str(), "%d,%d,%d,%d", &row[0], &row[1], &row[2], &row[3]);
    }
}

void WriteKeyBindings()
{
    for (int key = 1; key <= FUNCTION_KEYS; ++key) {
        const KeyRow& row = table.keys[static_cast<size_t>(key - 1)];
        // The column order must match the sscanf in ReadKeyBindings.
        std::string value = std::to_string(row[0]) + "," + std::to_string(row[1]) + "," + std::to_string(row[2]) +
                            "," + std::to_string(row[3]);
        WriteSetting("KeyBindings", KeyName(key), value);
    }
}

std::string LabelText(std::string_view text, const std::optional<std::string>& keyText)
{
    // Menu item texts are read with at most 59 characters.
    std::string label(text.substr(0, 59));
    size_t mark = label.find('\b');
    if (!keyText)
        return mark == std::string::npos ? label : label.substr(0, mark);
    if (mark == std::string::npos) {
        label += " \b";
        // The mark is now the last character: "Go" becomes "Go \b" with the mark at 3, and the
        // return below keeps four characters before the key text.
        mark = label.size() - 1;
    }
    return label.substr(0, mark + 1) + *keyText;
}

void LabelMenuShortcuts()
{
    for (int key = 0; key < FUNCTION_KEYS; ++key)
        for (int column : walk_order) {
            int now = table.keys[static_cast<size_t>(key)][static_cast<size_t>(column)];
            int before = table.previous[static_cast<size_t>(key)][static_cast<size_t>(column)];
            if (now == before)
                continue;
            // A cleared key needs its old command, whose label is cut because keyText stays empty.
            // A rebound key visits just the new command here; SET cuts the old label when it
            // replaces a nonzero entry.
            int id = now != 0 ? now : before;
            std::optional<std::string> keyText;
            if (now != 0)
                keyText = modifier_text(column) + KeyName(key + 1);
            ForEachMenuItem(id, [&](MenuItem& item) { SetMenuText(&item, LabelText(item.text, keyText)); });
        }
}

// Walks the keys from F1 up, and within a key in walk_order, so a command on both Ctrl+F2 and
// Shift+F2 is reported as "<Ctrl><F2>". The command must not be 0, which marks unbound entries.
std::optional<std::string> KeyNameForCommand(int command)
{
    for (int key = 0; key < FUNCTION_KEYS; ++key)
        for (int column : walk_order)
            if (table.keys[static_cast<size_t>(key)][static_cast<size_t>(column)] == command)
                return modifier_text(column) + KeyName(key + 1);
    return std::nullopt;
}

std::span<const KeyCommand> KeyBindingCommands() { return commands; }

void KeyBindingDialog::Open()
{
    key_ = 0;
    shift_ = ctrl_ = false;
    result_ = 0;
    // This copy is both what CANCEL restores and what LabelMenuShortcuts compares with after
    // Close, so it must be taken before the first edit.
    table.previous = table.keys;
    ShowKeySelection();
}

// Needs key_ from 1 to 12, as 0 would index before the table; callers test key_ first. The
// reference lets SET and CLEAR write through it.
int& KeyBindingDialog::entry()
{
    return table.keys[static_cast<size_t>(key_ - 1)][(shift_ ? 1 : 0) + (ctrl_ ? 2 : 0)];
}

void KeyBindingDialog::ShowKeySelection()
{
    keyText_.clear();
    if (shift_)
        keyText_ += "<Shift>";
    if (ctrl_)
        keyText_ += "<Ctrl>";
    // Stays -1 when no key is chosen, the key is unbound, or its id is not in the command list.
    selection_ = -1;
    if (key_ == 0)
        return;
    keyText_ += KeyName(key_);
    int id = entry();
    if (id == 0)
        return;
    for (size_t i = 0; i < std::size(commands); ++i)
        if (commands[i].id == id) {
            selection_ = static_cast<int>(i);
            return;
        }
}

bool KeyBindingDialog::Press(int control)
{
    if (control >= KEY_FIRST && control < KEY_FIRST + FUNCTION_KEYS) {
        key_ = control - KEY_FIRST + 1;
        ShowKeySelection();
        return false;
    }
    switch (control) {
    case SHIFT:
        shift_ = !shift_;
        ShowKeySelection();
        return false;
    case CTRL:
        ctrl_ = !ctrl_;
        ShowKeySelection();
        return false;
    case SET:
        if (key_ == 0) {
            PrintError({"No Key Selected"});
            return false;
        }
        // Without a chosen command there is nothing to bind, and -1 must not reach the index
        // below.
        if (selection_ < 0)
            return false;
        if (entry() != 0) {
            int old = entry();
            ForEachMenuItem(old, [&](MenuItem& item) { SetMenuText(&item, LabelText(item.text, std::nullopt)); });
        }
        entry() = commands[static_cast<size_t>(selection_)].id;
        return false;
    case CLEAR:
        if (key_ == 0) {
            PrintError({"No Key Selected"});
            return false;
        }
        // The menu text is left alone here; after Close the labelling finds 0 against the old id
        // and cuts it.
        entry() = 0;
        ShowKeySelection();
        return false;
    case CLOSE:
        result_ = 1;
        return true;
    case CANCEL:
        table.keys = table.previous;
        result_ = 0;
        return true;
    default:
        return false;
    }
}

void KeyBindingDialog::FunctionKeyDown(int code)
{
    if (code < KEY_F1 || code > KEY_F12)
        return;
    key_ = code - KEY_F1 + 1;
    ShowKeySelection();
}

void KeyBindingDialog::Select(int index)
{
    if (key_ == 0) {
        PrintError({"No Key Selected"});
        return;
    }
    // An index outside the list counts as no selection, so a following SET changes nothing.
    selection_ = index >= 0 && index < static_cast<int>(std::size(commands)) ? index : -1;
}

void ShowKeyBindingDialog()
{
    // The help context is shared, so the value found here is put back once the dialog has ended.
    int help = DialogHelpContext();
    DialogHelpContext() = KeyBindingDialog::HELP_ID;
    bool closed = Ui().RunKeyBindingDialog();
    DialogHelpContext() = help;
    if (closed)
        LabelMenuShortcuts();
}

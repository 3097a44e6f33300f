// The register window as a display-free record: the nine-line register
// text, the characters that changed since the previous paint (drawn in
// blue), and changing a register by its name (the update dialog), by hex
// digits typed over its value, or by a double click on a flag letter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/ui/model/menu_model.h"

// The register text: nine lines, each ended by a blank and a line feed
// except the last, which ends with the blank.
std::string FormatRegisterLine();

struct RegisterLayoutRow {
    int16_t code;  // register code; 0: not editable
    int16_t nameStart, nameEnd;    // end exclusive
    int16_t valueStart, valueEnd;  // end inclusive; above 12: the flag line
    const char* format;
};
std::span<const RegisterLayoutRow> RegisterLayoutRows();

// What the window shows: the text and, per character, whether it is drawn
// in blue (changed since the previous text).
struct RegisterWindowState {
    std::string text;
    std::vector<bool> changed;
    // In-place editing.
    bool editing = false;
    int caretColumn = 0, caretRow = 0;
    int digitIndex = 0;
    std::string editText;
    uint32_t editPc = 0;  // the paged PC when the edit began
    // The window layer's metrics (pixels).
    int charWidth = 8, lineHeight = 16;
    void* window = nullptr;
};
RegisterWindowState& TheRegisterWindow();
void ResetRegisterWindow();

// Paints a text: with force, or when it differs from the previous one,
// the characters that differ from the previous text at their place are
// marked changed. Marks in the text (byte 1 and 2 red or 3 blue) are kept
// for the window layer; they are skipped when comparing.
void PaintRegisterText(std::string_view text, bool force);

class RegisterWindowUi {
public:
    virtual ~RegisterWindowUi() = default;
    virtual void RepaintRegisterWindow() {}
    // The update dialog for the register; true after OK (the register was written).
    virtual bool RunRegisterUpdateDialog(int /*code*/) { return false; }
};
void SetRegisterWindowUi(RegisterWindowUi* ui);

// The dialog help id of the update dialog ("Update $" and the register).
constexpr int REGISTER_UPDATE_HELP_ID = 17;

// The update dialog's field: a symbol's value, else the whole text as a
// number; false (nothing written) otherwise.
bool RegisterValueFromText(std::string_view text, uint32_t& value);
// Writes one register and refreshes what follows it.
void WriteRegisterValue(int code, uint32_t value);

// A double click at the pixel point (refused with a beep while the target runs).
void BeginRegisterEditAt(int x, int y);
void BeginRegisterEdit(int column, int row);
void RegisterEditKey(char c);
// Ends an active edit: the caret goes, the windows follow a moved PC.
void EndRegisterEdit();

// The pane's commands: 119 Refresh, 118 Save (to the file), 121 Print.
enum RegisterMenuCommand { REG_REFRESH = 119, REG_SAVE = 118, REG_PRINT = 121 };
std::span<const MenuRow> RegisterMenuRows();
void RefreshRegisterPane();
// Writes the register text and a line feed; false after "Can't write ".
bool SaveRegisterText(const std::string& file);

/*
 * Turns the cached CPU registers into a fixed-column text, paints it with the changed characters
 * marked, and lets the user alter values in place. All functions work on one shared `state`, which
 * holds the shown text, the marks and the running edit. A click goes from pixels to a cell, and
 * the layout row of that cell decides between the dialog, a flag toggle and digit editing. Digits
 * go through `SetRegisterChecked`, then the text is formatted again and painted. An edit has to be
 * begun before keys are accepted, and ending it compares the paged PC with the one noted at its
 * start.
 */
#include "debugger/ui/model/register_window.h"

#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/target/target_services.h"
#include "debugger/ui/model/frame_ui.h"

namespace {

RegisterWindowState state;
RegisterWindowUi default_ui;
RegisterWindowUi* window_ui = &default_ui;

// Row n describes line n of `FormatRegisterLine`, so both must change together. In "     x:" the
// name is at column 5, the colon at 6 and the four digits at 7 to 10.
constexpr RegisterLayoutRow plain_layout[] = {
    {REG_A, 7, 8, 9, 10, "%+02hi"},      {REG_B, 7, 8, 9, 10, "%+02hi"},  {REG_CCR, 0, 0, 100, 100, nullptr},
    {REG_X, 5, 6, 7, 10, "%+04hi"},      {REG_Y, 5, 6, 7, 10, "%+04hi"},  {REG_S, 5, 6, 7, 10, "%+04hi"},
    {REG_PPAGE, 3, 8, 9, 10, "%+02hi"},  {REG_PC, 4, 6, 7, 10, "%+04hi"}, {0, 0, 0, 100, 100, nullptr},
};
// With an HCS12X program: its RAM, EEPROM and global page registers below PPAGE.
constexpr RegisterLayoutRow paged_layout[] = {
    {REG_A, 7, 8, 9, 10, "%+02hi"},      {REG_B, 7, 8, 9, 10, "%+02hi"},     {REG_CCR, 0, 0, 100, 100, nullptr},
    {REG_X, 5, 6, 7, 10, "%+04hi"},      {REG_Y, 5, 6, 7, 10, "%+04hi"},     {REG_S, 5, 6, 7, 10, "%+04hi"},
    {REG_PPAGE, 3, 8, 9, 10, "%+02hi"},  {REG_RPAGE, 3, 8, 9, 10, "%+02hi"}, {REG_EPAGE, 3, 8, 9, 10, "%+02hi"},
    {REG_GPAGE, 3, 8, 9, 10, "%+02hi"},  {REG_PC, 4, 6, 7, 10, "%+04hi"},    {0, 0, 0, 100, 100, nullptr},
};
// The table is chosen on each call: twelve rows with the page registers, nine without, as many as
// the text has lines.
std::span<const RegisterLayoutRow> layout()
{
    if (ChipPageRegisters())
        return paged_layout;
    return plain_layout;
}
constexpr int FLAG_FIRST = 3, FLAG_LAST = 10;

constexpr MenuRow menu[] = {{0, "Refresh", REG_REFRESH, 0}, {0, "Save", REG_SAVE, 0}, {0, "Print", REG_PRINT, 0}};

// The text without its colour marks.
std::string plain(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A colour mark takes two bytes, the 1 and the colour after it; dropping both makes
        // indexes count visible characters.
        if (text[i] == 1) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The character at a cell of the shown text ('\0' past its end).
char cell(int column, int row)
{
    int r = 0, c = 0;
    for (char ch : plain(state.text)) {
        if (ch == '\n') {
            ++r;
            c = 0;
            continue;
        }
        if (r == row && c == column)
            return ch;
        ++c;
    }
    return '\0';
}

bool running() { return Frame().windows.running; }

void repaint_now()
{
    PaintRegisterText(FormatRegisterLine(), false);
}

void toggle_flag(int column)
{
    if (column < FLAG_FIRST || column > FLAG_LAST) {
        Ui().Beep();
        return;
    }
    // Column 3 is bit 0x80 and column 10 is bit 0x01; column 5, the H, gives 0x80 >> 2 = 0x20.
    const uint32_t bit = 0x80u >> (column - FLAG_FIRST);
    uint32_t ccr = GetCachedRegister(REG_CCR);
    if (cell(column, 2) == '.')
        ccr |= bit;
    else
        ccr &= ~bit;
    SetRegisterChecked(REG_CCR, ccr & 0xFF);
    RefreshAfterRegisterWrite(0);
    repaint_now();
}

}  // namespace

std::string FormatRegisterLine()
{
    const RegisterCache& r = TheRegisterCache();
    char flags[9];
    const char* letters = "SXHINZVC";
    for (int i = 0; i < 8; ++i)
        flags[i] = (r.ccr & (0x80 >> i)) != 0 ? letters[i] : '.';
    flags[8] = '\0';
    // The last two lines share this one reading: pc shows its low 16 bits, ppc the whole value.
    const uint32_t paged = ReadPagedPC();
    std::string text;
    text += FormatToString("       a:%+02hi \n", {static_cast<int>(r.a)});
    text += FormatToString("       b:%+02hi \n", {static_cast<int>(r.b)});
    text += "cc:" + std::string(flags) + " \n";
    text += FormatToString("     x:%+04hi \n", {static_cast<int>(r.x)});
    text += FormatToString("     y:%+04hi \n", {static_cast<int>(r.y)});
    text += FormatToString("     s:%+04hi \n", {static_cast<int>(r.sp)});
    text += FormatToString("   ppage:%+02hl \n", {GetCachedRegister(REG_PPAGE) & 0xFF});
    if (ChipPageRegisters()) {
        text += FormatToString("   rpage:%+02hl \n", {GetCachedRegister(REG_RPAGE) & 0xFF});
        text += FormatToString("   epage:%+02hl \n", {GetCachedRegister(REG_EPAGE) & 0xFF});
        text += FormatToString("   gpage:%+02hl \n", {GetCachedRegister(REG_GPAGE) & 0xFF});
    }
    text += FormatToString("    pc:%+04hl \n", {paged & 0xFFFF});
    text += FormatToString(" ppc:%+06hl ", {paged});
    return text;
}

std::span<const RegisterLayoutRow> RegisterLayoutRows() { return layout(); }
std::span<const MenuRow> RegisterMenuRows() { return menu; }

RegisterWindowState& TheRegisterWindow() { return state; }

// Only the window handle survives; the character metrics fall back to 8 by 16 as well.
void ResetRegisterWindow()
{
    void* window = state.window;
    state = RegisterWindowState{};
    state.window = window;
}

// The object is not owned and must outlive its use here; null puts the do-nothing default back, so
// `window_ui` can be called without a test.
void SetRegisterWindowUi(RegisterWindowUi* ui) { window_ui = ui != nullptr ? ui : &default_ui; }

void PaintRegisterText(std::string_view text, bool force)
{
    if (!force && text == state.text)
        return;
    // The old text has to be taken before `state.text` is overwritten. Comparison is by position,
    // and characters beyond the old length stay unmarked; a forced paint marks nothing.
    const std::string before = plain(state.text);
    const std::string now = plain(text);
    state.changed.assign(now.size(), false);
    if (!force)
        for (size_t i = 0; i < now.size() && i < before.size(); ++i)
            state.changed[i] = now[i] != before[i];
    state.text = text;
    window_ui->RepaintRegisterWindow();
}

bool RegisterValueFromText(std::string_view text, uint32_t& value)
{
    if (text.empty())
        return false;
    // Symbols go first, so a name that could also be read as a number gives the symbol's value.
    if (getsymbolvalue(text, &value) != 0)
        return true;
    const std::string s(text);
    uint32_t v = 0;
    if (ParseUnsignedNumber(s.c_str(), s.size(), v, 1) != s.size())
        return false;
    value = v;
    return true;
}

void WriteRegisterValue(int code, uint32_t value) { SetRegisterChecked(code, value); }

void BeginRegisterEditAt(int x, int y)
{
    if (running()) {
        Ui().Beep();
        return;
    }
    // Metrics of zero or less count as 1, which avoids a division by zero. With 8 by 16 pixels the
    // point (75, 20) is column 9, row 1: the first digit of b.
    const int column = x / (state.charWidth > 0 ? state.charWidth : 1);
    const int row = y / (state.lineHeight > 0 ? state.lineHeight : 1);
    if (row >= 0 && static_cast<size_t>(row) < layout().size())
        BeginRegisterEdit(column, row);
}

void BeginRegisterEdit(int column, int row)
{
    if (row < 0 || static_cast<size_t>(row) >= layout().size()) {
        Ui().Beep();
        return;
    }
    const RegisterLayoutRow& r = layout()[static_cast<size_t>(row)];
    if (r.code == 0) {
        Ui().Beep();
        return;
    }
    // The open edit must end before `editPc` is overwritten below, as it compares the PC with its
    // own starting value.
    if (state.editing)
        EndRegisterEdit();
    state.editPc = ReadPagedPC();
    if (r.valueStart > 12) {
        toggle_flag(column);
        return;
    }
    if (column > r.valueEnd) {
        Ui().Beep();
        return;
    }
    if (column >= r.nameStart && column < r.nameEnd) {
        if (window_ui->RunRegisterUpdateDialog(r.code)) {
            RefreshAfterRegisterWrite(ReadPagedPC() != state.editPc ? 1 : 0);
            repaint_now();
        }
        return;
    }
    if (column < r.valueStart) {
        Ui().Beep();
        return;
    }
    state.editText = FormatToString(r.format, {static_cast<int>(GetCachedRegister(r.code) & 0xFFFF)});
    state.editing = true;
    // A click on column 8 of the x line gives 8 - 7 = 1, the second digit.
    state.digitIndex = column - r.valueStart;
    state.caretColumn = column;
    state.caretRow = row;
    window_ui->RepaintRegisterWindow();
}

// Each digit writes the register at once, so there is nothing to cancel later. With "1234" and
// digit index 1, an F makes "1F34", writes 0x1F34 and moves to index 2; after the last digit the
// caret wraps to the first.
void RegisterEditKey(char c)
{
    if (!state.editing) {
        Ui().Beep();
        return;
    }
    if (c == '\r' || c == '\n') {
        EndRegisterEdit();
        return;
    }
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) {
        Ui().Beep();
        return;
    }
    const RegisterLayoutRow& r = layout()[static_cast<size_t>(state.caretRow)];
    if (state.digitIndex >= 0 && static_cast<size_t>(state.digitIndex) < state.editText.size())
        state.editText[static_cast<size_t>(state.digitIndex)] = c;
    ++state.digitIndex;
    if (state.digitIndex > r.valueEnd - r.valueStart)
        state.digitIndex = 0;
    state.caretColumn = r.valueStart + state.digitIndex;
    uint32_t value = 0;
    ParseUnsignedNumber(state.editText.c_str(), state.editText.size(), value, 16);
    SetRegisterChecked(r.code, value);
    repaint_now();
}

void EndRegisterEdit()
{
    if (!state.editing)
        return;
    state.editing = false;
    RefreshAfterRegisterWrite(ReadPagedPC() != state.editPc ? 1 : 0);
    repaint_now();
    // `repaint_now` does nothing when the text is unchanged, so this call is what removes the
    // caret then.
    window_ui->RepaintRegisterWindow();
}

void RefreshRegisterPane()
{
    RefreshRegisters();
    // Ends the edit without `EndRegisterEdit`, because the forced paint below redraws everything
    // anyway.
    if (state.editing) {
        state.editing = false;
        RefreshAfterRegisterWrite(ReadPagedPC() != state.editPc ? 1 : 0);
    }
    PaintRegisterText(FormatRegisterLine(), true);
}

bool SaveRegisterText(const std::string& file) { return WriteUserFile(file, FormatRegisterLine() + "\n"); }

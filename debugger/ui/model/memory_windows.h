// The memory windows as display-free records: code windows (one
// instruction a line), data windows (units of 1, 2 or 4 bytes in binary,
// octal, decimal or hexadecimal, optionally with the bytes as ASCII) and
// the one real-time data window.
//
// A window's lines are built as marked text (the byte 1 and a colour code
// before the characters it colours; 9 is the window's text colour, 10 the
// "Memory" colour of a changed value, 11 the mnemonics' colour). Values are
// compared with the snapshot taken when the window last started afresh, so
// a changed value stays marked until the next restart. The window layer
// gives the character and line size and draws the lines; clicks, typed
// characters and arrow keys edit memory in place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/ui/model/menu_model.h"

constexpr int16_t MEMORY_CODE = 8;
constexpr int16_t MEMORY_DATA = 16;
constexpr int MEMORY_TYPE_CODE = 717;  // the type argument of OpenMemoryWindow
constexpr int MEMORY_TYPE_DATA = 729;
enum MemoryFormat { FORMAT_BINARY = 1, FORMAT_OCTAL = 2, FORMAT_DECIMAL = 3, FORMAT_HEX = 4 };
// The dialog help ids of the memory windows' dialogs: the new window
// ("Memory Window"), the data format and the address ("Data Window Address").
constexpr int NEW_MEMORY_WINDOW_HELP_ID = 4;
constexpr int DATA_WINDOW_FORMAT_HELP_ID = 5;
constexpr int MEMORY_ADDRESS_HELP_ID = 18;

constexpr char COLOUR_MARK = 1;
constexpr int COLOUR_NORMAL = 9;
constexpr int COLOUR_MEMORY = 10;
constexpr int COLOUR_MNEMONIC = 11;

struct MemoryWindowState {
    int restart = 0;
    int showAscii = 0;
    int realTime = 0;
    int16_t caretMode = 0;  // data: 1 ASCII column, 2 value columns; code: non-zero = on
    int16_t kind = MEMORY_DATA;
    int caretColumn = 0;
    int caretRow = 0;
    int caretIndex = 0;
    int valueWidth = 0;
    int charsPerUnit = 0;
    int clientWidth = 0, clientHeight = 0;  // pixels
    int unitSize = 2;
    int format = FORMAT_HEX;
    int hScroll = 0;
    int lineWidth = 0;
    int visibleColumns = 0;
    int lineCount = 0;
    int bytesPerLine = 8;
    int pendingUnit = 0;
    int digitsTyped = 0;
    uint32_t pendingBefore = 0;  // the pending unit's value before its first digit
    unsigned generation = 0;     // the program its name was last looked up in
    uint32_t pc = 0;
    uint32_t lineStart = 0, lineEnd = 0;
    uint32_t firstAddress = 0;
    uint32_t nextAddress = 0;
    uint32_t caretAddress = 0;
    // Data: one value per unit of the screen; code: lineCount + 1 addresses.
    std::vector<uint32_t> snapshot;
    bool hasSnapshot = false;
    std::vector<std::string> savedLines;  // the marked lines of the last full paint
    // The window layer's metrics (pixels) and the host's caption.
    int charWidth = 8;
    int lineHeight = 16;
    std::string title;
    void* window = nullptr;  // the window layer's widget
};

// The digits of one unit (without its trailing blank).
int UnitDigits(int unitSize, int format);
// charsPerUnit, valueWidth and lineWidth of a data window.
void ComputeMemoryWindowLayout(MemoryWindowState& w);
// lineCount, visibleColumns and lineWidth from the client size.
void MeasureMemoryWindow(MemoryWindowState& w);
// One unit as the window writes it, with its trailing blank.
std::string FormatUnitValue(uint32_t value, int unitSize, int format);

// Refills the kernel's read-ahead copy at the address with at most 512
// bytes, never past 0xFFFFFF.
void RefillMemoryReadWindow(uint32_t address, uint32_t size);

// The full paint without the drawing: reads the target, builds the marked
// lines into savedLines, takes or compares the snapshot, clears restart.
void BuildMemoryLines(MemoryWindowState& w);
// The line a window shows while the target runs and it has no saved lines.
constexpr std::string_view RUNNING_TEXT = "Can't Read Memory while running ";
// The text of a marked line without its marks.
std::string PlainMemoryLine(std::string_view marked);
// The head of a code line (code windows, the disassembly panes and the code
// dumps): the address (columns 0-5), a blank, six two-character byte cells
// (columns 7-18, blank past the instruction's length) and a blank, so that
// the instruction's text starts at CODE_TEXT_COLUMN even after the longest
// instruction.
constexpr int CODE_TEXT_COLUMN = 20;
std::string CodeLineHead(uint32_t address, int length);
// The address after an instruction of that length at the address (code
// windows, the disassembly panes): an address of the CPU's 64 KB wraps
// within them, as the program counter does (0xffff is followed by 0);
// a paged address within the 24 bits of paged addresses.
constexpr uint32_t CPU_ADDRESS_MASK = 0xFFFF;
uint32_t NextCodeAddress(uint32_t address, int length);

// The event at a code line's address (an address event, else a symbol
// event at that value): 0 none, 1 enabled, 2 disabled.
int MemoryLineEventState(uint32_t address);

// Scrolling. Vertical codes: 0 line up, 1 line down, 2 page up, 3 page
// down (others are ignored); false (after a beep) while the target runs.
enum ScrollCode { SCROLL_LINE_UP, SCROLL_LINE_DOWN, SCROLL_PAGE_UP, SCROLL_PAGE_DOWN, SCROLL_THUMB, SCROLL_TOP, SCROLL_BOTTOM };
bool ScrollMemoryWindow(MemoryWindowState& w, ScrollCode code);
void ScrollMemoryWindowHorizontally(MemoryWindowState& w, ScrollCode code, int position = 0);
int MaxMemoryHScroll(const MemoryWindowState& w);

// The child menu of a window: code ("KIVMEMCODE"), data ("KIVMEMDATA")
// or real-time ("KIVRTMEMDATA").
enum MemoryMenuCommand { MEM_ADDRESS = 361, MEM_FORMAT = 362, MEM_FILL = 363, MEM_DUMP = 364, MEM_SRECORDS = 367 };
// "Print" of the code and data windows (the real-time window has none).
constexpr int MEM_PRINT = 121;
std::span<const MenuRow> MemoryWindowMenuRows(const MemoryWindowState& w);
// The client area changed (pixels): measured again, started afresh.
void MemoryWindowResized(MemoryWindowState& w, int width, int height);

// The window layer's side of the memory windows.
class MemoryWindowsUi {
public:
    virtual ~MemoryWindowsUi() = default;
    // Makes the host and the pane; false when it cannot.
    virtual bool CreateMemoryWindow(MemoryWindowState&) { return true; }
    virtual void DestroyMemoryWindow(MemoryWindowState&) {}
    // Rebuild (with a full paint) and show the lines.
    virtual void RepaintMemoryWindow(MemoryWindowState&) {}
    virtual void SetMemoryWindowCaption(MemoryWindowState&) {}
};
void SetMemoryWindowsUi(MemoryWindowsUi* ui);

// The open windows, oldest first.
const std::vector<MemoryWindowState*>& MemoryWindows();
MemoryWindowState* OpenMemoryWindow(int type, int bytesPerLine, int showAscii, int unitSize, int format,
                                    uint32_t address, std::string_view title, int realTime);
// The window layer destroyed the window: the record goes.
void MemoryWindowDestroyed(MemoryWindowState& w);
void CloseAllMemoryWindows();
MemoryWindowState* RealTimeMemoryWindow();

// Repaint requests: with restart non-zero the windows start afresh (data
// windows are laid out again); with 0 changed values are marked.
void KivCodeMemUpdate(int restart);
void KivDataMemUpdate(int restart);
// An edit wrote target memory (a unit of a memory window, a variable's
// or an item's Update): every view that shows target memory shows it
// anew at once, the memory windows other than the one edited (which
// follows its own caret), the variable windows and browsers, the monitors
// and the register window.
void MemoryEdited(const MemoryWindowState* edited = nullptr);
void RefreshAllMemoryWindows(int restart);
void RefreshRealTimeMemoryWindow(int restart);

// The address of a typed text: a whole number as it stands, else the
// value of the expression, else a symbol's value; false when none fits.
bool MemoryAddressFromText(std::string_view text, uint32_t& address);
// The address dialog's reading of its field ("Data Window Address"): a
// symbol gives its value, a variable or function its address; otherwise
// the whole text must read as a number. False (the dialog beeps and stays)
// for anything else, an expression included.
bool MemoryAddressDialogValue(std::string_view text, uint32_t& address);
// The address of the text that opens a memory window (the new-window and
// real-time dialogs, "Show Data" on a selection, a window's name after a
// load): what the address dialog takes (a symbol's value, a variable's or
// function's address, a whole number), else, for a text that is no bare
// name, the value of the expression ("&table", "0x1000+16").
bool MemoryWindowAddressOfText(std::string_view text, uint32_t& address);
// The address dialog's choice: the window starts at the address; the
// caption becomes the kind's prefix and the text as typed. False (and no
// change) for a real-time window whose base the target layer refuses.
bool ChangeMemoryWindowAddress(MemoryWindowState& w, uint32_t address, std::string_view text);
// Another program is being loaded. A code or data window opened on a name
// ("data:squares") looks it up again when it next starts afresh (the load
// ends with that): it goes where the name now lies, or, when the program
// has no such name, stays where it is titled by its address.
void MemoryProgramChanged();
// The format dialog's choice: ASCII, unit and format; bytes per line follow.
void ChangeMemoryWindowFormat(MemoryWindowState& w, int showAscii, int unitSize, int format);

// The defaults of the memory dialogs (the last choices).
struct MemoryWindowDefaults {
    int type = MEMORY_TYPE_DATA;
    int showAscii = 1;
    int unitSize = 2;
    int format = FORMAT_HEX;
    uint32_t dataAddress = 0;
    uint32_t codeAddress = 0;
    std::string codeText = "0x0";
    std::string dataTitle = "data:0x0";
    std::string codeTitle = "code:0x0";
};
MemoryWindowDefaults& TheMemoryWindowDefaults();
void ResetMemoryWindows();
// Opens a window from the new-memory-window or data-window dialog's
// fields, at the address MemoryWindowAddressOfText reads; false (after
// "Can't evaluate " and the text) when the address text has none.
bool OpenMemoryWindowFromDialog(int type, std::string_view addressText);

// --- In-place editing ---------------------------------------------------
constexpr int MOD_SHIFT = 1, MOD_CTRL = 2;
enum ArrowKey { ARROW_LEFT = 37, ARROW_UP = 38, ARROW_RIGHT = 39, ARROW_DOWN = 40 };
// A double click or right press at the pixel point; `wHeld`: the W key is
// down (a watch instead of a breakpoint).
void MemoryWindowClick(MemoryWindowState& w, int x, int y, int modifiers, bool wHeld);
void PlaceDataCaret(MemoryWindowState& w, int column, int row);
void MemoryWindowChar(MemoryWindowState& w, char c);
void MemoryWindowArrowKey(MemoryWindowState& w, int key);
// A unit being typed is written once complete (its last digit, or all its
// digits, typed) or confirmed (Enter, an arrow key). Escape, a click
// elsewhere, a scroll or the focus going elsewhere discard it: the unit
// shows what memory holds again.
void CommitPendingUnit(MemoryWindowState& w);
void DiscardPendingUnit(MemoryWindowState& w);
void MemoryWindowEscape(MemoryWindowState& w);
void MemoryWindowFocusLost(MemoryWindowState& w);

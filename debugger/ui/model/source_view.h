// `SourceViewRecord`: the text view of source files, source browsers and
// the events list as a display-free record. It measures its text, lays
// itself out in a client area of the window's font metrics, scrolls, hands
// out its lines (with a capacity, never past a buffer) and turns each
// visible line into the coloured cells the window paints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SourceFileRecord;

// View kinds (bit 0x001: a source view).
constexpr int VIEW_SOURCE = 0x001;
constexpr int VIEW_MAIN_PANE = 0x101;
constexpr int VIEW_FRAME_BROWSER = 0x201;
constexpr int VIEW_EVENTS = 0x008;
constexpr int TAB_WIDTH = 4;
constexpr int ADDRESS_COLUMNS = 7;

struct SourceView {
    // The display text (markers kept); none while the view has no text.
    std::optional<std::string> text;
    std::vector<uint32_t> lineStarts;  // offset of each line's first byte
    // The text-buffer fields of views built with AppendBufferStrings.
    size_t capacity = 0, freeRoom = 0, used = 0;
    int leftColumn = 0;
    int width = 0;  // widest line in columns, plus 7 with the address column
    int visibleColumns = 0;
    int topLine = 0;
    int lineCount = 1;
    int visibleLines = 0;
    int clientHeight = 0, clientWidth = 0;
    bool layoutGuard = false;
    int kind = VIEW_SOURCE;
    int fileKind = 0;
    uint32_t textColour = 0;
    bool painted = false;
    int highlightLine = 0, highlightStart = 0, highlightEnd = 0;  // end 0: to the end of the line
    int currentLine = 0;
    int pcLine = 0;
    int addressColumn = 0;
    int widestLine = 0;
    int core = 0;
    std::string name;
    // The search match: line, first and end column (display columns).
    int searchLine = 0, searchStart = 0, searchEnd = 0;
    // The events list's row of the event clicked last (0: none).
    int selectedRow = 0;
    // The font metrics of the window (pixels) and its scroll bars.
    int lineHeight = 16, charWidth = 8;
    bool verticalBar = false, horizontalBar = false;
    int verticalMax = 0, horizontalMax = 0;
    // The window that shows the view (the window layer's).
    void* window = nullptr;
    bool isSource() const { return (kind & VIEW_SOURCE) != 0; }
};

// The global setting of the Show menu's "Address" item.
bool& ShowAddressesSetting();
// Show menu "Syntax Colouring".
bool& SyntaxColouringSetting();

// `SVM_TEXT_LOADED`: measures the text, puts the line near the top.
void TextLoaded(SourceView& view, int line);
void MeasureText(SourceView& view);
// Layout in a client area (pixels) with scroll bars of those sizes; true
// when a position was reduced (the window repaints).
bool LayoutSourceView(SourceView& view, int clientWidth, int clientHeight, int barHeight, int barWidth);
void CentreLine(SourceView& view, int line);
void SetTopLine(SourceView& view, int line);
void ShowLine(SourceView& view, int line);

enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom };
// True when the position changed.
bool ScrollView(SourceView& view, bool vertical, ScrollAction action, int position = 0);
// The navigation keys: Page Up/Down, End, Home, the arrows.
enum class ViewKey { PageUp, PageDown, End, Home, Up, Down, Left, Right };
bool ScrollByKey(SourceView& view, ViewKey key);
// `ToggleAddressColumn`.
void SetAddressColumn(SourceView& view, bool shown);

// The raw bytes of a line (1-based) without its line feed; empty past the end.
std::string_view LineBytes(const SourceView& view, int line);
// The copies of a line into a buffer of that capacity; each returns the
// bytes copied (no terminating zero), 0 for a line past the text.
// Markers and tabs kept:
size_t GetLine(const SourceView& view, int line, std::span<char> buffer);
// Tabs expanded to the tab width, markers kept:
size_t GetLineTabs(const SourceView& view, int line, std::span<char> buffer);
// Tabs expanded, markers left out:
size_t GetPlainLine(const SourceView& view, int line, std::span<char> buffer);
// The plain line as a string (tabs expanded, no markers or codes).
std::string PlainLine(const SourceView& view, int line);

// `AppendBufferStrings`: starts the buffer with `StartTextBuffer`, then
// appends; the capacity doubles until the texts fit.
void StartTextBuffer(SourceView& view, size_t capacity);
void AppendBufferStrings(SourceView& view, std::initializer_list<std::string_view> texts);

// What a painted row needs of the debugger.
enum class LineMark { Normal, NoCode, EventOn, EventOff };
struct PcMark {
    int line = 0;           // 0: no mark in this view
    int startColumn = 0;    // character columns of the line (a tab one, markers none)
    int endColumn = 0;      // 0: by statement index
    int statementIndex = 0;
};
struct PaintContext {
    std::function<LineMark(int line)> lineMark;
    // The line's code address and whether it is a live statement; none
    // without a statement node.
    std::function<std::optional<std::pair<uint32_t, bool>>(int line)> lineAddress;
    PcMark pc;
    bool syntaxColouring = true;
    // Colours (0x00BBGGRR).
    uint32_t background = 0xFFFFFF;
    uint32_t grey = 0x808080;
    uint32_t selectedText = 0xFFFFFF;
    uint32_t bkptOn = 0xFF, bkptOff = 0xFF00, source = 0xFF0000, search = 0xFF00;
    std::function<uint32_t(int index)> tableColour;
    // The events list: the cells of its selected row (`DrawEventLine`).
    std::function<std::vector<struct Cell>(int line)> selectedEventRow;
};
struct Cell {
    char ch = ' ';
    uint32_t fg = 0;
    uint32_t bg = 0xFFFFFF;
};
// The cells of a line from display column 0 (line number, blank, address
// column, text); the window draws those from the left column on.
std::vector<Cell> RowCells(const SourceView& view, int line, const PaintContext& context);
// The line number's columns of a line (its digits, right-aligned in the
// width of the view's last line number, and the blank), 0 in views that
// are no source views.
int NumberColumns(const SourceView& view, int line);

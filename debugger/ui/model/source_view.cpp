/*
 * Turns a text with embedded colour markers into measured, scrollable rows of coloured cells,
 * without drawing anything itself. MeasureText must run after each change of the text: it indexes
 * the line starts that LineBytes reads and sets the line count and width that layout and scrolling
 * work from. LayoutSourceView then turns client pixels into visible rows and columns and limits
 * the scroll position. The line readers and RowCells get their bytes through LineBytes, and
 * RowCells adds the number, address and marks. Lines count from 1, while topLine and leftColumn
 * count from 0.
 */
#include "debugger/ui/model/source_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "debugger/kernel/messages.h"
#include "debugger/ui/model/frame_state.h"

namespace {

// Bytes that take no column: the markers with their colour byte, the
// events list's colour switches, the list codes and carriage returns.
bool zero_width(unsigned char c) { return c == 0x0E || c == 0x0F || (c >= 0x13 && c <= 0x1A) || c == '\r'; }

// Divides by ten until one digit is left: 250 goes to 25, then 2, which makes 3. Zero gives 1.
int decimal_digits(int n)
{
    int d = 1;
    while (n >= 10)
        n /= 10, ++d;
    return d;
}

void index_lines(SourceView& view)
{
    view.lineStarts.clear();
    if (!view.text)
        return;
    const std::string& t = *view.text;
    view.lineStarts.push_back(0);
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n' && i + 1 < t.size())
            view.lineStarts.push_back(static_cast<uint32_t>(i + 1));
}

int max_top(const SourceView& v) { return std::max(0, v.lineCount - v.visibleLines); }
int max_left(const SourceView& v) { return std::max(0, v.width - v.visibleColumns); }

// Copies what fits into the buffer.
size_t put(std::span<char> buffer, size_t at, char c)
{
    if (at < buffer.size())
        buffer[at] = c;
    return at + 1;
}

}  // namespace

bool& ShowAddressesSetting() { return TheFrame().sourceAddressColumn; }
bool& SyntaxColouringSetting() { return TheFrame().syntaxColouring; }

void MeasureText(SourceView& view)
{
    // A view without the column takes it from the global setting at each measuring; a view that
    // shows it keeps it even when the setting is off.
    if (view.addressColumn == 0)
        view.addressColumn = ShowAddressesSetting() ? 1 : 0;
    index_lines(view);
    int lines = 0, widest = 0;
    if (view.text) {
        const std::string& t = *view.text;
        int column = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(t[i]);
            if (c == '\n') {
                ++lines;
                widest = std::max(widest, column);
                column = 0;
            } else if (c == 0x01 || c == 0x15) {
                ++i;  // the marker's colour, the item's kind letter
            } else if (c == '\t') {
                // A tab runs to the next multiple of TAB_WIDTH: from column 5 it adds 3 and
                // reaches 8.
                column += TAB_WIDTH - column % TAB_WIDTH;
            } else if (!zero_width(c)) {
                ++column;
            }
        }
    }
    // Must be set before NumberColumns is called below, which reads it. At least one line is kept,
    // even for an empty text.
    view.lineCount = std::max(1, lines);
    // Every line number takes the width of the last one.
    if (view.isSource() && lines > 0)
        widest += NumberColumns(view, lines);
    view.widestLine = widest;
    view.width = widest + (view.addressColumn != 0 ? ADDRESS_COLUMNS : 0);
}

void TextLoaded(SourceView& view, int line)
{
    MeasureText(view);
    view.topLine = line < 4 ? 0 : line - 3;
    // Lays out again with the stored client size, which also pulls the new top line back into
    // range. No room is taken for scroll bars here, as both sizes are 0.
    if (view.kind != VIEW_MAIN_PANE && view.clientWidth > 0)
        LayoutSourceView(view, view.clientWidth, view.clientHeight, 0, 0);
}

bool LayoutSourceView(SourceView& view, int clientWidth, int clientHeight, int barHeight, int barWidth)
{
    // A call that comes in while a layout is running returns at once and changes nothing.
    if (view.layoutGuard)
        return false;
    view.layoutGuard = true;
    bool reduced = false;
    view.verticalBar = view.horizontalBar = false;
    view.verticalMax = view.horizontalMax = 0;
    int lh = std::max(1, view.lineHeight), cw = std::max(1, view.charWidth);
    int w = clientWidth, h = clientHeight;
    if (view.text) {
        view.visibleLines = h / lh;
        view.visibleColumns = w / cw;
        bool lines_fit = view.lineCount <= view.visibleLines;
        bool columns_fit = view.width <= view.visibleColumns;
        if (lines_fit && columns_fit) {
            reduced = view.topLine != 0 || view.leftColumn != 0;
            view.topLine = view.leftColumn = 0;
        } else {
            if (!lines_fit) {
                view.verticalBar = true;
                w = std::max(0, w - barWidth);
                view.visibleColumns = w / cw;
            }
            // Each bar takes room from the other direction, so the check runs both ways. With 8 by
            // 16 pixel characters, 640 by 320 pixels show 80 columns and 20 rows; for 20 lines of
            // 100 columns a horizontal bar 16 high leaves 19 rows, so the vertical bar is needed
            // too.
            if (view.width > view.visibleColumns) {
                view.horizontalBar = true;
                h = std::max(0, h - barHeight);
                view.visibleLines = h / lh;
                if (view.lineCount > view.visibleLines && !view.verticalBar) {
                    view.verticalBar = true;
                    w = std::max(0, w - barWidth);
                    view.visibleColumns = w / cw;
                }
            }
            // The positions can be limited only now, when both bars are settled and the visible
            // counts are final.
            if (view.topLine > max_top(view))
                view.topLine = max_top(view), reduced = true;
            if (view.leftColumn > max_left(view))
                view.leftColumn = max_left(view), reduced = true;
            view.verticalMax = max_top(view);
            view.horizontalMax = max_left(view);
        }
    }
    // Stores the full size, bars included, so that TextLoaded can lay out from it again.
    view.clientWidth = clientWidth;
    view.clientHeight = clientHeight;
    view.layoutGuard = false;
    return reduced;
}

void CentreLine(SourceView& view, int line)
{
    // The line itself stays on the rows (line n is row n - 1 from the top),
    // in a view of one row too.
    int top = line - std::max(1, view.visibleLines / 2);
    if (top < 0 || view.lineCount <= view.visibleLines)
        top = 0;
    view.topLine = top;
}

void SetTopLine(SourceView& view, int line)
{
    // Of 100 lines with 40 visible, the top goes no further than 60. A text shorter than the view
    // makes the difference negative, which the next step turns into 0.
    int top = std::min(line, view.lineCount - view.visibleLines);
    view.topLine = std::max(0, top);
}

void ShowLine(SourceView& view, int line)
{
    if (line < view.topLine + 3 || line > view.topLine + view.visibleLines - 3)
        SetTopLine(view, line < 4 ? 0 : line - 3);
}

bool ScrollView(SourceView& view, bool vertical, ScrollAction action, int position)
{
    // A reference into the view, so the switch below changes the scroll position itself.
    int& pos = vertical ? view.topLine : view.leftColumn;
    int max = vertical ? max_top(view) : max_left(view);
    int page = std::max(1, vertical ? view.visibleLines : view.visibleColumns);
    int old = pos;
    switch (action) {
    case ScrollAction::LineUp: pos = std::max(0, pos - 1); break;
    case ScrollAction::LineDown: pos = std::min(max, pos + 1); break;
    case ScrollAction::PageUp: pos = std::max(0, pos - page); break;
    case ScrollAction::PageDown: pos = std::min(max, pos + page); break;
    case ScrollAction::Thumb: pos = std::clamp(position, 0, max); break;
    case ScrollAction::Top: pos = 0; break;
    case ScrollAction::Bottom: pos = max; break;
    }
    pos = std::max(0, pos);
    return pos != old;
}

bool ScrollByKey(SourceView& view, ViewKey key)
{
    switch (key) {
    case ViewKey::PageUp: return ScrollView(view, true, ScrollAction::PageUp);
    case ViewKey::PageDown: return ScrollView(view, true, ScrollAction::PageDown);
    case ViewKey::End: return ScrollView(view, true, ScrollAction::Bottom);
    case ViewKey::Home: return ScrollView(view, true, ScrollAction::Top);
    case ViewKey::Up: return ScrollView(view, true, ScrollAction::LineUp);
    case ViewKey::Down: return ScrollView(view, true, ScrollAction::LineDown);
    case ViewKey::Left: return ScrollView(view, false, ScrollAction::LineUp);
    case ViewKey::Right: return ScrollView(view, false, ScrollAction::LineDown);
    }
    return false;
}

void SetAddressColumn(SourceView& view, bool shown)
{
    view.addressColumn = shown ? 1 : 0;
    // Works from the widest line kept by MeasureText, so the text need not be measured again. The
    // bars and their ranges stay as they were until the next layout.
    view.width = view.widestLine + (shown ? ADDRESS_COLUMNS : 0);
    view.leftColumn = 0;
}

std::string_view LineBytes(const SourceView& view, int line)
{
    if (!view.text || line < 1 || static_cast<size_t>(line) > view.lineStarts.size())
        return {};
    const std::string& t = *view.text;
    size_t start = view.lineStarts[static_cast<size_t>(line - 1)];
    size_t end = t.find('\n', start);
    if (end == std::string::npos)
        end = t.size();
    // The result points into the view's text and is valid only until that text is changed or
    // replaced.
    return std::string_view(t).substr(start, end - start);
}

size_t GetLine(const SourceView& view, int line, std::span<char> buffer)
{
    std::string_view bytes = LineBytes(view, line);
    size_t n = std::min(bytes.size(), buffer.size());
    // An empty line or buffer may come with a null pointer, which memcpy must not get even for
    // zero bytes.
    if (n > 0)
        std::memcpy(buffer.data(), bytes.data(), n);
    return n;
}

size_t GetLineTabs(const SourceView& view, int line, std::span<char> buffer)
{
    std::string_view bytes = LineBytes(view, line);
    size_t at = 0;
    int column = 0;
    for (size_t i = 0; i < bytes.size() && at < buffer.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x01) {
            at = put(buffer, at, bytes[i]);
            if (i + 1 < bytes.size())
                at = put(buffer, at, bytes[++i]);
        } else if (c == '\t') {
            for (int k = TAB_WIDTH - column % TAB_WIDTH; k > 0; --k, ++column)
                at = put(buffer, at, ' ');
        } else {
            at = put(buffer, at, bytes[i]);
            if (!zero_width(c))
                ++column;
        }
    }
    // A tab near the end can count past the buffer: in a buffer of 10, a tab at column 8 counts to
    // 12, and 10 is returned.
    return std::min(at, buffer.size());
}

size_t GetPlainLine(const SourceView& view, int line, std::span<char> buffer)
{
    std::string_view bytes = LineBytes(view, line);
    size_t at = 0;
    int column = 0;
    for (size_t i = 0; i < bytes.size() && at < buffer.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x01) {
            ++i;
        } else if (c == 0x15) {
            ++i;  // the item's kind letter
        } else if (c == '\t') {
            for (int k = TAB_WIDTH - column % TAB_WIDTH; k > 0; --k, ++column)
                at = put(buffer, at, ' ');
        } else if (!zero_width(c)) {
            at = put(buffer, at, bytes[i]);
            ++column;
        }
    }
    return std::min(at, buffer.size());
}

std::string PlainLine(const SourceView& view, int line)
{
    std::string_view bytes = LineBytes(view, line);
    // A byte becomes at most TAB_WIDTH characters, so this room is enough for a line of tabs only
    // and nothing is cut off.
    std::string out(bytes.size() * TAB_WIDTH + 1, '\0');
    out.resize(GetPlainLine(view, line, out));
    return out;
}

void StartTextBuffer(SourceView& view, size_t capacity)
{
    view.text = std::string();
    view.text->reserve(capacity);
    view.capacity = capacity;
    // One byte of the capacity is held back and never counted as free; the growth in
    // AppendBufferStrings keeps to the same sum.
    view.freeRoom = capacity - 1;
    view.used = 0;
}

// Does nothing until the view has a text. The texts must not point into the view's own buffer,
// since growing may move it. New lines can be read only after MeasureText has indexed them.
void AppendBufferStrings(SourceView& view, std::initializer_list<std::string_view> texts)
{
    if (!view.text)
        return;
    size_t total = 0;
    for (std::string_view t : texts)
        total += t.size();
    if (total > view.freeRoom) {
        // Starts from at least 2, as doubling zero would never end. With capacity 16, 10 bytes
        // used and 20 to add, one doubling to 32 leaves 21 free, which is enough.
        size_t capacity = std::max<size_t>(view.capacity, 2);
        while (capacity - view.used - 1 < total)
            capacity *= 2;
        view.text->reserve(capacity);
        view.capacity = capacity;
        view.freeRoom = capacity - view.used - 1;
    }
    for (std::string_view t : texts)
        view.text->append(t);
    view.freeRoom -= total;
    view.used += total;
}

int NumberColumns(const SourceView& view, int line)
{
    return view.isSource() ? decimal_digits(std::max(line, view.lineCount)) + 1 : 0;
}

std::vector<Cell> RowCells(const SourceView& view, int line, const PaintContext& ctx)
{
    // The callback supplies the whole row, so none of the marks below apply to it.
    if (view.kind == VIEW_EVENTS && line == view.selectedRow && ctx.selectedEventRow)
        return ctx.selectedEventRow(line);
    std::vector<Cell> cells;
    std::string_view bytes = LineBytes(view, line);
    cells.reserve(bytes.size() + 16);
    const uint32_t text_colour = view.textColour;
    if (view.isSource()) {
        LineMark mark = ctx.lineMark ? ctx.lineMark(line) : LineMark::Normal;
        Cell number{' ', text_colour, ctx.background};
        if (mark == LineMark::NoCode)
            number.fg = ctx.grey;
        else if (mark == LineMark::EventOn || mark == LineMark::EventOff)
            number = {' ', ctx.selectedText, mark == LineMark::EventOn ? ctx.bkptOn : ctx.bkptOff};
        // Right-aligned in the width of the file's last line number.
        const std::string digits = std::to_string(line);
        const size_t width = static_cast<size_t>(NumberColumns(view, line) - 1);
        // The padding gets the mark's colours as well, so an event's background fills the full
        // number width.
        for (char d : std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits) {
            number.ch = d;
            cells.push_back(number);
        }
        cells.push_back({' ', text_colour, ctx.background});
        if (view.addressColumn != 0) {
            std::optional<std::pair<uint32_t, bool>> address =
                ctx.lineAddress ? ctx.lineAddress(line) : std::nullopt;
            char digits[16] = "       ";
            uint32_t colour = text_colour;
            if (address) {
                // Masking to 24 bits keeps the address at six digits, which with the blank fill
                // ADDRESS_COLUMNS exactly: 0x12345678 shows as "345678 ".
                std::snprintf(digits, sizeof digits, "%0*x ", 6, address->first & 0xFFFFFF);
                colour = address->second ? 0x008000 : 0x0000FF;
            }
            for (int k = 0; k < ADDRESS_COLUMNS; ++k)
                cells.push_back({digits[k], colour, ctx.background});
        }
    }
    // Highlight and search columns count from here, not from the start of the row.
    const size_t text_start = cells.size();
    // The program-counter statement, in character columns of the line.
    int pc_first = -1, pc_last = -1;
    if (ctx.pc.line == line && view.isSource()) {
        if (ctx.pc.endColumn != 0) {
            pc_first = ctx.pc.startColumn, pc_last = ctx.pc.endColumn;
        } else {
            pc_first = 0, pc_last = 1 << 30;
            // Finds the statement by counting semicolons. In "a;b;c;" index 1 starts after the
            // first one, at character 2, and ends with the second, at 3. With too few semicolons
            // the whole line stays marked.
            if (ctx.pc.statementIndex > 0) {
                int semis = 0, character = 0;
                int after_n = -1, through = -1;
                for (size_t i = 0; i < bytes.size(); ++i) {
                    if (bytes[i] == 0x01) {
                        ++i;
                        continue;
                    }
                    if (bytes[i] == ';') {
                        ++semis;
                        if (semis == ctx.pc.statementIndex)
                            after_n = character + 1;
                        if (semis == ctx.pc.statementIndex + 1)
                            through = character;
                    }
                    ++character;
                }
                if (after_n >= 0)
                    pc_first = after_n, pc_last = through >= 0 ? through : 1 << 30;
            }
        }
    }
    const bool highlighted = view.highlightLine == line && view.highlightLine != 0;
    uint32_t fg = text_colour;
    int column = 0, character = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        bool in_pc = character >= pc_first && character <= pc_last && pc_first >= 0;
        if (c == 0x01) {
            int index = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[++i]) : 1;
            if (index >= 19)
                index = 1;
            // Colour changes inside the program-counter statement or on the highlighted line are
            // passed over.
            if (ctx.syntaxColouring && !highlighted && !in_pc)
                fg = index == 1 ? text_colour : ctx.tableColour ? ctx.tableColour(index) : text_colour;
            continue;
        }
        if (c == 0x0E || c == 0x0F) {
            if (view.kind == VIEW_EVENTS)
                fg = c == 0x0E ? ctx.bkptOff : ctx.bkptOn;
            continue;
        }
        if (c >= 0x13 && c <= 0x1A) {
            if (c == 0x15)
                ++i;
            continue;
        }
        if (c == '\r')
            continue;
        Cell cell{static_cast<char>(c), fg, ctx.background};
        if (in_pc) {
            cell.fg = ctx.selectedText;
            cell.bg = ctx.source;
        }
        int span = c == '\t' ? TAB_WIDTH - column % TAB_WIDTH : 1;
        if (c == '\t')
            cell.ch = ' ';
        // A tab fills several cells but counts as one character, which is why column and character
        // are kept apart.
        for (int k = 0; k < span; ++k, ++column)
            cells.push_back(cell);
        ++character;
    }
    // The highlighted line and the search match, in display columns of the text.
    auto paint = [&](int from, int to, uint32_t f, uint32_t b) {
        for (int col = std::max(0, from); col < to && text_start + static_cast<size_t>(col) < cells.size(); ++col) {
            cells[text_start + static_cast<size_t>(col)].fg = f;
            cells[text_start + static_cast<size_t>(col)].bg = b;
        }
    };
    // Painted after the text, so it covers the program-counter colours. The search match comes
    // last and changes only the background, leaving the text colour readable from what was set
    // before.
    if (highlighted)
        paint(view.highlightStart, view.highlightEnd > 0 ? view.highlightEnd : 1 << 30, 0xFFFFFF, 0x000000);
    if (view.searchLine == line && view.searchLine != 0)
        for (int col = view.searchStart; col < view.searchEnd; ++col)
            if (text_start + static_cast<size_t>(col) < cells.size())
                cells[text_start + static_cast<size_t>(col)].bg = ctx.search;
    return cells;
}

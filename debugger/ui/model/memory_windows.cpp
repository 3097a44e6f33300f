#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/variables_browser_windows.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/disassembler.h"
#include "debugger/ui/model/disassembly_window.h"
#include "debugger/ui/model/frame_ui.h"

namespace {

MemoryWindowsUi default_ui;
MemoryWindowsUi* windows_ui = &default_ui;
std::vector<std::unique_ptr<MemoryWindowState>> windows;
std::vector<MemoryWindowState*> window_list;
MemoryWindowDefaults defaults;

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;

// Digits of a unit by unit size (1, 2, 4) and format (binary .. hex).
constexpr int unit_digits[3][4] = {{8, 3, 3, 2}, {16, 6, 5, 4}, {32, 12, 12, 8}};
constexpr int format_radix[4] = {2, 8, 10, 16};

int size_row(int unitSize) { return unitSize == 1 ? 0 : unitSize == 2 ? 1 : 2; }
int format_column(int format) { return std::clamp(format, 1, 4) - 1; }
uint32_t unit_mask(int unitSize) { return unitSize == 1 ? 0xFF : unitSize == 2 ? 0xFFFF : 0xFFFFFFFF; }

// A data-refresh tick reads the target though it is marked running.
bool target_running() { return Frame().windows.running && !DataRefreshing(); }

void mark(std::string& line, int colour)
{
    line += COLOUR_MARK;
    line += static_cast<char>(colour);
}

// Plain digits of the value in the format's radix, zero-padded to the width.
std::string radix_digits(uint32_t value, int radix, int width)
{
    std::string out;
    do {
        out += "0123456789abcdef"[value % static_cast<uint32_t>(radix)];
        value /= static_cast<uint32_t>(radix);
    } while (value != 0);
    while (static_cast<int>(out.size()) < width)
        out += '0';
    std::reverse(out.begin(), out.end());
    return out;
}

uint32_t read_unit(uint32_t address, int unitSize)
{
    switch (unitSize) {
    case 1: return ReadTargetByte(address);
    case 2: return ReadTargetWordUnsigned(address);
    default: return ReadTargetLong(address);
    }
}

void write_unit(uint32_t address, int unitSize, uint32_t value)
{
    switch (unitSize) {
    case 1: WriteTargetByte(address, static_cast<uint8_t>(value)); break;
    case 2: WriteTargetWordUnsigned(address, static_cast<uint16_t>(value)); break;
    default: WriteTargetLong(address, value); break;
    }
}

char ascii_cell(uint8_t b)
{
    const char c = static_cast<char>(b & 0x7F);
    return (c < 32 || c == 127) ? '.' : c;
}

int instruction_length(uint32_t address, std::string* text = nullptr)
{
    std::string t;
    const int n = DisassembleInstruction(address & ADDRESS_MASK, DISASM_TEXT, t);
    if (text != nullptr)
        *text = t;
    return n < 0 ? 1 : std::max(n, 1);
}

int marked_width(const std::string& line) { return static_cast<int>(line.size()); }

void build_data_lines(MemoryWindowState& w, bool restart)
{
    const int units = w.bytesPerLine / w.unitSize;
    const size_t size = static_cast<size_t>(w.lineCount) * static_cast<size_t>(units);
    if (restart || w.snapshot.size() != size)
        w.snapshot.assign(size, 0);
    const int digits = UnitDigits(w.unitSize, w.format);
    const MemoryReadWindow& window = TheMemoryReadWindow();
    for (int row = 0; row < w.lineCount; ++row) {
        const uint32_t address = (w.firstAddress + static_cast<uint32_t>(row * w.bytesPerLine)) & ADDRESS_MASK;
        if (!IsInMemoryReadWindow(window.valid, address, 8)) {
            const uint32_t wanted = static_cast<uint32_t>((w.lineCount - row + 1) * w.bytesPerLine);
            RefillMemoryReadWindow(address, std::min<uint32_t>(wanted, MEMORY_WINDOW_FILL));
        }
        std::string line = radix_digits(address, 16, 6) + " ";
        for (int k = 0; k < units; ++k) {
            const size_t index = static_cast<size_t>(row * units + k);
            const uint32_t at = (address + static_cast<uint32_t>(k * w.unitSize)) & ADDRESS_MASK;
            uint32_t value = read_unit(at, w.unitSize);
            bool changed = false;
            if (w.digitsTyped != 0 && static_cast<size_t>(w.pendingUnit) == index)
                value = w.snapshot[index];  // the digits typed so far, not yet written
            else if (restart)
                w.snapshot[index] = value;
            else
                changed = w.snapshot[index] != value;
            if (changed)
                mark(line, COLOUR_MEMORY);
            line += FormatUnitValue(value, w.unitSize, w.format).substr(0, static_cast<size_t>(digits));
            if (changed)
                mark(line, COLOUR_NORMAL);
            line += ' ';
        }
        if (w.showAscii != 0)
            for (int b = 0; b < w.bytesPerLine; ++b)
                line += ascii_cell(ReadTargetByte((address + static_cast<uint32_t>(b)) & ADDRESS_MASK));
        w.savedLines.push_back(std::move(line));
    }
}

void build_code_lines(MemoryWindowState& w)
{
    w.snapshot.assign(static_cast<size_t>(w.lineCount) + 1, 0);
    uint32_t address = w.firstAddress & ADDRESS_MASK;
    w.lineWidth = 0;
    for (int row = 0; row < w.lineCount; ++row) {
        address &= ADDRESS_MASK;
        std::string text;
        const int length = instruction_length(address, &text);
        std::string line = CodeLineHead(address, length);
        mark(line, COLOUR_MNEMONIC);
        const size_t blank = text.find(' ');
        if (blank == std::string::npos) {
            line += text;
            mark(line, COLOUR_NORMAL);
        } else {
            line += text.substr(0, blank);
            mark(line, COLOUR_NORMAL);
            line += text.substr(blank);
        }
        w.lineWidth = std::max(w.lineWidth, marked_width(line));
        w.snapshot[static_cast<size_t>(row)] = address;
        address = NextCodeAddress(address, length);
        w.snapshot[static_cast<size_t>(row) + 1] = address;
        w.savedLines.push_back(std::move(line));
    }
    w.nextAddress = address & ADDRESS_MASK;
}

void rebuild_and_show(MemoryWindowState& w)
{
    // While the target runs only the real-time window reads it; the others
    // keep the lines of their last paint.
    if (target_running() && w.realTime == 0)
        MeasureMemoryWindow(w);
    else
        BuildMemoryLines(w);
    windows_ui->RepaintMemoryWindow(w);
}

// A name as the address dialog takes it: an identifier, or one qualified
// by its file ("main.c:counter") or function ("f():n").
bool is_name(std::string_view text)
{
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (text.empty() || !letter(text[0]) || text.back() == ')')
        return false;
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '(' || c == ')' || c == '$';
    });
}

// Counts the programs loaded: a window opened on a name looks the name up
// again at its first restart after another program came.
unsigned program_generation = 0;

// The name a window was opened on (its title after "code:" or "data:"),
// or none for a number, an extension's own title or the real-time window.
std::optional<std::string> window_name(const MemoryWindowState& w)
{
    if (w.realTime != 0 || (w.title.rfind("code:", 0) != 0 && w.title.rfind("data:", 0) != 0))
        return std::nullopt;
    const std::string text = w.title.substr(5);
    uint32_t number = 0;
    if (text.empty() || ParseUnsignedNumber(text.c_str(), text.size(), number, 1) == text.size())
        return std::nullopt;
    return text;
}

// After a load: the window goes where its name now lies, or, when the new
// program has no such name, keeps its address and names that instead.
void follow_name(MemoryWindowState& w)
{
    w.generation = program_generation;
    const std::optional<std::string> name = window_name(w);
    if (!name)
        return;
    uint32_t address = 0;
    if (MemoryWindowAddressOfText(*name, address)) {
        w.firstAddress = address & ADDRESS_MASK;
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", w.firstAddress);
    w.title = w.title.substr(0, 5) + text;
    windows_ui->SetMemoryWindowCaption(w);
}

// Paints as the update operations do: at once with restart 0, afresh otherwise.
void update_window(MemoryWindowState& w, int restart)
{
    if (restart != 0 && w.generation != program_generation)
        follow_name(w);
    if (restart != 0) {
        if (w.kind == MEMORY_DATA)
            ComputeMemoryWindowLayout(w);
        w.restart = 1;
    } else {
        w.restart = 0;
    }
    rebuild_and_show(w);
}

void notify_memory_changed() { Ext().NotifyUpdateFunctions(2); }

}  // namespace

int UnitDigits(int unitSize, int format) { return unit_digits[size_row(unitSize)][format_column(format)]; }

void ComputeMemoryWindowLayout(MemoryWindowState& w)
{
    if (w.kind != MEMORY_DATA)
        return;
    w.charsPerUnit = UnitDigits(w.unitSize, w.format) + 1;
    w.valueWidth = (w.bytesPerLine / w.unitSize) * w.charsPerUnit;
    w.lineWidth = w.showAscii != 0 ? w.valueWidth + w.bytesPerLine + 8 : w.valueWidth + 7;
}

void MeasureMemoryWindow(MemoryWindowState& w)
{
    ComputeMemoryWindowLayout(w);
    const int lh = std::max(w.lineHeight, 1);
    w.lineCount = std::max(1, (w.clientHeight + lh - 1) / lh);
    w.visibleColumns = w.clientWidth / std::max(w.charWidth, 1);
    if (w.lineWidth <= w.visibleColumns)
        w.hScroll = 0;
    w.hScroll = std::min(w.hScroll, MaxMemoryHScroll(w));
}

int MaxMemoryHScroll(const MemoryWindowState& w) { return std::max(0, w.lineWidth - w.visibleColumns); }

std::string FormatUnitValue(uint32_t value, int unitSize, int format)
{
    const int digits = UnitDigits(unitSize, format);
    value &= unit_mask(unitSize);
    if (format == FORMAT_DECIMAL && unitSize == 4 && static_cast<int32_t>(value) < 0)
        return "-" + radix_digits(0u - value, 10, digits - 1) + " ";
    return radix_digits(value, format_radix[format_column(format)], digits) + " ";
}

void RefillMemoryReadWindow(uint32_t address, uint32_t size)
{
    // The kernel's filler stops at 0xFFFFFF and reads in one block.
    FillMemoryReadWindow(address & ADDRESS_MASK, std::min(size, MEMORY_WINDOW_FILL));
}

void BuildMemoryLines(MemoryWindowState& w)
{
    MeasureMemoryWindow(w);
    if (w.kind == MEMORY_DATA) {
        w.nextAddress = (w.firstAddress + static_cast<uint32_t>(w.lineCount * w.bytesPerLine)) & ADDRESS_MASK;
    } else {
        w.pc = ReadPagedPC();
        w.lineStart = w.lineEnd = 0;
        if (RunFlags().sourcePositionMissing == 0) {
            const DebugNode* at = FindLineNodeAtAddress(w.pc);
            const DebugNode* next = FindNextLineNode(w.pc, true);
            w.lineStart = at != nullptr ? at->address : w.pc;
            w.lineEnd = next != nullptr ? next->address : w.pc;
        }
    }
    w.savedLines.clear();
    const bool restart = w.restart != 0 || !w.hasSnapshot;
    InvalidateMemoryReadWindow();
    if (w.kind == MEMORY_DATA)
        build_data_lines(w, restart);
    else
        build_code_lines(w);
    w.hasSnapshot = true;
    w.restart = 0;
    if (w.hScroll > MaxMemoryHScroll(w))
        w.hScroll = MaxMemoryHScroll(w);
}

std::string PlainMemoryLine(std::string_view marked)
{
    std::string out;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] == COLOUR_MARK) {
            ++i;
            continue;
        }
        out += marked[i];
    }
    return out;
}

uint32_t NextCodeAddress(uint32_t address, int length)
{
    address &= ADDRESS_MASK;
    const uint32_t next = address + static_cast<uint32_t>(length);
    return address <= CPU_ADDRESS_MASK ? next & CPU_ADDRESS_MASK : next & ADDRESS_MASK;
}

std::string CodeLineHead(uint32_t address, int length)
{
    std::string line = radix_digits(address & ADDRESS_MASK, 16, 6) + " ";
    for (int b = 0; b < 6; ++b)
        line += b < length ? radix_digits(ReadTargetByte(NextCodeAddress(address, b)), 16, 2) : std::string("  ");
    return line + " ";
}

int MemoryLineEventState(uint32_t address)
{
    for (char kind : {'a', 's'})
        for (const EventRecord& e : Events())
            if (e.kind == kind && (e.key & ADDRESS_MASK) == (address & ADDRESS_MASK))
                return e.enabled != 0 ? 1 : 2;
    return 0;
}

bool ScrollMemoryWindow(MemoryWindowState& w, ScrollCode code)
{
    if (target_running()) {
        Ui().Beep();
        return false;
    }
    DiscardPendingUnit(w);
    w.caretMode = 0;
    if (w.kind == MEMORY_CODE) {
        if (code == SCROLL_LINE_UP || code == SCROLL_PAGE_UP) {
            if (code == SCROLL_LINE_UP && w.firstAddress == 0)
                return true;
            uint32_t step = 8;
            for (uint32_t k = 1; k <= 7; ++k) {
                if (code == SCROLL_LINE_UP && k == w.firstAddress) {
                    step = k;
                    break;
                }
                std::string text;
                if (DisassembleInstruction((w.firstAddress - k) & ADDRESS_MASK, DISASM_TEXT, text) == static_cast<int>(k)) {
                    step = k;
                    break;
                }
            }
            w.firstAddress = (w.firstAddress - step) & ADDRESS_MASK;
        } else if (code == SCROLL_LINE_DOWN || code == SCROLL_PAGE_DOWN) {
            w.firstAddress = NextCodeAddress(w.firstAddress, instruction_length(w.firstAddress));
        } else {
            return true;
        }
    } else {
        const uint32_t page = static_cast<uint32_t>(w.clientHeight / std::max(w.lineHeight, 1)) * 8u;
        switch (code) {
        case SCROLL_LINE_UP: w.firstAddress -= 8; break;
        case SCROLL_LINE_DOWN: w.firstAddress += 8; break;
        case SCROLL_PAGE_UP: w.firstAddress -= page; break;
        case SCROLL_PAGE_DOWN: w.firstAddress += page; break;
        default: return true;
        }
        w.firstAddress &= ADDRESS_MASK;
        w.restart = 1;
    }
    rebuild_and_show(w);
    return true;
}

void ScrollMemoryWindowHorizontally(MemoryWindowState& w, ScrollCode code, int position)
{
    w.caretMode = 0;
    const int max = MaxMemoryHScroll(w);
    const int page = w.clientWidth / std::max(w.charWidth, 1);
    switch (code) {
    case SCROLL_LINE_UP: w.hScroll = std::max(0, w.hScroll - 1); break;
    case SCROLL_LINE_DOWN:
        if (w.hScroll < max)
            ++w.hScroll;
        break;
    case SCROLL_PAGE_UP: w.hScroll = std::max(0, w.hScroll - page); break;
    case SCROLL_PAGE_DOWN: w.hScroll = std::min(max, w.hScroll + page); break;
    case SCROLL_THUMB: w.hScroll = std::clamp(position, 0, max); break;
    case SCROLL_TOP: w.hScroll = 0; break;
    case SCROLL_BOTTOM: w.hScroll = max; break;
    }
    windows_ui->RepaintMemoryWindow(w);
}

namespace {
constexpr MenuRow code_menu[] = {{0, "Address", MEM_ADDRESS, 0}, {0, "Dump", MEM_DUMP, 0}, {0, "Print", MEM_PRINT, 0}};
constexpr MenuRow data_menu[] = {{0, "Address", MEM_ADDRESS, 0}, {0, "Format", MEM_FORMAT, 0}, {0, "Dump", MEM_DUMP, 0},
                                 {0, "Fill", MEM_FILL, 0},       {0, "S-Records", MEM_SRECORDS, 0},
                                 {0, "Print", MEM_PRINT, 0}};
constexpr MenuRow real_time_menu[] = {{0, "Address", MEM_ADDRESS, 0}, {0, "Format", MEM_FORMAT, 0}};
}  // namespace

std::span<const MenuRow> MemoryWindowMenuRows(const MemoryWindowState& w)
{
    if (w.kind == MEMORY_CODE)
        return code_menu;
    return w.realTime != 0 ? std::span<const MenuRow>(real_time_menu) : std::span<const MenuRow>(data_menu);
}

void MemoryWindowResized(MemoryWindowState& w, int width, int height)
{
    w.clientWidth = width;
    w.clientHeight = height;
    w.restart = 1;
    if (!target_running() || w.realTime != 0)
        BuildMemoryLines(w);
    else
        MeasureMemoryWindow(w);
    windows_ui->RepaintMemoryWindow(w);
}

void SetMemoryWindowsUi(MemoryWindowsUi* ui) { windows_ui = ui != nullptr ? ui : &default_ui; }

const std::vector<MemoryWindowState*>& MemoryWindows() { return window_list; }

MemoryWindowState* OpenMemoryWindow(int type, int bytesPerLine, int showAscii, int unitSize, int format,
                                    uint32_t address, std::string_view title, int realTime)
{
    auto w = std::make_unique<MemoryWindowState>();
    w->kind = type == MEMORY_TYPE_CODE ? MEMORY_CODE : MEMORY_DATA;
    w->firstAddress = address & ADDRESS_MASK;
    w->title = title;
    if (w->kind == MEMORY_DATA) {
        w->unitSize = (unitSize == 1 || unitSize == 4) ? unitSize : 2;
        w->format = std::clamp(format, 1, 4);
        w->bytesPerLine = bytesPerLine == 4 ? 4 : 8;
        w->showAscii = showAscii != 0 ? 1 : 0;
        w->realTime = realTime != 0 ? 1 : 0;
    }
    w->restart = 1;
    w->generation = program_generation;
    ComputeMemoryWindowLayout(*w);
    MemoryWindowState* raw = w.get();
    windows.push_back(std::move(w));
    window_list.push_back(raw);
    if (!windows_ui->CreateMemoryWindow(*raw)) {
        MemoryWindowDestroyed(*raw);
        return nullptr;
    }
    rebuild_and_show(*raw);
    return raw;
}

void MemoryWindowDestroyed(MemoryWindowState& w)
{
    window_list.erase(std::remove(window_list.begin(), window_list.end(), &w), window_list.end());
    windows.erase(std::remove_if(windows.begin(), windows.end(), [&](const auto& p) { return p.get() == &w; }),
                  windows.end());
}

void CloseAllMemoryWindows()
{
    while (!window_list.empty()) {
        MemoryWindowState* w = window_list.back();
        windows_ui->DestroyMemoryWindow(*w);
        if (!window_list.empty() && window_list.back() == w)
            MemoryWindowDestroyed(*w);
    }
}

MemoryWindowState* RealTimeMemoryWindow()
{
    for (MemoryWindowState* w : window_list)
        if (w->realTime != 0)
            return w;
    return nullptr;
}

void KivCodeMemUpdate(int restart)
{
    for (MemoryWindowState* w : std::vector<MemoryWindowState*>(window_list))
        if (w->kind == MEMORY_CODE && !(target_running()))
            update_window(*w, restart);
}

void KivDataMemUpdate(int restart)
{
    for (MemoryWindowState* w : std::vector<MemoryWindowState*>(window_list))
        if (w->kind == MEMORY_DATA && (!target_running() || w->realTime != 0))
            update_window(*w, restart);
}

void MemoryEdited(const MemoryWindowState* edited)
{
    for (MemoryWindowState* w : std::vector<MemoryWindowState*>(window_list))
        if (w != edited && (!target_running() || (w->kind == MEMORY_DATA && w->realTime != 0)))
            update_window(*w, 0);
    RebuildDisassemblyLines();
    UpdateValueViews();
    notify_memory_changed();
}

void RefreshAllMemoryWindows(int restart)
{
    notify_memory_changed();
    KivCodeMemUpdate(restart);
    KivDataMemUpdate(restart);
}

void RefreshRealTimeMemoryWindow(int restart)
{
    if (MemoryWindowState* w = RealTimeMemoryWindow())
        update_window(*w, restart);
}

bool MemoryAddressFromText(std::string_view text, uint32_t& address)
{
    if (text.empty())
        return false;
    const std::string s(text);
    uint32_t number = 0;
    if (ParseUnsignedNumber(s.c_str(), s.size(), number, 1) == s.size()) {
        address = number;  // a plain number is the address as typed
        return true;
    }
    int isFloat = 0, integer = 0;
    double real = 0;
    if (Expression(1, s.c_str(), &isFloat, &integer, &real) == 0 && isFloat == 0) {
        address = static_cast<uint32_t>(integer);
        return true;
    }
    return getsymbolvalue(s, &address) != 0;
}

bool MemoryAddressDialogValue(std::string_view text, uint32_t& address)
{
    if (text.empty())
        return false;
    if (getsymbolvalue(text, &address) != 0)
        return true;
    const std::string s(text);
    // A variable or function names where it lies, never what it holds.
    if (is_name(text)) {
        if (const FunctionRecord* f = FindFunctionByName(s, nullptr); f != nullptr && f->startNode != nullptr) {
            address = f->startNode->address;
            return true;
        }
        const std::string where = "&" + s;
        int isFloat = 0, integer = 0;
        double real = 0;
        if (Expression(1, where.c_str(), &isFloat, &integer, &real) == 0 && isFloat == 0) {
            address = static_cast<uint32_t>(integer);
            return true;
        }
    }
    uint32_t number = 0;
    if (ParseUnsignedNumber(s.c_str(), s.size(), number, 1) != s.size())
        return false;
    address = number;
    return true;
}

bool MemoryWindowAddressOfText(std::string_view text, uint32_t& address)
{
    // A text that looks like a name and names nothing is refused rather
    // than read as an expression, which would give what a name holds.
    return MemoryAddressDialogValue(text, address) || (!is_name(text) && MemoryAddressFromText(text, address));
}

bool ChangeMemoryWindowAddress(MemoryWindowState& w, uint32_t address, std::string_view text)
{
    w.restart = 1;
    w.firstAddress = address & ADDRESS_MASK;
    const char* prefix = w.realTime != 0 ? "Real Time Mem:" : w.kind == MEMORY_CODE ? "code:" : "data:";
    w.title = std::string(prefix) + std::string(text);
    windows_ui->SetMemoryWindowCaption(w);
    rebuild_and_show(w);
    return true;
}

void ChangeMemoryWindowFormat(MemoryWindowState& w, int showAscii, int unitSize, int format)
{
    if (w.kind != MEMORY_DATA)
        return;
    w.showAscii = showAscii != 0 ? 1 : 0;
    w.unitSize = (unitSize == 1 || unitSize == 4) ? unitSize : 2;
    w.format = std::clamp(format, 1, 4);
    w.bytesPerLine = w.format == FORMAT_BINARY ? 4 : 8;
    w.caretMode = 0;
    w.digitsTyped = 0;
    w.restart = 1;
    ComputeMemoryWindowLayout(w);
    rebuild_and_show(w);
}

void MemoryProgramChanged() { ++program_generation; }

MemoryWindowDefaults& TheMemoryWindowDefaults() { return defaults; }

void ResetMemoryWindows()
{
    CloseAllMemoryWindows();
    defaults = MemoryWindowDefaults{};
}

bool OpenMemoryWindowFromDialog(int type, std::string_view addressText)
{
    uint32_t address = 0;
    if (!MemoryWindowAddressOfText(addressText, address)) {
        PrintError({"Can't evaluate ", addressText});
        return false;
    }
    defaults.type = type;
    if (type == MEMORY_TYPE_CODE) {
        defaults.codeAddress = address;
        defaults.codeText = "code:" + std::string(addressText);
        defaults.codeTitle = defaults.codeText;
        return OpenMemoryWindow(MEMORY_TYPE_CODE, 8, 0, 1, FORMAT_HEX, address, defaults.codeTitle, 0) != nullptr;
    }
    defaults.dataAddress = address;
    defaults.dataTitle = "data:" + std::string(addressText);
    return OpenMemoryWindow(MEMORY_TYPE_DATA, defaults.format == FORMAT_BINARY ? 4 : 8, defaults.showAscii,
                            defaults.unitSize, defaults.format, address, defaults.dataTitle, 0) != nullptr;
}

// --- In-place editing ------------------------------------------------------

namespace {

bool is_separator(const MemoryWindowState& w, int column)
{
    return w.charsPerUnit > 0 && (column - 6) % w.charsPerUnit == 0;
}

bool digit_fits(int format, char c)
{
    switch (format) {
    case FORMAT_BINARY: return c == '0' || c == '1';
    case FORMAT_OCTAL: return c >= '0' && c <= '7';
    case FORMAT_DECIMAL: return c >= '0' && c <= '9';
    default: return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
}

int nibble_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void place_code_caret(MemoryWindowState& w, int column, int row)
{
    w.caretMode = 1;
    w.caretColumn = column;
    w.caretRow = row;
    w.caretIndex = column - 7;
    w.caretAddress = (w.snapshot[static_cast<size_t>(row)] + static_cast<uint32_t>((column - 7) / 2)) & ADDRESS_MASK;
}

// The word of a code line's text at the column (letters, digits, "_", "$", ".").
std::string word_at(const std::string& line, int column)
{
    auto in_word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '.';
    };
    if (column < 0 || column >= static_cast<int>(line.size()) || !in_word(line[static_cast<size_t>(column)]))
        return {};
    size_t b = static_cast<size_t>(column), e = b;
    while (b > CODE_TEXT_COLUMN && in_word(line[b - 1]))
        --b;
    while (e < line.size() && in_word(line[e]))
        ++e;
    return line.substr(b, e - b);
}

void code_hex_key(MemoryWindowState& w, char c)
{
    const int nibble = nibble_value(c);
    if (nibble < 0) {
        Ui().Beep();
        return;
    }
    const uint8_t old = ReadTargetByte(w.caretAddress);
    const bool high = (w.caretIndex % 2) == 0;
    const uint8_t value = high ? static_cast<uint8_t>((old & 0x0F) | (nibble << 4))
                               : static_cast<uint8_t>((old & 0xF0) | nibble);
    WriteTargetByte(w.caretAddress, value);
    w.caretMode = 0;
    update_window(w, 1);
    MemoryEdited(&w);
    if (high) {
        w.caretMode = 1;
        ++w.caretIndex;
        ++w.caretColumn;
    } else {
        const uint32_t next = (w.caretAddress + 1) & ADDRESS_MASK;
        for (int row = 0; row < w.lineCount && static_cast<size_t>(row) + 1 < w.snapshot.size(); ++row) {
            const uint32_t from = w.snapshot[static_cast<size_t>(row)], to = w.snapshot[static_cast<size_t>(row) + 1];
            if (next >= from && next < to) {
                w.caretMode = 1;
                w.caretRow = row;
                w.caretAddress = next;
                w.caretIndex = static_cast<int>(2 * (next - from));
                w.caretColumn = w.caretIndex + 7;
                break;
            }
        }
    }
    windows_ui->RepaintMemoryWindow(w);
}

void data_digit_key(MemoryWindowState& w, char c)
{
    ++w.digitsTyped;
    const int digits = UnitDigits(w.unitSize, w.format);
    const int unit = (w.caretIndex - 1) / w.charsPerUnit + static_cast<int>((w.caretAddress - w.firstAddress) & ADDRESS_MASK) / w.unitSize;
    if (unit < 0 || static_cast<size_t>(unit) >= w.snapshot.size()) {
        w.caretMode = 0;
        w.digitsTyped = 0;
        return;
    }
    uint32_t& value = w.snapshot[static_cast<size_t>(unit)];
    // The unit as it was before its first digit: what Escape gives back.
    if (w.digitsTyped == 1)
        w.pendingBefore = value;
    const int radix = format_radix[format_column(w.format)];
    std::string text = radix_digits(value & unit_mask(w.unitSize), radix, digits);
    const int position = (w.caretIndex - 1) % w.charsPerUnit;
    text[static_cast<size_t>(position)] = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    uint32_t parsed = 0;
    ParseUnsignedNumber(text.c_str(), text.size(), parsed, radix);
    value = parsed & unit_mask(w.unitSize);
    w.pendingUnit = unit;
    // Written once complete: all its digits typed, or its last one.
    bool written = false;
    if (w.digitsTyped >= digits || position == digits - 1) {
        write_unit((w.firstAddress + static_cast<uint32_t>(unit * w.unitSize)) & ADDRESS_MASK, w.unitSize, value);
        written = true;
        w.digitsTyped = 0;
    }
    ++w.caretColumn;
    ++w.caretIndex;
    if (w.caretIndex >= w.valueWidth) {
        w.caretColumn = 7;
        w.caretIndex = 1;
        w.caretAddress = (w.caretAddress + static_cast<uint32_t>(w.bytesPerLine)) & ADDRESS_MASK;
        ++w.caretRow;
        if (w.caretRow >= w.lineCount)
            w.caretMode = 0;
    } else if (is_separator(w, w.caretColumn)) {
        ++w.caretColumn;
        ++w.caretIndex;
    }
    if (written)
        MemoryEdited(&w);
    rebuild_and_show(w);
}

void data_ascii_key(MemoryWindowState& w, char c)
{
    const uint32_t at = (w.caretAddress + static_cast<uint32_t>(w.caretIndex)) & ADDRESS_MASK;
    WriteTargetByte(at, static_cast<uint8_t>(c));
    const uint32_t offset = (at - w.firstAddress) & ADDRESS_MASK;
    const size_t unit = offset / static_cast<uint32_t>(w.unitSize);
    if (unit < w.snapshot.size()) {
        const int shift = 8 * (w.unitSize - 1 - static_cast<int>(offset % static_cast<uint32_t>(w.unitSize)));
        uint32_t& value = w.snapshot[unit];
        value = (value & ~(0xFFu << shift)) | (static_cast<uint32_t>(static_cast<uint8_t>(c)) << shift);
    }
    ++w.caretIndex;
    ++w.caretColumn;
    if (w.caretIndex >= w.bytesPerLine) {
        w.caretIndex = 0;
        w.caretColumn = w.valueWidth + 7;
        w.caretAddress = (w.caretAddress + static_cast<uint32_t>(w.bytesPerLine)) & ADDRESS_MASK;
        ++w.caretRow;
        if (w.caretRow >= w.lineCount)
            w.caretMode = 0;
    }
    MemoryEdited(&w);
    rebuild_and_show(w);
}

}  // namespace

void PlaceDataCaret(MemoryWindowState& w, int column, int row)
{
    w.caretMode = 0;
    if (column - 7 < w.valueWidth) {
        if (column < 7 || is_separator(w, column))
            return;
        w.caretMode = 2;
        w.caretIndex = column - 6;
    } else if (w.showAscii != 0 && column - w.valueWidth - 7 < w.bytesPerLine) {
        w.caretMode = 1;
        w.caretIndex = column - w.valueWidth - 7;
    } else {
        return;
    }
    w.caretColumn = column;
    w.caretRow = row;
    w.caretAddress = (w.firstAddress + static_cast<uint32_t>(row * w.bytesPerLine)) & ADDRESS_MASK;
}

void MemoryWindowClick(MemoryWindowState& w, int x, int y, int modifiers, bool wHeld)
{
    (void)modifiers;
    if (target_running() && w.realTime == 0) {
        Ui().Beep();
        return;
    }
    DiscardPendingUnit(w);
    const int column = x / std::max(w.charWidth, 1) + w.hScroll;
    const int row = y / std::max(w.lineHeight, 1);
    if (row < 0 || row >= w.lineCount)
        return;
    if (w.kind == MEMORY_CODE) {
        if (static_cast<size_t>(row) + 1 >= w.snapshot.size())
            return;
        const uint32_t address = w.snapshot[static_cast<size_t>(row)];
        if (column < 6) {
            const std::string command =
                (wHeld ? "watch @" : "break @") + FormatToString("0x%hl", {static_cast<unsigned>(address)});
            docmd(command.c_str(), 1);
            RefreshAllMemoryWindows(0);
        } else if (column >= CODE_TEXT_COLUMN) {
            const std::string word = word_at(PlainMemoryLine(w.savedLines[static_cast<size_t>(row)]), column);
            if (!word.empty())
                Frame().LeftStatus(word);
        } else if (column >= 7 && column <= 16) {
            place_code_caret(w, column, row);
        } else {
            w.caretMode = 0;
        }
    } else if (column > 6) {
        PlaceDataCaret(w, column, row);
    }
    windows_ui->RepaintMemoryWindow(w);
}

void MemoryWindowChar(MemoryWindowState& w, char c)
{
    if (c == '\r' || c == '\n') {
        if (w.kind == MEMORY_DATA)
            CommitPendingUnit(w);
        w.caretMode = 0;
        windows_ui->RepaintMemoryWindow(w);
        return;
    }
    if (w.kind == MEMORY_CODE) {
        if (w.caretMode == 0)
            Ui().Beep();
        else
            code_hex_key(w, c);
        return;
    }
    if (w.caretMode == 2) {
        if (digit_fits(w.format, c))
            data_digit_key(w, c);
    } else if (w.caretMode == 1) {
        data_ascii_key(w, c);
    } else {
        Ui().Beep();
    }
}

void CommitPendingUnit(MemoryWindowState& w)
{
    if (w.digitsTyped == 0 || w.kind != MEMORY_DATA)
        return;
    if (static_cast<size_t>(w.pendingUnit) < w.snapshot.size())
        write_unit((w.firstAddress + static_cast<uint32_t>(w.pendingUnit * w.unitSize)) & ADDRESS_MASK, w.unitSize,
                   w.snapshot[static_cast<size_t>(w.pendingUnit)]);
    w.digitsTyped = 0;
    MemoryEdited(&w);
}

void MemoryWindowArrowKey(MemoryWindowState& w, int key)
{
    if (w.kind != MEMORY_DATA || w.caretMode == 0)
        return;
    CommitPendingUnit(w);
    int column = w.caretColumn, row = w.caretRow;
    const bool values = w.caretMode == 2;
    auto refuse = [&]() { Ui().Beep(); };
    switch (key) {
    case ARROW_UP:
        if (row - 1 < 0)
            return refuse();
        --row;
        break;
    case ARROW_DOWN:
        if (row + 1 >= w.lineCount)
            return refuse();
        ++row;
        break;
    case ARROW_LEFT:
        --column;
        if (values) {
            if (column == 6) {
                if (row - 1 < 0)
                    return refuse();
                column = w.valueWidth + 5;
                --row;
            } else if (is_separator(w, column)) {
                --column;
            }
        } else if (column == w.valueWidth + 6) {
            if (row - 1 < 0)
                return refuse();
            column += w.bytesPerLine;
            --row;
        }
        break;
    case ARROW_RIGHT:
        ++column;
        if (values) {
            if (column == w.valueWidth + 6) {
                if (row + 1 >= w.lineCount)
                    return refuse();
                column = 7;
                ++row;
            } else if (is_separator(w, column)) {
                ++column;
            }
        } else if (column == w.valueWidth + 7 + w.bytesPerLine) {
            if (row + 1 >= w.lineCount)
                return refuse();
            column = w.valueWidth + 7;
            ++row;
        }
        break;
    default: return;
    }
    PlaceDataCaret(w, column, row);
    rebuild_and_show(w);
}

void DiscardPendingUnit(MemoryWindowState& w)
{
    if (w.digitsTyped == 0 || w.kind != MEMORY_DATA)
        return;
    w.digitsTyped = 0;
    if (static_cast<size_t>(w.pendingUnit) >= w.snapshot.size())
        return;
    w.snapshot[static_cast<size_t>(w.pendingUnit)] = w.pendingBefore;
    rebuild_and_show(w);
}

void MemoryWindowEscape(MemoryWindowState& w)
{
    DiscardPendingUnit(w);
    w.caretMode = 0;
    windows_ui->RepaintMemoryWindow(w);
}

void MemoryWindowFocusLost(MemoryWindowState& w)
{
    DiscardPendingUnit(w);
    w.caretMode = 0;
    windows_ui->RepaintMemoryWindow(w);
}

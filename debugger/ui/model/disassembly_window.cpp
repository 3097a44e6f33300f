#include "debugger/ui/model/disassembly_window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "platform/output_file.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/disassembler.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/selection_popups.h"

namespace {

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;
constexpr uint32_t TWO_CORE_PROGRAM = 0x01;

DisassemblyWindowUi default_ui;
DisassemblyWindowUi* window_ui = &default_ui;
std::unique_ptr<DisassemblyView> panes[2];
constexpr MenuRow dump_menu[] = {{0, "Dump", DISASSEMBLY_DUMP, 0}};

bool target_running() { return Frame().windows.running; }

const char* hex_digits = "0123456789abcdef";

void append_hex(std::string& out, uint32_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex_digits[(value >> shift) & 0xF];
}

// The instruction's text and its length (1 for an unknown opcode).
int decode(uint32_t address, std::string& text)
{
    const int n = DisassembleInstruction(address & ADDRESS_MASK, DISASM_TEXT, text);
    return std::max(n < 0 ? -n : n, 1);
}

bool is_word_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '.';
}

const EventRecord* event_at(uint32_t address)
{
    for (char kind : {'a', 's'})
        for (const EventRecord& e : Events())
            if (e.kind == kind && (e.key & ADDRESS_MASK) == (address & ADDRESS_MASK))
                return &e;
    return nullptr;
}

// The C line that brackets the address: [start, next).
bool bracketing_line(uint32_t address, uint32_t& start, uint32_t& next)
{
    const DebugNode* at = FindLineNodeAtAddress(address);
    const DebugNode* after = FindNextLineNode(address, false);
    if (at == nullptr || after == nullptr)
        return false;
    start = at->address;
    next = after->address;
    return true;
}

}  // namespace

std::string DisassemblyLineText(uint32_t address, int* length)
{
    address &= ADDRESS_MASK;
    std::string text;
    const int n = decode(address, text);
    std::string line = CodeLineHead(address, n);
    line += COLOUR_MARK;
    line += static_cast<char>(COLOUR_MNEMONIC);
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        line += text;
        line += COLOUR_MARK;
        line += static_cast<char>(COLOUR_MEMORY);
    } else {
        line.append(text, 0, blank + 1);
        line += COLOUR_MARK;
        line += static_cast<char>(COLOUR_MEMORY);
        line.append(text, blank + 1);
    }
    line += ' ';
    if (length != nullptr)
        *length = n;
    return line;
}

std::string PlainDisassemblyLine(std::string_view marked) { return PlainMemoryLine(marked); }

int DisassemblyLinesFor(const DisassemblyView& v)
{
    const int lh = std::max(v.lineHeight, 1);
    return std::max(1, (v.clientHeight + lh - 1) / lh);
}

void FillDisassemblyView(DisassemblyView& v, uint32_t address, bool keepFirst)
{
    address &= ADDRESS_MASK;
    v.lineCount = DisassemblyLinesFor(v);
    v.lineAddresses.clear();
    v.lines.clear();
    uint32_t start = 0, next = 0;
    if (keepFirst) {
        v.firstAddress = address;
    } else if (IsSourceBoundary(ReadCorePC(v.core)) && bracketing_line(address, start, next)) {
        v.firstAddress = v.lineStart = start & ADDRESS_MASK;
        v.lineEnd = next & ADDRESS_MASK;
    } else {
        v.firstAddress = v.lineStart = v.lineEnd = address;
    }
    // One read-ahead for the screenful, never more than the kernel's read
    // window takes at once (a tall pane reads the rest as it goes).
    // The CPU's own addresses end at 0xffff, where the lines wrap to 0.
    uint32_t wanted = std::min(static_cast<uint32_t>(v.lineCount) * DISASSEMBLY_LINE_BYTES, MEMORY_WINDOW_FILL);
    if (v.firstAddress <= CPU_ADDRESS_MASK)
        wanted = std::min(wanted, CPU_ADDRESS_MASK + 1 - v.firstAddress);
    RefillMemoryReadWindow(v.firstAddress, wanted);
    uint32_t at = v.firstAddress;
    for (int row = 0; row < v.lineCount; ++row) {
        int length = 1;
        v.lineAddresses.push_back(at);
        v.lines.push_back(DisassemblyLineText(at, &length));
        at = NextCodeAddress(at, length);
    }
    v.lastAddress = v.lineAddresses.back();
    // The copy served these lines only: word and long writes do not update
    // it, so later readers go to the target.
    InvalidateMemoryReadWindow();
}

bool IsDisassemblyViewFull(const DisassemblyView& v) { return v.lineCount >= DisassemblyLinesFor(v); }

bool IsAddressInDisassemblyView(const DisassemblyView& v, uint32_t address)
{
    if (address < v.firstAddress || address >= v.lastAddress)
        return false;
    if (!IsSourceBoundary(address))
        return true;
    uint32_t start = 0, next = 0;
    if (!bracketing_line(address, start, next))
        return true;
    if (start < v.firstAddress || next >= v.lastAddress)
        return false;
    if (v.lineAddresses.empty())
        return true;
    return std::find(v.lineAddresses.begin(), v.lineAddresses.end(), address) != v.lineAddresses.end();
}

void FollowDisassemblyPC(DisassemblyView& v)
{
    const uint32_t pc = ReadCorePC(v.core) & ADDRESS_MASK;
    if (!v.lines.empty() && IsAddressInDisassemblyView(v, pc) && IsDisassemblyViewFull(v)) {
        uint32_t start = 0, next = 0;
        if (IsSourceBoundary(pc) && bracketing_line(pc, start, next)) {
            v.lineStart = start & ADDRESS_MASK;
            v.lineEnd = next & ADDRESS_MASK;
        } else {
            v.lineStart = v.lineEnd = pc;
        }
        return;
    }
    FillDisassemblyView(v, pc, false);
}

void DisassemblyViewResized(DisassemblyView& v, int width, int height)
{
    v.clientWidth = width;
    v.clientHeight = height;
    const int visible = DisassemblyLinesFor(v);
    if (visible < v.lineCount && static_cast<size_t>(visible) <= v.lineAddresses.size())
        v.lastAddress = v.lineAddresses[static_cast<size_t>(visible) - 1];
    if (!target_running() && !IsDisassemblyViewFull(v))
        FillDisassemblyView(v, v.firstAddress, true);
}

bool ScrollDisassemblyView(DisassemblyView& v, ScrollCode code)
{
    if (target_running()) {
        Ui().Beep();
        return false;
    }
    if (code == SCROLL_LINE_UP || code == SCROLL_PAGE_UP) {
        if (v.firstAddress == 0)
            return true;
        uint32_t step = 8;
        for (uint32_t k = 1; k <= 7; ++k) {
            std::string text;
            if (k == v.firstAddress ||
                DisassembleInstruction((v.firstAddress - k) & ADDRESS_MASK, DISASM_TEXT, text) == static_cast<int>(k)) {
                step = k;
                break;
            }
        }
        FillDisassemblyView(v, (v.firstAddress - step) & ADDRESS_MASK, true);
    } else if (code == SCROLL_LINE_DOWN || code == SCROLL_PAGE_DOWN) {
        uint32_t to = 0;
        if (v.lineAddresses.size() >= 2) {
            to = v.lineAddresses[1];
        } else {
            std::string text;
            to = NextCodeAddress(v.firstAddress, decode(v.firstAddress, text));
        }
        FillDisassemblyView(v, to, true);
    } else {
        return true;
    }
    window_ui->RepaintDisassemblyView(v);
    return true;
}

const char* DisassemblyKeyText(char key)
{
    switch (key) {
    case 'G': return "tgo";
    case 'g': return "go";
    case 'I':
    case 'i':
    case 'S':
    case 's': return "istep";
    case 'A':
    case 'a':
    case 'B':
    case 'b':
    case 'R':
    case 'r':
    case 'W':
    case 'w': return "";
    default: return nullptr;
    }
}

void DisassemblyKeyCommand(char key)
{
    const char* text = DisassemblyKeyText(key);
    if (text == nullptr)
        Ui().Beep();
    else if (*text != '\0')
        docmd(text, 1);
}

std::string DisassemblyWordAt(std::string_view marked, size_t column)
{
    std::string plain = PlainMemoryLine(marked);
    if (column >= plain.size() || !is_word_char(plain[column]))
        return {};
    size_t first = column, last = column;
    while (first > 0 && is_word_char(plain[first - 1]))
        --first;
    while (last + 1 < plain.size() && is_word_char(plain[last + 1]))
        ++last;
    return plain.substr(first, last - first + 1);
}

DisassemblyClickResult DisassemblyClickAction(const DisassemblyView& v, int x, int y, DisassemblyClick click,
                                              int modifiers, bool wHeld)
{
    DisassemblyClickResult r;
    if (x < 0 || y < 0)
        return r;
    const size_t column = static_cast<size_t>(x / std::max(v.charWidth, 1));
    const size_t row = static_cast<size_t>(y / std::max(v.lineHeight, 1));
    if (row >= v.lines.size() || row >= v.lineAddresses.size())
        return r;
    if (column <= 5) {
        const uint32_t address = v.lineAddresses[row];
        if (event_at(address) != nullptr) {
            if (click != DisassemblyClick::Right)
                return r;
            const bool shift = (modifiers & MOD_SHIFT) != 0, ctrl = (modifiers & MOD_CTRL) != 0;
            if (!shift && !ctrl) {
                r.outcome = DisassemblyOutcome::BreakpointPopup;
                return r;
            }
            r.outcome = DisassemblyOutcome::EventCommand;
            r.popupCommand = shift && ctrl ? BKPT_EDIT : ctrl ? BKPT_DELETE : BKPT_ON_OFF;
            return r;
        }
        r.outcome = DisassemblyOutcome::Command;
        r.text = std::string(wHeld ? "watch @" : "break @") + FormatToString("0x%hl", {static_cast<unsigned>(address)});
        return r;
    }
    if (column < DISASSEMBLY_TEXT_COLUMN)
        return r;
    r.text = DisassemblyWordAt(v.lines[row], column);
    if (!r.text.empty()) {
        r.outcome = DisassemblyOutcome::Word;
        // The mnemonic is the word that starts the instruction text.
        const std::string plain = PlainMemoryLine(v.lines[row]);
        size_t start = column;
        while (start > 0 && is_word_char(plain[start - 1]))
            --start;
        r.mnemonic = start == DISASSEMBLY_TEXT_COLUMN;
    }
    return r;
}

DisassemblyClickResult DisassemblyClickCommand(const DisassemblyView& v, int x, int y, DisassemblyClick click,
                                               int modifiers, bool wHeld)
{
    DisassemblyClickResult r = DisassemblyClickAction(v, x, y, click, modifiers, wHeld);
    PopupSelection& s = ThePopupSelection();
    switch (r.outcome) {
    case DisassemblyOutcome::Command:
        s.event = nullptr;
        docmd(r.text.c_str(), 1);
        RepaintDisassemblyMarkers();
        break;
    case DisassemblyOutcome::BreakpointPopup:
    case DisassemblyOutcome::EventCommand: {
        const size_t row = static_cast<size_t>(y / std::max(v.lineHeight, 1));
        s.event = event_at(v.lineAddresses[row]);
        if (r.outcome == DisassemblyOutcome::EventCommand) {
            RunBreakpointPopupCommand(r.popupCommand);
            RepaintDisassemblyMarkers();
        }
        break;
    }
    case DisassemblyOutcome::Word: SelectPopupText(r.text); break;
    case DisassemblyOutcome::Nothing: break;
    }
    return r;
}

bool DumpDisassembly(const std::string& path, uint32_t from, uint32_t to)
{
    if (target_running())
        return true;
    if (RefuseSpecialFile(path) || RefuseOverwritingInput(path, path, "file"))
        return false;
    // Through a temporary: a file that cannot be written whole keeps what it held.
    std::FILE* f = Frame().MayWriteFile(path) ? create_output_file(path) : nullptr;
    if (f == nullptr) {
        PrintError({"Can't write ", path});
        return false;
    }
    Ui().SetCursorShape(CursorShape::Busy);
    from &= ADDRESS_MASK;
    to &= ADDRESS_MASK;
    // 64-bit so that a range up to 0xFFFFFF ends instead of wrapping.
    for (uint64_t at = from; at <= to;) {
        std::string text;
        const int length = decode(static_cast<uint32_t>(at), text);
        std::string line;
        append_hex(line, static_cast<uint32_t>(at), 6);
        line += "  ";
        line += CodeLineHead(static_cast<uint32_t>(at), length).substr(7);
        line += text;
        line += '\n';
        std::fputs(line.c_str(), f);
        at += static_cast<uint64_t>(length);
    }
    const bool ok = commit_output_file(f);
    Ui().SetCursorShape(CursorShape::Arrow);
    if (!ok)
        PrintError({"Can't write ", path});
    return ok;
}

void SetDisassemblyWindowUi(DisassemblyWindowUi* ui) { window_ui = ui != nullptr ? ui : &default_ui; }

int DisassemblyPaneCount() { return (TwoCoreFlags() & TWO_CORE_PROGRAM) != 0 ? 2 : 1; }

DisassemblyView* CreateDisassemblyView(int core)
{
    const size_t slot = core == 1 ? 1 : 0;
    if (panes[slot] && panes[slot]->window != nullptr)
        window_ui->DisassemblyViewGone(*panes[slot]);
    panes[slot] = std::make_unique<DisassemblyView>();
    panes[slot]->core = static_cast<int>(slot);
    if (DisassemblyPaneCount() == 2)
        panes[slot]->firstAddress = ReadCorePC(static_cast<int>(slot)) & ADDRESS_MASK;
    return panes[slot].get();
}

DisassemblyView* DisassemblyPane(int core) { return panes[core == 1 ? 1 : 0].get(); }

void DestroyDisassemblyViews()
{
    for (auto& pane : panes)
        if (pane) {
            if (pane->window != nullptr)
                window_ui->DisassemblyViewGone(*pane);
            pane.reset();
        }
}

void DisassemblyPaneDestroyed(DisassemblyView& v)
{
    for (auto& pane : panes)
        if (pane.get() == &v)
            pane.reset();
}

void CreateDisassemblyPanes()
{
    if (!panes[0])
        return;  // the window is closed
    const int count = DisassemblyPaneCount();
    for (int core = 0; core < 2; ++core) {
        if (core < count) {
            CreateDisassemblyView(core);
        } else if (panes[core]) {
            if (panes[core]->window != nullptr)
                window_ui->DisassemblyViewGone(*panes[core]);
            panes[core].reset();
        }
    }
    window_ui->DisassemblyPanesCreated();
    RefreshDisassemblyWindow();
}

void RefreshDisassemblyWindow()
{
    if (window_ui->DisassemblyHostMinimised() || target_running())
        return;
    for (auto& pane : panes)
        if (pane) {
            FollowDisassemblyPC(*pane);
            window_ui->RepaintDisassemblyView(*pane);
        }
}

void RebuildDisassemblyLines()
{
    if (target_running())
        return;
    for (auto& pane : panes)
        if (pane && !pane->lines.empty()) {
            FillDisassemblyView(*pane, pane->firstAddress, true);
            window_ui->RepaintDisassemblyView(*pane);
        }
}

void RepaintDisassemblyMarkers()
{
    for (auto& pane : panes)
        if (pane)
            window_ui->RepaintDisassemblyMarkers(*pane);
}

std::span<const MenuRow> DisassemblyMenuRows() { return dump_menu; }

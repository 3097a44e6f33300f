/*
 * Builds the marked texts of the file, function and symbol lists from the program's tables, hands
 * them to the window layer as list windows, and carries out clicks on the links in them. A click
 * enters at `OpenBrowserSelection`, which goes by the link's kind letter and opens a source or
 * another list, selects a variable, or switches a function on or off. The text itself carries what
 * a later click needs: function names and file headings are read back out of the links. The plain
 * lists for saving and printing walk the same tables without markup.
 */
#include "debugger/ui/model/list_browsers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/model/source_panes.h"

namespace {

ListBrowsersUi default_ui;
// Borrowed, not owned, so an object set here must outlive its use. The default object's
// `OpenListWindow` just returns true: without a window layer the open functions report success and
// show nothing.
ListBrowsersUi* list_ui = &default_ui;

// Adds two bytes to the text, so whatever counts bytes in a marked line, such as the fixed width
// of the activation switch, must count both.
void colour(std::string& out, int code)
{
    out += '\x01';
    out += static_cast<char>(code);
}

void link(std::string& out, char kind, std::string_view text)
{
    out += LINK_START;
    out += kind;
    out += text;
    out += LINK_END;
}

std::string hex(uint32_t value)
{
    // A 32-bit value has at most 8 hex digits, so 16 bytes hold them and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(value));
    return digits;
}

bool listed_file(const SourceFileRecord& f) { return (f.flags & FILE_DUPLICATE) == 0; }

// A C function of the lists: named, not a "." record, with its first line.
bool listed_function(const FunctionRecord& f)
{
    return !f.name.empty() && f.name[0] != '.' && f.startNode != nullptr;
}

std::string text_of(const std::string* p) { return p != nullptr ? *p : std::string(); }

// Reads `startNode` without a check; the record must have passed `listed_function` first.
std::string entry_address(const FunctionRecord& f) { return "0x" + hex(f.startNode->address); }

// The functions of the file in list order.
std::vector<const FunctionRecord*> functions_of(const SourceFileRecord& file)
{
    std::vector<const FunctionRecord*> out;
    // The chain is followed to its end, and records that point to another file are passed over
    // rather than ending the walk.
    for (const FunctionRecord* f = file.functions; f != nullptr; f = f->next)
        if (f->file == &file && listed_function(*f))
            out.push_back(f);
    return out;
}

// The files of the function lists: all (duplicates too), or the first of
// exactly that name.
std::vector<const SourceFileRecord*> function_files(std::string_view name)
{
    std::vector<const SourceFileRecord*> out;
    // An empty name collects every record. With a name the walk stops at the first match, so a
    // later record of the same name is not listed. A name that matches nothing gives an empty
    // vector, and the list text is then empty too.
    for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next) {
        if (name.empty()) {
            out.push_back(f);
        } else if (f->name == name) {
            out.push_back(f);
            break;
        }
    }
    return out;
}

// The source file of the module that holds the value in the section.
void append_module(std::string& out, const DebuggerSymbol& s)
{
    const std::vector<ModuleSectionMarker*>& markers = Tables().sectionMarkers;
    // Sections count from 1 and 0 means an absolute symbol, hence the `- 1u` below. A section
    // beyond the table adds nothing to the line.
    if (s.section == 0 || s.section > markers.size())
        return;
    const ModuleSectionMarker* found = nullptr;
    // Keeps the last marker that starts at or below the value, which relies on the chain being in
    // ascending `physical` order. With markers at 0x1000 and 0x2000, the value 0x1800 belongs to
    // the first one; a value below 0x1000 finds none.
    for (const ModuleSectionMarker* m = markers[s.section - 1u]; m != nullptr && m->physical <= s.value; m = m->next)
        found = m;
    if (found == nullptr || found->module == nullptr)
        return;
    if (found->module->sourceFile != nullptr) {
        out += " in: ";
        colour(out, 4);
        link(out, 'F', found->module->sourceFile->name);
        colour(out, 1);
    } else {
        out += " in object file: ";
        out += found->module->path;
    }
}

void symbol_line(std::string& out, const DebuggerSymbol& s)
{
    out += "  " + HexPadded(s.value, 8) + "  ";
    colour(out, 2);
    out += s.name;
    colour(out, 1);
    if (s.section == 0) {
        out += "  absolute";
    } else {
        out += " in segment ";
        colour(out, 3);
        const std::vector<std::string>& names = Tables().sectionNames;
        // The section name is shown without its first character. A name of one character or none,
        // or a section outside the table, leaves the place after "in segment" blank.
        if (s.section <= names.size() && names[s.section - 1u].size() > 1)
            out += names[s.section - 1u].substr(1);
        colour(out, 1);
        append_module(out, s);
    }
    out += "  \n";
}

// The plain text of a marked text (marks and link bytes dropped).
std::string plain(std::string_view marked)
{
    std::string out;
    for (size_t i = 0; i < marked.size(); ++i) {
        // Both bytes are followed by one byte that isn't text, the colour code or the kind letter,
        // so two bytes are skipped here. The link end stands alone and is dropped by itself below.
        if (marked[i] == '\x01' || marked[i] == LINK_START) {
            ++i;
            continue;
        }
        if (marked[i] != LINK_END)
            out += marked[i];
    }
    return out;
}

// The text of the first link of that kind in the text, from `from` on.
bool find_link(std::string_view text, char kind, std::string& result, size_t& from)
{
    // The bound `i + 1` keeps the kind letter inside the text. `from` moves only on a hit, so a
    // caller can repeat the call to walk through the links of one kind.
    for (size_t i = from; i + 1 < text.size(); ++i)
        if (text[i] == LINK_START && text[i + 1] == kind) {
            const size_t end = text.find(LINK_END, i + 2);
            // A link without an end byte runs to the end of the text, and `from` then becomes the
            // text's size, which ends a caller's loop.
            result = std::string(text.substr(i + 2, end == std::string_view::npos ? end : end - i - 2));
            from = end == std::string_view::npos ? text.size() : end + 1;
            return true;
        }
    return false;
}

bool write_file(const std::string& path, const std::string& text, const char* failure)
{
    // The cursor goes back to the arrow whether or not the write succeeded; the result is kept
    // until after that.
    Ui().SetCursorShape(CursorShape::Busy);
    const bool written = WriteUserFile(path, text, failure);
    Ui().SetCursorShape(CursorShape::Arrow);
    return written;
}

}  // namespace

std::string HexPadded(uint32_t value, int digits)
{
    const std::string h = hex(value);
    // This test also protects the subtraction below, which is unsigned and would wrap. With 8
    // digits 0x1a2b gives "0x00001a2b"; with 4 digits 0x12345 gives "*overflow*(0x12345)".
    if (static_cast<int>(h.size()) > digits)
        return "*overflow*(0x" + h + ")";
    return "0x" + std::string(static_cast<size_t>(digits) - h.size(), '0') + h;
}

std::string FileBrowserText()
{
    std::string out = "\n";
    for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next) {
        // Duplicate records are left out here, while the function lists keep them.
        if (!listed_file(*f))
            continue;
        out += "         ";
        colour(out, 4);
        link(out, 'F', f->name);
        colour(out, 1);
        out += "         \n";
    }
    return out + "\n";
}

std::string ActivationSwitch(bool active)
{
    std::string out = " (";
    colour(out, active ? 12 : 13);
    link(out, 'S', active ? "on" : "off");
    colour(out, 1);
    // "on" is one byte shorter than "off", so it gets one blank more. Both forms come to 15 bytes:
    // 11 + 4 for "on" and 12 + 3 for "off". The rewrite in place depends on this equal width.
    out += active ? ")   " : ")  ";
    return out;
}

std::string ActivationSwitchRewrite(bool active)
{
    std::string out = " (";
    colour(out, active ? 12 : 13);
    link(out, 'S', active ? "on" : "off");
    colour(out, 1);
    // Two blanks fewer than in `ActivationSwitch`, for 13 bytes in either state. Changing the
    // markup in one of the two functions means changing it in the other.
    out += active ? ") " : ")";
    return out;
}

std::string FunctionBrowserTitle(std::string_view file)
{
    return file.empty() ? std::string("Function Browser") : "Function Browser for " + std::string(file);
}

std::string FunctionBrowserText(std::string_view file, bool full)
{
    std::string out;
    // Files without a listed function get no heading. The heading is an "L" link, which
    // `LastFileHeading` looks for when a function below it is clicked.
    for (const SourceFileRecord* f : function_files(file)) {
        const std::vector<const FunctionRecord*> functions = functions_of(*f);
        if (functions.empty())
            continue;
        colour(out, 2);
        out += "\nFunctions in file: ";
        colour(out, 4);
        link(out, 'L', f->name);
        colour(out, 1);
        out += "\n";
        for (const FunctionRecord* fn : functions) {
            out += ActivationSwitch(fn->active != 0);
            out += LINK_END;
            // Only the full form writes the name as an "E" link. `FunctionNameOfLine` needs that
            // link, so in the short form a click on the switch leaves the line as it is.
            if (full) {
                colour(out, 3);
                out += text_of(fn->returnText);
                colour(out, 2);
                link(out, 'E', fn->name);
                colour(out, 1);
                out += "(" + text_of(fn->argumentText) + ")";
            } else {
                out += fn->name + "()";
            }
            out += " at ";
            colour(out, 2);
            out += entry_address(*fn) + "\n";
        }
        out += "\n";
    }
    return out;
}

std::string SymbolsText(int command)
{
    std::string out;
    // Any command but `SYMBOLS_BY_NAME` lists the symbols in the order of their chain. Names that
    // start with "." are left out, unnamed symbols are not.
    if (command != SYMBOLS_BY_NAME) {
        for (const DebuggerSymbol* s = FirstDebuggerSymbol(); s != nullptr; s = s->next)
            if (s->name.empty() || s->name[0] != '.')
                symbol_line(out, *s);
        return out;
    }
    Frame().RightStatus("Sorting Symbols");
    // A second chain by name; equal names keep the value order.
    std::vector<DebuggerSymbol*> order;
    for (DebuggerSymbol* s = FirstDebuggerSymbol(); s != nullptr; s = s->next)
        order.push_back(s);
    // The sort must be stable, or symbols of equal name would lose the order of the first chain.
    std::stable_sort(order.begin(), order.end(),
                     [](const DebuggerSymbol* a, const DebuggerSymbol* b) { return a->name < b->name; });
    DebuggerSymbol*& head = NameOrderedSymbols();
    head = nullptr;
    // Links from back to front, putting each symbol before the chain built so far: for a, b, c the
    // loop visits c, b, a and the head ends at a. The null set above becomes the end of the chain.
    // Symbols with "." names are linked as well and are skipped when the text is written.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        (*it)->nextByName = head;
        head = *it;
    }
    Frame().RightStatus("");
    for (const DebuggerSymbol* s = head; s != nullptr; s = s->nextByName)
        if (s->name.empty() || s->name[0] != '.')
            symbol_line(out, *s);
    return out;
}

std::string FunctionNameOfLine(std::string_view line)
{
    std::string name;
    size_t from = 0;
    if (!find_link(line, 'E', name, from))
        return {};
    name = plain(name);
    // Cuts at the parenthesis if the link text holds one; the links written by
    // `FunctionBrowserText` hold the bare name.
    const size_t paren = name.find('(');
    return paren == std::string::npos ? name : name.substr(0, paren);
}

std::string LastFileHeading(std::string_view textAbove)
{
    std::string last, found;
    size_t from = 0;
    // `find_link` moves `from` past each hit, so the loop ends with the heading nearest to the
    // clicked line. Without a heading the result is empty.
    while (find_link(textAbove, 'L', found, from))
        last = found;
    return last;
}

std::string ToggleFunctionActivation(std::string_view line, bool wasOn)
{
    const std::string name = FunctionNameOfLine(line);
    if (name.empty())
        return std::string(line);
    FunctionRecord* f = FindFunctionByName(name, nullptr);
    if (f == nullptr)
        return std::string(line);
    const std::string command = std::string(wasOn ? "deact " : "activ ") + name + "()";
    // The command changes the activation, and the switch is then drawn from `f->active` rather
    // than from the opposite of `wasOn`. If the command had no effect, the line still shows the
    // real state.
    docmd(command.c_str(), 1);
    std::string out(line);
    const std::string rewrite = ActivationSwitchRewrite(f->active != 0);
    // Replaces the first 13 bytes, so the line has to begin with the switch. For a line at least
    // that long the length stays the same, which lets `OverwriteListLine` put it back without
    // moving the lines after it.
    out.replace(0, std::min(out.size(), rewrite.size()), rewrite);
    return out;
}

LinkAction BrowserLinkAction(std::string_view link, int keyFlags)
{
    // An empty link is mapped to a zero byte, so it ends in the default case instead of reading
    // past its end.
    switch (link.empty() ? '\0' : link[0]) {
    case 'E': return LinkAction::FunctionSource;
    // Shift makes a difference for this kind alone: it lists the file's functions instead of
    // opening its source.
    case 'F': return (keyFlags & LINK_KEY_SHIFT) != 0 ? LinkAction::FunctionBrowser : LinkAction::SourceBrowser;
    case 'L': return LinkAction::SourceBrowser;
    case 'S': return LinkAction::Switch;
    case 'V': return LinkAction::Variable;
    default: return LinkAction::Unknown;
    }
}

// A null pointer brings the default object back, so `list_ui` can be used without a check.
void SetListBrowsersUi(ListBrowsersUi* ui) { list_ui = ui != nullptr ? ui : &default_ui; }

bool OpenFileBrowser()
{
    if (!list_ui->OpenListWindow("File Browser", FileBrowserText(), LIST_FILES, {})) {
        PrintError({"Can't create window for File Browser"});
        return false;
    }
    return true;
}

bool OpenFunctionBrowser(std::string_view file, bool full)
{
    if (!list_ui->OpenListWindow(FunctionBrowserTitle(file), FunctionBrowserText(file, full), LIST_FUNCTIONS, file)) {
        PrintError({"Can't create window for Function Browser"});
        return false;
    }
    return true;
}

bool OpenSymbolListWindow(int command)
{
    // `SymbolsText` runs while the cursor is busy, since it builds and perhaps sorts the whole
    // list. The arrow is restored before a failure is reported.
    Ui().SetCursorShape(CursorShape::Busy);
    const bool ok = list_ui->OpenListWindow("Symbols", SymbolsText(command), LIST_NONE, {});
    Ui().SetCursorShape(CursorShape::Arrow);
    if (!ok)
        PrintError({"Can't create window for Symbols"});
    return ok;
}

void OpenBrowserSelection(std::string_view link, int keyFlags, std::string_view textAbove, std::string* clickedLine)
{
    // Drops the kind letter. An empty link is kept as it is, because `substr(1)` would throw on
    // it.
    const std::string text(link.empty() ? link : link.substr(1));
    switch (BrowserLinkAction(link, keyFlags)) {
    case LinkAction::FunctionSource: {
        // The heading above the clicked line tells which file's function is meant when several
        // files have one of that name. Without a heading a null pointer is passed.
        const std::string file = LastFileHeading(textAbove);
        OpenSourceBrowserAtFunction(text, file.empty() ? nullptr : &file, 0);
        break;
    }
    case LinkAction::FunctionBrowser: OpenFunctionBrowser(text, true); break;
    case LinkAction::SourceBrowser: OpenSourceBrowser(text, 0); break;
    case LinkAction::Switch:
        // The line is both input and output: its "E" link names the function and the rewritten
        // line replaces it. The link text "on" or "off" is the state shown at the click.
        if (clickedLine != nullptr)
            *clickedLine = ToggleFunctionActivation(*clickedLine, text == "on");
        break;
    case LinkAction::Variable: SelectPopupText(text); break;
    case LinkAction::Unknown: PrintError({"!!! SELECT ", link}); break;
    }
}

std::string FileListText()
{
    std::string out = "\n\t\tFiles List\n\n";
    for (const SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
        if (listed_file(*f))
            out += "\t" + f->name + "\n";
    return out;
}

std::string FunctionListText(bool saved)
{
    std::string out = "\n\t\tFunction List\n\n";
    // The empty name asks for all files, so duplicate records are listed here, unlike in
    // `FileListText`.
    for (const SourceFileRecord* f : function_files({})) {
        const std::vector<const FunctionRecord*> functions = functions_of(*f);
        if (functions.empty())
            continue;
        out += (saved ? "\n\tFunctions in file: " : "\nFunctions in file: ") + f->name + "\n";
        for (const FunctionRecord* fn : functions) {
            // The saved form indents headings and functions by a tab; the print form starts them
            // at the left edge.
            if (saved)
                out += "\t";
            out += text_of(fn->returnText) + fn->name + "(" + text_of(fn->argumentText) + ") at " + entry_address(*fn) +
                   "\n\n";
        }
    }
    return out;
}

bool SaveFileList(const std::string& path) { return write_file(path, FileListText(), "Can't write "); }
bool SaveFunctionList(const std::string& path) { return write_file(path, FunctionListText(true), "Can't write "); }
bool WriteFunctionPrintFile(const std::string& path)
{
    return write_file(path, FunctionListText(false), "Can't PRINT ");
}

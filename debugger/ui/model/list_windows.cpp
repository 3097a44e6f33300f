/*
 * Keeps the open list windows, finds out what lies under a click in their marked text, and holds
 * the interrupt table. A window's text is measured by `ListTextLoaded` before lines are
 * overwritten or clicked. A click goes from pixels to line and column, then through `ListHitAt` to
 * a link or a plain word, and from there to the installed actions or to a built-in fallback. The
 * interrupt table is filled from a text file and shown in a dialog.
 */
#include "debugger/ui/model/list_windows.h"
#include "debugger/ui/model/popup_menus.h"
#include "debugger/ui/model/selection_popups.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_files.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/status_bar.h"

namespace {

ListWindowsUi default_ui;
ListWindowsUi* list_ui = &default_ui;
ListActions actions;
// Owns the lists. The pointers given out stay valid when the vector grows, until the list is
// removed.
std::vector<std::unique_ptr<ListWindow>> lists;
std::vector<InterruptName> interrupts;

// The cast matters: `isalnum` is undefined for a negative `char`, which bytes above 0x7F can be.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; }

// The item's text: its kind letter and the bytes up to 0x1A, markers left out.
std::string item_text(std::string_view bytes, size_t letter)
{
    // `letter` is the index of the kind letter, so the result has at least that one character and
    // callers may read `text[0]`.
    std::string text(1, bytes[letter]);
    for (size_t i = letter + 1; i < bytes.size() && bytes[i] != 0x1A; ++i) {
        if (bytes[i] == 0x01) {
            ++i;
            continue;
        }
        text += bytes[i];
    }
    return text;
}

}  // namespace

ListWindowsUi& ListUi() { return *list_ui; }
void SetListWindowsUi(ListWindowsUi* ui) { list_ui = ui != nullptr ? ui : &default_ui; }
ListActions& TheListActions() { return actions; }
const std::vector<std::unique_ptr<ListWindow>>& ListWindows() { return lists; }

ListWindow* CreateListWindow(std::string_view title, int kind, int value, std::string_view name)
{
    auto list = std::make_unique<ListWindow>();
    list->view.kind = VIEW_LIST;
    list->view.textColour = TheDisplaySettings().fonts[FONT_BROWSER].textColour;
    list->listKind = kind;
    list->listValue = value;
    list->title = std::string(title);
    // Lists of another kind keep an empty name, and a click in them then has no source file to
    // look in.
    if (kind == LIST_HOSTED)
        list->name = std::string(name);
    list->view.text = std::string();
    // The list joins `lists` after its window exists. If the window can't be made, the list is
    // freed here and the caller gets null.
    if (!ListUi().CreateListWindowWindow(*list))
        return nullptr;
    lists.push_back(std::move(list));
    MDIUpdate();
    return lists.back().get();
}

void ListWindowClosed(ListWindow& list)
{
    // Frees the list, so the reference passed in must not be used afterwards. A list that is not
    // in the vector is ignored.
    std::erase_if(lists, [&](const std::unique_ptr<ListWindow>& l) { return l.get() == &list; });
    MDIUpdate();
}

void CloseListWindows()
{
    std::vector<std::unique_ptr<ListWindow>> closing;
    // Empties `lists` before any window is destroyed. If the window layer then calls
    // `ListWindowClosed`, that finds nothing to erase, and the loop's vector and objects stay
    // intact until the end of this function.
    closing.swap(lists);
    for (const std::unique_ptr<ListWindow>& l : closing)
        ListUi().DestroyListWindowWindow(*l);
}

void ListTextLoaded(ListWindow& list, int line)
{
    SourceView& v = list.view;
    v.addressColumn = 0;
    MeasureText(v);
    // Lists have no address column.
    v.addressColumn = 0;
    v.width = v.widestLine;
    v.topLine = line < 4 ? 0 : line - 3;
    ListUi().ListChanged(list);
}

void OverwriteListLine(ListWindow& list, int line, std::string_view bytes)
{
    SourceView& v = list.view;
    if (!v.text || line < 1 || static_cast<size_t>(line) > v.lineStarts.size())
        return;
    std::string& t = *v.text;
    const size_t start = v.lineStarts[line - 1];
    size_t end = t.find('\n', start);
    if (end == std::string::npos)
        end = t.size();
    // Overwrites at most the bytes the line already has and leaves its newline alone. The text's
    // length doesn't change, so the entries of `lineStarts` stay correct; a longer replacement is
    // cut off.
    const size_t n = std::min(bytes.size(), end - start);
    t.replace(start, n, bytes.substr(0, n));
}

ListHit ListHitAt(const ListWindow& list, int line, int column)
{
    // The click position counts displayed columns, while the line holds mark bytes that take no
    // column. The scan therefore builds the displayed columns first and looks up `column` in them
    // afterwards.
    const std::string_view bytes = LineBytes(list.view, line);
    // The displayed columns with the item each lies in (-1 none).
    std::vector<std::pair<char, int>> columns;
    std::vector<std::string> items;
    int item = -1;
    char letter = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x01) {
            ++i;
        } else if (c == 0x15) {
            if (i + 1 >= bytes.size())
                break;
            letter = bytes[i + 1];
            items.push_back(item_text(bytes, i + 1));
            item = static_cast<int>(items.size()) - 1;
            ++i;
        } else if (c == 0x1A) {
            item = -1;
        } else if (c == 0x16) {
            // A field of 5 bytes (9 after "H") that the scan steps over.
            const size_t n = i + 1 < bytes.size() && bytes[i + 1] == 'H' ? 9 : 5;
            // The count includes the byte after the mark, so the "H" is one of the 9. The bytes
            // are taken as they are, and a blank among them doesn't end the item.
            for (size_t k = 1; k <= n && i + k < bytes.size(); ++k)
                columns.emplace_back(bytes[i + k], item);
            i += n;
        } else if (c == ' ') {
            // File links of kind "F" and "L" may contain blanks and run to their end byte. An item
            // of another kind stops being clickable at its first blank, though its stored text
            // still runs to the end byte.
            if (item >= 0 && letter != 'F' && letter != 'L')
                item = -1;
            columns.emplace_back(' ', item);
        } else if (c == '\t') {
            // A tab fills at least one column and goes on to the next multiple of `TAB_WIDTH`.
            do
                columns.emplace_back(' ', item);
            while (columns.size() % TAB_WIDTH != 0);
        } else if (c >= 0x20 && c < 0x7F) {
            columns.emplace_back(static_cast<char>(c), item);
        }
    }
    if (column < 0 || static_cast<size_t>(column) >= columns.size())
        return {};
    if (columns[column].second >= 0)
        return {ListHit::Item, items[columns[column].second]};
    if (!word_char(columns[column].first))
        return {};
    size_t first = static_cast<size_t>(column), last = first;
    // Widens the word to both sides: in "int foo(" a click on any letter of "foo" gives "foo". A
    // click on the parenthesis gives no hit.
    while (first > 0 && word_char(columns[first - 1].first))
        --first;
    while (last + 1 < columns.size() && word_char(columns[last + 1].first))
        ++last;
    std::string word;
    for (size_t k = first; k <= last; ++k)
        word += columns[k].first;
    return {ListHit::Word, word};
}

void ListWindowClick(ListWindow& list, int x, int y, int keys)
{
    const SourceView& v = list.view;
    // Lines count from 1 and `topLine` from 0. With `topLine` 7, a line height of 16 and y 40, the
    // line is 7 + 1 + 2 = 10. The `std::max` calls prevent a division by zero when the sizes are
    // still 0.
    const int line = v.topLine + 1 + y / std::max(1, v.lineHeight);
    const int column = v.leftColumn + x / std::max(1, v.charWidth);
    const SourceFileRecord* file = list.name.empty() ? nullptr : FindSourceFile(list.name);
    ListHit hit = ListHitAt(list, line, column);
    if (hit.kind == ListHit::Item) {
        if (actions.openSelection)
            actions.openSelection(hit.text, list, x, y, keys);
        else if (hit.text[0] == 'F')
            OpenSourceBrowser(std::string_view(hit.text).substr(1), 0);
        else
            LeftStatus(std::string_view(hit.text).substr(1));
        return;
    }
    if (hit.kind != ListHit::Word)
        return;
    // In lists with this bit a word is looked up as a symbol and nothing else is tried, even if no
    // symbol has that name.
    if ((list.listKind & 0x20) != 0) {
        if (const DebuggerSymbol* symbol = rensym(hit.text)) {
            SelectPopupText(hit.text);
            ThePopupSelection().symbol = symbol;
            ShowAsmPopup(hit.text);
            ListUi().ShowSymbolPopup(list, x, y);
        }
        return;
    }
    // The lookups run in this order, and the first one that answers with something other than 0
    // ends the click. The search for a define comes last and needs the list's source file.
    if (ShowKeywordHelp(hit.text, true) != 0 || ShowLibraryFunctionHelp(hit.text, true, 0) != 0)
        return;
    if (file != nullptr)
        FindDefine(file, hit.text, true);
}

void ListWindowCommand(ListWindow& list, int id)
{
    // Commands 118 and 121 count for hosted lists alone; 940 is left out of the popup range. Other
    // ids are ignored.
    const bool list_command = ((id == 118 || id == 121) && list.listKind == LIST_HOSTED) ||
                              (id >= 920 && id <= 939) || (id >= 941 && id <= 943);
    if (!list_command)
        return;
    if (actions.command)
        actions.command(list, id);
    else if (id >= 920)
        RunPopupCommand(id);
    else
        LeftStatus("Not available for this list");
}

const std::vector<InterruptName>* LoadInterrupts(const std::string& path)
{
    std::FILE* f = OpenUserInput(path, true);
    if (f == nullptr) {
        Ui().ShowMessageBox(BoxIcon::Warning, "Can't open INTERRUPT file ", path);
        return nullptr;
    }
    char line[256];
    // Goes by the first character: empty lines and lines starting with ";" are skipped. Both
    // passes use this test, so the count matches the entries read.
    auto counted = [&] { return line[0] != '\0' && line[0] != ';' && line[0] != '\n' && line[0] != '\r'; };
    size_t count = 0;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (counted())
            ++count;
    // The count comes before `interrupts` is cleared, so a file with too many entries leaves the
    // earlier table as it was. Exactly `INTERRUPT_LIMIT` entries are accepted.
    if (count > INTERRUPT_LIMIT) {
        std::fclose(f);
        Ui().ShowMessageBox(BoxIcon::Warning, "Interrupts", "Too Many Interrupts (Max 128)");
        return nullptr;
    }
    std::rewind(f);
    interrupts.clear();
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (!counted())
            continue;
        line[std::strcspn(line, "\r\n")] = '\0';
        char* rest = line;
        // Base 0 takes the number's form from its prefix: "0x10 Video" gives 16 and the
        // description "Video", "16" gives the same number, and "010" is octal 8. A line without a
        // number gets 0 and is kept whole as the description.
        const unsigned long vector = std::strtoul(line, &rest, 0);
        while (*rest == ' ' || *rest == '\t')
            ++rest;
        interrupts.push_back({static_cast<uint32_t>(vector), rest});
    }
    std::fclose(f);
    // Points to the one shared table, which the next successful load fills anew.
    return &interrupts;
}

const std::vector<InterruptName>& InterruptNames() { return interrupts; }

std::vector<std::string> InterruptLines()
{
    std::vector<std::string> out;
    for (const InterruptName& n : interrupts) {
        char number[16];
        // "0x", up to 8 digits, the blank and the terminator take 12 bytes. The vector 16 becomes
        // "0x10 " before its description.
        std::snprintf(number, sizeof number, "0x%x ", n.vector);
        out.push_back(number + n.description);
    }
    return out;
}

// Shows what the last load left; before any load the dialog gets an empty list.
int ShowInterrupts() { return ListUi().ShowInterruptDialog(InterruptLines()); }

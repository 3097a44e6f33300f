// Finding a text in a view, forwards and backwards.
#include "debugger/ui/model/text_search.h"

#include <list>

#include "debugger/kernel/messages.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_view.h"

namespace {

// Newest first; the addresses of the records stay valid.
std::list<SearchRecord> records;
SearchDialogOpener dialog_opener;

// The key of a view's record: its window, or the view's own address while it has none. Records
// must be looked up and forgotten under the same key.
const void* window_of(const SourceView& view) { return view.window != nullptr ? view.window : &view; }

// The last occurrence starting at or before `last` (the whole text inside
// the line), or npos.
size_t last_occurrence(const std::string& line, const std::string& text, long last)
{
    // The size test also keeps the subtraction below from wrapping round. For "ab" in "abcab", a
    // last of 4 is cut to 3 and finds column 3, while a last of 2 finds column 0.
    if (last < 0 || text.size() > line.size())
        return std::string::npos;
    size_t from = std::min(static_cast<size_t>(last), line.size() - text.size());
    return line.rfind(text, from);
}

}  // namespace

SearchRecord& SearchRecordOf(const void* window)
{
    for (SearchRecord& r : records)
        if (r.window == window)
            return r;
    records.push_front(SearchRecord{});
    records.front().window = window;
    return records.front();
}

// Makes no record, unlike SearchRecordOf. An empty string still counts as a text here, so callers
// test for it themselves.
SearchRecord* FindSearchHighlight(const void* window)
{
    for (SearchRecord& r : records)
        if (r.window == window)
            return r.text ? &r : nullptr;
    return nullptr;
}

void ForgetSearchRecord(const void* window)
{
    records.remove_if([window](const SearchRecord& r) { return r.window == window; });
}

void ForgetSearchRecords() { records.clear(); }

SearchResult SearchLines(SearchRecord& r, int lineCount, const std::function<std::string(int)>& lineText)
{
    if (!r.text || r.text->empty())
        return SearchResult::Stopped;
    const std::string& text = *r.text;
    if (r.direction == SEARCH_DOWN) {
        // Starting one past the match's first column lets overlapping matches be found: "aa" in
        // "aaa" matches at 0, then at 1. The initial column of -1 gives 0, the start of the line.
        long column = static_cast<long>(r.column) + 1;
        for (int line = r.line;; ++line, column = 0) {
            // The search does not wrap round, and a view without lines ends here at once.
            if (line > lineCount || line < 1)
                return SearchResult::NotFound;
            std::string s = lineText(line);
            size_t at = static_cast<size_t>(column) <= s.size() ? s.find(text, static_cast<size_t>(column))
                                                                 : std::string::npos;
            if (at != std::string::npos) {
                r.line = line;
                r.column = static_cast<int>(at);
                r.endColumn = static_cast<int>(at + text.size());
                return SearchResult::Found;
            }
        }
    }
    long column = static_cast<long>(r.column) - 1;
    int line = r.line;
    if (column < 0) {
        --line;
        column = -1;  // the whole line
    }
    if (line < 0)
        return SearchResult::Stopped;
    for (;; --line, column = -1) {
        if (line <= 0)
            return SearchResult::NotFound;
        std::string s = lineText(line);
        long last = column >= 0 ? column : static_cast<long>(s.size());
        size_t at = last_occurrence(s, text, last);
        if (at != std::string::npos) {
            r.line = line;
            r.column = static_cast<int>(at);
            r.endColumn = static_cast<int>(at + text.size());
            return SearchResult::Found;
        }
    }
}

int SearchLeftColumn(int displayColumn, int length, int leftColumn, int visibleColumns)
{
    // With left column 10 and 80 visible, a match of 6 at column 85 would end at 91, past 90, so
    // the view moves to 82 and keeps three columns of context.
    if (displayColumn >= leftColumn && displayColumn + length <= leftColumn + visibleColumns)
        return leftColumn;
    return displayColumn < 4 ? displayColumn : displayColumn - 3;
}

SearchResult SearchNext(SourceView& view, SearchRecord& record)
{
    CursorWait();
    SearchResult result = SearchLines(record, view.lineCount, [&view](int line) { return PlainLine(view, line); });
    CursorStd();
    if (result == SearchResult::NotFound) {
        ShowInfoBox(MATCH_NOT_FOUND);
        return result;
    }
    if (result != SearchResult::Found)
        return result;
    // The record counts columns in the plain line, but the view draws addresses and line numbers
    // in front, so their widths are added before scrolling. The highlight below keeps the plain
    // columns.
    int display = record.column + (view.addressColumn != 0 ? ADDRESS_COLUMNS : 0) + NumberColumns(view, record.line);
    view.leftColumn =
        SearchLeftColumn(display, record.endColumn - record.column, view.leftColumn, view.visibleColumns);
    view.searchLine = record.line;
    view.searchStart = record.column;
    view.searchEnd = record.endColumn;
    ShowLine(view, record.line);
    return result;
}

void SearchDialogModel::Open(SearchRecord& r)
{
    // Points at the caller's record, which must not be forgotten while the dialog still handles
    // commands.
    record = &r;
    r.dialogOpen = true;
    text = r.text.value_or("");
    findNextEnabled = !text.empty();
}

void SearchDialogModel::TextChanged(std::string_view newText)
{
    text = newText;
    if (record != nullptr)
        record->changed = true;
    findNextEnabled = !text.empty();
}

bool SearchDialogModel::Command(int control)
{
    if (record == nullptr)
        return false;
    switch (control) {
    case SEARCH_UP:
    // The control number itself serves as the direction value.
    case SEARCH_DOWN: record->direction = control; return false;
    case SEARCH_FIND_NEXT:
        if (text.empty()) {
            ErrorBeep();
            return false;
        }
        // The record gets the edit's text only here or on Cancel, so typing alone does not alter
        // what the menu's Find Next looks for.
        if (record->changed) {
            record->text = text;
            record->changed = false;
        }
        // Nothing is searched here; true only reports that the record is ready for it.
        return true;
    case SEARCH_CANCEL:
        // Cancel still keeps a newly typed text for a later Find Next from the menu; an emptied
        // edit leaves the old one.
        if (record->changed && !text.empty()) {
            record->text = text;
            record->changed = false;
        }
        record->dialogOpen = false;
        return false;
    default: return false;
    }
}

void SetSearchDialogOpener(SearchDialogOpener opener) { dialog_opener = std::move(opener); }

bool SearchCommand(SourceView& view, int command)
{
    switch (command) {
    case SEARCH_MENU_FIND: {
        SearchRecord& r = SearchRecordOf(window_of(view));
        if (dialog_opener)
            dialog_opener(view, r);
        return true;
    }
    case SEARCH_MENU_NEXT: {
        SearchRecord* r = FindSearchHighlight(window_of(view));
        // A record returned here has a text, so it can be dereferenced after the null test.
        if (r == nullptr || r->text->empty()) {
            PrintError({NO_DEFINED_STRING});
            return true;
        }
        if (SearchNext(view, *r) == SearchResult::Found)
            ViewsUi().ViewChanged(view);
        return true;
    }
    case SEARCH_MENU_CANCEL: {
        SearchRecord& r = SearchRecordOf(window_of(view));
        r.line = 1;
        r.column = -1;
        view.searchLine = view.searchStart = view.searchEnd = 0;
        ViewsUi().RepaintView(view);
        return true;
    }
    default: return false;
    }
}

// The text search of the source and list views: one search record per
// searched view (the newest first), the "Search" dialog's state, and
// `SearchNext`, which finds the record's text forwards or backwards from
// its current match.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct SourceView;

constexpr int SEARCH_CANCEL = 100;
constexpr int SEARCH_FIND_NEXT = 101;
constexpr int SEARCH_UP = 102;
constexpr int SEARCH_DOWN = 103;
constexpr int SEARCH_TEXT = 105;
// The Search menu of the views.
constexpr int SEARCH_MENU_FIND = 127;
constexpr int SEARCH_MENU_NEXT = 128;
constexpr int SEARCH_MENU_CANCEL = 129;

constexpr std::string_view MATCH_NOT_FOUND = " MATCH NOT FOUND ";
constexpr std::string_view NO_DEFINED_STRING = "NO defined String ";

struct SearchRecord {
    bool changed = true;           // the dialog's text changed since it was taken
    int direction = SEARCH_DOWN;   // SEARCH_UP or SEARCH_DOWN
    int line = 1;                  // the current match (1-based lines)
    int column = -1;
    int endColumn = 0;
    const void* window = nullptr;
    bool dialogOpen = false;
    std::optional<std::string> text;
};

// The view's record, made on the first "Find" in it.
SearchRecord& SearchRecordOf(const void* window);
// The view's record when it has a search text, else none.
SearchRecord* FindSearchHighlight(const void* window);
// Forgets every record (a view that is destroyed takes its record along).
void ForgetSearchRecord(const void* window);
void ForgetSearchRecords();

enum class SearchResult { Found, NotFound, Stopped };
// Searches the record's text (case-sensitive, whole) in lines 1 to
// `lineCount` fetched by number (tabs expanded, markers left out). A match
// moves the record's line, column and end column; NotFound (" MATCH NOT
// FOUND ") and Stopped leave them. An empty or missing text finds nothing.
SearchResult SearchLines(SearchRecord& record, int lineCount, const std::function<std::string(int line)>& lineText);

// The first visible column that shows a match: unchanged when the match
// lies wholly inside the visible columns, else the display column less 3
// (the display column itself below 4).
int SearchLeftColumn(int displayColumn, int length, int leftColumn, int visibleColumns);

// `SearchNext` on a view: searches, shows the match (its line, the columns)
// and puts it into the view's highlight; " MATCH NOT FOUND " in an Info
// box when there is none.
SearchResult SearchNext(SourceView& view, SearchRecord& record);

// The dialog's commands, driven by control numbers; `text` is the edit's.
struct SearchDialogModel {
    SearchRecord* record = nullptr;
    std::string text;           // edit 105
    bool findNextEnabled = false;
    // WM_INITDIALOG: the record's direction and last text.
    void Open(SearchRecord& r);
    void TextChanged(std::string_view newText);
    // 102, 103, 101 ("Find &Next": true when it searched), 100.
    bool Command(int control);
};

// The window layer's modeless "Search" dialog for a view's record (none:
// "Find" does nothing more than make the record).
using SearchDialogOpener = std::function<void(SourceView& view, SearchRecord& record)>;
void SetSearchDialogOpener(SearchDialogOpener opener);

// The Search menu of a view: 127 "Find" (opens the dialog), 128 "Find
// Next", 129 "Cancel"; true for these three.
bool SearchCommand(SourceView& view, int command);

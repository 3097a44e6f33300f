// List windows: the read-only windows of the generated lists (the File
// Browser and Function Browser lists, "Symbols", the application "Map").
// Each is a text view without line numbers whose text the list builders
// write with `AppendBufferStrings`; a double-click or a right press on a
// tagged item hands it to the lists' own actions, on a word gives its help,
// its assembler popup or its #define. Also the table of interrupt vector
// names that extensions load and show.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/ui/model/source_view.h"

// The view kind of a list window's text (no source view: no line numbers).
constexpr int VIEW_LIST = 0x010;

// List kinds: a list in a host with "Save" and "Print", "Symbols", "Map".
constexpr int LIST_HOSTED = 1;
constexpr int LIST_SYMBOLS = 0x21;
constexpr int LIST_MAP = 0x41;
// List values of hosted lists: what Save and Print write.
constexpr int LIST_FUNCTIONS = 1;
constexpr int LIST_FILES = 2;

struct ListWindow {
    SourceView view;     // the text, its measure, layout and scroll
    int listKind = LIST_HOSTED;
    int listValue = 0;
    std::string name;    // hosted lists: the file whose functions are listed
    std::string title;
};

// What the window layer does for list windows.
class ListWindowsUi {
public:
    virtual ~ListWindowsUi() = default;
    // Makes the window (kind 1 in a host with "Save"/"Print"); false when
    // it cannot.
    virtual bool CreateListWindowWindow(ListWindow& /*list*/) { return true; }
    virtual void DestroyListWindowWindow(ListWindow& /*list*/) {}
    // The text, size or position changed: lay out and repaint.
    virtual void ListChanged(ListWindow& /*list*/) {}
    // The assembler popup ("ASMPOPUP") at the point of the window; its
    // commands go to ListWindowCommand.
    virtual void ShowSymbolPopup(ListWindow& /*list*/, int /*x*/, int /*y*/) {}
    // The interrupt vector dialog over the lines; its result.
    virtual int ShowInterruptDialog(const std::vector<std::string>& /*lines*/) { return 0; }
};
ListWindowsUi& ListUi();
void SetListWindowsUi(ListWindowsUi* ui);

// The lists' own actions, set by the part that builds the lists: a clicked
// tagged item (its kind letter and text), Save (118) and Print (121) of a
// hosted list, the symbol popup's commands (920-939, 941-943). Until they
// are set, a file item opens a source browser, another item shows in the
// status bar, and the commands say they are not there.
struct ListActions {
    std::function<void(std::string_view item, ListWindow& list, int x, int y, int keys)> openSelection;
    std::function<void(ListWindow& list, int command)> command;
};
ListActions& TheListActions();

// `CreateListWindow`: none when the window cannot be made.
ListWindow* CreateListWindow(std::string_view title, int kind, int value, std::string_view name);
const std::vector<std::unique_ptr<ListWindow>>& ListWindows();
// `CloseListWindows`: before a load and at shutdown.
void CloseListWindows();
// The user closed the window: its record goes.
void ListWindowClosed(ListWindow& list);

// Message 0x406: measures the text (tabs to 4, codes take no column),
// puts line - 3 on top and lays the window out again.
void ListTextLoaded(ListWindow& list, int line);
// Message 0x412: overwrites the start of the line (1-based) with the bytes
// (never past the line's end).
void OverwriteListLine(ListWindow& list, int line, std::string_view bytes);

// What a click at a column of a line (both 0-based from the left column's
// start of the text) points at: a tagged item (kind letter and text), or
// the word there, or nothing.
struct ListHit {
    enum Kind { Nothing, Item, Word } kind = Nothing;
    std::string text;
};
ListHit ListHitAt(const ListWindow& list, int line, int column);
// `ListWindowClick`: the point in pixels of the window's client area.
void ListWindowClick(ListWindow& list, int x, int y, int keys);
// A command of the window's menu bar or popup.
void ListWindowCommand(ListWindow& list, int id);

// Interrupt vector names.
struct InterruptName {
    uint32_t vector = 0;
    std::string description;
};
constexpr size_t INTERRUPT_LIMIT = 128;
// `LoadInterrupts`: the names of the file, or none (a box says why; the
// previous list stays).
const std::vector<InterruptName>* LoadInterrupts(const std::string& path);
const std::vector<InterruptName>& InterruptNames();
// The dialog's lines, "0x%x %s" in file order.
std::vector<std::string> InterruptLines();
// `ShowInterrupts`: 1 after Close, 0 after Escape.
int ShowInterrupts();

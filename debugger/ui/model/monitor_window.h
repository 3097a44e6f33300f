// The Monitors window and the real-time monitors window as display-free
// trees: one top item per monitor of the kernel's list (its expression,
// " = " and the value), structures, unions and arrays unfolded into child
// items whose entries the window owns, the refresh after a stop, the
// popup's items and commands, the Update dialog's texts and the saved
// ".mon" text. The real-time monitors keep a list of their own here, with
// the `rmonit` command and the session lines that re-create them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/kernel/monitors.h"
#include "debugger/ui/model/menu_model.h"

struct ValueBlock;

// One line of a monitor tree. A placeholder ("Dummy") has no entry; it
// gives an unexpanded aggregate its expand button.
struct MonitorItem {
    MonitorEntry* entry = nullptr;
    std::unique_ptr<MonitorEntry> own;  // a child entry made by an expansion
    MonitorItem* parent = nullptr;
    std::string text;
    std::string lastText;  // the text of the last good evaluation
    int error = 0;         // of the last evaluation
    bool expanded = false;
    std::vector<std::unique_ptr<MonitorItem>> children;
    bool placeholder() const { return entry == nullptr; }
};

struct MonitorTree {
    bool realTime = false;  // arrays stay one line; only structures unfold
    bool open = false;
    bool refreshing = false;  // the real-time refresh's guard
    std::vector<std::unique_ptr<MonitorItem>> roots;
    MonitorItem* popupItem = nullptr;  // under the last right click
    uint8_t popupClass = 0;
    uint32_t popupType = 0;
    bool popupEvaluated = false;
};
MonitorTree& TheMonitorTree();
MonitorTree& TheRtMonitorTree();

// The window layer's seam: a tree's items changed (rebuild what is shown).
class MonitorWindowUi {
public:
    virtual ~MonitorWindowUi() = default;
    virtual void SyncMonitorTree(MonitorTree&) {}
    // The Update dialog over the expression; true after OK.
    virtual bool RunMonitorUpdateDialog(MonitorTree&, const std::string&) { return false; }
    // The real-time monitors' window opens (its tree is filled) or closes.
    virtual void ShowRtMonitorWindow(bool) {}
};
void SetMonitorWindowUi(MonitorWindowUi* ui);

// Type tests: a pointer to or an array of a character type through any
// number of levels; an array of a character type.
bool IsCharPointerType(uint32_t type);
bool IsCharArrayValue(uint32_t type);
// The register that holds a result of the type ("reg. b", "reg. d", "reg. d,x").
const char* ResultRegisterName(uint32_t type);

// The item's text from a fresh evaluation: expression " = " value; the
// register's name for a register variable; "   <not in scope>" after the
// expression on an error (the last good text is kept). The value block is
// handed out when asked (free it with xfree).
std::string FormatMonitorText(MonitorItem& item, ValueBlock** value = nullptr);

// Inserts an entry's item at the end of the parent's children (null: top
// level); an aggregate unfolds at once. Returns the item.
MonitorItem* InsertMonitorItem(MonitorTree& tree, MonitorEntry& entry, MonitorItem* parent);
// Every entry of the list (the kernel's, or the real-time list) in order.
void InsertAllMonitorItems(MonitorTree& tree);
// Expanding builds the child items from a fresh evaluation; collapsing
// discards them and leaves the placeholder.
void ExpandMonitorItem(MonitorTree& tree, MonitorItem& item, bool expand);
void RefreshMonitorItem(MonitorTree& tree, MonitorItem& item);
void RefreshMonitorTree(MonitorTree& tree);
MonitorItem* FindMonitorItem(MonitorTree& tree, const MonitorEntry& entry);
void DeleteMonitorItem(MonitorTree& tree, const MonitorEntry& entry);
void ClearMonitorTree(MonitorTree& tree);
// Opens (true) or closes a tree's window; opening inserts every entry.
void ShowMonitorTree(MonitorTree& tree, bool open);

// The popup "Monitors": its rows with the state for the item under the
// click (none: no popup, the placeholder or no item).
struct MonitorPopupRow {
    int id;  // 0: a separator; negative: the Format submenu's heading
    const char* text;
    bool enabled;
};
std::vector<MonitorPopupRow> MonitorPopupRows(MonitorTree& tree, MonitorItem* item);
// Shift + right click: the monitor is removed at once (true when it was).
bool MonitorShiftClick(MonitorTree& tree, MonitorItem* item);
// The popup's and the menu bar's commands on the remembered item.
enum MonitorCommand {
    MONITOR_ADDRESS_OF = 341,
    MONITOR_DELETE = 342,
    MONITOR_FORMAT_ADDRESS = 343,
    MONITOR_CHARACTER = 344,
    MONITOR_OCTAL = 345,
    MONITOR_DECIMAL = 346,
    MONITOR_UNSIGNED = 347,
    MONITOR_HEX = 348,
    MONITOR_STRING = 349,
    MONITOR_UPDATE = 350,
    MONITOR_BINARY = 352,
    MONITOR_DELETE_ALL = 353,
    MONITOR_SAVE = 118,
};
// The format letter of a command of the Format submenu, 0 for others.
char MonitorFormatLetter(int command);
void MonitorCommand(MonitorTree& tree, int command);
// The letter becomes the item's and every child's; then a refresh.
void SetMonitorFormat(MonitorTree& tree, MonitorItem& item, char letter);
// The text of the "Address of" box ("" when nothing is to be shown).
std::string MonitorAddressOfText(MonitorTree& tree);

// The Update dialog: the caption, the value shown ("eval " or "eval /x "
// with the letter), and OK: true when the text evaluated and "updat" ran.
// A text that does not evaluate writes nothing; the error is reported.
std::string MonitorUpdateCaption(const std::string& expression);
std::string MonitorUpdateValue(const std::string& expression, char letter = 0);
bool MonitorUpdateOk(const std::string& expression, const std::string& text);

// The saved tree: the heading, then per shown item its depth in tabs, the
// text and a line feed; placeholders are not written.
std::string MonitorTreeText(const MonitorTree& tree);
bool SaveMonitorTree(const MonitorTree& tree, const std::string& file);

// The real-time monitors: their list in number order.
const std::list<MonitorEntry>& RtMonitors();
// Adds a monitor of the value's text (or only changes the letter of one
// with the same text); 's' and 'c' stored as 'S' and 'C'.
MonitorEntry& AddRealTimeMonitor(const ValueBlock& value, char letter);
// One by number (unknown: "monitor not found"), or all with -1.
void FreeRealTimeMonitors(int number);
// The `rmonit` command: "/" options (d u x s o c b), then expressions
// separated by ','. Returns the unread rest.
const char* RealTimeMonitorCommand(const char* rest);
// The session lines ("rmonit /x a\n" or "rmonit a\n"), keys "1" to "n".
std::vector<std::string> RtMonitorSessionLines();
// Opens or closes the real-time monitors' window (with its tree).
void OpenRtMonitorWindow(bool open);
// Opens it when it is closed (a new monitor, the command).
void ShowRtMonitorWindowFromKernel();
// Runs the lines of a session section, in order, until an empty one; the
// window is opened once before the first.
void ReadRtMonitorLines(const std::vector<std::string>& lines);

// The Monitors window's menu bar ("Save").
std::span<const MenuRow> MonitorMenuRows();

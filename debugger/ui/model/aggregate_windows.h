// Aggregate windows: a structure, union or array value that the kernel
// prints outside the command window opens a window of its own showing the
// value as a tree (one item per member or element, with its location and
// value). A window closes at the next stop, or freezes there when the
// user chose "Manual Remove (Frozen)".
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/value_block.h"
#include "debugger/ui/model/menu_model.h"

struct AggregateItem {
    VariableRecord record;  // type, descriptor and name of the member or element
    uint32_t effectiveAddress = 0;
    char letter = 0;  // the display format chosen for it
    std::string text;
    bool placeholder = false;  // "??Dummy??"
    bool expanded = false;
    ValueSlot lastValue;
    std::vector<std::unique_ptr<AggregateItem>> children;
};

struct AggregateWindowState {
    char formatLetter = 0;
    bool autoRemove = true;
    bool frozen = false;
    std::string expression;
    std::string title;
    std::string status;
    std::unique_ptr<AggregateItem> top;
    AggregateItem* popupItem = nullptr;
    void* window = nullptr;  // the window layer's
};

// The open windows, the newest first.
std::list<std::unique_ptr<AggregateWindowState>>& AggregateWindows();

class AggregateWindowsUi {
public:
    virtual ~AggregateWindowsUi() = default;
    virtual bool CreateAggregateWindow(AggregateWindowState&) { return true; }
    virtual void DestroyAggregateWindow(AggregateWindowState&) {}
    virtual void SyncAggregateWindow(AggregateWindowState&) {}
};
void SetAggregateWindowsUi(AggregateWindowsUi* ui);

// The line of an item: "     at ", its address, its name and its value.
std::string AggregateItemLine(const AggregateItem& item);

// Opens a window for the value (none for a value at address 0: "Object
// <text> has NULL address").
AggregateWindowState* ShowAggregateWindow(const ValueBlock& value, std::string_view text, int letter);
void ExpandAggregateItem(AggregateWindowState& w, AggregateItem& item, bool expand);
void FreezeOrCloseAggregateWindows();
void CloseAggregateWindow(AggregateWindowState& w);
void CloseAllAggregateWindows();
// The window layer forgets a window it closed itself.
void ForgetAggregateWindow(AggregateWindowState& w);

enum AggregateCommand { AGGREGATE_AUTO_REMOVE = 147, AGGREGATE_FROZEN = 148 };
std::span<const MenuRow> AggregateMenuRows();
// The popup's and the menu bar's commands (formats 344-352, 147, 148).
void AggregateCommandOn(AggregateWindowState& w, AggregateItem* item, int command);
// Whether the popup's Update applies to the item (a scalar object).
bool AggregateItemUpdatable(const AggregateItem& item);
// The Update dialog's field, and OK: the text is evaluated; a text that
// does not evaluate writes nothing (false).
std::string AggregateUpdateField(const AggregateItem& item);
bool AggregateUpdateOk(AggregateWindowState& w, AggregateItem& item, const std::string& text);

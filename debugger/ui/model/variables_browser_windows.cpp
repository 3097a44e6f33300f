/*
 * Keeps three browser states, one per scope, and fills their panes with trees made by the shared
 * variable-tree functions. Opening creates the window first, then prepares, fills and stores each
 * pane before the display is told of it. A refresh either rebuilds a pane whose function or file
 * has changed or re-reads the values in the tree it has. Before a load the trees are emptied while
 * the windows stay open. The data refresh loop is separate: it pumps the host until a stop is
 * requested, and each tick updates the data views under a flag others can query.
 */
#include "debugger/ui/model/variables_browser_windows.h"

#include <algorithm>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/value_display.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/run_state.h"
#include "debugger/ui/model/small_services.h"

namespace {

VariablesBrowserUi default_ui;
VariablesBrowserUi* browser_ui = &default_ui;
VariablesBrowserState browsers[3];

// The two-core flag word's bit of the browsers.
constexpr uint32_t BROWSER_CORE_FLAG = 0x80;

// These two flags are independent: loop_running spans the whole loop, refreshing only the update
// inside one tick. Each also keeps its own function from being entered again.
bool refreshing = false;
bool loop_running = false;

// The classes of a file's table that name no object of their own.
bool shown_in_file(uint8_t c)
{
    return c != SC_TTYPE && c != SC_TLABEL && c != SC_TGLABEL && c != SC_TAG && c != SC_BLOCK;
}

const SourceFileRecord* current_file(int core)
{
    const FunctionFrame* f = PositionFrame(core);
    return f != nullptr && f->function != nullptr ? f->function->file : nullptr;
}

void build_file(VariablesBrowserPane& pane)
{
    VariablePaneState& tree = pane.tree;
    // The file is recorded even when it is null, because the next refresh compares it with the
    // current file to decide on a rebuild.
    pane.file = current_file(tree.core);
    if (pane.file == nullptr)
        return;
    FunctionRecord* scope = FileScopeRecord(*pane.file);
    VariableTreeNode& item = AddVariableGroup(tree, pane.file->name);
    if (scope != nullptr)
        for (VariableRecord& r : scope->variableSpan())
            if (shown_in_file(r.storageClass))
                InsertVariableItem(tree, item, r, GetVariableAddress(r, nullptr));
    item.expanded = true;
}

void build_globals(VariablesBrowserPane& pane)
{
    VariablePaneState& tree = pane.tree;
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
        if (file->core != tree.core)
            continue;
        FunctionRecord* scope = FileScopeRecord(*file);
        if (scope == nullptr)
            continue;
        // The file's group is made at the first SC_FIXEXT variable, so a file without one leaves
        // no empty item in the tree.
        VariableTreeNode* item = nullptr;
        for (VariableRecord& r : scope->variableSpan()) {
            if (r.storageClass != SC_FIXEXT)
                continue;
            if (item == nullptr)
                item = &AddVariableGroup(tree, file->name);
            InsertVariableItem(tree, *item, r, GetVariableAddress(r, nullptr));
        }
        if (item != nullptr)
            item->expanded = true;
    }
}

// The file and global builders add groups to whatever the tree holds, so a pane being refilled
// must be cleared first. With no frame, or a function without variables, a function-scope tree
// gets no items.
void fill(VariablesBrowserPane& pane)
{
    VariablePaneState& tree = pane.tree;
    const FunctionFrame* f = PositionFrame(tree.core);
    // The frame state is set before the builders run, since they make items and their texts.
    SetItemFrameSet(f != nullptr && f->ready != 0);
    if (pane.scope == SCOPE_GLOBAL)
        build_globals(pane);
    else if (pane.scope == SCOPE_FILE)
        build_file(pane);
    else if (f != nullptr && f->function != nullptr && f->function->variables != nullptr)
        BuildLocals(tree);
}

// Must run before fill, so that items are given the browser's text from the start. The format is
// captured by value because the callback stays in the pane after this call has returned.
void prepare(VariablesBrowserPane& pane, VariablesFormat format)
{
    pane.tree.showValues = format.value;
    pane.tree.showLocations = format.address;
    pane.tree.itemText = [format](ItemTextBuffer& buffer, VariableTreeItem& item, uint32_t address) {
        BrowserItemText(buffer, item, address, format);
    };
}

// Maps 630, 631 and 632 to 0, 1 and 2. Other scopes fall outside that range, and VariablesBrowser
// turns them into null.
int index_of(int scope) { return scope - SCOPE_FUNCTION; }

}  // namespace

void BrowserItemText(ItemTextBuffer& buffer, VariableTreeItem& item, uint32_t address, VariablesFormat format)
{
    // The address is stored in the item before any text is made, so the location part is built
    // from an item that already carries it.
    item.effectiveAddress = address;
    const VariableRecord& r = item.record;
    if (format.address)
        AppendItemText(buffer, {ItemLocationPart(item, ItemWindow::Variables)});
    if (!r.name.empty())
        AppendItemText(buffer, {DescribeVariableBrief(r)});
    else
        AppendItemText(buffer, {FormatHexAlt(address)});  // a blank follows the digits
    if (!format.value || IsStructOrUnion(r))
        return;
    // An array passes only if it is a character array with a non-empty string pattern; other
    // arrays end at the declaration, as their values appear on the elements.
    if (IsArrayItem(r) && !(IsCharArrayItem(r) && !item.pattern.empty() && IsStringFormat(item.pattern.c_str())))
        return;
    AppendItemText(buffer, {" = ", ItemValueText(item, address)});
}

VariablesBrowserState* VariablesBrowser(int scope)
{
    const int i = index_of(scope);
    return i >= 0 && i < 3 ? &browsers[i] : nullptr;
}

void SetVariablesBrowserUi(VariablesBrowserUi* ui) { browser_ui = ui != nullptr ? ui : &default_ui; }

bool OpenVariablesBrowserWindow(int scope, VariablesFormat format)
{
    VariablesBrowserState* b = VariablesBrowser(scope);
    if (b == nullptr)
        return false;
    // An open browser keeps its format; the one asked for is ignored and the call still succeeds.
    if (b->open)
        return true;
    const int panes = (TwoCoreFlags() & BROWSER_CORE_FLAG) != 0 ? 2 : 1;
    if (!browser_ui->CreateVariablesBrowser(scope, panes)) {
        PrintError({"Can't create Variable window for BROWSING"});
        return false;
    }
    // The state is marked open only after the window exists, so a failed creation leaves nothing
    // to close.
    b->open = true;
    for (int i = 0; i < panes; ++i) {
        auto pane = std::make_unique<VariablesBrowserPane>();
        pane->scope = scope;
        pane->tree.core = static_cast<uint8_t>(i);
        prepare(*pane, format);
        fill(*pane);
        // The pane is stored before the notification, so a display that looks it up through
        // VariablesBrowser finds it filled.
        b->panes[i] = std::move(pane);
        browser_ui->VariablesBrowserChanged(scope, i);
    }
    return true;
}

bool OpenFunctionVariablesBrowser(int command)
{
    VariablesBrowserState& b = *VariablesBrowser(SCOPE_FUNCTION);
    if (b.open)
        return true;
    if (!OpenVariablesBrowserWindow(SCOPE_FUNCTION, FormatForCommand(command)))
        return false;
    // The command is remembered only after a successful opening, so that closing can clear the
    // same check mark. A browser opened directly by scope keeps 0 and has no mark to clear.
    b.command = command;
    browser_ui->CheckBrowserCommand(command, true);
    return true;
}

void CloseVariablesBrowserWindow(int scope)
{
    VariablesBrowserState* b = VariablesBrowser(scope);
    if (b == nullptr || !b->open)
        return;
    // Clearing the flag first makes a nested call for this scope, for instance from the window
    // being destroyed, return at the test above.
    b->open = false;
    if (b->command != 0)
        browser_ui->CheckBrowserCommand(b->command, false);
    b->command = 0;
    b->panes[0].reset();
    b->panes[1].reset();
    browser_ui->DestroyVariablesBrowser(scope);
}

void CloseVariablesBrowserWindows()
{
    for (int scope : {SCOPE_FUNCTION, SCOPE_FILE, SCOPE_GLOBAL})
        CloseVariablesBrowserWindow(scope);
}

void RefreshVariablesBrowsers()
{
    for (int scope : {SCOPE_FUNCTION, SCOPE_FILE, SCOPE_GLOBAL}) {
        VariablesBrowserState& b = *VariablesBrowser(scope);
        if (!b.open)
            continue;
        for (int i = 0; i < 2; ++i) {
            VariablesBrowserPane* pane = b.panes[i].get();
            if (pane == nullptr || !pane->autoRefresh)
                continue;
            // A function pane is rebuilt when its position differs, a file pane when the current
            // file is another record. A global pane does not depend on the position, so it just
            // has its values read again.
            const bool moved = (scope == SCOPE_FUNCTION && !IsSamePosition(pane->tree)) ||
                               (scope == SCOPE_FILE && current_file(pane->tree.core) != pane->file);
            if (moved) {
                ClearVariableTree(pane->tree);
                fill(*pane);
            } else {
                RefreshVariableValues(pane->tree);
            }
            browser_ui->VariablesBrowserChanged(scope, i);
        }
    }
}

void ForgetVariablesBrowserItems()
{
    for (int scope : {SCOPE_FUNCTION, SCOPE_FILE, SCOPE_GLOBAL}) {
        VariablesBrowserState& b = *VariablesBrowser(scope);
        for (int i = 0; i < 2; ++i)
            if (VariablesBrowserPane* pane = b.panes[i].get()) {
                ClearVariableTree(pane->tree);
                // With the file null, the next refresh that finds a current file rebuilds the
                // tree, even if a new record happens to lie at the old address.
                pane->file = nullptr;
                browser_ui->VariablesBrowserChanged(scope, i);
            }
    }
}

// The word follows the argument alone, even when no such pane exists. Unfreezing reads nothing at
// once; the pane catches up at the next refresh.
const char* SetBrowserAutoRefresh(int scope, int pane, bool on)
{
    VariablesBrowserState* b = VariablesBrowser(scope);
    if (b != nullptr && pane >= 0 && pane < 2 && b->panes[pane])
        b->panes[pane]->autoRefresh = on;
    return on ? "Auto Refresh" : "Frozen";
}

void RunDataRefresh(DataRefreshHost& host)
{
    // The pump delivers events while the loop runs, and one of them may ask to start it again;
    // that nested call returns here.
    if (loop_running)
        return;
    loop_running = true;
    // The stop flag is cleared before the running state is shown: a Stop
    // taken by the poll that ends it already ends the loop.
    ClearStop();
    UpdateRunState(true, true);
    host.StartTimer(std::max<uint32_t>(RefreshFrequency(), 1));
    // The stop flag is tested between pumps, so a stop requested during Pump takes effect once
    // that call returns.
    while (!StopRequested())
        if (!host.Pump())
            break;
    host.StopTimer();
    UpdateRunState(false, false);
    loop_running = false;
}

void DataRefreshTick()
{
    // A tick that arrives while the views are still being updated is dropped, not queued, and
    // leaves the flag for the outer tick to clear.
    if (refreshing)
        return;
    refreshing = true;
    UpdateDataViews();
    refreshing = false;
}

bool DataRefreshing() { return refreshing; }
bool DataRefreshRunning() { return loop_running; }

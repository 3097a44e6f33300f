// The variables browser windows: at most one per scope (the current
// function, the current file, every file's globals), each with a pane per
// core, over the variable trees of the Locals and Globals windows. Panes
// follow the program after every stop unless frozen; the data refresh loop
// refreshes the data views periodically while the target is marked running.
#pragma once

#include <cstdint>
#include <memory>

#include "debugger/ui/model/variable_windows.h"
#include "debugger/ui/model/variables_browser.h"

struct SourceFileRecord;

// Status commands of a pane's menu bar.
enum VariablesBrowserCommand { BROWSER_SAVE = 118, BROWSER_AUTO_REFRESH = 147, BROWSER_FROZEN = 148 };
// The commands that open a current-function browser in a format.
enum FunctionBrowserCommand { FUNCTION_BROWSER_BRIEF = 382, FUNCTION_BROWSER_STANDARD = 383, FUNCTION_BROWSER_FULL = 384 };

struct VariablesBrowserPane {
    VariablePaneState tree;
    int scope = SCOPE_FUNCTION;
    bool autoRefresh = true;
    const SourceFileRecord* file = nullptr;  // the file a file-scope tree was built for
};

struct VariablesBrowserState {
    bool open = false;
    int command = 0;  // 382 to 384 when such a command opened it
    std::unique_ptr<VariablesBrowserPane> panes[2];
    int paneCount() const { return panes[1] ? 2 : panes[0] ? 1 : 0; }
};
// The state of the browser of a scope (630, 631 or 632); null for others.
VariablesBrowserState* VariablesBrowser(int scope);

// The text of a browser item in the format: with the address flag
// "     at ", the location and a blank; the brief declaration; with the
// value flag " = " and the value, except for structures and unions and for
// arrays other than character arrays shown as strings.
void BrowserItemText(ItemTextBuffer& buffer, VariableTreeItem& item, uint32_t address, VariablesFormat format);

// What shows the browsers.
class VariablesBrowserUi {
public:
    virtual ~VariablesBrowserUi() = default;
    // The window of the scope with its panes (false: it could not be made).
    virtual bool CreateVariablesBrowser(int /*scope*/, int /*panes*/) { return true; }
    virtual void DestroyVariablesBrowser(int /*scope*/) {}
    // The pane's tree changed: show it again.
    virtual void VariablesBrowserChanged(int /*scope*/, int /*pane*/) {}
    // The check mark of a main-menu item.
    virtual void CheckBrowserCommand(int /*command*/, bool /*on*/) {}
};
void SetVariablesBrowserUi(VariablesBrowserUi* ui);

// Opens the scope's browser in the format and fills its panes; nothing
// when one is open (true), false when the window could not be made.
bool OpenVariablesBrowserWindow(int scope, VariablesFormat format);
// 382 to 384: a current-function browser in that format, its command
// checked in the main menu; nothing when one is open.
bool OpenFunctionVariablesBrowser(int command);
// The window of the scope is gone (or closes): its panes are freed, the
// remembered command unchecked.
void CloseVariablesBrowserWindow(int scope);
void CloseVariablesBrowserWindows();
// After a stop or a change of target data: every pane that is not frozen
// is rebuilt when its function or file changed, and its values read again.
void RefreshVariablesBrowsers();
// Before a load: every tree emptied, so that no item keeps a record of the
// program about to be freed; refreshes rebuild them.
void ForgetVariablesBrowserItems();
// The Status commands of a pane's bar (147, 148): the flag and the word
// the bar shows.
const char* SetBrowserAutoRefresh(int scope, int pane, bool on);

// The data refresh loop ("&Start" of the Debug menu's "&Data Refresh"):
// the target is marked running, a timer ticks at the refresh frequency,
// and the host's pump runs until the stop flag is set; then the timer is
// killed and the target marked stopped. A frequency of 0 ticks every
// millisecond.
class DataRefreshHost {
public:
    virtual ~DataRefreshHost() = default;
    virtual void StartTimer(uint32_t milliseconds) = 0;
    virtual void StopTimer() = 0;
    // Delivers what is pending (timer ticks among it), waiting for it;
    // false when the loop must end (the frame is going).
    virtual bool Pump() = 0;
};
void RunDataRefresh(DataRefreshHost& host);
// One tick: the data views refreshed with the data-refresh flag set.
void DataRefreshTick();
// True during a tick: memory windows read the target though it is marked
// running.
bool DataRefreshing();
// True while the loop runs.
bool DataRefreshRunning();

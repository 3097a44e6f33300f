// Which source views exist and what they show: the main source pane of
// the source host, which follows the program counter after every command;
// source and frame browsers on any file; the events list. Also the views'
// window seam, `SourceViewsUi`, through which the window layer makes,
// shows and repaints them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <span>

#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/printing.h"
#include "debugger/ui/model/source_view.h"

struct DebugNode;
struct EventRecord;
struct FunctionRecord;
struct SourceFileRecord;


// The popups of the views: the line numbers' (CLINEPOPUP), the selected
// word's, the events list's (BKPTPOPUP).
enum class ViewPopup { LineNumbers, Selection, EventList };

class SourceViewsUi {
public:
    virtual ~SourceViewsUi() = default;
    // The main panes in the source host (the second for a second core).
    virtual void CreatePaneWindows(SourceView& /*pane0*/, SourceView* /*pane1*/) {}
    // A view in a host of its own; false when the window cannot be made.
    virtual bool CreateViewWindow(SourceView& /*view*/, std::string_view /*title*/) { return true; }
    virtual void DestroyViewWindow(SourceView& /*view*/) {}
    virtual void ActivateView(SourceView& /*view*/) {}
    // The view's text, size or position changed: lay out and repaint.
    virtual void ViewChanged(SourceView& /*view*/) {}
    virtual void RepaintView(SourceView& /*view*/) {}
    // The line-number popup with "&Set Breakpoint" alone enabled (no
    // event) or greyed (an event), the selection's popup, and the events
    // list's popup (EventListPopupRows) on its selected event.
    virtual void ShowPopup(SourceView& /*view*/, ViewPopup /*popup*/, bool /*withEvent*/) {}
    // Whether the key of that letter is held down now.
    virtual bool KeyHeld(char /*letter*/) { return false; }
    // The printer the user chose, or null when the print dialog was cancelled.
    virtual std::unique_ptr<PrintDevice> ChoosePrinter() { return nullptr; }
    // The main window's caption.
    virtual void SetTitle(std::string_view /*text*/) {}
};
SourceViewsUi& ViewsUi();
void SetViewsUi(SourceViewsUi* ui);

// Every view; the main panes first.
const std::vector<std::unique_ptr<SourceView>>& SourceViews();
SourceView* MainPane(int core = 0);
// Frees every view and forgets every position (start-up state).
void ResetSourceViews();

// `CreateSourcePanes`: the main pane (and one for a second core) anew.
void CreateSourcePanes();
// `CreateTextView`: a view of the kind in a host of its own.
SourceView* CreateTextView(std::string_view text, int kind);
SourceView* OpenSourceBrowser(std::string_view fileName, int line);
SourceView* OpenSourceBrowserAtFunction(std::string_view function, const std::string* fileName, int line);
SourceView* FindSourceBrowser(std::string_view name, int kind);
void CloseSourceBrowsers(bool all);
void DestroyView(SourceView& view);
// The view's window is gone (the user closed it): its record goes too.
void ViewWindowClosed(SourceView& view);
// The views' menus: the source views' bar, the lists' bar ("Save",
// "Print"), the line-number popup and the command window's bar.
std::span<const MenuRow> SourceViewMenuRows();
std::span<const MenuRow> ListMenuRows();
std::span<const MenuRow> LineNumberPopupRows();
std::span<const MenuRow> CommandMenuRows();
// The events list (a text view): the one open is raised; none with no
// events.
SourceView* OpenEventsList();
// The events list's popup (BKPTPOPUP) for the selected event: "&Show"
// greyed unless it is a function or line event.
std::vector<MenuRow> EventListPopupRows();
std::string EventListText();

// `ReloadPane`: the file into the pane, the line near its top.
void ReloadPane(SourceView& pane, SourceFileRecord& file, int line);
// `ClearSourceView`: the pane without text.
void ClearSourceView(SourceView& pane);
// The PC lies outside every C function (the start-up code, the run-time
// library, after main returned): the pane keeps the file it shows, without
// the PC's mark; a pane with no file yet (the first start, after a load)
// shows the file of `main` from main's first line, or without a `main` the
// file of the program's first function.
void ShowPaneWithoutSource(SourceView& pane, int core);
void FollowProgramCounter(SourceView& pane, int core);
void UpdateSourceViews();
void RefreshEventViews(const EventRecord* event);
// The events lists built anew and the source views' marks repainted (the
// kernel's events changed); RefreshEventViews also counts the active events.
void ShowEventViews();
void RepaintSourceViews();
void ReloadMissingTexts();
// The files last loaded into the panes are forgotten (they load again).
void ForgetPaneFiles();
// `ClearSourcePositions`: before a load.
void ClearSourcePositions();
// Whether a line event covers the line: its lines, or for an event on a
// whole function the function's lines.
bool covers(const EventRecord& event, uint32_t line);
// The pane-shown flag: cleared by a load.
bool& MainPaneShown();

// What painting needs of the debugger for a view: the line marks, the
// addresses and the program counter's statement.
PaintContext MakePaintContext(const SourceView& view);
// The file record of a view's file, or null.
SourceFileRecord* ViewFile(const SourceView& view);
// The position a core's pane shows: the current position, or for an entry
// or quit node the line node at the program counter.
const DebugNode* DisplayPosition(int core);
// The caption part of the position: "file: function(): line".
std::string PositionTitle(const DebugNode* node);

/*
 * Keeps the list of open source views and decides what they show as the program stops, events
 * change and browsers open or close. UpdateSourceViews drives the main panes: FollowProgramCounter
 * reads a core's PC, picks a file and line, and either moves within the loaded text or goes
 * through ReloadPane. Browsers and the events list are added as a record first, then given a
 * window, then text, and are withdrawn if a step fails. Window work goes through ViewsUi, while
 * MakePaintContext hands the painter callbacks that look up marks, addresses and the PC's
 * statement. The views list owns the records; other pointers to them are borrowed.
 */
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/list_windows.h"

#include <algorithm>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/event_editor.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/message_texts.h"
#include "debugger/ui/model/popup_menus.h"
#include "debugger/ui/model/printing.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/source_files.h"
#include "debugger/ui/model/source_selection.h"

namespace {

SourceViewsUi default_ui;
SourceViewsUi* views_ui = &default_ui;

// Owns the views. Holding them by unique_ptr keeps a view's address fixed while the vector grows
// or shrinks, so raw SourceView pointers stay good until that view itself is removed.
std::vector<std::unique_ptr<SourceView>> views;
// Borrowed pointers into views, indexed by core; null where the core has no pane. remove_view sets
// them to null before the view is freed.
SourceView* panes[CORE_COUNT] = {nullptr, nullptr};
// Per core: the file last loaded into its pane, and the last shown position.
const SourceFileRecord* last_loaded[CORE_COUNT] = {nullptr, nullptr};
const FunctionRecord* last_function[CORE_COUNT] = {nullptr, nullptr};
const SourceFileRecord* last_file[CORE_COUNT] = {nullptr, nullptr};
bool main_pane_shown = false;

constexpr uint32_t SECOND_CORE_FLAG = 0x20;

SourceView* add_view(int kind, std::string name)
{
    auto view = std::make_unique<SourceView>();
    view->kind = kind;
    view->name = std::move(name);
    view->textColour = TheDisplaySettings().fonts[kind == VIEW_MAIN_PANE ? FONT_SOURCE : FONT_BROWSER].textColour;
    views.push_back(std::move(view));
    return views.back().get();
}

// Frees the record only and leaves the window alone, so callers that still have a window destroy
// it first. The pointer passed in is dead on return.
void remove_view(SourceView* view)
{
    for (SourceView*& p : panes)
        if (p == view)
            p = nullptr;
    std::erase_if(views, [&](const std::unique_ptr<SourceView>& v) { return v.get() == view; });
}

// The caption after the position of a core.
void set_title(const DebugNode* node, int core)
{
    const std::string& function = node->function != nullptr ? node->function->name : node->functionName;
    SetMainWindowTitle(node->text, function.empty() ? nullptr : function.c_str(), static_cast<uint16_t>(node->line),
                       core);
}

// Whether the address lies in the code of the function (from its start to
// its end-of-function node).
bool in_function(const FunctionRecord* f, uint32_t address)
{
    // The end node's address is already outside: with a start at 0x100 and an end node at 0x140,
    // 0x13F is inside and 0x140 is not. A function lacking either node contains no address.
    return f != nullptr && f->startNode != nullptr && f->endNode != nullptr && f->startNode->address <= address &&
           address < f->endNode->address;
}

// Whether the address lies in the code of a C function of the program.
bool in_c_function(uint32_t address)
{
    const DebugNode* n = FindCodeNodeAtOrBelow(address);
    // The nearest node at or below an address may belong to a function that ended earlier, so the
    // range is tested again. Functions with an empty name or one starting with a dot do not count
    // as C functions.
    return n != nullptr && n->function != nullptr && !n->function->name.empty() && n->function->name[0] != '.' &&
           in_function(n->function, address);
}

// The function a pane with nothing to show starts at: `main`, else the
// program's first function that has a file.
const FunctionRecord* start_function()
{
    // A `main` without a file record is passed over, because callers use the result's file without
    // testing it again.
    if (const FunctionRecord* f = FindFunctionByName("main", nullptr); f != nullptr && f->file != nullptr)
        return f;
    for (const SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
        for (const FunctionRecord* f = file->functions; f != nullptr; f = f->next)
            if (!f->name.empty() && f->name[0] != '.' && f->file != nullptr)
                return f;
    return nullptr;
}

void open_disassembly()
{
    // Tests the flag first because the frame call toggles: calling it with the window open would
    // close it.
    if (!Frame().windows.disassemblyWindowShown)
        Frame().ToggleDisassemblyWindow();
}

// The first user line event of the file that covers the line.
const EventRecord* line_event(const SourceFileRecord* file, const std::string& name, int line)
{
    for (const EventRecord& e : Events()) {
        if (e.kind != 't' || e.user == 0)
            continue;
        // A match by name is accepted as well as by record, so an event still counts when it
        // points to another record of the same file name. An event without a file never matches.
        bool same_file = e.file != nullptr ? (e.file == file || e.file->name == name) : false;
        if (!same_file)
            continue;
        if (covers(e, static_cast<uint32_t>(line)))
            return &e;
    }
    return nullptr;
}

}  // namespace

bool covers(const EventRecord& e, uint32_t line)
{
    if (e.firstLine != 0)
        return line >= e.firstLine && line <= std::max(e.firstLine, e.lastLine);
    if (e.function != nullptr)
        return line >= e.function->firstLine && line <= e.function->lastLine;
    // With neither lines nor a function there is nothing to narrow the event, so it covers any
    // line asked about.
    return true;
}

SourceViewsUi& ViewsUi() { return *views_ui; }
// Null brings back the default object, whose methods do nothing, so ViewsUi can always return a
// reference. The caller keeps ownership of the object it passes.
void SetViewsUi(SourceViewsUi* ui) { views_ui = ui != nullptr ? ui : &default_ui; }

const std::vector<std::unique_ptr<SourceView>>& SourceViews() { return views; }
SourceView* MainPane(int core) { return core >= 0 && core < CORE_COUNT ? panes[core] : nullptr; }
bool& MainPaneShown() { return main_pane_shown; }

// Drops the records without asking the window layer to destroy their windows. The pane pointers,
// loaded files and selection go with them, because they would otherwise refer to freed views or to
// earlier state.
void ResetSourceViews()
{
    views.clear();
    panes[0] = panes[1] = nullptr;
    ClearSourcePositions();
    ForgetPaneFiles();
    ClearSourceSelection();
    main_pane_shown = false;
}

SourceFileRecord* ViewFile(const SourceView& view)
{
    if (!view.isSource() || view.name.empty())
        return nullptr;
    return FindSourceFile(view.name);
}

std::string PositionTitle(const DebugNode* node)
{
    if (node == nullptr)
        return {};
    std::string function = node->function != nullptr ? node->function->name : node->functionName;
    return node->text + ": " + function + "(): " + std::to_string(node->line);
}

void CreateSourcePanes()
{
    for (SourceView*& p : panes)
        if (p != nullptr) {
            // The window goes while its record still exists, since the window layer is handed a
            // reference to that record.
            ViewsUi().DestroyViewWindow(*p);
            remove_view(p);
            p = nullptr;
        }
    // ReloadPane later replaces this name with that of the loaded file, which is the name ViewFile
    // looks up.
    panes[0] = add_view(VIEW_MAIN_PANE, "Source");
    panes[0]->core = 0;
    if ((TwoCoreFlags() & SECOND_CORE_FLAG) != 0) {
        panes[1] = add_view(VIEW_MAIN_PANE, "Source");
        panes[1]->core = 1;
    }
    ViewsUi().CreatePaneWindows(*panes[0], panes[1]);
    // The new panes have no text, so the files loaded into the old ones must be forgotten;
    // otherwise ShowPaneWithoutSource would take its file as already tried and leave the pane
    // blank.
    last_loaded[0] = last_loaded[1] = nullptr;
    main_pane_shown = true;
}

SourceView* CreateTextView(std::string_view text, int kind)
{
    std::string title = (kind & VIEW_SOURCE) != 0
                            ? (kind == VIEW_FRAME_BROWSER ? "Frame Browser: " : "Browser: ") + std::string(text)
                            : std::string(text);
    // Only source kinds carry a name, because it is the key to their file. Other kinds stay
    // unnamed, which is why OpenEventsList searches by kind.
    SourceView* view = add_view(kind, (kind & VIEW_SOURCE) != 0 ? std::string(text) : std::string());
    // The record has to exist before the window, which is made for it. If the window cannot be
    // made the record is withdrawn, so a null result leaves no trace in the list.
    if (!ViewsUi().CreateViewWindow(*view, title)) {
        remove_view(view);
        return nullptr;
    }
    return view;
}

// Does not call DestroyViewWindow, since the window has already gone. The reference is dead on
// return.
void ViewWindowClosed(SourceView& view) { remove_view(&view); }

namespace {
// In these tables a popup row at level 0 is followed by its own rows at level 1. The ids of this
// table and of the line-number popup are the ones SourceViewCommand switches on.
constexpr MenuRow source_menu[] = {{0, "Print", 121, 0},         {0, "Search", 0, MENU_POPUP}, {1, "Find", 127, 0},
                                   {1, "Find Next", 128, 0},     {1, "Cancel", 129, 0},        {0, "Show", 0, MENU_POPUP},
                                   {1, "Address", 10014, 0}};
constexpr MenuRow list_menu[] = {{0, "Save", 118, 0}, {0, "Print", 121, 0}};
constexpr MenuRow line_popup[] = {{0, "Breakpoints", 0, MENU_POPUP}, {1, "&Set Breakpoint", 804, 0},
                                  {1, "&On/Off", 801, 0},            {1, "&Delete", 802, 0},
                                  {1, "&Edit", 803, 0},              {1, "Address &of", 820, 0}};
constexpr MenuRow command_menu[] = {{0, "File", 0, MENU_POPUP}, {1, "File Input", 139, 0}, {1, "File Output", 140, 0}};
}  // namespace

std::span<const MenuRow> SourceViewMenuRows() { return source_menu; }
std::span<const MenuRow> ListMenuRows() { return list_menu; }
std::span<const MenuRow> LineNumberPopupRows() { return line_popup; }

std::vector<MenuRow> EventListPopupRows()
{
    const EventRecord* e = TheSourceSelection().selectedEvent;
    std::vector<MenuRow> rows;
    for (MenuRow row : PopupMenuRows("BKPTPOPUP")) {
        // Command 808 opens the event's source file and acts only on events of kind 't', so it is
        // greyed for others and when nothing is selected. The row is a copy, so the greying lives
        // only in the returned list.
        if (row.id == 808 && (e == nullptr || e->kind != 't'))
            row.flags = static_cast<uint8_t>(row.flags | MENU_GREYED);
        rows.push_back(row);
    }
    return rows;
}
std::span<const MenuRow> CommandMenuRows() { return command_menu; }

void DestroyView(SourceView& view)
{
    ViewsUi().DestroyViewWindow(view);
    remove_view(&view);
}

// Finding a view also raises it, so this is not a plain query. The kind must match exactly: a
// frame browser on the same file is not found when VIEW_SOURCE is asked for.
SourceView* FindSourceBrowser(std::string_view name, int kind)
{
    for (const auto& v : views)
        if (v->kind == kind && v->name == name) {
            ViewsUi().ActivateView(*v);
            return v.get();
        }
    return nullptr;
}

SourceView* OpenSourceBrowser(std::string_view fileName, int line)
{
    // Null does not always mean failure: a browser already open on the file is raised, keeps its
    // scroll position, and null is returned all the same.
    if (fileName.empty() || FindSourceBrowser(fileName, VIEW_SOURCE) != nullptr)
        return nullptr;
    SourceView* view = CreateTextView(fileName, VIEW_SOURCE);
    if (view == nullptr) {
        PrintError({"Can't create window for: ", fileName});
        return nullptr;
    }
    std::optional<std::string> text = LoadSourceText(fileName, true);
    if (!text) {
        DestroyView(*view);
        return nullptr;
    }
    view->text = std::move(text);
    view->fileKind = SourceFileKind(fileName);
    // Text and file kind are in place before TextLoaded, and the line is centred only after it,
    // because positioning relies on the lines of the new text.
    TextLoaded(*view, 0);
    if (line > 0)
        CentreLine(*view, line);
    ViewsUi().ViewChanged(*view);
    return view;
}

SourceView* OpenSourceBrowserAtFunction(std::string_view function, const std::string* fileName, int line)
{
    FunctionRecord* f = FindFunctionByName(std::string(function), fileName);
    if (f == nullptr)
        return nullptr;
    // The caller's file name wins over the function's own file. When neither gives a name nothing
    // is opened.
    std::string file = fileName != nullptr ? *fileName : f->file != nullptr ? f->file->name : std::string();
    if (file.empty())
        return nullptr;
    const int first = static_cast<int>(f->firstLine);
    const int top = first < 4 ? first : first - 2;
    // Only a plain browser is reused, and it goes to the function's start whatever line was
    // passed. A frame browser that is already open is not looked for, so a positive line can open
    // another one.
    if (SourceView* existing = FindSourceBrowser(file, VIEW_SOURCE)) {
        SetTopLine(*existing, top);
        ViewsUi().ViewChanged(*existing);
        return existing;
    }
    SourceView* view = CreateTextView(file, line > 0 ? VIEW_FRAME_BROWSER : VIEW_SOURCE);
    if (view == nullptr) {
        PrintError({"Can't create window for: ", function});
        return nullptr;
    }
    std::optional<std::string> text = LoadSourceText(file, true);
    if (!text) {
        DestroyView(*view);
        return nullptr;
    }
    view->text = std::move(text);
    view->fileKind = SourceFileKind(file);
    TextLoaded(*view, 0);
    if (line > 0) {
        CentreLine(*view, line);
        view->highlightLine = line;
        view->highlightStart = view->highlightEnd = 0;
    } else {
        SetTopLine(*view, top);
    }
    ViewsUi().ViewChanged(*view);
    return view;
}

void CloseSourceBrowsers(bool all)
{
    // Collected first because DestroyView erases from views, which would break a loop running over
    // it. Without `all`, everything but the main panes is closed, events lists included.
    std::vector<SourceView*> doomed;
    for (const auto& v : views)
        if (all || v->kind != VIEW_MAIN_PANE)
            doomed.push_back(v.get());
    for (SourceView* v : doomed)
        DestroyView(*v);
}

std::string EventListText() { return EventListLines(); }

SourceView* OpenEventsList()
{
    for (const auto& v : views)
        if (v->kind == VIEW_EVENTS) {
            ViewsUi().ActivateView(*v);
            return v.get();
        }
    // Only events with a nonzero user field count as defined here, so internal ones alone still
    // bring up the message.
    bool any = std::any_of(Events().begin(), Events().end(), [](const EventRecord& e) { return e.user != 0; });
    if (!any) {
        Ui().ShowMessageBox(BoxIcon::Information, "Info", "NO DEFINED EVENTS");
        return nullptr;
    }
    SourceView* view = CreateTextView("BREAKPOINTS", VIEW_EVENTS);
    if (view == nullptr) {
        PrintError({"Can't create window for BREAKPOINTS"});
        return nullptr;
    }
    StartTextBuffer(*view, 1024);
    AppendBufferStrings(*view, {EventListText()});
    TextLoaded(*view, 0);
    ViewsUi().ViewChanged(*view);
    return view;
}

void ReloadPane(SourceView& pane, SourceFileRecord& file, int line)
{
    int kind = SOURCE_PLAIN;
    // The pane takes the file's name even when no text comes back. That is why
    // FollowProgramCounter tests pane.text as well as last_loaded before it merely moves to a
    // line.
    pane.text = LoadSourceFileText(file, true, &kind);
    pane.fileKind = kind;
    pane.pcLine = 0;
    pane.name = file.name;
    pane.highlightLine = 0;
    TextLoaded(pane, line);
    ViewsUi().ViewChanged(pane);
}

void ClearSourceView(SourceView& pane)
{
    pane.text.reset();
    pane.lineStarts.clear();
    pane.pcLine = 0;
    TextLoaded(pane, 0);
    main_pane_shown = false;
    // The reference points into last_loaded, so its distance from the start is the core number.
    // Only the core that owns this pane forgets its file, and its next stop in a C function's
    // statement loads the text again.
    for (const SourceFileRecord*& f : last_loaded)
        if (&pane == panes[&f - last_loaded])
            f = nullptr;
    ViewsUi().ViewChanged(pane);
}

const DebugNode* DisplayPosition(int core)
{
    const DebugNode* node = CurrentPositionNode();
    if (node == nullptr || node->kind == DK_LINE || node->kind == DK_START)
        return node;
    // An entry or quit node: the line the program counter stands on.
    const DebugNode* line = FindLineNodeAtAddress(ReadCorePC(core));
    return line != nullptr ? line : node;
}

void ShowPaneWithoutSource(SourceView& pane, int core)
{
    // Text already on show stays as it is; clearing pcLine just removes the PC's mark, which would
    // point at a statement the program has left.
    if (pane.text) {
        pane.pcLine = 0;
        ViewsUi().RepaintView(pane);
        return;
    }
    const FunctionRecord* f = start_function();
    // A file already tried (and not found) is not asked for again.
    if (f == nullptr || last_loaded[core] == f->file)
        return;
    last_loaded[core] = f->file;
    ReloadPane(pane, *f->file, 0);
    const int first = static_cast<int>(f->firstLine);
    SetTopLine(pane, first < 4 ? first : first - 2);
    ViewsUi().ViewChanged(pane);
    main_pane_shown = true;
}

// Sorts the stop into three cases: the PC off a statement boundary, on a boundary but without a
// current position, and on a known position. The first two open the disassembly window, because
// source alone may not show where the program stands; the third only repaints it if it is already
// open.
void FollowProgramCounter(SourceView& pane, int core)
{
    const uint32_t pc = ReadCorePC(core);
    Views().KivCodeMemUpdate(0);
    const DebugNode* position = DisplayPosition(core);
    if (!IsSourceBoundary(pc)) {
        // The title follows the PC: a position whose function the PC has
        // left (the start-up code after main returned) is not shown.
        if (position == nullptr || !in_function(position->function, pc))
            SetMainWindowTitle("", nullptr, 0, core);
        open_disassembly();
        if (in_c_function(pc))
            ClearSourceView(pane);  // inside a statement
        else
            ShowPaneWithoutSource(pane, core);
        Views().RepaintDisassemblyWindow();
        return;
    }
    // Without a current position the line node at the PC supplies title, file and line. If that
    // has no node or no file record either, the pane falls back to what ShowPaneWithoutSource
    // gives.
    if (position == nullptr) {
        DebugNode* node = FindLineNodeAtAddress(pc);
        if (node != nullptr)
            set_title(node, core);
        else
            SetMainWindowTitle("", nullptr, 0, core);
        open_disassembly();
        Views().RepaintDisassemblyWindow();
        main_pane_shown = true;
        SourceFileRecord* file = node != nullptr ? FindSourceFile(node->text) : nullptr;
        if (file != nullptr) {
            ReloadPane(pane, *file, node->line);
            last_loaded[core] = file;
        } else {
            ShowPaneWithoutSource(pane, core);
        }
        return;
    }
    const FunctionRecord* function = position->function;
    SourceFileRecord* file = function != nullptr ? function->file : nullptr;
    // The node's own file name decides when it differs from the function's file, as with code that
    // came from an included file. If no record has that name, the function's file is kept.
    if (file == nullptr || file->name != position->text)
        if (SourceFileRecord* named = FindSourceFile(position->text))
            file = named;
    if (file == nullptr)
        return;
    const int line = position->line;
    // Same file with its text present: only the line moves. Any other case loads the text anew.
    if (file == last_loaded[core] && pane.text) {
        ShowLine(pane, line);
        if (!main_pane_shown)
            main_pane_shown = true;
        ViewsUi().ViewChanged(pane);
    } else {
        ReloadPane(pane, *file, line);
    }
    last_loaded[core] = file;
    main_pane_shown = true;
    last_function[core] = function;
    last_file[core] = file;
    RepaintSourceViews();
    set_title(position, core);
    if (Frame().windows.disassemblyWindowShown)
        Views().RepaintDisassemblyWindow();
}

void UpdateSourceViews()
{
    if (panes[0] != nullptr)
        FollowProgramCounter(*panes[0], 0);
    if ((TwoCoreFlags() & SECOND_CORE_FLAG) != 0 && panes[1] != nullptr)
        FollowProgramCounter(*panes[1], 1);
    Views().RefreshVariableViews();
}

// The event passed in is not looked at: lists and marks are refreshed as a whole, whichever event
// changed.
void RefreshEventViews(const EventRecord*)
{
    ShowEventViews();
    CountActiveEvents();
}

void ShowEventViews()
{
    // Lists are set aside and handled after the loop, since one that has run empty is destroyed
    // and that erases from views.
    std::vector<SourceView*> lists;
    for (const auto& v : views) {
        if (v->kind == VIEW_EVENTS)
            lists.push_back(v.get());
        else if (v->isSource())
            ViewsUi().RepaintView(*v);
    }
    for (SourceView* v : lists) {
        bool any = std::any_of(Events().begin(), Events().end(), [](const EventRecord& e) { return e.user != 0; });
        if (!any) {
            DestroyView(*v);
            continue;
        }
        StartTextBuffer(*v, 1024);
        AppendBufferStrings(*v, {EventListText()});
        TextLoaded(*v, 0);
        // The selected row stays while it is still an event's.
        if (v->selectedRow > v->lineCount)
            v->selectedRow = 0;
        ViewsUi().ViewChanged(*v);
    }
}

void RepaintSourceViews()
{
    for (const auto& v : views)
        if (v->isSource())
            ViewsUi().RepaintView(*v);
}

void ReloadMissingTexts()
{
    for (const auto& v : views) {
        // Main panes are left out because FollowProgramCounter loads their text. What remains is
        // named source browsers that have none yet.
        if (v->text || !v->isSource() || v->kind == VIEW_MAIN_PANE || v->name.empty())
            continue;
        // A failed load changes nothing, so the view is tried again on the next call.
        if (std::optional<std::string> text = LoadSourceText(v->name, false)) {
            v->text = std::move(text);
            if (v->fileKind == 0)
                v->fileKind = SourceFileKind(v->name);
            TextLoaded(*v, 0);
            ViewsUi().ViewChanged(*v);
        }
    }
}

void ForgetPaneFiles() { last_loaded[0] = last_loaded[1] = nullptr; }

void ClearSourcePositions()
{
    last_function[0] = last_function[1] = nullptr;
    last_file[0] = last_file[1] = nullptr;
}

// The callbacks copy the names, colours and widths they need and hold no reference to the view.
// They do keep the file record's pointer and read Events() when called, so the context must not
// outlive the loaded tables.
PaintContext MakePaintContext(const SourceView& view)
{
    PaintContext ctx;
    const DisplaySettings& d = TheDisplaySettings();
    ctx.syntaxColouring = SyntaxColouringSetting();
    // The markers of a list switch its colours whatever the setting.
    if (view.kind == VIEW_LIST)
        ctx.syntaxColouring = true;
    ctx.bkptOn = d.bkptOn;
    ctx.bkptOff = d.bkptOff;
    ctx.source = d.source;
    ctx.search = GetDisplayColor(18);
    ctx.tableColour = [](int index) { return GetDisplayColor(index); };
    if (view.kind == VIEW_EVENTS) {
        // The selected row spans the window, on the colour of its event's state.
        const int edge = std::max(view.width, view.leftColumn + view.visibleColumns + 1);
        // The edge is the larger of the window's width and the last column scrolled into view:
        // width 80, left column 10 and 75 visible columns give 86, so the bar still reaches the
        // right side after scrolling.
        const uint32_t text = view.textColour, on = d.bkptOn, off = d.bkptOff;
        ctx.selectedEventRow = [edge, text, on, off](int line) {
            int n = 0;
            for (const EventRecord& e : Events())
                if (e.user != 0 && ++n == line)
                    return DrawEventLine(e, text, on, off, edge);
            return std::vector<Cell>{};
        };
    }
    if (!view.isSource())
        return ctx;
    const SourceFileRecord* file = ViewFile(view);
    const std::string name = view.name;
    // The test for code comes first, so a line without code shows no event mark even when an
    // event's range covers it.
    ctx.lineMark = [file, name](int line) {
        if (file == nullptr || !HasCodeAtLine(file, static_cast<uint32_t>(line)))
            return LineMark::NoCode;
        if (const EventRecord* e = line_event(file, name, line))
            return e->enabled != 0 ? LineMark::EventOn : LineMark::EventOff;
        return LineMark::Normal;
    };
    ctx.lineAddress = [file](int line) -> std::optional<std::pair<uint32_t, bool>> {
        if (file == nullptr)
            return std::nullopt;
        const DebugNode* node = GetLineMatch(file, static_cast<uint32_t>(line));
        if (node == nullptr)
            return std::nullopt;
        return std::make_pair(node->address, node->address != 0);
    };
    // The statement at the program counter, when it lies in this view's file.
    const DebugNode* position = DisplayPosition(view.kind == VIEW_MAIN_PANE ? view.core : 0);
    // Main panes ask about their own core and other views about core 0. No statement is marked
    // while the program runs or when the PC is inside a statement.
    if (position != nullptr && position->text == view.name && !Frame().windows.running &&
        IsSourceBoundary(ReadCorePC(view.kind == VIEW_MAIN_PANE ? view.core : 0))) {
        ctx.pc.line = position->line;
        // Columns are used only when the statement ends on the line it starts on. They change from
        // counting from 1 to counting from 0: columns 5 and 12 become 4 and 11.
        if (position->endColumn != 0 && position->endLine == position->line) {
            ctx.pc.startColumn = position->column > 0 ? position->column - 1 : 0;
            ctx.pc.endColumn = position->endColumn > 0 ? position->endColumn - 1 : 0;
        }
    }
    return ctx;
}

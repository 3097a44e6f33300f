// The event editors (code, data and time events) as models of their
// controls: the checks that keep a dialog open, the command each builds,
// and the replacement of an edited event. Also the events list's line
// texts and the breakpoint file (".bkp") written from that list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct EventRecord;
struct SourceView;

// Control numbers of the editors.
enum EventEditorControl : int {
    EDIT_WHOLE = 101,
    EDIT_ON_ENTRY = 102,
    EDIT_COUNT = 109,
    EDIT_START = 111,
    EDIT_END = 113,
    EDIT_STATUS = 115,
    EDIT_ACTION = 117,
    EDIT_ADDRESS = 119,
    EDIT_BREAKPOINT = 140,
    EDIT_WATCHPOINT = 141,
    EDIT_OK = 150,
    EDIT_CANCEL = 151,
    EDIT_FILE = 610,
    EDIT_FUNCTION = 611,
    EDIT_VARIABLE = 615,
    EDIT_ON_OFF = 801,
};

// The editors by menu command.
enum EventEditorKind : int { CODE_EVENT_EDITOR = 805, DATA_EVENT_EDITOR = 806, TIME_EVENT_EDITOR = 807 };

// The dialog's help context while it is open (20 code, 21 data, 22 time).
int EventEditorHelpContext(int editor);
// The editor for a menu command (805 to 807), or for an edited event with
// command 0 (its class: 'D' data, 'T' time, else code); 0 for others.
int EventEditorFor(int command, const EventRecord* event);

// The Whole/On Entry choice (101 or 102), kept between dialogs; On Entry
// at first.
int WholeOrEntryChoice();
void SetWholeOrEntryChoice(int control);

// What the controls hold, as texts.
struct EventEditorFields {
    std::string file;      // 610
    std::string function;  // 611
    std::string variable;  // 615
    std::string address;   // 119
    std::string start;     // 111
    std::string end;       // 113
    std::string count;     // 109
    std::string action;    // 117
    bool watch = false;    // 141 checked, else 140
    bool suspended = false;  // 115 shows "Suspended"
};

// The command an editor's "&Ok" builds, or the message of the first check
// that failed (the dialog stays open). Both empty: nothing to do.
struct EventEditorCommand {
    std::string command;
    std::string error;
};
EventEditorCommand BuildCodeEventCommand(const EventEditorFields& fields);
// The data editor always asks for access ("/T:A"); no variable: nothing.
EventEditorCommand BuildDataEventCommand(const EventEditorFields& fields);

// The start and end lines the editor shows for a function: its first line
// twice ("On Entr&y") or its first and last ("&Whole"); none when no
// function has that name.
std::optional<std::pair<uint32_t, uint32_t>> FunctionLinesFor(std::string_view function, int wholeOrEntry);

// The controls of an edited event (code or data editor).
EventEditorFields FieldsOfEvent(const EventRecord& event);

// Runs an editor's command for a new event (edited 0) or in place of the
// edited event of that number, then applies the status. The edited event
// is removed only after its replacement exists, and a new event is
// suspended only when the command made one: a command that fails leaves
// the list as it was. The number of the resulting event, 0 after a failure.
int ApplyEventEditorCommand(const std::string& command, int edited, bool suspended, bool data);

// "O&n/off" on an edited event: its active flag switches at once.
void ToggleEventActive(int number);

// One line of the events list: the colour byte (15 active, 14 suspended)
// and the line feed with `text`, else as painted.
std::string EventLineText(const EventRecord& event, bool text);
// `DrawEventLine`: the cells of a selected row of the events list: the
// event's painted line in the list's text colour on the background of an
// active or a suspended event, padded with blanks to the right edge (the
// column count).
struct Cell;
std::vector<Cell> DrawEventLine(const EventRecord& event, uint32_t textColour, uint32_t activeBackground,
                                uint32_t suspendedBackground, int rightEdge);
// The events list's whole text: one line per user event.
std::string EventListLines();

// A line without its colour codes (1 and 21 with the byte after them; 14,
// 15 and 26).
std::string WithoutColourCodes(std::string_view line);
// The breakpoint file's text of the list view's lines; its first line when
// printing.
constexpr const char* EVENT_LIST_HEADING = "\n\tEvents\n\n";
std::string BreakpointFileText(const SourceView& view);
// Writes it ("Can't write " and the name when the file cannot be made).
bool SaveEventList(const SourceView& view, const std::string& path);
// The print line source: the heading with `first`, then each line plain,
// none after the last.
std::optional<std::string> EventListPrintLine(bool first, const SourceView& view);
// Command 121 of the events list: its lines printed under "BREAKPOINTS".
int PrintEventList(const SourceView& view);

// The digits-only (NUMEDIT) fields of the editors: the hit count and the
// start and end lines; the other edit fields take any text.
bool EventEditorDigitsOnly(int control);

/*
 * Looks up numbered message texts, composes the main window's caption and serves the stop poll and
 * a few small helpers. The caption is the one piece of state kept between calls:
 * SetMainWindowTitle gathers the kernel's state and the previous caption into a TitleContext, lets
 * ComposeMainWindowTitle build the new text from that alone, then stores it and hands it to the
 * frame. Because core 1's position is appended to the stored caption, core 0's caption has to be
 * set first. Message lookup goes through one static buffer, so a returned text lasts until the
 * next lookup.
 */
#include "debugger/ui/model/message_texts.h"

#include <algorithm>
#include <cstring>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/frame_ui.h"

namespace {

// The texts exactly as stored (blanks at either end included): whole
// messages, and pieces that callers join with other text.
constexpr MessageRow rows[] = {
    {1, "SOURCE DEBUGGER FOR"},
    {2, "are you sure ?"},
    {3, "no debug symbol table"},
    {4, "P0x1B,0x1D,0x1A,0x70,0x1E,0x3E,0x1C,0x3E,0x07,0xf0,0x42,0x7F"},
    {5, "can't open: "},
    {6, "***** absolute *****"},
    {7, "bad processor or relocatable"},
    {8, "read error"},
    {9, "memory file overflow"},
    {10, "write error"},
    {11, "unknown command"},
    {12, "zero divide"},
    {13, "syntax error"},
    {14, "name too long"},
    {15, "symbol not found"},
    {16, "unknown register"},
    {17, "illegal instruction"},
    {18, "***** breakpoint"},
    {19, "seek error"},
    {20, "incorrect symbol name"},
    {21, "uncomplete instruction"},
    {22, "cannot redirect"},
    {23, "offset too large"},
    {24, "incompatible registers"},
    {25, "value too large"},
    {26, "incorrect index register"},
    {27, "incorrect addressing mode"},
    {28, "uncompatible addressing mode"},
    {29, "incorrect size modifier"},
    {30, "stack overflow"},
    {31, "address out of bounds"},
    {32, "incorrect argument"},
    {33, "too many arguments"},
    {34, "string too long"},
    {35, "command not supported"},
    {36, "log file already opened"},
    {37, "cannot create file"},
    {38, "Loading debug symbols"},
    {39, "L"},
    {40, "C source display /on/off/not avalaible/"},
    {41, "source line not found"},
    {42, "Loading user program"},
    {43, "Startup file: "},
    {44, "missing input file name "},
    {45, "no C source defined"},
    {46, "no frame defined"},
    {47, "unknown type name"},
    {48, "not available here"},
    {49, "Enter a command: "},
    {51, "internal error"},
    {52, "incorrect variable"},
    {53, "not an addressable variable"},
    {54, "variable can't be accessed"},
    {55, "illegal type"},
    {56, "unkown field"},
    {57, "illegal operator"},
    {58, "illegal extension for command"},
    {59, "illegal breakpoint"},
    {60, "incorrect function name"},
    {61, "expression not updatable"},
    {62, "first C line at"},
    {63, "entry point at"},
    {64, "invalid entry point"},
    {65, "monitor already declared"},
    {66, "monitor not found"},
    {67, "incorrect function"},
    {68, "missing "},
    {69, " on line: cannot remove"},
    {70, " modified"},
    {71, "breakpoint already set"},
    {72, "any line"},
    {73, "breakpoint not found"},
    {74, "no breakpoint"},
    {75, "file not found"},
    {76, "function not found"},
    {77, "line not found"},
    {78, "Functions in file"},
    {79, " Can't access the emulator, strike any key to continue"},
    {80, "Set up the emulator and strike \\ when ready"},
    {81, "WARNING !!! Leaving entry function. "},
    {83, "Strike any key to continue..."},
    {84, "WARNING !!! Timeout on emulator link"},
    {85, "no code at that location"},
    {86, "function in stack frame"},
    {87, "Transparent Mode Not Available. Strike any key to continue."},
    {88, "at address "},
    {89, " Can't communicate with the monitor, strike any key to exit."},
    {90, "Illegal port specification: "},
    {91, "Illegal speed specification: "},
    {92, "Can't communicate with the emulator"},
    {93, "Illegal address: "},
    {94, " Loading emulator code"},
    {95, " calls"},
    {96, " Communication port:"},
    {97, "assertion not found "},
    {98, "function has too complex return type or arguments"},
    {99, " illegal term "},
};

// The caption last composed. It is an input as well as a result, since core 1's caption starts
// from it.
std::string title;

// Cuts the piece to the room left and drops it entirely once the title is full. The size test
// comes first because the unsigned subtraction would wrap round to a huge length if the title were
// already over the limit.
void append_bounded(std::string& to, std::string_view piece)
{
    if (to.size() < TITLE_LIMIT)
        to.append(piece.substr(0, TITLE_LIMIT - to.size()));
}

}  // namespace

std::span<const MessageRow> DebuggerMessageTable() { return rows; }

const char* DebuggerMessageText(int number)
{
    static char buffer[255];
    // The binary search needs the rows in ascending number order, so a new row must go in its
    // place. The numbers have gaps: looking up 50 lands on row 51, and the comparison of the
    // number below turns that into the "Err" text.
    auto it = std::lower_bound(std::begin(rows), std::end(rows), number,
                               [](const MessageRow& r, int n) { return r.number < n; });
    size_t n;
    if (it != std::end(rows) && it->number == number) {
        n = std::min(std::strlen(it->text), sizeof buffer - 1);
        std::memcpy(buffer, it->text, n);
    } else {
        // One byte is held back from the formatter, as from the copy above, so that the
        // terminating zero has room at the end of the buffer.
        n = FormatIntoBuffer(buffer, sizeof buffer - 1, " **** Err %l ****", {number});
    }
    buffer[n] = '\0';
    return buffer;
}

int PrintDebuggerMessage(int number)
{
    PrintError({DebuggerMessageText(number)});
    return 1;
}

// Any core number other than 0 is named "Core 1".
const char* TitleCoreName(int core) { return core == 0 ? "Core 0" : "Core 1"; }

std::string ComposeMainWindowTitle(const TitleContext& c, std::string_view file, const char* function,
                                   uint16_t line, int core)
{
    // An aborted load overrides everything else, for either core: the caption shrinks to the bare
    // name and positions shown earlier are lost.
    if (c.loadAborted)
        return "Kiv";
    // A function named "." still shows a position, but as file and line without the "name():"
    // part. A null function leaves the position out altogether.
    const bool dot = function != nullptr && std::strcmp(function, ".") == 0;
    const bool has_function = function != nullptr;
    const std::string number = std::to_string(line);
    std::string t;
    if (core == 0) {
        t = "Kiv ";
        if (!c.programLoaded)
            return t;
        // A loaded program without a position shows its name alone, as in "Kiv (prog)".
        if (!has_function) {
            append_bounded(t, "(" + c.programName + ")");
            return t;
        }
        append_bounded(t, "(" + c.programName + ")  ");
        if (c.twoCoreFlags != 0) {
            append_bounded(t, "       ");
            append_bounded(t, TitleCoreName(0));
            append_bounded(t, " at ");
        }
        if (!dot) {
            append_bounded(t, function);
            append_bounded(t, "():");
        }
        append_bounded(t, file);
        append_bounded(t, ":");
        append_bounded(t, number);
        append_bounded(t, " ");
        return t;
    }
    // Core 1 builds on the caption as it stands, normally the one just composed for core 0. Each
    // further call for core 1 appends another position, so core 0 has to be composed anew before
    // core 1 is.
    t = c.currentCaption.substr(0, TITLE_LIMIT);
    if (!has_function)
        return t;
    append_bounded(t, "         ");
    append_bounded(t, TitleCoreName(core));
    append_bounded(t, " at ");
    if (!dot) {
        append_bounded(t, function);
        append_bounded(t, "():");
    }
    append_bounded(t, file);
    append_bounded(t, ":");
    append_bounded(t, number);
    return t;
}

void SetMainWindowTitle(std::string_view file, const char* function, uint16_t line, int core)
{
    TitleContext c;
    c.loadAborted = LoadAbortRequested();
    c.programName = ProgramFileName();
    // An empty program name is what counts as no program loaded.
    c.programLoaded = !c.programName.empty();
    c.twoCoreFlags = TwoCoreFlags();
    c.currentCaption = title;
    title = ComposeMainWindowTitle(c, file, function, line, core);
    Ui().SetCaption(title);
}

const std::string& MainWindowTitle() { return title; }

bool IsStopRequest(PolledMessage kind, uint32_t parameter)
{
    return (kind == PolledMessage::Command && parameter == 1) || (kind == PolledMessage::Character && parameter == 27);
}

void HandleStopRequest()
{
    RequestStop();
    TheFrame().refreshRun = false;
    Frame().windows.running = false;
    Ui().FocusMainWindow();
}

bool IsCtrlDeleteDown() { return (Ui().ModifierState() & 2) != 0 && Ui().IsDeleteKeyDown(); }

// The mask clears the top byte, which the complement would otherwise set: 0x00FF8000 becomes
// 0x00007FFF.
uint32_t InvertColor(uint32_t colour) { return ~colour & 0x00FFFFFFu; }

// The result is 0 on every failure, so a caller that must tell a failure from a true zero has to
// pass `error`. An evaluation that gives neither a value nor a code also yields 0, with error 0.
int32_t EvaluateNumber(const char* text, int* error)
{
    int code = 0;
    const char* cursor = text;
    ValueBlock* value = xexpr(&cursor, &code, 1);
    int32_t result = 0;
    // Text left over is looked at only when the evaluation succeeded, so the evaluator's own code
    // is not replaced by -1. White space after the expression is accepted.
    if (code == 0 && *SkipWhiteSpace(cursor) != '\0')
        code = -1;
    else if (code == 0 && value != nullptr)
        result = value->integerValue();
    xfree(value);
    if (error != nullptr)
        *error = code;
    return result;
}

/*
 * Looks up the kernel's message texts and routes what the kernel says to its destination. Errors
 * pass through PrintError, which counts them and picks one destination by the state of the moment.
 * Plain and formatted output both pass through command_output, which appends to the innermost live
 * OutputCapture or, without one, writes to the frame. Errors bypass that step, so they do not land
 * in an OutputCapture. The error count, the command file flag and the capture pointer are state
 * shared across calls.
 */
#include "debugger/kernel/messages.h"

#include <algorithm>
#include <cstring>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/services.h"

namespace {

// The message texts, each exactly as stored (trailing blanks included).
constexpr MessageRow rows[] = {
    {1, "SOURCE DEBUGGER FOR"},
    {2, "are you sure ?"},
    {3, "no debug symbol table"},
    {5, "can't open: "},
    {6, "***** absolute *****"},
    {8, "read error"},
    {9, "memory file overflow"},
    {11, "unknown command"},
    {12, "zero divide"},
    {13, "syntax error"},
    {14, "name too long"},
    {15, "symbol not found"},
    {16, "unknown register"},
    {17, "illegal instruction"},
    {19, "seek error"},
    {22, "cannot redirect"},
    {23, "offset too large"},
    {24, "incompatible registers"},
    {25, "value too large"},
    {26, "incorrect index register"},
    {27, "incorrect addressing mode"},
    {28, "uncompatible addressing mode"},
    {29, "incorrect size modifier"},
    {30, "stack overflow"},
    {32, "incorrect argument"},
    {33, "too many arguments"},
    {34, "string too long"},
    {36, "log file already opened"},
    {37, "cannot create file"},
    {39, "L"},
    {40, "C source display /on/off/not avalaible/"},
    {41, "source line not found"},
    {44, "missing input file name "},
    {45, "no C source defined"},
    {46, "no frame defined"},
    {47, "unknown type name"},
    {48, "not available here"},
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
    {66, "monitor not found"},
    {67, "incorrect function"},
    {68, "missing "},
    {69, " on line: cannot remove"},
    {70, " modified"},
    {73, "breakpoint not found"},
    {74, "no breakpoint"},
    {75, "file not found"},
    {76, "function not found"},
    {77, "line not found"},
    {78, "Functions in file"},
    {80, "Set up the emulator and strike \\ when ready"},
    {83, "Strike any key to continue..."},
    {85, "no code at that location"},
    {86, "function in stack frame"},
    {97, "assertion not found "},
    {98, "function has too complex return type or arguments"},
    {99, " illegal term "},
};

std::string join(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (std::string_view p : pieces)
        text += p;
    return text;
}

}  // namespace

std::span<const MessageRow> MessageTable() { return rows; }

const char* GetMessageText(int number)
{
    static thread_local char buffer[255];
    // The binary search needs the rows in ascending number order, so a new row must go in its
    // place. The numbers have gaps: for 4 the search lands on row 5, the numbers differ, and the
    // text becomes " **** Err 4 ****".
    auto it = std::lower_bound(std::begin(rows), std::end(rows), number,
                               [](const MessageRow& r, int n) { return r.number < n; });
    if (it != std::end(rows) && it->number == number) {
        std::strncpy(buffer, it->text, sizeof buffer - 1);
        // strncpy leaves no terminator when the text fills the space, so it is set here.
        buffer[sizeof buffer - 1] = '\0';
    } else {
        size_t n = FormatIntoBuffer(buffer, sizeof buffer - 1, " **** Err %l ****", {number});
        buffer[n] = '\0';
    }
    return buffer;
}

namespace {
bool command_file_error = false;
uint32_t errors_reported = 0;
}  // namespace

bool CommandFileErrorSeen() { return command_file_error; }
void ClearCommandFileErrorSeen() { command_file_error = false; }

uint32_t ErrorsReported() { return errors_reported; }

void PrintError(std::initializer_list<std::string_view> pieces)
{
    // Counted before the destination is chosen, so errors on every path are included.
    ++errors_reported;
    if (CommandFileRunning()) {
        // The message is a line of its own: the next command's echo does
        // not run on after it.
        command_file_error = true;
        Frame().WriteCommandOutput("#error: ");
        // Remembers the last non-empty piece, so that a newline is added only when the message did
        // not end with its own.
        std::string_view last;
        for (std::string_view p : pieces)
            if (!p.empty())
                Frame().WriteCommandOutput(last = p);
        if (last.empty() || last.back() != '\n')
            Frame().WriteCommandOutput("\n");
        return;
    }
    std::string text = join(pieces);
    // An extension's capture gets the text as joined, before the newline for typed commands is
    // added.
    if (Ext().CaptureErrorText(text))
        return;
    if (Frame().windows.typedCommand) {
        if (text.empty() || text.back() != '\n')
            text += '\n';
        Frame().WriteCommandOutput("#error: ");
        Frame().WriteCommandOutput(text);
        return;
    }
    Frame().ShowErrorBox(text);
}

void PrintErrorMessage(int number)
{
    // A copy is taken because the buffer behind GetMessageText is reused by its next call, which
    // could come while the error is being reported.
    std::string text = GetMessageText(number);
    PrintError({text});
}

namespace {
OutputCapture* capture = nullptr;

void command_output(std::string_view text)
{
    if (capture != nullptr)
        capture->text.append(text);
    else
        Frame().WriteCommandOutput(text);
}
}  // namespace

// Captures nest: each remembers the one before it and puts it back when destroyed, so they must
// end in reverse order of creation. Text caught by the inner one is not passed to the outer.
OutputCapture::OutputCapture() : outer_(capture) { capture = this; }
OutputCapture::~OutputCapture() { capture = outer_; }

void PrintText(std::initializer_list<std::string_view> pieces)
{
    for (std::string_view p : pieces)
        if (!p.empty())
            command_output(p);
}

// The context is unused, since command_output finds the destination itself through the capture
// pointer.
void FormattedOutputSink(void*, const char* text, size_t count) { command_output({text, count}); }

void WriteFormattedOutput(const char* format, FormatArgs args) { FormatOutput(FormattedOutputSink, nullptr, format, args); }

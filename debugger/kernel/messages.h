// Everything the kernel says: the message table by number, errors and
// their routing, plain output and formatted output.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "debugger/kernel/format.h"

// One row of the message table.
struct MessageRow {
    int number;
    const char* text;
};
// The whole table, in number order.
std::span<const MessageRow> MessageTable();

// The text of a message; " **** Err <n> ****" for a number without one.
// The result is a static buffer (255 bytes), overwritten by the next call.
const char* GetMessageText(int number);

// Reports an error made of the pieces, emitted one after the other: while a
// command file runs, "#error: " and the pieces go to the command output;
// while an extension captures its command's errors, the joined text becomes
// that call's result; otherwise the frame shows it in an "Error" box.
void PrintError(std::initializer_list<std::string_view> pieces);
// True once an error was reported while a command file ran: a batch
// session in which a command failed ends with a failure status.
bool CommandFileErrorSeen();
void ClearCommandFileErrorSeen();
// The number of errors reported so far (a command that reports what a
// callee did not say asks whether it said anything).
uint32_t ErrorsReported();
// PrintError of a message's text alone.
void PrintErrorMessage(int number);
// Writes the pieces, in order, to the command output.
void PrintText(std::initializer_list<std::string_view> pieces);
// Formatted output to the command output (FormatOutput with the command
// output as its sink).
void WriteFormattedOutput(const char* format, FormatArgs args);
inline void WriteFormattedOutput(const char* format, std::initializer_list<FormatArg> args)
{
    WriteFormattedOutput(format, FormatArgs(args.begin(), args.size()));
}
// The sink of WriteFormattedOutput.
void FormattedOutputSink(void* context, const char* text, size_t count);

// While an OutputCapture lives, command output (PrintText and formatted
// output, not errors) goes into its text instead of the frame: the value
// texts of monitors and windows are made this way.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    std::string text;

private:
    OutputCapture* outer_;
};

// Small services the whole debugger leans on: the debugger's numbered
// message texts, the main window's caption that tells where the target
// stands, what the stop poll does with a stop request, and a few one-line
// helpers (a typed number, a colour's complement, a key chord).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "debugger/kernel/messages.h"  // MessageRow

// The debugger's message table, numbered from 1 in number order (numbers
// without a row exist). The kernel's own table is a part of it.
std::span<const MessageRow> DebuggerMessageTable();
// The text of a row in a static buffer of 255 bytes (cut to 254
// characters), overwritten by the next call; " **** Err <n> ****" for a
// number without a row.
const char* DebuggerMessageText(int number);
// Reports the row as an error (PrintError); returns 1.
int PrintDebuggerMessage(int number);

// The caption after the position of a core, composed from the current
// caption for core 1 (appended to it). No function name (or ".") means no
// position. Bounded by the 1024-character title buffer.
struct TitleContext {
    bool loadAborted = false;
    bool programLoaded = false;
    std::string programName;
    uint32_t twoCoreFlags = 0;
    std::string currentCaption;  // what core 1 appends to
};
constexpr size_t TITLE_LIMIT = 1023;
std::string ComposeMainWindowTitle(const TitleContext& context, std::string_view file, const char* function,
                                   uint16_t line, int core);
// The name of a core in the caption.
const char* TitleCoreName(int core);
// Composes from the kernel's state and sets the frame's caption.
void SetMainWindowTitle(std::string_view file, const char* function, uint16_t line, int core);
// The caption last set here.
const std::string& MainWindowTitle();

// A message the stop poll takes from the queue: a command with the OK
// identifier (1) or the Escape character is a stop request, which is
// consumed instead of delivered.
enum class PolledMessage { Command, Character, Other };
bool IsStopRequest(PolledMessage kind, uint32_t parameter);
// The stop request: the kernel's stop flag raised, the frame's two running
// flags cleared, the keyboard focus on the main window.
void HandleStopRequest();

// True while Ctrl and Delete are both held down.
bool IsCtrlDeleteDown();
// Each of the three colour bytes replaced by 255 minus itself; top byte 0.
uint32_t InvertColor(uint32_t colour);
// The integer value of an expression text; `error` gets the evaluator's
// code, or -1 (result 0) when text is left after the expression.
int32_t EvaluateNumber(const char* text, int* error);

/*
 * Holds the table of command words and finds the row for the word at the start of a statement.
 * FindCommand() copies and lower-cases the word, then walks the rows in order and returns the
 * first whose name fits exactly up to a separator. The row carries the handler and the flags for
 * the caller; the lookup itself acts on just one flag, InternalsOnly, against the mode that
 * SetInternalsMode() keeps.
 */
#include "debugger/kernel/command_table.h"

#include <cctype>
#include <cstring>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/data_commands.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/event_commands.h"
#include "debugger/kernel/file_channels.h"
#include "debugger/kernel/neighbour_commands.h"
#include "debugger/kernel/program_commands.h"
#include "debugger/kernel/run_commands.h"
#include "debugger/kernel/source_commands.h"

namespace {

// Short names keep each table row on one line; a row combines them with "|".
constexpr uint16_t NR = NoViewRefresh;
constexpr uint16_t DI = NeedsDebugInfo;
constexpr uint16_t FR = NeedsFrame;
constexpr uint16_t IO = InternalsOnly;

// Each row gives the name, the number of characters to match, the flags and the handler. The
// number must equal the name's length: a smaller one would accept only the shortened word, as the
// next character has to be a separator. Abbreviations are therefore rows of their own with the
// same handler: "b" and "break" are found, "br" is not. The "internals" row carries no IO flag, so
// it is found while the mode is off.
constexpr CommandTableEntry rows[] = {
    {"internals", 9, 0, HandleInternalsCommand},
    {"a", 1, DI, HandleActivCommand},
    {"activ", 5, DI, HandleActivCommand},
    {"cmdwin", 6, 0, HandleCmdwinCommand},
    {"deact", 5, DI, HandleDeactCommand},
    {"b", 1, NR, HandleBreakCommand},
    {"break", 5, NR, HandleBreakCommand},
    {"w", 1, 0, HandleWatchCommand},
    {"watch", 5, 0, HandleWatchCommand},
    {"del", 3, 0, HandleDeleteCommand},
    {"delete", 6, 0, HandleDeleteCommand},
    {"db", 2, 0, HandleDbreakCommand},
    {"dbreak", 6, 0, HandleDbreakCommand},
    {"dw", 2, 0, HandleDwatchCommand},
    {"dwatch", 6, 0, HandleDwatchCommand},
    {"disa", 4, NR, HandleDisaCommand},
    {"path", 4, 0, HandlePathCommand},
    {"g", 1, 0, HandleGoCommand},
    {"go", 2, 0, HandleGoCommand},
    {"start", 5, IO, HandleStartCommand},
    {"status", 6, IO, HandleStatusCommand},
    {"stop", 4, IO, HandleStopCommand},
    {"tgo", 3, 0, HandleTgoCommand},
    {"tigo", 4, 0, HandleTigoCommand},
    {"record", 6, 0, SetRecordFile},
    {"move", 4, DI | FR, HandleMoveCommand},
    {"l", 1, 0, HandleLoadCommand},
    {"load", 4, 0, HandleLoadCommand},
    {"m", 1, 0, HandleMonitCommand},
    {"maximize", 8, 0, HandleMaximizeCommand},
    {"minimize", 8, 0, HandleMinimizeCommand},
    {"monit", 5, 0, HandleMonitCommand},
    {"rtmem", 5, 0, HandleRtmemCommand},
    {"rmonit", 6, 0, HandleRmonitCommand},
    {"files", 5, DI | NR, HandleFilesCommand},
    {"funcs", 5, DI | NR, HandleFuncsCommand},
    {"print", 5, DI, HandlePrintCommand},
    {"quit", 4, 0, HandleQuitCommand},
    {"r", 1, 0, HandleRegsCommand},
    {"regs", 4, 0, HandleRegsCommand},
    {"wregs", 5, 0, HandleWregsCommand},
    {"s", 1, 0, HandleStepCommand},
    {"step", 4, 0, HandleStepCommand},
    {"si", 2, 0, HandleIstepCommand},
    {"istep", 5, 0, HandleIstepCommand},
    {"mstep", 5, 0, HandleMstepCommand},
    {"so", 2, 0, HandleOstepCommand},
    {"ostep", 5, 0, HandleOstepCommand},
    {"stack", 5, 0, HandleStackCommand},
    {"wstack", 6, 0, HandleWstackCommand},
    {"frame", 5, DI | FR | NR, HandleFrameCommand},
    {"u", 1, DI, HandleUpdateCommand},
    {"updat", 5, DI, HandleUpdateCommand},
    {"update", 6, DI, HandleUpdateCommand},
    {"v", 1, DI | NR, HandleVarsCommand},
    {"vars", 4, DI | NR, HandleVarsCommand},
    {"write", 5, 0, HandleWriteCommand},
    {"x", 1, 0, HandleEvalCommand},
    {"eval", 4, 0, HandleEvalCommand},
    {"zero", 4, 0, HandleZeroCommand},
    {"mess", 4, 0, HandleMessCommand},
    {"sys", 3, 0, HandleSysCommand},
    {"input", 5, 0, HandleInputCommand},
    {"output", 6, 0, HandleOutputCommand},
    {"*", 1, 0, HandleCommentCommand},
    {"rem", 3, 0, HandleCommentCommand},
    {"dump", 4, 0, HandleDumpCommand},
    {"fill", 4, 0, HandleFillCommand},
    {"finish", 6, 0, HandleFinishCommand},
    {"mm", 2, 0, HandleMmCommand},
    {"fopen", 5, 0, HandleFopenCommand},
    {"fclose", 6, 0, HandleFcloseCommand},
    {"fread", 5, 0, HandleFreadCommand},
    {"fwrite", 6, 0, HandleFwriteCommand},
    {"rewind", 6, 0, HandleRewindCommand},
    {"remove", 6, 0, HandleRemoveCommand},
    {"pause", 5, 0, HandlePauseCommand},
    {"reset", 5, 0, HandleResetCommand},
    {"session", 7, 0, HandleSessionCommand},
    {"layout", 6, 0, HandleLayoutCommand},
};

// Must stay above the longest name in the table, now "internals" with 9 characters, so that the
// character after a match is still inside the copy.
constexpr size_t WORD_COPY = 16;
bool internals = false;

bool is_separator(char c)
{
    // The signed comparison takes in the control characters, the space and also the bytes 0x80 to
    // 0xFF, which are negative as signed char. Punctuation such as "(" or "=" does not end a word.
    return c == '\0' || c == ';' || c == '}' || static_cast<signed char>(c) <= 0x20 || c == 0x7F;
}

}  // namespace

// The rows are constant and live as long as the program, so the span and the pointers
// FindCommand() returns stay valid.
std::span<const CommandTableEntry> CommandTable() { return rows; }

// Handlers return this when no text is left to run, after an error or when they took the whole
// rest. It points to a literal, not into the statement.
const char* EmptyText() { return ""; }

bool InternalsMode() { return internals; }
void SetInternalsMode(bool on) { internals = on; }

// Null when no row fits. Leading white space is not skipped, so the text must begin with the word
// itself.
const CommandTableEntry* FindCommand(const char* text)
{
    // The working copy of the word: at most 16 characters, lower-cased.
    char word[WORD_COPY + 1];
    size_t n = 0;
    while (n < WORD_COPY && text[n] != '\0') {
        // The cast to unsigned char is needed because tolower() is undefined for negative values
        // other than EOF.
        word[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[n])));
        ++n;
    }
    word[n] = '\0';
    for (const CommandTableEntry& row : rows) {
        // A word shorter than the row's name is passed over before comparing. When both are
        // equally long, the character looked at next is the copy's NUL, which counts as a
        // separator: "go" at the end of the text is found, and so is "GO;s".
        if (row.matchLength > n || std::strncmp(row.name, word, row.matchLength) != 0)
            continue;
        if (!is_separator(word[row.matchLength]))
            continue;
        // With the mode off, "start", "status" and "stop" are treated like unknown words.
        if ((row.flags & InternalsOnly) != 0 && !internals)
            continue;
        return &row;
    }
    return nullptr;
}

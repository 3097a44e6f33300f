// The command window: the line editor behind the "Kiv>" prompt with its
// column counter, its history of the 20 newest lines and its output count,
// and the text it shows, as lines. Typing happens on the last line only;
// Enter runs that line through the kernel's `RunCommandLine`; every command
// output reaches it through `WriteCommandText`.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view COMMAND_PROMPT = "Kiv>";
constexpr int PROMPT_COLUMN = 4;
constexpr size_t COMMAND_HISTORY_SIZE = 20;
// The edit's text limit, and the count above which the next output line
// replaces the whole text (line breaks and typed lines counted, so the
// text never reaches the limit).
constexpr size_t COMMAND_TEXT_LIMIT = 65536;
constexpr size_t COMMAND_RESET_COUNT = 53248;
// The longest input line read at Enter, and the longest output line: a
// longer one is split.
constexpr size_t COMMAND_INPUT_LIMIT = 1022;
constexpr size_t COMMAND_OUTPUT_LINE = 10239;

enum class CommandKey { Up, Down, Left, Right, PageUp, PageDown, Home, End, Delete };

// A key typed into the window: a character (with its `forwarded` mark) or
// one of the keys above.
struct TypedKey {
    char character = 0;
    bool forwarded = false;
    std::optional<CommandKey> key;
};

struct CommandWindowState {
    bool open = false;
    std::vector<std::string> lines{""};  // the edit's text; the caret is on the last line
    int column = 0;                      // the caret's column on the last line
    size_t outputCount = 0;
    std::deque<std::string> history;  // newest first
    std::optional<size_t> historyCursor;
    size_t changes = 0;  // grows with every change of the text (the window repaints)
    // While a typed line's command runs, the keys its pumps hand on wait
    // here for the prompt after it, and then make the next line as typed.
    bool lineRunning = false;
    std::deque<TypedKey> typedAhead;
    // The last line is the input line behind a prompt: output that arrives
    // then (a command file's, a run started from a menu) goes on lines of
    // its own above it, and the input line follows as it was typed.
    bool prompted = false;
    // The line above the input line is output left open (no line feed
    // yet): the next output goes on with it.
    bool outputOpen = false;
};
CommandWindowState& TheCommandWindow();
void ResetCommandWindow();  // start-up state: closed, empty history

// Opened: an empty text with the prompt; closed: the text is lost, the
// history kept.
void OpenCommandEditor();
void CloseCommandEditor();
// Appends output (nothing while the window is closed); while the prompt
// waits for a line, the output goes before the prompt's line.
void WriteCommandText(std::string_view text);
// A key; false when it was swallowed (or kept for the next line while a
// typed line runs).
bool CommandKeyDown(CommandKey key);
// A typed character (Backspace 8, Enter 13); `forwarded` for a character
// the frame passed on: its Enter ends the line without running it. One
// typed while a typed line runs is kept for the next line.
void CommandCharacter(char c, bool forwarded = false);
// The text as one string (lines joined by "\n").
std::string CommandWindowText();

// The command file dialogs' settings: the directory as the dialog starts
// in it (a separator added), and a chosen path split at its last
// separator or ":" into the directory and the name kept.
std::string CommandFileStartDirectory(std::string_view value);
struct SplitPath {
    std::string directory;
    std::string name;
};
SplitPath SplitCommandFilePath(std::string_view path);
// Runs (input) or opens as the redirection file (output) the chosen file
// and keeps its directory and name in [CommandFile].
void UseCommandFile(std::string_view path, bool input);

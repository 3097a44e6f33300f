/*
 * Keeps the command window's text as a vector of lines with the caret on the last one, and moves
 * keys and output through a single state object. Typed keys edit the last line; Enter runs it
 * through the kernel, and its output comes back through WriteCommandText while the command is
 * still running. Two flags steer this: `prompted` decides whether output is appended or placed
 * above the input line, and `lineRunning` makes keys wait in a queue. The queue is replayed after
 * the command returns and the new prompt stands. An editor must be opened before output or
 * characters have any effect.
 */
#include "debugger/ui/model/command_window.h"

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/small_services.h"

namespace {

CommandWindowState state;

// Needs at least one line in the vector, because back() on an empty one is undefined. That is why
// clearing the text means assigning one empty line.
std::string& last_line() { return state.lines.back(); }

// Text at the caret; the caret moves past it.
void insert(std::string_view text)
{
    std::string& line = last_line();
    // The column is forced into 0 to the line's length, since string::insert throws for a position
    // past the end.
    size_t at = std::min(static_cast<size_t>(std::max(state.column, 0)), line.size());
    line.insert(at, text);
    state.column = static_cast<int>(at + text.size());
    ++state.changes;
}

void new_line()
{
    state.lines.emplace_back();
    state.column = 0;
    ++state.changes;
}

// One finished output line: the whole text replaced once the count is
// above the reset mark, else inserted at the caret; then a line break.
void finish_line(std::string_view line)
{
    // The replacement also drops what was open on the last line. Afterwards the count starts again
    // with this line and its line break.
    if (state.outputCount > COMMAND_RESET_COUNT) {
        state.lines.assign(1, std::string(line));
        state.column = static_cast<int>(line.size());
        state.outputCount = 0;
        ++state.changes;
    } else {
        insert(line);
    }
    new_line();
    state.outputCount += line.size() + 1;
}

void write_prompt()
{
    // The prompt goes in at the caret, so callers first see to it that the last line is empty and
    // the caret at 0. From here on `prompted` sends output above this line.
    insert(COMMAND_PROMPT);
    state.outputCount += COMMAND_PROMPT.size();
    state.column = PROMPT_COLUMN;
    state.prompted = true;
    state.outputOpen = false;
}

// Output at the caret: finished lines, and a remainder left open.
void write_output(std::string_view text)
{
    // For "a\nbc" the line "a" is finished and "bc" stays open on the last line, adding 2 and 2 to
    // the count. Text that ends in a line feed leaves an empty last line.
    size_t start = 0;
    while (start < text.size()) {
        size_t feed = text.find('\n', start);
        size_t end = feed == std::string_view::npos ? text.size() : feed;
        // Lines longer than the output line go in pieces, each a line.
        while (end - start > COMMAND_OUTPUT_LINE) {
            // A line of exactly 10239 characters stays whole; one of 10240 becomes a line of 10239
            // and a line of 1.
            finish_line(text.substr(start, COMMAND_OUTPUT_LINE));
            start += COMMAND_OUTPUT_LINE;
        }
        if (feed == std::string_view::npos) {
            std::string_view rest = text.substr(start);
            insert(rest);
            state.outputCount += rest.size();
            return;
        }
        finish_line(text.substr(start, end - start));
        start = feed + 1;
    }
}

// Output while the prompt waits: the input line is taken off, the output
// written where the previous output ended, and the input line put back
// after it, on a line of its own, with its caret where it was.
void write_before_prompt(std::string_view text)
{
    // The input line is held outside the vector because finish_line may replace the whole text
    // while the output is written.
    std::string input = std::move(last_line());
    const int column = state.column;
    // With "Kiv>g" waiting, the output "ab" gives the lines "ab" and "Kiv>g" and sets
    // `outputOpen`. A following "c\n" then takes the input line off, completes "abc" and puts
    // "Kiv>g" on the empty line after it.
    if (state.outputOpen) {
        state.lines.pop_back();
        state.column = static_cast<int>(last_line().size());
    } else {
        last_line().clear();
        state.column = 0;
    }
    write_output(text);
    state.outputOpen = !last_line().empty();
    if (state.outputOpen)
        new_line();
    last_line() = std::move(input);
    state.column = column;
    ++state.changes;
}

void show_history(size_t index)
{
    // The index must lie inside the history. What was typed on the input line is overwritten and
    // not kept.
    state.historyCursor = index;
    last_line() = std::string(COMMAND_PROMPT) + state.history[index];
    state.column = static_cast<int>(last_line().size());
    ++state.changes;
}

void add_history(const std::string& text)
{
    // The oldest line leaves at the back before the new one enters at the front, so the size stays
    // at 20 or less. Repeated lines are stored again.
    if (state.history.size() >= COMMAND_HISTORY_SIZE)
        state.history.pop_back();
    state.history.push_front(text);
}

void enter(bool forwarded)
{
    std::string line = last_line().substr(0, COMMAND_INPUT_LIMIT);
    // "Kiv>go" gives the command "go"; a line that does not begin with the prompt is taken whole.
    std::string text = line.compare(0, COMMAND_PROMPT.size(), COMMAND_PROMPT) == 0
                           ? line.substr(COMMAND_PROMPT.size())
                           : line;
    state.outputCount += last_line().size() + 1;
    state.column = static_cast<int>(last_line().size());
    // Cleared before the command runs, so that its output is appended from the new line on instead
    // of being put above an input line.
    state.prompted = false;
    state.outputOpen = false;
    new_line();
    // A forwarded Enter stops here: no command, no history entry and no new prompt.
    if (forwarded)
        return;
    if (!text.empty()) {
        const bool typed = Frame().windows.typedCommand;
        Frame().windows.commandWindowCommand = true;
        Frame().windows.typedCommand = true;
        // While this is set, keys that arrive during RunCommandLine go into the queue and do not
        // edit the text the command is writing to.
        state.lineRunning = true;
        RunCommandLine(text.c_str(), 1);
        state.lineRunning = false;
        Frame().windows.typedCommand = typed;
        Frame().windows.commandWindowCommand = false;
        add_history(text);
        // The new entry has shifted the indexes by one, so the next Up starts again at the newest
        // line.
        state.historyCursor.reset();
    }
    if (!state.open)
        return;  // the command closed the window
    // The prompt goes on a line of its own after output left open.
    if (!last_line().empty())
        new_line();
    write_prompt();
}

void character(char c, bool forwarded)
{
    if (c == '\b') {
        // The caret cannot go back past column 4, which protects the prompt from being erased.
        if (state.column <= PROMPT_COLUMN || state.column > static_cast<int>(last_line().size())) {
            ErrorBeep();
            return;
        }
        last_line().erase(static_cast<size_t>(state.column - 1), 1);
        --state.column;
        ++state.changes;
        return;
    }
    if (c == '\r' || c == '\n') {
        enter(forwarded);
        return;
    }
    // Control characters other than tab are ignored without a beep.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
        return;
    if (last_line().size() >= COMMAND_INPUT_LIMIT + COMMAND_PROMPT.size()) {
        ErrorBeep();
        return;
    }
    insert(std::string_view(&c, 1));
}

bool key_down(CommandKey key)
{
    switch (key) {
    case CommandKey::Up:
        // Index 0 is the newest line. With "c", "b", "a" stored, Up shows "c", Up again "b", Down
        // "c", and another Down leaves "c" in place.
        if (!state.historyCursor) {
            if (!state.history.empty())
                show_history(0);
        } else if (*state.historyCursor + 1 < state.history.size()) {
            show_history(*state.historyCursor + 1);
        }
        return false;
    case CommandKey::Down:
        if (state.historyCursor && *state.historyCursor > 0)
            show_history(*state.historyCursor - 1);
        return false;
    case CommandKey::Left:
        if (state.column <= PROMPT_COLUMN) {
            ErrorBeep();
            return false;
        }
        --state.column;
        ++state.changes;
        return true;
    case CommandKey::Right:
        if (static_cast<size_t>(state.column) < last_line().size()) {
            ++state.column;
            ++state.changes;
        }
        return true;
    case CommandKey::Delete:
        if (static_cast<size_t>(state.column) < last_line().size()) {
            last_line().erase(static_cast<size_t>(state.column), 1);
            ++state.changes;
        }
        return true;
    case CommandKey::PageUp:
    case CommandKey::PageDown:
    case CommandKey::Home:
    case CommandKey::End:
        ErrorBeep();
        return false;
    }
    return false;
}

// The keys typed while a line ran, in their order, once its prompt is
// there; a Return among them runs its line, and the keys typed while that
// one runs wait behind the rest.
void replay_typed_ahead()
{
    while (state.open && !state.lineRunning && !state.typedAhead.empty()) {
        // The key is copied and taken off before it is handled, because an Enter may run a command
        // that adds to the queue or closes the window, which clears it.
        const TypedKey k = state.typedAhead.front();
        state.typedAhead.pop_front();
        if (k.key)
            key_down(*k.key);
        else
            character(k.character, k.forwarded);
    }
}

}  // namespace

CommandWindowState& TheCommandWindow() { return state; }

void ResetCommandWindow() { state = CommandWindowState{}; }

void OpenCommandEditor()
{
    // The text and the caret are cleared before write_prompt, which inserts at the caret. The
    // history stays, but browsing starts at its newest line again.
    state.open = true;
    state.typedAhead.clear();
    state.lines.assign(1, "");
    state.column = 0;
    state.outputCount = 0;
    state.historyCursor.reset();
    write_prompt();
}

void CloseCommandEditor()
{
    // May be called by a running command: `lineRunning` is left for enter() to clear, and enter()
    // finds `open` false and writes no prompt.
    state.open = false;
    state.prompted = false;
    state.outputOpen = false;
    state.typedAhead.clear();
    state.lines.assign(1, "");
    state.column = 0;
    ++state.changes;
}

void WriteCommandText(std::string_view text)
{
    if (!state.open || text.empty())
        return;
    if (state.prompted)
        write_before_prompt(text);
    else
        write_output(text);
}

bool CommandKeyDown(CommandKey key)
{
    if (state.lineRunning) {
        state.typedAhead.push_back({0, false, key});
        return false;
    }
    // The result belongs to this key alone and is saved before queued keys are handled.
    const bool shown = key_down(key);
    replay_typed_ahead();
    return shown;
}

void CommandCharacter(char c, bool forwarded)
{
    if (!state.open)
        return;
    if (state.lineRunning) {
        state.typedAhead.push_back({c, forwarded, std::nullopt});
        return;
    }
    character(c, forwarded);
    replay_typed_ahead();
}

std::string CommandWindowText()
{
    std::string text;
    for (size_t i = 0; i < state.lines.size(); ++i)
        text += (i > 0 ? "\n" : "") + state.lines[i];
    return text;
}

std::string CommandFileStartDirectory(std::string_view value)
{
    std::string dir(value);
    // An empty value stays empty, since a lone separator would mean the root directory.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/')
        dir += '/';
    return dir;
}

SplitPath SplitCommandFilePath(std::string_view path)
{
    // "C:\kiv\run.cmd" splits into "C:\kiv" and "run.cmd"; the separator is in neither part. A
    // path without one is all name.
    size_t cut = path.find_last_of(":\\/");
    if (cut == std::string_view::npos)
        return {"", std::string(path)};
    return {std::string(path.substr(0, cut)), std::string(path.substr(cut + 1))};
}

void UseCommandFile(std::string_view path, bool input)
{
    const std::string name(path);
    if (input)
        RunCommandFile(name.c_str());
    else
        OpenOutputRedirection(name, false);
    SplitPath split = SplitCommandFilePath(path);
    // Input and output files have separate keys, so each dialog's last choice is kept apart from
    // the other's.
    WriteSetting("CommandFile", input ? "InFile" : "OutFile", split.name);
    WriteSetting("CommandFile", input ? "InDir" : "OutDir", split.directory);
}

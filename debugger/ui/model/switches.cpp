/*
 * Joins the program's arguments into one command line and reads its leading switches in two
 * passes. The early pass sets the splash, show and quiet flags; the second hands its actions to a
 * StartSwitchActions object and returns the text after the switches. Both walk the line with the
 * same cursor and letter table, and must consume the same arguments to stay in step. Reading stops
 * at an unknown letter or where no "-" follows.
 */
#include "debugger/ui/model/switches.h"

#include "debugger/ui/model/frame_state.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// Wider than is_blank: the other control characters and DEL are skipped too.
bool skipped_after_letter(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 32 || u == 127;
}

// A cursor over the command line.
struct Cursor {
    std::string_view line;
    size_t at = 0;

    // The NUL past the end lets both passes test for "-" without a bounds check.
    char peek() const { return at < line.size() ? line[at] : '\0'; }
    bool done() const { return at >= line.size(); }
    std::string_view rest() const { return at < line.size() ? line.substr(at) : std::string_view(); }

    // "-" and the letter, then what is skipped after it. The letter, or NUL
    // at the end of the line.
    char take_switch()
    {
        ++at;  // the "-"
        char letter = peek();
        if (!done())
            ++at;
        // There may be nothing to skip, so "-ifile" and "-i file" give the same argument.
        while (!done() && skipped_after_letter(peek()))
            ++at;
        return letter;
    }

    std::string take_argument()
    {
        std::string argument;
        // A quoted argument may hold blanks; without a closing quote it runs to the end of the
        // line.
        if (peek() == '"') {
            ++at;
            size_t close = line.find('"', at);
            size_t end = close == std::string_view::npos ? line.size() : close;
            argument = line.substr(at, end - at);
            at = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            size_t end = at;
            while (end < line.size() && !is_blank(line[end]))
                ++end;
            argument = line.substr(at, end - at);
            at = end;
        }
        // Leaves the cursor on the next "-" or on the program text, which is what the loops of
        // both passes test.
        while (!done() && is_blank(peek()))
            ++at;
        return argument;
    }
};

enum class SwitchKind { None, Debug, Banner, Minimised, Quiet, StartFile, Path, Remote, Session, Trace };

// The second pass looks the letters up from 'D': 55 places, the named ones.
SwitchKind lookup(char letter)
{
    // The range ends at 'z', which is 'D' + 54. Case matters: 'D' is known, 'd' is not.
    if (letter < 'D' || letter - 'D' >= 55)
        return SwitchKind::None;
    switch (letter) {
    case 'D': return SwitchKind::Debug;
    case 'b': return SwitchKind::Banner;
    case 'm': return SwitchKind::Minimised;
    case 'v': return SwitchKind::Quiet;
    case 'i': return SwitchKind::StartFile;
    case 'p': return SwitchKind::Path;
    case 'r': return SwitchKind::Remote;
    case 's': return SwitchKind::Session;
    case 'z': return SwitchKind::Trace;
    default: return SwitchKind::None;
    }
}

bool takes_argument(SwitchKind kind)
{
    return kind == SwitchKind::StartFile || kind == SwitchKind::Path || kind == SwitchKind::Session;
}

}  // namespace

std::string JoinCommandLine(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty())
            line += ' ';
        // The quotes keep an argument with blanks in one piece for take_argument, and give an
        // empty one a place in the line.
        if (arg.find_first_of(" \t") != std::string::npos || arg.empty())
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}

void ParseEarlySwitches(std::string_view line, FrameState& frame, bool& quiet)
{
    Cursor c{line};
    while (c.peek() == '-') {
        SwitchKind kind = lookup(c.take_switch());
        switch (kind) {
        case SwitchKind::Banner:
            frame.splash = false;
            break;
        case SwitchKind::Minimised:
            frame.normalShow = false;
            frame.splash = false;
            break;
        case SwitchKind::Quiet:
            quiet = true;
            break;
        case SwitchKind::StartFile:
        case SwitchKind::Path:
        case SwitchKind::Session:
            // The value is read and dropped. Left in place, a name such as "x" would end the loop
            // before the switches that follow it.
            c.take_argument();
            break;
        case SwitchKind::Debug:
        case SwitchKind::Remote:
        case SwitchKind::Trace:
            break;
        case SwitchKind::None:
            // Nothing is said here, as ParseStartSwitches reports the same letter when it reads
            // the line. Switches before it have already taken effect.
            return;
        }
    }
}

std::optional<std::string> ParseStartSwitches(std::string_view line, StartSwitchActions& actions)
{
    Cursor c{line};
    while (c.peek() == '-') {
        // Taken before the cursor moves, so that the message shows the line from the "-" of the
        // illegal switch onward.
        std::string_view from = c.rest();
        SwitchKind kind = lookup(c.take_switch());
        if (kind == SwitchKind::None) {
            actions.ReportError(std::string("Illegal Option: ") + std::string(from));
            return std::nullopt;
        }
        std::string argument = takes_argument(kind) ? c.take_argument() : std::string();
        switch (kind) {
        case SwitchKind::Quiet:
            actions.SetQuiet();
            break;
        case SwitchKind::Trace:
            actions.SetDebugTrace();
            break;
        case SwitchKind::StartFile:
            // A name of exactly the limit is accepted. A longer one is reported and refused, and
            // the pass goes on with the next switch.
            if (argument.size() > START_FILE_LIMIT) {
                actions.ReportError("Command File Name Too Long: " + argument);
                actions.RefuseStartFile();
            } else
                actions.SetStartFile(argument);
            break;
        case SwitchKind::Path:
            actions.SetSourcePath(argument);
            break;
        case SwitchKind::Remote:
            actions.RunCommand("remote");
            break;
        case SwitchKind::Session:
            if (argument.size() > SESSION_ARG_LIMIT)
                actions.ReportError("Session File Name Too Long: " + argument);
            else
                actions.RunCommand("session /l " + argument);
            break;
        // Debug has no action in either pass; Banner and Minimised take effect in
        // ParseEarlySwitches.
        default:
            break;
        }
    }
    // An empty string means that no text follows the switches, while nullopt marks an illegal one.
    // Quotes in the rest are kept.
    return std::string(c.rest());
}

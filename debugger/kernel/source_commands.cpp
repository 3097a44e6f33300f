/*
 * Carries out the commands that list files and functions, print source ranges, move the current
 * frame and open a frame's variables. A handler takes the unread rest of the command and returns
 * the place where reading goes on. Those with options read them first, then a location, and hand
 * the work to the listing, printing or frame functions. When the options are refused, they return
 * EmptyText() instead of the rest, so nothing after the bad option is handed back.
 */
#include "debugger/kernel/source_commands.h"

#include <cctype>

#include "debugger/kernel/command_table.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/options.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/source_lines.h"

namespace {

// A file named without a line or a ":" ("print main.c", "funcs src/main.c"):
// the location has read the name up to the "." or the directory separator
// as a plain name; the file name takes the rest of the word. Returns where
// the command goes on.
const char* TakeBareFileName(LocationSpec& location, const char* after)
{
    // A location that already names a file or function, or whose name ended at some other
    // character, is left as it was parsed.
    if (!location.name || location.fileName || location.functionName ||
        (*after != '.' && *after != '/' && *after != '\\'))
        return after;
    const char* end = after;
    // Stops at a blank, ";" or "}", so that a following command or the end of a block is left for
    // the caller.
    while (*end != '\0' && *end != ' ' && *end != '\t' && *end != ';' && *end != '}')
        ++end;
    // "src/main.c" arrives as the name "src" with `after` at "/main.c". The name is cleared once
    // joined, so the location no longer reads as a symbol.
    location.fileName = *location.name + std::string(after, end);
    location.name.reset();
    location.fileForm = true;
    return end;
}

}  // namespace

const char* HandleFilesCommand(const char* rest, int)
{
    ListSourceFiles();
    return rest;
}

const char* HandleFuncsCommand(const char* rest, int)
{
    OptionSet options;
    if (!ReadOptions(rest, "NV", options, "Unknown Option "))
        return EmptyText();
    const bool prototypes = options.last_of("NV") != 'N';
    LocationSpec location;
    // White space is skipped last: TakeBareFileName must see the character directly behind the
    // parsed name.
    const char* at = SkipWhiteSpace(TakeBareFileName(location, ParseLocation(rest, location)));
    if (location.present && !location.fileName) {
        PrintError({GetMessageText(32), ": ", location.text, "\n"});
        return at;
    }
    ListFunctions(location.fileName ? &*location.fileName : nullptr, prototypes);
    return at;
}

const char* HandlePrintCommand(const char* rest, int)
{
    OptionSet options;
    if (!ReadOptions(rest, "AP", options, "Unknown Option "))
        return EmptyText();
    LocationSpec location;
    const char* at = SkipWhiteSpace(TakeBareFileName(location, ParseLocation(rest, location)));
    if (!location.present)
        return at;
    // A lone name that did not turn into a file gets its own message with just that name; other
    // locations that are not code are reported below with their whole text.
    if (location.name && !location.fileName && !location.functionName && location.line == 0 && !location.addressGiven) {
        PrintError({GetMessageText(11), ": ", *location.name, "\n"});
        return at;
    }
    if (IsCodeLocation(location)) {
        PrintSourceRange(location, options.has('A'));
        return at;
    }
    PrintError({GetMessageText(32), ": ", location.text, "\n"});
    return at;
}

const char* HandleMoveCommand(const char* rest, int)
{
    OptionSet options;
    if (!ReadOptions(rest, "UDTB", options, "Unknown Option "))
        return EmptyText();
    LocationSpec location;
    const char* at = SkipWhiteSpace(ParseLocation(rest, location));
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(options.last_of("UDTB"))));
    MoveCurrentFrame(letter, &location);
    Views().RefreshStackWindow(0);
    return at;
}

const char* HandleFrameCommand(const char* rest, int)
{
    PrintCallerFrames("");
    return SkipWhiteSpace(rest);
}

const char* HandleVarsCommand(const char* rest, int)
{
    OptionSet options;
    if (!ReadOptions(rest, "AV", options, "Unknown Option "))
        return EmptyText();
    LocationSpec location;
    const char* at = SkipWhiteSpace(ParseLocation(rest, location));
    const char* text = options.has('A') ? (options.has('V') ? "&p" : "&") : options.has('V') ? "p" : " ";
    OpenFrameVariables(SelectedFrame(0), text);
    return at;
}

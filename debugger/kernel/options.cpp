/*
 * Parses the "/" option groups at the head of a command's text and advances the caller's pointer
 * past them. ReadOptions collects plain letters, while WalkOptions hands each letter to a callback
 * that may also consume a value. Both stop at a "/" that StartsHostPath takes for a path.
 */
#include "debugger/kernel/options.h"

#include <cctype>

#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"

char OptionSet::last_of(std::string_view set) const
{
    // Searched from the end, so the latest letter wins: "EMR" with the set "ME" gives M.
    for (size_t i = letters.size(); i-- > 0;)
        if (set.find(letters[i]) != std::string_view::npos)
            return letters[i];
    return 0;
}

bool StartsHostPath(const char* text)
{
    // Letters of an option group run to NUL, white space, ":" or ";"; a
    // second "/" before that is never an option letter, so the text is a
    // path ("/tmp/x"), not a group.
    for (const char* at = text + 1; *at != '\0' && !IsWhiteSpace(*at) && *at != ':' && *at != ';'; ++at)
        if (*at == '/')
            return true;
    return false;
}

void PrintUnknownOption(std::string_view message, const char* at)
{
    const std::string_view rest(at);
    PrintText({message, rest, rest.empty() || rest.back() != '\n' ? "\n" : ""});
}

bool ReadOptions(const char*& text, std::string_view known, OptionSet& options, const char* unknownMessage)
{
    const char* at = SkipWhiteSpace(text);
    while (*at == '/' && !StartsHostPath(at)) {
        ++at;
        while (*at != '\0' && !IsWhiteSpace(*at) && *at != ':' && *at != ';') {
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
            if (known.find(letter) == std::string_view::npos || letter == '\0') {
                PrintUnknownOption(unknownMessage, at);
                // The caller's text is left on the unknown letter.
                text = at;
                return false;
            }
            options.letters += letter;
            ++at;
        }
        at = SkipWhiteSpace(at);
    }
    text = at;
    return true;
}

bool WalkOptions(const char*& text, const std::function<bool(char, const char*&)>& letter)
{
    const char* at = SkipWhiteSpace(text);
    while (*at == '/' && !StartsHostPath(at)) {
        ++at;
        // Unlike in ReadOptions, ":" does not end the group, as it introduces a value the callback
        // reads.
        while (*at != '\0' && !IsWhiteSpace(*at) && *at != ';') {
            const char* before = at;
            if (!letter(static_cast<char>(std::toupper(static_cast<unsigned char>(*at))), at)) {
                text = at;
                return false;
            }
            // Steps on when the callback did not move, or the loop would never end.
            if (at == before)
                ++at;
        }
        at = SkipWhiteSpace(at);
    }
    text = at;
    return true;
}

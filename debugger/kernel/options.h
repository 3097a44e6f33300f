// The option groups of command handlers: "/" followed by letters, any
// number of groups, white space after each; a letter with a value is the
// letter, ":" and the value.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct OptionSet {
    std::string letters;  // the letters read, upper case, in their order
    bool has(char letter) const { return letters.find(letter) != std::string::npos; }
    // The last of the given letters that was read (0 for none).
    char last_of(std::string_view set) const;
};

// Reads the groups at `text` (advanced past them). `known` lists the
// accepted letters in upper case (either case is accepted). An unknown
// letter prints `unknownMessage` and the text from that letter to the end
// of the line, and the result is false (the command then ends).
// True when the "/" at the text starts an absolute path of the host (a
// second "/" follows before the group would end) rather than an option group.
bool StartsHostPath(const char* text);
bool ReadOptions(const char*& text, std::string_view known, OptionSet& options, const char* unknownMessage);

// Prints `message` and the text from an unknown option letter `at`, ended
// by a line end (the command text has none of its own).
void PrintUnknownOption(std::string_view message, const char* at);

// Walks the option groups at `text` (advanced past them and the white
// space after them) for options that take values: `letter` is called with
// the letter in upper case and `at` on it, moves `at` past what the option
// used (at least the letter) and returns false to end the command (it has
// printed why). False when a letter ended the command.
bool WalkOptions(const char*& text, const std::function<bool(char letter, const char*& at)>& letter);

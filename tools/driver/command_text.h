// The text of one pass command: built piece by piece with its length bound,
// and split into the argument vector that the started pass receives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/common/options.h"

// Longest command text: a text appended beyond it ends the driver.
constexpr size_t kCommandTextMax = 32730;

// Starts a new command in the one command buffer.
void command_begin();
// Appends a text; when the command would grow beyond the bound, prints
// "command line too long", removes the temporaries and ends with status 1.
void append_checked(std::string_view text);
// Appends one separating character (quote, blank, letter); not checked.
void append_char(char c);
// Appends the entries of one option list: letter 'i' as -i "dir" (final
// backslashes doubled), 'd' as -dtext,
// 0 as the entry itself with a "-" unless it has one; an entry beginning with
// "&" is held back (the last such wins) and goes last without its "&".
void append_option_list(char letter, const OptionList& list);
const std::string& command_text();
// Appends a file name in double quotes, so that split_command_text gives it
// back unchanged (quotes and backslashes in it included).
void append_quoted_name(std::string_view name);

// Splits a command text as a started program reads its command line: blanks
// separate arguments, double quotes group and are dropped, and backslashes
// before a double quote halve, an odd one standing for the quote itself.
std::vector<std::string> split_command_text(std::string_view text);

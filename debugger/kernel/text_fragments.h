// Cutters of command texts into their fragments.
#pragma once

// The end of one command: the first ";" outside braces, or the place just
// after the "}" that closes the first brace group, or the end of the text.
// A "}" that takes the depth below 0 means that later ";" characters no
// longer end the command.
const char* FindStatementEnd(const char* text);

#include <optional>
#include <string>

// The command block at the cursor (its white space at either end dropped),
// or none at the end of the text; the cursor moves past it. A block that starts with "{" is the text up to the
// matching "}" (nested braces counted, the braces not copied) and the
// cursor moves past the "}" and the white space after it; without a
// matching "}" the message "'}' missing, assumed at end of line" is printed
// and the block runs to the end of the text. Any other block is the text up
// to the first ";" (the cursor stays on it) or the end.
std::optional<std::string> CopyCommandBlock(const char*& cursor);
// A copy of the text; none for null.
std::optional<std::string> CopyText(const char* text);

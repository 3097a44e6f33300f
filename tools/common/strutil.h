// Small string helpers shared by the code generator, the optimiser and the converter.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Appends each piece to `dest` in order; returns the new length (the place
// where a caller may append further text).
size_t join_strings(std::string& dest, std::initializer_list<std::string_view> pieces);
// Index of the first `c` in `text`, or the length of `text` when absent.
size_t index_of_char(std::string_view text, char c);

// A message's text as a terminal shows it: each control character other
// than a tab or a line end (a NUL, an escape, a carriage return, DEL ...) as
// its code "\xHH"; no raw control byte reaches a terminal or an error file
// through a message.
std::string visible_text(std::string_view text);
// One character a message names: itself when it is printable ASCII, else its
// code "\xHH" (a byte above 0x7F alone is no character a terminal shows).
std::string visible_character(unsigned char c);

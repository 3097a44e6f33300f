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

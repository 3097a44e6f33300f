// Reading the generated assembly: the zero-page pre-pass and the block reader.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

// Lines of a text input; CR LF reads as LF and a last line without a line end is kept whole.
class LineSource {
public:
    explicit LineSource(std::istream& in) : in_(in) {}
    bool next(std::string& line);

private:
    std::istream& in_;
};

void scan_zero_page_names(LineSource& in);
const std::vector<std::string>& zero_page_names();
bool is_zero_page_name(std::string_view name);

// Reads the next function block into the line list; 0 at the end of input.
int read_block(LineSource& in);
// Resets the run-wide reader state (end-of-input flag, countdowns, zero-page list).
void reset_reader();

extern const char* const kOptimizerVersion;
extern const char* const kOptimizerDate;

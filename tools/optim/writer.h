// Writing the optimised lines, the optimiser's .info lines and statistics.
#pragma once

#include <optional>
#include <ostream>
#include <string>

struct InfoSettings {
    bool keep_comments = false;
    std::optional<std::string> disable_text;
};

void write_block(std::ostream& out, const InfoSettings& info);
void write_info_block(std::ostream& out, const InfoSettings& info);
void print_statistics();
void reset_writer();

// A strict reader of the intermediate file for tests: it decodes every
// record and prefix tree into one text line and checks the framing (header,
// counted strings, record fields, chunking, function and data brackets, and
// that every label a function uses is defined in that function).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct IrReadResult {
    bool ok = false;
    std::vector<std::string> lines;  // one per header string and record
    std::string error;               // first framing fault; empty when ok
    size_t error_offset = 0;         // byte offset of the fault
};

IrReadResult read_intermediate(std::string_view bytes);

// The lines joined with "\n" (each line ended), then "error at N: text"
// when the framing is broken.
std::string dump_intermediate(std::string_view bytes);

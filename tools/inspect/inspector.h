// The object inspector: prints the contents of relocatable objects and linked
// files as text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The option flags (1 when set); the rules of apply_option_rules change them.
struct InspectFlags {
    long data = 0;      // d: hex dumps of section data
    long header = 0;    // h
    long info = 0;      // i: the .info. text
    long sections = 0;  // n
    long relocs = 0;    // r: decoded relocation flows and indices
    long symbols = 0;   // s
    long verbose = 0;   // v: file offsets and sizes, module records, code attribute
    long debug = 0;     // x: debug records
};

// Applied for each file after its header is read; the flags stay changed.
void apply_option_rules(InspectFlags& flags);

// How the listing of one file ended.
enum class InspectResult {
    printed,     // everything was printed
    bad_format,  // not an object or a linked file: nothing printed
    read_error,  // the file ended before a read: what came before it was printed
};

// Prints the listing of the file whose bytes are `bytes` into `out`. The file
// is read as its header and tables direct, part by part; a part that lies
// beyond the end of the file ends the listing with read_error and the number
// of bytes that read asked for in `wanted`.
InspectResult inspect_bytes(std::span<const uint8_t> bytes, InspectFlags& flags, std::string& out,
                            size_t& wanted);

// The program: returns 0 when every file was printed, 1 otherwise.
int inspector_main(std::vector<std::string> args);

// The object inspector: prints the contents of relocatable objects and linked
// files as text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/asm/object_format.h"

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

// One file to print: its model and its bytes.
struct InspectedFile {
    const ObjectFile& file;
    std::span<const uint8_t> bytes;
};

// The printers; each appends to `out`.
void print_object_header(std::string& out, const InspectedFile& in, const InspectFlags& flags);
void print_info_section(std::string& out, const InspectedFile& in);
void print_sections(std::string& out, const InspectedFile& in, const InspectFlags& flags);
void dump_data_bytes(std::string& out, std::span<const uint8_t> data);
void print_relocation_flow(std::string& out, const RelocationFlow& flow);
void print_symbols(std::string& out, const InspectedFile& in, const InspectFlags& flags);
void print_debug_symbols(std::string& out, const InspectedFile& in, const InspectFlags& flags);

// True when the file holds every byte the printers read beyond the model
// (the second dump of code sections in linked files of processor 7, type 0).
bool has_printed_bytes(const InspectedFile& in);

// The program: returns 0 when every file was printed, 1 otherwise.
int inspector_main(std::vector<std::string> args);

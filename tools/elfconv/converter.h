// The converter's shared model: options, the selected processor, the mapping
// parameters, the in-memory view of the linked file and the output stream.
// One Conversion holds everything a run reads and writes; the phases (reader,
// ELF writer, line programs, types, units, locations, frames) work on it in
// order. A conversion that cannot go on throws ConversionError, which
// convert_linked_file turns into a status and a message: nothing leaves the
// converter as an exception.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/asm/object_format.h"
#include "tools/elfconv/dwarf_output.h"
#include "tools/elfconv/dwarf_state.h"
#include "tools/elfconv/processors.h"

// Option variables of the command line (zero unless given).
struct ConverterOptions {
    long bank_start = 0;         // -bp
    long bank_shift = 0;         // -bs
    long accept_duplicates = 0;  // +dup
    long location_lists = 0;     // -loc
    long physical_address = 0;   // -p
    long page = 0;               // +page
    long reverse_bitfields = 0;  // -rb
    long stack_offset = 0;       // -so
    long verbose = 0;            // -v
    std::optional<std::string> entry;  // -e
    std::optional<std::string> output; // -o
};

// Where a failure's message goes and how it is framed.
enum class MessageKind {
    input_error,   // "#error PROG INPUT:0 " and the text, standard error
    output_error,  // "#error PROG OUTPUT:0 " and the text, standard error
    plain,         // the text alone, standard output
    fatal,         // "PROG: " and the text and a line end, standard error
};

struct ConversionError {
    MessageKind kind;
    std::string text;
};

[[noreturn]] void fail_input(std::string text);
[[noreturn]] void fail_plain(std::string text);
[[noreturn]] void fail_fatal(std::string text);

// ---------------------------------------------------------------- the linked file in memory

// One section of the linked file.
struct SectionNode {
    const ObjectSection* source = nullptr;
    std::string name;
    uint8_t attributes = 0;
    bool init = false;           // "(init)" mark
    uint32_t address = 0;        // mapped address (sh_addr unless "(init)")
    uint32_t logical = 0;
    uint32_t load_address = 0;   // mapped from the section table alone (p_vaddr)
    uint32_t adjustment = 0;     // added to the logical addresses of its symbols and records
    uint32_t data_size = 0;      // the entry's size (the reserved size of a bss section)
    uint32_t file_offset = 0;    // offset of its data in the ELF file (loadable only)
    uint16_t elf_index = 0;
    bool image = false;          // name begins with neither ".debug" nor ".info."
    bool loadable = false;       // image section with data stored in the input
    std::vector<size_t> module_sections;  // indices into Conversion::module_sections, by first address
};

struct ModuleSectionNode {
    size_t module = 0;
    size_t section = 0;          // index into Conversion::sections
    std::string name;
    uint32_t first = 0;          // mapped first address
    uint32_t second = 0;         // logical address as read
    uint32_t size = 0;
};

struct ModuleNode {
    std::string path;
    std::vector<size_t> chain;   // module sections, newest (last record) first
};

// A kept debug record.
struct DebugItem {
    uint8_t kind = 0;
    uint32_t address = 0;
    std::string text;
    std::string name;            // start and entry: the function name
    std::string file;            // start: the file part
    bool name_cut = false;       // start: the text filled a record, a long name was cut in it
    bool taken = false;          // start: a function of the blob has it
    long n1 = 0, n2 = 0, n3 = 0, n4 = 0;
    uint8_t flags = 0;           // 0x08 entry "+", 0x40 paged start, 0x10 interrupt
    char letter = 0;             // store: the register letter (0 none)
    int owner = -1;              // store: index of the owning start item
    // file items
    bool has_opt = false;
    uint32_t opt_address = 0;
    bool has_lines = false;
    uint32_t line_offset = 0;
    uint32_t low = 0, high = 0;
};

struct LineNode {
    uint8_t kind = 0;
    uint16_t column = 0;
    long line = 0;
    uint32_t address = 0;
    std::string file;
    bool from_line_record = false;
};

// Items of the start, entry and end lists are indices into Conversion::items.
struct Conversion {
    ConverterOptions options;
    Target target;
    Mapping mapping;
    std::string input_name;
    std::string output_name;

    const ObjectFile* file = nullptr;
    std::span<const uint8_t> bytes;

    std::vector<SectionNode> sections;
    std::vector<ModuleNode> modules;               // newest (last record) first
    std::vector<ModuleSectionNode> module_sections;
    std::vector<DebugItem> items;
    std::vector<LineNode> lines;                   // by address, stable
    std::vector<size_t> starts, entries, ends, files, stores;
    const ObjectSection* debug_blob = nullptr;
    uint16_t section_counter = 1;                  // next ELF section index

    // ELF output.
    DwarfOutput out;
    uint32_t entry_address = 0;
    size_t symtab_size = 0, strtab_size = 0, shstrtab_size = 0;
    std::array<size_t, 5> dwarf_sizes{};           // line, info, abbrev, loc, frame
    uint32_t image_size = 0;
    uint16_t symtab_index = 0, strtab_index = 0, shstrtab_index = 0;
    std::vector<uint16_t> dwarf_index = std::vector<uint16_t>(5, 0);
    uint32_t phdr_count = 0;
    std::vector<std::string> symbol_names;         // names written to .symtab, in order

    DwarfState dw;

    // Verbose progress lines (standard output).
    std::string progress;
    void verbose(std::string_view text) {
        if (options.verbose) progress.append(text);
    }
};

// The debug blob (".debug") with bounds-checked reads; a read outside it is a read error.
uint8_t read_debug_byte(const Conversion& cv, uint32_t offset);
std::string read_debug_string(const Conversion& cv, uint32_t offset);
uint32_t read_debug_word(const Conversion& cv, uint32_t offset);
uint32_t read_debug_type_word(const Conversion& cv, uint32_t offset);

// Reader phases (linked_reader.cpp).
void read_linked_file(Conversion& cv);
// Address of a symbol value or record address of section `section` (1-based, 0 none).
uint32_t adjusted_address(const Conversion& cv, uint32_t value, uint8_t section);

// Writers.
void write_elf_file(Conversion& cv);          // elf_writer.cpp: every part, front to back
void write_debug_line(Conversion& cv);        // line_program.cpp
void write_debug_info(Conversion& cv);        // units.cpp
void write_debug_abbrev(Conversion& cv);      // abbreviations.cpp
void write_debug_loc(Conversion& cv);         // location_lists.cpp
void write_debug_frame(Conversion& cv);       // call_frames.cpp

// The result of one conversion (the library entry used by the program, the
// tests, the fuzz target and the benchmark).
struct ConversionResult {
    int status = 0;                // 0 success, 1 failure
    std::vector<uint8_t> elf;      // the ELF file (success only)
    std::string output_name;
    std::string stdout_text;       // verbose lines and plain messages
    std::string stderr_text;       // framed error messages
};

// The checks of the header, the processor and the paging options, then the
// reader: everything before the output is written. Throws ConversionError.
void read_conversion_input(Conversion& cv, std::span<const uint8_t> bytes, ObjectFile& file);

// Converts the bytes of a linked file named `input_name`.
ConversionResult convert_linked_file(std::span<const uint8_t> bytes, const std::string& input_name,
                                     const ConverterOptions& options);

// The output name the operand gives without -o: the operand with the
// extension of its file name replaced by ".elf" (added when it has none).
std::string default_output_name(const std::string& operand);
// The output name: -o, else the default name.
std::string options_output_name(const ConverterOptions& options, const std::string& input_name);

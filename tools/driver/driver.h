// The compiler driver: option values shared by its modules, the names of the
// operand being compiled, and the entry points of each module.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/options.h"

// Every option value of the driver, from the command line, the configuration
// file and the option macros. Lists keep their entries in the order given.
struct DriverOptions {
    OptionList assembler{128};    // -a
    OptionList defines{128};      // -d
    OptionList generator{128};    // -g
    OptionList includes{128};     // -i
    OptionList optimizer{128};    // -o
    OptionList parser{128};       // -p
    OptionList selections{128};   // +name
    OptionList macro_definitions{128};  // -m (configuration file only)
    std::optional<std::string> error_dir;    // -ce
    std::optional<std::string> listing_dir;  // -cl
    std::optional<std::string> object_dir;   // -co
    std::optional<std::string> config_file;  // -f
    std::optional<std::string> temp_dir;     // -t
    long all_c = 0;            // -ec
    long eclipse = 0;          // -eg
    long preprocess_asm = 0;   // -ep
    long all_asm = 0;          // -es
    long prefix_exe = 0;       // -ex (accepted, no effect)
    long error_file = 0;       // -e
    long listing = 0;          // -l
    long no_optimizer = 0;     // -no
    long analyser_only = 0;    // -sa
    long depends_only = 0;     // -sm
    long preprocess_only = 0;  // -sp
    long assembly_only = 0;    // -s
    long verbose = 0;          // -v
    long dry_run = 0;          // -x
    long notify_fd = 0;        // -wa: descriptor told about each compiled file
    long notify_message = 0;   // -wb: number written to it
};

extern DriverOptions driver_options;

// Where the driver's own program file lives: the directory (with its final
// separator, or empty) and the base name up to its first ".".
struct DriverLocation {
    std::string directory;
    std::string base;
};
extern DriverLocation driver_location;

enum SourceKind { kind_unknown = 0, kind_c = 1, kind_preprocessed = 2, kind_asm = 3,
                  kind_asm_preprocessed = 4 };

// Names derived from the operand being compiled.
struct OperandNames {
    std::string stem;       // up to the last "."; the directory part stays
    std::string extension;  // from the last "." on
    std::string base;       // the stem after its last separator
};
extern OperandNames operand_names;

constexpr const char* kDriverVersion = "V4.8.11";
constexpr const char* kDriverDate = "24 Mar 2015";

// driver.cpp
int driver_main(int argc, char** argv);
void split_driver_path(std::string_view path);
SourceKind classify_operand(const std::string& operand);

// config.cpp: the configuration file and the option macros. Each prints its
// messages and returns false when the driver must end (status 1).
bool read_driver_config();
bool apply_option_macros();
// Forgets the macros of an earlier reading (tests and the fuzz target).
void reset_driver_config();

// temporaries.cpp: the two temporary names, their removal and Ctrl-C.
void make_temporary_names();
void remove_temporaries();
void mark_temporaries_used();
const std::string& temporary_name(int which);  // 1 or 2
[[noreturn]] void on_interrupt(int signal = 2);

// Writes the text and flushes the stream.
void print_to(FILE* stream, const std::string& text);

// passes.cpp: runs the passes of one operand; 0 success, 1 failure.
int run_passes(SourceKind kind, const std::string& operand);
// The operands of the run, each a source that no operand's output may replace.
void set_run_sources(const std::vector<std::string>& operands);

// "dir" + separator + "name"; the separator is added even when the
// directory ends with one, and an empty directory adds none.
std::string join_directory(const std::string& directory, const std::string& name);

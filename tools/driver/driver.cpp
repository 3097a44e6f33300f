// The driver's entry: options, configuration, and the loop over the operands.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/file_check.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/selfpath.h"
#include "tools/common/alloc.h"
#include "tools/common/cmdfile.h"
#include "tools/common/fatal.h"
#include "tools/driver/driver.h"

// Turns one command line into a run over its operands. The command line is parsed into
// driver_options first, then the configuration file and option macros are applied, and run_passes
// reads the result from there. Clashes between files are checked before the temporaries are made.
// For each operand classify_operand fills operand_names, from which the pass code derives its
// output names, so it must run just before run_passes. A failed operand normally sets exit status
// 1 while the loop goes on to the next.
DriverOptions driver_options;
DriverLocation driver_location;
OperandNames operand_names;

namespace {

// Does not return: on_interrupt ends a running pass, removes the temporaries and leaves with
// status 2.
void interrupt_handler(int signal) { on_interrupt(signal); }

}  // namespace

void print_to(FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    // The passes are separate processes writing to the same output, so a header left in the buffer
    // could appear after their lines.
    std::fflush(stream);
}

// The directory keeps its final separator: "/k/vtm12.x" gives "/k/" and "vtm12". build_command
// drops the base's first two characters, so this base leads to the parser "/k/vpm12".
void split_driver_path(std::string_view path) {
    size_t cut = find_last_separator(path);
    std::string_view name = path;
    if (cut == std::string_view::npos) {
        driver_location.directory.clear();
    } else {
        driver_location.directory = std::string(path.substr(0, cut + 1));
        name = path.substr(cut + 1);
    }
    driver_location.base = std::string(name.substr(0, name.find('.')));
}

SourceKind classify_operand(const std::string& operand) {
    // The extension is the file's own: a dot in a directory's name (s.c/main)
    // or at the start of the name (dir/.c) gives none, as ".c" alone does (the
    // object was named after the directory, s.o in the current one).
    size_t dot = operand.rfind('.');
    size_t cut = find_last_separator(operand);
    size_t name_start = cut == std::string::npos ? 0 : cut + 1;
    // Tested before -ec and -es, so those options need a dot as well: "noext" stays unknown even
    // under -ec.
    if (dot == std::string::npos || dot <= name_start) return kind_unknown;
    SourceKind kind = kind_unknown;
    if (driver_options.all_c) {
        kind = kind_c;
    } else if (driver_options.all_asm) {
        kind = kind_asm;
    } else if (dot + 1 < operand.size()) {
        // One character decides, so "k.cpp" counts as C and "f.S" as assembler.
        switch (operand[dot + 1]) {
        case 'c': case 'C': kind = kind_c; break;
        case 'p': case 'P': kind = kind_preprocessed; break;
        case 's': case 'S': kind = kind_asm; break;
        default: break;
        }
    }
    // An unknown operand leaves the previous names in place. For "sub/m.C" they become "sub/m",
    // ".C" and "m".
    if (kind != kind_unknown) {
        operand_names.stem = operand.substr(0, dot);
        operand_names.extension = operand.substr(dot);
        size_t cut = find_last_separator(operand_names.stem);
        operand_names.base = cut == std::string::npos ? operand_names.stem
                                                      : operand_names.stem.substr(cut + 1);
    }
    return kind;
}

int driver_main(int argc, char** argv) {
    install_interrupt_handler(interrupt_handler);
    end_when_memory_runs_out();
    split_driver_path(self_program_path(argc > 0 ? argv[0] : ""));
    tool_version = kDriverVersion;
    tool_build_date = kDriverDate;

    DriverOptions& o = driver_options;
    const OptionEntry table[] = {
        {"a*>  assembler options", &o.assembler},
        {"ce*  path for error files", &o.error_dir},
        {"cl*  path for listing files", &o.listing_dir},
        {"co*  path for object files", &o.object_dir},
        {"d*>  define symbol", &o.defines},
        {"ec   all C files", &o.all_c},
        {"eg   eclipse error messages", &o.eclipse},
        {"ep   preprocess assembler files", &o.preprocess_asm},
        {"es   all assembler files", &o.all_asm},
        {"ex   prefix executables", &o.prefix_exe},
        {"e    create error file", &o.error_file},
        {"f*   configuration file", &o.config_file},
        {"g*>  code generator options", &o.generator},
        {"i*>  path for include", &o.includes},
        {"l    create listing", &o.listing},
        {"no   do not use optimizer", &o.no_optimizer},
        {"o*>  optimizer options", &o.optimizer},
        {"p*>  parser options", &o.parser},
        {"<sa   create only analyser", &o.analyser_only},
        {"sm   create only dependencies", &o.depends_only},
        {"sp   create only preprocessor file", &o.preprocess_only},
        {"s    create only assembler file", &o.assembly_only},
        {"t*   path for temporary files", &o.temp_dir},
        {"v    verbose", &o.verbose},
        {"x    do not execute", &o.dry_run},
        {"<wa## parent", &o.notify_fd},
        {"<wb## message", &o.notify_message},
        {"+*>   select compiler option", &o.selections},
    };
    std::vector<std::string> operands(argv, argv + argc);
    parse_options(operands, "68HC12 C Cross Compiler", "files", table);

    if (!read_driver_config() || !apply_option_macros()) return 1;
    // Both modes stop after the parser for a C source, and run_passes looks at preprocess_only
    // alone when it leaves out the generator.
    if (o.depends_only || o.analyser_only) o.preprocess_only = 1;
    // The operands' names, the commands (-v, -x) and the passes' lines go to
    // the standard output: sent to a source (vtm12 m.c >> m.c), the passes
    // would read them back.
    forget_run_files();
    for (const auto& operand : operands) note_input_file(native_path(operand), "source");
    note_standard_output();
    if (std::string clash = find_file_clash(); !clash.empty()) {
        write_stderr(clash + "\n");
        return 1;
    }

    make_temporary_names();
    set_run_sources(operands);

    bool failed = false;
    for (const auto& operand : operands) {
        // Under -x standard output carries the commands, so the header goes to standard error.
        if (!o.depends_only) print_to(o.dry_run ? stderr : stdout, operand + ":\n");
        SourceKind kind = classify_operand(operand);
        if (kind == kind_unknown) {
            write_stderr("unknown file type " + operand + "\n");
            failed = true;
            continue;
        }
        // May not return: a pass that ends with status 2 or can't start ends the driver through
        // on_interrupt.
        if (run_passes(kind, operand) != 0) failed = true;
    }
    // Waits for the last operand, as all of them share the same two temporary names.
    remove_temporaries();
    // print_to ignores the results of its writes, so a failure of the output is turned into status
    // 1 here.
    if (!flush_standard_output()) {
        write_stderr(program_name + ": can't write standard output\n");
        failed = true;
    }
    return failed ? 1 : 0;
}

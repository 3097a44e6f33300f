// The passes of one operand: which run, the files they hand on, their
// command texts, starting them and what their exit statuses mean.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <unistd.h>

#include "platform/environ.h"
#include "platform/file_check.h"
#include "platform/process.h"
#include "tools/common/cmdfile.h"
#include "tools/common/fatal.h"
#include "tools/driver/command_text.h"
#include "tools/driver/driver.h"

namespace {

enum Pass { pass_parser = 0, pass_generator = 1, pass_optimizer = 2, pass_assembler = 3 };
constexpr const char kPassLetters[] = "pgoa";

std::string object_name() {
    const auto& o = driver_options;
    return o.object_dir ? join_directory(native_path(*o.object_dir), operand_names.base + ".o")
                        : operand_names.stem + ".o";
}

// A parser output named like the object: in the object directory or beside the source.
std::string beside_object(const char* extension) {
    const auto& o = driver_options;
    return o.object_dir ? join_directory(native_path(*o.object_dir), operand_names.base + extension)
                        : operand_names.stem + extension;
}

std::string error_name() {
    const auto& o = driver_options;
    return (o.error_dir ? join_directory(native_path(*o.error_dir), operand_names.base)
                        : operand_names.stem) + ".err";
}

std::string listing_name() {
    return join_directory(native_path(*driver_options.listing_dir), operand_names.base + ".ls");
}

// The program file of a pass: beside the driver, else on the search path.
std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    if (auto path = get_environment("PATH")) {
        std::string_view rest = *path;
        while (true) {
            size_t cut = rest.find(':');
            std::string dir(rest.substr(0, cut));
            std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
    }
    return name;
}

// Builds the command text of one pass in the command buffer.
void build_command(Pass pass, SourceKind kind, const std::string& output, const std::string& input) {
    const auto& o = driver_options;
    const std::string& base = driver_location.base;
    command_begin();
    append_char('"');
    append_checked(driver_location.directory);
    append_char('v');
    append_char(kPassLetters[pass]);
    append_checked(base.size() > 2 ? std::string_view(base).substr(2) : std::string_view());
    append_char('"');
    append_char(' ');
    append_checked("-o");
    append_char(' ');
    append_quoted_name(output);
    switch (pass) {
    case pass_parser:
        append_option_list('i', o.includes);
        append_option_list('d', o.defines);
        append_option_list(0, o.parser);
        if (o.depends_only) append_checked(" -md");
        else if (o.analyser_only) append_checked(" -an");
        else if (o.preprocess_only) append_checked(" -e");
        else if (kind == kind_asm_preprocessed) append_checked(" -ecq");
        if (o.listing) append_checked(" -l");
        // The parser defines __VERS__ as the driver's version in double quotes.
        append_checked(" -d\"__VERS__=\\\"");
        append_checked(kDriverVersion);
        append_checked("\\\"\"");
        break;
    case pass_generator:
        append_option_list(0, o.generator);
        if (o.listing) append_checked(" -l");
        if (o.no_optimizer) append_checked(" -no");
        break;
    case pass_optimizer:
        append_option_list(0, o.optimizer);
        break;
    case pass_assembler:
        append_option_list('i', o.includes);
        if (kind == kind_asm || kind == kind_asm_preprocessed) append_option_list('d', o.defines);
        append_option_list(0, o.assembler);
        if (o.depends_only) append_checked(" -md");
        if (o.listing) {
            if (o.listing_dir) {
                append_char(' ');
                append_checked("+l");
                append_char(' ');
                append_quoted_name(listing_name());
            } else {
                append_checked(" -l");
            }
        }
        break;
    }
    if (pass != pass_optimizer) {
        if (o.eclipse) append_checked(" -ge");
        if (o.error_file) {
            append_char(' ');
            append_checked("+e");
            append_char(' ');
            append_quoted_name(error_name());
        }
    }
    // A name that looks like an option is the pass's operand all the same.
    if (!input.empty() && (input[0] == '-' || input[0] == '+')) append_checked(" --");
    append_char(' ');
    append_quoted_name(input);
}

// Starts the command in the buffer and waits; returns its exit status, or -1
// when it could not be started. A pass that a signal ended is named with the
// signal; one that was interrupted counts as status 2.
int start_command() {
    std::vector<std::string> args = split_command_text(command_text());
    if (args.empty()) return -1;
    if (driver_location.directory.empty()) args[0] = find_program(args[0]);
    int signal = 0;
    int status = run_process(args, {}, &signal);
    if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) return 2;
    if (signal != 0) {
        std::string pass = args[0].substr(find_last_separator(args[0]) + 1);
        const char* description = strsignal(signal);
        write_stderr(pass + " terminated by signal " + std::to_string(signal) +
                     (description ? std::string(" (") + description + ")" : std::string()) + "\n");
    }
    return status;
}

}  // namespace

namespace {

// The files the operands before this one left (their objects, listings and
// error files), with their sources.
struct EarlierOutput {
    std::string name;
    const char* role;
    std::string source;
};
std::vector<EarlierOutput> earlier_outputs;

std::vector<std::string> run_sources;

}  // namespace

void set_run_sources(const std::vector<std::string>& operands) { run_sources = operands; }

std::string join_directory(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory + "/" + name;
}

int run_passes(SourceKind kind, const std::string& operand) {
    const auto& o = driver_options;
    const std::string& t1 = temporary_name(1);
    const std::string& t2 = temporary_name(2);
    std::string parser_output = t1;
    std::string final_name;  // the last assembly text
    const bool assembler_source = kind == kind_asm;

    if (o.depends_only) {
        if (kind == kind_c) parser_output = object_name();
        else if (assembler_source) final_name = operand;
        else return 0;
    } else if (o.analyser_only && !assembler_source) {
        parser_output = beside_object(".sbx");
    } else if (o.preprocess_only && !assembler_source) {
        if (kind == kind_preprocessed) return 0;
        parser_output = beside_object(".p");
    } else if (o.preprocess_asm && assembler_source) {
        kind = kind_asm_preprocessed;
        final_name = t1;
    } else if (o.assembly_only || assembler_source) {
        final_name = assembler_source ? operand : operand_names.stem + ".s";
    } else {
        final_name = o.no_optimizer ? t2 : t1;
    }
    // A preprocessed assembler source goes through the first temporary even
    // when only preprocessing, so that one is removed too.
    if ((kind != kind_asm && !o.preprocess_only) || kind == kind_asm_preprocessed)
        mark_temporaries_used();

    // Which passes run, with their output and input files.
    struct Step {
        Pass pass;
        std::string output, input;
    };
    std::vector<Step> steps;
    for (int p = kind == kind_asm ? pass_assembler : pass_parser; p <= pass_assembler; ++p) {
        Pass pass = Pass(p);
        if (pass == pass_optimizer && o.no_optimizer) continue;
        if ((pass == pass_generator || pass == pass_optimizer) && kind == kind_asm_preprocessed)
            continue;
        if (pass == pass_assembler && o.assembly_only) break;
        if (pass == pass_generator && o.preprocess_only) break;
        switch (pass) {
        case pass_parser: steps.push_back({pass, parser_output, operand}); break;
        case pass_generator: steps.push_back({pass, o.no_optimizer ? final_name : t2, t1}); break;
        case pass_optimizer: steps.push_back({pass, final_name, t2}); break;
        case pass_assembler: steps.push_back({pass, object_name(), final_name}); break;
        }
    }

    // An output that is the source itself would destroy it, and two outputs
    // of one name would lose one: refuse the operand.
    forget_run_files();
    note_input_file(native_path(operand), "source");
    // Nor does it replace another operand of the run, compiled before or
    // after it: with -s, m.c's m.s over the source m.s (vtm12 -s m.c m.s),
    // with -sp its m.p, and with -ec a listing or error file.
    for (const std::string& other : run_sources) note_input_file(native_path(other), "source");
    std::vector<std::string> outputs;
    std::vector<std::pair<std::string, const char*>> kept;  // the files the operand leaves
    for (const auto& step : steps) {
        // A temporary is written again by a later pass, once the one between has read it.
        if (std::find(outputs.begin(), outputs.end(), step.output) != outputs.end()) continue;
        outputs.push_back(step.output);
        const bool temporary = step.output == t1 || step.output == t2;
        note_output_file(native_path(step.output), temporary ? "temporary file" : "output file");
        if (!temporary && !o.depends_only) kept.emplace_back(native_path(step.output), "output file");
        if (step.pass == pass_assembler && o.listing && !o.depends_only) {
            kept.emplace_back(o.listing_dir ? listing_name() : beside_object(".ls"), "listing file");
            note_output_file(kept.back().first, kept.back().second);
        }
    }
    if (o.error_file && !steps.empty()) {
        kept.emplace_back(error_name(), "error file");
        note_output_file(kept.back().first, kept.back().second);
    }
    std::string clash = find_file_clash();
    // Nor does it replace what an earlier operand of another source left
    // (obj/m.o of x/m.c, then of y/m.c): the first would be lost.
    for (const auto& [name, role] : kept)
        for (const EarlierOutput& earlier : earlier_outputs)
            if (clash.empty() && same_file_names(name, earlier.name) && !same_file_names(native_path(operand), earlier.source))
                clash = std::string(role) + " " + name + " would overwrite " + earlier.role + " " + earlier.name + " of " +
                        earlier.source;
    bool failed = false;
    if (!clash.empty()) {
        write_stderr(clash + "\n");
        failed = true;
    } else {
        for (const auto& [name, role] : kept) earlier_outputs.push_back({name, role, native_path(operand)});
    }

    if (!failed) {
        for (const auto& step : steps) {
            build_command(step.pass, kind, step.output, step.input);
            const std::string shown =
                "\"" + command_text().substr(1 + driver_location.directory.size()) + "\n";
            if (o.verbose && !o.depends_only) print_to(o.dry_run ? stderr : stdout, "\t" + shown);
            if (o.dry_run) {
                print_to(stdout, shown);
                continue;
            }
            int status = start_command();
            if (status == -1) {
                write_stderr("WIN execution failed\n");
                on_interrupt();
            }
            if (status == 2) on_interrupt();
            if (status != 0) {
                failed = true;
                break;
            }
        }
    }

    // Tell the caller that gave a descriptor about the compiled file; a
    // failure under that option stops the driver at once.
    if (o.notify_fd != 0 && !o.dry_run) {
        if (failed) on_interrupt();
        std::string line = std::to_string(o.notify_message) + " 0 0\n";
        [[maybe_unused]] ssize_t n = ::write(int(o.notify_fd), line.data(), line.size());
    }
    return failed ? 1 : 0;
}

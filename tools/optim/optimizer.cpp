/*
 * Runs the optimizer over an assembly text, either held in memory (optimize_text) or named on a
 * command line (optimizer_main). Both reset the run-wide state, scan the whole text once for zero
 * page names, then read it again from the start through run_blocks, which reads, optimises and
 * writes one block at a time. The state lives outside these functions, so runs in one process must
 * follow one another and not overlap. A rejected block ends the run after earlier blocks have
 * already gone to the output stream.
 */
#include "tools/optim/optimizer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "platform/file_check.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "tools/common/alloc.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/optim/asmline.h"
#include "tools/optim/engine.h"
#include "tools/optim/frame_records.h"
#include "tools/optim/location_records.h"
#include "tools/optim/reader.h"
#include "tools/optim/rules.h"
#include "tools/optim/writer.h"

namespace {

// Far beyond any text the code generator writes.
constexpr size_t kOptimizerInputLimit = size_t(256) << 20;

// Run-wide state back to its start, so that one process may optimise several texts.
void start_run(const OptimizerOptions& options) {
    reset_reader();
    reset_writer();
    clear_disable_table();
    discard_block();
    // Replacing the whole state also resets keep_comments, so the option is copied in afterwards.
    run_state() = OptimizerRunState{};
    run_state().keep_comments = options.keep_comments;
    set_stack_offset_value(0);
    // Comes after clear_disable_table, which would otherwise drop these entries.
    if (options.disable_text) parse_disable_option(*options.disable_text);
}

// False, with the message in `error`, when a block is rejected.
bool run_blocks(LineSource& source, std::ostream& out, const OptimizerOptions& options, std::string& error) {
    InfoSettings info{options.keep_comments, options.disable_text};
    while (read_block(source) != 0) {
        // Pushes and homes describe the block as read, so both are taken before optimize_block
        // changes its lines; the two record passes after it need them.
        const std::vector<int> pushes = prologue_pushes();
        const std::vector<FunctionHomes> homes = read_function_homes();
        if (std::optional<std::string> bad = optimize_block()) {
            error = "bad branch label " + *bad;
            discard_block();
            return false;
        }
        fix_frame_records(pushes);
        write_location_records(homes);
        write_block(out, info);
    }
    discard_block();
    return true;
}

}  // namespace

// When a block is rejected, the result holds the text of the blocks before it and `error` the
// reason. On success `error` is left untouched, so a caller that tests it must clear it first.
std::string optimize_text(std::string_view input, const OptimizerOptions& options, std::string* error) {
    start_run(options);
    {
        std::istringstream first{std::string(input)};
        LineSource source(first);
        scan_zero_page_names(source);
    }
    std::istringstream in{std::string(input)};
    LineSource source(in);
    std::ostringstream out;
    std::string message;
    if (!run_blocks(source, out, options, message)) {
        // Without `error` this call must not return, as the next line writes through the pointer.
        if (!error) report_fatal(message);
        *error = message;
    }
    return out.str();
}

int optimizer_main(std::vector<std::string> args) {
    // The output being written is discarded before the handler runs.
    install_interrupt_handler([](int) { _exit(2); });
    end_when_memory_runs_out();
    long keep_comments = 0, statistics = 0;
    std::optional<std::string> disable_text, output_name;
    const OptionEntry table[] = {
        {"c   keep original lines as comments", &keep_comments},
        {"d*  disable specific optimizations", &disable_text},
        {"o*  output file name", &output_name},
        {"v   print efficiency statistics", &statistics},
    };
    tool_version = kOptimizerVersion;
    tool_build_date = kOptimizerDate;
    parse_options(args, "68HC12 Optimizer", "file", table);
    // With no file name left after the options there is nothing to do, and args[0] below would not
    // exist.
    if (args.empty()) return 0;
    OptimizerOptions options{keep_comments != 0, disable_text};
    // Paths accept "\" as well as "/" between their parts.
    auto native = [](std::string path) {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    };
    const std::string input_name = native(args[0]);
    const std::optional<std::string> output_path =
        output_name ? std::optional<std::string>(native(*output_name)) : std::nullopt;
    // Nothing is written over the input.
    forget_run_files();
    note_input_file(input_name, "input file");
    if (output_path) note_output_file(*output_path, "output file");
    else note_standard_output();
    if (std::string clash = find_file_clash(); !clash.empty()) report_fatal(clash);
    // Read once and whole (a pipe cannot be read twice), within a bound far
    // beyond any compiler output.
    std::string kind;
    std::FILE* file = open_input_file(input_name, kind, true);
    if (!file && !kind.empty()) report_fatal(not_a_file_text(args[0], kind));
    if (!file) report_fatal("can't open ", args[0]);
    std::string input_text;
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) {
        // Tested before the append, so input_text never grows past 268435456 bytes; exactly that
        // many are accepted.
        if (input_text.size() + n > kOptimizerInputLimit) {
            std::fclose(file);
            report_fatal("input file too large: ", args[0]);
        }
        input_text.append(block, n);
    }
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before fclose.
    const bool unreadable = std::ferror(file) != 0;
    std::fclose(file);
    if (unreadable) report_fatal("can't open ", args[0]);
    start_run(options);
    {
        std::istringstream first(input_text);
        LineSource source(first);
        scan_zero_page_names(source);
    }
    // The text can be moved now, since the scan above worked on its own copy.
    std::istringstream in(std::move(input_text));
    LineSource source(in);
    // The -o file is written whole at the end, so a fatal error in the middle
    // of the input leaves no half-written result.
    std::ostringstream text;
    // Without -o the blocks go to standard output as they are finished, so a later fatal error
    // leaves the earlier ones written.
    std::ostream& out = output_name ? static_cast<std::ostream&>(text) : std::cout;
    std::string message;
    if (!run_blocks(source, out, options, message)) report_fatal(message);
    out.flush();
    if (output_name) {
        // The reference keeps the temporary string alive while the span points into it.
        const std::string& bytes = text.str();
        bool created = false;
        if (!write_output_bytes(*output_path,
                                std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &created))
            report_fatal(created ? "can't write " : "can't create ", *output_name);
    } else if (!out || !flush_standard_output()) {
        report_fatal("can't write standard output");
    }
    if (statistics) print_statistics();
    return 0;
}

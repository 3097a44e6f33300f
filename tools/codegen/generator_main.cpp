// The code generator's main program.
#include "tools/codegen/generator_main.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/file_check.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "tools/codegen/asm_writer.h"
#include "tools/codegen/builtins.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_loop.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/framing.h"
#include "tools/codegen/global_records.h"
#include "tools/codegen/input_reader.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/sections.h"
#include "tools/codegen/tree_reader.h"
#include "tools/common/alloc.h"
#include "tools/common/cmdfile.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"

namespace {

// Turns one intermediate file into assembly text. generator_main clears the state of earlier runs,
// parses the options, opens the files and checks the header, then alternates between file-level
// records and functions until the input ends. run_generator puts that work on a thread with its
// own stack size and waits for it. The two pointers here let remove_output, installed as the fatal
// hook, close the input and drop a half-written output, so they must follow the opening and
// closing of the files.
std::FILE* output_file = nullptr;
std::FILE* input_file = nullptr;

// Also called directly on a failed start or a bad header. Clearing input_file keeps the stream
// from being closed twice, and assembly output goes back to stdout because the discarded file can
// no longer take it.
void remove_output() {
    if (input_file) {
        std::fclose(input_file);
        input_file = nullptr;
    }
    if (output_file) {
        discard_output_file(output_file);
        set_asm_output(stdout);
    }
}

// The output being written is discarded before this runs.
void on_interrupt(int) { _exit(2); }

int fail_start(const std::string& message) {
    write_stderr(message + "\n");
    return 1;
}

// Runs after the last record, when the sections used and the symbols referred to are known; the
// padding, xrefs and space table all depend on that.
void end_of_unit() {
    if (even_alignment()) {
        for (int bit : {0x10, 0x08, 0x01}) {
            if (used_section_kinds() & bit) {
                select_section(bit, 0);
                asm_printf(" even;");
            }
        }
    }
    if (opt.register_symbol) asm_printf(" xref %p;", {*opt.register_symbol});
    if (uses_sgconst || (gpage_state & 0x04)) asm_printf(" xref %p;", {"__sgconst"});
    if (uses_sgdata || (gpage_state & 0x08)) asm_printf(" xref %p;", {"__sgdata"});
    if (header.debug_mode != 0) write_space_table(std::nullopt);
    write_helper_xrefs();
    write_xrefs();
    write_end();
}

}  // namespace

int generator_main(std::vector<std::string> args) {
    install_interrupt_handler(on_interrupt);
    end_when_memory_runs_out();
    // The state is global and one process may run several units, so everything a former run set is
    // put back before the options are parsed into it.
    opt = GenOptions{};
    header = HeaderState{};
    parse_options(args, "68HC12 Code Generator", "file", generator_option_table());
    settle_options();
    reset_asm_writer();
    clear_error_state();
    reset_type_tables();
    reset_space_table();
    reset_global_reader();
    reset_framing();
    reset_calls();
    reset_builtins();
    reset_source_lines();
    position = SourcePosition{};
    func = FunctionInfo{};
    in_function = false;
    next_label = 0;
    literal_label_floor = 0;
    init_sections();

    free_chain(nullptr);  // nodes a run ended by a panic left behind
    if (args.empty()) return fail_start("missing input file");
    // Nothing is opened for writing over the input, or twice.
    forget_run_files();
    note_input_file(native_path(args[0]), "input file");
    if (opt.error_file) note_output_file(native_path(*opt.error_file), "error file");
    if (opt.output) note_output_file(native_path(*opt.output), "output file");
    else note_standard_output();
    // The paths are compared before anything is created, since creating an output that is also the
    // input would destroy the input.
    if (std::string clash = find_file_clash(); !clash.empty()) return fail_start(clash);
    std::string refused;
    std::FILE* in = open_input_file(native_path(args[0]), refused);
    if (!in && !refused.empty()) return fail_start(not_a_file_text(args[0], refused));
    if (!in) return fail_start("can't open input file " + args[0]);
    input_file = in;
    if (opt.output) {
        output_file = create_output_file(native_path(*opt.output));
        if (!output_file) {
            std::fclose(in);
            input_file = nullptr;
            return fail_start("can't create output file " + *opt.output);
        }
        set_asm_output(output_file);
    } else {
        set_asm_output(stdout);
    }
    std::FILE* err = nullptr;
    if (opt.error_file) {
        err = create_output_file(native_path(*opt.error_file), true);
        if (!err) {
            std::fclose(in);
            input_file = nullptr;
            // The output already exists by now, so it is discarded as well; input_file was cleared
            // just before because the stream is closed.
            remove_output();
            return fail_start("can't create error file " + *opt.error_file);
        }
        set_error_output(err, *opt.error_file);
        set_error_file_path(native_path(*opt.error_file));
    } else {
        set_error_output(nullptr, "");
    }
    // From here on a fatal end cleans up through the hook; the failures above do their own
    // closing.
    set_fatal_hook(remove_output);
    set_input(in);

    const std::string& input_name = args[0];
    int magic = read_input_byte();
    int alignment = read_input_byte();
    bool bad = false;
    if (magic != 0xCB) {
        report_error("bad intermediate file ", input_name);
        bad = true;
    } else if (alignment < 0 || (alignment & 0xE3)) {
        report_error("bad flags for MC68HC12 target ", input_name);
        bad = true;
    }
    if (bad) {
        std::fclose(in);
        input_file = nullptr;
        remove_output();
        finish_error_file();
        return 1;
    }
    header.alignment = alignment;
    int flags = read_byte();
    header.single_floats = flags & 0x01;
    header.unwidened = (flags & 0x02) != 0;
    // Bit 0x08 counts only together with 0x04: 0x04 gives mode 1, 0x0C gives mode 2, and 0x08
    // alone leaves 0.
    if (flags & 0x04) header.debug_mode = (flags & 0x08) ? 2 : 1;
    // Debug data in the file wins over the dl option. Clearing line_info first keeps the next line
    // from turning mode 2 into mode 1.
    if (header.debug_mode != 0) opt.line_info = 0;
    if (opt.line_info) header.debug_mode = 1;
    if (header.unwidened) set_unwidened_arguments();
    // These two checks only report; generation goes on, and the exit status at the end reflects
    // the error.
    if (read_byte() != 0xFF) report_error("incompatible parser version ", input_name);
    if (read_byte() != 0) report_error("bad parser configuration ", input_name);
    read_counted_string(header.parser_name);
    read_counted_string(header.parser_version);
    read_counted_string(header.parser_date);

    write_header_comment();
    // Also reads the strings that follow the three above from the input, so it has to run before
    // the first record is read.
    write_info_block();
    select_section(kKindText, 0);

    int code = read_global_records(false);
    // Code 134 starts a function. generate_function returns the code after it, which may be the
    // next 134 directly; 211 leads back to file-level records. Zero or -1 ends the unit, and other
    // codes panic.
    while (code > 0) {
        if (code != 134) panic("NO FUNC");
        code = generate_function();
        if (code == 211) code = read_global_records(false);
    }
    end_of_unit();
    std::fclose(in);
    input_file = nullptr;
    bool written = true;
    if (output_file) {
        written = commit_output_file(output_file);
        set_asm_output(stdout);
    } else {
        written = flush_standard_output();
    }
    // Reported before the error file is finished, so that a failed write still reaches it and the
    // exit status.
    if (!written) report_error("can't write!");
    finish_error_file();
    return error_reported() ? 1 : 0;
}

namespace {

// Stack bytes per level of the deepest tree, with room for the sanitizers'
// larger frames; the stack's pages are only taken as they are used.
constexpr size_t kStackPerLevel = 8192;

struct GeneratorRun {
    std::vector<std::string> args;
    // Stays 1 if the thread ends before generator_main returns, as when an exit hook calls
    // pthread_exit.
    int status = 1;
};

void* run_on_thread(void* data) {
    auto* run = static_cast<GeneratorRun*>(data);
    run->status = generator_main(std::move(run->args));
    return nullptr;
}

}  // namespace

int run_generator(std::vector<std::string> args, size_t stack_bytes) {
    if (stack_bytes == 0) stack_bytes = kStackPerLevel * kMaxTreeDepth + (16u << 20);
    // Lives on the caller's stack while the thread uses it, which is sound because the caller
    // joins the thread before returning.
    GeneratorRun run{std::move(args)};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return generator_main(std::move(run.args));
    pthread_t thread;
    bool started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                   pthread_create(&thread, &attr, run_on_thread, &run) == 0;
    pthread_attr_destroy(&attr);
    // The arguments are moved out only by the running thread, so they are still intact for this
    // call.
    if (!started) return generator_main(std::move(run.args));
    // Ctrl-C and termination go to the generator's thread alone: it holds
    // them back while it makes and records its temporary files, which the
    // handler could not see if it ran here in between.
    sigset_t held, saved;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    // Blocked only after the thread was created: a new thread inherits its creator's signal mask,
    // and blocking earlier would shut the signals out of the generator too.
    pthread_sigmask(SIG_BLOCK, &held, &saved);
    pthread_join(thread, nullptr);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return run.status;
}

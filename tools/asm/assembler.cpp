// Program entry of the assembler: options, the processing of each source and
// the pass loop.
#include "tools/asm/assembler.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>

#include "platform/environ.h"
#include "platform/file_check.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "tools/asm/conditionals.h"
#include "tools/asm/debug_records.h"
#include "tools/asm/diagnostics.h"
#include "tools/common/strutil.h"
#include "tools/asm/emit_object.h"
#include "tools/asm/encoder_host.h"
#include "tools/asm/expression.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/listing.h"
#include "tools/asm/macros.h"
#include "tools/asm/pass_replay.h"
#include "tools/asm/sections.h"
#include "tools/asm/sizing_forecast.h"
#include "tools/asm/source_input.h"
#include "tools/asm/statement.h"
#include "tools/asm/symbols.h"
#include "tools/common/alloc.h"
#include "tools/common/cmdfile.h"
#include "tools/common/options.h"

AsmOptions asm_options;
AsmPassState asm_state;
std::string asm_date_text;
long asm_statement_limit = 0;
uint32_t asm_reserve_limit = 0;

namespace {

constexpr const char* kTitle = "68HC12 Macro-Assembler";
constexpr const char* kVersion = "V4.7.8";
// Test-only: a fixed date text for ".info." and the listing.
constexpr const char* kFixedDateVariable = "VTASM_FIXED_DATE";
// Test-only: every pass runs on the source (no sizing forecast), to compare with.
constexpr const char* kNoForecastVariable = "VTASM_NO_FORECAST";
// Test-only: the last pass runs on the source, not from the record of the first.
constexpr const char* kNoReplayVariable = "VTASM_NO_REPLAY";
// Test-only: the forecast also makes again every sizing it takes from memory.
constexpr const char* kCheckForecastVariable = "VTASM_CHECK_FORECAST";

bool listing_due = false;  // one extra listing pass after the ordinary ones
bool forecast_wanted = false;  // the first pass is recorded for the sizing forecast
bool replay_wanted = false;    // and for running the last pass from the record
long first_pass_statements = 0;  // statements of expansions the first pass read

// Output files being written are discarded before this runs.
void on_interrupt(int) { _exit(2); }

std::string make_date_text() {
    if (auto fixed = get_environment(kFixedDateVariable)) return *fixed;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2d %s %04d %02d:%02d", tm.tm_mday, kMonths[tm.tm_mon],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    return buf;
}

// The position of the extension in `name`: the last "." of its last path component.
size_t extension_at(const std::string& name) {
    size_t sep = find_last_separator(name);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
    return dot;
}

std::string replace_extension(const std::string& name, const char* ext) {
    size_t at = extension_at(name);
    return (at == std::string::npos ? name : name.substr(0, at)) + ext;
}

std::string object_name_of(const std::string& source) {
    return asm_options.object_file.empty() ? replace_extension(source, ".o") : asm_options.object_file;
}

std::string listing_name_of(const std::string& source) {
    return asm_options.listing_file.empty() ? replace_extension(object_name_of(source), ".ls")
                                            : asm_options.listing_file;
}

// The first file the run would write over a file it reads, or over another
// file it writes: its message, or "".
std::string output_clash(const std::vector<std::string>& sources, const std::optional<std::string>& error_file) {
    const AsmOptions& o = asm_options;
    forget_run_files();
    for (const std::string& source : sources) note_input_file(native_path(source), "source");
    if (!o.header.empty()) note_input_file(native_path(o.header), "header file");
    if (error_file) note_output_file(native_path(*error_file), "error file");
    if (!o.make_depend) {
        for (size_t k = 0; k < sources.size(); ++k) {
            const std::string& source = sources[k];
            // A source named twice is assembled twice into the same object.
            if (std::find(sources.begin(), sources.begin() + long(k), source) != sources.begin() + long(k)) continue;
            note_output_file(native_path(object_name_of(source)), "output file");
            if (o.listing) note_output_file(native_path(listing_name_of(source)), "listing file");
        }
    }
    if (!o.verilog_file.empty()) note_output_file(native_path(o.verilog_file), "verilog file");
    if (o.make_depend) note_standard_output();
    return find_file_clash();
}

// Defines a command-line symbol from "name" or "name=expression".
bool define_command_line_symbol(const std::string& text) {
    scanner_set_line(text, 0);
    std::string name(scanner_read_name());
    bool ok = !name.empty() && !is_local_label_name(name);
    AsmExpression e;
    e.value = 1;
    if (ok) {
        int t = asm_read_token();
        if (t == kTokEq) {
            asm_parse_expression(e);
            t = asm_read_token();
        }
        ok = t == kTokEnd && e.is_absolute() && !error_pending();
    }
    if (!ok) {
        if (!error_pending()) record_error("bad symbol name: %.*s", text);
        report_error(false);
        return false;
    }
    AsmSymbol* s = find_symbol(name);
    if (s->state & kStateReserved) {
        record_error("bad symbol name: %.*s", name);
        report_error(false);
        return false;
    }
    s->state |= kStateCommandLine;
    s->flags |= kSymDefined | kSymAbsolute;
    s->value = e.value;
    return true;
}

void emit_info_line() {
    std::string line = program_name + " " + kVersion + ":";
    if (asm_options.absolute) line += " -a";
    if (asm_options.no_branch_opt) line += " -b";
    if (!asm_options.header.empty()) line += " -h " + asm_options.header;
    for (const std::string& d : asm_options.defines) line += " -d " + d;
    if (!asm_options.processor.empty()) line += " -n " + asm_options.processor;
    if (asm_options.keep_locals) line += " -pl";
    if (asm_options.no_debug_path) line += " -xp";
    if (asm_options.full_debug) line += " -xx";
    else if (asm_options.line_debug) line += " -x";
    append_info_text(line + "\n");
}

// The start of every pass: the state of all modules reset.
void begin_pass() {
    asm_state.another_pass = false;
    asm_state.deferred_branch_error = false;
    asm_state.global_line = 0;
    asm_state.stored_bytes = 0;
    clear_pending_error();
    start_pass_statements();
    reset_local_scope();
    start_pass_sections();
    start_pass_input();
    start_pass_debug();
    start_pass_macros();
    start_pass_conditionals();
    set_default_radix(10);
    if (asm_state.listing_pass && asm_options.cross_reference)
        for (AsmSymbol* s = first_symbol(); s; s = s->link)
            if (s->extra) s->extra->references.clear();
    begin_encoder_pass();
    append_info_text("> " + asm_state.object_name + ": " + asm_date_text + "\n");
}

// The end of every pass; returns whether another pass is needed.
bool end_pass() {
    if (asm_options.line_debug) {
        end_offset_block();
        end_pass_line_debug();
    }
    end_pass_debug_records();
    if (asm_state.pass > 0) pad_even_sections();
    end_pass_conditionals();
    ++asm_state.pass;
    if (!asm_state.another_pass && asm_state.deferred_branch_error && asm_state.error_count == 0) {
        asm_state.optimising = false;
        asm_state.another_pass = true;
    }
    return asm_state.another_pass && !asm_state.abandoned;
}

long statement_limit() {
    return asm_statement_limit > 0 && asm_statement_limit < kStatementLimit ? asm_statement_limit : kStatementLimit;
}

// One pass over the source; returns whether another pass is needed.
bool run_pass() {
    begin_pass();
    if (asm_state.pass == 0) {
        forecast_begin_first_pass(forecast_wanted);
        replay_begin_first_pass(forecast_wanted && replay_wanted);
    }
    if (!open_source_file(asm_state.source_name)) {
        // Later passes report it: they must run on the source.
        if (replay_recording()) replay_unmodelled();
        if (asm_state.pass > 0) {
            if (!diagnostics_muted()) {
                write_message_line(error_output(), !last_open_refusal().empty()
                                                       ? last_open_refusal()
                                                       : "can't open " + asm_state.source_name);
            }
            ++asm_state.error_count;
        }
        ++asm_state.pass;
        return false;
    }
    start_pass_listing();
    if (!asm_options.header.empty()) {
        if (!open_input_file(asm_options.header)) report_error(false);
    }
    if (asm_options.line_debug) expand_file_macro();
    std::string_view line;
    const long limit = statement_limit();
    while (!asm_state.abandoned && read_line(line)) {
        if (line_from_expansion() && ++asm_state.statements > limit) {
            abandon_source("too many statements");
            break;
        }
        process_statement(line);
    }
    asm_state.previous_line_count = source_line_count();
    return end_pass();
}

// The last pass run from the record of the first instead of the source: true
// when the record reproduced it (no label moved, no message, no other pass
// needed).
bool run_pass_from_record() {
    begin_pass();
    start_pass_listing();
    // The expansions count as read again, as by a pass on the source.
    asm_state.statements += first_pass_statements;
    bool reproduced = replay_emission();
    bool again = end_pass();
    return reproduced && !again;
}

// The last pass can run from the record: the record describes the first
// pass, no `new` section asks for the section bookkeeping of later passes,
// and the statements of expansions the source pass would read again stay
// within their bound.
bool replay_possible() {
    first_pass_statements = asm_state.statements;
    return replay_usable() && new_request_count() == 0 && all_sections().size() <= 255 &&
           asm_state.statements <= statement_limit() / 2;
}

// Group factor for `r` new requests among `s` sections.
int group_factor_for(int s, int r) {
    int affordable = 255 - (s - r);
    for (int k = 2; k <= r; ++k)
        if (r / k < affordable) return k;
    return r + 1;
}

}  // namespace

void request_another_pass() {
    asm_state.another_pass = true;
    listing_suspend_for_moved_symbol();
}

namespace {

// Runs the passes after the first. With the forecast, the passes that move
// labels run in memory and only the last one on the source; its messages are
// held back, and false is returned when it still moved a label or found an
// error: the source is then assembled again without the forecast, so that
// its passes and messages are exactly those of the pass loop.
bool run_later_passes() {
    bool replay = replay_possible();
    if (int pass = forecast_passes(); pass > 0) {
        asm_state.pass = pass;
        set_diagnostics_muted(true);
        bool reproduced = replay ? run_pass_from_record() : !run_pass();
        set_diagnostics_muted(false);
        return reproduced && asm_state.error_count == 0 && !asm_state.abandoned;
    }
    while (run_pass()) {
        if (asm_state.pass > kPassLimit) {
            report_fixed_form(asm_state.source_name, 0, "branch sizes do not settle");
            ++asm_state.error_count;
            break;
        }
    }
    return true;
}

// One assembly of a source; false when the forecast failed and nothing was
// written (see run_later_passes). `repeated`: the source was assembled before.
bool assemble_once(const std::string& source, bool forecast, bool repeated, long& errors) {
    asm_state = AsmPassState{};
    asm_state.source_name = source;
    asm_state.first_pass_repeated = repeated;
    asm_state.object_name = object_name_of(source);
    asm_state.listing_name = listing_name_of(source);
    start_source_input();
    start_source_sections();
    start_source_listing();
    start_source_diagnostics();
    clear_debug_records();
    set_group_factor(0);

    bool listing = asm_options.listing && !asm_options.make_depend;
    listing_due = listing && !asm_options.no_branch_opt;
    asm_state.optimising = !asm_options.no_branch_opt;
    forecast_wanted = forecast && asm_state.optimising && !asm_options.make_depend;
    forecast_set_checking(get_environment(kCheckForecastVariable).has_value());
    replay_wanted = !get_environment(kNoReplayVariable) && !asm_options.line_debug && !asm_options.undefined_each &&
                    asm_options.verilog_file.empty();
    configure_encoder_for_source();

    if (asm_options.make_depend) {
        std::printf("%s:", asm_state.object_name.c_str());
        start_dependency_line(int(asm_state.object_name.size()) + 1);
    }
    run_pass();
    if (asm_options.make_depend) {
        finish_dependency_line();
        errors = 0;
        return true;
    }
    if (all_sections().size() > 255 && !asm_state.abandoned) {
        int s = int(all_sections().size());
        int r = new_request_count();
        if (r > s - 255) {
            reset_symbols();
            start_source_sections();
            set_group_factor(group_factor_for(s, r));
            start_source_input();
            clear_debug_records();
            asm_state.pass = 0;
            run_pass();
        }
        if (all_sections().size() > 255) {
            report_fixed_form(current_file_name(), current_line_number(), "too many sections");
            ++asm_state.error_count;
        }
    }
    asm_state.error_count += finalize_object_numbering();
    if (asm_options.no_branch_opt && listing) asm_state.listing_pass = true;
    if (asm_state.error_count != 0 || asm_state.abandoned) {
        forecast_begin_first_pass(false);
        replay_begin_first_pass(false);
    }
    if (!run_later_passes()) return false;
    forecast_release();
    replay_release();
    if (listing_due && !asm_state.abandoned) {
        asm_state.listing_pass = true;
        run_pass();
    }
    if (asm_state.error_count == 0) {
        emit_info_line();
        if (!write_object_file(asm_state.object_name)) ++asm_state.error_count;
    }
    finish_listing();
    finish_verilog();
    if (!finish_object_file(asm_state.error_count == 0)) ++asm_state.error_count;
    errors = asm_state.error_count;
    return true;
}

}  // namespace

long assemble_source(const std::string& source) {
    size_t ext = extension_at(source);
    if (ext != std::string::npos && source.compare(ext, 3, ".vt") == 0) {
        asm_options.line_debug = 0;
        asm_options.full_debug = 0;
    }
    // The first pass may turn the line debug information off for the source.
    const long line_debug = asm_options.line_debug, full_debug = asm_options.full_debug;
    long errors = 0;
    const bool forecast = !get_environment(kNoForecastVariable);
    if (!assemble_once(source, forecast, false, errors)) {
        asm_options.line_debug = line_debug;
        asm_options.full_debug = full_debug;
        reset_symbols();
        assemble_once(source, false, true, errors);
    }
    return errors;
}

int assembler_main(std::vector<std::string> args) {
    install_interrupt_handler(on_interrupt);
    end_when_memory_runs_out();
    asm_options = AsmOptions{};
    tool_version = kVersion;
    tool_build_date.clear();
    if (!args.empty()) set_program_name(args[0]);

    std::optional<std::string> error_file, header, listing_file, processor, output, verilog;
    OptionList defines, includes;
    AsmOptions& o = asm_options;
    const OptionEntry table[] = {
        {"a      absolute assembler", &o.absolute},
        {"b      do not optimize branches", &o.no_branch_opt},
        {"c      output cross reference", &o.cross_reference},
        {"d*>    define symbol=value", &defines},
        {"+e*     error file name", &error_file},
        {"ff     use formfeed in listing", &o.form_feed},
        {"ft     force title in listing", &o.force_title},
        {"f#     fill byte value", &o.fill_byte},
        {"ge     eclipse error messages", &o.editor_errors},
        {"h*     include header", &header},
        {"i*>    include path", &includes},
        {"l      output a listing", &o.listing},
        {"+l*     listing file name", &listing_file},
        {"md     make dependencies", &o.make_depend},
        {"mi     accept label syntax", &o.label_public},
        {"m      accept old syntax", &o.old_syntax},
        {"n*     processor name", &processor},
        {"o*     output file name", &output},
        {"pe     all equates public", &o.equates_public},
        {"pl     keep local symbols", &o.keep_locals},
        {"p      all symbols public", &o.all_public},
        {"si     suppress .info. section", &o.suppress_info},
        {"u      undefined in listing", &o.undefined_each},
        {"v      verbose", &o.verbose},
        {"<+v*   verilog file name", &verilog},
        {"xp     no path in debug info", &o.no_debug_path},
        {"xx     include full debug info", &o.full_debug},
        {"x      include line debug info", &o.line_debug},
    };
    parse_options(args, kTitle, "files", table);
    std::vector<std::string>& sources = args;

    if (output && sources.size() > 1) {
        report_command_line_error(sources[0], "only one source file with -o option");
        return 1;
    }
    if (listing_file && sources.size() > 1) {
        report_command_line_error(sources[0], "only one source file with +l option");
        return 1;
    }
    if (o.full_debug) o.line_debug = 1;
    if (o.line_debug) o.all_public = 0;
    if (o.label_public) o.old_syntax = 1;
    if (o.make_depend) o.listing = 0;
    if (o.cross_reference || listing_file || o.undefined_each) o.listing = 1;
    if (verilog) {
        o.listing = 1;
        o.absolute = 1;
        o.verilog_file = *verilog;
    }
    if (o.make_depend) o.listing = 0;
    if (header) o.header = *header;
    if (processor) o.processor = *processor;
    if (output) o.object_file = *output;
    if (listing_file) o.listing_file = *listing_file;
    // Refused before anything is opened for writing: the source stays whole.
    if (std::string clash = output_clash(sources, error_file); !clash.empty()) {
        report_command_line_error(sources.empty() ? std::string_view() : std::string_view(sources[0]), clash);
        return 1;
    }
    if (error_file && !open_error_file(*error_file)) {
        write_message_line(stderr, "can't create " + *error_file);
        return 1;
    }
    o.defines = defines.texts();
    o.include_dirs = includes.texts();
    read_path_variable(includes, "VTLIB");
    o.include_dirs = includes.texts();

    asm_date_text = make_date_text();
    clear_all_symbols();
    build_directive_table();
    setup_processor();
    asm_state.pass = 1;  // command-line definitions report at once
    for (const std::string& d : o.defines) {
        if (!define_command_line_symbol(d)) {
            close_error_file(true);
            return 1;
        }
    }
    define_command_line_symbol("__VRNL__");

    bool failed = false;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string& source = sources[i];
        if (o.verbose && !o.make_depend) write_message_line(stderr, source + ":");
        if (assemble_source(source) != 0) failed = true;
        // The last source's symbols go with the process (or the next run's
        // start empties the table).
        if (i + 1 < sources.size()) reset_symbols();
        else delete_macro_keywords();
    }
    if (!error_file_name().empty()) {
        // An error file found to be an input took no message: they went to the standard error output.
        const bool diverted = error_file_diverted();
        if (!close_error_file(failed) && !diverted)
            write_message_line(stderr, program_name + ": can't write " + error_file_name());
        else if (failed && !diverted)
            write_message_line(stderr, "errors reported in " + error_file_name());
    }
    if (!flush_standard_output()) {
        std::fprintf(stderr, "%s: can't write standard output\n", program_name.c_str());
        failed = true;
    }
    return failed ? 1 : 0;
}

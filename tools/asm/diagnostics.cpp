// Pending diagnostic of the statement and its reporting forms.
#include "tools/asm/diagnostics.h"

#include "platform/output_file.h"

#include <cstdio>
#include <set>

#include "tools/asm/assembler.h"
#include "tools/asm/listing.h"
#include "tools/asm/pass_replay.h"
#include "tools/asm/source_input.h"
#include "tools/common/options.h"
#include "tools/common/strutil.h"

namespace {

bool pending = false;
bool muted = false;
std::string pending_text;
std::FILE* error_file = nullptr;
std::string error_name;

// The diagnostics of the source written to the error output, by file, line
// and message: the listing pass lists its diagnostics, and writes to the
// error output too those no earlier pass wrote there (a fault only the
// listing pass can meet would else leave a failed run without a word).
std::set<std::string> written;

std::string written_key(std::string_view message) {
    return diagnostic_file_name() + ":" + std::to_string(diagnostic_line_number()) + ":" + std::string(message);
}

}  // namespace

std::string format_message(std::string_view format, std::string_view argument) {
    std::string out;
    size_t at = format.find("%.*s");
    size_t len = 4;
    if (at == std::string_view::npos) {
        at = format.find("%s");
        len = 2;
    }
    if (at == std::string_view::npos) return std::string(format);
    out.append(format.substr(0, at));
    out.append(argument);
    out.append(format.substr(at + len));
    return out;
}

void record_error(std::string_view format, std::string_view argument) {
    if (asm_state.pass == 0) {
        // Reported by the passes after the first, which must then run on the source.
        if (replay_recording()) replay_unmodelled();
        return;
    }
    if (pending) return;
    pending = true;
    pending_text = format_message(format, argument);
}

void record_error_now(std::string_view format, std::string_view argument) {
    // Reported in the sizing pass; later passes show it again only in the listing.
    if (pending || (asm_state.pass > 0 && !asm_state.listing_pass)) return;
    pending = true;
    pending_text = format_message(format, argument);
}

void start_source_diagnostics() { written.clear(); }

void set_diagnostics_muted(bool on) { muted = on; }
bool diagnostics_muted() { return muted; }

bool error_pending() { return pending; }
const std::string& pending_error_text() { return pending_text; }
void clear_pending_error() { pending = false; pending_text.clear(); }

void write_message_line(std::FILE* out, const std::string& text) {
    const std::string shown = visible_text(text) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), out);
    std::fflush(out);
}

namespace {

// One diagnostic line on the error output, at the current file and line.
void print_diagnostic(std::string_view message) {
    if (muted) return;
    written.insert(written_key(message));
    const std::string place = diagnostic_file_name() + ":" + std::to_string(diagnostic_line_number());
    if (asm_options.editor_errors)
        write_message_line(error_output(), place + ":1: " + std::string(message));
    else
        write_message_line(error_output(), "#error " + program_name + " " + place + "\t" + std::string(message));
}

}  // namespace

bool report_error(bool to_listing) {
    if (!pending) return false;
    pending = false;
    if (asm_state.another_pass) return false;
    bool listed = false;
    if (to_listing && listing_active_file()) {
        listing_error_line(pending_text);
        listed = true;
    }
    if (!listed || asm_options.no_branch_opt || !written.count(written_key(pending_text)))
        print_diagnostic(pending_text);
    ++asm_state.error_count;
    if (++asm_state.reported >= kReportLimit) abandon_source("too many errors");
    return true;
}

void abandon_source(std::string_view message) {
    if (asm_state.abandoned) return;
    asm_state.abandoned = true;
    report_now(message);
}

void report_now(std::string_view message) {
    print_diagnostic(message);
    ++asm_state.error_count;
}

bool open_error_file(const std::string& name) {
    error_file = create_output_file(name, true);
    error_name = name;
    return error_file != nullptr;
}

std::FILE* error_output() { return error_file ? error_file : stderr; }
const std::string& error_file_name() { return error_name; }

bool error_file_diverted() { return output_file_diverted(error_file); }

bool close_error_file(bool keep) {
    if (!error_file) return true;
    if (keep) return commit_output_file(error_file);
    // An error file that received no error goes, also one an earlier run left.
    discard_output_file(error_file, true);
    return true;
}

void report_fixed_form(std::string_view file, long line, std::string_view message) {
    if (muted) return;
    write_message_line(error_output(), "#error " + program_name + " " + std::string(file) + ":" +
                                           std::to_string(line) + "\t" + std::string(message));
}

void report_command_line_error(std::string_view operand, std::string_view message) {
    if (asm_options.editor_errors)
        write_message_line(stderr, std::string(operand) + ":1 " + std::string(message));
    else
        write_message_line(stderr,
                           "#error " + program_name + " " + std::string(operand) + ":0 " + std::string(message));
}

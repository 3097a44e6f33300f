/*
 * Turns message texts into prefixed lines on the error stream, counts those that are errors, and
 * closes the error file at the end. report_diagnostic supplies the scanner's last token position
 * and passes on to report_diagnostic_at, which applies the warning level, drops repeats and
 * writes. The error count, the previous message's position and the stream are shared module state.
 * The error file's name doubles as an ownership mark: when it is empty, the stream is borrowed and
 * is neither committed nor discarded here.
 */
#include "tools/parser/diagnostics.h"

#include <cstdio>

#include "platform/output_file.h"
#include "tools/common/options.h"
#include "tools/common/strutil.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"

namespace {

long errors = 0;
// Position of the last message written while a source file was open; column -1 records a message
// without a token.
int32_t previous_line = -1;
int previous_column = -1;
std::FILE* error_stream = nullptr;
std::string error_file_name;

// Sets length only on a match. "%%" is no escape here: in "%%s" the scan moves on and matches the
// "%s".
size_t find_conversion(std::string_view format, size_t& length) {
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        for (std::string_view c : {"%.*s", "%ld", "%s", "%c", "%d"}) {
            if (format.substr(i, c.size()) == c) {
                length = c.size();
                return i;
            }
        }
    }
    return std::string_view::npos;
}

// A message reaches the terminal or the error file with its control
// characters shown as codes (a NUL or an escape in a source or a name).
void write_text(std::FILE* stream, std::string_view text) {
    const std::string shown = visible_text(text);
    std::fwrite(shown.data(), 1, shown.size(), stream);
}

}  // namespace

// Replaces one conversion and copies the rest unchanged; without a conversion the argument is
// dropped. The precision of "%.*s" is not applied, so a caller that wants a shorter text cuts the
// argument itself.
std::string format_message(std::string_view format, std::string_view argument) {
    size_t length = 0;
    size_t at = find_conversion(format, length);
    if (at == std::string_view::npos) return std::string(format);
    std::string out(format.substr(0, at));
    if (format.substr(at, length) == "%c")
        out += argument.empty() ? std::string() : visible_character(static_cast<unsigned char>(argument[0]));
    else
        out += argument;
    out += format.substr(at + length);
    return out;
}

std::string format_message(std::string_view format, long number) {
    return format_message(format, std::string_view(std::to_string(number)));
}

std::FILE* message_stream() { return error_stream ? error_stream : stderr; }

// Example without ge, for a warning on a.c: "#warning", the program name, then "a.c:0 ".
void report_file_header(std::FILE* stream, std::string_view file_name, bool is_error) {
    std::string prefix;
    if (parser_settings.ge) {
        prefix = std::string(file_name) + ":1:1:" + (is_error ? "" : " warning:") + " ";
    } else {
        prefix = std::string("#") + (is_error ? "error" : "warning") + " " + program_name + " " +
                 std::string(file_name) + ":0 ";
    }
    write_text(stream, prefix);
}

void report_diagnostic(std::string_view text) {
    DiagnosticPosition pos = last_token_position();
    if (pos.column < 0) pos.line = 0;  // no token: the current line
    report_diagnostic_at(pos, text);
}

void report_diagnostic_at(const DiagnosticPosition& given, std::string_view text) {
    bool is_error = true;
    if (text.size() >= 2 && text[0] == 'W' && text[1] >= '0' && text[1] <= '9') {
        // Example for a "W3" text: at warning level 2 it is printed as a warning, at 4 it is
        // dropped, and at a negative level it counts as an error. The two marker characters are
        // removed before printing.
        int level = text[1] - '0';
        int wanted = parser_settings.warning_level;
        if (wanted == 0) return;
        if (wanted > 0) {
            if (level < wanted) return;
            is_error = false;
        }
        text.remove_prefix(2);
    }
    std::FILE* stream = message_stream();
    if (!source_file_open()) {
        report_file_header(stream, parser_settings.source_name, is_error);
    } else {
        DiagnosticPosition pos = given;
        bool has_token = pos.column >= 0;
        if (!has_token && pos.line == 0) pos.line = current_line();
        // Suppression starts after the first counted error, so warnings alone are not thinned out.
        // A dropped message returns before the count, so it does not raise error_count.
        if (errors > 0) {
            if (has_token && pos.line == previous_line && pos.column == previous_column) return;
            if (!has_token && pos.line == previous_line && last_token_position().column >= 0)
                return;
        }
        std::string name = pos.file ? *pos.file : current_source_name();
        std::string prefix;
        if (parser_settings.ge) {
            prefix = name + ":" + std::to_string(pos.line) + ":" +
                     (has_token ? std::to_string(pos.column) : std::string("1")) + ":" +
                     (is_error ? "" : " warning:") + " ";
        } else {
            prefix = std::string("#") + (is_error ? "error" : "warning") + " " + program_name +
                     " " + name + ":" + std::to_string(pos.line);
            if (has_token) {
                prefix += "(" + std::to_string(pos.column);
                if (pos.length >= 2) prefix += "+" + std::to_string(pos.length);
                prefix += ") ";
            } else {
                prefix += " ";
            }
        }
        write_text(stream, prefix);
        previous_line = pos.line;
        previous_column = has_token ? pos.column : -1;
    }
    write_text(stream, text);
    write_text(stream, "\n");
    std::fflush(stream);
    if (is_error) ++errors;
}

// On failure the stream stays null, so later messages go to standard error.
bool open_error_file(const std::string& name) {
    error_stream = create_output_file(name, true);
    if (!error_stream) return false;
    error_file_name = name;
    return true;
}

void redirect_messages(std::FILE* stream) {
    error_stream = stream;
    error_file_name.clear();
}

// The status follows the argument alone, not the error count kept here.
int finish_error_file(long failure) {
    int status = failure != 0 ? 1 : 0;
    if (!error_stream) return status;
    if (error_file_name.empty()) {
        error_stream = nullptr;  // a redirected stream belongs to its owner
        return status;
    }
    if (status != 0) {
        // An error file found to be an input took no message: they went to the standard error output.
        const bool diverted = output_file_diverted(error_stream);
        std::string line = commit_output_file(error_stream)
                               ? "errors reported in " + error_file_name + "\n"
                               : program_name + ": can't write " + error_file_name + "\n";
        if (!diverted) write_text(stderr, line);
    } else {
        // An error file that received no error goes, also one an earlier run left.
        discard_output_file(error_stream, true);
    }
    return status;
}

long error_count() { return errors; }

// An owned file that was never finished is discarded; a borrowed stream is just forgotten.
void reset_diagnostics() {
    errors = 0;
    previous_line = -1;
    previous_column = -1;
    if (error_stream && !error_file_name.empty()) discard_output_file(error_stream);
    error_stream = nullptr;
    error_file_name.clear();
}

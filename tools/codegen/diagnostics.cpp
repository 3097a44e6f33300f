// Error lines, panics, ".source" lines and number helpers.
#include "tools/codegen/diagnostics.h"

#include <cstdlib>
#include <utility>

#include "platform/output_file.h"
#include "tools/codegen/asm_writer.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/trees.h"
#include "tools/common/options.h"

// Reports errors at the current source position, ends the run on fatal ones, writes ".source"
// lines to the assembly output, and converts numbers to text or to a split floating form. Each
// reported error sets a sticky flag, which finish_error_file reads to decide whether the error
// file is kept or discarded. The listing part remembers the highest line shown until
// reset_source_lines starts it afresh.
SourcePosition position;

namespace {
std::FILE* error_out = nullptr;
std::string error_file_name;
std::string error_file_path;
bool error_state = false;
bool source_lines_enabled = false;
int32_t highest_shown = 0;
std::string refused_source;  // the last file too long a name for a .source line
// The assembler keeps at most this many characters of a string.
constexpr size_t kAssemblerStringMax = 255;
void (*fatal_hook)() = nullptr;
void (*exit_hook)(int) = nullptr;

// Drops a '<' at the start of the name, or one character and the '<' after it; a '<' further on
// stays.
std::string function_part() {
    std::string_view name = func.name;
    if (!name.empty() && name[0] == '<')
        name.remove_prefix(1);
    else if (name.size() > 1 && name[1] == '<')
        name.remove_prefix(2);
    return std::string(name);
}
}  // namespace

void set_fatal_hook(void (*hook)()) { fatal_hook = hook; }

void set_error_output(std::FILE* out, std::string_view file_name) {
    error_out = out;
    error_file_name = file_name;
    error_file_path = file_name;
}

void set_error_file_path(std::string_view path) { error_file_path = path; }

void report_error(std::string_view message, std::string_view argument) {
    std::FILE* out = error_out ? error_out : stderr;
    std::string fpart = function_part();
    std::string sep = fpart.empty() ? "" : "() ";
    std::string line;
    if (opt.eclipse) {
        line = position.file_buffer + ":" + std::to_string(position.line) + ":1: ";
    } else {
        line = "#error " + program_name + position.file_buffer + ":" + std::to_string(position.line) + "\t";
    }
    line += fpart + sep;
    line += message;
    line += argument;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
    error_state = true;
}

[[noreturn]] void fatal_error(std::string_view message) {
    report_error(message);
    // The hook runs before the error file is finished, so errors it reports still reach that file.
    if (fatal_hook) fatal_hook();
    finish_error_file();
    if (exit_hook) exit_hook(1);
    // Reached when no exit hook is set or the hook returns, which keeps the noreturn promise.
    std::exit(1);
}

[[noreturn]] void panic(std::string_view text) {
    std::string message = "PANIC! ";
    message += text;
    fatal_error(message);
}

void set_exit_hook(void (*hook)(int status)) { exit_hook = hook; }

bool error_reported() { return error_state; }
void set_error_state() { error_state = true; }
void clear_error_state() { error_state = false; }

void finish_error_file() {
    if (error_file_name.empty() || !error_out) return;
    if (error_state) {
        std::string text = commit_output_file(error_out)
                               ? "errors reported in " + error_file_name + "\n"
                               : program_name + ": can't write " + error_file_name + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
    } else {
        // An error file that received no error goes, also one an earlier run left.
        discard_output_file(error_out, true);
    }
    // Clearing both makes a second call do nothing and sends later errors to stderr.
    error_out = nullptr;
    error_file_name.clear();
}

std::string source_path() { return position.directory + position.file_buffer.substr(1); }

void enable_source_lines(bool on) { source_lines_enabled = on; }
void reset_source_lines() {
    highest_shown = 0;
    refused_source.clear();
}

void write_source_lines(int32_t first, int32_t last) {
    if (in_function || !opt.listing || first == 0 || !source_lines_enabled) return;
    // Closes the gap since the last shown line: with 10 shown and first 15, the range starts at
    // 11. A range starting at or below the highest shown line is left as it is.
    if (opt.full_source && highest_shown < first) first = highest_shown + 1;
    const std::string name = source_path();
    std::string text = name;
    text += ':' + std::to_string(first);
    if (last != first) text += '-' + std::to_string(last);
    // The limit covers the name and the line range together, since both stand in the one quoted
    // string.
    if (text.size() > kAssemblerStringMax) {
        // The assembler would cut the name and not find the file: said here, once a file.
        if (name != refused_source) report_error("file name too long for the listing: ", name);
        refused_source = name;
        // Leaving here keeps highest_shown unchanged, so the refused lines do not count as shown.
        return;
    }
    std::string line = "\t.source\t\"" + text + "\"\n";
    for (char c : line) asm_putc(static_cast<unsigned char>(c));
    asm_putc(-1);
    if (last > highest_shown) highest_shown = last;
}

namespace {
void append_digits(std::string& out, uint32_t value, uint32_t radix) {
    // The recursion writes the higher digits first; a value of 0 still yields one digit.
    if (value >= radix) append_digits(out, value / radix, radix);
    uint32_t d = value % radix;
    out += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
}

// A positive radix prints the masked bits as unsigned, a negative one prints them signed in its
// absolute value, and 0 means signed decimal. In 16 bits, -1 gives "ffff" for radix 16 and "-1"
// for radix -16.
std::string format_bits(uint32_t value, uint32_t sign_bit, uint32_t mask, int radix) {
    std::string out;
    uint32_t r = radix == 0 ? 10 : static_cast<uint32_t>(radix < 0 ? -radix : radix);
    if (r < 2 || r > 36) r = 10;
    value &= mask;
    if ((value & sign_bit) && radix <= 0) {
        out += '-';
        // Negating in unsigned arithmetic avoids overflow at the lowest value: 0x8000 in 16 bits
        // stays 0x8000 and prints as "-32768".
        value = (0u - value) & mask;
    }
    append_digits(out, value, r);
    return out;
}
}  // namespace

std::string format_signed(int32_t value, int radix) {
    return format_bits(static_cast<uint32_t>(value), 0x80000000u, 0xFFFFFFFFu, radix);
}

std::string format_signed16(int32_t value, int radix) {
    return format_bits(static_cast<uint32_t>(value), 0x8000u, 0xFFFFu, radix);
}

// Splits a double in place into a sign in b[0], a fraction in b[1] to b[7] with its top bit set,
// and the returned binary exponent. The fraction lies from 0.5 up to 1: for 1.0 the exponent field
// is 1023, b[1] becomes 0x80 and the result is 1, meaning 0.5 times 2.
int split_host_double(std::span<uint8_t, 8> b) {
    // Turns the low-byte-first order of the host around, so that the sign and exponent come first.
    for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
    // A zero exponent field is zero (either sign): keep only the sign.
    if ((b[0] & 0x7F) == 0 && (b[1] & 0xF0) == 0) {
        b[0] &= 0x80;
        for (int i = 1; i < 8; ++i) b[i] = 0;
        return 0;
    }
    int e = ((b[0] & 0x7F) << 4) | (b[1] >> 4);
    b[0] &= 0x80;
    // Puts in the leading 1 that the stored format leaves implicit, in place of the low exponent
    // bits already read into e.
    b[1] = static_cast<uint8_t>(0x10 | (b[1] & 0x0F));
    // Moves the fraction up three bits so the leading 1 reaches bit 7 of b[1]. Going upwards
    // matters, because each step needs the next byte still unshifted.
    for (int i = 1; i < 7; ++i) b[i] = static_cast<uint8_t>((b[i] << 3) | (b[i + 1] >> 5));
    b[7] = static_cast<uint8_t>(b[7] << 3);
    return e - 1022;
}

// The byte layer of the intermediate file writer.
#include "tools/parser/ir_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/output_file.h"
#include "tools/common/options.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/ir_format.h"
#include "tools/parser/settings.h"

namespace {

// Record writers break their fields into single bytes, and put_byte appends these to one shared
// buffer. With a file open the buffer is written out in blocks; in capture mode it grows until it
// is taken. Opening or capturing discards whatever output was pending, and closing commits the
// file only if no write failed. The file record writer remembers the last name to leave out
// repeats, and the switch writer splits the cases into dense tables and a list of the rest.
std::FILE* out_file = nullptr;
std::string out_path;
bool capturing = false;
// Stays set after a failure, through later writes and the close, until the next successful open or
// a reset.
bool write_failed = false;
std::string buffer;               // pending bytes (file) or the capture
std::optional<std::string> last_file_name;
std::vector<std::string> refused_file_names;  // each said once

constexpr size_t kFlushAt = 1 << 16;

void flush_buffer() {
    // In capture mode there is no file, so the captured bytes stay in the buffer.
    if (!out_file || buffer.empty()) return;
    if (std::fwrite(buffer.data(), 1, buffer.size(), out_file) != buffer.size())
        write_failed = true;
    // Cleared after a short write too: the failure is already noted, and close_ir_output then
    // discards the file.
    buffer.clear();
}

}  // namespace

bool open_ir_output(const std::string& path) {
    discard_ir_output();
    out_file = create_output_file(path);
    if (!out_file) return false;
    out_path = path;
    write_failed = false;
    return true;
}

void capture_ir_output() {
    discard_ir_output();
    capturing = true;
}

std::string take_captured_ir() {
    std::string bytes;
    // The swap leaves the buffer empty but capturing unchanged, so bytes put afterwards begin a
    // new capture.
    bytes.swap(buffer);
    return bytes;
}

bool close_ir_output() {
    // Ending a capture keeps its bytes: take_captured_ir may still be called after the close, but
    // before the next open, capture, discard or reset, which empty the buffer.
    if (capturing) {
        capturing = false;
        return true;
    }
    if (!out_file) return true;
    // The last block must go out before write_failed is tested, since this write can fail as well.
    flush_buffer();
    if (write_failed) discard_output_file(out_file);
    else if (!commit_output_file(out_file)) write_failed = true;
    if (write_failed) {
        out_path.clear();
        return false;
    }
    out_path.clear();
    return true;
}

void discard_ir_output() {
    if (out_file) discard_output_file(out_file);
    out_path.clear();
    capturing = false;
    buffer.clear();
}

bool ir_output_open() { return out_file != nullptr || capturing; }

void reset_ir_writer() {
    discard_ir_output();
    write_failed = false;
    last_file_name.reset();
    refused_file_names.clear();
}

void put_byte(uint8_t value) {
    // With neither a file nor a capture the byte is dropped, so record writers need not check for
    // an output.
    if (!out_file && !capturing) return;
    buffer.push_back(char(value));
    if (out_file && buffer.size() >= kFlushAt) flush_buffer();
}

void put_u16(uint16_t value) {
    // Low byte first: 0x1234 is put as 0x34, 0x12. put_u32 keeps the same order by putting its low
    // half first.
    put_byte(uint8_t(value));
    put_byte(uint8_t(value >> 8));
}

void put_u32(uint32_t value) {
    put_u16(uint16_t(value));
    put_u16(uint16_t(value >> 16));
}

void write_counted_text(std::string_view text) {
    std::string kept;
    // Quotes are dropped before the limit counts, so 255 other characters are kept and the length
    // fits its byte.
    for (char c : text)
        if (c != '"' && kept.size() < 255) kept.push_back(c);
    put_byte(uint8_t(kept.size()));
    for (char c : kept) put_byte(uint8_t(c));
}

void write_header() {
    const ParserSettings& s = parser_settings;
    // The analyser header is just these two bytes; neither the option flags nor the strings follow
    // it.
    if (s.an || s.asp) {
        put_byte(ir::kAnalyserMagic);
        put_byte(s.nw ? ir::kAnalyserFlagsNoWiden : ir::kAnalyserFlags);
        return;
    }
    put_byte(ir::kMagic);
    put_byte(s.b ? 4 : 0);
    // The options combine as bits: s.f with s.x gives 0x05.
    uint8_t flags = 0;
    if (s.f) flags |= ir::kFlagSinglePrecision;
    if (s.nw) flags |= ir::kFlagNoWiden;
    if (s.x) flags |= ir::kFlagDebug;
    if (s.xd) flags |= ir::kFlagDebugData;
    put_byte(flags);
    put_byte(ir::kVersion);
    put_byte(ir::kConfiguration);
    write_header_strings();
}

void write_header_strings() {
    const ParserSettings& s = parser_settings;
    write_counted_text(program_name.empty() ? std::string(ir::kProgramText) : program_name);
    write_counted_text(ir::kVersionText);
    write_counted_text(ir::kDateText);
    auto flag = [](long set, const char* text) {
        if (set) write_counted_text(text);
    };
    flag(s.ad, "ad");
    flag(s.bc, "bc");
    flag(s.b, "b");
    flag(s.c99, "c99");
    flag(s.cc, "cc");
    flag(s.cp, "cp");
    // Definitions beginning with __VERS__ are left out of the header; the others are written as "d
    // " and their text.
    for (const std::string& d : s.d.texts())
        if (d.compare(0, 8, "__VERS__") != 0) write_counted_text("d " + d);
    flag(s.f, "f");
    for (const std::string& h : s.h.texts()) write_counted_text("h " + h);
    if (s.m != 0) {
        char text[32];
        // Pads to at least four hex digits, so 0x21 becomes "m 0x0021". Eight digits still fit the
        // array.
        std::snprintf(text, sizeof text, "m 0x%04x", unsigned(s.m) & 0xFFFFFFFFu);
        write_counted_text(text);
    }
    flag(s.nb, "nb");
    flag(s.nc, "nc");
    flag(s.ne, "ne");
    flag(s.np, "np");
    flag(s.ns, "ns");
    flag(s.nw, "nw");
    flag(s.p, "p");
    flag(s.rb, "rb");
    flag(s.sa, "sa");
    flag(s.s, "s");
    flag(s.u, "u");
    // s.xx takes precedence, so at most one of the two strings is written.
    if (s.xx)
        write_counted_text("xx");
    else if (s.x)
        write_counted_text("x");
    // A zero length ends the list, whose number of strings varies with the options.
    put_byte(0);
}

void write_name_record(std::string_view text, uint16_t label, uint8_t flags) {
    // A nameless record has no flags byte: the zero length is followed by the label alone.
    if (text.empty()) {
        put_byte(0);
        put_u16(label);
        return;
    }
    if (text.size() > kMaxNameText) text = text.substr(0, kMaxNameText);
    // The length counts the flags byte too: "ab" is put as 3, the label, the flags, then the two
    // letters. The cut above keeps this sum within a byte.
    put_byte(uint8_t(text.size() + 1));
    put_u16(label);
    put_byte(flags);
    for (char c : text) put_byte(uint8_t(c));
}

void write_empty_name() { write_name_record({}, 0, 0); }

void write_type_fields(const TypeFields& type) {
    // Type codes stop at 14, so the top bit is free to say that a space word follows. The
    // remaining fields depend on the code alone, and a reader must test them in this same order.
    put_byte(uint8_t(type.code | (type.space ? ir::kTypeHasSpace : 0)));
    if (type.space) put_u16(type.space);
    if (type.code == ir::TC_POINTER) put_u16(type.target_space);
    if (ir::type_code_is_field(type.code)) {
        put_byte(type.bit_offset);
        put_byte(type.bit_width);
    }
    if (type.code == ir::TC_STRUCT) put_u32(type.size);
}

void write_leaf(const TypeFields& type, const LeafName& name, int32_t value, uint8_t leaf_class,
                bool in_memory) {
    put_byte(ir::TREE_LEAF);
    write_type_fields(type);
    write_name_record(name.text, name.label, name.flags);
    put_u32(uint32_t(value));
    put_byte(leaf_class);
    put_byte(in_memory ? 1 : 0);
}

void refuse_unfit_file_name(std::string_view full, std::string_view name) {
    // The record holds kMaxNameText characters. The listing opens the file by
    // this name and the debug information names it, so there a longer name is
    // refused, not cut; the code alone only names it in messages. Both reach
    // the assembler in double-quoted strings, which end at a double quote: a
    // name holding one is refused there too (the assembler's errors on the
    // generated text named only a temporary file).
    const ParserSettings& s = parser_settings;
    // The full text includes the directory and the NUL before it, so a short name in a long
    // directory can be too long.
    const bool too_long = full.size() > kMaxNameText;
    const bool quoted = full.find('"') != std::string::npos;
    if ((too_long || quoted) && (s.l || s.x) &&
        std::find(refused_file_names.begin(), refused_file_names.end(), name) == refused_file_names.end()) {
        // Remembered by name without its directory, so the same name under two directories is
        // reported once. The caller still writes the record, with the text cut to the limit.
        refused_file_names.push_back(std::string(name));
        report_diagnostic(format_message(too_long ? "file name too long for -l or -x (at most 254 characters): %s"
                                                  : "file name with a double quote for -l or -x: %s",
                                         std::string(name)));
    }
}

void write_file_record(std::string_view name, std::string_view directory) {
    std::string full(name);
    if (!directory.empty()) {
        // The NUL keeps name and directory apart within one text, so the comparison below covers
        // both.
        full.push_back('\0');
        full.append(directory);
    }
    // Consecutive records for the same file are written once. Only reset_ir_writer forgets the
    // last name.
    if (last_file_name && *last_file_name == full) return;
    last_file_name = full;
    refuse_unfit_file_name(full, name);
    put_byte(ir::REC_FILE);
    write_name_record(full, 0, 0);
}

void write_line(int32_t line) {
    put_byte(ir::REC_LINE);
    put_u32(uint32_t(line));
}

void write_integer(int32_t value, int size) {
    put_byte(ir::REC_INTEGER);
    put_byte(uint8_t(size));
    put_u32(uint32_t(value));
}

void write_real(double value, int size) {
    put_byte(ir::REC_REAL);
    put_byte(uint8_t(size));
    uint64_t bits;
    // Copies the bit pattern, and all eight bytes are written whatever the size says. 1.0 gives a
    // low word of 0, then 0x3FF00000.
    std::memcpy(&bits, &value, sizeof bits);
    put_u32(uint32_t(bits));
    put_u32(uint32_t(bits >> 32));
}

void write_string_data(std::string_view bytes) {
    size_t at = 0;
    for (;;) {
        // A full chunk promises another, so data of exactly 255 bytes is followed by an empty
        // chunk, and empty data still writes one. 300 bytes give chunks of 255 and 45.
        size_t n = std::min(ir::kChunk, bytes.size() - at);
        put_byte(ir::REC_STRING);
        put_byte(uint8_t(n));
        for (size_t i = 0; i < n; ++i) put_byte(uint8_t(bytes[at + i]));
        at += n;
        if (n < ir::kChunk) break;
    }
}

void write_reserve(uint32_t count) {
    put_byte(ir::REC_RESERVE);
    put_u32(count);
}

void write_data_end() { put_byte(ir::REC_DATA_END); }

void write_asm_text(std::string_view text) {
    // Unlike string data, no closing chunk is written: empty text writes nothing and 255 bytes
    // give exactly one record.
    for (size_t at = 0; at < text.size(); at += ir::kChunk) {
        size_t n = std::min(ir::kChunk, text.size() - at);
        put_byte(ir::REC_ASM);
        put_byte(uint8_t(n));
        for (size_t i = 0; i < n; ++i) put_byte(uint8_t(text[at + i]));
    }
}

void write_literal_label(uint16_t label, uint8_t alignment) {
    put_byte(ir::REC_LITERAL);
    put_byte(alignment);
    put_u16(0);
    write_name_record({}, label, 0);
}

void write_space_name(std::string_view name) {
    put_byte(ir::REC_SPACE_NAME);
    write_name_record(name, 0, 0);
}

void write_section_pragma(std::string_view file, int32_t line, uint16_t space,
                          std::string_view name) {
    // File and line go first so that the section record follows its own position; the file record
    // is skipped when the name is unchanged.
    write_file_record(file);
    write_line(line);
    put_byte(ir::REC_SECTION);
    put_u16(space);
    write_counted_text(name);
}

void write_jump_label(uint16_t jump_to, uint16_t define, int32_t line, bool loop_head) {
    // Label 0 means none. When both are given, the jump comes before the label it must not fall
    // into.
    if (jump_to) {
        put_byte(ir::REC_GOTO);
        put_u16(jump_to);
    }
    if (define) {
        put_byte(ir::REC_LABEL);
        put_u16(define);
        put_u32(uint32_t(line));
        // The loop byte exists only for a nonzero line, so a reader must look at the line before
        // expecting it. Case labels follow the same rule.
        if (line != 0) put_byte(loop_head ? 1 : 0);
    }
}

void write_case_label(uint16_t label, int32_t line) {
    put_byte(ir::REC_CASE_LABEL);
    put_u16(label);
    put_u32(uint32_t(line));
    if (line != 0) put_byte(0);
}

void write_position(int32_t line, uint16_t column, int32_t end_line, uint16_t end_column) {
    put_byte(ir::REC_POSITION);
    put_u32(uint32_t(line));
    put_u16(column);
    put_u32(uint32_t(end_line));
    put_u16(end_column);
}

size_t case_run_length(std::span<const SwitchCase> cases, size_t at) {
    size_t n = 1;
    for (size_t i = at + 1; i < cases.size(); ++i) {
        // Case i joins while half its distance from the first value is at most the number of cases
        // before it in the run. For 1, 2, 3, 10 the last has 9 >> 1 = 4 against 3, so the run is 3
        // long; 8 in its place would join. Unsigned subtraction keeps distances beyond the int32_t
        // range correct.
        uint32_t distance = (uint32_t(cases[i].value) - uint32_t(cases[at].value)) >> 1;
        if (n < distance) break;
        ++n;
    }
    return n;
}

std::vector<size_t> case_run_lengths(std::span<const SwitchCase> cases) {
    size_t n = cases.size();
    std::vector<size_t> lengths(n);
    for (size_t i = 1; i < n; ++i) {
        // The fast method below needs strictly rising values. Otherwise each run is measured
        // directly, which can take quadratic time.
        if (cases[i].value <= cases[i - 1].value) {
            for (size_t k = 0; k < n; ++k) lengths[k] = case_run_length(cases, k);
            return lengths;
        }
    }
    // A run from i takes case j while (v[j] - v[i]) / 2 <= j - i, that is
    // while w[j] = v[j] - 2j stays below w[i] + 2. The first case that
    // reaches it is among those no nearer case reaches (a stack, nearest
    // on top, its w rising towards the bottom), found by a binary search.
    std::vector<int64_t> w(n);
    // 64 bits, because subtracting 2i from a value near the int32_t minimum would overflow. The
    // values 1, 2, 3, 10 give w = 1, 0, -1, 4.
    for (size_t i = 0; i < n; ++i) w[i] = int64_t(cases[i].value) - 2 * int64_t(i);
    std::vector<size_t> stack;
    for (size_t i = n; i-- > 0;) {
        int64_t limit = w[i] + 2;
        // From the bottom up, entries at or above the limit come first, so the one just before the
        // partition point is the nearest case that ends the run. In the example, i = 0 has limit 3
        // and finds case 3, giving length 3; with none found the run goes to the end.
        auto reaching = std::partition_point(stack.begin(), stack.end(),
                                             [&](size_t j) { return w[j] >= limit; });
        lengths[i] = (reaching == stack.begin() ? n : *(reaching - 1)) - i;
        while (!stack.empty() && w[stack.back()] <= w[i]) stack.pop_back();
        // The entries just popped had a w no larger than this one's, so for any earlier start this
        // nearer case ends the run first. Popping them also keeps the stack sorted for the search.
        stack.push_back(i);
    }
    return lengths;
}

uint16_t write_switch_table(uint16_t table_label, uint16_t end_label,
                            std::optional<uint16_t> default_label,
                            std::span<const SwitchCase> cases, uint16_t size) {
    // Where no case matches, control goes to the default label or, without one, to the end of the
    // switch.
    uint16_t fallback = default_label ? *default_label : end_label;
    put_byte(ir::REC_SWITCH_TABLE);
    put_byte(0);
    put_u16(table_label);
    put_u16(fallback);
    put_u16(uint16_t(cases.size()));
    put_u16(size);

    // The longest run from each case on (the first of equal ones).
    std::vector<size_t> lengths = case_run_lengths(cases);
    // Holds the index where the longest run at or after each case starts. The extra last element,
    // cases.size(), means that there is none.
    std::vector<size_t> longest_from(cases.size() + 1, cases.size());
    for (size_t i = cases.size(); i-- > 0;) {
        size_t later = longest_from[i + 1];
        // The >= lets the earlier of two equally long runs win.
        longest_from[i] = later == cases.size() || lengths[i] >= lengths[later] ? i : later;
    }
    std::vector<bool> in_run(cases.size(), false);
    size_t position = 0, remaining = cases.size();
    // Tables are made only while more than five cases remain; the rest go to the list.
    while (remaining > 5 && position < cases.size()) {
        size_t best = longest_from[position], best_length = lengths[best];
        // No run further on is longer than this one, so the search can stop here.
        if (best_length < 5) break;
        const SwitchCase& first = cases[best];
        const SwitchCase& last = cases[best + best_length - 1];
        // Counts the values from first to last, gaps included. The run rule keeps this to at most
        // twice the number of cases: 1, 3, 5, 7, 9, 11 give a span of 11.
        uint32_t span = uint32_t(last.value) - uint32_t(first.value) + 1;
        put_byte(ir::REC_CASE_RUN);
        put_u16(uint16_t(span));
        put_u32(uint32_t(first.value));
        size_t next = best;
        for (uint32_t k = 0; k < span; ++k) {
            int32_t value = int32_t(uint32_t(first.value) + k);
            // next advances only on a match, so a gap gets the fallback label. In that example the
            // six odd values get their own labels and the five even ones the fallback.
            if (next < best + best_length && cases[next].value == value) {
                put_u16(cases[next].label);
                in_run[next] = true;
                ++next;
            } else {
                put_u16(fallback);
            }
        }
        remaining -= best_length;
        // Cases passed over before best are not marked in in_run, so they go to the list below.
        position = best + best_length;
    }
    // Written even when the runs took every case; its count is then 0.
    put_byte(ir::REC_CASE_LIST);
    put_u16(uint16_t(remaining));
    for (size_t i = 0; i < cases.size(); ++i) {
        if (in_run[i]) continue;
        put_u32(uint32_t(cases[i].value));
        put_u16(cases[i].label);
    }
    put_byte(ir::REC_SWITCH_DONE);
    // Returns end_label when the table used it as the fallback, and 0 when a default label took
    // its place.
    return default_label ? 0 : end_label;
}

// Listing lines, pages, titles, the symbol table and the verilog file.
#include "tools/asm/listing.h"

#include "platform/output_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/asm/assembler.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/expression.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/macros.h"
#include "tools/asm/sections.h"
#include "tools/asm/source_input.h"
#include "tools/asm/symbols.h"
#include "tools/common/options.h"

namespace {

// Builds the listing line by line while statements are assembled, and writes the Verilog text
// beside it. A source begins with start_source_listing and each pass with start_pass_listing; then
// every line goes through listing_begin_line, collects bytes, an address or a value, and is
// printed or suppressed by listing_end_statement. The shared state word decides this: a line is
// printed when only the kListOn bit remains. Output lines pass through page_check first, which
// counts them and starts pages. The finish functions commit the files and add failures to the
// error count.
enum : unsigned {
    kListOn = 0x01,
    kListMacroLine = 0x02,
    kListNotListed = 0x04,
    kListSuspended = 0x08,
};

// Bytes kept for one statement; write_line shows no more than bytes_per_line of them.
constexpr size_t kMaxCaptured = 40;

std::FILE* list_file = nullptr;
std::FILE* verilog_file = nullptr;
// A listing or Verilog file that could not be created fails the source.
bool list_failed = false, verilog_failed = false;
unsigned state = 0;
// Set by the on/off directives: whether conditional lines, debug lines and lines from macro
// expansion are listed. Each pass starts with all three off.
bool clist = false, dlist = false, mlist = false;
int bytes_per_line = 6;

std::string line_text;
// Location shown in front of the bytes, taken when the line begins and taken again at its first
// byte.
uint32_t line_location = 0;
int line_kind = 0;  // 0 plain, 1 address, 2 value
std::vector<uint8_t> captured;

bool paging = false;
long page_length = 66;
// Lines already used on the current page. Together with page_number 0, which means that no page
// has begun, it tells page_check when to start one.
long page_lines = 0;
int page_number = 0;
// Global line and text of each title, gathered in pass 0 and kept for the later passes that print
// them.
std::vector<std::pair<long long, std::string>> titles, subtitles;

void out(const std::string& s) {
    if (list_file) std::fputs(s.c_str(), list_file);
}

const std::string* pick(const std::vector<std::pair<long long, std::string>>& list) {
    const std::string* found = nullptr;
    long long limit = asm_state.global_line + page_length - 6;
    for (const auto& t : list)
        if (t.first < limit) found = &t.second;
    // The last matching entry wins; null means that no title applies. The pointer leads into the
    // list and must not outlive a change to it.
    return found;
}

// Call it once before each line written, since it also counts that line.
void page_check() {
    // A page length below 10 switches paging off altogether, as the header alone would fill much
    // of the page.
    if (!paging || page_length < 10 || !list_file) return;
    // The first listed line of a pass begins a page, whatever length a plen
    // before it set.
    if (page_number > 0 && page_lines < page_length) {
        ++page_lines;
        return;
    }
    // The separator goes between pages, so the first page gets none.
    if (page_number > 0) out(asm_options.form_feed ? "\f" : "\n\n");
    ++page_number;
    const std::string& source = asm_state.source_name;
    char buf[600];
    const std::string* title = pick(titles);
    bool header = true;
    if (title) {
        // Width and precision are the same, so the title is padded or cut to fill the field: a
        // source name of 5 characters leaves 45 for it. A name of 50 or more leaves nothing.
        int width = std::max(0, 50 - int(source.size()));
        std::snprintf(buf, sizeof buf, "%s %-*.*s %s page %d\n", asm_date_text.c_str(), width, width,
                      title->c_str(), source.c_str(), page_number);
        out(buf);
        page_lines = 6;
    } else if (asm_options.force_title) {
        int width = std::max(11, 70 - int(source.size()));
        std::snprintf(buf, sizeof buf, "%-*.*s %s page %d\n", width, width, asm_date_text.c_str(),
                      source.c_str(), page_number);
        out(buf);
        page_lines = 6;
    } else {
        header = false;
        // Without a header the page still starts with 3 lines counted as used, against 6 with one.
        page_lines = 3;
    }
    if (header) {
        if (const std::string* sub = pick(subtitles)) {
            out(*sub + "\n");
            ++page_lines;
        }
        out("\n\n");
    }
    // Counts the line the caller is about to write. A page with title and subtitle therefore
    // starts at 6 + 1 + 1 = 8.
    ++page_lines;
}

std::string line_number_text() {
    char buf[32];
    // With cross references on, lines carry the global number, the same numbering
    // write_symbol_table prints for definitions.
    long n = asm_options.cross_reference ? long(asm_state.global_line) : current_line_number();
    std::snprintf(buf, sizeof buf, "%4ld  ", n);
    return buf;
}

void write_line() {
    page_check();
    std::string s = line_number_text();
    char buf[32];
    // The location column stays blank for a value and for a plain line that produced no bytes, but
    // keeps its five characters so the columns align.
    if (line_kind == 2 || (line_kind == 0 && captured.empty())) {
        s += "     ";
    } else {
        std::snprintf(buf, sizeof buf, "%04lx ", static_cast<unsigned long>(line_location));
        s += buf;
    }
    // Always fills bytes_per_line places. Bytes 12 34 at location 0x1F0 with six places print as
    // "01f0 1234" and eight blanks, then the source text; captured bytes beyond the places are not
    // shown.
    for (int i = 0; i < bytes_per_line; ++i) {
        if (size_t(i) < captured.size()) {
            std::snprintf(buf, sizeof buf, "%02x", captured[size_t(i)]);
            s += buf;
        } else {
            s += "  ";
        }
    }
    s += "  " + line_text + "\n";
    out(s);
}

// Reads the word directly at the scan position, in either case. Anything but on, off or of,
// including no word at all, leaves the flag as it was.
void onoff(bool& flag) {
    scanner_skip_blanks();
    std::string_view name = scanner_read_name();
    std::string low;
    for (char c : name) low.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    if (low == "on") flag = true;
    else if (low == "off" || low == "of") flag = false;
}

void write_symbol_table() {
    std::vector<AsmSymbol*> list;
    for (AsmSymbol* s = first_symbol(); s; s = s->link) list.push_back(s);
    std::sort(list.begin(), list.end(), [](AsmSymbol* a, AsmSymbol* b) { return a->name < b->name; });
    size_t width = 0;
    for (AsmSymbol* s : list) width = std::max(width, s->name.size());
    width += 2;
    out("\nSymbol table:\n\n");
    char buf[600];
    for (AsmSymbol* s : list) {
        // Registers, local symbols and debug section symbols are left out of the table.
        if (s->state & (kStateReserved | kStateLocal | kStateDebugSection)) continue;
        std::string row;
        std::snprintf(buf, sizeof buf, "%-*.*s ", int(width), int(s->name.size()), s->name.c_str());
        row += buf;
        if (s->state & kStateLiteral) {
            row += "\"" + s->literal() + "\"";
            // Brings a short literal to the width of the value column: a text of 4 characters has
            // 2 quotes and 5 blanks, 11 in all, like the ten-character value field and its blank.
            if (s->literal().size() < 10) row += std::string(9 - s->literal().size(), ' ');
        } else {
            std::snprintf(buf, sizeof buf, "%-10.08x ", unsigned(s->value));
            row += buf;
        }
        // A definition line of -1 marks a symbol defined more than once.
        if (s->definition_line == -1) row += " Multiply";
        else if (!s->defined() && s->definition_line == 0) row += " Not Defined";
        std::vector<std::string> words;
        if (s->defined()) words.push_back((s->state & kStateWeak) ? "Defined Weak" : "Defined");
        if (!(s->flags & kSymReferenced)) words.push_back("Not Referenced");
        if (s->flags & kSymPublic) words.push_back("Public");
        if (s->flags & kSymZpage) words.push_back("Zero Page");
        if (s->flags & kSymAbsolute) words.push_back("Absolute");
        for (size_t i = 0; i < words.size(); ++i) row += (i ? ", " : " ") + words[i];
        row += "\n";
        // The definition's line is right-aligned in width + 6 characters, which is the indent of
        // the following rows plus one reference column. Three asterisks take its place when there
        // is none.
        if (s->defined() && s->global_line > 0) {
            std::snprintf(buf, sizeof buf, "%*ld", int(width + 6), s->global_line);
            row += buf;
        } else {
            std::snprintf(buf, sizeof buf, "%*s", int(width + 6), "***");
            row += buf;
        }
        // The definition uses the first column of the first row, so 9 references fit there and 10
        // on later rows. With a width of 10, the definition and the first reference below it both
        // end in column 16.
        size_t on_row = 0, limit = 9;
        for (long ref : s->references()) {
            if (on_row == limit) {
                row += "\n" + std::string(width, ' ');
                on_row = 0;
                limit = 10;
            }
            std::snprintf(buf, sizeof buf, "%6ld", ref);
            row += buf;
            ++on_row;
        }
        row += "\n";
        out(row);
    }
}

}  // namespace

// Titles are cleared per source, not per pass, because only pass 0 collects them.
void start_source_listing() {
    list_failed = verilog_failed = false;
    titles.clear();
    subtitles.clear();
    // Without the option, paging stays off until a title directive turns it on; from then on it
    // holds for the remaining passes of the source.
    paging = asm_options.force_title;
    page_length = 66;
}

void start_pass_listing() {
    // Clearing the whole word also lifts a suspension or a not-listed mark left from the previous
    // pass.
    state = 0;
    clist = dlist = mlist = false;
    // The page length is the default's until a plen in the pass changes it.
    page_length = 66;
    page_lines = page_length;
    page_number = 0;
    if (!asm_state.listing_pass) return;
    // Each listing pass writes the files anew (with -b every pass after the first).
    discard_output_file(list_file);
    discard_output_file(verilog_file);
    if (asm_options.listing) {
        list_file = create_output_file(asm_state.listing_name);
        // list_failed still holds the previous pass's outcome here, so a file that can't be
        // created is reported once, not again in each listing pass.
        if (!list_file && !list_failed)
            report_command_line_error(asm_state.listing_name,
                                      format_message("can't create %s", asm_state.listing_name));
        list_failed = !list_file;
    }
    // kListOn is set only with an open file, so without one no line can reach the printing state.
    if (list_file) state = kListOn;
    if (!asm_options.verilog_file.empty()) {
        verilog_file = create_output_file(asm_options.verilog_file);
        if (!verilog_file && !verilog_failed)
            report_command_line_error(asm_options.verilog_file,
                                      format_message("can't create %s", asm_options.verilog_file));
        verilog_failed = !verilog_file;
    }
}

void finish_listing() {
    // The failure is counted here, once per call, rather than at each attempt to create the file.
    // It comes before the return because a failed file leaves nothing to finish.
    if (list_failed) ++asm_state.error_count;
    if (!list_file) return;
    // Has to precede the page fill, since the table belongs to the listing's text.
    if (asm_options.cross_reference) write_symbol_table();
    // Brings the last page to its end, by a form feed or by blank lines up to the page length.
    if (paging && page_length >= 10) {
        if (asm_options.form_feed) out("\f");
        else if (page_number > 0)
            while (page_lines++ < page_length) out("\n");
    }
    // A listing found to be a file the source reads was said so and is dropped.
    const bool diverted = output_file_diverted(list_file);
    if (!commit_output_file(list_file) && !diverted) {
        report_command_line_error(asm_state.listing_name,
                                  format_message("can't write %s", asm_state.listing_name));
        ++asm_state.error_count;
    }
}

void finish_verilog() {
    if (verilog_failed) ++asm_state.error_count;
    // Asked before the commit deals with the file; a diverted file then gets no second message and
    // is not counted here.
    const bool diverted = output_file_diverted(verilog_file);
    if (verilog_file && !commit_output_file(verilog_file) && !diverted) {
        report_command_line_error(asm_options.verilog_file,
                                  format_message("can't write %s", asm_options.verilog_file));
        ++asm_state.error_count;
    }
}

bool listing_active_file() { return list_file != nullptr && asm_state.listing_pass; }

// Must run before the statement produces bytes, as it empties what the previous line captured. The
// text is copied, so the caller's buffer may change before the line is printed.
void listing_begin_line(std::string_view line) {
    if (!list_file) return;
    line_text = line;
    line_kind = 0;
    captured.clear();
    line_location = current_location();
    if (line_from_expansion()) state |= kListMacroLine;
    else state &= ~kListMacroLine;
}

void listing_capture_byte(uint8_t byte) {
    if (!list_file) return;
    // The statement may have moved the location before its first byte, so the column shows where
    // the bytes begin. An address set by listing_show_address is left alone.
    if (captured.empty() && line_kind == 0) line_location = current_location();
    if (captured.size() < kMaxCaptured) captured.push_back(byte);
}

// Holds for the current statement; its end clears the bit.
void listing_set_not_listed() { state |= kListNotListed; }

void listing_mark_kind_suppressed(uint8_t flags) {
    // The first test is unconditional, while conditional and debug statements are hidden only as
    // long as their switch is off.
    if ((flags & kKwNotListed) || ((flags & kKwConditional) && !clist) || ((flags & kKwDebug) && !dlist))
        state |= kListNotListed;
}

void listing_skipped_line() {
    if (!clist) state |= kListNotListed;
}
void listing_debug_line() {
    if (!dlist) state |= kListNotListed;
}

void listing_show_switch(std::string_view name) {
    line_text = "\tswitch\t" + std::string(name);
}
void listing_show_address(uint32_t location) {
    // Kind 1 makes write_line print the location even though there are no bytes.
    line_kind = 1;
    line_location = location;
    captured.clear();
}
void listing_show_value(int32_t value) {
    line_kind = 2;
    captured.clear();
    // Stores the most significant byte first, so 0x1234 is listed as 00001234. The cast to
    // unsigned keeps the shift of negative values well defined.
    for (int sh = 24; sh >= 0; sh -= 8) captured.push_back(uint8_t(uint32_t(value) >> sh));
}
// Unlike the not-listed mark, this lasts beyond the statement, until a list directive or the next
// pass clears it.
void listing_suspend_for_moved_symbol() { state |= kListSuspended; }

namespace {

// The end of a statement while a listing file is open.
[[gnu::noinline]] void end_listed_statement() {
    unsigned effective = state;
    // Works on a copy: the expansion mark is ignored for this decision, while state keeps it for
    // the branch below.
    if ((effective & kListMacroLine) && (mlist || expansion_listed_as_outer_repeat()))
        effective &= ~kListMacroLine;
    // Equality, not a bit test: a hidden, suspended or expanded line has a further bit set and is
    // not printed.
    if (list_file && asm_state.listing_pass && effective == kListOn) {
        write_line();
        // Comes after write_line, so the message follows the line it concerns.
        report_error(true);
    } else if (list_file && asm_state.listing_pass && (state & kListMacroLine) && error_pending() &&
               !(state & kListSuspended)) {
        // An expanded line that is normally hidden is printed when an error is pending, so the
        // listing shows the text the message refers to. It has no location or bytes.
        page_check();
        char buf[32];
        long n = asm_options.cross_reference ? long(asm_state.global_line) : current_line_number();
        std::snprintf(buf, sizeof buf, "%4ld  ", n);
        out(std::string(buf) + "--- (expanded) --- " + line_text + "\n");
        report_error(true);
    } else {
        report_error(false);
    }
    state &= ~kListNotListed;
}

}  // namespace

void listing_end_statement() {
    if (list_file) {
        end_listed_statement();
        return;
    }
    // Errors have to be reported without a listing too, so this path does it before clearing the
    // mark.
    report_error(false);
    state &= ~kListNotListed;
}

void listing_error_line(const std::string& message) {
    // The message takes up a line of the page like any other.
    page_check();
    out("******** ERROR:  " + message + "  ********\n");
}

bool listing_mlist() { return mlist; }
void listing_set_mlist(bool on) { mlist = on; }
void set_listing_bytes_per_line(int n) { bytes_per_line = n; }

void verilog_write_text(std::string_view text) {
    // Limited to the listing pass so that repeated passes do not write the text again. The
    // precision is needed because a string_view need not end in a zero.
    if (verilog_file && asm_state.listing_pass)
        std::fprintf(verilog_file, "%.*s\n", int(text.size()), text.data());
}

// ---------------------------------------------------------------- directives

void directive_list_switch(const KeywordEntry& entry, std::string_view) {
    // The value comes from the keyword row: 0 for clist, 1 for dlist and 2 for mlist.
    onoff(entry.value == 0 ? clist : entry.value == 1 ? dlist : mlist);
}

void directive_list(const KeywordEntry&, std::string_view) {
    // Also lifts a suspension made by listing_suspend_for_moved_symbol, as both use the same bit.
    if (list_file) state &= ~kListSuspended;
}

void directive_nolist(const KeywordEntry&, std::string_view) {
    if (list_file) state |= kListSuspended;
}

void directive_page(const KeywordEntry&, std::string_view) {
    if (!list_file || !asm_state.listing_pass || !paging || page_length < 10) return;
    // Nothing to do before the first page or on a full one, where the next line starts a page
    // anyway; this avoids an empty page.
    if (page_number == 0 || page_lines >= page_length) return;
    if (asm_options.form_feed) {
        // Declaring the page full makes page_check emit the form feed and header at once. It also
        // counts a line to come, but none is written here, so the count is taken back.
        page_lines = page_length;
        page_check();
        --page_lines;
    } else {
        // Without form feeds the page is filled with blank lines, and the next listed line starts
        // the new one.
        while (page_lines < page_length) {
            out("\n");
            ++page_lines;
        }
    }
}

void directive_plen(const KeywordEntry&, std::string_view) {
    AsmExpression e;
    asm_parse_expression(e);
    if (!e.is_absolute()) {
        record_error("relocatable expression not allowed");
        return;
    }
    // Takes effect in whichever pass is running, and start_pass_listing puts 66 back. A
    // relocatable expression leaves the length unchanged.
    page_length = e.value;
}

void directive_spc(const KeywordEntry&, std::string_view) {
    long n = 1;
    int t = asm_read_token();
    // The token is read only to see whether an operand follows, then pushed back for the
    // expression parser. Without an operand, n stays 1.
    asm_unread_token(t);
    if (t != kTokEnd) {
        AsmExpression e;
        asm_parse_expression(e);
        if (!e.is_absolute()) {
            record_error("relocatable expression not allowed");
            return;
        }
        n = e.value;
    }
    // Tested after the operand is parsed, so errors in it are recorded even where nothing is
    // listed.
    if (!list_file || !asm_state.listing_pass || (state & kListSuspended)) return;
    // At most 1000 blank lines are written, and none for zero or a negative count. Each passes
    // page_check, so they can run over into a new page.
    for (long i = 0; i < n && i < 1000; ++i) {
        page_check();
        out("\n");
    }
}

void directive_title(const KeywordEntry&, std::string_view) {
    int t = asm_read_token();
    if (t != kTokString) {
        record_error("missing string");
        asm_unread_token(t);
        return;
    }
    paging = true;
    // Collected in pass 0 alone; adding it in every pass would repeat the entries.
    if (asm_state.pass == 0) titles.emplace_back(asm_state.global_line, asm_token.text);
}

void directive_subttl(const KeywordEntry&, std::string_view) {
    int t = asm_read_token();
    if (t != kTokString) {
        record_error("missing string");
        asm_unread_token(t);
        return;
    }
    // Stored like a title, but paging is not turned on by it.
    if (asm_state.pass == 0) subtitles.emplace_back(asm_state.global_line, asm_token.text);
}

void directive_funa(const KeywordEntry&, std::string_view) {
    scanner_skip_blanks();
    std::string name(scanner_read_name());
    if (name.empty()) {
        record_error("syntax error");
        scanner_skip_statement();
        return;
    }
    // Without an operand the name gets the current location.
    int32_t value = int32_t(current_location());
    int t = asm_read_token();
    // The comma after the name is optional.
    if (t == kTokComma) t = asm_read_token();
    // Reads one operand whose first token is already taken. For a prefix it goes on to the digits
    // in the text, so no token may be pushed back at that moment; an asterisk means the current
    // location.
    auto read_value = [&](int tok, int32_t& v) {
        switch (tok) {
            case kTokNumber: v = asm_token.number; return true;
            case kTokOctalPrefix: return scanner_read_prefixed_number(8, v);
            case kTokHexPrefix: return scanner_read_prefixed_number(16, v);
            case kTokPercent: return scanner_read_prefixed_number(2, v);
            case kTokSymbol: v = asm_token.symbol->value; mark_referenced(asm_token.symbol); return true;
            case kTokMul: v = int32_t(current_location()); return true;
            default: return false;
        }
    };
    // A sign straight after the name or comma skips this step, and the amount then applies to the
    // current location.
    if (t != kTokEnd && t != kTokPlus && t != kTokMinus) {
        if (!read_value(t, value)) {
            record_error("syntax error");
            scanner_skip_statement();
            return;
        }
        t = asm_read_token();
    }
    // One addition or subtraction is accepted. At location 0x8000, "*+4" gives 0x8004, written as
    // 16'h8004.
    if (t == kTokPlus || t == kTokMinus) {
        int32_t amount = 0;
        if (!read_value(asm_read_token(), amount)) {
            record_error("syntax error");
            scanner_skip_statement();
            return;
        }
        value = t == kTokPlus ? value + amount : value - amount;
        t = asm_read_token();
    }
    // The token that ended the operand goes back, so the caller can check what follows.
    asm_unread_token(t);
    // Parsing runs in every pass, but the line is written only in the listing pass. The value is
    // cut to its low 16 bits: 0x18004 is written as 8004.
    if (verilog_file && asm_state.listing_pass)
        std::fprintf(verilog_file, "%s = 16'h%04x;\n", name.c_str(), unsigned(value) & 0xFFFF);
}

/*
 * Reads assembly text into the line list, one block at a time. A separate scan over the whole text
 * collects the names that live in the zero page, while read_block passes each line to parse_line,
 * links the records and labels, and turns marker labels into flags on the line before them. A
 * block ends at the second "FL:" marker or at the end of the input. The zero-page names, the
 * end-of-input flag and the header countdown outlive each call, so reset_reader has to run before
 * another text is read.
 */
#include "tools/optim/reader.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tools/optim/asmline.h"

const char* const kOptimizerVersion = "V4.7.10";
const char* const kOptimizerDate = "24 Mar 2015";

namespace {

std::vector<std::string> zero_page;
// Once set, later read_block calls return 0 without touching the source.
bool end_of_input = false;
// Other lines still to pass before the version comment goes in; it counts across blocks, so the
// comment appears once per text.
int header_countdown = 3;

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

long leading_number(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long v = 0;
    // Stops accumulating at nine digits, so a long number cannot overflow.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (v < 100000000) v = v * 10 + (s[i] - '0');
    return negative ? -v : v;
}

std::string trim_right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

bool is_marker(std::string_view t) {
    // The whole label must match, so "FL:" is a marker while "FL1:" is an ordinary label.
    return t.size() == 3 && t.substr(1) == "L:" && std::string_view("FVDEPX").find(t[0]) != std::string_view::npos;
}

}  // namespace

bool LineSource::next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    // Lines with CRLF endings lose the carriage return here, since the scan and the marker test
    // compare whole lines exactly.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

const std::vector<std::string>& zero_page_names() { return zero_page; }

bool is_zero_page_name(std::string_view name) {
    for (const auto& n : zero_page)
        if (n == name) return true;
    return false;
}

void reset_reader() {
    zero_page.clear();
    end_of_input = false;
    header_countdown = 3;
}

// Reads the source to its end, so read_block needs it rewound or opened anew. Names are added in
// order of appearance and duplicates are kept.
void scan_zero_page_names(LineSource& in) {
    bool in_zero_page = false;
    // Sections declared with a .bsct or .ubsct type, remembered so that a later switch to one by
    // name is recognised.
    std::vector<std::string> zero_page_sections;
    std::string line;
    while (in.next(line)) {
        std::string_view s = line;
        if (!s.empty() && s.back() == ':') {
            if (in_zero_page) zero_page.push_back(trim_right(s.substr(0, s.size() - 1)));
        } else if (starts_with(s, "\txref.b\t")) {
            zero_page.push_back(trim_right(s.substr(8)));
        } else if (s == "\tbsct") {
            in_zero_page = true;
        } else if (starts_with(s, "\tswitch\t")) {
            std::string_view name = s.substr(8);
            if (name == ".ubsct" || name == ".bsct") {
                in_zero_page = true;
            } else {
                in_zero_page = false;
                for (const auto& z : zero_page_sections)
                    if (z == name) in_zero_page = true;
            }
        } else if (starts_with(s, "_")) {
            // An absolute symbol counts when its address is below 256: "_port:\tequ\t80" adds
            // "_port". The offset 6 skips ":\tequ\t".
            size_t colon = s.rfind(':');
            if (colon != std::string_view::npos && starts_with(s.substr(colon), ":\tequ\t") &&
                leading_number(s.substr(colon + 6)) < 256)
                zero_page.push_back(std::string(s.substr(0, colon)));
        } else if (starts_with(s, ".")) {
            size_t colon = s.rfind(':');
            if (colon != std::string_view::npos && starts_with(s.substr(colon), ":\tsection")) {
                // Ten characters cover ":\tsection" and the separator after it; the min keeps
                // substr from throwing when the line ends there.
                std::string_view type = s.substr(std::min(s.size(), colon + 10));
                if (starts_with(type, ".bsct") || starts_with(type, ".ubsct")) {
                    in_zero_page = true;
                    zero_page_sections.emplace_back(s.substr(0, colon));
                } else {
                    in_zero_page = false;
                }
            }
        }
    }
}

// Appends to block_list and returns the number of input lines read, counting markers but not
// attached lines. Lines before the first "FL:" are included, with their labels and instructions
// made untouchable.
int read_block(LineSource& in) {
    LineList& list = block_list();
    bool inside = false;
    AsmLine* attach_owner = nullptr;
    int count = 0;
    AsmLine* chain_tail = nullptr;
    // The list may already hold labels, so new ones are chained after the last of them.
    for (AsmLine* l = list.first_label; l; l = l->next_label()) chain_tail = l;
    auto chain = [&](AsmLine* label) {
        label->next_label() = nullptr;
        label->prev_label() = chain_tail;
        if (chain_tail) chain_tail->next_label() = label; else list.first_label = label;
        chain_tail = label;
    };
    run_state().rule_id = {};
    // parse_line only raises these flags, so they must be cleared for them to describe this block.
    bit_test_branch_seen() = false;
    frame_address_seen() = false;
    std::string text;
    while (!end_of_input) {
        if (!in.next(text)) {
            end_of_input = true;
            break;
        }
        // Between two "XL:" markers, lines hang off the owner in a chain of their own, outside the
        // block list, until the closing marker. They are still parsed, so they can raise the block
        // flags.
        if (attach_owner) {
            AsmLine* a = parse_line(text);
            if (a->is_label() && a->text() == "XL:") {
                delete a;
                attach_owner = nullptr;
                continue;
            }
            if (!attach_owner->attached().raw()) {
                attach_owner->attached() = a;
            } else {
                AsmLine* last = attach_owner->attached().raw();
                while (last->next.raw()) last = last->next.raw();
                last->next = a;
            }
            continue;
        }
        ++count;
        std::optional<std::string> work = std::move(text);
        // Runs again when a line yields more text: the version comment, or the instruction split
        // from its label.
        while (work) {
            AsmLine* line = parse_line(*work);
            work.reset();
            append_line(line);
            if (line->is_other() && header_countdown > 0) {
                // The third other line takes the countdown from 1 to 0; the comment is then queued
                // to follow it. At 0 the outer test fails, so the comment does not trigger
                // another.
                if (--header_countdown == 0) {
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "; Optimizer %s - %s", kOptimizerVersion, kOptimizerDate);
                    work = std::string(buf);
                    continue;
                }
            }
            if (line->is_label()) {
                if (is_marker(line->text())) {
                    char marker = line->text()[0];
                    // The marker goes first so that the tail is the line it applies to; its letter
                    // was copied because the text dies with the record.
                    delete_line(line);
                    AsmLine* prev = list.tail;
                    switch (marker) {
                    case 'V':
                        if (prev) prev->kind |= kUntouchable;
                        break;
                    case 'D':
                        if (prev) prev->reads |= kDPage;
                        break;
                    case 'E':
                        if (prev) prev->reads |= kEPage;
                        break;
                    case 'P':
                        if (prev) prev->reads |= kPPage;
                        break;
                    case 'X':
                        if (prev) {
                            prev->kind |= kHasAttached;
                            attach_owner = prev;
                        }
                        break;
                    case 'F':
                        // The first "FL:" opens the block and the second closes it; the next call
                        // starts outside again.
                        if (inside) return count;
                        inside = true;
                        break;
                    }
                } else {
                    if (!inside) line->kind |= kUntouchable;
                    chain(line);
                    // For a label the writes field holds its input line count within the block,
                    // not a register set.
                    line->writes = uint32_t(count);
                }
            } else if (line->is_instruction()) {
                if (!inside) line->kind |= kUntouchable;
            } else if (line->kind & kNamesLabel) {
                // On success the record is now a label and is chained like one; its instruction,
                // parsed on the next turn, comes from the same input line, so count does not move.
                work = split_label_line(line);
                if (work) {
                    chain(line);
                    line->writes = uint32_t(count);
                }
            }
        }
    }
    return count;
}

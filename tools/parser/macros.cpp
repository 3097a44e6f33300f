/*
 * Keeps the table of macro definitions and expands macros in the token lists of preprocessed
 * lines. expand_macros hands a list to an Expander, which takes tokens from the front, replaces
 * special names directly, and for other macros collects arguments, substitutes them into the body
 * and puts the result back at the front to be scanned again. Each token carries a hide set of the
 * macros it came through, which is what ends recursion. Arguments are expanded by nested Expanders
 * that share the file-level counters, so the bounds on tokens and nesting hold for the line as a
 * whole. reset_macros clears the table and all shared state.
 */
#include "tools/parser/macros.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <iterator>
#include <unordered_set>

#include "platform/environ.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/directives.h"
#include "tools/parser/name_trie.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"

namespace {

NameTrie<MacroDefinition> macro_table;
// Every name as it was defined, newest last; an entry counts while its
// macro's `order` is its index (a name undefined and defined again moves to
// the end, and its earlier entry no longer counts).
std::vector<std::string> macro_names;
// The clock is read once, so that dates and times expanded before the next reset_macros agree with
// each other.
bool clock_read = false;

// Bounds of one line's expansion: the text of the line as it is expanded
// (the logical-line buffer's size), the tokens that replacements may make
// in all, the macros a token may come through (its hide set) and the
// nesting of arguments expanded on their own. A line that reaches any of
// them is reported once and left as it stands from there on. Each
// replacement costs the tokens it takes out and puts in and a walk of one
// hide set, so the work of a line stays within these bounds too.
constexpr size_t kMaxExpandedText = kLogicalBufferSize;
constexpr size_t kMaxReplacementTokens = 1 << 17;
constexpr uint32_t kMaxHideNames = 4096;
constexpr int kMaxArgumentDepth = 64;
// Counted across nested Expanders and set back by expand_macros when a new line begins.
size_t replacement_tokens = 0;
int argument_depth = 0;
// Once set, each run_line in progress stops at its next token, and no second report is made for
// the line.
bool line_overflow = false;
std::tm clock_time{};

// Macro names as hide sets hold them: one string per name, compared by address.
std::unordered_set<std::string> hide_names;

// The line being expanded: tokens are taken from its front and replacements
// put there, so a replacement never moves the rest of the line.
using Line = std::deque<PpToken>;

// White space counts as well, because it is part of the text that the line will take up.
size_t text_bytes(const PpToken& t) { return t.space.size() + t.text.size(); }

template <class Tokens>
size_t text_bytes(const Tokens& tokens, size_t from, size_t to) {
    size_t n = 0;
    for (size_t k = from; k < to; ++k) n += text_bytes(tokens[k]);
    return n;
}

struct SpecialEntry {
    const char* name;
    int code;
    // With the c99 setting off, such a name is an ordinary identifier.
    bool c99_only;
};
const SpecialEntry kSpecialNames[] = {
    {"defined", SPECIAL_DEFINED, false},
    {"_Pragma", SPECIAL_PRAGMA, true},
    {"__STDC_VERSION__", SPECIAL_STDC_VERSION, true},
    {"__STDC_HOSTED__", SPECIAL_STDC_HOSTED, true},
    {"__DATE__", SPECIAL_DATE, false},
    {"__TIME__", SPECIAL_TIME, false},
    {"__FILE__", SPECIAL_FILE, false},
    {"__LINE__", SPECIAL_LINE, false},
    {"__STDC__", SPECIAL_STDC, false},
    {"__VRNL__", SPECIAL_VRNL, false},
    {"__TRGT__", SPECIAL_TRGT, false},
    {"__CC99__", SPECIAL_CC99, false},
};

DiagnosticPosition position_of(const PpToken& t) {
    return DiagnosticPosition{t.line, t.column, int(t.text.size())};
}

// An unordered_set does not move its elements when it grows, so the address can stand for the name
// until hide_names is cleared.
const std::string* hide_name(const std::string& name) { return &*hide_names.insert(name).first; }

// A null pointer is the empty set.
uint32_t hide_size(const HideSet& set) { return set ? set->size : 0; }

// Compares addresses and not text, so the name must have come from hide_name.
bool in_hide_set(const HideSet& set, const std::string* name) {
    for (const HideNode* n = set.get(); n; n = n->rest.get())
        if (n->name == name) return true;
    return false;
}

bool hidden(const PpToken& t, const MacroDefinition& m) {
    return t.hide && in_hide_set(t.hide, hide_name(m.name));
}

// `base` with `name` added (the caller knows it is not there yet).
HideSet hide_with(const HideSet& base, const std::string* name) {
    // The new node sits in front of base and shares it. Existing sets are never altered, and
    // tokens with a common origin share most of their nodes.
    auto node = std::make_shared<HideNode>();
    node->name = name;
    node->rest = base;
    // The size is kept in each node so that run_line can test its bound without walking the set.
    node->size = hide_size(base) + 1;
    return node;
}

// The names of a set, sorted by address for look-ups.
std::vector<const std::string*> sorted_names(const HideSet& set) {
    std::vector<const std::string*> names;
    for (const HideNode* n = set.get(); n; n = n->rest.get()) names.push_back(n->name);
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the names found in both sets. A macro call takes this intersection from its name and its
// closing parenthesis, so a name hidden for only one of them can still be expanded in the result.
HideSet hide_intersection(const HideSet& a, const HideSet& b) {
    if (!a || !b) return nullptr;
    if (a == b) return a;
    std::vector<const std::string*> in_b = sorted_names(b);
    std::vector<const std::string*> common;
    for (const HideNode* n = a.get(); n; n = n->rest.get())
        if (std::binary_search(in_b.begin(), in_b.end(), n->name)) common.push_back(n->name);
    HideSet set;
    // Adding puts a name in front, so going backwards keeps the order of a.
    for (auto it = common.rbegin(); it != common.rend(); ++it) set = hide_with(set, *it);
    return set;
}

HideSet hide_union(const HideSet& a, const HideSet& b) {
    if (!a || a == b) return b;
    if (!b) return a;
    std::vector<const std::string*> in_b = sorted_names(b);
    // Starts from b and adds only what it lacks, so b is shared and no name is entered twice.
    HideSet set = b;
    for (const HideNode* n = a.get(); n; n = n->rest.get())
        if (!std::binary_search(in_b.begin(), in_b.end(), n->name)) set = hide_with(set, n->name);
    return set;
}

// A number or string token made by the preprocessor in place of `at`.
PpToken made_token(const PpToken& at, uint16_t kind, std::string text) {
    // Position and white space come from the token being replaced, while the hide set starts
    // empty.
    PpToken t;
    t.space = at.space;
    t.text = std::move(text);
    t.kind = kind;
    t.line = at.line;
    t.column = at.column;
    t.file = at.file;
    return t;
}

std::string quoted(std::string_view text, bool double_backslashes) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' && double_backslashes) out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A time given in the environment is broken down as UTC, so the result does not depend on the time
// zone of the machine. Text that is not a number counts as 0, the start of the epoch.
const std::tm& clock_now() {
    if (!clock_read) {
        clock_read = true;
        std::optional<std::string> fixed = get_environment(kClockVariable);
        std::time_t now;
        if (fixed) {
            now = std::time_t(std::strtoll(fixed->c_str(), nullptr, 10));
            gmtime_r(&now, &clock_time);
        } else {
            now = std::time(nullptr);
            localtime_r(&now, &clock_time);
        }
    }
    return clock_time;
}

// Pads to two places: 7 becomes "07", and 12 stays as it is.
std::string two_digits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// Whether white space (comments included) stands before a token.
bool has_space(const PpToken& t) { return !t.space.empty(); }

// White space of a stringized argument: comments and line ends become blanks.
std::string stringized_space(std::string_view space) {
    std::string out;
    size_t i = 0;
    while (i < space.size()) {
        if (space.compare(i, 2, "/*") == 0) {
            size_t end = space.find("*/", i + 2);
            i = end == std::string_view::npos ? space.size() : end + 2;
            out += ' ';
        } else if (space.compare(i, 2, "//") == 0) {
            size_t end = space.find('\n', i);
            // Stops at the line end without consuming it, so the comment gives one blank and the
            // line end another.
            i = end == std::string_view::npos ? space.size() : end;
            out += ' ';
        } else {
            char c = space[i++];
            out += (c == '\n' || c == '\r' || c == '\v' || c == '\f') ? ' ' : c;
        }
    }
    return out;
}

// Builds the string from the argument's spelling, without the white space before its first token.
PpToken stringize(const PpList& argument, const PpToken& at) {
    std::string text = "\"";
    bool first = true;
    for (const PpToken& t : argument) {
        if (t.kind == PP_END_OF_LINE) continue;
        if (!first) text += stringized_space(t.space);
        first = false;
        // Only literals have their quotes and backslashes escaped: the argument "a\n", quotes
        // included, becomes "\"a\\n\"".
        if (t.kind == PP_STRING || t.kind == PP_CHARACTER) {
            for (char c : t.text) {
                if (c == '\\' || c == '"') text += '\\';
                text += c;
            }
        } else {
            text += t.text;
        }
    }
    text += '"';
    // The result must be one well-formed string literal.
    PpList check = scan_text_tokens(text, at.line, at.file);
    // Scanning must give exactly the string and an end-of-line token. A lone backslash as argument
    // fails here, because it escapes the closing quote. The failure is reported, but the token is
    // still returned.
    if (check.size() != 2 || check[0].kind != PP_STRING || check[0].text != text)
        report_diagnostic_at(position_of(at), "unbalanced \" in string constant");
    PpToken s = made_token(at, PP_STRING, text);
    return s;
}

// Pastes `left` and `right` into the tokens their joined text makes.
bool paste(const PpToken& left, const PpToken& right, PpList& out, const std::string& macro) {
    std::string text = left.text + right.text;
    PpList made;
    // The scanner would take this text for the start of a comment, so the token is made by hand.
    if (text == "//") {
        PpToken t = made_token(left, PP_END_OF_LINE, "//");
        made.push_back(t);
    } else {
        made = scan_text_tokens(text, left.line, left.file);
        made.pop_back();  // its end-of-line token
    }
    if (made.empty()) {
        report_diagnostic_at(position_of(left), format_message("bad ## arguments in macro %.*s", macro));
        return false;
    }
    // The joined text may scan as several tokens: x and 1 give x1, but + and x give two tokens
    // again. Only the first takes the white space of the left operand.
    for (size_t k = 0; k < made.size(); ++k) {
        made[k].line = left.line;
        made[k].column = left.column;
        made[k].file = left.file;
        if (k == 0) made[k].space = left.space;
        // A name hidden for either operand stays hidden in the result, so pasting cannot bring
        // back a macro that is being expanded.
        made[k].hide = hide_union(left.hide, right.hide);
        out.push_back(std::move(made[k]));
    }
    return true;
}

// Holds the state of one list while it is expanded. Mode 0 is the top level and the only mode that
// may read further source lines.
struct Expander {
    int mode;
    bool expanded = false;
    size_t bytes = 0;  // text of the list as it stands (what is done and what is left)

    // Accounts for the tokens [from, to) of `list` replaced by text of
    // `added` bytes; false (reported) when the line then passes its bound.
    bool replacing(const Line& list, size_t from, size_t to, size_t added, const PpToken& at) {
        // The count is unsigned, so no more is taken off than is there.
        bytes -= std::min(bytes, text_bytes(list, from, to));
        bytes += added;
        if (bytes <= kMaxExpandedText) return true;
        overflow(at);
        return false;
    }

    // Fetches the next logical line into `list` (an invocation reaching into
    // the following lines); the end-of-line token becomes white space.
    bool continue_line(Line& list, bool stop_at_directive) {
        if (mode != 0) return false;
        LogicalLine line;
        // The comment state must be noted before the line is read, because putting the line back
        // needs the state from before it.
        bool comment_before = comment_open();
        if (!read_logical_line(true, line)) return false;
        PpList more = scan_pp_tokens(line);
        // The line is scanned before it is accepted, since only its first token shows whether it
        // is a directive.
        if (stop_at_directive && !more.empty() && more.front().kind == PP_HASH) {
            // A directive ends the search for the "(" of an invocation.
            unread_logical_line(std::move(line), comment_before);
            return false;
        }
        std::string carried;
        if (!list.empty() && list.back().kind == PP_END_OF_LINE) {
            carried = list.back().space;
            list.pop_back();
        }
        // The white space of the dropped end-of-line token moves to the first new token, so the
        // two lines do not run together.
        more.front().space = carried + more.front().space;
        bytes += text_bytes(more, 0, more.size());
        for (PpToken& t : more) list.push_back(std::move(t));
        return true;
    }

    // Index of the next token after `i` that is not an end-of-line token in
    // the middle of a joined list; reads more lines at top level when asked.
    size_t next_index(Line& list, size_t i, bool read_more, bool stop_at_directive = false) {
        // The answer is list.size() when there is no such token. Erasing and appending both happen
        // here, so callers must treat references into the list as stale afterwards.
        size_t j = i + 1;
        while (true) {
            if (j < list.size() && list[j].kind != PP_END_OF_LINE) return j;
            if (j < list.size() && j + 1 < list.size()) {
                // An end-of-line token inside the list: fold it into white space.
                list[j + 1].space = list[j].space + list[j + 1].space;
                // Only the token's text leaves the line, as its white space has just moved to the
                // next token.
                bytes -= std::min(bytes, list[j].text.size());
                list.erase(list.begin() + long(j));
                continue;
            }
            if (!read_more || !continue_line(list, stop_at_directive)) return list.size();
        }
    }

    // Replaces a special name at `i`; returns the index to go on from.
    size_t special(Line& list, size_t i, int kind) {
        PpToken& at = list[i];
        const ParserSettings& s = parser_settings;
        std::string value;
        uint16_t value_kind = PP_NUMBER;
        switch (kind) {
        // Takes both "defined X" and "defined(X)". Operator and name are replaced in one step, so
        // the name is never expanded itself.
        case SPECIAL_DEFINED: {
            size_t j = i + 1;
            while (j < list.size() && list[j].kind == PP_END_OF_LINE && j + 1 < list.size()) ++j;
            bool paren = j < list.size() && list[j].kind == 10;
            size_t name_at = paren ? j + 1 : j;
            if (name_at >= list.size() || list[name_at].kind != PP_IDENTIFIER) {
                report_diagnostic_at(position_of(at), "bad defined syntax");
                list[i] = made_token(at, PP_NUMBER, "0");
                return i + 1;
            }
            const std::string& name = list[name_at].text;
            // Special names count as defined although they are not in the macro table.
            bool defined = find_macro(name) || special_name_kind(name) != 0;
            size_t last = name_at;
            if (paren) {
                if (name_at + 1 < list.size() && list[name_at + 1].kind == 11)
                    last = name_at + 1;
                else
                    report_diagnostic_at(position_of(at), "missing ) in defined expansion");
            }
            // The result must be built before the erasure, because at and name refer to tokens of
            // the list.
            PpToken result = made_token(at, PP_NUMBER, defined ? "1" : "0");
            // The answer can be ignored, because an overflow sets line_overflow and run_line stops
            // at its next turn.
            replacing(list, i, last + 1, text_bytes(result), at);
            list.erase(list.begin() + long(i) + 1, list.begin() + long(last) + 1);
            list[i] = result;
            expanded = true;
            return i + 1;
        }
        case SPECIAL_PRAGMA: {
            size_t open = next_index(list, i, false);
            size_t str = open < list.size() ? next_index(list, open, false) : list.size();
            size_t close = str < list.size() ? next_index(list, str, false) : list.size();
            if (open >= list.size() || list[open].kind != 10 || str >= list.size() ||
                list[str].kind != PP_STRING || close >= list.size() || list[close].kind != 11) {
                report_diagnostic_at(position_of(at), "bad _Pragma syntax");
                return i + 1;
            }
            std::string body = list[str].text;
            if (!body.empty() && body[0] == 'L') body.erase(0, 1);
            body = body.substr(1, body.size() >= 2 ? body.size() - 2 : 0);
            std::string text;
            for (size_t k = 0; k < body.size(); ++k) {
                if (body[k] == '\\' && k + 1 < body.size() && (body[k + 1] == '"' || body[k + 1] == '\\'))
                    ++k;
                text += body[k];
            }
            PpList words = scan_text_tokens(text, at.line, at.file);
            replacing(list, i, close + 1, 0, at);
            list.erase(list.begin() + long(i), list.begin() + long(close) + 1);
            handle_pragma(words);
            expanded = true;
            return i;
        }
        case SPECIAL_STDC_VERSION: value = "199901L"; break;
        case SPECIAL_STDC_HOSTED: value = "0"; break;
        case SPECIAL_DATE: {
            static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            const std::tm& t = clock_now();
            std::string day = std::to_string(t.tm_mday);
            // A day below 10 is padded with a blank and not a zero, so the date text has the same
            // width on every day.
            if (day.size() < 2) day = " " + day;
            value = "\"" + std::string(kMonths[t.tm_mon % 12]) + " " + day + " " +
                    std::to_string(t.tm_year + 1900) + "\"";
            value_kind = PP_STRING;
            break;
        }
        case SPECIAL_TIME: {
            const std::tm& t = clock_now();
            value = "\"" + two_digits(t.tm_hour) + ":" + two_digits(t.tm_min) + ":" +
                    two_digits(t.tm_sec) + "\"";
            value_kind = PP_STRING;
            break;
        }
        case SPECIAL_FILE:
            // Backslashes in a path are doubled, so that the literal spells the same name when it
            // is read.
            value = quoted(current_source_name(), true);
            value_kind = PP_STRING;
            break;
        case SPECIAL_LINE: value = std::to_string(current_line()); break;
        case SPECIAL_STDC: value = "1"; break;
        case SPECIAL_VRNL: value = std::to_string(vrnl_option_bits()); break;
        case SPECIAL_TRGT:
            value = "\"68HC12\"";
            value_kind = PP_STRING;
            break;
        case SPECIAL_CC99: value = s.c99 ? "1" : "0"; break;
        default: return i + 1;
        }
        PpToken made = made_token(at, value_kind, value);
        // Answering list.size() ends the loop in run_line, and run then moves the remaining tokens
        // over unexpanded.
        if (!replacing(list, i, i + 1, text_bytes(made), at)) {
            stop_line(list, i);
            return list.size();
        }
        list[i] = std::move(made);
        expanded = true;
        return i + 1;
    }

    // Expands an argument on its own.
    PpList expand_argument(const PpList& argument) {
        // Works on a copy, so the raw argument stays available for # and ##. At the nesting bound
        // the copy is returned unexpanded.
        PpList copy = argument;
        if (argument_depth >= kMaxArgumentDepth) {
            overflow(argument.empty() ? PpToken{} : argument.front());
            return copy;
        }
        ++argument_depth;
        // The argument is closed like a line of its own. The inner Expander cannot read on, so a
        // function-like name at the end of an argument stays as it is, and the end token is still
        // last when it is taken off again.
        PpToken end;
        end.kind = PP_END_OF_LINE;
        copy.push_back(end);
        Expander inner{1};
        inner.run(copy);
        --argument_depth;
        copy.pop_back();
        return copy;
    }

    void overflow(const PpToken& at) {
        if (!line_overflow)
            report_diagnostic_at(position_of(at), "logical line too long");
        line_overflow = true;
    }

    // Builds the replacement from the macro body and the raw arguments. After a failure ok is
    // false and the caller leaves the rest of the line unexpanded.
    PpList substitute(const MacroDefinition& m, std::vector<PpList>& args, const PpToken& at,
                      const HideSet& hide, bool& ok) {
        PpList out;
        const PpList& body = m.body;
        bool placemarker = false;  // the left operand of "##" was an empty argument
        for (size_t j = 0; j < body.size(); ++j) {
            const PpToken& t = body[j];
            // In an object-like macro # has no special meaning and is copied like any other token.
            bool function_like = m.parameter_count != 0;
            if (t.kind == PP_HASH && function_like) {
                if (j + 1 < body.size() && body[j + 1].kind == PP_PARAMETER) {
                    // The operand of # is used as written, without expanding it.
                    PpToken s = stringize(args[size_t(body[j + 1].parameter_index)], at);
                    s.space = t.space;
                    out.push_back(std::move(s));
                    ++j;
                    continue;
                }
                report_diagnostic_at(position_of(at), format_message("bad # argument in macro %.*s", m.name));
                ok = false;
                return out;
            }
            if (t.kind == PP_HASHHASH) {
                // The operator needs an operand on each side, so it may neither begin nor end a
                // body.
                if (j == 0 || j + 1 >= body.size()) {
                    report_diagnostic_at(position_of(at),
                                         format_message("missing ## argument in macro %.*s", m.name));
                    ok = false;
                    return out;
                }
                const PpToken& rhs = body[j + 1];
                ++j;
                PpList right;
                if (rhs.kind == PP_PARAMETER)
                    right = args[size_t(rhs.parameter_index)];
                else
                    right.push_back(rhs);
                bool rhs_marker = right.empty();
                // With nothing on the left to join, the right operand is taken over as it stands:
                // for a ## b with a empty, the result is b.
                if (placemarker || out.empty()) {
                    for (PpToken& r : right) out.push_back(r);
                } else if (!right.empty()) {
                    // Only the neighbouring tokens are joined: with "x y" on the left and "z w" on
                    // the right, the result is x, yz and w.
                    PpToken left = out.back();
                    out.pop_back();
                    if (!paste(left, right.front(), out, m.name)) {
                        ok = false;
                        return out;
                    }
                    for (size_t k = 1; k < right.size(); ++k) out.push_back(right[k]);
                }
                // The mark survives only if both operands were empty and another ## follows. In a
                // ## b ## c with a and b empty, c is then copied without pasting.
                placemarker = placemarker && rhs_marker;
                // A further "##" pastes onto what was made here.
                if (!(j + 1 < body.size() && body[j + 1].kind == PP_HASHHASH)) placemarker = false;
                continue;
            }
            placemarker = false;
            if (t.kind == PP_PARAMETER) {
                const PpList& raw = args[size_t(t.parameter_index)];
                // An argument next to ## is used unexpanded, so what is pasted is its spelling in
                // the invocation.
                bool pasted_next = j + 1 < body.size() && body[j + 1].kind == PP_HASHHASH;
                PpList value = pasted_next ? raw : expand_argument(raw);
                if (value.empty()) {
                    if (pasted_next) placemarker = true;
                    continue;
                }
                // Tested before the tokens are added, so that a large argument named many times in
                // a body cannot grow the result far past the bound.
                if (replacement_tokens + out.size() + value.size() > kMaxReplacementTokens) {
                    overflow(at);
                    ok = false;
                    return out;
                }
                // The spacing comes from the parameter's place in the body, not from the
                // invocation.
                value.front().space = t.space;
                for (PpToken& v : value) out.push_back(std::move(v));
                continue;
            }
            out.push_back(t);
        }
        HideSet from, to;  // the last union made: neighbours mostly share their sets
        for (PpToken& t : out) {
            if (!t.hide) {
                t.hide = hide;
            } else if (t.hide == from) {
                t.hide = to;
            } else {
                from = t.hide;
                t.hide = to = hide_union(t.hide, hide);
            }
            // All tokens take the position of the invocation, so later reports point to where the
            // macro was used.
            t.line = at.line;
            t.column = at.column;
            t.file = at.file;
        }
        if (!out.empty()) out.front().space = at.space;
        return out;
    }

    // Collects the arguments of an invocation whose "(" is at `open`.
    // Returns the index of the ")" or list.size() on failure.
    size_t collect(Line& list, size_t open, const MacroDefinition& m,
                   std::vector<PpList>& args) {
        int depth = 0;
        PpList current;
        bool any = false;  // a token or comma stood inside the parentheses
        size_t j = open;
        while (true) {
            // Arguments may run over several lines. Unlike the search for the opening parenthesis,
            // a line that begins with # does not end this one.
            j = next_index(list, j, true);
            if (j >= list.size()) return list.size();
            PpToken& t = list[j];
            if (t.kind == 10) ++depth;
            if (t.kind == 11) {
                if (depth == 0) break;
                --depth;
            }
            // Once the last parameter of a variadic macro is reached, commas belong to it: with
            // two parameters, (a, b, c) gives "a" and "b, c".
            if (t.kind == 1 && depth == 0 &&
                !(m.variadic && int(args.size()) + 1 >= m.parameter_count)) {
                args.push_back(std::move(current));
                current.clear();
                any = true;
                continue;
            }
            // Tokens are copied and not moved, so that the line is still whole if the invocation
            // turns out to be bad.
            current.push_back(t);
            any = true;
        }
        // Empty parentheses give no argument to a macro without parameters, but one empty argument
        // to a macro that has some.
        if (any || !current.empty() || m.parameter_count > 0) args.push_back(std::move(current));
        return j;
    }

    void stop_line(Line& list, size_t from) {
        // The rest of the line is left as it stands, never expanded.
        for (size_t k = from; k < list.size(); ++k) list[k].no_expand = true;
    }

    void run(PpList& tokens) {
        Line list(std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end()));
        tokens.clear();
        // Counted afresh for each list, so a nested Expander measures its argument alone.
        bytes = text_bytes(list, 0, list.size());
        run_line(list, tokens);
        for (PpToken& t : list) tokens.push_back(std::move(t));
    }

    // Expands `list`, moving the tokens it is done with to `done`.
    void run_line(Line& list, PpList& done) {
        size_t i = 0;
        while (i < list.size()) {
            if (i > 0) {
                // Nothing before the current token is looked at again.
                for (size_t k = 0; k < i; ++k) done.push_back(std::move(list[k]));
                list.erase(list.begin(), list.begin() + long(i));
                i = 0;
            }
            if (line_overflow) {
                stop_line(list, i);
                return;
            }
            PpToken& t = list[i];
            // The mark no_expand is final: later passes over the same token respect it too.
            if (t.kind != PP_IDENTIFIER || t.no_expand) {
                ++i;
                continue;
            }
            // Special names are looked up first, so a table entry of the same name is not reached
            // while the special one is active.
            int kind = special_name_kind(t.text);
            if (kind != SPECIAL_NONE) {
                i = special(list, i, kind);
                continue;
            }
            MacroDefinition* found = find_macro(t.text);
            if (!found) {
                ++i;
                continue;
            }
            if (hidden(t, *found)) {
                // Marks the token for good. With f defined as "f + 1", the f in the result is left
                // alone even when it is scanned again in another setting.
                t.no_expand = true;
                ++i;
                continue;
            }
            MacroDefinition& m = *found;
            std::vector<PpList> args;
            size_t last = i;
            HideSet hide;
            // A count of 0 means an object-like macro, -1 a function-like one with an empty
            // parameter list, and a positive number gives the parameters.
            if (m.parameter_count == 0) {
                hide = hide_with(t.hide, hide_name(m.name));
            } else {
                // May join lines and erase tokens, so t is not used from here on and list[i] is
                // read instead.
                size_t open = next_index(list, i, true, true);
                if (open >= list.size() || list[open].kind != 10) {
                    // Without an opening parenthesis the name of a function-like macro is an
                    // ordinary identifier.
                    ++i;
                    continue;
                }
                last = collect(list, open, m, args);
                if (last >= list.size()) {
                    report_diagnostic_at(position_of(list[i]),
                                         format_message("bad invocation of macro %.*s", m.name));
                    stop_line(list, i);
                    return;
                }
                size_t wanted = m.parameter_count < 0 ? 0 : size_t(m.parameter_count);
                if (m.parameter_count < 0) {
                    // An empty parameter list invoked with arguments: reported,
                    // and the rest of the line stays unexpanded.
                    if (!args.empty() && !(args.size() == 1 && args[0].empty())) {
                        report_diagnostic_at(position_of(list[i]),
                                             format_message("too many arguments for macro %.*s", m.name));
                        stop_line(list, i);
                        return;
                    }
                    args.clear();
                } else {
                    bool c99 = parser_settings.c99;
                    if (!c99) {
                        for (size_t a = 0; a < args.size(); ++a) {
                            // Outside C99 an empty argument is an error, except in the place of
                            // the variadic parameter.
                            if (args[a].empty() && !(m.variadic && a + 1 == wanted)) {
                                report_diagnostic_at(position_of(list[i]),
                                                     format_message("missing argument for macro %.*s", m.name));
                                stop_line(list, i);
                                return;
                            }
                        }
                    }
                    if (args.size() < wanted) {
                        bool only_variadic_missing = m.variadic && args.size() + 1 == wanted;
                        if (!c99 && !only_variadic_missing) {
                            report_diagnostic_at(position_of(list[i]),
                                                 format_message("missing argument for macro %.*s", m.name));
                            stop_line(list, i);
                            return;
                        }
                        // substitute indexes args by parameter number, so each parameter needs an
                        // entry. The added ones are empty.
                        args.resize(wanted);
                    } else if (args.size() > wanted) {
                        report_diagnostic_at(position_of(list[i]),
                                             format_message("too many arguments for macro %.*s", m.name));
                        // The surplus is cut off and the expansion goes on, in contrast to a macro
                        // with an empty parameter list.
                        args.resize(wanted);
                    }
                }
                // The list may have grown (continued lines): index it afresh.
                hide = hide_with(hide_intersection(list[i].hide, list[last].hide), hide_name(m.name));
            }
            bool ok = true;
            // A copy, because the invocation is erased from the list before the last use of at.
            PpToken at = list[i];
            if (hide->size > kMaxHideNames) {
                overflow(at);
                stop_line(list, i);
                return;
            }
            PpList body = substitute(m, args, at, hide, ok);
            if (!ok) {
                stop_line(list, i);
                return;
            }
            // The extra one counts the invocation itself, so that macros with empty bodies also
            // use up the bound.
            replacement_tokens += body.size() + 1;
            if (replacement_tokens > kMaxReplacementTokens) {
                overflow(at);
                stop_line(list, i);
                return;
            }
            // An empty body would otherwise lose the blank before the invocation. In "a EMPTY+b"
            // the blank passes to the plus sign.
            bool keep_space = body.empty() && last + 1 < list.size() && list[last + 1].space.empty();
            size_t added = text_bytes(body, 0, body.size()) + (keep_space ? at.space.size() : 0);
            if (!replacing(list, i, last + 1, added, at)) {
                stop_line(list, i);
                return;
            }
            // Read and cleared by write_used_macros.
            m.used = true;
            expanded = true;
            list.erase(list.begin() + long(i), list.begin() + long(last) + 1);
            if (keep_space) {
                // Keep the invocation's white space, so that the tokens beside
                // it do not run together in the preprocessed text.
                list[i].space = at.space;
            }
            list.insert(list.begin() + long(i), std::make_move_iterator(body.begin()),
                        std::make_move_iterator(body.end()));
            // Rescan from the start of the replacement, together with the rest of the line.
        }
    }
};

}  // namespace

// Answers SPECIAL_NONE for ordinary names, and also for C99 names while that setting is off.
int special_name_kind(std::string_view name) {
    for (const SpecialEntry& e : kSpecialNames) {
        if (name == e.name) return (e.c99_only && !parser_settings.c99) ? SPECIAL_NONE : e.code;
    }
    return SPECIAL_NONE;
}

MacroDefinition* find_macro(std::string_view name) { return macro_table.find(name); }

// Fills m from a definition and reports most errors itself. A parameter list that is never closed
// is answered with false and no report.
bool parse_macro_definition(const PpList& tokens, MacroDefinition& m) {
    // tokens[0] is the name; the list ends with an end-of-line token.
    m = MacroDefinition{};
    m.name = tokens[0].text;
    size_t i = 1;
    const ParserSettings& s = parser_settings;
    // The parenthesis must touch the name: "F(x)" has a parameter, whereas "F (x)" is object-like
    // and its body starts with the parenthesis.
    if (i < tokens.size() && tokens[i].kind == 10 && tokens[i].space.empty()) {
        ++i;
        std::vector<std::string> params;
        bool closed = false;
        bool first = true;
        while (i < tokens.size() && tokens[i].kind != PP_END_OF_LINE) {
            const PpToken& t = tokens[i];
            if (first && t.kind == 11) {
                closed = true;
                ++i;
                break;
            }
            first = false;
            // Nothing may follow the variadic parameter. This is reported, but parsing goes on.
            if (m.variadic) {
                report_diagnostic_at(position_of(t), "bad macro ... usage");
            }
            if (t.kind == 7 && s.c99) {
                // Entered under the name the body uses, so the search below finds it like a named
                // parameter.
                params.push_back("__VA_ARGS__");
                m.variadic = true;
            } else if (t.kind == PP_IDENTIFIER) {
                if (std::find(params.begin(), params.end(), t.text) != params.end())
                    report_diagnostic_at(position_of(t), "redeclared parameter");
                params.push_back(t.text);
            } else {
                report_diagnostic_at(position_of(t), "bad macro argument");
                return false;
            }
            ++i;
            if (i >= tokens.size() || tokens[i].kind == PP_END_OF_LINE) break;
            if (tokens[i].kind == 11) {
                closed = true;
                ++i;
                break;
            }
            if (tokens[i].kind != 1) {
                report_diagnostic_at(position_of(tokens[i]), "bad macro argument syntax");
                return false;
            }
            ++i;
        }
        if (!closed) return false;
        // In C99 a lone void stands for an empty list, so F(void) is the same as F().
        if (s.c99 && std::find(params.begin(), params.end(), "void") != params.end()) {
            if (params.size() == 1) {
                params.clear();
            } else {
                report_diagnostic_at(position_of(tokens[0]), "bad macro void usage");
            }
        }
        // An empty list is stored as -1, because 0 already stands for a macro without parentheses.
        m.parameter_count = params.empty() ? -1 : int(params.size());
        m.parameter_names = params;
    }
    for (; i < tokens.size() && tokens[i].kind != PP_END_OF_LINE; ++i) {
        PpToken t = tokens[i];
        t.hide.reset();
        t.no_expand = false;
        if (t.kind == PP_IDENTIFIER) {
            auto p = std::find(m.parameter_names.begin(), m.parameter_names.end(), t.text);
            if (p != m.parameter_names.end()) {
                // Parameters are resolved here once, so substitute works with indexes and does not
                // compare names.
                t.kind = PP_PARAMETER;
                t.parameter_index = int(p - m.parameter_names.begin());
            }
        }
        m.body.push_back(std::move(t));
    }
    // White space before the body is not part of the definition, and the first token takes that of
    // the invocation on each use.
    if (!m.body.empty()) m.body.front().space.clear();
    return true;
}

MacroDefinition* enter_macro(const PpList& tokens) {
    MacroDefinition fresh;
    // Parsed into a separate object, so a bad definition leaves an earlier one in place.
    if (!parse_macro_definition(tokens, fresh)) return nullptr;
    bool created = false;
    MacroDefinition& slot = macro_table.insert(fresh.name, &created);
    // A redefinition keeps its place in macro_names. The order must be read before the slot is
    // overwritten.
    size_t order = created ? macro_names.size() : slot.order;
    slot = std::move(fresh);
    slot.order = order;
    if (created) macro_names.push_back(slot.name);
    return &slot;
}

void undefine_macro(std::string_view name) {
    macro_table.erase(name);
}

// White space is compared only by whether it is there, not by its amount. Parameters are matched
// by index and by the length of their names.
bool same_macro_definition(const MacroDefinition& a, const MacroDefinition& b) {
    if (a.parameter_count != b.parameter_count || a.body.size() != b.body.size()) return false;
    for (size_t k = 0; k < a.body.size(); ++k) {
        const PpToken& x = a.body[k];
        const PpToken& y = b.body[k];
        if (x.kind != y.kind || has_space(x) != has_space(y) || x.text.size() != y.text.size())
            return false;
        bool compare_text = x.kind == PP_STRING || x.kind == PP_IDENTIFIER ||
                            x.kind == PP_NUMBER || x.kind == PP_CHARACTER;
        if (compare_text && x.text != y.text) return false;
        if (x.kind == PP_PARAMETER && x.parameter_index != y.parameter_index) return false;
    }
    return true;
}

bool expand_macros(PpList& list, int mode) {
    // A call in another mode made while an argument is being expanded keeps the running counts, as
    // it belongs to the same line.
    if (mode == 0 || argument_depth == 0) {
        replacement_tokens = 0;
        line_overflow = false;
    }
    Expander e{mode};
    e.run(list);
    // Hide sets matter only while a line is expanded, so they are released here. The no_expand
    // marks stay.
    if (mode == 0)
        for (PpToken& t : list) t.hide.reset();
    return e.expanded;
}

std::vector<std::pair<std::string, std::string>> write_used_macros() {
    std::vector<std::pair<std::string, std::string>> out;
    // Goes from the newest name to the oldest. The decrement stands in the condition, so the
    // unsigned index does not wrap at zero.
    for (size_t k = macro_names.size(); k-- > 0;) {
        MacroDefinition* m = find_macro(macro_names[k]);
        // If A is at 0 and B at 1, undefining A and defining it again gives it order 2, so entry 0
        // is skipped and A is listed once.
        if (!m || !m->used || m->order != k) continue;
        std::string text;
        for (const PpToken& t : m->body) {
            text += t.space;
            text += t.kind == PP_PARAMETER ? m->parameter_names[size_t(t.parameter_index)] : t.text;
        }
        out.emplace_back(m->name, text);
        // Cleared so that the next call lists only macros used since this one.
        m->used = false;
    }
    return out;
}

void reset_macros() {
    macro_table.clear();
    macro_names.clear();
    // Hide sets hold addresses of these strings, so no token that still carries one may be
    // expanded after this.
    hide_names.clear();
    clock_read = false;
    replacement_tokens = 0;
    argument_depth = 0;
    line_overflow = false;
}

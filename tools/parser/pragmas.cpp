#include "tools/parser/pragmas.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "tools/common/strutil.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/directives.h"
#include "tools/parser/macros.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"

bool pragma_align = false;
long pragma_unroll_count = 0;
bool pragma_in_function_body = false;

namespace {

void skip_body() {
    while (true) {
        const Token& t = next_token();
        if (t.code == T_END || t.code == T_SEMICOLON) {
            // Pushed back so that end_token_source finds the stopping token and run_body can tell
            // ";" from the end of the list.
            unget_token();
            return;
        }
    }
}

PragmaBodyParser space_parser = skip_body;
PragmaBodyParser section_parser = skip_body;
PragmaBodyParser attribute_parser = skip_body;

// Reads the body through the scanner with the end of line turned into ";".
// Returns whether reading stopped at that ";".
bool run_body(const PpList& tokens, size_t from, PragmaBodyParser parser) {
    PpList body(tokens.begin() + long(from), tokens.end());
    if (!body.empty()) {
        // The last token is taken to be the end of line. An empty body gets no ";", so the parser
        // meets T_END at once and run_body returns false.
        body.back().kind = T_SEMICOLON;
        body.back().text = ";";
    }
    switch_token_source(std::move(body));
    parser();
    // This also restores the source that was active before, so it has to follow every
    // switch_token_source.
    return end_token_source() == T_SEMICOLON;
}

// Whether `left` written directly before `right` reads back as other tokens.
bool would_join(const std::string& left, const std::string& right) {
    if (left.empty() || right.empty()) return false;
    static const std::string kApart = "()[]{},;";
    if (kApart.find(left.back()) != std::string::npos || kApart.find(right.front()) != std::string::npos)
        return false;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    auto mark = [](char c) { return std::ispunct(static_cast<unsigned char>(c)) && c != '"' && c != '\''; };
    char l = left.back(), r = right.front();
    // Cheap filter before the rescan: a letter or digit may run on into a word, a quote (L before
    // "x"), a point or an exponent sign (1e before +), and two marks may form a longer operator.
    bool may_join = (word(l) && (word(r) || r == '"' || r == '\'' || r == '.' || r == '+' || r == '-')) ||
                    (l == '.' && word(r)) || (mark(l) && mark(r));
    if (!may_join) return false;
    PpList again = scan_text_tokens(left + right, 0, nullptr);
    // Joined when the first token read back is not exactly as long as `left`: "+" and "+" give
    // "++", length 2 against 1, while "a" and "+" pass the filter but read back as "a".
    return again.empty() || again.front().kind == PP_END_OF_LINE ||
           again.front().text.size() != left.size();
}

DiagnosticPosition at_token(const PpToken& t) {
    return DiagnosticPosition{t.line, t.column, int(t.text.size())};
}

}  // namespace

void set_pragma_body_parsers(PragmaBodyParser space, PragmaBodyParser section,
                             PragmaBodyParser attribute) {
    space_parser = space ? space : skip_body;
    section_parser = section ? section : skip_body;
    attribute_parser = attribute ? attribute : skip_body;
}

void handle_pragma(const PpList& tokens) {
    // Anything that does not start with an identifier is ignored, and so is an unknown word
    // further down.
    if (tokens.empty() || tokens[0].kind != PP_IDENTIFIER) return;
    const std::string& word = tokens[0].text;
    const PpToken& at = tokens[0];
    auto next_is = [&](size_t i, uint16_t kind) { return i < tokens.size() && tokens[i].kind == kind; };
    if (word == "space") {
        if (!run_body(tokens, 1, space_parser))
            report_diagnostic_at(at_token(at), "bad #pragma space directive");
    } else if (word == "asm") {
        begin_asm_block(at);
    } else if (word == "endasm") {
        end_asm_block(at);
    } else if (word == "align") {
        // Ignored under option b. A word other than on or off leaves the switch as it was.
        if (!parser_settings.b && next_is(1, PP_IDENTIFIER)) {
            if (tokens[1].text == "on") pragma_align = true;
            if (tokens[1].text == "off") pragma_align = false;
        }
    } else if (word == "unroll") {
        if (next_is(1, PP_NUMBER)) {
            NumberValue v = convert_number(tokens[1].text);
            if (v.code == T_FLOAT_CONST || v.code == T_DOUBLE_CONST) {
                report_diagnostic_at(at_token(tokens[1]), "bad #pragma unroll directive");
                pragma_unroll_count = 0;
            } else {
                pragma_unroll_count = long(v.value);
            }
        } else {
            pragma_unroll_count = 0;
        }
    } else if (word == "section") {
        // The body parser has already run when either message is issued; a malformed body reports
        // only the first.
        if (!run_body(tokens, 1, section_parser))
            report_diagnostic_at(at_token(at), "bad #pragma section directive");
        else if (pragma_in_function_body)
            report_diagnostic_at(at_token(at), "misplaced #pragma section directive");
    } else if (word == "message") {
        PpList rest(tokens.begin() + 1, tokens.end());
        expand_macros(rest, 1);
        std::string text;
        for (size_t i = 0; i < rest.size() && rest[i].kind != PP_END_OF_LINE; ++i) {
            // Spacing between tokens is kept, but not the space before the first one.
            if (i > 0) text += rest[i].space;
            text += rest[i].text;
        }
        const std::string line = "#message " + visible_text(text) + "\n";
        std::FILE* stream = message_stream();
        std::fwrite(line.data(), 1, line.size(), stream);
        std::fflush(stream);
    } else if (word == "attribute") {
        if (!run_body(tokens, 1, attribute_parser))
            report_diagnostic_at(at_token(at), "bad #pragma attribute directive");
    }
}

void write_preprocessed() {
    const ParserSettings& s = parser_settings;
    std::FILE* out = output_stream();
    bool output_in_asm = false;
    size_t pending = 0;  // characters on the current output line
    bool first = true;
    std::string out_file;
    int32_t out_line = 0;
    std::string previous_text;  // the last token written on the output line
    PpList line;
    auto put = [&](std::string_view text) {
        // With md set nothing is written, yet the loop still runs through all the input.
        if (!s.md) std::fwrite(text.data(), 1, text.size(), out);
    };
    while (next_expanded_line(line)) {
        bool line_in_asm = !line.empty() && line[0].kind == PP_ASM_TEXT;
        if (line_in_asm != output_in_asm) {
            put(line_in_asm ? "#asm\n" : "#endasm\n");
            output_in_asm = line_in_asm;
            pending = 0;
        }
        for (const PpToken& t : line) {
            const std::string& file = t.file ? *t.file : current_source_name();
            if (s.cr && (first || file != out_file || t.line != out_line)) {
                if (pending > 0) put("\n");
                std::string shown;
                for (char c : file) {
                    // The name is written inside quotes, so C:\a must appear as C:\\a.
                    if (c == '\\') shown += '\\';
                    shown += c;
                }
                put("#line " + std::to_string(t.line) + " \"" + shown + "\"\n");
                first = false;
                out_file = file;
                out_line = t.line;
                pending = 0;
            }
            // A pasted "//" is an end-of-line token in the middle of the line.
            bool end_of_line = (t.kind == PP_END_OF_LINE && t.text.empty()) ||
                               (t.kind == PP_ASM_TEXT && &t == &line.back());
            if (!output_in_asm && !end_of_line && pending > 2048) {
                put("\n");
                pending = 0;
            }
            if (s.cr) {
                if (!end_of_line) {
                    size_t k = 0;
                    while (k < t.space.size() && (t.space[k] == ' ' || t.space[k] == '\t')) ++k;
                    std::string_view lead(t.space.data(), k);
                    // Only leading blanks and tabs survive here; spacing that starts with
                    // something else, such as a newline, becomes one blank, since a stray newline
                    // would put out_line out of step.
                    if (k == 0 && !t.space.empty()) lead = " ";
                    put(lead);
                    pending += lead.size();
                }
            } else {
                put(t.space);
                size_t nl = t.space.rfind('\n');
                // Counts only what follows the last newline: for "\n\t" that is 1.
                pending = nl == std::string::npos ? pending + t.space.size() : t.space.size() - nl - 1;
            }
            // At pending 0 nothing precedes the token on its output line, so previous_text cannot
            // join it.
            if (t.space.empty() && pending > 0 && !output_in_asm &&
                would_join(previous_text, t.text)) {
                // Tokens that macro expansion put side by side would read
                // back as one: keep them apart.
                put(" ");
                ++pending;
            }
            put(t.text);
            pending += t.text.size();
            if (!end_of_line) previous_text = t.text;
            if (end_of_line && s.cr) {
                put("\n");
                ++out_line;
                pending = 0;
            }
        }
    }
    if (output_in_asm) put("#endasm\n");
    std::fflush(out);
}

void reset_pragmas() {
    pragma_align = false;
    pragma_unroll_count = 0;
    pragma_in_function_body = false;
    set_pragma_body_parsers(nullptr, nullptr, nullptr);
}

// Pass command texts.
#include "tools/driver/command_text.h"

#include <cstdlib>

#include "tools/common/fatal.h"
#include "tools/driver/driver.h"

namespace {

// Builds one pass command at a time in a single shared buffer and, separately, splits a command
// text into arguments. command_begin must empty the buffer before the append functions add to it,
// and command_text returns a reference to the buffer itself, so the next command changes what an
// earlier caller sees. The quoting done while building mirrors the backslash rules of
// split_command_text.
std::string command_buffer;

}  // namespace

void command_begin() { command_buffer.clear(); }

void append_checked(std::string_view text) {
    // The test comes before the append, so a text that brings the buffer to exactly
    // kCommandTextMax still fits. Characters from append_char count in the size seen here.
    if (command_buffer.size() + text.size() > kCommandTextMax) {
        write_stderr("command line too long\n");
        remove_temporaries();
        std::exit(1);
    }
    command_buffer += text;
}

void append_char(char c) { command_buffer += c; }

const std::string& command_text() { return command_buffer; }

void append_quoted_name(std::string_view name) {
    std::string text;
    size_t backslashes = 0;
    for (char c : name) {
        if (c == '\\') {
            ++backslashes;
            text += c;
            continue;
        }
        // Backslashes before a quote stand for half as many: doubled, and
        // one more makes the quote a character of the name.
        if (c == '"') text.append(backslashes + 1, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes, '\\');
    append_char('"');
    append_checked(text);
    append_char('"');
}

void append_option_list(char letter, const OptionList& list) {
    const OptionValue* held_back = nullptr;
    for (const OptionValue* entry : list.in_order()) {
        const std::string& text = entry->text;
        if (!text.empty() && text[0] == '&') {
            held_back = entry;
            continue;
        }
        append_char(' ');
        if (letter == 'i') {
            append_checked("-i");
            append_char(' ');
            append_char('"');
            append_checked(text);
            // Final backslashes would escape the closing quote for the pass:
            // each is doubled, so the pass reads the directory unchanged.
            for (size_t k = text.size(); k > 0 && text[k - 1] == '\\'; --k) append_char('\\');
            append_char('"');
        } else if (letter == 'd') {
            append_checked("-d");
            append_checked(text);
        } else {
            // An empty entry becomes a lone "-". Entries here are not quoted, so a blank inside
            // one separates arguments when the text is split.
            if (text.empty() || (text[0] != '-' && text[0] != '+')) append_char('-');
            append_checked(text);
        }
    }
    if (held_back) {
        append_char(' ');
        append_checked(std::string_view(held_back->text).substr(1));
    }
}

std::vector<std::string> split_command_text(std::string_view text) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = text.size();
    for (;;) {
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = text[i];
            if ((c == ' ' || c == '\t') && !quoted) break;
            if (c == '\\') {
                size_t j = i;
                while (j < n && text[j] == '\\') ++j;
                size_t count = j - i;
                // Three backslashes and a quote give one backslash and a literal quote, and
                // reading goes on after it; two give one backslash and leave the quote to open or
                // close a group on the next turn.
                if (j < n && text[j] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2) {
                        arg += '"';
                        i = j + 1;
                    } else {
                        i = j;
                    }
                } else {
                    arg.append(count, '\\');
                    i = j;
                }
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        // An argument is kept even when empty, so "" between blanks still counts as one.
        args.push_back(std::move(arg));
    }
    return args;
}

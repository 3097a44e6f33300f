/*
 * Appends, searches and escapes text with plain functions that share no state. Both functions that
 * make text visible go through one byte-to-code routine, so a control byte reads the same from
 * either.
 */
#include "tools/common/strutil.h"

size_t join_strings(std::string& dest, std::initializer_list<std::string_view> pieces) {
    for (auto p : pieces) dest.append(p);
    return dest.size();
}

size_t index_of_char(std::string_view text, char c) {
    size_t i = text.find(c);
    return i == std::string_view::npos ? text.size() : i;
}

namespace {

std::string visible_code_text(unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    // The high half comes first: 0x1B gives digits[1] and digits[11], so "\x1B".
    return std::string{'\\', 'x', digits[c >> 4], digits[c & 15]};
}

}  // namespace

std::string visible_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) out += visible_code_text(c);
        else out += ch;
    }
    return out;
}

std::string visible_character(unsigned char c) {
    return c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : visible_code_text(c);
}

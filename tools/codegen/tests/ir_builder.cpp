// Intermediate-file builder for the generator's tests.
#include "tools/codegen/tests/ir_builder.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

namespace ir {
namespace {

// Turns a small text notation into the bytes of an intermediate file. The build function scans the
// text once from left to right, and each token either appends bytes to one output string or
// throws. It picks the token kind by the delimiter that ends the word, then by the record table,
// then by the first letter. The helpers append to that same string, so output order is token
// order, and quoted also moves the shared read position.
const std::map<std::string, int>& record_codes() {
    static const std::map<std::string, int> codes = {
        {"FILE", 19},     {"LINE", 20},      {"FRAME", 129},   {"CASE", 130},      {"DATA", 131},
        {"PUBLIC", 132},  {"REAL", 133},     {"FUNC", 134},    {"BGE", 135},       {"BGT", 136},
        {"INT", 137},     {"BEQ", 138},      {"GOTO", 139},    {"LABEL", 140},     {"BLT", 141},
        {"BLE", 142},     {"BNE", 143},      {"EXTERN", 144},  {"REGMASK", 145},   {"RETURN", 146},
        {"RESERVE", 147}, {"STRING", 148},   {"SWORD", 149},   {"EXPR", 150},      {"SDONE", 151},
        {"LITERAL", 184}, {"SWTABLE", 185},  {"SPACE", 186},   {"TEXT", 187},      {"POS", 188},
        {"SLONG", 189},   {"SBYTE", 190},    {"ADDRW", 192},   {"COUNTLOOP", 194}, {"ADDRB", 197},
        {"DATASPACE", 199}, {"ADDRL", 200},  {"EQU", 201},     {"ASM", 203},       {"SECTION", 204},
        {"RUN", 205},     {"CASES", 206},    {"DEND", 210},    {"FEND", 211},      {"DLABEL", 213},
        {"DSYM", 214},    {"DFILE", 215},    {"REGARG", 217},  {"ARGBYTES", 218},  {"RANGE", 251},
        {"ERRTEXT", 254},
    };
    return codes;
}

// Base 0 lets the prefix choose the radix, so "16", "0x10" and "020" all give 16. Trailing
// characters are rejected here, while stoll itself throws on text with no digits or a value out of
// range.
int64_t number(const std::string& s) {
    size_t used = 0;
    int64_t v = std::stoll(s, &used, 0);
    if (used != s.size()) throw std::runtime_error("bad number: " + s);
    return v;
}

// Writes the low bytes first whatever the host's byte order, so 0x1234 in two bytes becomes 34 12.
// Higher bits are dropped, and a negative number cast to uint64_t comes out in two's complement.
void put(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads a quoted string starting at text[i] == '"'.
std::string quoted(std::string_view text, size_t& i) {
    // On return i is just past the closing quote, so the caller can go on scanning from there.
    std::string s;
    ++i;
    while (i < text.size() && text[i] != '"') {
        char c = text[i++];
        // A run such as {65*3} appends the byte 65 three times. Both numbers go through number(),
        // so hex works too.
        if (c == '{') {
            size_t star = text.find('*', i);
            size_t close = text.find('}', i);
            int byte = static_cast<int>(number(std::string(text.substr(i, star - i))));
            int count = static_cast<int>(number(std::string(text.substr(star + 1, close - star - 1))));
            s.append(static_cast<size_t>(count), static_cast<char>(byte));
            i = close + 1;
            continue;
        }
        if (c != '\\') {
            s += c;
            continue;
        }
        char e = text[i++];
        switch (e) {
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            // Takes the next two characters as hex digits, so \x41 gives one byte, 'A'.
            case 'x': {
                s += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
                i += 2;
                break;
            }
            // Any other escaped character stands for itself, which is how a quote, a backslash or
            // a literal '{' gets into a string.
            default: s += e; break;
        }
    }
    if (i >= text.size()) throw std::runtime_error("unterminated string");
    ++i;
    return s;
}

void name_record(std::string& out, int flags, const std::string& name) {
    // The length counts the flags byte as well as the name: "ab" with flags 0x81 gives 03 00 00 81
    // 61 62.
    out += static_cast<char>(name.size() + 1);
    put(out, 0, 2);
    out += static_cast<char>(flags);
    out += name;
}

void header(std::string& out, int alignment, int flags, const std::vector<std::string>& options) {
    out += '\xCB';
    out += static_cast<char>(alignment);
    out += static_cast<char>(flags);
    out += '\xFF';
    out += '\0';
    for (const char* s : {"vpm12", "V4.11.1", "24 Feb 2015"}) {
        out += static_cast<char>(std::strlen(s));
        out += s;
    }
    for (const auto& o : options) {
        out += static_cast<char>(o.size());
        out += o;
    }
    // A zero byte, where the next option's length would be, closes the list.
    out += '\0';
}

}  // namespace

std::string build(std::string_view text) {
    std::string out;
    size_t i = 0;
    static const std::map<std::string, int> name_flags = {
        {"n", 0x81}, {"fn", 0x84}, {"fd", 0x85}, {"fs", 0x86}, {"ff", 0x8C}, {"a", 0x91}, {"t", 0x00}};
    while (i < text.size()) {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Comments are recognised only where a token would start; a ';' inside a word stays part
        // of it.
        if (c == ';') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        size_t start = i;
        // Stopping at '"' and '(' splits a prefix from its argument, as in fn"main" or HDR(4,0).
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '"' && text[i] != '(')
            ++i;
        std::string word(text.substr(start, i - start));
        if (i < text.size() && text[i] == '"') {
            std::string s = quoted(text, i);
            if (word == "s") {
                out += static_cast<char>(s.size());
                out += s;
            } else if (word == "x") {
                out += s;
            } else if (name_flags.count(word)) {
                name_record(out, name_flags.at(word), s);
            } else {
                throw std::runtime_error("unknown string token: " + word);
            }
            continue;
        }
        if (word == "HDR" && i < text.size() && text[i] == '(') {
            size_t close = text.find(')', i);
            std::string args(text.substr(i + 1, close - i - 1));
            i = close + 1;
            std::vector<std::string> parts;
            size_t p = 0;
            // Using <= keeps an empty last field after a trailing comma. "4,2,abc" splits into
            // "4", "2" and "abc"; fields from the third on become options.
            while (p <= args.size()) {
                size_t comma = args.find(',', p);
                if (comma == std::string::npos) comma = args.size();
                parts.push_back(args.substr(p, comma - p));
                p = comma + 1;
            }
            std::vector<std::string> options(parts.begin() + 2, parts.end());
            header(out, static_cast<int>(number(parts[0])), static_cast<int>(number(parts[1])), options);
            continue;
        }
        if (word == "HDR") {
            header(out, 0, 0, {});
            continue;
        }
        // Must come before the prefix letters, or LABEL would be read as 'L' followed by a bad
        // number.
        if (auto it = record_codes().find(word); it != record_codes().end()) {
            out += static_cast<char>(it->second);
            continue;
        }
        if (word.size() > 1) {
            std::string rest = word.substr(1);
            switch (word[0]) {
                case '#':
                case 'b': put(out, static_cast<uint64_t>(number(rest)), 1); continue;
                case 'w': put(out, static_cast<uint64_t>(number(rest)), 2); continue;
                case 'l': put(out, static_cast<uint64_t>(number(rest)), 4); continue;
                case 'd': {
                    double d = std::stod(rest);
                    uint64_t bits;
                    // Copies the bit pattern rather than converting the value, so put can write
                    // the double low byte first.
                    std::memcpy(&bits, &d, 8);
                    put(out, bits, 8);
                    continue;
                }
                case 'L':
                    out += '\0';
                    put(out, static_cast<uint64_t>(number(rest)), 2);
                    continue;
                case 'N':
                    // Gives the same three zero bytes as L0. Whatever follows the N is ignored,
                    // but at least one character must follow to get past the length test.
                    out.append(3, '\0');
                    continue;
                default: break;
            }
        }
        throw std::runtime_error("unknown token: " + word);
    }
    return out;
}

}  // namespace ir

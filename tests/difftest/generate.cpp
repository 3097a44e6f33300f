// Making a random program: csmith with the options that keep it inside
// this C, then the host compiler's check, with the generator's mixed-sign
// pointer operands mended by casts.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/difftest/difftest.h"

namespace difftest {

namespace {

// What every program leaves out: 64-bit types and arithmetic (the kit has
// none), bit-fields (every bit-field is unsigned here), packed structures
// (a pragma of other compilers), floating point, and main's arguments
// (the chip has none to give).
const char* const kFixedOptions[] = {"--no-longlong", "--no-math64",     "--no-bitfields",
                                     "--no-packed-struct", "--no-float", "--no-argc"};
// The wider programs keep bit-fields (all six builds read them alike) and
// packed structures (the chips align nothing, so the pragma changes nothing).
const char* const kWideFixedOptions[] = {"--no-longlong", "--no-math64", "--no-float", "--no-argc"};

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Where the operand that ends at or contains byte `at` of `line` begins: the
// first byte after the "(", "[", ",", "=", "{" or "return" that opens it.
size_t operand_start(const std::string& line, size_t at) {
    size_t c = std::min(at, line.size());
    int depth = 0;
    while (c > 0) {
        char ch = line[c - 1];
        if (depth == 0) {
            if (ch == '(' || ch == '[' || ch == ',' || ch == '=' || ch == '{') break;
            if (c >= 6 && line.compare(c - 6, 6, "return") == 0 && (c == 6 || !is_word_char(line[c - 7])) &&
                (c == line.size() || !is_word_char(line[c])))
                break;
        }
        if (ch == ')' || ch == ']') ++depth;
        if ((ch == '(' || ch == '[') && depth > 0) --depth;
        --c;
    }
    return c;
}

}  // namespace

std::vector<std::string> default_csmith_options() {
    // Small enough for the chips' 16 KB of code and 8 KB of RAM (HCS12X)
    // most of the time; a program that does not fit is skipped.
    return {"--max-funcs", "6", "--max-array-dim", "2", "--max-array-len-per-dim", "6", "--max-struct-fields", "6",
            "--max-union-fields", "4", "--max-block-depth", "4"};
}

std::vector<std::string> wide_csmith_options() {
    // Volatile, const and pointers to pointers are csmith's own defaults;
    // deeper pointers, larger blocks and more fields than the default run.
    // (Most of them still fit the chips' code and RAM.)
    return {"--max-funcs", "5", "--max-array-dim", "2", "--max-array-len-per-dim", "4", "--max-struct-fields", "6",
            "--max-union-fields", "4", "--max-block-depth", "3", "--max-block-size", "5",
            "--max-pointer-depth", "3"};
}

std::vector<std::string> csmith_command(const Config& config, uint32_t seed, const std::string& output) {
    std::vector<std::string> cmd = {"csmith", "--seed", std::to_string(seed)};
    if (config.wide)
        for (const char* o : kWideFixedOptions) cmd.push_back(o);
    else
        for (const char* o : kFixedOptions) cmd.push_back(o);
    // The reference stores bytes low first, the kit high first: a union read
    // through another member than the one written differs between them.
    if (config.reference) cmd.push_back("--no-unions");
    cmd.insert(cmd.end(), config.csmith_options.begin(), config.csmith_options.end());
    cmd.push_back("-o");
    cmd.push_back(output);
    return cmd;
}

std::vector<Diagnostic> parse_diagnostics(std::string_view text) {
    std::vector<Diagnostic> errors;
    static const std::regex error_line(R"(^[^:\n]*:(\d+):(\d+): error: (.*)$)");
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, error_line))
            errors.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3].str()});
    }
    return errors;
}

bool cast_mixed_pointers(std::string& source, const std::vector<Diagnostic>& errors) {
    std::vector<std::string> lines;
    {
        std::istringstream in(source);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::map<int, std::vector<size_t>> inserts;  // line -> byte offsets
    for (const Diagnostic& e : errors) {
        if (e.line < 1 || size_t(e.line) > lines.size() || e.column < 1) return false;
        const std::string& line = lines[size_t(e.line) - 1];
        size_t at = size_t(e.column) - 1;
        if (at >= line.size()) return false;
        bool compare = e.message.find("comparison of distinct pointer types") != std::string::npos;
        bool mixed = e.message.find("pointer targets in") != std::string::npos &&
                     e.message.find("differ in signedness") != std::string::npos;
        if (!compare && !mixed) return false;
        if (compare) {
            // The error points at the operator; only equality may take void *.
            if (line.compare(at, 2, "==") != 0 && line.compare(at, 2, "!=") != 0) return false;
            inserts[e.line].push_back(at + 2);
        } else if (line[at] == '=' && (at + 1 >= line.size() || line[at + 1] != '=')) {
            inserts[e.line].push_back(at + 1);  // an assignment: the operator again
        } else {
            inserts[e.line].push_back(operand_start(line, at));  // an argument, initialiser or return value
        }
    }
    for (auto& [number, offsets] : inserts) {
        std::string& line = lines[size_t(number) - 1];
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) line.insert(*it, " (void*)");
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    source = text;
    return true;
}

int widen_bit_fields(std::string& source) {
    static const std::regex field(R"(^(\s*(?:(?:const|volatile)\s+)*(?:signed|unsigned))((?:\s+int)?\s+\w*\s*:\s*(\d+)\s*;))");
    std::istringstream in(source);
    std::string text;
    int changed = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, field) && std::stoi(m[3].str()) > 16) {
            std::string int_word = m[2].str();
            line = m[1].str() + " long" + std::regex_replace(int_word, std::regex(R"(^\s+int\b)"), "") + m.suffix().str();
            ++changed;
        }
        text += line + "\n";
    }
    source = text;
    return changed;
}

int old_style_definitions(std::string& source) {
    // A definition is a line "static TYPE func_N(PARAMETERS)" with the next
    // line starting with "{".
    static const std::regex head(R"(^([A-Za-z][\w \t*]*\bfunc_\d+)\(([^()]*)\)\s*$)");
    static const std::regex parameter(R"(^\s*(.*[^\w])(p_\d+)\s*$)");
    static const std::regex byte_type(R"(\bu?int8_t\b)");
    std::vector<std::string> lines;
    {
        std::istringstream in(source);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::string text;
    int changed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        const std::string& line = lines[i];
        if (i + 1 < lines.size() && lines[i + 1].compare(0, 1, "{") == 0 && std::regex_match(line, m, head) &&
            m[2].str() != "void") {
            std::vector<std::string> names, declarations;
            bool eligible = true;
            std::istringstream list(m[2].str());
            for (std::string p; std::getline(list, p, ',');) {
                std::smatch pm;
                // A char parameter does not match its prototype once promoted.
                if (!std::regex_match(p, pm, parameter) ||
                    (pm[1].str().find('*') == std::string::npos && std::regex_search(p, byte_type))) {
                    eligible = false;
                    break;
                }
                names.push_back(pm[2].str());
                declarations.push_back(pm[1].str() + pm[2].str() + ";");
            }
            if (eligible && !names.empty()) {
                text += m[1].str() + "(";
                for (size_t n = 0; n < names.size(); ++n) text += (n ? ", " : "") + names[n];
                text += ")\n";
                for (const std::string& d : declarations) text += d + "\n";
                ++changed;
                continue;
            }
        }
        text += line + "\n";
    }
    source = text;
    return changed;
}

bool lines_fit_parser(std::string_view source) {
    for (size_t start = 0; start < source.size();) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        if (end - start + 1 > kLogicalLineWarn) return false;
        start = end + 1;
    }
    return true;
}

Generated generate_program(const Config& config, uint32_t seed, const std::string& path) {
    std::string cmd;
    for (const std::string& word : csmith_command(config, seed, path)) cmd += e2e::quote(word) + " ";
    std::string log = path + ".log";
    // csmith writes "platform.info" into its working directory: the program's.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (e2e::shell("cd " + e2e::quote(folder.empty() ? "." : folder) + " && timeout 60 " + cmd + "> " +
                   e2e::quote(log) + " 2>&1") != 0 ||
        !std::filesystem::exists(path))
        return {false, "csmith failed: " + e2e::read_file(log).substr(0, 200), ""};
    std::string generated = e2e::read_file(path);
    if (config.wide && widen_bit_fields(generated) && !write_text(path, generated))
        return {false, "cannot write " + path, ""};
    // A program beyond the compiler's documented bounds tells nothing.
    if (!lines_fit_parser(generated))
        return {false, "a line longer than the parser takes (" + std::to_string(kLogicalLineWarn) + " bytes)", ""};
    // The host compiler checks the program as C99 (its int is 32 bits, but
    // the constraints checked do not depend on that).
    std::string check = "gcc -fsyntax-only -std=c99 -pedantic-errors -fdiagnostics-column-unit=byte "
                        "-fno-diagnostics-show-caret -I" +
                        e2e::quote(config.include_dir) + " " + e2e::quote(path) + " > " + e2e::quote(log) + " 2>&1";
    for (int round = 0; round < 8; ++round) {
        if (e2e::shell(check) == 0) {
            std::filesystem::remove(log);
            // Every third program has its functions defined old-style (after
            // the host's check: with its 32-bit int, int16_t promotes); the
            // prototyped form is kept beside it to compare with.
            if (seed % 3 == 0) {
                const std::string prototyped = e2e::read_file(path);
                std::string source = prototyped;
                if (old_style_definitions(source)) {
                    std::string twin = path.substr(0, path.size() - 2) + "_prototyped.c";
                    if (!write_text(twin, prototyped) || !write_text(path, source))
                        return {false, "cannot write " + path, ""};
                    return {true, "", twin};
                }
            }
            return {true, "", ""};
        }
        std::vector<Diagnostic> errors = parse_diagnostics(e2e::read_file(log));
        std::string source = e2e::read_file(path);
        if (errors.empty() || !cast_mixed_pointers(source, errors)) {
            std::string first = errors.empty() ? e2e::read_file(log).substr(0, 200) : errors.front().message;
            return {false, "not valid C: " + first, ""};
        }
        if (!write_text(path, source)) return {false, "cannot write " + path, ""};
    }
    return {false, "not valid C: casts do not converge", ""};
}

}  // namespace difftest

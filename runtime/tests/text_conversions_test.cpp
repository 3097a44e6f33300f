// Formatted text and the conversions from text, in C programs on the
// simulated chips, against the host's C library: each test writes a
// program holding a table of cases, compiles it for the HCS12 and the
// HCS12X with the optimiser on and off, runs it on vsim and compares what
// it prints with what the host's snprintf, strtod, strtof, strtol,
// strtoul, sscanf and fscanf give for the same cases. The host's int is 32
// bits and its long 64: the tables keep int values within 16 bits, and
// the host reads and prints the target's longs as 32-bit ints.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/e2e_run.h"

namespace {

namespace fs = std::filesystem;

struct Config {
    int type;
    bool optimise;
};

class TextConversions : public ::testing::TestWithParam<Config> {
protected:
    void SetUp() override {
        if (!fs::is_regular_file(std::string(VT_BUILD_DIR) + "/lib/vrts12.lib"))
            GTEST_SKIP() << "run-time library not built";
    }

    // Compiles, links and runs `source` (with `input` as its serial input
    // and more driver options); its output, or a failure.
    std::string run(const std::string& name, const std::string& source, const std::string& input = "",
                    const std::vector<std::string>& options = {}) {
        const Config& c = GetParam();
        std::string dir = std::string(VT_BUILD_DIR) + "/text_conversions/" + name + "_t" + std::to_string(c.type) +
                          (c.optimise ? "_opt" : "_noopt");
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir + "/" + name + ".c") << source;
        e2e::BuildOptions build;
        build.type = c.type;
        build.optimise = c.optimise;
        build.driver_options = options;
        build.cycle_limit = 100000000;
        if (!input.empty()) {
            build.input = dir + "/" + name + ".in";
            std::ofstream(build.input, std::ios::binary) << input;
        }
        e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
        e2e::RunResult r = e2e::compile_link_run(kit, dir + "/" + name + ".c", dir, build);
        EXPECT_EQ(r.failed_stage, "") << r.log;
        if (!r.failed_stage.empty()) return "";
        EXPECT_EQ(r.status, 0) << r.log;
        return r.out;
    }
};

// A C string literal of `s`.
std::string c_text(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += char(ch);
        } else if (ch < 32 || ch > 126) {
            char b[8];
            std::snprintf(b, sizeof b, "\\%03o", ch);
            out += b;
        } else {
            out += char(ch);
        }
    }
    return out + "\"";
}

std::string format_host(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_host(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string(buffer, size_t(std::max(n, 0)));
}

// The bytes of a value as the programs print them, high first.
std::string hex_bytes(uint64_t bits, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += format_host("%02x", unsigned(bits >> (8 * i)) & 0xFF);
    return s;
}

// The program's part that prints the bytes of a value, high first.
const char* kPrintBytes =
    "static void bytes(const void *p, int n)\n{\n    const unsigned char *b = p;\n"
    "    while (n-- > 0) printf(\"%02x\", *b++);\n}\n";

// ---- sprintf and printf ------------------------------------------------

// An argument of a formatted call: i int, u unsigned, l long, L unsigned
// long, c char, s string, d double.
struct Arg {
    char kind;
    double value;
    const char* text = "";
};

// What the host writes for `format` with the target's arguments: each
// conversion is formatted by itself, a long as a 32-bit int (l, j, z, t
// and L dropped: the argument is passed at the target's width).
std::string host_printf(const std::string& format, const std::vector<Arg>& args) {
    std::string out;
    size_t next = 0, i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        size_t j = i + 1;
        std::vector<int> stars;
        std::string spec = "%";
        while (j < format.size() && std::strchr("-+ #0123456789.*hljztL", format[j])) {
            if (format[j] == '*') stars.push_back(int(args[next++].value));
            if (!std::strchr("ljztL", format[j])) spec += format[j];
            ++j;
        }
        char conv = format[j];
        spec += conv;
        i = j + 1;
        if (conv == '%') {
            out += '%';
            continue;
        }
        const Arg& a = args[next++];
        auto one = [&](auto v) {
            if (stars.size() == 2) return format_host(spec.c_str(), stars[0], stars[1], v);
            if (stars.size() == 1) return format_host(spec.c_str(), stars[0], v);
            return format_host(spec.c_str(), v);
        };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        switch (a.kind) {
        case 'i': out += one(int(int16_t(a.value))); break;
        case 'u': out += one(unsigned(uint16_t(a.value))); break;
        case 'l': out += one(int32_t(a.value)); break;
        case 'L': out += one(uint32_t(a.value)); break;
        case 'c': out += one(int(a.value)); break;
        case 's': out += one(a.text); break;
        default: out += one(a.value); break;
        }
#pragma GCC diagnostic pop
    }
    return out;
}

// A C expression of the double `v` (a floating constant, or a division by
// the program's volatile zero for infinities and NaNs).
std::string c_double(double v) {
    if (std::isnan(v)) return std::signbit(v) ? "(-(zero / zero))" : "(zero / zero)";
    if (std::isinf(v)) return v > 0 ? "(1.0 / zero)" : "(-1.0 / zero)";
    std::string s = format_host("%.17g", v);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string c_args(const std::vector<Arg>& args) {
    std::string s;
    for (const Arg& a : args) {
        s += ", ";
        switch (a.kind) {
        case 'i': s += format_host("%d", int(a.value)); break;
        case 'u': s += format_host("%uu", unsigned(a.value)); break;
        case 'l': s += format_host("%.0fL", a.value); break;
        case 'L': s += format_host("%.0fUL", a.value); break;
        case 'c': s += format_host("%d", int(a.value)); break;
        case 's': s += c_text(a.text); break;
        default: s += c_double(a.value); break;
        }
    }
    return s;
}

// sprintf writes what printf writes (the same engine, two sinks), and
// both write what the host writes; each returns the number of characters.
TEST_P(TextConversions, SprintfAndPrintfWriteWhatTheHostWrites) {
    struct Case {
        const char* format;
        std::vector<Arg> args;
    } cases[] = {
        {"%d %i %d %d %d", {{'i', 0}, {'i', 1}, {'i', -1}, {'i', 32767}, {'i', -32768}}},
        {"[%5d][%-5d][%05d][%+d][% d][%.3d][%8.3d][%.0d]", {{'i', 42}, {'i', 42}, {'i', -42}, {'i', 5}, {'i', 5}, {'i', 7}, {'i', -7}, {'i', 0}}},
        {"%u %x %X %#x %#o %o %#x", {{'u', 65535}, {'u', 0xbeef}, {'u', 0xbeef}, {'u', 255}, {'u', 8}, {'u', 0}, {'u', 0}}},
        {"%ld %lu %lx %08lX %li %lo", {{'l', -100000}, {'L', 4000000000.0}, {'L', 0xdeadbeef}, {'L', 0xbeef}, {'l', 2147483647}, {'L', 511}}},
        {"%ld|%+ld|% 12ld|%-12ld|", {{'l', -2147483648.0}, {'l', 0}, {'l', 123456789}, {'l', -1}}},
        {"[%c][%3c][%-3c][%s][%.2s][%7s][%-7s][%.0s]", {{'c', 'A'}, {'c', 'B'}, {'c', 'C'}, {'s', 0, "hello"}, {'s', 0, "hello"}, {'s', 0, "hi"}, {'s', 0, "hi"}, {'s', 0, "gone"}}},
        {"[%*d][%-*d][%.*d][%*.*d]%%", {{'i', 6}, {'i', 42}, {'i', 6}, {'i', 42}, {'i', 4}, {'i', 42}, {'i', 7}, {'i', 3}, {'i', -5}}},
        {"[%hd][%hu][%hx][%#5o][%#08x][%-+6d][% 05d]", {{'i', -3}, {'u', 65533}, {'u', 0xabc}, {'u', 9}, {'u', 0x1f}, {'i', 3}, {'i', -4}}},
        {"[%hhd][%hhd][%hhu][%hhx][%#hhX][%-4hhi][%zu][%td][%jd][%ju][%Lf]", {{'i', -1}, {'i', 200}, {'u', 456}, {'i', -1}, {'u', 0x1ab}, {'i', 300}, {'u', 65535}, {'i', -5}, {'l', -100000}, {'L', 4000000000.0}, {'d', 2.5}}},
        {"%f %.2f %.0f %.1f %10.3f %-10.2f|", {{'d', 3.14159}, {'d', 2.675}, {'d', 2.5}, {'d', 0.05}, {'d', -2.5}, {'d', 9.99}}},
        {"%e %.3e %E %.0e %12.4e", {{'d', 12345.678}, {'d', 9.9996}, {'d', -1.5e200}, {'d', 5e-5}, {'d', -0.000123}}},
        {"%g %g %g %G %g %#g %.3g", {{'d', 0.0001234}, {'d', 123456789.0}, {'d', 100000.0}, {'d', 2.5e-7}, {'d', 0.0}, {'d', 1.0}, {'d', 12.25}}},
        {"[%08.3f][% f][%+.1e][%#.0f]", {{'d', -3.14159}, {'d', 1.0}, {'d', 99.95}, {'d', 3.0}}},
        {"%f %F %e %g", {{'d', HUGE_VAL}, {'d', -HUGE_VAL}, {'d', NAN}, {'d', -HUGE_VAL}}},
        {"[%+f][% e][%+08.2F][%-6G][% g][%f][%+.1e]", {{'d', NAN}, {'d', NAN}, {'d', NAN}, {'d', NAN}, {'d', -NAN}, {'d', -NAN}, {'d', -NAN}}},
        {"%.15g %.17g %.3f %g", {{'d', 0.1}, {'d', 1.0 / 3.0}, {'d', 123456789012.345}, {'d', 1e300}}},
        {"abc%dxyz %s-%c-%lx %%", {{'i', 5}, {'s', 0, ""}, {'c', 'y'}, {'L', 0x12345678}}},
        {"plain text, no conversion", {}},
        {"", {}},
    };
    std::string source = "#include <stdio.h>\n\nstatic char buf[200];\nstatic volatile double zero;\n\n"
                         "int main(void)\n{\n    int n, m;\n";
    std::string want;
    for (const Case& c : cases) {
        std::string args = c_args(c.args), fmt = c_text(c.format);
        source += "    n = sprintf(buf, " + fmt + args + ");\n    m = printf(" + fmt + args +
                  ");\n    printf(\"|%d|%d|%s\\n\", n, m, buf);\n";
        std::string text = host_printf(c.format, c.args);
        want += text + "|" + std::to_string(text.size()) + "|" + std::to_string(text.size()) + "|" + text + "\n";
    }
    source += "    return 0;\n}\n";
    EXPECT_EQ(run("sprintf", source), want);
}

// Under -f a double is a single: printf and sprintf of that build take
// the single the caller passes (they read eight bytes before).
TEST_P(TextConversions, SprintfOfSinglesUnderF) {
    const double values[] = {1.5, 3.14159, 2.5e-7, -0.25, 0.1, 1e18, 16777217.0, 1.17549435e-38};
    const char* formats[] = {"%g", "%.3f", "%e", "%.9g", "%10.2E"};
    std::string source = "#include <stdio.h>\n\nstatic char buf[80];\n\nint main(void)\n{\n    int n;\n";
    std::string want;
    for (double v : values)
        for (const char* f : formats) {
            std::string fmt = std::string("[") + f + "]";
            source += "    n = sprintf(buf, " + c_text(fmt) + ", " + c_double(v) +
                      ");\n    printf(\"%s%d\\n\", buf, n);\n";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::string text = format_host(fmt.c_str(), double(float(v)));
#pragma GCC diagnostic pop
            want += text + std::to_string(text.size()) + "\n";
        }
    source += "    return 0;\n}\n";
    EXPECT_EQ(run("sprintf_single", source, "", {"-p-f"}), want);
}

// ---- strtod ------------------------------------------------------------

// Decimal texts near the middle between two neighbours of the format (the
// hard cases of rounding), written with 17 to 40 significant digits, some
// nudged by a digit further out; `single` for floats.
std::vector<std::string> near_ties(size_t count, bool single, uint32_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<std::string> texts;
    while (texts.size() < count) {
        long double middle;
        if (single) {
            uint32_t bits = uint32_t(gen()) & 0x7F7FFFFF;
            float x, next;
            std::memcpy(&x, &bits, 4);
            next = std::nextafter(x, HUGE_VALF);
            middle = ((long double)x + next) / 2;
        } else {
            uint64_t bits = gen() & 0x7FEFFFFFFFFFFFFFULL;
            double x, next;
            std::memcpy(&x, &bits, 8);
            next = std::nextafter(x, HUGE_VAL);
            middle = ((long double)x + next) / 2;  // exact: 54 bits
        }
        static const int digits[] = {17, 18, 19, 20, 25, 40};
        std::string text = format_host("%.*Le", digits[gen() % 6] - 1, middle);
        switch (gen() % 3) {
        case 1: text.insert(text.find('e'), "0001"); break;
        case 2: text.insert(text.find('e'), "999"); break;
        }
        texts.push_back(text);
    }
    return texts;
}

const std::vector<std::string> kDecimalTexts = {
    "0", "-0", "1", "-1", "0.1", "3.14159", "  \t\n-12.5e-3x", ".5", "5.", "-.e1", "1e", "1e+", "1e-x",
    "123456789012345678901234567890", "0.000000000000000000000000000001", "3.14159265358979323846264338327950288",
    "000000000000000000000000000000000000001.5", "1.5000000000000000000000000000000000000000000000000001",
    "1e23", "8.533e+68", "4.1006e-184", "9.998e+307", "9.9538452227e-280", "6.47660115e-260", "7.4e+47",
    "5.92e+48", "7.038531e-26", "62.5364939768271845828", "8.10109172351e-10", "3.518437208883201171875e13",
    "9007199254740993", "9007199254740993.0000000000000000001", "9007199254740992.9999999999999999999",
    "1.00000000000000011102230246251565404236316680908203125",
    "1.00000000000000011102230246251565404236316680908203124",
    "1.00000000000000011102230246251565404236316680908203126",
    "2.2250738585072011e-308", "2.2250738585072012e-308", "2.2250738585072014e-308", "4.9e-324",
    "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-324", "1e-400", "1.7976931348623157e308",
    "1.7976931348623158e308", "1.7976931348623159e308", "1e309", "-1e99999", "1e-99999", "inf", "-Infinity",
    "INFINITE", "nan", "-NaN", "nan()", "nan(x1_2)z", "nan(", "in", "x", "", "   ", "+", "0x1p3", "1.5E+3",
    "16777217", "3.4028235e38", "3.4028236e38", "1.17549435e-38", "1.4e-45", "7.006492321624085354618647916449580656401e-46",
    "7.006492321624085354618647916449580656402e-46", "0.333333333333333333333", "1.00000005960464477539062500",
    "1.00000005960464477539062501", "0x1.8p1", "-0X.8P-1", "0x", "0xg", "0x1p", "0x1p+", "0x1.fffffffffffff8p1023",
    "0x1.00000000000008p0", "0x1.00000000000008000001p0", "0x1.00000100p0", "0x1.000001000000000001p0", "0x1p-1074",
    "0x1p-1075", "0x1.0000000000001p-1075", "0x1p-149", "0x1p-150", "0x123456789abcdef0123p0", "0x0.0000000000001p-1022",
    "0x1p99999", "0x00000000000000000000000001.0p0",
};

std::string strtod_program(const std::vector<std::string>& texts) {
    std::string source = "#include <stdio.h>\n#include <stdlib.h>\n\nstatic const char *text[] = {\n";
    for (const std::string& t : texts) source += "    " + c_text(t) + ",\n";
    source += "};\n\n";
    source += kPrintBytes;
    source += "\nint main(void)\n{\n    unsigned i;\n    char *end;\n    double d;\n"
              "    for (i = 0; i < sizeof text / sizeof text[0]; ++i) {\n"
              "        d = strtod(text[i], &end);\n        bytes(&d, sizeof d);\n"
              "        printf(\" %d\", (int)(end - text[i]));\n"
              "        d = atof(text[i]);\n        putchar(' ');\n        bytes(&d, sizeof d);\n"
              "        putchar('\\n');\n    }\n    return 0;\n}\n";
    return source;
}

// What strtod_program prints by the host's strtod (strtof for singles):
// the bytes of each value, the end, the bytes of atof's; NaNs as the
// target's quiet NaN (the host keeps a payload).
std::string strtod_expected(const std::vector<std::string>& texts, bool single) {
    std::string want;
    for (const std::string& t : texts) {
        char* end;
        std::string bits;
        if (single) {
            float f = std::strtof(t.c_str(), &end);
            bits = hex_bytes(std::bit_cast<uint32_t>(std::isnan(f) ? NAN : f), 4);
        } else {
            double d = std::strtod(t.c_str(), &end);
            bits = hex_bytes(std::bit_cast<uint64_t>(std::isnan(d) ? double(NAN) : d), 8);
        }
        want += bits + " " + std::to_string(end - t.c_str()) + " " + bits + "\n";
    }
    return want;
}

// strtod and atof give the correctly rounded double, and strtod the end
// of the number.
TEST_P(TextConversions, StrtodRoundsAsTheHostDoes) {
    std::vector<std::string> texts = kDecimalTexts;
    for (const std::string& t : near_ties(120, false, 71)) texts.push_back(t);
    EXPECT_EQ(run("strtod", strtod_program(texts)), strtod_expected(texts, false));
}

// Under -f, strtod and atof round once, to the nearest single.
TEST_P(TextConversions, StrtodRoundsToSinglesUnderF) {
    std::vector<std::string> texts = kDecimalTexts;
    for (const std::string& t : near_ties(80, true, 72)) texts.push_back(t);
    EXPECT_EQ(run("strtod_single", strtod_program(texts), "", {"-p-f"}), strtod_expected(texts, true));
}

// ---- strtol and strtoul ------------------------------------------------

// strtol and strtoul for a 32-bit long: values, their limits on overflow,
// and the end of the digits, from the host's 64-bit functions.
TEST_P(TextConversions, StrtolAndStrtoulAsTheHostWithLongsOf32Bits) {
    struct Case {
        const char* text;
        int base;
    } cases[] = {
        {"0", 10}, {"  -123abc", 10}, {"+77", 10}, {"\t\n 42", 0}, {"0x1fZ", 0}, {"0X1F", 16}, {"0x", 16},
        {"0x", 0}, {"0xg", 16}, {"0777", 0}, {"099", 0}, {"0", 0}, {"-0x80000000", 16}, {"2147483647", 10},
        {"2147483648", 10}, {"-2147483648", 10}, {"-2147483649", 10}, {"4294967295", 10}, {"4294967296", 10},
        {"-4294967295", 10}, {"-4294967296", 10}, {"99999999999999999999999", 10}, {"-1", 10}, {"-1", 16},
        {"zz", 36}, {"ZZZZZZ", 36}, {"1z", 35}, {"101101", 2}, {"102", 2}, {"11111111111111111111111111111111", 2},
        {"777", 8}, {"8", 8}, {"  +", 10}, {"-", 10}, {"", 10}, {"x12", 10}, {"12", 1}, {"12", 37}, {"12", -1},
        {"00000000000000000000000000000000000000012", 10}, {"0x0000000000000000000000000000000000000ff", 16},
    };
    std::string source = "#include <stdio.h>\n#include <stdlib.h>\n\nstatic const char *text[] = {\n";
    for (const Case& c : cases) source += "    " + c_text(c.text) + ",\n";
    source += "};\nstatic const int base[] = {\n";
    for (const Case& c : cases) source += "    " + std::to_string(c.base) + ",\n";
    source += "};\n\nint main(void)\n{\n    unsigned i;\n    char *e1, *e2;\n    long l;\n    unsigned long u;\n"
              "    for (i = 0; i < sizeof base / sizeof base[0]; ++i) {\n"
              "        e1 = e2 = 0;\n        l = strtol(text[i], &e1, base[i]);\n"
              "        u = strtoul(text[i], &e2, base[i]);\n"
              "        printf(\"%ld %d %lu %d\\n\", l, (int)(e1 - text[i]), u, (int)(e2 - text[i]));\n"
              "    }\n    printf(\"%ld %ld\\n\", atol(\" -123456789x\"), atol(\"99999999999\"));\n    return 0;\n}\n";
    std::string want;
    for (const Case& c : cases) {
        char* e1 = nullptr;
        errno = 0;
        long long l = std::strtoll(c.text, &e1, c.base);
        l = std::min<long long>(std::max<long long>(l, INT32_MIN), INT32_MAX);
        if (c.base < 0 || c.base == 1 || c.base > 36) e1 = const_cast<char*>(c.text);
        // strtoul: the magnitude's own limit, then the minus sign
        char* e2 = nullptr;
        errno = 0;
        unsigned long long m = std::strtoull(c.text, &e2, c.base);
        bool overflow = errno == ERANGE;
        const char* p = c.text;
        while (*p == ' ' || (*p >= 9 && *p <= 13)) ++p;
        bool minus = *p == '-';
        if (minus) m = 0 - m;
        uint32_t u = overflow || m > UINT32_MAX ? UINT32_MAX : minus ? uint32_t(0 - uint32_t(m)) : uint32_t(m);
        if (c.base < 0 || c.base == 1 || c.base > 36) e2 = const_cast<char*>(c.text);
        want += format_host("%lld %d %u %d\n", l, int(e1 - c.text), u, int(e2 - c.text));
    }
    want += "-123456789 2147483647\n";
    EXPECT_EQ(run("strtol", source), want);
}

// ---- sscanf and scanf --------------------------------------------------

// A scanf call: the format and the kinds of its pointers (%n included):
// i int (16 bits; the host's 32), u unsigned int, h short, b char (hh),
// l long (the host's int32), L unsigned long, s a character array, f
// float, F double.
struct ScanCall {
    const char* format;
    const char* kinds;
};

// The host's format: l and j dropped before an integer conversion (the
// host's int is the target's long, and its intmax_t wider), and z and t
// (the target's size_t and ptrdiff_t are its int).
std::string host_scan_format(const std::string& format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (std::strchr("ljzt", format[i]) && i + 1 < format.size() && std::strchr("diouxXn", format[i + 1])) continue;
        out += format[i];
    }
    return out;
}

// Storage for the pointers of one call on the host, printed as the
// program prints them.
struct HostTargets {
    struct Slot {
        char kind;
        union {
            int32_t i;
            int16_t h;
            signed char b;
            float f;
            double d;
        } v;
        char s[32];
    };
    std::vector<Slot> slots;
    explicit HostTargets(const char* kinds) {
        for (const char* k = kinds; *k; ++k) {
            Slot s{};
            s.kind = *k;
            s.v.d = 0;
            s.v.i = -99;
            if (*k == 'h') s.v.h = -99;
            if (*k == 'b') s.v.b = -99;
            if (*k == 'f') s.v.f = -99;
            if (*k == 'F') s.v.d = -99;
            std::memset(s.s, '#', 8);
            s.s[8] = 0;
            slots.push_back(s);
        }
        slots.resize(8);
    }
    void* at(size_t i) { return slots[i].kind == 's' ? static_cast<void*>(slots[i].s) : static_cast<void*>(&slots[i].v); }
    std::string text(size_t count) const {
        std::string s;
        for (size_t i = 0; i < count; ++i) {
            const Slot& t = slots[i];
            switch (t.kind) {
            case 'i': s += format_host(" %d", int(int16_t(t.v.i))); break;
            case 'u': s += format_host(" %u", unsigned(uint16_t(t.v.i))); break;
            case 'h': s += format_host(" %d", t.v.h); break;
            case 'b': s += format_host(" %d", t.v.b); break;
            case 'l': s += format_host(" %d", t.v.i); break;
            case 'L': s += format_host(" %u", uint32_t(t.v.i)); break;
            case 's': s += std::string(" [") + t.s + "]"; break;
            case 'f': s += " " + hex_bytes(std::bit_cast<uint32_t>(t.v.f), 4); break;
            default: s += " " + hex_bytes(std::bit_cast<uint64_t>(t.v.d), 8); break;
            }
        }
        return s;
    }
};

// The program's declarations and printing of the pointers of one call.
std::string target_decls(const char* kinds, int call) {
    std::string d;
    const char* types[] = {"int", "unsigned", "short", "signed char", "long", "unsigned long", "float", "double"};
    const char* letters = "iuhblLfF";
    for (int i = 0; kinds[i]; ++i) {
        std::string name = "t" + std::to_string(call) + "_" + std::to_string(i);
        if (kinds[i] == 's')
            d += "    static char " + name + "[32] = \"########\";\n";
        else
            d += std::string("    static ") + types[std::strchr(letters, kinds[i]) - letters] + " " + name + " = -99;\n";
    }
    return d;
}
std::string target_args(const char* kinds, int call) {
    std::string a;
    for (int i = 0; kinds[i]; ++i) a += std::string(", ") + (kinds[i] == 's' ? "" : "&") + "t" + std::to_string(call) + "_" + std::to_string(i);
    return a;
}
std::string target_prints(const char* kinds, int call) {
    std::string p;
    for (int i = 0; kinds[i]; ++i) {
        std::string name = "t" + std::to_string(call) + "_" + std::to_string(i);
        switch (kinds[i]) {
        case 'i': case 'h': case 'b': p += "    printf(\" %d\", " + name + ");\n"; break;
        case 'u': p += "    printf(\" %u\", " + name + ");\n"; break;
        case 'l': p += "    printf(\" %ld\", " + name + ");\n"; break;
        case 'L': p += "    printf(\" %lu\", " + name + ");\n"; break;
        case 's': p += "    printf(\" [%s]\", " + name + ");\n"; break;
        default: p += "    putchar(' ');\n    bytes(&" + name + ", sizeof " + name + ");\n"; break;
        }
    }
    return p;
}

// sscanf against the host's: the count (or EOF), every field, %n.
TEST_P(TextConversions, SscanfReadsAsTheHostDoes) {
    struct Case {
        const char* input;
        ScanCall call;
    } cases[] = {
        {"  42 -17", {"%d%d%n", "iii"}},
        {"0x1F 017 99 -0", {"%i %i %i %i%n", "iiiii"}},
        {"65535 177777 ffFF 0XfF", {"%u %o %x %X%n", "uuuuu"}},
        {"-2147483648 4294967295 7fffffff", {"%ld %lu %lx%n", "lLLi"}},
        {"-300 200 -70000", {"%hd %hhd %ld%n", "hbli"}},
        {"65535 -5 -100000 4000000000", {"%zu %td %jd %ju%n", "uilLi"}},
        {"12abc", {"%d%s%n", "isi"}},
        {"hello world", {"%3s%n%s%n", "sisi"}},
        {"abc]def", {"%[a-c]%n", "si"}},
        {"xyz123", {"%[^0-9]%d%n", "sii"}},
        {"]]x-y", {"%[]]%[^-]%[-]%n", "sssi"}},
        {"ab", {"%5c%n", "si"}},
        {"abcdef", {"%3c%2c%n", "ssi"}},
        {"  x", {" %c%n", "si"}},
        {"  x", {"%c%n", "si"}},
        {"3.25 -1e3 x", {"%f %lf%n", "fFi"}},
        {"0.1 1e-40 .5e+2 1.e1", {"%f%f%lf%lf%n", "ffFFi"}},
        {"1e+x", {"%f%n", "fi"}},
        {"-.x", {"%f%n", "fi"}},
        {"infx nan INFINITY", {"%f%n%lf%e%n", "fiFfi"}},
        {"infinite", {"%lf%n%s%n", "Fisi"}},
        {"-INFIN", {"%f%n", "fi"}},
        {"infinity", {"%4lf%n", "Fi"}},
        {"5 infinx", {"%d%f%n%s", "ifis"}},
        {"0x1.8p3 -0X.8 0x1p-2z", {"%f %lf %a%n", "fFfi"}},
        {"0x", {"%lf%n", "Fi"}},
        {"-0xg", {"%f%n", "fi"}},
        {"0x 5", {"%lf%n", "Fi"}},
        {"12345", {"%3d%d%n", "iii"}},
        {"7 8 9", {"%*d %d%*d%n", "ii"}},
        {"key=value;-7", {"%[^=]=%[^;];%d%n", "ssii"}},
        {"a1,b2", {"%c%d,%c%d%n", "sisii"}},
        {"-12", {"%u%n", "ui"}},
        {"0xz", {"%x%n", "ui"}},
        {"0x", {"%i%n", "ii"}},
        {"08", {"%i%n%d%n", "iiii"}},
        {"1234 5", {"%2hhd%hd%n", "bhi"}},
        {"5%", {"%d%%%n", "ii"}},
        {"5 %", {"%d%%%n", "ii"}},
        {"", {"%d", "i"}},
        {"   ", {"%d", "i"}},
        {"", {"  ", ""}},
        {"", {"%n", "i"}},
        {"x", {"%d", "i"}},
        {"-", {"%d", "i"}},
        {"+ 1", {"%d", "i"}},
        {"5", {"%d%d", "ii"}},
        {"", {"abc", ""}},
        {"abd", {"abc%n", "i"}},
        {"ab c", {"a b %c%n", "si"}},
        {"12 34", {"%d x %d", "ii"}},
        {"", {"%s", "s"}},
        {"123", {"%p%n", "ii"}},
    };
    std::string source = "#include <stdio.h>\n\n";
    source += kPrintBytes;
    source += "\nint main(void)\n{\n    int r;\n";
    std::string want;
    int n = 0;
    for (const Case& c : cases) {
        source += "    {\n" + target_decls(c.call.kinds, n) + "    r = sscanf(" + c_text(c.input) + ", " +
                  c_text(c.call.format) + target_args(c.call.kinds, n) + ");\n    printf(\"%d\", r);\n" +
                  target_prints(c.call.kinds, n) + "    putchar('\\n');\n    }\n";
        HostTargets t(c.call.kinds);
        std::string format = host_scan_format(c.call.format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        int r = std::sscanf(c.input, format.c_str(), t.at(0), t.at(1), t.at(2), t.at(3), t.at(4), t.at(5), t.at(6),
                            t.at(7));
#pragma GCC diagnostic pop
        want += std::to_string(r) + t.text(std::strlen(c.call.kinds)) + "\n";
        ++n;
    }
    source += "    return 0;\n}\n";
    EXPECT_EQ(run("sscanf", source), want);
}

// scanf and getchar read the program's serial input (vsim's standard
// input): each call takes what the host's fscanf takes from the same
// text, one character is given back after a field, and at the end of the
// input scanf returns EOF and getchar EOF.
TEST_P(TextConversions, ScanfReadsTheSerialInputAsTheHostReadsAStream) {
    const char* input = "  12 ff -70000\nword 2.5e3 x\n  abc--==123456 !-1.5e-3tail\n3";
    const ScanCall calls[] = {
        {"%d %x %ld%n", "iuli"}, {"%15s %lf", "sF"}, {" %c%n", "si"}, {" %[a-z]%*[^0-9]%3d%d", "sii"},
        {"%d", "i"}, {"!%f%n", "fi"}, {"%4s", "s"}, {"%d%n", "ii"}, {"%d", "i"}, {" x", ""},
    };
    std::string source = "#include <stdio.h>\n\n";
    source += kPrintBytes;
    source += "\nint main(void)\n{\n    int r, c, n = 0;\n";
    std::string want;
    FILE* stream = fmemopen(const_cast<char*>(input), std::strlen(input), "r");
    ASSERT_NE(stream, nullptr);
    int k = 0;
    for (const ScanCall& c : calls) {
        source += "    {\n" + target_decls(c.kinds, k) + "    r = scanf(" + c_text(c.format) + target_args(c.kinds, k) +
                  ");\n    printf(\"%d\", r);\n" + target_prints(c.kinds, k) + "    putchar('\\n');\n    }\n";
        HostTargets t(c.kinds);
        std::string format = host_scan_format(c.format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        int r = std::fscanf(stream, format.c_str(), t.at(0), t.at(1), t.at(2), t.at(3), t.at(4), t.at(5), t.at(6), t.at(7));
#pragma GCC diagnostic pop
        want += std::to_string(r) + t.text(std::strlen(c.kinds)) + "\n";
        ++k;
    }
    std::fclose(stream);
    source += "    while ((c = getchar()) != EOF)\n        ++n;\n    printf(\"%d %d\\n\", n, getchar());\n"
              "    return 0;\n}\n";
    want += "0 -1\n";
    EXPECT_EQ(run("scanf", source, input), want);
}

std::string config_name(const ::testing::TestParamInfo<Config>& info) {
    return std::string(info.param.type == 2 ? "HCS12" : "HCS12X") + (info.param.optimise ? "_optimised" : "_plain");
}

INSTANTIATE_TEST_SUITE_P(Chips, TextConversions,
                         ::testing::Values(Config{2, true}, Config{2, false}, Config{3, true}, Config{3, false}),
                         config_name);

}  // namespace

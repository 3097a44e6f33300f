// The math functions of <math.h> on the simulated chips against the host's C
// library. One C program per run calls every function on a table of special
// values and on pseudo-random arguments of every magnitude in the function's
// domain (drawn on the chip with a xorshift generator the host repeats), and
// writes each result's bytes to SCI0. Exact functions must match bit for bit,
// the others within one unit in the last place (a zero, an infinity or a NaN
// exactly, the sign of a zero included). Every run: both chips, optimiser on
// and off, double and single precision (-f, where double is a float and the
// header names the single functions). The expected results are the host's
// long double results rounded to double (to float for single precision;
// the exact functions' from double).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/e2e_run.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Random arguments: sign (when negative ones are allowed), exponent in
// [emin, emax], random mantissa bits.
struct Domain {
    // Both ends are included, and the mantissa adds up to almost a factor of two: {-30, -1} gives
    // magnitudes from 2^-30 to just below 1, which keeps asin and acos within their domain.
    int emin, emax;
    bool negative;
};

// The kind fixes how arguments are fetched and what one call writes: one real, and after it a
// two-byte exponent for kFrexp or a second real for kModf. The generator and the reading loop must
// agree on this.
enum class Kind { kUnary, kBinary, kFrexp, kLdexp, kModf };

// One row drives both sides: program_source turns it into C for the chip, and the test uses it to
// compute the expected results.
struct MathCase {
    const char* name;
    Kind kind;
    bool exact;
    Domain a, b;  // b: the second argument (for ldexp, the int's range is fixed)
    std::vector<double> specials;  // arguments (pairs for two-argument functions)
    // Exact functions narrow the argument to double first, so the host's double function gives the
    // result; the others compute in long double and are rounded by the test.
    std::function<long double(long double, long double)> host;  // exact ones in double
};

// The order of the rows is the order of the results in the output and of the random draws. Both
// the generated program and the test walk this table, so a new row needs no other change unless it
// needs a new Kind. Two-argument rows list their specials in pairs: for ldexp, 1.5, 3 means
// ldexp(1.5, 3).
const MathCase kCases[] = {
    {"sqrt", Kind::kUnary, true, {-1022, 1023, false}, {},
     {0.0, -0.0, 1, 2, 4, 0.25, -1, kInf, -kInf, kNaN, 5e-324, 1e-310, 1.7976931348623157e308, 3},
     [](long double x, long double) { return std::sqrt(double(x)); }},
    {"fabs", Kind::kUnary, true, {-1022, 1023, true}, {},
     {0.0, -0.0, -1, 5e-324, -kInf, kNaN}, [](long double x, long double) { return std::fabs(double(x)); }},
    {"floor", Kind::kUnary, true, {-5, 60, true}, {},
     {0.0, -0.0, 0.5, -0.5, 1, -1, 2.5, -2.5, 4503599627370495.5, -4503599627370495.5, 1e300, -kInf, kNaN,
      5e-324, -5e-324, 8388607.5, -8388608.5},
     [](long double x, long double) { return std::floor(double(x)); }},
    {"ceil", Kind::kUnary, true, {-5, 60, true}, {},
     {0.0, -0.0, 0.5, -0.5, 1, -1, 2.5, -2.5, 4503599627370495.5, -4503599627370495.5, 1e300, -kInf, kNaN,
      5e-324, -5e-324, 8388607.5, -8388608.5},
     [](long double x, long double) { return std::ceil(double(x)); }},
    {"modf", Kind::kModf, true, {-5, 60, true}, {},
     {0.0, -0.0, 1.5, -3.25, 1e300, -kInf, kNaN, 5e-324, 4503599627370497.0, 123.456, -0.75},
     [](long double x, long double) {
         // Only the fraction is returned here; the test calls std::modf again for the integral
         // part.
         double ip;
         return std::modf(double(x), &ip);
     }},
    {"frexp", Kind::kFrexp, true, {-1022, 1023, true}, {},
     {0.0, -0.0, 1, -3, 0.5, 1e-310, 5e-324, 1.7976931348623157e308, kInf, kNaN},
     [](long double x, long double) {
         // The exponent is dropped here; the test obtains it by a second std::frexp.
         int e;
         return std::frexp(double(x), &e);
     }},
    {"ldexp", Kind::kLdexp, true, {-20, 20, true}, {},
     {1.5, 3, -3, -2000, 1, -1074, 1, -1075, 1.5, -1074, 1, 1023, 1, 1024, 0.75, -1073, 1e-310, 200, kInf, 3,
      -0.0, 5, kNaN, 1, 1.0000000000000002, -1075},
     [](long double x, long double n) { return std::ldexp(double(x), int(n)); }},
    {"fmod", Kind::kBinary, true, {-10, 40, true}, {-10, 20, true},
     {5, 3, -5, 3, 5, -3, 1e300, 3, 1e300, 1e-300, 3, kInf, kInf, 3, 0.0, 1, -0.0, 2, 1, 0.0, 5.5, 1.25,
      1e-310, 3e-311, kNaN, 1, 1, kNaN, 6, 3, -6, 3},
     [](long double x, long double y) { return std::fmod(double(x), double(y)); }},
    {"exp", Kind::kUnary, false, {-10, 9, true}, {},
     {0.0, -0.0, 1, -1, 709.78, 709.79, 710, -708.4, -745.1, -745.2, -746, 1e-20, -1e-20, kInf, -kInf, kNaN,
      88.7, -103.9},
     [](long double x, long double) { return std::exp(x); }},
    {"log", Kind::kUnary, false, {-1022, 1023, false}, {},
     {1, 2, 0.5, 10, 0.0, -0.0, -1, kInf, kNaN, 5e-324, 0.999, 1.001, 1.0000000001, 0.9999999999, 1.0078125,
      0.99609375},
     [](long double x, long double) { return std::log(x); }},
    {"log10", Kind::kUnary, false, {-1022, 1023, false}, {},
     {1, 10, 100, 1000, 1e22, 1e-5, 0.0, -1, kInf, kNaN, 5e-324, 2},
     [](long double x, long double) { return std::log10(x); }},
    {"pow", Kind::kBinary, false, {-6, 6, false}, {-6, 5, true},
     {2, 10, 2, 0.5, 2, -1, 10, -3, -2, 3, -2, 2, -2, 0.5, 0.0, -1, -0.0, -1, -0.0, -2, 0.0, 2, -0.0, 3,
      kNaN, 0.0, 1, kNaN, -1, kInf, -1, -kInf, 0.5, kInf, 0.5, -kInf, 2, kInf, 2, -kInf, -kInf, 3, -kInf, -3,
      -kInf, 2, -kInf, -2, kInf, -2, kInf, 2, kNaN, 1, 10, 308, 10, 309, 10, -323, 10, -324, 2, 1024, 2, -1074,
      -1.5, 7, -8, 1.0 / 3, 1.0853554093094293, -3726.8867961494034, 1.0935370525123853, -3741.2619824146354,
      0.9224265368274521, -4296.4809164144635, -1, 1e300, -1, -1e300, -1, 4503599627370497.0, -1, 65537,
      -1, -9007199254740992.0, 0.9992544020414432, 833687.1961685729, 0.9999315330478606, 8426590.051074678,
      0.9999999999999384, -1.1124272159996298e+16, 0.999999999997296, 250589567307469.5, 1.0006582479396253,
      -1022028.9336350636, 1.000009840567474, 62848526.53143721},
     [](long double x, long double y) { return std::pow(x, y); }},
    {"sin", Kind::kUnary, false, {-30, 20, true}, {},
     {0.0, -0.0, 0.5, 1, 1.5707963267948966, 3.141592653589793, 32767, 32768, 1e5, 1e10, 1e22, 1e300, -1e300,
      1e-300, kInf, -kInf, kNaN, 0.7853981633974483, 6381956970095103.0 * 0x1p797},
     [](long double x, long double) { return std::sin(x); }},
    {"cos", Kind::kUnary, false, {-30, 20, true}, {},
     {0.0, -0.0, 0.5, 1, 1.5707963267948966, 3.141592653589793, 32767, 32768, 1e5, 1e10, 1e22, 1e300, -1e300,
      1e-300, kInf, kNaN, 0.7853981633974483},
     [](long double x, long double) { return std::cos(x); }},
    {"tan", Kind::kUnary, false, {-30, 20, true}, {},
     {0.0, -0.0, 0.5, 1, 1.5707963267948966, -1.5707963267948966, 3.141592653589793, 1e5, 1e22, 1e300,
      1e-300, kInf, kNaN, 0.7853981633974483},
     [](long double x, long double) { return std::tan(x); }},
    {"atan", Kind::kUnary, false, {-30, 30, true}, {},
     {0.0, -0.0, 1, -1, 0.015625, 0.984375, 64, 1e300, -1e300, 1e-300, 5e-324, kInf, -kInf, kNaN},
     [](long double x, long double) { return std::atan(x); }},
    {"atan2", Kind::kBinary, false, {-20, 20, true}, {-20, 20, true},
     {0.0, 1, 0.0, -1, -0.0, 1, -0.0, -1, 0.0, 0.0, 0.0, -0.0, -0.0, -0.0, -0.0, 0.0, 1, 0.0, -1, 0.0, 1, -0.0,
      kInf, kInf, kInf, -kInf, -kInf, kInf, -kInf, -kInf, kInf, 1, -kInf, -1, 1, kInf, 1, -kInf, -1, -kInf,
      -1, kInf, kNaN, 1, 1, kNaN, 1, 1, -1, -1, 1e-300, 1e300, 1e300, 1e-300, -1e-300, -1e300, 5e-324, 1},
     [](long double y, long double x) { return std::atan2(y, x); }},
    {"asin", Kind::kUnary, false, {-30, -1, true}, {},
     {0.0, -0.0, 1, -1, 0.5, 1.0000000000000002, -2, 1e-300, kInf, kNaN, 0.9999999999999999, -0.9999999999999998},
     [](long double x, long double) { return std::asin(x); }},
    {"acos", Kind::kUnary, false, {-30, -1, true}, {},
     {0.0, -0.0, 1, -1, 0.5, 1.0000000000000002, -2, 1e-300, kInf, kNaN, 0.9999999999999999, -0.9999999999999998},
     [](long double x, long double) { return std::acos(x); }},
    {"sinh", Kind::kUnary, false, {-30, 9, true}, {},
     {0.0, -0.0, 0.5, -0.5, 1, 22, 710, 710.5, -711, 1e-300, kInf, -kInf, kNaN},
     [](long double x, long double) { return std::sinh(x); }},
    {"cosh", Kind::kUnary, false, {-30, 9, true}, {},
     {0.0, -0.0, 0.5, -0.5, 1, 22, 710, 710.5, -711, 1e-300, kInf, -kInf, kNaN},
     [](long double x, long double) { return std::cosh(x); }},
    {"tanh", Kind::kUnary, false, {-30, 5, true}, {},
     {0.0, -0.0, 0.5, -0.5, 1, 22, 32, -40, 1e-300, kInf, -kInf, kNaN},
     [](long double x, long double) { return std::tanh(x); }},
};

// Used for the chip's loops and for the host's, which must make equally many draws.
const int kRandomPerFunction = 200;

// The shifts and their order must equal those of next() in the generated program. Its unsigned
// long has 32 bits, so both sides drop the same high bits. A nonzero state does not become zero.
uint32_t xorshift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// ldexp counts as two although its second argument is an int, because its specials are stored in
// pairs too.
bool two_arguments(Kind k) { return k == Kind::kBinary || k == Kind::kLdexp; }

// The random argument the chip builds from three draws (as the program's
// rnd_arg does).
double random_arg(uint32_t& s, const Domain& d, bool single) {
    // Three draws are taken even for single precision, where r2 goes unused; the chip's rnd_arg
    // does the same, and one draw fewer on either side would shift every later argument.
    uint32_t r0 = xorshift(s), r1 = xorshift(s), r2 = xorshift(s);
    int emin = d.emin, emax = d.emax;
    // Limits the exponent to that of normal floats: sqrt's range of -1022 to 1023 becomes -126 to
    // 127.
    if (single) {
        emin = std::max(emin, -126);
        emax = std::min(emax, 127);
    }
    // The span includes both ends. For {-10, 9} there are 20 exponents, and r0 = 25 gives 25 % 20
    // = 5, so e = -5.
    int e = emin + int(r0 % uint32_t(emax - emin + 1));
    // The top bit of r0, the draw that also chose the exponent, gives the sign.
    uint32_t sign = d.negative && (r0 & 0x80000000u) ? 0x80000000u : 0;
    if (single) {
        // Adding the bias 127 to e puts 1 to 254 in the exponent field, so the result is a normal
        // number, not a zero, subnormal, infinity or NaN. For e = 0 and no mantissa bits the word
        // is 0x3f800000, which is 1.0.
        uint32_t bits = sign | uint32_t(e + 127) << 23 | (r1 & 0x7fffff);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // The high word holds the sign, the exponent biased by 1023 and 20 mantissa bits; r2 supplies
    // the low 32.
    uint64_t bits = uint64_t(sign | uint32_t(e + 1023) << 20 | (r1 & 0xfffff)) << 32 | r2;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Gives -1100 to 1100, enough to carry ldexp's results past both ends of the double range. The
// generated rnd_int uses the same formula.
int random_int(uint32_t& s) { return int(xorshift(s) % 2201) - 1100; }

// Writes a value as C constants of its bits, high word first, so that negative zero, infinities,
// NaNs and subnormals reach the chip without passing through its compiler's conversion of decimal
// constants. 1.0 becomes 0x3ff00000UL,0x00000000UL, or 0x3f800000UL for single precision.
std::string hex_words(double v, bool single) {
    char b[32];
    if (single) {
        float f = float(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        std::snprintf(b, sizeof b, "0x%08xUL", u);
    } else {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        std::snprintf(b, sizeof b, "0x%08xUL,0x%08xUL", uint32_t(u >> 32), uint32_t(u));
    }
    return b;
}

// Makes the argument list of a generated rnd_arg call: {-5, 60, true} becomes "-5, 60, 1".
std::string domain_args(const Domain& d) {
    return std::to_string(d.emin) + ", " + std::to_string(d.emax) + ", " + (d.negative ? "1" : "0");
}

// The C program: for each function its specials, then its random arguments.
std::string program_source(bool single) {
    std::ostringstream c;
    // Number of 32-bit words in the program's double, which is four bytes wide in single
    // precision. Word 0 is the high one.
    int words = single ? 1 : 2;
    c << "#include <math.h>\n#include <stdio.h>\n"
         "typedef union { double d; unsigned long w["
      << words
      << "]; } real;\n"
         "static unsigned long seed = 2463534242UL;\n"
         "static unsigned long next(void) { seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5; "
         "return seed; }\n"
         "static void out(const void *p, int n) { const unsigned char *b = p; while (n--) putchar(*b++); }\n"
         "static void put(double d) { out(&d, sizeof d); }\n"
         "static double rnd_arg(int emin, int emax, int negative) {\n"
         "    real r; unsigned long r0 = next(), r1 = next(), r2 = next(), sign; int e;\n";
    // The same limits random_arg applies; they have to change together.
    if (single) c << "    if (emin < -126) emin = -126;\n    if (emax > 127) emax = 127;\n";
    c << "    e = emin + (int)(r0 % (unsigned long)(emax - emin + 1));\n"
         "    sign = negative && (r0 & 0x80000000UL) ? 0x80000000UL : 0;\n";
    // The bits are put together as in random_arg. The single version still makes the third draw
    // and merely ignores it.
    if (single)
        c << "    r.w[0] = sign | (unsigned long)(e + 127) << 23 | (r1 & 0x7fffffUL);\n    (void)r2;\n";
    else
        c << "    r.w[0] = sign | (unsigned long)(e + 1023) << 20 | (r1 & 0xfffffUL);\n    r.w[1] = r2;\n";
    c << "    return r.d;\n}\n"
         "static int rnd_int(void) { return (int)(next() % 2201UL) - 1100; }\n";
    for (const MathCase& m : kCases) {
        c << "static const unsigned long s_" << m.name << "[] = {";
        for (size_t i = 0; i < m.specials.size(); ++i) c << (i ? "," : "") << hex_words(m.specials[i], single);
        c << "};\n";
    }
    // The index counts values, not words: in double precision value i lies in words 2 * i and 2 *
    // i + 1.
    c << "static double get(const unsigned long *t, int i) { real r; r.w[0] = t[" << words << " * i];";
    if (!single) c << " r.w[1] = t[2 * i + 1];";
    c << " return r.d; }\n"
         "int main(void) {\n    int i, e; double x, y, ip;\n";
    for (const MathCase& m : kCases) {
        bool two = two_arguments(m.kind);
        // Number of calls on specials, each using one value or a pair.
        size_t n = m.specials.size() / (two ? 2 : 1);
        std::string call;
        switch (m.kind) {
        case Kind::kUnary: call = "put(" + std::string(m.name) + "(x));"; break;
        case Kind::kBinary: call = "put(" + std::string(m.name) + "(x, y));"; break;
        case Kind::kLdexp: call = "put(ldexp(x, e));"; break;
        // Two bytes are the whole of the chip's int, and Reader::word takes back just as many.
        case Kind::kFrexp: call = "put(frexp(x, &e)); out(&e, 2);"; break;
        case Kind::kModf: call = "put(modf(x, &ip)); put(ip);"; break;
        }
        std::string table = std::string("s_") + m.name;
        c << "    for (i = 0; i < " << n << "; ++i) { x = get(" << table << ", " << (two ? "2 * i" : "i") << ");";
        if (m.kind == Kind::kBinary) c << " y = get(" << table << ", 2 * i + 1);";
        // The exponent is stored in the table as a real like the other values and is converted to
        // int on the chip.
        if (m.kind == Kind::kLdexp) c << " e = (int)get(" << table << ", 2 * i + 1);";
        c << " " << call << " }\n";
        // The draws follow the specials, x before y or e, in the order in which the test repeats
        // them. A random ldexp case thus takes four draws: three for x and one for e.
        c << "    for (i = 0; i < " << kRandomPerFunction << "; ++i) { x = rnd_arg(" << domain_args(m.a) << ");";
        if (m.kind == Kind::kBinary) c << " y = rnd_arg(" << domain_args(m.b) << ");";
        if (m.kind == Kind::kLdexp) c << " e = rnd_int();";
        c << " " << call << " }\n";
    }
    c << "    return 0;\n}\n";
    return c.str();
}

// The bits of a result as an ordered integer (so that neighbours differ by 1).
int64_t ordered(uint64_t bits, bool single) {
    // Floating-point bits are a sign and a magnitude, so a negative value becomes the negated
    // magnitude. Both zeros map to 0 and the smallest subnormals to 1 and -1, which keeps
    // distances correct across zero. Neighbours on either side of a power of two also differ by 1,
    // as the exponent field follows on from the mantissa.
    uint64_t sign = single ? 0x80000000u : 0x8000000000000000u;
    int64_t magnitude = int64_t(bits & (sign - 1));
    return bits & sign ? -magnitude : magnitude;
}

// Takes the results one after another from the program's output. It keeps a reference, so the
// string must outlive it, and the reading methods do not check the end: more() has to be asked
// first for all the bytes one call produced.
struct Reader {
    const std::string& data;
    size_t at = 0;
    bool single;
    bool more(size_t n) const { return at + n <= data.size(); }
    uint64_t real_bits() {
        size_t n = single ? 4 : 8;
        uint64_t v = 0;
        // The chip stores the highest byte first. A float ends up in the low 32 bits, the form
        // bits_of gives as well.
        for (size_t i = 0; i < n; ++i) v = v << 8 | uint8_t(data[at + i]);
        at += n;
        return v;
    }
    int word() {
        // Going through int16_t extends the sign: the bytes ff ff give -1, not 65535.
        int v = int16_t(uint16_t(uint8_t(data[at]) << 8 | uint8_t(data[at + 1])));
        at += 2;
        return v;
    }
};

// Gives the bits in the layout Reader::real_bits returns, so the two can be compared directly.
uint64_t bits_of(double v, bool single) {
    if (single) {
        float f = float(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return u;
}

std::string show(double v) {
    std::ostringstream s;
    // 17 significant digits are enough to tell any two doubles apart in a failure message.
    s.precision(17);
    s << v;
    return s.str();
}

// The result must be the expected one: bit for bit for exact functions and
// for zeros, infinities (any NaN for a NaN), otherwise within one unit.
void check(const char* name, const std::string& args, bool exact, uint64_t got, double want, bool single) {
    // This test comes first because a NaN compares unequal to everything and its bits may differ
    // between the libraries.
    bool want_nan = std::isnan(want);
    double got_value;
    if (single) {
        float f;
        uint32_t u = uint32_t(got);
        std::memcpy(&f, &u, 4);
        got_value = f;
    } else {
        std::memcpy(&got_value, &got, 8);
    }
    if (want_nan) {
        EXPECT_TRUE(std::isnan(got_value)) << name << "(" << args << ") = " << show(got_value) << ", want NaN";
        return;
    }
    uint64_t w = bits_of(want, single);
    // want == 0 holds for negative zero as well; comparing the bits then also checks the sign of
    // the zero.
    if (exact || want == 0 || std::isinf(want)) {
        EXPECT_EQ(got, w) << name << "(" << args << ") = " << show(got_value) << ", want " << show(want);
        return;
    }
    // Counts the representable values between the two results; 0x3fefffffffffffff and
    // 0x3ff0000000000000 are one unit apart.
    int64_t d = ordered(got, single) - ordered(w, single);
    EXPECT_LE(std::llabs(d), 1) << name << "(" << args << ") = " << show(got_value) << ", want " << show(want)
                                 << " (" << d << " units)";
}

struct Config {
    int type;
    bool optimise;
    bool single;
};

// The parameters are the chip type, the optimiser switch and single precision, in that order;
// Config gives them names.
class MathTest : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {};

// Generates one program, runs it on the simulator and then walks kCases again, repeating the draws
// and reading one result for each call. Nothing in the output marks where a function begins, so
// both sides have to agree on every count, order and size.
TEST_P(MathTest, EveryFunctionMatchesTheHostLibrary) {
    Config cfg{std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam())};
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    if (::access((kit.bin + "/vsim").c_str(), X_OK) != 0 || !std::filesystem::exists(kit.lib + "/vrts12.lib"))
        GTEST_SKIP() << "kit not built";
    // Each configuration has its own directory, for example "2of" for type 2, optimised, single,
    // so that runs do not overwrite each other's files.
    std::string dir = std::string(VT_BUILD_DIR) + "/math_tests/" + std::to_string(cfg.type) +
                      (cfg.optimise ? "o" : "n") + (cfg.single ? "f" : "d");
    std::filesystem::create_directories(dir);
    std::string source = dir + "/mathprog.c";
    // The temporary stream is closed at the end of this statement, so the source is complete
    // before the compiler reads it.
    std::ofstream(source) << program_source(cfg.single);
    e2e::BuildOptions options;
    options.type = cfg.type;
    options.optimise = cfg.optimise;
    if (cfg.single) options.parser_options.push_back("f");
    options.cycle_limit = 400000000;
    e2e::RunResult r = e2e::compile_link_run(kit, source, dir, options);
    ASSERT_EQ(r.failed_stage, "") << r.log;
    ASSERT_EQ(r.status, 0) << r.log;

    bool single = cfg.single;
    // In single precision a special value reaches the chip as a float. Rounding it here as well
    // gives the host the same argument; 1e-310, for instance, becomes 0 on both sides.
    auto rounded = [single](double v) { return single ? double(float(v)) : v; };
    Reader in{r.out, 0, single};
    // Must equal the seed in the generated program.
    uint32_t seed = 2463534242u;
    size_t step = single ? 4 : 8;
    for (const MathCase& m : kCases) {
        bool two = two_arguments(m.kind);
        std::vector<std::pair<double, double>> args;
        // A missing second argument is passed as 0, which the one-argument host functions ignore.
        for (size_t i = 0; i < m.specials.size(); i += two ? 2 : 1)
            args.push_back({rounded(m.specials[i]), two ? rounded(m.specials[i + 1]) : 0});
        size_t specials = args.size();
        for (int i = 0; i < kRandomPerFunction; ++i) {
            // x is drawn before y, as in the generated loops.
            double x = random_arg(seed, m.a, single), y = 0;
            if (m.kind == Kind::kBinary) y = random_arg(seed, m.b, single);
            if (m.kind == Kind::kLdexp) y = random_int(seed);
            args.push_back({x, y});
        }
        for (size_t i = 0; i < args.size(); ++i) {
            double x = args[i].first, y = args[i].second;
            std::string shown = show(x) + (two ? ", " + show(y) : "") + (i < specials ? "" : " (random)");
            // Bytes one call wrote: in double precision 10 for frexp, 16 for modf and 8 for the
            // rest. A short output stops the test here, before the reader passes the end.
            size_t need = step + (m.kind == Kind::kFrexp ? 2 : m.kind == Kind::kModf ? step : 0);
            ASSERT_TRUE(in.more(need)) << "output ends at " << m.name << "(" << shown << ")";
            uint64_t got = in.real_bits();
            // The host's result is rounded to double and, for single precision, on to float.
            check(m.name, shown, m.exact, got, rounded(double(m.host(x, y))), single);
            if (m.kind == Kind::kFrexp) {
                int e = 0;
                std::frexp(x, &e);
                // The exponent is read even when it is not compared, to keep the reader in step.
                // For an infinity or a NaN the C standard leaves its value open.
                int got_e = in.word();
                if (std::isfinite(x)) {
                    EXPECT_EQ(got_e, e) << "frexp(" << shown << ") exponent";
                }
            }
            if (m.kind == Kind::kModf) {
                double ip;
                std::modf(x, &ip);
                // Truncating a float gives a value a float can hold, so the integral part can be
                // compared exactly in either precision.
                check("modf's integral part", shown, true, in.real_bits(), ip, single);
            }
        }
    }
    // Bytes left over would mean that the program made more calls than the test expected.
    EXPECT_EQ(in.at, r.out.size()) << "more output than results";
}

// A program links only the math members its functions need: the member of
// the function or family, the ones it calls, and the shared core.
TEST(MathMembers, AProgramLinksOnlyWhatItsFunctionsNeed) {
    e2e::Kit kit = e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR);
    if (::access((kit.bin + "/vsim").c_str(), X_OK) != 0 || !std::filesystem::exists(kit.lib + "/vrts12.lib"))
        GTEST_SKIP() << "kit not built";
    struct Use {
        const char* call;
        std::set<std::string> members;
    };
    // The sets must match exactly: a member that is missing fails the test just as an extra one
    // does.
    const Use uses[] = {
        {"fabs(x)", {"math_fabs"}},
        {"floor(x)", {"math_floor"}},
        {"sqrt(x)", {"math_sqrt", "math_core"}},
        {"sin(x)", {"math_trig", "math_core"}},
        {"pow(x, x)", {"math_pow", "math_log", "math_exp", "math_core"}},
        {"asin(x)", {"math_asin", "math_atan", "math_sqrt", "math_core"}},
        {"sinh(x)", {"math_hyp", "math_exp", "math_core"}},
    };
    std::string dir = std::string(VT_BUILD_DIR) + "/math_tests/members";
    std::filesystem::create_directories(dir);
    for (const Use& u : uses) {
        std::string source = dir + "/uses.c";
        // Since x is volatile, its value is not known at compile time and the store must happen,
        // so the call cannot be folded to a constant or dropped.
        std::ofstream(source) << "#include <math.h>\nvolatile double x = 0.5;\nint main(void) { x = " << u.call
                              << "; return 0; }\n";
        e2e::RunResult r = e2e::compile_link_run(kit, source, dir, e2e::BuildOptions());
        ASSERT_EQ(r.failed_stage, "") << u.call << ": " << r.log;
        std::ifstream map(dir + "/uses.map");
        std::set<std::string> linked;
        std::string line;
        // Matches a line of the link map that ends in a library member, such as ")math_core.o:",
        // and captures "math_core". Members with other names are ignored, so the sets speak of the
        // math part alone.
        static const std::regex member(R"(\)(math_\w+)\.o:$)");
        std::smatch m;
        while (std::getline(map, line))
            if (std::regex_search(line, m, member)) linked.insert(m[1]);
        // A map that could not be opened leaves the set empty, which fails here too.
        EXPECT_EQ(linked, u.members) << u.call;
    }
}

// Makes names such as HCS12_optimised_double. The test framework accepts only letters, digits and
// underscores and needs each name to be unique.
std::string config_name(const ::testing::TestParamInfo<std::tuple<int, bool, bool>>& info) {
    return std::string(std::get<0>(info.param) == 2 ? "HCS12" : "HCS12X") +
           (std::get<1>(info.param) ? "_optimised" : "_unoptimised") + (std::get<2>(info.param) ? "_single" : "_double");
}

// Two chips, the optimiser on and off and two precisions make eight runs.
INSTANTIATE_TEST_SUITE_P(Chips, MathTest,
                         ::testing::Combine(::testing::Values(2, 3), ::testing::Bool(), ::testing::Bool()),
                         config_name);

}  // namespace

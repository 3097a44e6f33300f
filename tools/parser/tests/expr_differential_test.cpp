// Differential test of constant folding: random constant expressions are
// folded by vpm12 (with and without -sa) and compared with a reference model of the target's
// integer types (int and unsigned int of 16 bits, long and unsigned long of
// 32 bits, two's complement with wrap-around, usual arithmetic conversions).
#include <random>

#include "tools/parser/testing/ir_reader.h"
#include "test_support.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;

namespace {

// Generates random constant expressions together with the value the target should give them, and
// checks vpm12's folding against that. Generator returns source text paired with a Val and builds
// both in step from the operands up; the test writes 400 of them to k.c as initializers, runs
// vpm12 and reads the constants back from the intermediate file. Values are held in 64 bits and
// cut to their type by reduce. The enumerators must stay in rank order, since common compares
// their numbers and cast turns an index into a T.
enum class T { Int, UInt, Long, ULong };

int bits(T t) { return (t == T::Int || t == T::UInt) ? 16 : 32; }
bool is_unsigned(T t) { return t == T::UInt || t == T::ULong; }

// v is held as the value it has in type t, negative for a negative signed number, so the host's
// operators can work on it directly.
struct Val {
    int64_t v;
    T t;
};

// Wraps v to the width of t and gives the value it has there: 32768 as Int has bit 15 set and
// becomes 32768 - 65535 - 1 = -32768, while -1 as UInt becomes 65535.
int64_t reduce(int64_t v, T t) {
    uint64_t mask = bits(t) == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    uint64_t u = uint64_t(v) & mask;
    if (!is_unsigned(t) && (u >> (bits(t) - 1)) & 1) return int64_t(u) - int64_t(mask) - 1;
    return int64_t(u);
}

// Usual arithmetic conversions: long holds every unsigned int.
T common(T a, T b) { return int(a) > int(b) ? a : b; }

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // The depth falls by one on the way down and 0 forces a literal, which ends the recursion.
    // Above 0 a quarter of the draws give a literal, and half of the rest give a binary operator.
    std::pair<std::string, Val> expression(int depth) {
        if (depth == 0 || pick(4) == 0) return literal();
        switch (pick(6)) {
        case 0: return unary(depth);
        case 1: return cast(depth);
        case 2: return conditional(depth);
        default: return binary(depth);
        }
    }

private:
    std::mt19937 rng_;
    int pick(int n) { return int(rng_() % uint32_t(n)); }

    std::pair<std::string, Val> literal() {
        switch (pick(4)) {
        case 0: {
            // At most 32767, so that the literal without a suffix is an int on the target.
            int64_t v = pick(3) == 0 ? pick(16) : pick(32768);
            return {std::to_string(v), {v, T::Int}};
        }
        case 1: {
            // Half of the draws lie in 65528 to 65535, close to the wrap-around.
            int64_t v = pick(2) ? 65535 - pick(8) : pick(65536);
            return {std::to_string(v) + "u", {v, T::UInt}};
        }
        case 2: {
            int64_t v = int64_t(rng_() & 0x7FFFFFFF);
            return {std::to_string(v) + "L", {v, T::Long}};
        }
        default: {
            int64_t v = int64_t(rng_());
            return {std::to_string(v) + "UL", {v, T::ULong}};
        }
        }
    }

    std::pair<std::string, Val> unary(int depth) {
        auto [text, a] = expression(depth - 1);
        switch (pick(3)) {
        case 0: return {"-(" + text + ")", {reduce(-a.v, a.t), a.t}};
        case 1: return {"~(" + text + ")", {reduce(~a.v, a.t), a.t}};
        default: return {"!(" + text + ")", {a.v == 0 ? 1 : 0, T::Int}};
        }
    }

    std::pair<std::string, Val> cast(int depth) {
        auto [text, a] = expression(depth - 1);
        static const char* kNames[6] = {"int", "unsigned", "long", "unsigned long", "char",
                                        "unsigned char"};
        // The first four names match T by index. The two char types give an Int, as promotion
        // would: 200 cast to char is 200 - 256 = -56.
        int which = pick(6);
        Val r;
        if (which == 4) {
            int64_t c = int64_t(uint64_t(a.v) & 0xFF);
            r = {c >= 128 ? c - 256 : c, T::Int};
        } else if (which == 5) {
            r = {int64_t(uint64_t(a.v) & 0xFF), T::Int};
        } else {
            T t = T(which);
            r = {reduce(a.v, t), t};
        }
        return {"(" + std::string(kNames[which]) + ")(" + text + ")", r};
    }

    std::pair<std::string, Val> conditional(int depth) {
        auto [test, c] = expression(depth - 1);
        auto [yes, a] = expression(depth - 1);
        auto [no, b] = expression(depth - 1);
        // The type comes from both arms, including the one not chosen: 1 ? -1 : 1u is 65535.
        T t = common(a.t, b.t);
        Val chosen = c.v != 0 ? a : b;
        return {"(" + test + ") ? (" + yes + ") : (" + no + ")", {reduce(chosen.v, t), t}};
    }

    std::pair<std::string, Val> binary(int depth) {
        static const char* kOps[18] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^",
                                       "<", "<=", ">", ">=", "==", "!=", "&&", "||"};
        int op = pick(18);
        auto [lt, a] = expression(depth - 1);
        std::string rt;
        Val b;
        if (op == 5 || op == 6) {
            // Shift counts inside the left operand's width.
            int64_t count = pick(bits(a.t));
            rt = std::to_string(count);
            b = {count, T::Int};
        } else {
            std::tie(rt, b) = expression(depth - 1);
        }
        // The divisor is tested as the division will see it. Its replacement is an int, so t must
        // be computed afterwards: 5 / 0L becomes 5 / 1, which has type int.
        if ((op == 3 || op == 4) && reduce(b.v, common(a.t, b.t)) == 0) {
            // No zero divisors: the right operand becomes the int 1.
            rt = "1";
            b = {1, T::Int};
        }
        T t = common(a.t, b.t);
        int64_t x = reduce(a.v, t), y = reduce(b.v, t);
        Val r{0, t};
        switch (op) {
        case 0: r.v = x + y; break;
        case 1: r.v = x - y; break;
        // The product of two 32-bit unsigned values can exceed int64_t; unsigned arithmetic wraps
        // instead and keeps the low bits right.
        case 2: r.v = int64_t(uint64_t(x) * uint64_t(y)); break;
        case 3:
        case 4:
            // In 64 bits -2147483648 / -1 is 2147483648 without overflow, and the final reduce
            // wraps it back.
            r.v = op == 3 ? x / y : x % y;
            break;
        case 5: r = {int64_t(uint64_t(a.v) << b.v), a.t}; break;
        case 6: r = {a.v >> b.v, a.t}; break;  // a.v holds the value of its own type
        case 7: r.v = x & y; break;
        case 8: r.v = x | y; break;
        case 9: r.v = x ^ y; break;
        case 10: r = {x < y, T::Int}; break;
        case 11: r = {x <= y, T::Int}; break;
        case 12: r = {x > y, T::Int}; break;
        case 13: r = {x >= y, T::Int}; break;
        case 14: r = {x == y, T::Int}; break;
        case 15: r = {x != y, T::Int}; break;
        case 16: r = {a.v != 0 && b.v != 0, T::Int}; break;
        case 17: r = {a.v != 0 || b.v != 0, T::Int}; break;
        }
        r.v = reduce(r.v, r.t);
        return {"(" + lt + ") " + kOps[op] + " (" + rt + ")", r};
    }
};

// With and without -sa: comparisons fold as C compares in both modes.
TEST(ConstantFolding, AgreesWithTheReferenceModel) {
    constexpr int kExpressions = 400;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u}) {
        const bool strict = seed % 2 == 1;
        Generator g(seed);
        std::string source;
        std::vector<std::string> texts;
        std::vector<uint32_t> expected;
        for (int i = 0; i < kExpressions; ++i) {
            auto [text, value] = g.expression(4);
            texts.push_back(text);
            // Results are compared as 32-bit patterns, so an int -1 is expected as 4294967295.
            expected.push_back(uint32_t(reduce(value.v, T::ULong)));
            source += "unsigned long v" + std::to_string(i) + " = (unsigned long)(" + text + ");\n";
        }
        ScratchDir dir;
        dir.write("k.c", source);
        auto run = run_vpm12(dir, strict ? std::vector<std::string>{"-sa", "-o", "k.i", "k.c"}
                                         : std::vector<std::string>{"-o", "k.i", "k.c"});
        ASSERT_EQ(run.status, 0) << run.err;
        IrReadResult r = read_intermediate(dir.read("k.i"));
        ASSERT_TRUE(r.ok) << r.error;
        // Each DATA record names vN; the INTEGER after it holds the value.
        int checked = 0;
        for (size_t i = 0; i + 1 < r.lines.size(); ++i) {
            const std::string& line = r.lines[i];
            size_t at = line.find("name(0 81 \"v");
            if (line.rfind("131 DATA", 0) != 0 || at == std::string::npos) continue;
            // The searched text has 12 characters, so the index starts right behind it, and stoi
            // stops at the first character that is no digit.
            int index = std::stoi(line.substr(at + 12));
            const std::string& data = r.lines[i + 1];
            ASSERT_EQ(data.rfind("137 INTEGER 4 ", 0), 0u) << texts[size_t(index)] << "\n" << data;
            // The prefix checked above has 14 characters. Narrowing makes -1 and 4294967295 the
            // same pattern.
            uint32_t got = uint32_t(std::stoll(data.substr(14)));
            EXPECT_EQ(got, expected[size_t(index)]) << "seed " << seed << " v" << index << ": " << texts[size_t(index)];
            ++checked;
        }
        // Without this count, definitions whose records were not found would pass unnoticed.
        EXPECT_EQ(checked, kExpressions);
    }
}

}  // namespace

// The run-time routines on the simulated chips: small assembly harnesses
// call each routine with chosen and random operands, are assembled by vam12,
// linked by vbind with the start-up and the libraries through the chips'
// link command files, and run on vsim; their output (raw bytes written to
// SCI0) is compared with values computed on the host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/spawn.h"

namespace {

// The result of one pass through run_program. The status stays -1 when assembly or linking fails,
// and err then carries that tool's log, so a test that prints err on a status mismatch shows the
// real cause. After a simulated run out holds the raw bytes, zeros included.
struct SimRun {
    int status = -1;
    std::string out, err;
};

// Reads in binary mode because simulator output is raw bytes that must not be translated. A file
// that cannot be opened yields an empty string, so a missing output shows up later as a size or
// content mismatch.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Formats in the assembler's $ notation. The digit count is a minimum width and cuts nothing off,
// so callers mask a word with 0xFFFF before asking for four digits: hex(0x12, 4) gives $0012, but
// an unmasked long would print all its digits.
std::string hex(uint32_t v, int digits = 8) {
    char b[16];
    std::snprintf(b, sizeof b, "$%0*x", digits, v);
    return b;
}

// Must follow directly after the call of the compare routine: ccbyte takes the condition codes as
// its input, and a load or compare in between would replace them.
std::string branch_byte() { return "\tjsr\tccbyte\n"; }

// The subroutine behind branch_byte, part of every harness.
std::string ccbyte_routine() {
    // The condition codes are pushed before clrb, which would change them. From here on 0,s is the
    // saved CCR and the caller's D lies above it, while B gathers the outcome bits.
    std::string s = "ccbyte:\tpshd\n\tpshc\n\tclrb\n";
    const char* br[] = {"beq", "blt", "ble", "bgt", "bge", "blo", "bls", "bhi"};
    for (int i = 0; i < 8; ++i) {
        std::string t = "cct" + std::to_string(i), n = "ccn" + std::to_string(i);
        // One probe per branch. The saved codes are reloaded each time because ldaa and the orab
        // of an earlier probe alter the flags. A taken branch sets bit i; equal operands, for
        // instance, take beq, ble, bge and bls and give 1+4+16+64 = $55.
        s += "\tldaa\t0,s\n\ttfr\ta,ccr\n\t" + std::string(br[i]) + "\t" + t + "\n\tbra\t" + n + "\n" + t +
             ":\torab\t#" + std::to_string(1 << i) + "\n" + n + ":\n";
    }
    // Drops the saved CCR byte before D is pulled; without the leas, puld would fetch the wrong
    // two bytes. D, X and Y come back as they were, so a test can check after this call that the
    // compare routine kept them.
    return s + "\tstab\t$cf\n\tleas\t1,s\n\tpuld\n\trts\n";
}

// Assembles `body` as the program's main (with the output helpers below),
// links it for the HCS12 or the HCS12X (with `pic`, the position-independent
// library ahead of the chip's own) and runs it.
//   pxd  writes X then D (4 bytes), pd writes D, pb writes B;
//   bad  ends the run with status 99 (a register was not kept).
SimRun run_program(const std::string& name, const std::string& body, bool s12x, const std::string& data = "",
                   long cycles = 20000000, bool pic = false) {
    std::string bin = VT_BIN_DIR, dir = std::string(VT_BUILD_DIR) + "/runtime_tests";
    std::filesystem::create_directories(dir);
    // Collects the external names that the body and data mention, so a test need not declare them.
    // The set removes duplicates and gives one xref per name. _main is left out because the
    // harness defines it itself.
    std::set<std::string> helpers;
    // Matches run-time helpers such as c_lmul, and C library names with one or two leading
    // underscores such as _printf or __ldivqr. The search works on plain text, so a routine whose
    // name fits neither shape would get no xref.
    std::regex helper("c_[a-z0-9]+|__?[a-z]+\\b");
    std::string all = body + data;
    for (auto i = std::sregex_iterator(all.begin(), all.end(), helper); i != std::sregex_iterator(); ++i)
        if (i->str() != "_main") helpers.insert(i->str());
    // The _x suffix keeps the HCS12X files apart from the HCS12 ones, as both variants of a test
    // use the same directory. The name itself has to differ between programs, or a later one
    // overwrites the files of an earlier one.
    std::string base = dir + "/" + name + (s12x ? "_x" : "");
    std::ofstream s(base + ".s");
    s << "\txdef\t_main\n";
    for (const std::string& h : helpers) s << "\txref\t" << h << "\n";
    // A body that runs off its end falls into ldd #0 and rts, giving status 0; one that loads D
    // and returns by itself picks its own status. The helpers rely on their order: pxd writes X,
    // restores D and falls into pd, which falls into pb. The caller's data follows the helpers, so
    // it is assembled into .text until it switches section.
    s << "\tswitch\t.text\n_main:\n" << body
      << "\tldd\t#0\n\trts\nbad:\tldab\t#99\n\tbgnd\n"
         "pxd:\tpshd\n\ttfr\tx,d\n\tstaa\t$cf\n\tstab\t$cf\n\tpuld\n"
         "pd:\tstaa\t$cf\npb:\tstab\t$cf\n\trts\n"
      << ccbyte_routine() << data << "\tend\n";
    // Closing flushes the source to disk before the assembler opens it; with the stream still open
    // vam12 could read a truncated file.
    s.close();
    SimRun r;
    if (test_support::run({bin + "/vam12", s12x ? "-nx" : "-ns", "-o", base + ".o", base + ".s"}, base + ".log",
                          base + ".log") != 0) {
        r.err = "assembly failed: " + slurp(base + ".log");
        return r;
    }
    std::string lib_dir = std::string(VT_BUILD_DIR) + "/lib/";
    std::string lkf = lib_dir + (s12x ? "hcs12x.lkf" : "hcs12.lkf");
    // The chip's link command file comes first and the program's object after it.
    std::vector<std::string> link = {bin + "/vbind", "-o", base + ".h12", lkf, base + ".o"};
    if (pic) link.push_back(lib_dir + (s12x ? "vrts12xpic.lib" : "vrts12pic.lib"));
    if (test_support::run(link, base + ".log", base + ".log") != 0) {
        r.err = "link failed: " + slurp(base + ".log");
        return r;
    }
    // The cycle count is handed to vsim with -c. Tests that loop over large floating-point tables
    // pass a larger count than the default of 20000000.
    std::vector<std::string> simulate = {bin + "/vsim", "-c" + std::to_string(cycles)};
    if (s12x) simulate.push_back("-x");
    simulate.push_back(base + ".h12");
    r.status = test_support::run(simulate, base + ".out", base + ".err");
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    return r;
}

// Reads the output as big-endian longs, the order in which pxd writes X and then D: bytes 12 34 56
// 78 give 0x12345678. One to three left-over bytes are dropped silently, so callers compare sizes
// too. The uint8_t casts stop bytes from 0x80 up being sign-extended into the higher ones.
std::vector<uint32_t> words32(const std::string& out) {
    std::vector<uint32_t> v;
    for (size_t i = 0; i + 3 < out.size(); i += 4)
        v.push_back(uint32_t(uint8_t(out[i])) << 24 | uint32_t(uint8_t(out[i + 1])) << 16 |
                    uint32_t(uint8_t(out[i + 2])) << 8 | uint8_t(out[i + 3]));
    return v;
}

// Operands: edge values, then random ones of every magnitude.
std::vector<uint32_t> long_operands(size_t random_count, uint32_t seed) {
    // Sixteen fixed values sit on the sign and 16-bit word boundaries, where carries between D and
    // X go wrong first. The random ones are appended after them, so the result has 16 +
    // random_count elements.
    std::vector<uint32_t> v = {0, 1, 2, 3, 0xFFFFFFFF, 0xFFFFFFFE, 0x7FFFFFFF, 0x80000000, 0x8000, 0xFFFF,
                               0x10000, 0x12345678, 0xFFFF0000, 0x00FF00FF, 7, 0xFFFFFFF9};
    // A fixed seed makes a failing result index point at the same operands on the next run.
    std::mt19937 gen(seed);
    for (size_t i = 0; i < random_count; ++i) {
        uint32_t x = gen();
        // A shift by 0 to 31 bits spreads the values over all magnitudes; without it nearly all
        // would be close to 32 bits long. Half of them are then negated modulo 2^32, so 5 becomes
        // 0xFFFFFFFB.
        v.push_back(x >> (gen() % 32));
        if (gen() & 1) v.back() = uint32_t(-int64_t(v.back()));
    }
    return v;
}

// Puts the high word in X and the low word in D, the register pair in which the routines take a
// long: 0x12345678 becomes ldx #$1234 and ldd #$5678. Y is untouched, so a pointer loaded before
// stays valid.
std::string load_xd(uint32_t v) { return "\tldx\t#" + hex(v >> 16, 4) + "\n\tldd\t#" + hex(v & 0xFFFF, 4) + "\n"; }

// The bool parameter picks the chip, true for the HCS12X, and is passed on to run_program. Each
// TEST_P body therefore builds and runs its programs once per chip.
class RuntimeTest : public ::testing::TestWithParam<bool> {
protected:
    // Skips instead of failing when the library or an executable simulator is absent, since no
    // test of this fixture can give a result without them. GTEST_SKIP in SetUp keeps the test body
    // from running.
    void SetUp() override {
        std::string lib = std::string(VT_BUILD_DIR) + "/lib/vrts12.lib";
        if (!std::filesystem::is_regular_file(lib) || ::access((std::string(VT_BIN_DIR) + "/vsim").c_str(), X_OK) != 0)
            GTEST_SKIP() << "run-time library or simulator not built";
    }
    bool x() const { return GetParam(); }
};

using Op = uint32_t (*)(uint32_t, uint32_t);

// One operation in its two calling forms, with the host function that predicts both. The forms
// take their operands in opposite roles, so the test calls fn(a, b) for reg and fn(b, a) for mem.
struct LongOp {
    const char* reg;  // X:D op (0,y)
    const char* mem;  // (0,y) op X:D
    Op fn;
    // Set for quotients and remainders. It makes the test leave out operand pairs the host cannot
    // divide, and tells it that the memory form leaves X:D unchanged and does not return the
    // result there.
    bool divide;
};

// The host functions work on uint32_t, so overflow wraps modulo 2^32 as in the registers. The last
// two cast to int32_t and would be undefined for a zero divisor or for 0x80000000 / -1, which is
// why the caller filters those pairs.
const LongOp kLongOps[] = {
    {"c_lmul", "c_lgmul", [](uint32_t a, uint32_t b) { return a * b; }, false},
    {"c_ladd", "c_lgadd", [](uint32_t a, uint32_t b) { return a + b; }, false},
    {"c_lsub", "c_lgsub", [](uint32_t a, uint32_t b) { return a - b; }, false},
    {"c_land", "c_lgand", [](uint32_t a, uint32_t b) { return a & b; }, false},
    {"c_lor", "c_lgor", [](uint32_t a, uint32_t b) { return a | b; }, false},
    {"c_lxor", "c_lgxor", [](uint32_t a, uint32_t b) { return a ^ b; }, false},
    {"c_ludv", "c_lgudv", [](uint32_t a, uint32_t b) { return a / b; }, true},
    {"c_lumd", "c_lgumd", [](uint32_t a, uint32_t b) { return a % b; }, true},
    {"c_ldiv", "c_lgdiv", [](uint32_t a, uint32_t b) { return uint32_t(int32_t(a) / int32_t(b)); }, true},
    {"c_lmod", "c_lgmod", [](uint32_t a, uint32_t b) { return uint32_t(int32_t(a) % int32_t(b)); }, true},
};

// Both forms of each long operation over a table of operand pairs; Y must
// come back unchanged.
TEST_P(RuntimeTest, LongArithmeticMatchesTheHost) {
    // Sixteen edge values and 24 random ones, 40 in all. The partner index (i * 7 + 3) % 40 visits
    // a different element for each i, as 7 and 40 share no factor.
    std::vector<uint32_t> ops = long_operands(24, 17);
    std::mt19937 gen(5);
    for (const LongOp& op : kLongOps) {
        std::string body, data = "\tswitch\t.bss\nvar:\tds.b\t4\n.const:\tsection\t.data\n";
        std::vector<uint32_t> want;
        int n = 0;
        for (size_t i = 0; i < ops.size(); ++i) {
            uint32_t a = ops[i], b = ops[(i * 7 + 3) % ops.size()];
            // Every third pair takes a random partner instead, so the ten operations do not all
            // see the same fixed pairing.
            if (i % 3 == 0) b = ops[gen() % ops.size()];
            // A zero divisor would end the simulated run with an error status, and the host
            // division would be undefined. Skipped pairs take no label number and add nothing to
            // want, which keeps program and expectations in step.
            if (op.divide && (b == 0 || (a == 0x80000000 && b == 0xFFFFFFFF))) continue;
            std::string k = "k" + std::to_string(n++);
            data += k + ":\tdc.l\t" + hex(b) + "\n";
            // Y points at the constant and is compared with the same address afterwards. The long
            // branch lbne is needed because bad lies behind the whole generated body, far outside
            // the reach of a short branch.
            body += "\tldy\t#" + k + "\n" + load_xd(a) + "\tjsr\t" + op.reg + "\n\tcpy\t#" + k +
                    "\n\tlbne\tbad\n\tjsr\tpxd\n";
            want.push_back(op.fn(a, b));
            // the memory form computes b op a into var
            if (op.divide && (a == 0 || (b == 0x80000000 && a == 0xFFFFFFFF))) continue;
            // The memory form changes its left operand in place, so b is stored into var afresh
            // for each pair. X:D is printed first and var second, which makes three expected longs
            // per pair together with the register form.
            body += "\tmovw\t#" + hex(b >> 16, 4) + ",var\n\tmovw\t#" + hex(b & 0xFFFF, 4) + ",var+2\n";
            body += "\tldy\t#var\n" + load_xd(a) + "\tjsr\t" + op.mem +
                    "\n\tcpy\t#var\n\tlbne\tbad\n\tjsr\tpxd\n\tldx\tvar\n\tldd\tvar+2\n\tjsr\tpxd\n";
            // the divisions in memory keep X:D; the others leave the result there
            want.push_back(op.divide ? a : op.fn(b, a));
            // The value read back from var. It is b op a for every operation, whether or not X:D
            // also carries the result.
            want.push_back(op.fn(b, a));
        }
        SimRun r = run_program(std::string("long_") + op.reg, body, x(), data);
        ASSERT_EQ(r.status, 0) << op.reg << ": " << r.err;
        std::vector<uint32_t> got = words32(r.out);
        // The sizes are asserted before the loop, because it indexes got by the length of want and
        // a run that stopped early would be read past its end.
        ASSERT_EQ(got.size(), want.size()) << op.reg;
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << op.reg << " result " << i;
    }
}

// C's signed division on two's complement, 0x80000000 / -1 wrapping to
// 0x80000000 with remainder 0.
uint32_t signed_quotient(uint32_t a, uint32_t b) { return uint32_t(int64_t(int32_t(a)) / int32_t(b)); }
// Widening the dividend to 64 bits keeps 0x80000000 % -1 defined on the host. The remainder takes
// the sign of the dividend: 0xFFFFFFF9 (-7) by 2 gives -1, that is 0xFFFFFFFF. The divisor must
// not be zero.
uint32_t signed_remainder(uint32_t a, uint32_t b) { return uint32_t(int64_t(int32_t(a)) % int32_t(b)); }

// The operand pairs of the division edge cases: every dividend of a table
// over every divisor of one (divisors 1 and -1, of 16 bits, of 32 bits, the
// most negative), quotients just around a multiple of divisors above 16
// bits (where the quotient is estimated and then set right), and random
// pairs of every magnitude.
std::vector<std::pair<uint32_t, uint32_t>> division_pairs() {
    // The 13 dividends and 18 divisors give 234 pairs. The values around 0x7FFF, 0x8000, 0xFFFF
    // and 0x10000 lie on both sides of the step from a one-word to a two-word divisor.
    const uint32_t dividends[] = {0,          1,          7,          0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000,
                                  0x80000001, 0xFFFFFFFF, 0xFFFFFFFE, 1000000,    0x12345678, 0xFFFF8000};
    const uint32_t divisors[] = {1,          0xFFFFFFFF, 2,          7,          0x7FFF,     0x8000,
                                 0xFFFF,     0x10000,    0x10001,    0x00FFFFFF, 0x01000000, 0x7FFFFFFF,
                                 0x80000000, 0x80000001, 0xFFFF0000, 0x12345678, 0xFFFFFFF9, 0xFFFF8000};
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t a : dividends)
        for (uint32_t b : divisors) pairs.push_back({a, b});
    // Takes d*k - 1, d*k and d*k + 1 as dividends. The quotient goes from k - 1 to k within these
    // three, so an estimate that is off by one in either direction gives a wrong result for at
    // least one of them.
    for (uint32_t d : {0x10001u, 0x1FFFFu, 0x12345u, 0xFFFFFFu, 0x7FFF8001u})
        for (uint64_t k : {1u, 2u, 3u, 255u, 0x7FFFu, 0xFFFFu})
            for (int64_t e : {-1, 0, 1}) {
                // Computed in 64 bits so that products beyond 32 bits can be seen and dropped
                // rather than wrapped. For d = 0x10001 and k = 0xFFFF the product is 0xFFFFFFFF,
                // so its upper neighbour is left out.
                int64_t a = int64_t(d) * int64_t(k) + e;
                if (a >= 0 && a <= 0xFFFFFFFF) pairs.push_back({uint32_t(a), d});
            }
    std::mt19937 gen(29);
    // Fills the table up to 400 pairs. Independent shifts for a and b give quotients from zero up
    // to very large ones.
    while (pairs.size() < 400) {
        uint32_t a = gen() >> (gen() % 32), b = gen() >> (gen() % 32);
        if (gen() & 1) a = 0u - a;
        if (gen() & 1) b = 0u - b;
        // The shift can reduce b to zero. Such a pair is dropped and the loop tries again, because
        // a zero divisor would end the run in the middle of the table; that case gets programs of
        // its own.
        if (b != 0) pairs.push_back({a, b});
    }
    return pairs;
}

// Every division and remainder helper over the edge cases and random pairs:
// the register forms keep Y; the memory forms keep X:D and Y; __ldivqr (for
// ldiv) gives the quotient in X:D and the remainder at (0,y). A divisor of 0
// ends the run with status 136 through each entry.
TEST_P(RuntimeTest, LongDivisionEdgeCasesMatchTheHost) {
    struct Division {
        const char* name;
        bool memory;  // (0,y) = (0,y) op X:D, X:D and Y kept
        uint32_t (*fn)(uint32_t, uint32_t);
    } divisions[] = {
        {"c_ludv", false, [](uint32_t a, uint32_t b) { return a / b; }},
        {"c_lumd", false, [](uint32_t a, uint32_t b) { return a % b; }},
        {"c_ldiv", false, signed_quotient},
        {"c_lmod", false, signed_remainder},
        {"c_lgudv", true, [](uint32_t a, uint32_t b) { return a / b; }},
        {"c_lgumd", true, [](uint32_t a, uint32_t b) { return a % b; }},
        {"c_lgdiv", true, signed_quotient},
        {"c_lgmod", true, signed_remainder},
        {"__ldivqr", false, signed_quotient},
    };
    // A single table serves the nine routines, so the programs stay small: a loop of code and 8
    // bytes of data per pair, the dividend at offset 0 and the divisor at offset 4.
    std::vector<std::pair<uint32_t, uint32_t>> pairs = division_pairs();
    // The pairs as a table of dividend and divisor, walked by a loop.
    std::string table = "\tswitch\t.bss\nvar:\tds.b\t4\nptr:\tds.b\t2\n.const:\tsection\t.data\npairs:\n";
    for (auto [a, b] : pairs) table += "\tdc.l\t" + hex(a) + "," + hex(b) + "\n";
    table += "pairsend:\n";
    for (const Division& d : divisions) {
        // __ldivqr returns two results, so its program prints two longs per pair and want gets
        // quotient and remainder alternately.
        const bool both = std::string(d.name) == "__ldivqr";
        // The table position lives in ptr in memory because the call needs X, D and Y for its
        // operands.
        std::string body = "\tmovw\t#pairs,ptr\nnext:\tldy\tptr\n";
        if (d.memory)  // var = dividend, X:D = divisor
            body += "\tmovw\t0,y,var\n\tmovw\t2,y,var+2\n\tldx\t4,y\n\tldd\t6,y\n";
        else  // X:D = dividend, var = divisor
            body += "\tmovw\t4,y,var\n\tmovw\t6,y,var+2\n\tldx\t0,y\n\tldd\t2,y\n";
        // In both forms Y is the address of var during the call, so a single check covers them.
        // For the register forms var holds the divisor, for the memory forms the dividend and
        // later the result.
        body += "\tldy\t#var\n\tjsr\t" + std::string(d.name) + "\n\tcpy\t#var\n\tlbne\tbad\n";
        // X:D must still equal the divisor in the table. Y is reloaded from ptr for this
        // comparison, and X:D is overwritten with the result from var only after both words have
        // been checked.
        if (d.memory) body += "\tldy\tptr\n\tcpx\t4,y\n\tlbne\tbad\n\tcpd\t6,y\n\tlbne\tbad\n\tldx\tvar\n\tldd\tvar+2\n";
        body += "\tjsr\tpxd\n";
        // For __ldivqr the remainder has replaced the divisor in var, so it is fetched from there
        // once the quotient has been printed.
        if (both) body += "\tldx\tvar\n\tldd\tvar+2\n\tjsr\tpxd\n";
        // Steps over one 8-byte entry. The end test comes after the step, so the loop needs at
        // least one pair in the table.
        body += "\tldy\tptr\n\tleay\t8,y\n\tsty\tptr\n\tcpy\t#pairsend\n\tlbne\tnext\n";
        std::vector<uint32_t> want;
        for (auto [a, b] : pairs) {
            want.push_back(d.fn(a, b));
            if (both) want.push_back(signed_remainder(a, b));
        }
        SimRun r = run_program(std::string("division_") + d.name, body, x(), table);
        ASSERT_EQ(r.status, 0) << d.name << ": " << r.err;
        std::vector<uint32_t> got = words32(r.out);
        ASSERT_EQ(got.size(), want.size()) << d.name;
        // With two results per pair, i / 2 finds the operands for the message and an odd i marks
        // the remainder.
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(got[i], want[i]) << d.name << " of " << hex(pairs[i / (both ? 2 : 1)].first) << " and "
                                       << hex(pairs[i / (both ? 2 : 1)].second) << (both && i % 2 ? " (remainder)" : "");

        // A separate program for each entry, since the run ends inside the call. The register
        // forms get 0x12345678 in X:D and a zero in var. The memory forms have the roles swapped:
        // var is 1 and X:D is the zero divisor.
        uint32_t dividend = 0x12345678;
        std::string zero = "\tmovw\t#0,var\n\tmovw\t#" + std::string(d.memory ? "1" : "0") +
                           ",var+2\n\tldy\t#var\n" + load_xd(d.memory ? 0 : dividend) + "\tjsr\t" + d.name + "\n";
        r = run_program(std::string("division_zero_") + d.name, zero, x(), "\tswitch\t.bss\nvar:\tds.b\t4\n");
        // Had the routine returned, the program would have run on to its normal end with status 0,
        // so 136 also shows that control did not come back.
        EXPECT_EQ(r.status, 136) << d.name << ": " << r.err;
    }
}

// Long times a word in Y (signed and unsigned), and the mixed-sign word
// products that emul leaves in Y:D.
TEST_P(RuntimeTest, WordMultipliesMatchTheHost) {
    // Twenty longs by eight words with four products each, plus twenty negations, make 660 results
    // in one program. The vectors are compared whole, which covers the length as well.
    std::vector<uint32_t> ops = long_operands(4, 3);
    const uint16_t words[] = {0, 1, 0xFFFF, 0x8000, 0x7FFF, 3, 0x1234, 0xFEDC};
    std::string body;
    std::vector<uint32_t> want;
    for (uint32_t a : ops)
        for (uint16_t w : words) {
            std::string ly = "\tldy\t#" + hex(w, 4) + "\n";
            body += ly + load_xd(a) + "\tjsr\tc_lmlsw\n\tcpy\t#" + hex(w, 4) + "\n\tlbne\tbad\n\tjsr\tpxd\n";
            // The word is sign-extended before the multiplication, and the low 32 bits are kept.
            // With w = 0xFFFF this form multiplies by -1 and gives -a, while the unsigned form
            // below multiplies by 65535.
            want.push_back(a * uint32_t(int32_t(int16_t(w))));
            body += ly + load_xd(a) + "\tjsr\tc_lmluw\n\tcpy\t#" + hex(w, 4) + "\n\tlbne\tbad\n\tjsr\tpxd\n";
            want.push_back(a * w);
            uint16_t d = uint16_t(a);
            // X is loaded with a marker that must survive both word products. Their result comes
            // back in Y:D, so Y is moved to X after the check to suit pxd.
            std::string mul = "\tldx\t#$5a5a\n\tldd\t#" + hex(d, 4) + "\n" + ly;
            body += mul + "\tjsr\tc_emuld\n\tcpx\t#$5a5a\n\tlbne\tbad\n\ttfr\ty,x\n\tjsr\tpxd\n";
            // Here D is signed and Y unsigned; c_emuly below has it the other way round. The
            // product fits in 32 signed bits, the extreme being -32768 * 65535 = -2147450880, so
            // the host arithmetic cannot overflow.
            want.push_back(uint32_t(int32_t(int16_t(d)) * int32_t(w)));
            body += mul + "\tjsr\tc_emuly\n\tcpx\t#$5a5a\n\tlbne\tbad\n\ttfr\ty,x\n\tjsr\tpxd\n";
            want.push_back(uint32_t(int32_t(d) * int32_t(int16_t(w))));
        }
    for (uint32_t a : ops) {
        body += "\tldy\t#$1234\n" + load_xd(a) + "\tjsr\tc_lneg\n\tcpy\t#$1234\n\tlbne\tbad\n\tjsr\tpxd\n";
        // Subtraction from zero in unsigned arithmetic stays defined for 0x80000000, which is its
        // own negative.
        want.push_back(0u - a);
    }
    SimRun r = run_program("word_multiply", body, x());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(words32(r.out), want);
}

// Shifts by every count from 0 to 33 and a large count, in registers and in
// memory; the memory forms keep X; c_lursha shifts a 24-bit value.
TEST_P(RuntimeTest, LongShiftsMatchTheHost) {
    const uint32_t values[] = {0x80000001, 0x12345678, 0xFFFFFFFF, 0x7FFFFFFF, 1};
    // Shifting a 32-bit value by 32 or more is undefined in C++, so the three lambdas spell out
    // the expected result: zero for the left and the unsigned right shift, copies of the sign bit
    // for the signed one. 0x80000001 shifted right by 33 thus gives 0xFFFFFFFF in the signed form.
    auto lsh = [](uint32_t v, unsigned n) { return n >= 32 ? 0u : v << n; };
    auto ursh = [](uint32_t v, unsigned n) { return n >= 32 ? 0u : v >> n; };
    auto rsh = [](uint32_t v, unsigned n) { return uint32_t(int32_t(v) >> (n >= 32 ? 31 : n)); };
    struct Shift {
        const char *reg, *mem;
        uint32_t (*fn)(uint32_t, unsigned);
    } shifts[] = {{"c_llsh", "c_lglsh", lsh}, {"c_lrsh", "c_lgrsh", rsh}, {"c_lursh", "c_lgursh", ursh}};
    for (const Shift& sh : shifts) {
        std::string body, data = "\tswitch\t.bss\nvar:\tds.b\t4\n";
        std::vector<uint32_t> want;
        for (uint32_t v : values)
            for (unsigned n : {0u, 1u, 2u, 7u, 8u, 15u, 16u, 17u, 24u, 31u, 32u, 33u, 1000u}) {
                // The register form takes the count in Y and the value in X:D, and Y must still
                // hold the count afterwards.
                body += "\tldy\t#" + hex(n, 4) + "\n" + load_xd(v) + "\tjsr\t" + sh.reg + "\n\tcpy\t#" +
                        hex(n, 4) + "\n\tlbne\tbad\n\tjsr\tpxd\n";
                // The memory form takes the address in Y and the count in D. X has no part in the
                // operation, so it carries a marker that is checked before X is reused to print
                // var.
                body += "\tmovw\t#" + hex(v >> 16, 4) + ",var\n\tmovw\t#" + hex(v & 0xFFFF, 4) +
                        ",var+2\n\tldy\t#var\n\tldx\t#$4321\n\tldd\t#" + hex(n, 4) + "\n\tjsr\t" + sh.mem +
                        "\n\tcpy\t#var\n\tlbne\tbad\n\tcpx\t#$4321\n\tlbne\tbad\n\tldx\tvar\n\tldd\tvar+2\n"
                        "\tjsr\tpxd\n";
                // One expected value for the register form and one for the memory form, in the
                // order in which the program prints them.
                want.push_back(sh.fn(v, n));
                want.push_back(sh.fn(v, n));
            }
        SimRun r = run_program(std::string("shift_") + sh.reg, body, x(), data);
        ASSERT_EQ(r.status, 0) << sh.reg << ": " << r.err;
        EXPECT_EQ(words32(r.out), want) << sh.reg;
    }
    std::string body;
    std::vector<uint32_t> want;
    // The value is split as B for the top byte and X for the low word, with the count in A: $f2
    // and $3456 form 0xF23456, which shifted by 4 gives 0x000F2345 in X:D. Counts from 1 to 7 are
    // tried.
    for (unsigned n = 1; n <= 7; ++n) {
        body += "\tldx\t#$3456\n\tldab\t#$f2\n\tldaa\t#" + std::to_string(n) + "\n\tjsr\tc_lursha\n\tjsr\tpxd\n";
        want.push_back(0xF23456u >> n);
    }
    SimRun r = run_program("shift_lursha", body, x());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(words32(r.out), want);
}

// The condition codes a compare routine leaves answer every branch: each
// case writes one byte of branch outcomes (bit 0 beq, 1 blt, 2 ble, 3 bgt,
// 4 bge, 5 blo, 6 bls, 7 bhi) and the registers must be kept.
uint8_t expected_branches(int64_t sa, int64_t sb, uint64_t ua, uint64_t ub) {
    // The operands arrive in a signed and an unsigned view because the branches split into two
    // families. For 0xFFFFFFFF against 1 the signed view is -1 < 1 and sets blt and ble, while the
    // unsigned view is greater and sets bhi: 2+4+128 = 0x86. Equality is read from the signed
    // pair.
    uint8_t r = 0;
    if (sa == sb) r |= 1;
    if (sa < sb) r |= 2;
    if (sa <= sb) r |= 4;
    if (sa > sb) r |= 8;
    if (sa >= sb) r |= 16;
    if (ua < ub) r |= 32;
    if (ua <= ub) r |= 64;
    if (ua > ub) r |= 128;
    return r;
}

// Puts n in place of each % sign, so "l%" with 7 becomes "l7"; text without one comes back
// unchanged. The loop ends because the inserted digits contain no % themselves.
std::string numbered(std::string text, int n) {
    for (size_t p; (p = text.find('%')) != std::string::npos;) text.replace(p, 1, std::to_string(n));
    return text;
}

// Compares eleven operands with each other and with zero, 11 * 11 + 11 * 2 = 143 cases of one
// byte. The values include neighbours, the sign boundaries and pairs with an equal high or low
// word, so a routine looking at just one half is caught.
TEST_P(RuntimeTest, LongComparesSetConditionCodesForEveryBranch) {
    std::vector<uint32_t> ops = {0, 1, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x00010000, 0x0000FFFF,
                                 0x80000001, 0x12345678, 0x12345679, 0xFFFF0000};
    std::string body, data = ".const:\tsection\t.data\n";
    std::string want;
    int n = 0;
    for (size_t i = 0; i < ops.size(); ++i) data += "k" + std::to_string(i) + ":\tdc.l\t" + hex(ops[i]) + "\n";
    // Checks that Y still holds the address of the constant. It is placed after the branch byte
    // has been written, since cpy replaces the condition codes.
    auto keep = [](const std::string& k) {
        return "\tcpy\t#" + k + "\n\tlbne\tbad\n";
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        std::string ki = "k" + std::to_string(i);
        for (size_t j = 0; j < ops.size(); ++j) {
            std::string kj = "k" + std::to_string(j);
            body += numbered("\tldy\t#" + kj + "\n" + load_xd(ops[i]) + "\tjsr\tc_lcmp\n" + branch_byte(), n++);
            // X and D are compared with the operand after ccbyte has run. That works because
            // ccbyte restores D and leaves X and Y alone.
            body += "\tcpx\t#" + hex(ops[i] >> 16, 4) + "\n\tlbne\tbad\n\tcpd\t#" + hex(ops[i] & 0xFFFF, 4) +
                    "\n\tlbne\tbad\n" + keep(kj);
            // The same bits are passed twice: through int32_t they are sign-extended, as uint32_t
            // they are zero-extended to 64 bits.
            want += char(expected_branches(int32_t(ops[i]), int32_t(ops[j]), ops[i], ops[j]));
        }
        // c_lzmp compares the long at (0,y) with zero and c_lrzmp does the same for X:D. Against
        // an unsigned zero blo cannot be taken, and bls is taken for zero alone.
        body += numbered("\tldy\t#" + ki + "\n\tjsr\tc_lzmp\n" + branch_byte(), n++) + keep(ki);
        want += char(expected_branches(int32_t(ops[i]), 0, ops[i], 0));
        body += numbered(load_xd(ops[i]) + "\tjsr\tc_lrzmp\n" + branch_byte(), n++);
        want += char(expected_branches(int32_t(ops[i]), 0, ops[i], 0));
    }
    SimRun r = run_program("long_compare", body, x(), data);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(uint8_t(r.out[i]), uint8_t(want[i])) << "case " << i;
}

// Far pointers compare by page, then by offset; equality needs both.
TEST_P(RuntimeTest, FarPointerCompare) {
    // A far pointer is stored as the offset word, the page byte and a zero byte, four bytes in
    // all. In registers the offset is in X and the page in A, with B cleared.
    struct P {
        uint16_t offset;
        uint8_t page;
    } ps[] = {{0x8000, 0x30}, {0x8001, 0x30}, {0x8000, 0x31}, {0xBFFF, 0x2F}};
    std::string body, data = ".const:\tsection\t.data\n", want;
    int n = 0;
    for (size_t j = 0; j < 4; ++j)
        data += "p" + std::to_string(j) + ":\tdc.w\t" + hex(ps[j].offset, 4) + "\n\tdc.b\t" + hex(ps[j].page, 2) +
                ",0\n";
    for (const P& a : ps)
        for (size_t j = 0; j < 4; ++j) {
            body += numbered("\tldy\t#p" + std::to_string(j) + "\n\tldx\t#" + hex(a.offset, 4) + "\n\tldaa\t#" +
                                 hex(a.page, 2) + "\n\tclrb\n\tjsr\tc_pcmp\n" + branch_byte(),
                             n++);
            // Page above offset in a single number gives the required order: page $2F with offset
            // $BFFF is 0x2FBFFF, below page $30 with offset $8000 (0x308000) although its offset
            // is larger.
            uint32_t ka = uint32_t(a.page) << 16 | a.offset, kb = uint32_t(ps[j].page) << 16 | ps[j].offset;
            // The keys are small positive numbers, so the signed and unsigned views agree and both
            // branch families must give the same answer.
            uint8_t e = expected_branches(ka, kb, ka, kb);
            want += char(e);
        }
    SimRun r = run_program("far_compare", body, x(), data);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want);
}


// Dispatch through word and long switch tables (runs, compare list,
// default) and through a relative table. The position-independent library
// reads the same tables with every case address relative to its own word
// ("label-*"), as code compiled with -cr# writes them into its code section.
TEST_P(RuntimeTest, SwitchTablesReachTheirCases) {
    // One switch construct per row. A word table is a list of runs (count, first value, targets)
    // closed by a count of 0, then a count of target and value pairs, then the default target. In
    // the first table 11 falls in the run starting at 10, so its second target c2 is reached.
    struct Table {
        const char* name;
        const char* table;   // case addresses c1..c9 as plain labels
        const char* values;  // the values dispatched, in order
        // Fetches the next value and moves ptr on before it enters the routine. ptr has to be
        // stored first, because control goes straight to a case and does not return behind the
        // jump.
        const char* dispatch;
        const char* cases;   // case numbers printed
    } tables[] = {
        // word table: 10..12 -> c1..c3, -5..-4 -> c4,c5, 100 -> c6, -32768 -> c7, 32767 -> c8, else c9
        {"word", "\tdc.w\t3,10,c1,c2,c3\n\tdc.w\t2,-5,c4,c5\n\tdc.w\t0,3,c6,100,c7,-32768,c8,32767\n\tdc.w\tc9\n",
         "\tdc.w\t9,10,11,12,13,-5,-4,-6,100,-32768,32767,0,5000\n", "\tldd\t2,x+\n\tstx\tptr\n\tldy\t#tab\n\tjmp\tc_jtab\n",
         "\x09\x01\x02\x03\x09\x04\x05\x09\x06\x07\x08\x09\x09"},
        // long table: $10000..$10002 -> c1..c3, -1..0 -> c4,c5, $80000000 -> c6, 5 -> c7, empty run list end
        {"long",
         "\tdc.w\t3\n\tdc.l\t$10000\n\tdc.w\tc1,c2,c3\n\tdc.w\t2\n\tdc.l\t-1\n\tdc.w\tc4,c5\n"
         "\tdc.w\t0,2,c6\n\tdc.l\t$80000000\n\tdc.w\tc7\n\tdc.l\t5\n\tdc.w\tc9\n",
         "\tdc.l\t$ffff,$10000,$10001,$10002,$10003,-1,0,1,$80000000,5,$50000,-2\n",
         "\tldy\tptr\n\tleay\t4,y\n\tsty\tptr\n\tldd\t-2,y\n\tldx\t-4,y\n\tldy\t#tab\n\tjmp\tc_jltab\n",
         "\x09\x01\x02\x03\x09\x04\x05\x09\x06\x07\x09\x09"},
        // a list only, and a table with nothing but the default
        {"list", "\tdc.w\t0,2,c1,7,c2,-7\n\tdc.w\tc3\n", "\tdc.w\t7,-7,0\n",
         "\tldd\t2,x+\n\tstx\tptr\n\tldy\t#tab\n\tjmp\tc_jtab\n", "\x01\x02\x03"},
        {"default", "\tdc.w\t0,0,c8\n", "\tdc.w\t1,0\n", "\tldd\t2,x+\n\tstx\tptr\n\tldy\t#tab\n\tjmp\tc_jtab\n",
         "\x08\x08"},
        {"long_default", "\tdc.w\t0,0,c8\n", "\tdc.l\t1,0\n",
         "\tldy\tptr\n\tleay\t4,y\n\tsty\tptr\n\tldd\t-2,y\n\tldx\t-4,y\n\tldy\t#tab\n\tjmp\tc_jltab\n", "\x08\x08"},
        // relative table: index in D, the table behind the call
        {"relative", "", "\tdc.w\t2,0,1\n", "\tldd\t2,x+\n\tstx\tptr\n\tjsr\tc_jptab\n\tdc.w\tc4-*,c5-*,c6-*\n",
         "\x06\x04\x05"},
    };
    // Finds the bare labels c1 to c9. The word boundaries keep it away from the c inside
    // directives such as dc.w.
    static const std::regex case_label(R"(\bc([1-9])\b)");
    for (bool pic : {false, true})
        for (const Table& t : tables) {
            // Loops over the values until ptr reaches vals_end. Each case prints its number and
            // jumps back to next, so the output is the sequence of cases reached.
            std::string body = "\tmovw\t#vals,ptr\nnext:\tldx\tptr\n\tcpx\t#vals_end\n\tlbeq\tfinish\n" +
                               std::string(t.dispatch);
            for (int i = 1; i <= 9; ++i)
                body += "c" + std::to_string(i) + ":\tldab\t#" + std::to_string(i) + "\n\tjsr\tpb\n\tlbra\tnext\n";
            body += "finish:\n";
            // The position-independent form places the table in .text beside the case code, so
            // that "c1-*" is a distance within one section. The ordinary form keeps absolute
            // addresses in .const. The relative row has an empty table here, as its words stand
            // behind the jsr in the dispatch code.
            std::string table = pic ? "\tswitch\t.text\ntab:\n" + std::regex_replace(t.table, case_label, "c$1-*")
                                    : ".const:\tsection\t.data\ntab:\n" + std::string(t.table);
            std::string data = "\tswitch\t.bss\nptr:\tds.b\t2\n" + table + ".const:\tsection\t.data\nvals:\n" +
                               t.values + "vals_end:\n";
            SimRun r = run_program(std::string("switch_") + t.name + (pic ? "_pic" : ""), body, x(), data, 20000000,
                                   pic);
            ASSERT_EQ(r.status, 0) << t.name << (pic ? " pic " : " ") << r.err;
            // The expected bytes come from a C string, which ends at its first zero byte. That is
            // why case numbers start at 1.
            EXPECT_EQ(r.out, std::string(t.cases)) << t.name << (pic ? " pic" : "");
        }
}

// Start-up: initialised data copied, bss cleared, main's result the exit
// status; exit, abort, division by zero and stack overflow end the run with
// their statuses.
TEST_P(RuntimeTest, StartUpAndRunEndings) {
    std::string data = "\tswitch\t.data\nd1:\tdc.b\t$11,$22,$33\nd2:\tdc.w\t$4455\n\tswitch\t.bss\nb1:\tds.b\t5\n";
    // Prints eight bytes from d1 on: five initialised ones and three that must be zero, which
    // takes .bss lying directly behind .data. The body then returns $12a itself, ahead of the
    // harness's own ldd #0.
    std::string body = "\tldx\t#d1\n\tldy\t#8\nshow:\tldab\t1,x+\n\tjsr\tpb\n\tdbne\ty,show\n\tldd\t#$12a\n\trts\n";
    SimRun r = run_program("startup", body, x(), data);
    // Only the low byte of main's result reaches the exit status, so $12a arrives as 0x2a.
    EXPECT_EQ(r.status, 0x2a) << r.err;
    // The length is given explicitly because the expected text contains zero bytes, at which the
    // string constructor would otherwise stop.
    EXPECT_EQ(r.out, std::string("\x11\x22\x33\x44\x55\0\0\0", 8));
    // Programs that differ in how they end. If a routine that should end the run returned instead,
    // the harness would finish with status 0 and the comparison would fail. The nooverflow row is
    // the counterpart: c_check has to return with Y, X and D unchanged, and the body then returns
    // 5.
    struct Ending {
        const char* name;
        const char* body;
        int status;
    } endings[] = {
        {"exit", "\tldd\t#3\n\tjsr\t_exit\n", 3},
        {"abort", "\tjsr\t_abort\n", 134},
        {"divzero", "\tldy\t#zero\n\tldx\t#1\n\tldd\t#2\n\tjsr\tc_ldiv\n", 136},
        {"modzero", "\tldy\t#zero\n\tldx\t#0\n\tldd\t#0\n\tjsr\tc_lumd\n", 136},
        {"overflow", "\tldy\t#__memory-1\n\tjsr\tc_check\n", 139},
        {"nooverflow", "\tldy\t#$3000\n\tldx\t#$1234\n\tldd\t#$5678\n\tjsr\tc_check\n\tcpy\t#$3000\n\tlbne\tbad\n"
                       "\tcpx\t#$1234\n\tlbne\tbad\n\tcpd\t#$5678\n\tlbne\tbad\n\tldd\t#5\n\trts\n", 5},
    };
    // The page of fv is put into the page register at $30 before the byte is read through the
    // window, and the register is set to $30 again afterwards.
    if (!x()) {  // far data in flash page 0x31 behind the PPAGE window
        r = run_program("fdata", "\tmovb\t#page(fv),$30\n\tldab\tfv\n\tjsr\tpb\n\tmovb\t#$30,$30\n", false,
                        ".fdata:\tsection\t.data\nfv:\tdc.b\t'f'\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "f");
    }
    if (x()) {  // far data in a RAM page, initialised through GPAGE
        r = run_program("fdata", "\tmovb\t#phigh(fv),$10\n\tgldab\tplow(fv)\n\tjsr\tpb\n\tgldab\tplow(fv)+1\n"
                                 "\tjsr\tpb\n\tldab\tfb\n\tjsr\tpb\n",
                        true, ".fdata:\tsection\t.data\nfv:\tdc.b\t'x','y'\n\tswitch\t.data\nfb:\tdc.b\t'z'\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "xyz");
        // global constants, data and bss: main starts with GPAGE on their page
        r = run_program("global_sections", "\tldab\t$10\n\tjsr\tpb\n\tgldab\tgc\n\tjsr\tpb\n\tgldab\tgd\n\tjsr\tpb\n"
                                           "\tgldab\tgb\n\tjsr\tpb\n",
                        true, ".gconst:\tsection\t.data\ngc:\tdc.b\t'c'\n.gdata:\tsection\t.data\ngd:\tdc.b\t'd'\n"
                              ".gbss:\tsection\t.bss\ngb:\tds.b\t1\n");
        EXPECT_EQ(r.status, 0) << r.err;
        // The literal is split after \x0f because a hex escape takes in every hex digit that
        // follows, and c and d are hex digits. The first byte is the GPAGE value main finds at
        // $10; the last is the cleared byte of .gbss, which needs the explicit length.
        EXPECT_EQ(r.out, std::string("\x0f" "cd\0", 4));
    }
    // a program's own vector: swi enters the handler through 0xfff6
    r = run_program("swi", "\tldab\t#'a'\n\tswi\n\tjsr\tpb\n\tldd\t#9\n\trts\n", x(),
                    "handler:\tldab\t#'s'\n\tjsr\tpb\n\trti\nvectors:\tsection\t.data\n\tds.b\t$76\n\tdc.w\thandler\n");
    // The handler loads B with 's' and prints it; rti then restores the stacked B, so the pb after
    // the swi prints 'a'. The output "sa" shows both the entry and the return. The $76 filler
    // bytes put the handler's address at 0xfff6, counting from a section start of 0xff80.
    EXPECT_EQ(r.status, 9) << r.err;
    EXPECT_EQ(r.out, "sa");
    for (const Ending& e : endings) {
        // The same data goes with each ending: the long zero is the divisor of the divzero and
        // modzero programs, and __memory is the address the overflow program works from.
        r = run_program(std::string("end_") + e.name, e.body, x(),
                        "\txref\t__memory\n.const:\tsection\t.data\nzero:\tdc.l\t0\n");
        EXPECT_EQ(r.status, e.status) << e.name << ": " << r.err;
    }
}

// EEPROM stores through the command sequence, whole values and bit-fields,
// read back afterwards; RAM long bit-fields by c_bfget and c_bfput.
TEST_P(RuntimeTest, EepromStoresAndBitFields) {
    // Fills the 24 bytes at ee with a long, words, single bytes and block copies, then changes
    // three bit-fields inside them and prints the whole area. The word at ee+5 lies on an odd
    // address. The field masks stand in the code behind each jsr, so the routine has to return
    // past them; otherwise they would be executed.
    std::string body =
        "\tldy\t#ee\n\tldx\t#$1122\n\tldd\t#$3344\n\tjsr\tc_eewrl\n\tcpx\t#$1122\n\tlbne\tbad\n\tcpd\t#$3344\n"
        "\tlbne\tbad\n\tcpy\t#ee\n\tlbne\tbad\n"
        "\tldy\t#ee+5\n\tldd\t#$5566\n\tjsr\tc_eewrw\n"
        "\tldy\t#ee+7\n\tldab\t#$77\n\tjsr\tc_eewrc\n"
        "\tldy\t#ee+4\n\tldab\t#$aa\n\tjsr\tc_eewrc\n"
        "\tldx\t#ee+8\n\tldy\t#src\n\tldd\t#5\n\tjsr\tc_eewstx\n\tcpx\t#ee+8\n\tlbne\tbad\n"
        "\tldy\t#ee+13\n\tldx\t#src\n\tldd\t#3\n\tjsr\tc_eewsty\n\tcpy\t#ee+13\n\tlbne\tbad\n"
        "\tldx\t#ee+16\n\tldy\t#src\n\tjsr\tc_eewrd\n"
        "\tldy\t#ee\n\tldab\t#5\n\tjsr\tc_eewbfb\n\tdc.b\t$1c\n"
        "\tldy\t#ee+2\n\tldd\t#$ab\n\tjsr\tc_eewbfd\n\tdc.w\t$0ff0\n"
        "\tldy\t#ee+8\n\tldx\t#0\n\tldd\t#$5a\n\tjsr\tc_eewbfx\n\tdc.w\t$000f,$f000\n"
        "\tcpy\t#ee+8\n\tlbne\tbad\n\tcpd\t#$5a\n\tlbne\tbad\n"
        "\tldx\t#ee\n\tldy\t#24\nshow:\tldab\t1,x+\n\tjsr\tpb\n\tdbne\ty,show\n"
        // RAM long fields
        "\tmovw\t#$ffff,ram\n\tmovw\t#$ffff,ram+2\n\tldy\t#ram\n\tldx\t#0\n\tldd\t#$123\n\tjsr\tc_bfput\n"
        "\tdc.w\t$0003,$ff80\n\tcpd\t#$123\n\tlbne\tbad\n\tcpx\t#0\n\tlbne\tbad\n\tcpy\t#ram\n\tlbne\tbad\n\tldx\tram\n\tldd\tram+2\n\tjsr\tpxd\n\tjsr\tc_bfget\n\tdc.w\t$0003,$ff80\n\tjsr\tpxd\n"
        "\tldx\t#$8765\n\tldd\t#$4321\n\tjsr\tc_bfget\n\tdc.w\t$ffff,$ffff\n\tjsr\tpxd\n";
    // The area is 24 bytes: the long and the small stores use 0 to 7, the copies of five and three
    // bytes use 8 to 15, and the eight-byte copy uses 16 to 23.
    std::string data = ".eeprom:\tsection\t.data\nee:\tds.b\t24\n\tswitch\t.bss\nram:\tds.b\t4\n"
                       ".const:\tsection\t.data\nsrc:\tdc.b\t1,2,3,4,5,6,7,8\n";
    SimRun r = run_program("eeprom", body, x(), data);
    ASSERT_EQ(r.status, 0) << r.err;
    // The contents after the plain stores and before the bit-field stores, which are applied below
    // in the same order as in the program.
    std::vector<uint8_t> ee = {0x11, 0x22, 0x33, 0x44, 0xAA, 0x55, 0x66, 0x77, 1, 2, 3, 4, 5, 1, 2, 3,
                               1, 2, 3, 4, 5, 6, 7, 8};
    // Value 5 in mask $1c: 0x11 loses the masked bits and becomes 0x01, then 5 << 2 = 0x14 is
    // added, giving 0x15. The shift is the position of the lowest set bit in the mask.
    ee[0] = uint8_t((ee[0] & ~0x1C) | ((5 << 2) & 0x1C));
    // The word at ee+2 is 0x3344. Without the middle byte it is 0x3004, and 0xAB << 4 makes it
    // 0x3AB4.
    uint16_t w = uint16_t((ee[2] << 8 | ee[3]) & ~0x0FF0) | ((0xAB << 4) & 0x0FF0);
    ee[2] = uint8_t(w >> 8), ee[3] = uint8_t(w);
    // The long at ee+8 is 0x01020304 and its mask 0x000FF000 spans two of the bytes. Storing 0x5A
    // gives 0x0105A304, which is then split back into four bytes.
    uint32_t l = uint32_t(ee[8]) << 24 | uint32_t(ee[9]) << 16 | uint32_t(ee[10]) << 8 | ee[11];
    l = (l & ~0x000FF000u) | ((0x5Au << 12) & 0x000FF000u);
    for (int i = 0; i < 4; ++i) ee[8 + i] = uint8_t(l >> (24 - 8 * i));
    // 24 EEPROM bytes and three longs. The exact size is asserted before the output is indexed and
    // cut at byte 24.
    ASSERT_EQ(r.out.size(), 24u + 12u);
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(uint8_t(r.out[i]), ee[i]) << "EEPROM byte " << i;
    std::vector<uint32_t> rest = words32(r.out.substr(24));
    // Starting from all ones, the field of mask 0x0003FF80 is cleared to 0xFFFC007F and filled
    // with 0x123 << 7 = 0x9180, which gives 0xFFFC91FF. Reading the field back must return 0x123,
    // and the full mask must return the long unchanged.
    uint32_t field = (0xFFFFFFFFu & ~0x0003FF80u) | ((0x123u << 7) & 0x0003FF80u);
    EXPECT_EQ(rest, (std::vector<uint32_t>{field, 0x123u, 0x87654321u}));
}


// HCS12X global addresses of the chip's memory map.
uint32_t global_of(uint16_t a, uint8_t rpage, uint8_t epage, uint8_t ppage) {
    // The ranges are tested in ascending order, so each line needs just its upper bound. Windowed
    // ranges use the page passed in; the fixed ones have their page written out (0xFF and 0xFD).
    // For 0x9ABC with ppage 0xE3 the result is 0x400000 + 0x38C000 + 0x1ABC = 0x78DABC.
    if (a < 0x0800) return a;
    if (a < 0x0C00) return 0x100000u + epage * 0x400u + (a & 0x3FF);
    if (a < 0x1000) return 0x100000u + 0xFFu * 0x400u + (a & 0x3FF);
    if (a < 0x2000) return rpage * 0x1000u + (a & 0xFFF);
    if (a < 0x4000) return 0xFC000u + a;
    if (a < 0x8000) return 0x400000u + 0xFDu * 0x4000u + (a & 0x3FFF);
    if (a < 0xC000) return 0x400000u + ppage * 0x4000u + (a & 0x3FFF);
    return 0x400000u + 0xFFu * 0x4000u + (a & 0x3FFF);
}

// Near and far pointers to global addresses; global and windowed block
// copies; a long bit-field stored through GPAGE.
TEST(RuntimeS12X, FarPointersAndPagedCopies) {
    // This test stands outside the RuntimeTest fixture, as it has no HCS12 variant, and so needs
    // its own check that the library has been built.
    if (!std::filesystem::is_regular_file(std::string(VT_BUILD_DIR) + "/lib/vrts12x.lib")) GTEST_SKIP();
    // Both ends of each address range, followed by one address inside the RAM window and one
    // inside the flash window.
    const uint16_t near[] = {0x0010, 0x07FF, 0x0800, 0x0BFF, 0x0C00, 0x0FFF, 0x1000, 0x1FFF, 0x2000,
                             0x3FFF, 0x4000, 0x7FFF, 0x8000, 0xBFFF, 0xC000, 0xFFFF, 0x1234, 0x9ABC};
    // Loads the page registers at $16, $17 and $30 with $f9, $fd and $e3. global_of gets the same
    // three values below, so the two have to be changed together.
    std::string body = "\tmovb\t#$f9,$16\n\tmovb\t#$fd,$17\n\tmovb\t#$e3,$30\n";
    std::vector<uint32_t> want;
    for (uint16_t a : near) {
        body += "\tldy\t#$7777\n\tldd\t#" + hex(a, 4) + "\n\tjsr\tc_stofg\n\tcpy\t#$7777\n\tlbne\tbad\n\tjsr\tpxd\n";
        uint32_t g = global_of(a, 0xF9, 0xFD, 0xE3);
        // The routine returns the page in the high byte of X, a zero in the low byte and the
        // 16-bit offset in D. Global 0x78DABC is therefore printed as 0x7800DABC.
        want.push_back((g >> 16) << 24 | (g & 0xFFFF));
    }
    // Pairs of window offset and page with the global address worked out by hand. For c_fptog,
    // offset 0x9234 in page 0xE5 is 0x400000 + 0xE5 * 0x4000 + 0x1234 = 0x795234.
    struct Far {
        const char* routine;
        uint16_t offset;
        uint8_t page;
        uint32_t global;
    } fars[] = {{"c_fptog", 0x8000, 0xE0, 0x780000}, {"c_fptog", 0xBFFF, 0xFF, 0x7FFFFF},
                {"c_fptog", 0x9234, 0xE5, 0x795234}, {"c_fetog", 0x0800, 0xFC, 0x13F000},
                {"c_fetog", 0x0BFF, 0xFF, 0x13FFFF}, {"c_fdtog", 0x1000, 0xF8, 0x0F8000},
                {"c_fdtog", 0x1ABC, 0xFE, 0x0FEABC}};
    for (const Far& f : fars) {
        // These routines take and return the offset in X and the page in A, so exg swaps the two
        // registers to print the page first, as in the near cases.
        body += "\tldx\t#" + hex(f.offset, 4) + "\n\tldaa\t#" + hex(f.page, 2) + "\n\tclrb\n\tjsr\t" + f.routine +
                "\n\texg\td,x\n\tjsr\tpxd\n";
        want.push_back((f.global >> 16) << 24 | (f.global & 0xFFFF));
    }
    // global copy $2100 -> $3200 (pages $fe, $ff), windowed copy through RPAGE
    // (the copies keep D: compiled code may still hold a value there)
    // $fe:$1110 -> $ff:$1220 (= $2110 -> $3220)
    body +=
        "\tsts\tspsave\n\tmovw\t#$0f00,2,-s\n\tmovw\t#$e100,2,-s\n\tldx\t#$f200\n\tldaa\t#$0f\n\tclrb\n\tldy\t#5\n"
        "\tjsr\tc_gsmov\n\tcps\tspsave\n\tlbne\tbad\n\tcpd\t#$0f00\n\tlbne\tbad\n\tcpx\t#$f200\n\tlbne\tbad\n\tcpy\t#5\n\tlbne\tbad\n"
        "\tldx\t$3200\n\tldd\t$3202\n\tjsr\tpxd\n\tldab\t$3204\n\tjsr\tpb\n"
        "\tmovw\t#$fe00,2,-s\n\tmovw\t#$1110,2,-s\n\tldx\t#$1220\n\tldaa\t#$ff\n\tclrb\n\tldy\t#4\n"
        "\tjsr\tc_dsmov\n\tcps\tspsave\n\tlbne\tbad\n\tcpd\t#$ff00\n\tlbne\tbad\n\tldaa\t$16\n\tcmpa\t#$f9\n\tlbne\tbad\n"
        "\tldx\t$3220\n\tldd\t$3222\n\tjsr\tpxd\n"
        "\tmovb\t#$0f,$10\n\tmovw\t#$ffff,$2104\n\tmovw\t#$ffff,$2106\n\tldy\t#$e104\n\tldx\t#0\n\tldd\t#$2\n"
        "\tjsr\tc_bfgput\n\tdc.w\t$0000,$0030\n\tldx\t$2104\n\tldd\t$2106\n\tjsr\tpxd\n"
        // doubles through GPAGE: $2100.. -> $3300 (global), back to $3310, pushed from global $3300
        "\tldx\t#$f300\n\tldy\t#$2100\n\tjsr\tc_dtodg\n\tldx\t#$3310\n\tldy\t#$f300\n\tjsr\tc_dgtod\n"
        "\tldx\t$3314\n\tldd\t$3316\n\tjsr\tpxd\n\tldy\t#$f300\n\tjsr\tc_dgtos\n\tpulx\n\tpuld\n\tjsr\tpxd\n"
        "\tleas\t4,s\n";
    // EEPROM to EEPROM through the EPAGE window: page $ff offset $0810 (= $0c10) -> page $fe offset $0900
    body += "\tmovw\t#$ff00,2,-s\n\tmovw\t#$0810,2,-s\n\tldx\t#$0900\n\tldaa\t#$fe\n\tclrb\n\tldy\t#3\n"
            "\tjsr\tc_esmov\n\tcps\tspsave\n\tlbne\tbad\n\tcpd\t#$fe00\n\tlbne\tbad\n\tldaa\t$17\n\tcmpa\t#$fd\n\tlbne\tbad\n"
            "\tmovb\t#$fe,$17\n\tldx\t$0900\n\tldd\t$0902\n\tmovb\t#$fd,$17\n\tjsr\tpxd\n";
    // The three source bytes lie $10 into the EEPROM section, where the windowed copy reads them
    // at offset $0810 of page $ff. Only three are copied; the fourth byte printed is expected to
    // be $ff.
    std::string data = "\tswitch\t.bss\nspsave:\tds.b\t2\n.eeprom:\tsection\t.data\n\tds.b\t$10\n\tdc.b\t$e1,$e2,$e3\n";
    // sources: $2100.. = 1..5, $2110.. = $a1..$a4
    std::string init = "\tldx\t#$2100\n\tldab\t#1\nfill:\tstab\t1,x+\n\tincb\n\tcmpb\t#6\n\tbne\tfill\n"
                       "\tmovw\t#$a1a2,$2110\n\tmovw\t#$a3a4,$2112\n";
    // The fill code has to run ahead of the body because the copies read the RAM it prepares at
    // $2100 and $2110.
    SimRun r = run_program("far_pointers", init + body, true, data);
    ASSERT_EQ(r.status, 0) << r.err;
    want.push_back(0x01020304);
    std::string out = r.out;
    std::vector<uint32_t> got = words32(out.substr(0, want.size() * 4));
    EXPECT_EQ(got, want);
    // The longs collected in want are followed by the single fifth byte of the global copy, which
    // breaks the 4-byte rhythm. The output is therefore cut into three pieces: longs, one byte,
    // and five more longs (20 bytes).
    ASSERT_EQ(out.size(), want.size() * 4 + 1 + 20);
    EXPECT_EQ(uint8_t(out[want.size() * 4]), 5);
    // The second long is the field store: 2 in mask $0030 turns 0xFFFFFFFF into 0xFFFFFFEF at
    // $2104. The third is the same long after two double copies, being bytes 4 to 7 of the eight
    // at $2100, and the fourth is the upper half of that double taken from the stack.
    EXPECT_EQ(words32(out.substr(want.size() * 4 + 1)),
              (std::vector<uint32_t>{0xA1A2A3A4, 0xFFFFFFEF, 0xFFFFFFEF, 0x01020304, 0xE1E2E3FF}));
}


// Copies the bit pattern with memcpy, which is defined behaviour where a pointer cast would not
// be. Comparing patterns tells -0 from +0, which == on doubles does not.
uint64_t bits_of(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}
double double_of(uint64_t u) {
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}
uint32_t bits_of(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
// The inverse of bits_of(float); it also builds values that have no handy literal, such as the
// smallest subnormal from pattern 1.
float float_of(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Operands: special values, random bit patterns of every exponent
// (subnormals, infinities and NaNs among them), and pairs of nearby values.
std::vector<uint64_t> double_operands(size_t count, uint32_t seed) {
    // Both zeros, both infinities, a NaN, the ends of the subnormal and normal ranges, and some
    // ordinary numbers. These 17 are returned even if count is smaller.
    std::vector<uint64_t> v = {0, 0x8000000000000000, 0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000,
                               1, 0x000FFFFFFFFFFFFF, 0x0010000000000000, 0x7FEFFFFFFFFFFFFF, bits_of(1.0),
                               bits_of(-1.0), bits_of(1.5), bits_of(0.1), bits_of(3.0), bits_of(1e300), bits_of(1e-300),
                               bits_of(-2.5e-310)};
    std::mt19937_64 gen(seed);
    while (v.size() < count) {
        uint64_t r = gen();
        switch (gen() % 4) {
        case 0: v.push_back(r); break;  // any pattern
        // Keeps the random sign and fraction and sets an exponent from 2^-32 to 2^31. Two such
        // values are close enough in size for sums to overlap and round, which rarely happens with
        // fully random exponents.
        case 1: v.push_back((r & 0x800FFFFFFFFFFFFF) | (uint64_t(1023 + int(gen() % 64) - 32) << 52)); break;
        case 2: v.push_back(r & 0x801FFFFFFFFFFFFF); break;  // subnormal and smallest normal
        default: v.push_back(bits_of(double(int64_t(r) >> (gen() % 64)))); break;  // integral values
        }
    }
    return v;
}

std::vector<uint32_t> float_operands(size_t count, uint32_t seed) {
    // The single-precision counterpart of the double list, with 15 fixed values ahead of the
    // random ones.
    std::vector<uint32_t> v = {0, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 1, 0x007FFFFF, 0x00800000,
                               0x7F7FFFFF, bits_of(1.0f), bits_of(-1.0f), bits_of(0.1f), bits_of(3.0f), bits_of(1e30f),
                               bits_of(-1e-40f)};
    std::mt19937 gen(seed);
    while (v.size() < count) {
        uint32_t r = gen();
        switch (gen() % 4) {
        case 0: v.push_back(r); break;
        // Exponents from 2^-16 to 2^15, again so that additions overlap. The next case leaves just
        // the lowest exponent bit, which yields subnormals and the smallest normal numbers.
        case 1: v.push_back((r & 0x807FFFFF) | (uint32_t(127 + int(gen() % 32) - 16) << 23)); break;
        case 2: v.push_back(r & 0x80FFFFFF); break;
        default: v.push_back(bits_of(float(int32_t(r) >> (gen() % 32)))); break;
        }
    }
    return v;
}

// Writes the low n bytes with the most significant first, the byte order of the target, whatever
// the host's own order: dc_bytes(0x1234, 2) gives $12,$34.
std::string dc_bytes(uint64_t v, int n) {
    std::string s = "\tdc.b\t";
    for (int i = n - 1; i >= 0; --i) s += hex(uint32_t(v >> (8 * i)) & 0xFF, 2) + (i ? "," : "\n");
    return s;
}

// The reverse of dc_bytes for program output. It does not check the range, so the caller has to
// make sure that at + n lies within out.
uint64_t be(const std::string& out, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(out[at + i]);
    return v;
}

// Any NaN is accepted where the host gives a NaN, because its sign and payload may differ between
// host and target. Other results must match bit for bit, the sign of zero included.
bool same_double(uint64_t got, double want) {
    return std::isnan(want) ? std::isnan(double_of(got)) : got == bits_of(want);
}
bool same_float(uint32_t got, float want) {
    return std::isnan(want) ? std::isnan(float_of(got)) : got == bits_of(want);
}

// Double arithmetic bit for bit against the host over a random table; the
// routines keep D, X and Y (compiled code may hold a value in D across them).
TEST_P(RuntimeTest, DoubleArithmeticMatchesTheHost) {
    std::vector<uint64_t> ops = double_operands(120, 11);
    std::mt19937 gen(2);
    std::string data = "\tswitch\t.bss\nptr:\tds.b\t2\nacc:\tds.b\t8\n.const:\tsection\t.data\ntab:\n";
    std::vector<std::pair<uint64_t, uint64_t>> pairs;
    for (size_t i = 0; i < ops.size(); ++i) {
        uint64_t a = ops[i], b = ops[gen() % ops.size()];
        // Every fourth pair differs in the low 20 bits at most, and about half of those have
        // opposite signs. Adding or subtracting them cancels the leading bits and tests the
        // renormalising of small differences.
        if (i % 4 == 1) b = a ^ (gen() & 0xFFFFF) ^ (gen() % 2 ? 0x8000000000000000 : 0);  // near values
        pairs.push_back({a, b});
        data += dc_bytes(a, 8) + dc_bytes(b, 8);
    }
    // p8 writes the eight bytes at X and keeps X, but uses A as counter and B for the data. D
    // therefore has to be checked before it is called.
    data += "tab_end:\np8:\tpshx\n\tldaa\t#8\np8l:\tldab\t1,x+\n\tstab\t$cf\n\tdbne\ta,p8l\n\tpulx\n\trts\n";
    const char* routines[] = {"c_dadd", "c_dsub", "c_dmul", "c_ddiv"};
    std::string body;
    for (int k = 0; k < 4; ++k) {
        std::string n = std::to_string(k);
        // One loop over the table for each routine, with the routine's number in the labels to
        // keep them distinct.
        body += "\tmovw\t#tab,ptr\nl" + n + ":\tldx\tptr\n\tcpx\t#tab_end\n\tlbeq\te" + n + "\n";
        // The left operand is copied to acc because the routine replaces it with the result; the
        // table has to stay intact for the next routines.
        for (int b = 0; b < 8; b += 2) body += "\tmovw\t" + std::to_string(b) + ",x,acc+" + std::to_string(b) + "\n";
        // X points at acc, Y at the right operand inside the table, and D holds a marker. D is
        // checked first, because the check of Y needs D: Y minus 8 must equal ptr.
        body += "\tleay\t8,x\n\tldx\t#acc\n\tldd\t#23117\n\tjsr\t" + std::string(routines[k]) +
                "\n\tcpd\t#23117\n\tlbne\tbad\n\tcpx\t#acc\n\tlbne\tbad\n\ttfr\ty,d\n\tsubd\t#8\n\tcpd\tptr\n\tlbne\tbad\n\tjsr\tp8\n"
                "\tldx\tptr\n\tleax\t16,x\n\tstx\tptr\n\tlbra\tl" + n + "\ne" + n + ":\n";
    }
    SimRun r = run_program("double_arith", body, x(), data, 400000000);
    ASSERT_EQ(r.status, 0) << r.err;
    // Eight bytes for each of four routines per pair. With the size confirmed, the be calls below
    // stay within the output.
    ASSERT_EQ(r.out.size(), pairs.size() * 32);
    size_t at = 0;
    for (int k = 0; k < 4; ++k)
        for (auto [a, b] : pairs) {
            double da = double_of(a), db = double_of(b);
            // The expected value is the host's own double arithmetic. The loop order, routine
            // first and pair second, mirrors the order of the generated code.
            double want = k == 0 ? da + db : k == 1 ? da - db : k == 2 ? da * db : da / db;
            uint64_t got = be(r.out, at, 8);
            at += 8;
            EXPECT_TRUE(same_double(got, want)) << routines[k] << " " << std::hex << a << " " << b << " got " << got
                                                << " want " << bits_of(want);
        }
}

// Float arithmetic in both forms, bit for bit against the host.
TEST_P(RuntimeTest, FloatArithmeticMatchesTheHost) {
    std::vector<uint32_t> ops = float_operands(120, 23);
    std::mt19937 gen(4);
    std::string data = "\tswitch\t.bss\nptr:\tds.b\t2\nvar:\tds.b\t4\n.const:\tsection\t.data\ntab:\n";
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t i = 0; i < ops.size(); ++i) {
        uint32_t a = ops[i], b = ops[gen() % ops.size()];
        // The float version of the near pairs: the low ten bits change and half of the signs are
        // flipped.
        if (i % 4 == 1) b = a ^ (gen() & 0x3FF) ^ (gen() % 2 ? 0x80000000 : 0);
        pairs.push_back({a, b});
        data += "\tdc.l\t" + hex(a) + "," + hex(b) + "\n";
    }
    data += "tab_end:\n";
    const char* reg[] = {"c_fadd", "c_fsub", "c_fmul", "c_fdiv"};
    const char* mem[] = {"c_fgadd", "c_fgsub", "c_fgmul", "c_fgdiv"};
    std::string body;
    for (int k = 0; k < 4; ++k) {
        std::string n = std::to_string(k);
        body += "\tmovw\t#tab,ptr\nl" + n + ":\tldy\tptr\n\tcpy\t#tab_end\n\tlbeq\te" + n + "\n";
        // In the register form X:D is the left operand and Y points at the right one. The result
        // has to be saved with pshd while D is used to check Y, and is pulled again before
        // printing.
        body += "\tldx\t0,y\n\tldd\t2,y\n\tleay\t4,y\n\tjsr\t" + std::string(reg[k]) +
                "\n\tpshd\n\ttfr\ty,d\n\tsubd\t#4\n\tcpd\tptr\n\tlbne\tbad\n\tpuld\n\tjsr\tpxd\n";
        // The memory form works on a copy of the left operand in var, with the right operand in
        // X:D. It prints X:D and then var, so each pair and operation yields three longs.
        body += "\tldy\tptr\n\tmovw\t0,y,var\n\tmovw\t2,y,var+2\n\tldx\t4,y\n\tldd\t6,y\n\tldy\t#var\n\tjsr\t" +
                std::string(mem[k]) + "\n\tcpy\t#var\n\tlbne\tbad\n\tjsr\tpxd\n\tldx\tvar\n\tldd\tvar+2\n\tjsr\tpxd\n";
        body += "\tldy\tptr\n\tleay\t8,y\n\tsty\tptr\n\tlbra\tl" + n + "\ne" + n + ":\n";
    }
    SimRun r = run_program("float_arith", body, x(), data, 400000000);
    ASSERT_EQ(r.status, 0) << r.err;
    // Four operations of three longs, 48 bytes per pair.
    ASSERT_EQ(r.out.size(), pairs.size() * 4 * 12);
    std::vector<uint32_t> got = words32(r.out);
    size_t at = 0;
    for (int k = 0; k < 4; ++k)
        for (auto [a, b] : pairs) {
            float fa = float_of(a), fb = float_of(b);
            float want = k == 0 ? fa + fb : k == 1 ? fa - fb : k == 2 ? fa * fb : fa / fb;
            for (int form = 0; form < 3; ++form) {
                // The memory form keeps X:D: its right operand is still there.
                if (form == 1) {
                    EXPECT_EQ(got[at + form], b) << mem[k] << " changed X:D";
                    continue;
                }
                EXPECT_TRUE(same_float(got[at + form], want))
                    << reg[k] << " form " << form << " " << std::hex << a << " " << b << " got " << got[at + form]
                    << " want " << bits_of(want);
            }
            at += 3;
        }
}


uint8_t expected_float_branches(double a, double b) {
    // Replacing the operands by 1 and 0 gives bgt, bge and bhi, 8+16+128 = 0x98, whichever side
    // holds the NaN.
    if (std::isnan(a) || std::isnan(b)) a = 1, b = 0;  // unordered: unequal and not less, read as greater
    // Turns the order into small integers for both views: -1, 0 or 1 against 0 for the signed
    // branches and 0, 1 or 2 against 1 for the unsigned ones. Both families must therefore agree,
    // and -0 and +0 come out equal since neither is less.
    return expected_branches(a < b ? -1 : a > b, 0, a < b ? 0 : a > b ? 2 : 1, 1);
}

// Float and double comparisons answer every branch; NaN is unordered;
// -0 equals +0. Registers are kept.
TEST_P(RuntimeTest, FloatComparesSetConditionCodesForEveryBranch) {
    std::vector<uint64_t> d = {0, 0x8000000000000000, bits_of(1.0), bits_of(-1.0), bits_of(2.0), 0x7FF0000000000000,
                               0xFFF0000000000000, 0x7FF8000000000000, 1, 0x8000000000000001, bits_of(1.0000000000000002)};
    std::string body, data = ".const:\tsection\t.data\n", want;
    std::vector<float> fv;
    int n = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        data += "d" + std::to_string(i) + ":\n" + dc_bytes(d[i], 8);
        float f = float(double_of(d[i]));
        // The smallest double subnormal would become zero when narrowed, so the float list gets
        // its own smallest subnormal, here and with the minus sign below. 1.0000000000000002 does
        // narrow to 1.0f, so the float compare expects equality where the double compare does not.
        if (d[i] == 1) f = float_of(1);  // smallest subnormals of each width
        if (d[i] == 0x8000000000000001) f = float_of(0x80000001);
        data += "f" + std::to_string(i) + ":\tdc.l\t" + hex(bits_of(f)) + "\n";
        fv.push_back(f);
    }
    auto keep_xy = [](const std::string& xv, const std::string& yv) {
        return "\tcpx\t#" + xv + "\n\tlbne\tbad\n\tcpy\t#" + yv + "\n\tlbne\tbad\n";
    };
    for (size_t i = 0; i < d.size(); ++i) {
        std::string di = "d" + std::to_string(i), fi = "f" + std::to_string(i);
        for (size_t j = 0; j < d.size(); ++j) {
            std::string dj = "d" + std::to_string(j), fj = "f" + std::to_string(j);
            // c_dcmp gets both operands by address, in X and Y. c_fcmp gets the left one by value
            // in X:D and the right one by address in Y.
            body += numbered("\tldx\t#" + di + "\n\tldy\t#" + dj + "\n\tjsr\tc_dcmp\n" + branch_byte(), n++) +
                    keep_xy(di, dj);
            want += char(expected_float_branches(double_of(d[i]), double_of(d[j])));
            body += numbered("\tldy\t#" + fj + "\n\tldx\t" + fi + "\n\tldd\t" + fi + "+2\n\tjsr\tc_fcmp\n" + branch_byte(),
                             n++);
            body += "\tcpy\t#" + fj + "\n\tlbne\tbad\n";
        }
        body += numbered("\tldy\t#" + di + "\n\tjsr\tc_dzmp\n" + branch_byte(), n++);
        want += char(expected_float_branches(double_of(d[i]), 0.0));
        body += numbered("\tldy\t#" + fi + "\n\tjsr\tc_fzmp\n" + branch_byte(), n++);
    }
    // the float expectations, in the order written
    std::string full;
    // The program alternates between double and float results, while want holds the double ones
    // alone. This loop walks the same i and j order and puts a float byte behind each double byte,
    // 24 bytes for each i.
    size_t w = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        for (size_t j = 0; j < d.size(); ++j) {
            full += want[w++];
            full += char(expected_float_branches(fv[i], fv[j]));
        }
        full += want[w++];
        full += char(expected_float_branches(fv[i], 0.0));
    }
    SimRun r = run_program("float_compare", body, x(), data);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), full.size());
    for (size_t i = 0; i < full.size(); ++i) EXPECT_EQ(uint8_t(r.out[i]), uint8_t(full[i])) << "case " << i;
}

// Conversions between int, unsigned int, long, unsigned long, float and
// double, bit for bit against the host (integers toward zero).
TEST_P(RuntimeTest, ConversionsMatchTheHost) {
    std::vector<uint32_t> ints = long_operands(14, 9);
    std::vector<uint64_t> ds = double_operands(40, 5);
    std::vector<uint32_t> fs = float_operands(40, 6);
    std::mt19937 gen(8);
    for (int i = 0; i < 20; ++i) {  // in the range of the integer conversions
        // Scales a random 32-bit integer down by up to 39 binary places. The magnitude stays
        // within 2^31, so the long conversions apply, and the fraction bits left over test the
        // truncation.
        ds.push_back(bits_of(std::ldexp(double(int32_t(gen())), -int(gen() % 40))));
        fs.push_back(bits_of(std::ldexp(float(int32_t(gen())), -int(gen() % 40))));
    }
    std::string body, data = "\tswitch\t.bss\nacc:\tds.b\t8\n.const:\tsection\t.data\n";
    data += "p8:\tpshx\n\tldaa\t#8\np8l:\tldab\t1,x+\n\tstab\t$cf\n\tdbne\ta,p8l\n\tpulx\n\trts\n";
    std::string want;
    // Appends the low n bytes of v, most significant first, matching what p8, pxd and pd write.
    auto put = [&](uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) want += char(v >> (8 * i));
    };
    // The bounds are open and one beyond the integer limits because conversion cuts toward zero:
    // -2147483648.9 still becomes -2147483648. Values outside, and NaN, which fails both
    // comparisons, are left out since the host cast would be undefined.
    auto in_long = [](double v) { return v > -2147483649.0 && v < 2147483648.0; };
    auto in_int = [](double v) { return v > -32769.0 && v < 32768.0; };
    // integers to float and double
    for (uint32_t v : ints) {
        std::string lx = load_xd(v), ld = "\tldd\t#" + hex(v & 0xFFFF, 4) + "\n";
        const char* to_d[] = {"c_itod", "c_uitod", "c_ltod", "c_ultod"};
        // The order matches to_d: the first two entries see the low word as signed or unsigned,
        // the last two the whole long. For 0xFFFF that is -1, 65535, 65535 and 65535.
        double dv[] = {double(int16_t(v)), double(uint16_t(v)), double(int32_t(v)), double(v)};
        for (int k = 0; k < 4; ++k) {
            // The double is delivered at (0,y). Y is checked before X takes over the address for
            // p8.
            body += (k < 2 ? ld : lx) + "\tldy\t#acc\n\tjsr\t" + to_d[k] + "\n\tcpy\t#acc\n\tlbne\tbad\n\tldx\t#acc\n\tjsr\tp8\n";
            put(bits_of(dv[k]), 8);
        }
        const char* to_f[] = {"c_itof", "c_uitof", "c_ltof", "c_ultof"};
        float fv[] = {float(int16_t(v)), float(uint16_t(v)), float(int32_t(v)), float(v)};
        for (int k = 0; k < 4; ++k) {
            // A float comes back in X:D, so Y is free to carry a marker that the conversion must
            // preserve.
            body += (k < 2 ? ld : lx) + "\tldy\t#$4321\n\tjsr\t" + to_f[k] + "\n\tcpy\t#$4321\n\tlbne\tbad\n\tjsr\tpxd\n";
            put(bits_of(fv[k]), 4);
        }
    }
    // doubles to float and integers
    for (size_t i = 0; i < ds.size(); ++i) {
        std::string k = "d" + std::to_string(i);
        data += k + ":\n" + dc_bytes(ds[i], 8);
        double v = double_of(ds[i]);
        body += "\tldy\t#" + k + "\n\tjsr\tc_dtof\n\tcpy\t#" + k + "\n\tlbne\tbad\n\tjsr\tpxd\n";
        float fv = float(v);
        // Here a NaN has to be exactly 0x7FC00000. The pattern is written out because the host's
        // NaN may carry another sign or payload.
        put(std::isnan(fv) ? 0x7FC00000u : bits_of(fv), 4);
        if (in_long(v)) {
            body += "\tldy\t#" + k + "\n\tjsr\tc_dtol\n\tjsr\tpxd\n";
            put(uint32_t(int32_t(v)), 4);
        }
        if (in_int(v)) {
            // The int result uses D alone, so X holds a marker that must survive, and pd prints
            // the two bytes.
            body += "\tldx\t#$1357\n\tldy\t#" + k + "\n\tjsr\tc_dtoi\n\tcpx\t#$1357\n\tlbne\tbad\n\tjsr\tpd\n";
            put(uint16_t(int16_t(v)), 2);
        }
    }
    // floats to double and integers
    for (uint32_t f : fs) {
        float v = float_of(f);
        body += load_xd(f) + "\tldy\t#acc\n\tjsr\tc_ftod\n\tldx\t#acc\n\tjsr\tp8\n";
        double dv = double(v);
        // As for the narrowing conversion, a NaN must have one fixed pattern, in its double width.
        put(std::isnan(dv) ? 0x7FF8000000000000ull : bits_of(dv), 8);
        if (in_long(v)) {
            body += load_xd(f) + "\tjsr\tc_ftol\n\tjsr\tpxd\n";
            put(uint32_t(int32_t(v)), 4);
        }
        if (in_int(v)) {
            body += load_xd(f) + "\tjsr\tc_ftoi\n\tjsr\tpd\n";
            put(uint16_t(int16_t(v)), 2);
        }
    }
    SimRun r = run_program("conversions", body, x(), data, 100000000);
    ASSERT_EQ(r.status, 0) << r.err;
    // The integer results are present only for operands in range, so the total length varies with
    // the operands; a mismatch means program and expectations are out of step.
    ASSERT_EQ(r.out.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(uint8_t(r.out[i]), uint8_t(want[i])) << "byte " << i;
}

// Negation, copies and pushes of doubles.
TEST_P(RuntimeTest, DoubleMovesAndNegation) {
    std::string data = "\tswitch\t.bss\nacc:\tds.b\t8\nsave:\tds.b\t2\n.const:\tsection\t.data\nk:\tdc.b\t1,2,3,4,5,6,7,8\n"
                       "p8:\tpshx\n\tldaa\t#8\np8l:\tldab\t1,x+\n\tstab\t$cf\n\tdbne\ta,p8l\n\tpulx\n\trts\n";
    // c_dneg is called three times without reloading Y, so it has to keep Y; the net effect is one
    // sign change, 01 to 81 in the first byte. After c_dtos the stack pointer itself serves as the
    // address for p8, and the final cps shows that exactly eight bytes were pushed.
    std::string body =
        "\tldx\t#acc\n\tldy\t#k\n\tjsr\tc_dtod\n\tjsr\tp8\n"
        "\tldy\t#acc\n\tjsr\tc_dneg\n\tjsr\tc_dneg\n\tjsr\tc_dneg\n\tldx\t#acc\n\tjsr\tp8\n"
        "\tsts\tsave\n\tldy\t#k\n\tldx\t#$1111\n\tldd\t#$2222\n\tjsr\tc_dtos\n\tcpx\t#$1111\n\tlbne\tbad\n"
        "\tcpd\t#$2222\n\tlbne\tbad\n\ttfr\ts,x\n\tjsr\tp8\n\tleas\t8,s\n\tcps\tsave\n\tlbne\tbad\n";
    SimRun r = run_program("double_moves", body, x(), data);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x81\x02\x03\x04\x05\x06\x07\x08"
                                 "\x01\x02\x03\x04\x05\x06\x07\x08", 24));
}


// Bytes as assembler data (no quoting questions).
std::string dc_text(const std::string& text) {
    // Each character becomes a decimal number followed by a comma, and the closing 0 is the C
    // terminator: "hi" gives 104,105,0 and an empty text just 0. The unsigned char loop variable
    // keeps codes above 127 positive.
    std::string s = "\tdc.b\t";
    for (unsigned char c : text) s += std::to_string(c) + ",";
    return s + "0\n";
}

// One argument of a generated call. Strings use text and ignore value; for an int the low 16 bits
// of value count, for a long the low 32.
struct Arg {
    char kind;  // i int, l long, s string
    long value = 0;
    std::string text = {};
};

// A C call: arguments after the first pushed last first, the first in D
// (or X:D), the caller removes what it pushed.
std::string c_call(const std::string& fn, const std::vector<Arg>& args, const std::string& label_base) {
    std::string code;
    int pushed = 0;
    // Counts down from the last argument to index 1 and does nothing for a single argument. args
    // must not be empty, as element 0 is read below.
    for (size_t i = args.size(); i-- > 1;) {
        const Arg& a = args[i];
        if (a.kind == 'l') {
            // The low word is pushed first so that the high word ends up at the lower address,
            // which makes the long big-endian on the stack.
            code += "\tldd\t#" + hex(uint32_t(a.value) & 0xFFFF, 4) + "\n\tpshd\n\tldd\t#" +
                    hex(uint32_t(a.value) >> 16, 4) + "\n\tpshd\n";
            pushed += 4;
        } else if (a.kind == 's') {
            code += "\tldd\t#" + label_base + std::to_string(i) + "\n\tpshd\n";
            pushed += 2;
        } else {
            code += "\tldd\t#" + hex(uint32_t(a.value) & 0xFFFF, 4) + "\n\tpshd\n";
            pushed += 2;
        }
    }
    const Arg& first = args[0];
    if (first.kind == 's') code += "\tldd\t#" + label_base + "0\n";
    else if (first.kind == 'l') code += load_xd(uint32_t(first.value));
    else code += "\tldd\t#" + hex(uint32_t(first.value) & 0xFFFF, 4) + "\n";
    // Y carries a marker the callee must keep. D still holds the function's result after this
    // code, because cpy and leas do not touch it, so the caller can append its own check.
    code += "\tldy\t#$2468\n\tjsr\t" + fn + "\n\tcpy\t#$2468\n\tlbne\tbad\n";
    if (pushed) code += "\tleas\t" + std::to_string(pushed) + ",s\n";
    return code;
}

// Emits the strings under the labels that c_call refers to, base plus argument index. Both
// functions must therefore get the same list and the same base.
std::string c_strings(const std::vector<Arg>& args, const std::string& label_base) {
    std::string data;
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i].kind == 's') data += label_base + std::to_string(i) + ":\n" + dc_text(args[i].text);
    return data;
}

// printf's integer, character and string conversions against the host's.
TEST_P(RuntimeTest, PrintfFormatsLikeTheHost) {
    struct Case {
        std::vector<Arg> args;  // the format first
    } cases[] = {
        {{{'s', 0, "%d %d %d %d %d"}, {'i', 0}, {'i', 1}, {'i', -1}, {'i', 32767}, {'i', -32768}}},
        {{{'s', 0, "[%5d][%-5d][%05d][%+d][% d][%.3d][%8.3d]"}, {'i', 42}, {'i', 42}, {'i', -42}, {'i', 5},
          {'i', 5}, {'i', 7}, {'i', -7}}},
        {{{'s', 0, "%u %x %X %#x %#x %o %#o %#o %i"}, {'i', 65535}, {'i', 0xbeef}, {'i', 0xbeef}, {'i', 0},
          {'i', 255}, {'i', 8}, {'i', 8}, {'i', 0}, {'i', -9}}},
        {{{'s', 0, "%ld %lu %lx %08lX %hd %li"}, {'l', -100000}, {'l', 4000000000L}, {'l', 0xdeadbeef},
          {'l', 0xbeef}, {'i', -3}, {'l', 2147483647}}},
        {{{'s', 0, "[%c][%3c][%-3c][%s][%.2s][%7s][%-7s][%.0s]"}, {'i', 'A'}, {'i', 'B'}, {'i', 'C'},
          {'s', 0, "hello"}, {'s', 0, "hello"}, {'s', 0, "hi"}, {'s', 0, "hi"}, {'s', 0, "gone"}}},
        {{{'s', 0, "[%*d][%-*d][%.*d][%%][%.0d][%5.0d][%+.0d]"}, {'i', 6}, {'i', 42}, {'i', 6}, {'i', 42},
          {'i', 4}, {'i', 42}, {'i', 0}, {'i', 0}, {'i', 0}}},
        {{{'s', 0, "abc%dxyz %s-%c-%lx"}, {'i', 5}, {'s', 0, ""}, {'i', 'y'}, {'l', 0x12345678}}},
        {{{'s', 0, "[%#5o][%#08x][%-+6d][%06.2x][% 05d][%lo]"}, {'i', 9}, {'i', 0x1f}, {'i', 3}, {'i', 1},
          {'i', -4}, {'l', 0x7fffffff}}},
        {{{'s', 0, "plain text"}}},
    };
    std::string body, data = ".const:\tsection\t.data\n", want;
    int n = 0;
    for (const Case& c : cases) {
        // n is raised here, ahead of the switch below, so the first row runs as case 1 there while
        // its labels start with s0_.
        std::string base = "s" + std::to_string(n++) + "_";
        data += c_strings(c.args, base);
        body += c_call("_printf", c.args, base);
        char out[256];
        const std::vector<Arg>& a = c.args;
        // Fetches an argument's number, or 0 for a string, so that the calls below can name
        // arguments by index.
        auto v = [&](size_t i) -> long { return a[i].kind == 's' ? 0 : a[i].value; };
        auto t = [&](size_t i) { return a[i].text.c_str(); };
        // the host's long is 64 bits: the 32-bit values go as int with "l" dropped
        auto host_format = [](std::string f) {
            // Drops the l behind each %, turning "%lo" into "%o". It finds the l only directly
            // after the percent sign, so a format with flags or a width before it has to be
            // rewritten by hand, as in case 4.
            for (size_t p; (p = f.find("%l")) != std::string::npos;) f.erase(p + 1, 1);
            return f;
        };
        int len = 0;
        // Each row needs its own host call, because variadic arguments must have the types the
        // format names. A new row with conversions needs a matching case here; the default prints
        // the format as plain text.
        switch (n) {
        case 1: len = std::snprintf(out, sizeof out, t(0), int(v(1)), int(v(2)), int(v(3)), int(v(4)), int(v(5))); break;
        case 2: len = std::snprintf(out, sizeof out, t(0), int(v(1)), int(v(2)), int(v(3)), int(v(4)), int(v(5)), int(v(6)), int(v(7))); break;
        case 3: len = std::snprintf(out, sizeof out, t(0), unsigned(v(1)), unsigned(v(2)), unsigned(v(3)), unsigned(v(4)), unsigned(v(5)), unsigned(v(6)), unsigned(v(7)), unsigned(v(8)), int(v(9))); break;
        case 4: len = std::snprintf(out, sizeof out, "%d %u %x %08X %hd %d", int(v(1)), unsigned(v(2)), unsigned(v(3)), unsigned(v(4)), short(v(5)), int(v(6))); break;
        case 5: len = std::snprintf(out, sizeof out, t(0), int(v(1)), int(v(2)), int(v(3)), t(4), t(5), t(6), t(7), t(8)); break;
        case 6: len = std::snprintf(out, sizeof out, t(0), int(v(1)), int(v(2)), int(v(3)), int(v(4)), int(v(5)), int(v(6)), int(v(7)), int(v(8)), int(v(9))); break;
        case 7: len = std::snprintf(out, sizeof out, "abc%dxyz %s-%c-%x", int(v(1)), t(2), int(v(3)), unsigned(v(4))); break;
        case 8: len = std::snprintf(out, sizeof out, host_format(t(0)).c_str(), unsigned(v(1)), unsigned(v(2)), int(v(3)), unsigned(v(4)), int(v(5)), unsigned(v(6))); break;
        default: len = std::snprintf(out, sizeof out, "%s", t(0)); break;
        }
        // The call's result is still in D and must equal the host's character count. The bar
        // separates the outputs, so missing or extra characters cannot shift into the next case
        // unseen.
        body += "\tcpd\t#" + std::to_string(len) + "\n\tlbne\tbad\n\tldab\t#'|'\n\tjsr\tpb\n";
        want += std::string(out, size_t(len)) + "|";
    }
    SimRun r = run_program("printf", body, x(), data);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.out, want);
}

// The string, memory and conversion functions of the C library.
TEST_P(RuntimeTest, CLibraryFunctions) {
    // One program calls the functions in turn, and want grows beside body, so every printing step
    // needs its expected bytes added at the same place.
    std::string data = "\tswitch\t.bss\nbuf:\tds.b\t32\n.const:\tsection\t.data\n";
    data += "hello:\n" + dc_text("hello") + "help:\n" + dc_text("help") + "num:\n" + dc_text(" \t-1234x") +
            "pnum:\n" + dc_text("+77") + "empty:\n" + dc_text("") + "hi:\n" + dc_text("hi");
    data += "p16:\tpshx\n\tldaa\t#16\np16l:\tldab\t1,x+\n\tstab\t$cf\n\tdbne\ta,p16l\n\tpulx\n\trts\n";
    // Builds a call from assembler operands: the pushed ones are words, the last going first, and
    // the first argument goes into D. The result stays in D for the caller to compare or print.
    auto call = [](const std::string& fn, const std::vector<std::string>& pushed, const std::string& first) {
        std::string code;
        for (size_t i = pushed.size(); i-- > 0;) code += "\tldd\t#" + pushed[i] + "\n\tpshd\n";
        code += "\tldd\t#" + first + "\n\tldy\t#$2468\n\tjsr\t" + fn + "\n\tcpy\t#$2468\n\tlbne\tbad\n";
        if (!pushed.empty()) code += "\tleas\t" + std::to_string(2 * pushed.size()) + ",s\n";
        return code;
    };
    std::string body;
    std::string want;
    // Adds the code that prints D and the two bytes expected for it in one step, which keeps both
    // lists aligned.
    auto out_d = [&](uint16_t v) {
        body += "\tjsr\tpd\n";
        want += char(v >> 8);
        want += char(v & 0xFF);
    };
    // memset, memcpy, memmove both ways, then the buffer
    body += call("_memset", {"'.'", "16"}, "buf") + "\tcpd\t#buf\n\tlbne\tbad\n";
    body += call("_memcpy", {"hello", "5"}, "buf+1") + "\tcpd\t#buf+1\n\tlbne\tbad\n";
    body += call("_memmove", {"buf+1", "5"}, "buf+3");  // forward overlap: "hehello"
    // After the first move the buffer starts ".hehello". Copying three bytes from offset 4 down to
    // offset 2 gives ".hellllo". The two moves overlap in opposite directions, so a routine that
    // copies one way only would spoil one of them.
    body += call("_memmove", {"buf+4", "3"}, "buf+2");  // backward overlap
    body += "\tldx\t#buf\n\tjsr\tp16\n";
    {
        std::string b(16, '.');
        std::memcpy(&b[1], "hello", 5);
        std::memmove(&b[3], &b[1], 5);
        std::memmove(&b[2], &b[4], 3);
        want += b;
    }
    body += call("_memcmp", {"help", "3"}, "hello");
    out_d(0);
    body += call("_memcmp", {"help", "4"}, "hello");
    // The exact difference of the first unequal characters is expected, not just its sign: 'l' -
    // 'p' is -4, printed as 0xFFFC.
    out_d(uint16_t('l' - 'p'));
    body += call("_memcmp", {"hello", "0"}, "help");
    out_d(0);
    body += call("_strlen", {}, "hello");
    out_d(5);
    body += call("_strlen", {}, "empty");
    out_d(0);
    body += call("_strcmp", {"help"}, "hello");
    out_d(uint16_t('l' - 'p'));
    body += call("_strcmp", {"hello"}, "hello");
    out_d(0);
    body += call("_strcmp", {"hello"}, "hi");
    out_d(uint16_t('i' - 'e'));
    body += call("_strncmp", {"help", "3"}, "hello");
    out_d(0);
    body += call("_strncmp", {"help", "4"}, "hello");
    out_d(uint16_t('l' - 'p'));
    body += call("_strncmp", {"hi", "9"}, "hi");
    // The count of 9 reaches beyond both strings, so the comparison has to stop at the terminator.
    out_d(0);
    // Subtracting the string's address turns the returned pointer into an index that does not
    // depend on where the linker placed the string. The not-found case further down prints the
    // null result as it is.
    body += call("_strchr", {"'l'"}, "hello") + "\tsubd\t#hello\n";
    out_d(2);
    body += call("_strchr", {"0"}, "hello") + "\tsubd\t#hello\n";
    // The terminator belongs to the string, so searching for 0 finds index 5.
    out_d(5);
    body += call("_strchr", {"'z'"}, "hello");
    out_d(0);
    body += call("_atoi", {}, "num");
    // The text has leading white space, a sign and a trailing letter: conversion skips the first,
    // honours the second and stops at the x.
    out_d(uint16_t(-1234));
    body += call("_atoi", {}, "pnum");
    out_d(77);
    body += call("_abs", {}, "-5");
    out_d(5);
    body += call("_abs", {}, "7");
    out_d(7);
    body += "\tldx\t#$ffff\n\tldd\t#$fffe\n\tjsr\t_labs\n\tjsr\tpxd\n";
    want += std::string("\0\0\0\2", 4);
    // strcpy, strcat, strncpy with padding
    body += call("_memset", {"'#'", "16"}, "buf") + call("_strcpy", {"hi"}, "buf") + "\tcpd\t#buf\n\tlbne\tbad\n";
    // The pieces fill the 16 bytes exactly: "hihello" and its terminator take 0 to 7, "hi" padded
    // with zeros to five bytes takes 8 to 12, and "hel" without a terminator takes 13 to 15.
    body += call("_strcat", {"hello"}, "buf") + call("_strncpy", {"hi", "5"}, "buf+8") +
            call("_strncpy", {"hello", "3"}, "buf+13") + "\tldx\t#buf\n\tjsr\tp16\n";
    {
        std::string b(16, '#');
        std::strcpy(&b[0], "hi");
        std::strcat(&b[0], "hello");
        std::strncpy(&b[8], "hi", 5);
        std::memcpy(&b[13], "hel", 3);  // strncpy stops at n
        want += b;
    }
    body += call("_puts", {}, "hi") + "\tldd\t#'!'\n\tjsr\t_putchar\n\tcpd\t#'!'\n\tlbne\tbad\n";
    // puts adds the newline, and putchar returns the character it wrote, which the code above
    // checks in D.
    want += "hi\n!";
    SimRun r = run_program("clib", body, x(), data);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want);
}


// printf's floating conversions against the host's.
TEST_P(RuntimeTest, PrintfFloatingConversionsLikeTheHost) {
    // The fixed rows aim at ties such as 0.125 and 2.5, carries into a new digit such as 9.9996
    // and 999999.5, the largest and smallest doubles, infinities and NaN. A row has two or three
    // values; the host call below handles no other number.
    struct Case {
        const char* format;
        std::vector<double> values;
    } cases[] = {
        {"%f %f %f", {3.14159, -2.5, 0.0}},
        {"%f %f", {1e10, 123456.789}},
        {"%.2f %.2f %.0f", {0.125, 0.375, 0.5}},
        {"%.0f %.0f %.1f", {1.5, 2.5, 0.05}},
        {"%e %e %e", {12345.678, 1e-300, 0.0}},
        {"%.3e %E %.0e", {9.9996, -1.5e200, 5e-5}},
        {"%g %g %g", {0.0001234, 123456789.0, 100000.0}},
        {"%g %G %g", {1e-5, 2.5e-7, 0.0}},
        {"[%10.3f][%-10.2e][%+g]", {3.14159, 31415.9, 2.0}},
        {"%#g %#.0f %#.0e", {1.0, 3.0, 4.0}},
        {"[%08.3f][% f][%012.4e]", {-3.14159, 1.0, -0.000123}},
        {"%f %f %e", {1e-7, 1.0 / 3.0, 1.0 / 3.0}},
        {"%.10f %.15g %.17g", {1.0 / 3.0, 0.1, 0.1}},
        {"%f %f %F", {HUGE_VAL, -HUGE_VAL, NAN}},
        {"[%6f][%-6e][%+.1f]", {NAN, HUGE_VAL, 99.95}},
        {"%g %g %g", {1e300, 1.7976931348623157e308, 4.9e-324}},
        {"%.3f %.3f %g", {1e16, 123456789012.345, 999999.5}},
        {"%.1f %.1f %.2f", {12.25, 12.35, 1234.565}},
        {"%.1f %.0f %.3g", {0.25, 1e19, 12.25}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    std::mt19937 gen(12);
    for (int i = 0; i < 24; ++i) {  // random values, 16 significant digits at most
        // A quotient by 7 scaled by 2^-30 to 2^39 has a long binary fraction, so nearly every
        // digit printed depends on correct rounding.
        double v = std::ldexp(double(gen() % 1000000 + 1) / 7.0, int(gen() % 70) - 30);
        if (gen() & 1) v = -v;
        const char* f[] = {"%.6e %.10g %.4f", "%.15e %g %.0f", "%.3e %.16g %.9f"};
        all.push_back({f[i % 3], {v, v, v}});
    }
    std::string body, data = ".const:\tsection\t.data\n", want;
    int n = 0;
    for (const Case& c : all) {
        std::string label = "ff" + std::to_string(n++);
        data += label + ":\n" + dc_text(c.format);
        int pushed = 0;
        for (size_t i = c.values.size(); i-- > 0;) {
            uint64_t b = bits_of(c.values[i]);
            // Pushes the four words of the double from the lowest to the highest, so the sign and
            // exponent end up at the lowest address. The format is not pushed; it goes into D as
            // the first argument.
            for (int w = 3; w >= 0; --w) body += "\tldd\t#" + hex(uint32_t(b >> (16 * (3 - w))) & 0xFFFF, 4) + "\n\tpshd\n";
            pushed += 8;
        }
        body += "\tldd\t#" + label + "\n\tldy\t#$2468\n\tjsr\t_printf\n\tcpy\t#$2468\n\tlbne\tbad\n\tleas\t" +
                std::to_string(pushed) + ",s\n";
        char out[512];
        const std::vector<double>& v = c.values;
        int len = v.size() == 3 ? std::snprintf(out, sizeof out, c.format, v[0], v[1], v[2])
                                : std::snprintf(out, sizeof out, c.format, v[0], v[1]);
        // The returned length is checked in the same way as in the integer test, and the bar again
        // marks the end of a case.
        body += "\tcpd\t#" + std::to_string(len) + "\n\tlbne\tbad\n\tldab\t#'|'\n\tjsr\tpb\n";
        want += std::string(out, size_t(len)) + "|";
    }
    SimRun r = run_program("printf_float", body, x(), data, 200000000);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.out, want);
}


// The libraries hand the linker only the members a program needs.
TEST(RuntimeLibrary, LinksOnlyTheMembersUsed) {
    std::string bin = VT_BIN_DIR, dir = std::string(VT_BUILD_DIR) + "/runtime_tests";
    if (!std::filesystem::is_regular_file(std::string(VT_BUILD_DIR) + "/lib/vrts12.lib")) GTEST_SKIP();
    // The routine called and the exact set of library members its link may contain. An additional
    // member fails the test as much as a missing one, so a new dependency inside the library has
    // to be entered here.
    struct Case {
        const char* call;
        std::vector<std::string> members;
    } cases[] = {
        {"c_ladd", {"laddsub.o"}},
        {"c_ldiv", {"ldiv.o", "exit.o"}},
        {"c_dcmp", {"fcmp.o"}},
        {"c_fadd", {"farith.o", "fcore.o"}},
        {"_strlen", {"strlen.o"}},
        {"_isdigit", {"ctype.o"}},
        {"_malloc", {"malloc.o", "sbreak.o"}},
        {"_realloc", {"realloc.o", "malloc.o", "free.o", "sbreak.o", "memcpy.o"}},
        {"_longjmp", {"setjmp.o"}},
        {"_sprintf", {"sprintf.o", "pformat.o", "pfloat.o", "pow10.o", "fcore.o"}},
        {"_getchar", {"getchar.o", "getc.o"}},
        {"_puts", {"puts.o", "putchar.o"}},
        {"_gets", {"gets.o", "getc.o", "getchar.o"}},
        {"_strtoul", {"strtol.o"}},
        {"_atof", {"strtod.o", "pow10.o", "fcore.o"}},
        {"_sscanf", {"sscanf.o", "sformat.o", "strtol.o", "strtod.o", "pow10.o", "fcore.o"}},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(dir);
        std::string base = dir + "/members_" + std::string(c.call);
        // The stream is a temporary that is destroyed at the end of this statement, which
        // completes the file before the assembler reads it. The program is linked but not run, so
        // the call needs no proper arguments.
        std::ofstream(base + ".s") << "\txdef\t_main\n\txref\t" << c.call << "\n\tswitch\t.text\n_main:\n\tjsr\t"
                                   << c.call << "\n\trts\n\tend\n";
        ASSERT_EQ(test_support::run({bin + "/vam12", "-ns", "-o", base + ".o", base + ".s"}, "", ""), 0);
        ASSERT_EQ(test_support::run({bin + "/vbind", "-o", base + ".h12", "-m", base + ".map",
                                     std::string(VT_BUILD_DIR) + "/lib/hcs12.lkf", base + ".o"},
                                    "", ""),
                  0);
        std::string map = slurp(base + ".map");
        std::vector<std::string> found;
        std::istringstream lines(map);
        // Cuts the member name out of a header line: from "(x.lib)ldiv.o:" it takes what follows
        // ".lib)" and leaves off the colon, giving "ldiv.o".
        for (std::string line; std::getline(lines, line);)  // module headers: "(library)member:"
            if (!line.empty() && line[0] == '(' && line.back() == ':' && line.find(".lib)") != std::string::npos)
                found.push_back(line.substr(line.find(".lib)") + 5, line.size() - line.find(".lib)") - 6));
        // Both lists are sorted because the map's order depends on the linking, while the test is
        // about which members are present.
        std::sort(found.begin(), found.end());
        std::vector<std::string> want = c.members;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want) << c.call;
    }
}

}  // namespace

// Runs the fixture's tests for both chips, with false as the HCS12 and true as the HCS12X. The
// name function puts the chip's name into each test name, so a failure shows which one it
// concerns.
INSTANTIATE_TEST_SUITE_P(Chips, RuntimeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "HCS12X" : "HCS12"; });

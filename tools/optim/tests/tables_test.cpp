// The static tables checked against the rows and counts they must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/operands.h"
#include "tools/optim/rules.h"

namespace {

// Pins the optimizer's static tables to fixed sizes, sort order, sample rows and lookup results,
// so that an edit to a table must be matched here. The central check inverts the rule lists of the
// mnemonic table into a map from rule id to mnemonics and compares it with a hand-written index.
// The helper that splits text at whitespace serves both sides of that comparison, and since it
// returns a set, order and repeats do not count there. The remaining tests cover label rules,
// runtime routines and register names.
std::set<std::string> words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

TEST(Tables, MnemonicTableIsSortedAndComplete) {
    auto table = mnemonic_table();
    // A wrong size ends the test here, before the loops add a failure per row.
    ASSERT_EQ(table.size(), 310u);
    // Starts at 1 because each row is compared with the one before it. The strict less-than also
    // rules out two rows with the same name.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(std::string_view(table[i - 1].name), std::string_view(table[i].name)) << i;
    // Each name must lead back to its own row, which ties the lookup result to the table index.
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(lookup_mnemonic(table[i].name), int(i));
    EXPECT_EQ(lookup_mnemonic("LDAA"), lookup_mnemonic("ldaa"));
    // One letter too many and one too few around "ldaa": a lookup that accepted a prefix match
    // would fail on one of these.
    EXPECT_EQ(lookup_mnemonic("ldaaa"), -1);
    EXPECT_EQ(lookup_mnemonic("lda"), -1);
    EXPECT_EQ(lookup_mnemonic(""), -1);
}

// The masks are compared for equality, so an extra bit in a row fails just as a missing one does.
TEST(Tables, SampleMnemonicRows) {
    struct Row { const char* name; uint32_t reads, writes; const char* rules; };
    const Row rows[] = {
        {"ldaa", 0, kA | kN | kZ | kV | kLoad, "L1 L0 L5 A6 L6 L2 L4 M2 L7"},
        {"jbne", kPC | kZ, kPC | kBranch, "B1 C4"},
        {"brset", kPC, kPC | kBranch, "B6"},
        {"rts", kA | kB | kX | kSP, kA | kB | kX | kY | kSP | kPC | kExit, "B2 B1"},
        {"jsr", kA | kB | kX, kA | kB | kX | kY | kSP | kCCR | kPages, ""},
        {"dbne", kPC | kRegList, kPC | kBranch | kRegList, "C4"},
        {"movw", 0, kMem, "M5 M6 E4 E5"},
        {"nod", kHint, kA | kB | kX, ""},
        {"clrw", 0, kCCR | kMem | kWord, "W1"},
        {"staa", kA, kN | kZ | kV | kStore, "D1 S2 C2 D4 E4"},
    };
    for (const auto& r : rows) {
        int i = lookup_mnemonic(r.name);
        // Must stop the test on a miss: -1 cast to size_t would index far outside the table.
        ASSERT_GE(i, 0) << r.name;
        const MnemonicInfo& m = mnemonic_table()[size_t(i)];
        EXPECT_EQ(m.reads, r.reads) << r.name;
        EXPECT_EQ(m.writes, r.writes) << r.name;
        // Compares the list as text, so the order of the ids counts here, unlike in the index test
        // below. A mnemonic without rules needs an empty string, since a null pointer would not
        // equal "".
        EXPECT_STREQ(m.rules, r.rules) << r.name;
    }
}

// The rule index lists, for each id, the mnemonics whose rule lists hold it;
// the mnemonic table must agree with it row for row.
TEST(Tables, RuleIndexAgreesWithMnemonicRuleLists) {
    // Values take three forms: a plain list of mnemonics, a phrase starting with "every
    // conditional branch" that is expanded below, and a remark for rules that no mnemonic lists.
    const std::map<std::string, std::string> expected = {
        {"A0", "anda andb andx andy"},
        {"A1", "adca"},
        {"A2", "anda andb andx andy bita bitb"},
        {"A3", "addd"},
        {"A4", "dex dey inx iny leas leax leay"},
        {"A5", "addd"},
        {"A6", "ldaa ldab ldd"},
        {"A7", "adda addb addx addy deca decb inca incb suba subb subd"},
        {"B0", "bclr bset"},
        {"B1", "every conditional branch (b<cc>, jb<cc>, lb<cc>) and bra jbr jmp lbra rtc rti rts"},
        {"B2", "bra jbr jmp lbra rtc rti rts"},
        {"B3", "anda andb andx andy"},
        {"B4", "label rule"},
        {"B5", "bita bitb"},
        {"B6", "brclr brset"},
        {"C0", "clra clrb"},
        {"C1", "cmpa cmpb cpd cped cpex cpey cpx cpy"},
        {"C2", "staa stab std stx sty tstd tstw tstx tsty"},
        {"C3", "qtrp"},
        {"C4", "every conditional branch (b<cc>, jb<cc>, lb<cc>) and dbeq dbne ibeq ibne tbeq tbne"},
        {"C5", "adda addb addd addx addy anda andb andx andy eora eorb eorx eory oraa orab orx ory"},
        {"C6", "cmpa cmpb cpd cped cpex cpey cpx cpy"},
        {"C7", "cmpa cmpb cpd cped cpex cpey cpx cpy"},
        {"D0", "asra asrb lsra lsrb lsrd"},
        {"D1", "ldx ldy staa stab std stx sty"},
        {"D2", "deca decb inca incb subd tst tsta tstb"},
        {"D3", "leas leax leay"},
        {"D4", "addd cmpa cmpb cpd cped cpex cpey cpx cpy deca decb inca incb staa stab std stx sty subd"},
        {"D5", "tab tba tfr"},
        {"D6", "tab tba tfr"},
        {"E0", "eora eorb eorx eory"},
        {"E1", "exg"},
        {"E2", "exg"},
        {"E3", "leas leax leay"},
        {"E4", "movb movw staa stab std stx sty"},
        {"E5", "movb movw"},
        {"F0", "label rule"},
        {"F1", "tstc tstv"},
        {"F2", "label rule"},
        {"I0", "none (engine)"},
        {"J0", "leas leax leay"},
        {"L0", "ldaa ldab ldd"},
        {"L1", "gldaa gldab gldd gldx gldy ldaa ldab ldd ldx ldy leas leax leay"},
        {"L2", "ldaa ldab ldd ldx ldy"},
        {"L3", "leas leax leay"},
        {"L4", "ldaa ldab ldd"},
        {"L5", "ldaa ldab ldd"},
        {"L6", "ldaa ldab ldd ldx ldy"},
        {"L7", "ldaa ldab ldd"},
        {"M0", "asl asr bclr bset clr com dec inc lsl lsr neg rol ror"},
        {"M1", "emaxd emind maxa mina"},
        {"M2", "ldaa ldab ldd"},
        {"M3", "label rule"},
        {"M4", "label rule"},
        {"M5", "movb movw"},
        {"M6", "movb movw"},
        {"N0", "nega"},
        {"N1", "coma comb nega negb"},
        {"O0", "oraa orab orx ory"},
        {"P0", "puld pulx puly"},
        {"P1", "pshd pshx pshy"},
        {"P2", "leas leax leay puld pulx puly"},
        {"P3", "pshd pshx pshy"},
        {"P4", "dex dey inx iny leas leax leay"},
        {"P5", "dex dey inx iny leas leax leay"},
        {"P6", "cmpa cmpb cpd cped cpex cpey cpx cpy"},
        {"R0", "ldx ldy"},
        {"R1", "decw incw"},
        {"R2", "rola rolb rolx roly rora rorb rorx rory"},
        {"S0", "sex"},
        {"S1", "asra lsra"},
        {"S2", "staa stab std stx sty"},
        {"S3", "ldx ldy leas leax leay lsld lslx lsly tab tba tfr"},
        {"S4", "label rule"},
        {"S5", "clr"},
        {"S6", "sbca sbcb"},
        {"S7", "aslx asly lsld lslx lsly lsrx lsry"},
        {"T0", "tst tsta tstb tstd tstw tstx tsty"},
        {"T1", "tab tba tfr"},
        {"T2", "tab tba tfr"},
        {"T3", "tst tsta tstb"},
        {"T4", "tst tsta tstb"},
        {"T5", "tab tba tfr"},
        {"T6", "tbeq tbne"},
        {"T7", "sex tab tba tfr"},
        {"U0", "emul emuls"},
        {"W0", "tstd tstw tstx tsty"},
        {"W1", "clrw"},
        {"X0", "clra clrb clrx clry"},
        {"Z0", "a variant of S3 (same lists), made only when its bit is set by -d"},
    };
    ASSERT_EQ(rule_index().size(), 90u);
    // std::map silently drops a second entry with the same key, so this count also catches an id
    // typed twice above.
    ASSERT_EQ(expected.size(), 90u);
    std::map<std::string, std::set<std::string>> actual;
    for (const auto& m : mnemonic_table())
        for (const auto& id : words(m.rules)) actual[id].insert(std::string(m.name));
    std::set<std::string> conditional;
    for (const auto& m : mnemonic_table()) {
        std::string_view n = m.name;
        // Keeps branches that read something besides the program counter, such as jbne with kPC |
        // kZ. That leaves out brset, which reads kPC alone, and dbne, which reads a register list;
        // names starting with t are excluded as well.
        if ((m.writes & kBranch) && m.reads != kPC && (m.reads & kPC) && !(m.reads & kRegList) &&
            n.substr(0, 1) != "t")
            conditional.insert(std::string(m.name));
    }
    EXPECT_EQ(conditional.size(), 16u * 3);  // b<cc>, jb<cc>, lb<cc> of 16 conditions
    for (const auto& [id, lists] : expected) {
        SCOPED_TRACE(id);
        // A missing rule ends the whole test, not just this round of the loop.
        ASSERT_NE(find_rule(id), nullptr);
        // rfind with position 0 can match only at the start, so it serves as a prefix test.
        if (lists == "label rule" || lists.rfind("none", 0) == 0 || lists.rfind("a variant", 0) == 0) {
            // Uses count rather than operator[], which would insert an empty entry for the id.
            EXPECT_EQ(actual.count(id), 0u);
            continue;
        }
        std::set<std::string> want;
        std::string_view text = lists;
        if (text.rfind("every conditional branch", 0) == 0) {
            want = conditional;
            // Skips the 6 characters of ") and ", so B1 leaves "bra jbr jmp lbra rtc rti rts" to
            // be added to the conditional branches. Both rows with this phrase contain that
            // separator.
            text = text.substr(text.find(") and ") + 6);
        }
        for (const auto& w : words(text)) want.insert(w);
        EXPECT_EQ(actual[id], want);
    }
    // The loop above starts from the expected ids; this one goes the other way and catches an id
    // in a mnemonic's list that the index lacks.
    for (const auto& [id, names] : actual) EXPECT_TRUE(expected.count(id)) << id;
}

TEST(Tables, LabelRulesInOrder) {
    std::string ids;
    // Every id is followed by a space, hence the trailing space in the expected string.
    for (const RuleEntry* r : label_rules()) ids += std::string(r->id) + " ";
    EXPECT_EQ(ids, "B4 F0 M4 M3 F2 S4 ");
    for (const RuleEntry* r : label_rules()) EXPECT_NE(r->fn, nullptr);
}

TEST(Tables, RuntimeRoutines) {
    auto table = runtime_routine_table();
    ASSERT_EQ(table.size(), 96u);
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(std::string_view(table[i - 1].name), std::string_view(table[i].name));
    const RuntimeRoutine* r = find_runtime_routine("c_lmul");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->reads, kA | kB | kX | kY);
    EXPECT_EQ(r->changes, kA | kB | kX | kSP);
    r = find_runtime_routine("c_jtab");
    ASSERT_NE(r, nullptr);
    // Tests one bit only, so other bits in the mask may change without failing here, while c_lmul
    // above is pinned exactly.
    EXPECT_TRUE(r->changes & kExit);
    // The compares with zero read the value's address in Y and keep every register.
    for (const char* name : {"c_fzmp", "c_dzmp"}) {
        r = find_runtime_routine(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(r->reads, kY) << name;
        EXPECT_EQ(r->changes, 0u) << name;
    }
    EXPECT_EQ(find_runtime_routine("c_nothing"), nullptr);
    // A proper prefix of c_lmul, which must not be taken for it.
    EXPECT_EQ(find_runtime_routine("c_lmu"), nullptr);
}

TEST(Tables, RegisterNames) {
    ASSERT_EQ(register_name_table().size(), 31u);
    const std::pair<uint32_t, const char*> names[] = {
        {kA, "a"}, {kB, "b"}, {kD, "d"}, {kX, "x"}, {kY, "y"}, {kSP, "s"}, {kPC, "p"}, {kCCR, "c"}};
    for (auto [mask, name] : names) EXPECT_STREQ(register_name(mask), name);
    // kCCR is the mask that yields "c"; kC has no register name and must give null.
    EXPECT_EQ(register_name(kC), nullptr);
}

}  // namespace

// The instruction set tables against the counts, orders and telling rows
// that the assembler's documentation states, and the variant rules.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tools/asm/isa_tables.h"

namespace {

std::string name_of(const OpcodeEntry& r) { return std::string(isa_mnemonic_name(r.mnemonic)); }

TEST(IsaTables, MnemonicListAndRowOrder) {
    ASSERT_EQ(isa_mnemonic_count(), 284);
    EXPECT_EQ(isa_mnemonic_name(1), "aba");
    EXPECT_EQ(isa_mnemonic_name(284), "xgdy");
    EXPECT_EQ(isa_find_mnemonic("LDAA"), isa_find_mnemonic("ldaa"));
    EXPECT_EQ(isa_find_mnemonic("ldq"), 0);
    // Rows of one mnemonic are consecutive, mnemonics appear in list order,
    // and every mnemonic has at least one row.
    uint32_t previous = 0;
    for (const OpcodeEntry& r : isa_opcode_table()) {
        ASSERT_GE(r.mnemonic, previous) << name_of(r);
        previous = r.mnemonic;
    }
    for (int m = 1; m <= isa_mnemonic_count(); ++m)
        EXPECT_FALSE(isa_rows(m).empty()) << isa_mnemonic_name(m);
    // A direct row comes before the extended row that would also take a
    // direct operand; an 8-bit immediate before anything else.
    for (int m = 1; m <= isa_mnemonic_count(); ++m) {
        bool seen_ext = false;
        for (const OpcodeEntry& r : isa_rows(m)) {
            if (r.form == kFormExtended) seen_ext = true;
            EXPECT_FALSE(r.form == kFormDirect && seen_ext) << isa_mnemonic_name(m);
        }
    }
}

// Rows per addressing form. The published opcode maps give 23 rows of 8-bit
// and 32 of 16-bit immediates (every other form matches the documented
// counts, 116 inherent ... 12 moves); the documented 25 and 36 (531 rows in
// all) name six rows that no opcode map holds. None of the instruction lists
// names them either: the translated inherents (clc, sei, ...) are two-byte
// inherent rows already counted among the 116, lbsr is a relative row, trap
// has its one 8-bit immediate row, and no mnemonic takes an immediate operand
// beyond those in the maps. So the table keeps to the maps: 525 rows.
TEST(IsaTables, RowsPerForm) {
    std::map<int, int> count;
    for (const OpcodeEntry& r : isa_opcode_table()) {
        int f = r.form;
        if (f >= 0x22) f = 0x22;                          // moves
        else if (f >= 0x19 && f <= 0x1B) f = 0x19;        // mask and branch
        else if (f >= 0x09 && f <= 0x0B) f = 0x09;        // mask
        ++count[f];
    }
    const std::map<int, int> expected = {
        {0x00, 116}, {0x01, 72}, {0x02, 98}, {0x03, 110}, {0x04, 3}, {0x05, 23},
        {0x06, 32},  {0x09, 9},  {0x10, 38}, {0x14, 6},   {0x19, 6}, {0x22, 12},
    };
    EXPECT_EQ(count, expected);
    EXPECT_EQ(isa_opcode_table().size(), 525u);
}

TEST(IsaTables, TellingRows) {
    struct Two { const char* name; uint8_t prefix, opcode; };
    const Two translated[] = {
        {"abx", 0x1A, 0xE5}, {"aby", 0x19, 0xED}, {"clc", 0x10, 0xFE}, {"cli", 0x10, 0xEF},
        {"clv", 0x10, 0xFD}, {"sec", 0x14, 0x01}, {"sei", 0x14, 0x10}, {"sev", 0x14, 0x02},
        {"clrd", 0x87, 0xC7}, {"des", 0x1B, 0x9F}, {"ins", 0x1B, 0x81}, {"tap", 0xB7, 0x02},
        {"tpa", 0xB7, 0x20}, {"tsx", 0xB7, 0x75}, {"tsy", 0xB7, 0x76}, {"txs", 0xB7, 0x57},
        {"tys", 0xB7, 0x67}, {"xgdx", 0xB7, 0xC5}, {"xgdy", 0xB7, 0xC6}, {"tstd", 0x6C, 0x9E},
    };
    for (const Two& t : translated) {
        auto rows = isa_rows(isa_find_mnemonic(t.name));
        ASSERT_EQ(rows.size(), 1u) << t.name;
        EXPECT_EQ(rows[0].form, kFormInherent) << t.name;
        EXPECT_EQ(rows[0].prefix, t.prefix) << t.name;
        EXPECT_EQ(rows[0].opcode, t.opcode) << t.name;
    }
    auto lbsr = isa_rows(isa_find_mnemonic("lbsr"));
    ASSERT_EQ(lbsr.size(), 1u);
    EXPECT_EQ(lbsr[0].prefix, 0x15);
    EXPECT_EQ(lbsr[0].opcode, 0xFA);
    EXPECT_EQ(lbsr[0].form, kFormBranch);

    auto sys = isa_rows(isa_find_mnemonic("sys"));
    EXPECT_EQ(sys[0].processor, kProcXE);

    // Moves: immediate, extended, indexed source, each to extended then indexed.
    const uint8_t movb[] = {0x0B, 0x08, 0x0C, 0x09, 0x0D, 0x0A};
    const uint8_t movw[] = {0x03, 0x00, 0x04, 0x01, 0x05, 0x02};
    const uint8_t forms_b[] = {0x25, 0x35, 0x22, 0x32, 0x23, 0x33};
    auto rb = isa_rows(isa_find_mnemonic("movb"));
    auto rw = isa_rows(isa_find_mnemonic("movw"));
    ASSERT_EQ(rb.size(), 6u);
    ASSERT_EQ(rw.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rb[i].opcode, movb[i]);
        EXPECT_EQ(rw[i].opcode, movw[i]);
        EXPECT_EQ(rb[i].form, forms_b[i]);
        EXPECT_EQ(rw[i].form, forms_b[i] == 0x25 ? 0x26 : forms_b[i] == 0x35 ? 0x36 : forms_b[i]);
    }
    auto trap = isa_rows(isa_find_mnemonic("trap"));
    ASSERT_EQ(trap.size(), 2u);
    EXPECT_EQ(trap[0].form, kFormImm8);
    EXPECT_EQ(trap[1].form, kFormDirect);
    auto call = isa_rows(isa_find_mnemonic("call"));
    ASSERT_EQ(call.size(), 2u);
    EXPECT_EQ(call[0].opcode, 0x4A);
    EXPECT_EQ(call[1].opcode, 0x4B);
}

// Every CPU12X-only mnemonic carries the processor byte on each of its rows,
// and no CPU12 row has it.
TEST(IsaTables, ProcessorBytesAreUniformPerMnemonic) {
    for (int m = 1; m <= isa_mnemonic_count(); ++m) {
        auto rows = isa_rows(m);
        for (const OpcodeEntry& r : rows) EXPECT_EQ(r.processor, rows[0].processor) << isa_mnemonic_name(m);
    }
    int x_only = 0;
    for (int m = 1; m <= isa_mnemonic_count(); ++m) x_only += isa_rows(m)[0].processor == kProcX;
    EXPECT_EQ(x_only, 73);  // the CPU12X additions besides sys
}

TEST(IsaTables, RegisterPairs) {
    // The CPU12 part of each table: every pair of a, b, ccr, d, x, y, sp for
    // tfr and exg, the byte registers into the word registers for sex.
    auto cpu12 = [](std::span<const RegisterPair> t) {
        int n = 0;
        for (const RegisterPair& p : t) n += (p.postbyte & 0x08) == 0 && p.source <= kRegSp && p.dest <= kRegSp;
        return n;
    };
    EXPECT_EQ(cpu12(isa_tfr_pairs()), 49);
    EXPECT_EQ(cpu12(isa_exg_pairs()), 49);
    EXPECT_EQ(cpu12(isa_sex_pairs()), 12);
    // Whole tables. The documented sizes are 87, 85 and 18, but the CPU12X
    // pairs that the instruction set itself gives are these: for tfr and exg
    // the condition code word and its halves and the byte registers to and
    // from the halves of x, y and sp (25 each, postbyte bit 3 set), for sex
    // the sign extension of d into x:d and y:d (0x4D, 0x4E, which the GNU
    // disassembler for the HCS12X decodes the same way). No further pair is
    // named anywhere, so none is made up to reach the documented sizes.
    EXPECT_EQ(isa_tfr_pairs().size(), 74u);
    EXPECT_EQ(isa_exg_pairs().size(), 74u);
    EXPECT_EQ(isa_sex_pairs().size(), 14u);
    for (auto table : {isa_tfr_pairs(), isa_exg_pairs(), isa_sex_pairs()})
        for (const RegisterPair& p : table) {
            bool x_register = p.source > kRegSp || p.dest > kRegSp;
            EXPECT_TRUE(!x_register || (p.postbyte & 0x08)) << int(p.postbyte);
        }
    auto find = [](std::span<const RegisterPair> t, int s, int d) -> int {
        for (const RegisterPair& p : t)
            if (p.source == s && p.dest == d) return p.postbyte;
        return -1;
    };
    EXPECT_EQ(find(isa_tfr_pairs(), kRegA, kRegB), 0x01);
    EXPECT_EQ(find(isa_exg_pairs(), kRegD, kRegX), 0xC5);
    EXPECT_EQ(find(isa_sex_pairs(), kRegB, kRegD), 0x14);
    EXPECT_EQ(find(isa_tfr_pairs(), kRegD, kRegCcrw), 0x4A);
    EXPECT_EQ(find(isa_tfr_pairs(), kRegA, kRegCcrh), 0x0A);
    EXPECT_EQ(find(isa_sex_pairs(), kRegD, kRegX), 0x4D);
    EXPECT_EQ(find(isa_sex_pairs(), kRegD, kRegY), 0x4E);
    // No pair appears twice in a table; every pair naming a CPU12X register
    // has a CPU12X postbyte or one of the CPU12 encodings.
    for (auto table : {isa_tfr_pairs(), isa_exg_pairs(), isa_sex_pairs()}) {
        std::set<std::pair<int, int>> seen;
        for (const RegisterPair& p : table) EXPECT_TRUE(seen.insert({p.source, p.dest}).second);
    }
}

TEST(IsaTables, VariantsFromProcessorNames) {
    struct Case { const char* name; int variant; bool movable; };
    const Case cases[] = {
        {"", 0, false},   {"hc12", 0, false}, {"s12", 1, false},  {"S12", 1, false},
        {"sp", 1, true},  {"p", 1, true},     {"x", 2, true},     {"xe", 3, true},
        {"XE", 3, true},  {"e", 3, true},     {"xa", 2, true},    {"q", 0, false},
    };
    for (const Case& c : cases) {
        IsaVariant v = isa_variant_from_name(c.name);
        EXPECT_EQ(v.variant, c.variant) << c.name;
        EXPECT_EQ(v.movable_direct_page, c.movable) << c.name;
    }
    EXPECT_EQ(isa_processor_type(0), 5);
    EXPECT_EQ(isa_processor_type(1), 5);
    EXPECT_EQ(isa_processor_type(2), 7);
    EXPECT_EQ(isa_processor_type(3), 7);
}

TEST(IsaTables, RegistersPerVariant) {
    EXPECT_EQ(isa_find_register("sp", 0), kRegSp);
    EXPECT_EQ(isa_find_register("S", 0), kRegSp);
    EXPECT_EQ(isa_find_register("PCR", 1), kRegPcr);
    EXPECT_EQ(isa_find_register("ccrw", 0), 0);  // an ordinary name without -n x
    EXPECT_EQ(isa_find_register("ccrw", 2), kRegCcrw);
    EXPECT_EQ(isa_find_register("spl", 3), kRegSpl);
    EXPECT_EQ(isa_find_register("sl", 3), kRegSpl);
    EXPECT_EQ(isa_find_register("xy", 3), 0);
    int names = 0;
    for (const RegisterName& r : isa_registers()) names += r.min_variant == 0;
    EXPECT_EQ(names, 10);
    EXPECT_EQ(isa_keywords().size(), 5u);
}

}  // namespace

namespace {

// Every first-page and second-page opcode belongs to one instruction; only
// synonyms and the postbyte-selected families share one.
TEST(IsaTables, OpcodesAreUniqueExceptSynonyms) {
    const std::set<std::set<std::string>> shared = {
        {"bcc", "bhs"},   {"bcs", "blo"},   {"lbcc", "lbhs"}, {"lbcs", "lblo"},
        {"asl", "lsl"},   {"asla", "lsla"}, {"aslb", "lslb"}, {"asld", "lsld"},
        {"aslw", "lslw"}, {"aslx", "lslx"}, {"asly", "lsly"},
        {"dbeq", "dbne", "ibeq", "ibne", "tbeq", "tbne"},
        {"exg", "sex", "tfr"},
        {"trap"},  // its two rows share the opcode
    };
    std::map<std::pair<int, int>, std::set<std::string>> names;
    std::map<std::pair<int, int>, int> rows;
    for (const OpcodeEntry& r : isa_opcode_table()) {
        if (r.prefix != 0 && r.prefix != 0x18) continue;  // translated inherents, lbsr
        names[{r.prefix, r.opcode}].insert(name_of(r));
        ++rows[{r.prefix, r.opcode}];
    }
    for (const auto& [key, set] : names) {
        if (set.size() == 1 && rows[key] == 1) continue;
        EXPECT_TRUE(shared.count(set)) << std::hex << key.first << " " << key.second << " "
                                       << *set.begin();
    }
    // The decoder's view of a few opcodes.
    auto mnemonics = [](uint8_t page, uint8_t op) {
        std::set<std::string> out;
        for (const OpcodeEntry* r : isa_rows_with_opcode(page, op)) out.insert(name_of(*r));
        return out;
    };
    EXPECT_EQ(mnemonics(0, 0xB7), (std::set<std::string>{"exg", "sex", "tfr"}));
    EXPECT_EQ(mnemonics(0x18, 0x24), (std::set<std::string>{"lbcc", "lbhs"}));
    EXPECT_EQ(mnemonics(0x18, 0x96), (std::set<std::string>{"gldaa"}));
    EXPECT_EQ(mnemonics(0, 0xE5), (std::set<std::string>{"bitb"}));  // not abx's second byte
}

}  // namespace

// Symbol table: records, relocation indices, local labels, undefined symbols.
#include <gtest/gtest.h>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

TEST(Symbols, NameUsedOnlyInDefinedGivesNoRecordAndNoDiagnostic) {
    AsmResult run = assemble("\tif\tdefined(ghost)\n\tdc.b\t1\n\tendif\n\tifdef\tghost2\n\tendif\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.object().symbols.empty());
}

TEST(Symbols, UndefinedSymbolReportedOnceAtFirstReference) {
    AsmResult run = assemble("\tnop\n\tdc.w\tmissing\n\tdc.w\tmissing\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "#error vam12 t.s:2\tsymbol missing not defined\n");
    EXPECT_FALSE(run.exists("t.o"));
    // -ge does not change the form of this message.
    run = assemble("\tnop\n\tdc.w\tmissing\n", "-ge");
    EXPECT_EQ(run.err, "#error vam12 t.s:2\tsymbol missing not defined\n");
}

TEST(Symbols, NameReadAfterAFailedOperandIsReportedOnlyAtItsLine) {
    // The rest of a failed line is read for its end; a name met there is no
    // reference of its own and never reported from nowhere.
    struct Case {
        const char* source;
        const char* err;
    } cases[] = {
        {"\tnop\n\ttfr\ta,foo\n", "#error vam12 t.s:2\tmissing register\n"},
        {"\ttfr\tfoo,a\n", "#error vam12 t.s:1\tmissing register\n"},
        {"\tnop\tfoo\n", "#error vam12 t.s:1\tbad comment delimiter\n"},
    };
    for (const Case& c : cases) {
        AsmResult run = assemble(c.source);
        EXPECT_EQ(run.status, 1) << c.source;
        EXPECT_EQ(run.err, c.err) << c.source;
        EXPECT_FALSE(run.exists("t.o")) << c.source;
    }
    // A real reference on another line is still reported at that line.
    AsmResult run = assemble("\ttfr\ta,foo\n\tdc.w\tfoo\n");
    EXPECT_NE(run.err.find("#error vam12 t.s:2\tsymbol foo not defined\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("command_line"), std::string::npos) << run.err;
}

TEST(Symbols, UndefinedEachUseWithU) {
    AsmResult run = assemble("\tdc.w\tmissing\n\tdc.w\tmissing\n", "-u");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("t.s:1\tsymbol missing not defined"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("t.s:2\tsymbol missing not defined"), std::string::npos) << run.err;
}

TEST(Symbols, NumberedLocalLabelScopes) {
    // An ordinary label opens a new scope: the two 1$ are distinct.
    AsmResult run = assemble("la:\tnop\n1$:\tnop\n\tbra\t1$\nlb:\tnop\n1$:\tnop\n\tbra\t1$\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(section_bytes(run.object(), ".text"), hex("a7 a7 20 fd a7 a7 20 fd"));
    // A label named by a point and a digit does not: the second 1$ is a redefinition.
    run = assemble("la:\tnop\n1$:\tnop\n.1:\tnop\n1$:\tnop\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("t.s:4\tsymbol 1$ multiply defined"), std::string::npos) << run.err;
}

TEST(Symbols, RecordOrderFollowsHashRuns) {
    // Names of one bucket stay together in creation order; a new bucket starts
    // a run at the head of the list. hash("ab") = (97 * 8 + 98) & 255 = 106 =
    // hash("j") = hash("PCR"): the register name made that run before any
    // source, so "ab" and "j" join it further down the list than "bb" and "c".
    AsmResult run = assemble("\txdef\tbb,ab,c,j\nbb:\nab:\nc:\nj:\tnop\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    std::vector<std::string> names;
    for (const SymbolRecord& s : obj.symbols) names.push_back(s.name);
    // Runs: [c] (newest bucket first), then [ab, j], then [b].
    std::vector<std::string> want = {"c", "bb", "ab", "j"};
    EXPECT_EQ(names, want);
}

TEST(Symbols, AllPublicWithPAndKeepLocalsWithPl) {
    AsmResult run = assemble("lab:\tnop\nk:\tequ\t5\n1$:\tnop\n", "-p");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    const SymbolRecord* lab = symbol_named(obj, "lab");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->flags, 0x01 | 0x04 | 0x80);
    EXPECT_NE(symbol_named(obj, "k"), nullptr);
    EXPECT_EQ(symbol_named(obj, "1$"), nullptr);
    EXPECT_EQ(symbol_named(obj, "__VRNL__"), nullptr);

    run = assemble("\txdef\tpub\npub:\tnop\nloc:\tnop\n1$:\tnop\n", "-pl");
    ASSERT_EQ(run.status, 0) << run.err;
    obj = run.object();
    // Public records first; then every other defined symbol but local labels
    // (the command-line symbol __VRNL__ included), without the public bit.
    ASSERT_EQ(obj.symbols.size(), 3u);
    EXPECT_EQ(obj.symbols[0].name, "pub");
    const SymbolRecord* loc = symbol_named(obj, "loc");
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->flags & 0x04, 0);
    EXPECT_EQ(loc->value, 1u);
    EXPECT_NE(symbol_named(obj, "__VRNL__"), nullptr);
}

TEST(Symbols, WeakDefinitionRecord) {
    AsmResult run = assemble("\twdef\tfoo\n\tnop\nfoo:\tnop\n\tdc.w\tfoo\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    ASSERT_EQ(obj.symbols.size(), 1u);
    EXPECT_TRUE(obj.symbols[0].weak);
    EXPECT_EQ(obj.symbols[0].name, "foo");
    EXPECT_EQ(obj.header.symbol_size, 11u);
    EXPECT_EQ(obj.header.debug_offset, obj.header.symbol_offset + 11);
    // A weak symbol is relocated by its symbol index with the constant alone.
    const ObjectSection* text = section_named(obj, ".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->data, hex("a7 a7 00 00"));
    bool found = false;
    for (const FlowCode& c : text->flow.codes)
        if (!c.is_skip) {
            found = true;
            EXPECT_EQ(c.relocation.index, obj.symbol_index(0));
        }
    EXPECT_TRUE(found);
}

TEST(Symbols, EquateOfExternalIsAnAlias) {
    AsmResult run = assemble("\txref\text\nalias:\tequ\text+4\n\tdc.w\talias\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ObjectFile obj = run.object();
    ASSERT_EQ(obj.symbols.size(), 1u);
    EXPECT_EQ(obj.symbols[0].name, "ext");
    const ObjectSection* text = section_named(obj, ".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->data, hex("00 04"));
    ASSERT_FALSE(text->flow.codes.empty());
    EXPECT_EQ(text->flow.codes[0].relocation.index, obj.symbol_index(0));
}

TEST(Symbols, Redefinitions) {
    const std::pair<const char*, int> cases[] = {
        {"aa:\tnop\naa:\tnop\n", 2},
        {"v:\tset\t1\nv:\tequ\t2\n", 2},
        {"v:\tequ\t1\nv:\tset\t2\n", 2},
        {"v:\tequ\t1\nv:\tequ\t1\n", 2},
        {"m:\tmacro\n\tendm\nm:\tmacro\n\tendm\n", 3},
        {"l:\tlit\t\"x\"\nl:\tlit\t\"y\"\n", 2},
    };
    for (const auto& [source, line] : cases) {
        AsmResult run = assemble(source);
        EXPECT_EQ(run.status, 1) << source;
        EXPECT_NE(run.err.find("t.s:" + std::to_string(line) + "\tsymbol"), std::string::npos) << source << run.err;
        EXPECT_NE(run.err.find("multiply defined"), std::string::npos) << source << run.err;
        EXPECT_FALSE(run.exists("t.o"));
    }
    AsmResult ok = assemble("v:\tset\t1\nv:\tset\t2\n\tdc.b\tv\n");
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(section_bytes(ok.object(), ".text"), hex("02"));
}

TEST(Symbols, ReservedNamesAndOverlongNames) {
    AsmResult run = assemble("x:\tnop\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bad symbol name: x"), std::string::npos) << run.err;
    std::string name(300, 'n');
    run = assemble(name + ":\tnop\n\txdef\t" + name + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("name too long"), std::string::npos) << run.err.substr(0, 200);
    EXPECT_FALSE(run.exists("t.o"));
}

}  // namespace

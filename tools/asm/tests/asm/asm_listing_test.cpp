// Listing lines, pages, errors, the symbol table and the verilog file.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tools/asm/tests/asm/asm_test_util.h"

namespace {

TEST(Listing, LinesShowLocationBytesAndText) {
    AsmResult run = assemble("; c\nlab:\tdc.b\t1,2,3,4,5,6,7,8,9,10\nv:\tequ\t$1234\n\torg\t$20\n\tnop\n", "-l");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.read("t.ls"),
              "   1                     ; c\n"
              "   2  0000 010203040506  lab:\tdc.b\t1,2,3,4,5,6,7,8,9,10\n"
              "   3       00001234      v:\tequ\t$1234\n"
              "   4  0020               \torg\t$20\n"
              "   5  0020 a7            \tnop\n");
    // The CPU12X variants show 8 bytes.
    run = assemble("\tdc.b\t1,2,3,4,5,6,7,8,9,10\n", "-l -nx");
    EXPECT_EQ(run.read("t.ls"), "   1  0000 0102030405060708  \tdc.b\t1,2,3,4,5,6,7,8,9,10\n");
}

TEST(Listing, NoPageHeadersWithoutTitle) {
    std::string source;
    for (int i = 0; i < 100; ++i) source += "\tnop\n";
    AsmResult run = assemble(source, "-l");
    EXPECT_EQ(run.read("t.ls").find("page"), std::string::npos);
    run = assemble("\ttitle\t\"My Title\"\n" + source, "-l");
    std::string listing = run.read("t.ls");
    EXPECT_EQ(listing.rfind(std::string(kFixedDate) + " My Title", 0), 0u) << listing.substr(0, 200);
    EXPECT_NE(listing.find("t.s page 1\n"), std::string::npos);
    EXPECT_NE(listing.find("t.s page 2\n"), std::string::npos);
    run = assemble(source, "-l -ft -ff");
    listing = run.read("t.ls");
    EXPECT_NE(listing.find("\f" + std::string(kFixedDate)), std::string::npos) << listing;
    EXPECT_NE(listing.find(std::string(kFixedDate) + " "), std::string::npos);
}

// The source line each page of a listing begins with.
std::vector<int> page_first_lines(const std::string& listing) {
    std::vector<int> first_lines;
    std::istringstream lines(listing);
    bool header = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" page ") != std::string::npos) {
            header = true;
        } else if (header && line.size() > 4 && line[3] != ' ') {
            first_lines.push_back(std::stoi(line.substr(0, 4)));
            header = false;
        }
    }
    return first_lines;
}

// The page length is 66 in each pass until a plen changes it where it
// stands, and the first listed line begins the first page whatever the
// length: a title, then a hundred lines with plen and page at the places
// given.
TEST(Listing, PageLengthChangesWherePlenStands) {
    struct Case {
        std::vector<std::pair<int, std::string>> directives;  // source line, statement
        std::vector<int> first_lines;
    } cases[] = {
        // The page that holds the plen is 66 lines long (it was full past
        // 15 lines); then pages of 15 lines, 9 of them source lines below
        // the header.
        {{{42, "\tplen\t15"}}, {2, 43, 52, 61, 70, 79, 88, 97}},
        // A page longer than the default from the top: the first page
        // begins at the first listed line, not 34 lines below it.
        {{{2, "\tplen\t100"}}, {3, 97}},
        // A page eject before anything is listed leaves no blank page.
        {{{2, "\tplen\t100"}, {3, "\tpage"}}, {4, 98}},
    };
    for (const Case& c : cases) {
        std::string source = "\ttitle\t\"T\"\n";
        for (int line = 2; line <= 100; ++line) {
            std::string statement = "\tnop";
            for (const auto& [at, text] : c.directives)
                if (at == line) statement = text;
            source += statement + "\n";
        }
        AsmResult run = assemble(source, "-l");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string listing = run.read("t.ls");
        EXPECT_EQ(page_first_lines(listing), c.first_lines) << c.directives.front().second;
        EXPECT_EQ(listing.rfind(std::string(kFixedDate) + " T", 0), 0u) << listing.substr(0, 200);
    }
}

TEST(Listing, ErrorsBetweenAsterisks) {
    AsmResult run = assemble("\tnop\n\tbogus\n", "-l");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.read("t.ls").find("   2                     \tbogus\n"
                                    "******** ERROR:  unknown instruction bogus  ********\n"),
              std::string::npos)
        << run.read("t.ls");
    // The ordinary passes report it on the error output.
    EXPECT_NE(run.err.find("t.s:2\tunknown instruction bogus"), std::string::npos);
}

TEST(Listing, SymbolTableWithCrossReference) {
    AsmResult run = assemble("\txdef\tpub\npub:\tnop\nunused:\tnop\n\tdc.w\tpub\n\tdc.w\tpub\nk:\tequ\t5\n", "-c");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string listing = run.read("t.ls");
    size_t at = listing.find("\nSymbol table:\n\n");
    ASSERT_NE(at, std::string::npos) << listing;
    std::string table = listing.substr(at);
    EXPECT_NE(table.find("unused     00000001    Defined, Not Referenced\n"), std::string::npos) << table;
    EXPECT_NE(table.find("pub        00000000    Defined, Public\n"
                         "               2     4     5\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("k          00000005    Defined, Not Referenced, Absolute\n"), std::string::npos)
        << table;
}

TEST(Listing, MacroExpansionLinesWithMlist) {
    const char* source = "m:\tmacro\n\tdc.b\t1\n\tendm\n\tm\n\tmlist\ton\n\tm\n";
    AsmResult run = assemble(source, "-l");
    std::string listing = run.read("t.ls");
    // The definition line and the expansion under mlist; not the first expansion.
    size_t first = listing.find("\tdc.b\t1\n");
    ASSERT_NE(first, std::string::npos) << listing;
    size_t second = listing.find("\tdc.b\t1\n", first + 1);
    ASSERT_NE(second, std::string::npos) << listing;
    EXPECT_EQ(listing.find("\tdc.b\t1\n", second + 1), std::string::npos) << listing;
    EXPECT_NE(listing.find("0001 01"), std::string::npos) << listing;
}

TEST(Listing, BranchOptimisationOffWritesTheListingInTheSecondPass) {
    AsmResult run = assemble("la:\tnop\n\tbra\tla\n", "-b -l");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.read("t.ls"), "   1  0000 a7            la:\tnop\n   2  0001 20fd          \tbra\tla\n");
    // With -b an error goes to the listing and to the error output.
    run = assemble("\tbogus\n", "-b -l");
    EXPECT_NE(run.read("t.ls").find("ERROR:  unknown instruction bogus"), std::string::npos);
    EXPECT_NE(run.err.find("unknown instruction bogus"), std::string::npos);
}

TEST(Listing, VerilogFile) {
    AsmResult run = assemble("\tnop\n\tfuna\tstart\n\tfuna\tk,$1234\n\tfuna\tm,*+2\n&raw text\n", "+vt.v");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.read("t.v"), "start = 16'h0001;\nk = 16'h1234;\nm = 16'h0003;\nraw text\n");
    run = assemble("\tfuna\tx,(1)\n", "+vt.v");
    EXPECT_NE(run.err.find("syntax error"), std::string::npos) << run.err;
}

}  // namespace

// Byte order, string helpers, fatal messages and allocation.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/common/alloc.h"
#include "tools/common/be32.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/common/strutil.h"

namespace {

TEST(ByteOrder, WordsRoundTripThroughFileOrder) {
    const uint8_t file[8] = {0x12, 0x34, 0x56, 0x78, 0xCC, 0x00, 0x00, 0x01};
    uint32_t words[2];
    // The copy leaves the bytes in file order, so the words have their proper values only after
    // decoding in place.
    std::memcpy(words, file, sizeof file);
    decode_be32_words(words);
    EXPECT_EQ(words[0], 0x12345678u);
    EXPECT_EQ(words[1], 0xCC000001u);
    encode_be32_words(words);
    EXPECT_EQ(std::memcmp(words, file, sizeof file), 0);

    uint8_t buf[6];
    store_be32(buf, 0xA1B2C3D4u);
    store_be16(buf + 4, 0xBEEF);
    EXPECT_EQ(load_be32(buf), 0xA1B2C3D4u);
    EXPECT_EQ(load_be16(buf + 4), 0xBEEF);
    // Loads and stores that shared a wrong order would still agree with each other; single bytes
    // settle it. The high byte A1 comes first, and the halfword's low byte EF last.
    EXPECT_EQ(buf[0], 0xA1);
    EXPECT_EQ(buf[5], 0xEF);
}

TEST(StringHelpers, JoinReturnsTheEndAndIndexFallsBackToLength) {
    std::string s = "ld";
    // The length counts the text already there: 2 + 1 + 1 + 0 + 2 = 6.
    EXPECT_EQ(join_strings(s, {"d", " ", "", "#1"}), 6u);
    EXPECT_EQ(s, "ldd #1");
    EXPECT_EQ(index_of_char("ab,c", ','), 2u);
    EXPECT_EQ(index_of_char("abc", ','), 3u);
    EXPECT_EQ(index_of_char("", ','), 0u);
}

// Control characters of a message as codes; a tab, a line end and UTF-8
// text stay; a character named alone is shown when printable ASCII only.
TEST(StringHelpers, VisibleTextShowsControlCharactersAsCodes) {
    // The length of 14 is given because the NUL inside would otherwise end the text early.
    EXPECT_EQ(visible_text(std::string("a\tb\n\0\x1B[2J\r\x7F \xC3\xA9", 14)),
              "a\tb\n\\x00\\x1B[2J\\x0D\\x7F \xC3\xA9");
    EXPECT_EQ(visible_character('$'), "$");
    EXPECT_EQ(visible_character('\\'), "\\");
    EXPECT_EQ(visible_character(0), "\\x00");
    EXPECT_EQ(visible_character(0x7F), "\\x7F");
    EXPECT_EQ(visible_character(0xC3), "\\xC3");
}

TEST(FatalDeathTest, ProgramNameMessageAndArgument) {
    // Set before the child process starts, which inherits it; the no-memory message goes out
    // without the name.
    program_name = "vtool";
    EXPECT_EXIT(report_fatal("can't open file ", "x.c"), ::testing::ExitedWithCode(1),
                "^vtool: can't open file x.c\n$");
    EXPECT_EXIT(fail_no_memory(), ::testing::ExitedWithCode(1), "^no memory\n$");
}

TEST(Allocation, ChainOfBlocksIsZeroFilledAndReleasedInOneWalk) {
    LinkedBlock* chain = nullptr;
    for (int i = 0; i < 3; ++i) {
        chain = alloc_node(32, chain);
        const auto* bytes = reinterpret_cast<const unsigned char*>(chain) + sizeof(LinkedBlock);
        // The check starts behind the link, which is not zero from the second block on.
        for (size_t k = 0; k < 32 - sizeof(LinkedBlock); ++k) ASSERT_EQ(bytes[k], 0);
    }
    int n = 0;
    // b->link is read as an argument, before free_node releases b, and comes back as the next
    // block.
    for (LinkedBlock* b = chain; b; b = free_node(b, b->link)) ++n;
    EXPECT_EQ(n, 3);
    LinkedBlock* tiny = alloc_node(1, nullptr);  // still holds its link
    EXPECT_EQ(tiny->link, nullptr);
    free_node(tiny, nullptr);
}

}  // namespace

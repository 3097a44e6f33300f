// The token scanner: keywords, names, constants and their types, literals,
// the push-back ring, expect_token and recording/replay.
#include <cstring>

#include "tools/parser/constant_expression.h"
#include "tools/parser/name_trie.h"
#include "tools/parser/tests/test_support.h"

using namespace parser_test;

namespace {

// These three functions each turn on one setting. Tests pass them to InProcess as its second
// argument, and the case tables hold them as function pointers, with null where a case needs no
// setting changed.
void c99(ParserSettings& s) { s.c99 = 1; }
void single_precision(ParserSettings& s) { s.f = 1; }
void unsigned_char(ParserSettings& s) { s.u = 1; }

// Copies the literal's eight bytes into a double, which avoids reading them through a cast
// pointer. Float constants come through here as well, so their value is also expected as an
// eight-byte double. A token without a literal, or with another length, yields 0.
double real_of(const Token& t) {
    double d = 0;
    if (t.literal && t.literal->bytes.size() == 8) std::memcpy(&d, t.literal->bytes.data(), 8);
    return d;
}

}  // namespace

// A keyword's code is 128 plus its index, so "auto" is 128 and "while" is 159. The strict strcmp
// order also rules out duplicates. Inserting or moving an entry shifts the codes of those after
// it.
TEST(ParserKeywordTable, HoldsThirtyTwoKeywordsInCodeOrder) {
    ASSERT_EQ(std::size(kKeywords), 32u);
    for (size_t i = 0; i < std::size(kKeywords); ++i) {
        EXPECT_EQ(kKeywords[i].code, 128 + i) << kKeywords[i].text;
        if (i > 0) {
            EXPECT_LT(std::strcmp(kKeywords[i - 1].text, kKeywords[i].text), 0);
        }
    }
    EXPECT_STREQ(kKeywords[0].text, "auto");
    EXPECT_STREQ(kKeywords[31].text, "while");
}

// The names share prefixes on purpose: "ab" ends on the way to "abc" and "abd", while "a" is a
// prefix that was never inserted and must not be found. The empty name is a valid key.
TEST(ParserNameTrie, FindsInsertsAndErasesNames) {
    NameTrie<int> trie;
    trie.insert("abc") = 1;
    trie.insert("ab") = 2;
    trie.insert("abd") = 3;
    trie.insert("") = 4;
    ASSERT_NE(trie.find("abc"), nullptr);
    EXPECT_EQ(*trie.find("abc"), 1);
    EXPECT_EQ(*trie.find("ab"), 2);
    EXPECT_EQ(*trie.find("abd"), 3);
    EXPECT_EQ(*trie.find(""), 4);
    EXPECT_EQ(trie.find("a"), nullptr);
    EXPECT_EQ(trie.find("abcd"), nullptr);
    // Erasing a name that is a prefix of others must leave the longer ones reachable, which the
    // lookup of "abc" below confirms.
    EXPECT_TRUE(trie.erase("ab"));
    EXPECT_EQ(trie.find("ab"), nullptr);
    EXPECT_EQ(*trie.find("abc"), 1);
    bool created = false;
    // An erased name counts as new when it is inserted again, so the flag must change from false
    // to true.
    trie.insert("ab", &created);
    EXPECT_TRUE(created);
}

// One constant with the token expected for it. The message is searched for as a part of the
// output, while an empty one demands that nothing at all is reported.
struct ConstantCase {
    const char* text;
    void (*configure)(ParserSettings&);
    uint16_t code;
    uint32_t value;
    const char* message;  // expected message text, "" for none
};

// Decimal constants go from int to long and then unsigned long, while hexadecimal and octal ones
// can also become unsigned int: 65535 written as 0177777 is one. The first value past the signed
// limit keeps the signed type in decimal, so 32768 is an int and 32769 a long. Bad constants still
// give exactly one token, which lets the parser go on after the message.
TEST(ParserScanner, TypesAndConvertsIntegerConstants) {
    const ConstantCase cases[] = {
        {"32767", nullptr, T_INT_CONST, 32767, ""},
        {"32768", nullptr, T_INT_CONST, 32768, ""},
        {"32769", nullptr, T_LONG_CONST, 32769, ""},
        {"0x8000", nullptr, T_UINT_CONST, 0x8000, ""},
        {"0177777", nullptr, T_UINT_CONST, 0xFFFF, ""},
        {"65536", nullptr, T_LONG_CONST, 65536, ""},
        {"0xFFFFFFFF", nullptr, T_ULONG_CONST, 0xFFFFFFFF, ""},
        {"2147483648", nullptr, T_LONG_CONST, 0x80000000, ""},
        {"0x80000000", nullptr, T_LONG_CONST, 0x80000000, ""},
        {"3000000000", nullptr, T_ULONG_CONST, 3000000000u, ""},
        {"10u", nullptr, T_UINT_CONST, 10, ""},
        {"70000u", nullptr, T_ULONG_CONST, 70000, ""},
        {"10ul", nullptr, T_ULONG_CONST, 10, ""},
        {"10LU", nullptr, T_ULONG_CONST, 10, ""},
        {"10l", nullptr, T_LONG_CONST, 10, ""},
        {"10uu", nullptr, T_UINT_CONST, 10, "bad integer constant 10uu"},
        {"0b101", nullptr, T_INT_CONST, 5, ""},
        {"0b", nullptr, T_INT_CONST, 0, "invalid binary number"},
        {"0x", nullptr, T_INT_CONST, 0, "invalid hexadecimal number"},
        {"09", nullptr, T_INT_CONST, 0, "bad integer constant 09"},
        {"4294967296", nullptr, T_INT_CONST, 0, "integer constant too large"},
        {"0x123456789", nullptr, T_LONG_CONST, 0x23456789, "integer constant too large"},
        {"'a'", nullptr, T_INT_CONST, 'a', ""},
        {"'ab'", nullptr, T_INT_CONST, 0x6162, ""},
        {"'\\xff'", nullptr, T_INT_CONST, 0xFFFFFFFF, ""},
        {"'\\377'", unsigned_char, T_INT_CONST, 255, ""},
        {"L'\\n'", nullptr, T_INT_CONST, 10, ""},
        {"'\\x'", nullptr, T_INT_CONST, 0, "invalid hexadecimal character"},
    };
    for (const ConstantCase& c : cases) {
        // A new InProcess for each case applies that case's setting and keeps its messages apart
        // from those of the other cases.
        InProcess p(std::string(c.text) + "\n", c.configure);
        std::vector<Token> t = p.tokens();
        ASSERT_EQ(t.size(), 1u) << c.text;
        EXPECT_EQ(t[0].code, c.code) << c.text;
        // No value is fixed for a decimal constant that is too large. The hexadecimal one is
        // compared: 0x123456789 keeps its low 32 bits, 0x23456789.
        if (std::strcmp(c.text, "4294967296") != 0) {
            EXPECT_EQ(t[0].value, c.value) << c.text;
        }
        std::string messages = p.messages();
        if (*c.message)
            EXPECT_NE(messages.find(c.message), std::string::npos) << c.text << ": " << messages;
        else
            EXPECT_EQ(messages, "") << c.text;
    }
}

// A negative value marks a case whose converted number is not compared. This cannot clash with a
// real expectation, because a real constant has no sign of its own.
struct RealCase {
    const char* text;
    void (*configure)(ParserSettings&);
    uint16_t code;
    double value;
    const char* message;
};

// Covers suffixes, exponents and both ends of the double's range. In the hexadecimal forms the
// exponent is a power of two: 0x1.8p1 is 1.5 * 2 = 3, and 0x10p-4f is 16 / 16 = 1. A missing
// exponent is reported but the digits before it still count, so "1e" gives 1.
TEST(ParserScanner, ConvertsRealConstants) {
    const RealCase cases[] = {
        {"1.5f", nullptr, T_FLOAT_CONST, 1.5, ""},
        {"1.5", nullptr, T_DOUBLE_CONST, 1.5, ""},
        {"1.5L", nullptr, T_DOUBLE_CONST, 1.5, ""},
        {"1.5", single_precision, T_FLOAT_CONST, 1.5, ""},
        {"2.5e3", nullptr, T_DOUBLE_CONST, 2500.0, ""},
        {"25e-1", nullptr, T_DOUBLE_CONST, 2.5, ""},
        {".125", nullptr, T_DOUBLE_CONST, 0.125, ""},
        {"0x1.8p1", c99, T_DOUBLE_CONST, 3.0, ""},
        {"0x10p-4f", c99, T_FLOAT_CONST, 1.0, ""},
        {"1e", nullptr, T_DOUBLE_CONST, 1.0, "missing exponent in real"},
        {"1e+", nullptr, T_DOUBLE_CONST, 1.0, "missing exponent in real"},
        {"1e400", nullptr, T_DOUBLE_CONST, -1, "exponent overflow in real"},
        // A decimal exponent reaches down to the subnormals as well.
        {"4.9406564584124654e-324", nullptr, T_DOUBLE_CONST, 0x1p-1074, ""},
        {"2.4703282292062328e-324", nullptr, T_DOUBLE_CONST, 0x1p-1074, ""},
        {"1e-320", nullptr, T_DOUBLE_CONST, 1e-320, ""},
        {"0.0e-999", nullptr, T_DOUBLE_CONST, 0.0, ""},
        {"2.4e-324", nullptr, T_DOUBLE_CONST, -1, "exponent overflow in real"},
        {"1e-400", nullptr, T_DOUBLE_CONST, -1, "exponent overflow in real"},
        {"0x1p", c99, T_DOUBLE_CONST, 1.0, "missing exponent in hexadecimal real"},
        // A binary exponent reaches the double's range with the digits' scale.
        {"0x1.0p-1022", c99, T_DOUBLE_CONST, 0x1.0p-1022, ""},
        {"0x1p-1074", c99, T_DOUBLE_CONST, 0x1p-1074, ""},
        {"0x0.0001p-1058", c99, T_DOUBLE_CONST, 0x1p-1074, ""},
        {"0x1.fffffffffffffp1023", c99, T_DOUBLE_CONST, 0x1.fffffffffffffp1023, ""},
        {"0x100p1010", c99, T_DOUBLE_CONST, 0x1p1018, ""},
        {"0x0p-5000", c99, T_DOUBLE_CONST, 0.0, ""},
        {"0x1p1024", c99, T_DOUBLE_CONST, -1, "exponent overflow in real"},
        {"0x1p-1076", c99, T_DOUBLE_CONST, -1, "exponent overflow in real"},
        {"0x10p1020", c99, T_DOUBLE_CONST, -1, "exponent overflow in real"},
        {"1.5q", nullptr, T_DOUBLE_CONST, 1.5, "bad real constant 1.5q"},
    };
    for (const RealCase& c : cases) {
        InProcess p(std::string(c.text) + "\n", c.configure);
        std::vector<Token> t = p.tokens();
        ASSERT_EQ(t.size(), 1u) << c.text;
        EXPECT_EQ(t[0].code, c.code) << c.text;
        if (c.value >= 0) {
            // This comparison allows a few units in the last place; exact rounding is checked in
            // RealConstantsAreTheNearestDoubleOrSingle.
            EXPECT_DOUBLE_EQ(real_of(t[0]), c.value) << c.text;
        }
        std::string messages = p.messages();
        if (*c.message)
            EXPECT_NE(messages.find(c.message), std::string::npos) << c.text << ": " << messages;
        else
            EXPECT_EQ(messages, "") << c.text;
    }
    // Without -c99 a hexadecimal real is a bad integer constant.
    InProcess p("0x1.8p1\n");
    // The tokens have to be read before the messages are looked at, since scanning is what
    // produces them.
    p.tokens();
    EXPECT_NE(p.messages().find("bad integer constant 0x1.8p1"), std::string::npos);
}

// A real constant is the double nearest to its text, as the host's own
// compiler reads the same text: the limits of the C library's float.h,
// long mantissas and long hexadecimal ones.
// A double constant is the double nearest its text, a float constant the
// single nearest it (rounded once: through the double, 1 + 2^-24 + 2^-60
// would tie and round to 1).
TEST(ParserScanner, RealConstantsAreTheNearestDoubleOrSingle) {
    // Several entries lie on or next to a rounding tie. 9007199254740993 is 2^53 + 1, halfway
    // between two doubles, and goes to the even one, 9007199254740992. 0x1.00000000000008p0 is
    // half a unit above 1 and goes to 1. The text 1.000000059604644776258 appears with and without
    // the f suffix and must give two different values.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.7976931348623157E+308", 1.7976931348623157E+308},
        {"2.2250738585072014E-308", 2.2250738585072014E-308},
        {"2.2204460492503131E-16", 2.2204460492503131E-16},
        {"3.40282347E+38F", double(3.40282347E+38F)},
        {"1.19209290E-07F", double(1.19209290E-07F)},
        {"0.1f", double(0.1f)},
        {"1.000000059604644776258f", 0x1.000002p0},
        {"0x1.0000010000000001p0f", 0x1.000002p0},
        {"1.000000059604644776258", 0x1.000001p0},
        {"3.4028235e38f", double(3.4028235e38f)},
        {"3.14159265358979323846264338", 3.14159265358979323846264338},
        {"0.1", 0.1},
        {"123456789012345678901234567890.5e-3", 123456789012345678901234567890.5e-3},
        {"9007199254740993.0", 9007199254740993.0},
        {"0x1.fffffffffffffp-700", 0x1.fffffffffffffp-700},
        {"0x1.00000000000008p0", 0x1.00000000000008p0},
        {"0x123456789abcdef123p-4", 0x123456789abcdef123p-4},
    };
    for (const auto& c : cases) {
        // The c99 setting is on for the whole table because of the hexadecimal entries; decimal
        // ones must convert the same with it.
        InProcess p(std::string(c.text) + "\n", c99);
        std::vector<Token> t = p.tokens();
        ASSERT_EQ(t.size(), 1u) << c.text;
        // Exact equality is intended here: being off by a single unit in the last place is a
        // failure.
        EXPECT_EQ(real_of(t[0]), c.value) << c.text;
        EXPECT_EQ(p.messages(), "") << c.text;
    }
}

// Without the c99 setting "_Bool", "restrict" and "inline" are ordinary names, and with it
// "inline" becomes a keyword. Keywords are case-sensitive, so "Int" is an identifier.
TEST(ParserScanner, ClassifiesKeywordsAndIdentifiers) {
    InProcess p("auto while _Bool restrict inline sizeof Int x\n");
    std::vector<Token> t = p.tokens();
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0].code, T_AUTO);
    EXPECT_EQ(t[1].code, T_WHILE);
    EXPECT_EQ(t[2].code, T_IDENTIFIER);
    EXPECT_EQ(t[3].code, T_IDENTIFIER);
    EXPECT_EQ(t[4].code, T_IDENTIFIER);
    EXPECT_EQ(t[5].code, T_SIZEOF);
    EXPECT_EQ(t[6].code, T_IDENTIFIER);
    EXPECT_EQ(t[2].name->text, "_Bool");

    InProcess q("inline x y x\n", c99);
    std::vector<Token> u = q.tokens();
    EXPECT_EQ(u[0].code, T_INLINE);
    // Equal names share one interned record.
    EXPECT_EQ(u[1].name, u[3].name);
    EXPECT_NE(u[1].name, u[2].name);
}

// Adjacent literals become one token even across a line break, so the input gives four strings and
// three semicolons.
TEST(ParserScanner, PoolsAndJoinsStringLiterals) {
    InProcess p("\"ab\"\n  \"cd\" ; \"abcd\" ; \"x\\q\\0y\" ; L\"ab\"\n");
    std::vector<Token> t = p.tokens();
    ASSERT_EQ(t.size(), 7u);
    ASSERT_EQ(t[0].code, T_STRING);
    EXPECT_EQ(t[0].literal->bytes, "abcd");
    EXPECT_EQ(t[2].literal, t[0].literal);  // identical literal shares the entry
    EXPECT_EQ(t[0].literal->uses, 1);
    // An unknown escape keeps its backslash and letter, while \0 becomes one zero byte. The
    // explicit length 5 is needed because the string would otherwise end at that zero.
    EXPECT_EQ(t[4].literal->bytes, std::string("x\\q\0y", 5));
    EXPECT_EQ(t[6].literal->bytes, "ab");
    // The parts "ab" and "cd" of the joined literal left the pool; "ab" came back.
    size_t entries = 0;
    for (const LiteralPoolEntry& e : literal_pool()) {
        ++entries;
        EXPECT_NE(e.bytes, "cd");
    }
    // The three entries are "abcd", the literal with the escapes, and the "ab" of the wide
    // literal.
    EXPECT_EQ(entries, 3u);
}

// The position is the line and, in parentheses, the column counted from 0: two blanks, "x", a
// blank, "=" and a blank put the $ at 6. The six tokens left are those of "int a;" and "x = ;".
TEST(ParserScanner, ReportsBadCharactersWithTheirPosition) {
    InProcess p("int a;\n  x = $;\n");
    std::vector<Token> t = p.tokens();
    EXPECT_EQ(t.size(), 6u);  // the bad character is skipped
    EXPECT_EQ(p.messages(), "#error vpm12 t.c:2(6) bad character $\n");
}

// Four names are read and three are pushed back, so reading resumes at "b". The end token after
// "d" shows that the scanner then continues from the input without repeating or losing a token.
TEST(ParserScanner, PushBackRingHoldsThreeTokens) {
    InProcess p("a b c d\n");
    const InternedName* names[4];
    for (auto& n : names) n = next_token().name;
    unget_token();
    unget_token();
    unget_token();
    EXPECT_EQ(next_token().name, names[1]);
    EXPECT_EQ(next_token().name, names[2]);
    EXPECT_EQ(next_token().name, names[3]);
    EXPECT_EQ(next_token().code, T_END);
}

TEST(ParserScannerDeathTest, FourthPushBackIsFatal) {
    // Set up here, not in the child: the child ends without destructors,
    // and would leave its scratch directory behind.
    InProcess p("a b c d\n");
    // The block runs in a child process, which must exit with status 1 and print the text on
    // stderr. Four tokens are read first, so that the fourth push-back fails on the size of the
    // ring and not for lack of tokens.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 4; ++i) next_token();
            for (int i = 0; i < 4; ++i) unget_token();
        },
        ::testing::ExitedWithCode(1), "token overflow");
}

TEST(ParserScanner, ExpectTokenReportsAndResynchronises) {
    {
        InProcess p("x ;\n");
        // On a mismatch the token found is returned and also pushed back, so the caller sees it
        // again on its next read.
        const Token& t = expect_token(T_RPAREN);
        EXPECT_EQ(t.code, T_IDENTIFIER);
        EXPECT_EQ(next_token().code, T_IDENTIFIER);  // pushed back
        // The push-back leaves no last token: the message names the line only.
        EXPECT_EQ(p.messages(), "#error vpm12 t.c:1 missing )\n");
    }
    {
        InProcess p("a b c ; d\n");
        // A nonzero resync_token makes a failed expect_token skip input instead of keeping the
        // token it found. It is cleared by that call, so it has to be set again before each use.
        resync_token = T_RBRACE;
        expect_token(T_SEMICOLON);
        EXPECT_EQ(resync_token, 0);
        EXPECT_EQ(next_token().name->text, "d");  // skipped to and through ";"
    }
    {
        InProcess p("a { b } c\n");
        // Here the skipping passes "a" and stops at the brace without consuming it, so the block
        // can still be parsed.
        resync_token = T_END;  // statement level: stops at "{" or "}" and keeps it
        expect_token(T_COLON);
        EXPECT_EQ(next_token().code, T_LBRACE);
        EXPECT_NE(p.messages().find("missing :"), std::string::npos);
    }
    {
        // For this expected token the message is a general syntax error and does not name what is
        // missing.
        InProcess p("+\n");
        expect_token(T_ASSIGN);
        EXPECT_NE(p.messages().find("syntax error"), std::string::npos);
    }
}

TEST(ParserScanner, RecordsAndReplaysTokens) {
    // The #if operand read in between is not recorded.
    InProcess p("f\n#if 2 > 1\n12 \"s\" 1.5\n#endif\n");
    // The mode has to be set before the first token is read, or the start of the input would be
    // missing from the list.
    token_mode = TOKEN_RECORDING;
    std::vector<Token> first = p.tokens();
    // The five are "f", 12, "s", 1.5 and the end token; the 2, > and 1 of the #if are absent.
    ASSERT_EQ(token_record_list.size(), 5u);  // the end token too
    token_mode = TOKEN_REPLAY;
    // Replay starts at this index, so it goes back to 0 to deliver the list from its first token.
    token_replay_position = 0;
    std::vector<Token> again = p.tokens();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(again[i].code, first[i].code);
        // Line and column come back with each token, so a message raised during replay can still
        // point at the original text.
        EXPECT_EQ(again[i].line, first[i].line);
        EXPECT_EQ(again[i].column, first[i].column);
    }
    EXPECT_EQ(again[0].name, first[0].name);
    EXPECT_EQ(again[1].value, 12u);
    EXPECT_EQ(again[2].literal->bytes, "s");
    EXPECT_EQ(current_source_name(), "t.c");
}

// Each text is scanned into a list that replaces the normal input while the expression is
// evaluated. Besides the value, the test checks the token at which evaluation stopped, since the
// caller goes on from there.
TEST(ParserScanner, SwitchedSourceFeedsTheConstantEvaluator) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
        uint16_t stop;
    };
    // 0 && 1 / 0 succeeds because the right side does not count once the left is 0. "1 2 ;" is no
    // failure: the expression ends after 1 and the second constant is the stop token. 0x7FFF + 1
    // wraps to -32768. The unclosed parenthesis fails and stops at the semicolon.
    const Case cases[] = {
        {"1 + 2 * 3 ;", true, 7, T_SEMICOLON},
        {"(1 ? 2 : 3) << 4 ;", true, 32, T_SEMICOLON},
        {"0 && 1 / 0 ;", true, 0, T_SEMICOLON},
        // Constants compare in C's common type: -1 becomes 65535 against an
        // unsigned int and stays -1 against a long.
        {"-1 < 0u ;", true, 0, T_SEMICOLON},
        {"-1 < 0L ;", true, 1, T_SEMICOLON},
        {"0x7FFF + 1 ;", true, -32768, T_SEMICOLON},  // int is 16 bits
        {"sizeof ( long ) ;", true, 4, T_SEMICOLON},
        {"4000000000 * 3000000000 ;", true, int32_t(0xD8B00000u), T_SEMICOLON},  // wraps at 32 bits
        {"1 2 ;", true, 1, T_INT_CONST},
        {"( 1 ;", false, 0, T_SEMICOLON},
    };
    for (const Case& c : cases) {
        // The source itself is just an empty line; it sets up the scanner, and the tokens under
        // test come from the list.
        InProcess p("\n");
        std::string text = c.text;
        PpList list = scan_text_tokens(text, 1, nullptr);
        switch_token_source(list);
        int32_t value = 0;
        bool ok = parse_constant_expression(value, 2);
        // This has to follow the evaluation, as it reports the token where that ended and closes
        // the switched source.
        uint16_t stop = end_token_source();
        EXPECT_EQ(ok, c.ok) << c.text;
        // The value is compared after a success alone; a failed evaluation is judged by its result
        // and stop token.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(stop, c.stop) << c.text;
    }
}

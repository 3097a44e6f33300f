// The preprocessor, run as vpm12 -e: logical lines, macros, directives,
// conditionals, pragmas and the preprocessed text.
#include "tools/parser/directives.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/tests/test_support.h"

using namespace parser_test;

namespace {

// White space runs become one blank; leading and trailing ones go.
// Literals are kept as they stand.
std::string compact(const std::string& text) {
    std::string out;
    // A blank is owed, not yet written: it goes out only when a further character follows, so a
    // run at the end of the text leaves nothing behind.
    bool space = false;
    // Holds the delimiter of the literal being copied, 0 outside one, so a ' inside "..." does not
    // end it.
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            out += c;
            // An escaped character is copied together with its backslash, so \" does not close the
            // literal. A backslash before a newline is not paired: the newline must still reach
            // the test that ends an open literal.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') out += text[++i];
            else if (c == quote || c == '\n') quote = 0;
            // An unbalanced quote ends with its line. The newline is already in out and is turned
            // into a blank there, so a "bc, newline, d compacts to a "bc d, and blanks after it
            // are squeezed again.
            if (c == '\n') {
                out.back() = ' ';
                space = false;
            }
            continue;
        }
        // The opening quote is not copied here but falls through to the code below, which first
        // writes the blank owed before it.
        if (c == '"' || c == '\'') quote = c;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // Nothing written yet means leading white space, which owes no blank.
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// One row of a table: a source text, the options to run it with, and what must come out. The
// strings are plain pointers, so whatever they point to has to live until run_cases returns.
struct PpCase {
    const char* name;
    // Passed between -e and the file name, in this order.
    std::vector<std::string> options;
    const char* source;
    const char* output;   // compacted expected output
    const char* message;  // expected message (a part of the error output), "" for none
};

// Runs each row as a separate process in a scratch directory of its own, so macros and files of
// one row cannot reach the next. The checks are EXPECT, not ASSERT: a failing row is reported
// under its name and the following rows still run.
void run_cases(const std::vector<PpCase>& cases) {
    for (const PpCase& c : cases) {
        ScratchDir dir;
        // The name is fixed because expected texts contain it, in #line marks, in __FILE__ and in
        // message positions such as t.c:1(2+3).
        dir.write("t.c", c.source);
        std::vector<std::string> args = {"-e"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("t.c");
        // The clock is pinned so that __DATE__ and __TIME__ can be compared: 86399 seconds are 23
        // * 3600 + 59 * 60 + 59, the last second of Jan 1 1970.
        RunResult r = run_vpm12(dir, args, "VT_FIXED_CLOCK=86399");
        // Checked for rows with a message too, as they also state what is left of the text after
        // an error: F(1,2) for a one-parameter F reports the extra argument and still gives 1.
        EXPECT_EQ(compact(r.out), c.output) << c.name;
        if (*c.message) {
            // A search, not a comparison: the row that defines __FILE__ and undefines __LINE__
            // names only the first of its two errors. Rows without a message are stricter and
            // demand an empty error output.
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
            EXPECT_EQ(r.status, 1) << c.name;
        } else {
            EXPECT_EQ(r.err, "") << c.name;
            EXPECT_EQ(r.status, 0) << c.name;
        }
    }
}

}  // namespace

// The sources write ?\?= so that the compiler of this test does not itself replace the trigraph;
// the parser receives two question marks and the =. In a position such as 1(2+3) the line is
// followed by the offset, counted from 0, and the length of the text at fault: "bc starts at
// offset 2 and is 3 characters long.
TEST(ParserPreprocessor, LogicalLines) {
    run_cases({
        {"trigraph directive", {}, "?\?=define X 1\nX\n", "1", ""},
        {"trigraph continuation", {}, "#define Y a ?\?/\nb\nY\n", "a b", ""},
        {"backslash and blanks do not continue", {}, "#define Z a \\ \nb Z\n", "b a \\", ""},
        {"CRLF line ends", {}, "#define W(x) \\\r\nx+1\r\nW(2)\r\n", "2+1", ""},
        {"comment over lines", {"-cr"}, "a /* one\ntwo\nthree */ b\nc\n",
         "#line 1 \"t.c\" a b c", ""},
        {"comment kept without -cr", {}, "a /* x */ b\n", "a /* x */ b", ""},
        {"line comment", {"-cr"}, "a // x\nb\n", "#line 1 \"t.c\" a b", ""},
        {"line comment under -sa", {"-sa", "-cr"}, "a // x\n", "#line 1 \"t.c\" a // x", ""},
        {"line comment under -sa -c99", {"-sa", "-c99", "-cr"}, "a // x\n", "#line 1 \"t.c\" a", ""},
        {"unbalanced quote", {}, "a \"bc\nd\n", "a \"bc d", "t.c:1(2+3) unbalanced \""},
        {"unbalanced quote in skipped part", {}, "#if 0\n'x\n#endif\nok\n", "ok", ""},
    });
}

// Invocations that cannot be expanded are mostly expected back as written, next to the message.
// Expanded tokens must not fuse with their neighbours: with M defined as -, -M gives - - and not
// --. In the placemarker row the final | makes the empty result of t(,,) visible, since compact
// would drop a blank at the end.
TEST(ParserPreprocessor, Macros) {
    // The rescan row goes step by step: f(2) gives 2*g, that g takes (9) from the rest of the line
    // and becomes f(9), which gives 9*g, so the result is 2*9*g; the last g has no ( after it and
    // stays. In the redefinition row the second #define differs only in blanks and is accepted,
    // while the third is refused and X keeps 1.
    run_cases({
        {"stringize keeps spacing", {}, "#define F(x) #x\nF(a  \"b\\n\")\n",
         "\"a  \\\"b\\\\n\\\"\"", ""},
        {"paste numbers", {}, "#define P(a,b) a##b\nP(1,2)\n", "12", ""},
        {"paste slashes", {}, "#define P(a,b) a##b\nx P(/,/) y\nz\n", "x // y z", ""},
        {"invocation over three lines", {}, "#define F(x) x\nF\n(\n7)\n", "7", ""},
        {"empty parameter list", {}, "#define E() 1\nE()\n", "1", ""},
        {"expanded tokens stay apart", {}, "#define M -\n#define W L\n#define E\n-M M- +E+ W\"s\" a-M (M) x\n",
         "- - - - + + L \"s\" a- - (-) x", ""},
        {"arguments for an empty parameter list", {}, "#define E() 1\nE(2) E()\n", "E(2) E()",
         "too many arguments for macro E"},
        {"a directive ends the search for (", {},
         "#define f(x) x\n#ifdef A\n#else\nf\n#endif\n(1)\n", "f (1)", ""},
        {"a comment before the (", {}, "#define f(x) [x]\nf /* c\n */\n(1)\n", "[1]", ""},
        {"variadic", {"-c99"}, "#define V(...) __VA_ARGS__\n[V(a, b,c)] [V()]\n",
         "[a, b,c] []", ""},
        {"named and variadic", {"-c99"},
         "#define G(f, ...) f(__VA_ARGS__)\nG(p) G(p,1,2)\n", "p() p(1,2)", ""},
        {"self reference", {}, "#define A A B\n#define B A\nA\n", "A A", ""},
        {"indirect recursion", {}, "#define f(x) g(x)\n#define g(x) f(x)\nf(1)\n", "f(1)", ""},
        {"function macro without call", {}, "#define F(x) x\nF + F\n", "F + F", ""},
        {"rescan takes the rest of the line", {},
         "#define f(a) a*g\n#define g(a) f(a)\nf(2)(9)\n", "2*9*g", ""},
        {"VRNL default", {}, "__VRNL__\n", "64", ""},
        {"VRNL under -sa", {"-sa"}, "__VRNL__\n", "480", ""},
        {"VRNL under -ck and -nc", {"-ck", "-nc"}, "__VRNL__\n", "960", ""},
        {"VRNL under -nw -f -u -b -rb -nb", {"-nw", "-f", "-u", "-b", "-rb", "-nb"},
         "__VRNL__\n", "31", ""},
        {"target and C99 flag", {}, "__TRGT__ __CC99__ __STDC__\n", "\"68HC12\" 0 1", ""},
        {"C99 names", {"-c99"}, "__CC99__ __STDC_VERSION__ __STDC_HOSTED__\n",
         "1 199901L 0", ""},
        {"C99 names are plain names without -c99", {}, "__STDC_VERSION__ _Pragma\n",
         "__STDC_VERSION__ _Pragma", ""},
        {"fixed clock", {}, "__DATE__ __TIME__\n", "\"Jan  1 1970\" \"23:59:59\"", ""},
        {"file and line", {}, "\n__LINE__ __FILE__\n#line 7 \"a\\\\b.c\"\n__LINE__ __FILE__\n",
         "2 \"t.c\" 7 \"a\\\\b.c\"", ""},
        {"special names cannot be defined", {}, "#define __FILE__ 1\n#undef __LINE__\n", "",
         "can't redefine macro __FILE__"},
        {"undef of a special name", {}, "#undef __LINE__\n", "", "can't undef macro __LINE__"},
        {"too many arguments", {}, "#define F(x) x\nF(1,2)\n", "1",
         "too many arguments for macro F"},
        {"missing argument without -c99", {}, "#define F(x,y) x y\nF(1)\n", "F(1)",
         "missing argument for macro F"},
        {"missing argument allowed by -c99", {"-c99"}, "#define F(x,y) [x y]\nF(1) F(,2)\n",
         "[1] [ 2]", ""},
        {"empty argument without -c99", {}, "#define F(x) [x]\nF()\n", "F()",
         "missing argument for macro F"},
        {"call left open at the end", {}, "#define F(x) x\nF(1,\n", "F(1,",
         "bad invocation of macro F"},
        {"bad # in body", {}, "#define F(x) #y\nF(1)\n", "F(1)", "bad # argument in macro F"},
        {"## at body start", {}, "#define F(x) ## x\nF(1)\n", "F(1)",
         "missing ## argument in macro F"},
        {"bad parameter list", {}, "#define F(1) x\nF\n", "F", "bad macro argument"},
        {"bad separator", {}, "#define F(a b) x\n", "", "bad macro argument syntax"},
        {"redeclared parameter", {}, "#define F(a,a) a\n", "", "redeclared parameter"},
        {"ellipsis not last", {"-c99"}, "#define F(...,a) a\n", "", "bad macro ... usage"},
        {"void list", {"-c99"}, "#define F(void) 1\nF()\n", "1", ""},
        {"void among parameters", {"-c99"}, "#define F(void, a) 1\n", "",
         "bad macro void usage"},
        {"defined operator", {}, "#define X\ndefined X defined(Y) defined(__FILE__)\n", "1 0 1",
         ""},
        {"defined without a name", {}, "#if defined\n#endif\n", "", "bad defined syntax"},
        {"defined without )", {}, "#if defined(X\n#endif\n", "",
         "missing ) in defined expansion"},
        {"same redefinition", {}, "#define X 1\n#define X  1\n#define X 2\nX\n", "1",
         "can't redefine macro X"},
        {"empty paste", {"-c99"}, "#define P(a,b) a##b\nP(,)x\n", "x", ""},
        {"paste making no token", {}, "#define P(a,b) a##b\nP(/,*)\n", "P(/,*)",
         "bad ## arguments in macro P"},
        {"placemarkers", {"-c99"},
         "#define t(x,y,z) x ## y ## z\nt(1,2,3) t(,4,5) t(6,,7) t(8,9,) t(10,,) t(,11,) t(,,12) t(,,)|\n",
         "123 45 67 89 10 11 12 |", ""},
    });
}

// An #if with a bad expression skips its group, so yes is absent from the output of the -sa sizeof
// row. A missing #endif is reported at the line of the open #if, here 2, not at the end of the
// file.
TEST(ParserPreprocessor, Conditionals) {
    // The arithmetic rows fail if #if computes in 16 bits: 9600 * 16 is 153600, which would wrap
    // to 22528 and not exceed 100000. The signedness is still that of a 16-bit int: 0x8000 is
    // unsigned, so -1 is converted to the largest value and 0x8000 > -1 is false, while 5u - 6
    // wraps to a large positive number.
    run_cases({
        {"ifdef defined", {}, "#ifdef defined\nyes\n#endif\n", "yes", ""},
        {"ifdef __LINE__", {}, "#ifdef __LINE__\nyes\n#endif\n", "yes", ""},
        {"undefined name is 0", {}, "#if FOO\nno\n#else\nyes\n#endif\n", "yes", ""},
        {"sizeof of int", {}, "#if sizeof(int) == 2\nyes\n#endif\n", "yes", ""},
        // #if computes in long and unsigned long, where int is 16 bits.
        {"long arithmetic", {}, "#define BAUD 9600\n#if BAUD * 16 > 100000\nyes\n#endif\n", "yes", ""},
        {"no int overflow", {}, "#if 32767 + 1 < 0 || (1 << 16) != 65536L || 0xFFFF + 1 == 0\nno\n#else\nyes\n#endif\n",
         "yes", ""},
        {"unsigned stays unsigned", {}, "#if 0x8000 > -1 || -1 < 0u || 0177777 > -1\nno\n#elif 5u - 6 > 0\nyes\n#endif\n",
         "yes", ""},
        // Under -sa sizeof is an undefined name (0), and 0(int) no expression.
        {"sizeof under -sa", {"-sa"}, "#if sizeof(int) == 2\nyes\n#endif\n", "",
         "bad #if expression"},
        {"elif chain", {}, "#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif\n", "b", ""},
        {"nested skipped", {}, "#if 0\n#if 1\na\n#else\nb\n#endif\n#endif\nc\n", "c", ""},
        {"ifndef", {}, "#ifndef X\n#define X\nyes\n#endif\n#ifndef X\nno\n#endif\n", "yes", ""},
        {"incomplete", {}, "#if 1 2\n#endif\n", "", "incomplete #if expression"},
        {"bad expression", {}, "#if (1\n#endif\n", "", "bad #if expression"},
        {"elif incomplete", {}, "#if 0\n#elif 1 2\n#endif\n", "", "incomplete #elif expression"},
        {"else after else", {}, "#if 1\n#else\n#else\n#endif\n", "", "bad #else"},
        {"elif after else", {}, "#if 1\n#else\n#elif 1\n#endif\n", "", "bad #else"},
        {"endif alone", {}, "#endif\n", "", "bad #endif"},
        {"else alone", {}, "#else\n", "", "bad #else"},
        {"open if", {}, "a\n#if 1\nb\n", "a b", "t.c:2 missing #endif directive"},
        {"ifdef syntax", {}, "#ifdef 3\n#endif\n", "", "bad #ifdef syntax"},
        {"ifndef syntax", {}, "#ifndef\n#endif\n", "", "bad #ifndef syntax"},
        {"unexpected token under -sa", {"-sa"}, "#ifdef A B\n#endif C\n", "",
         "unexpected token"},
        {"extra tokens accepted", {}, "#ifdef A B\n#endif C\nok\n", "ok", ""},
        {"directives act in skipped parts only as conditionals", {},
         "#if 0\n#error no\n#include <none.h>\n#bogus\n#endif\nok\n", "ok", ""},
    });
}

TEST(ParserPreprocessor, Directives) {
    // The row with the long include name points into a temporary std::string. It lives until the
    // end of this whole call statement, so the table has to stay an argument of run_cases; moved
    // to a named variable, it would keep a dangling pointer.
    run_cases({
        {"error directive", {}, "#error stop  here\n", "", "t.c:1 stop  here"},
        {"bad directive", {}, "#bogus x\n", "", "bad # directive: bogus"},
        {"bad # syntax", {}, "# 33 \"x.c\"\n", "", "bad # syntax"},
        {"null directive", {}, "#\nok\n", "ok", ""},
        {"bad include", {}, "#include x\n", "", "bad #include syntax"},
        {"missing >", {}, "#include <x.h\n", "", "missing '>' in #include"},
        {"empty include", {}, "#include \"\"\n", "", "missing file name in #include"},
        {"missing include", {}, "#include \"none.h\"\nok\n", "ok", "t.c:1(1+7) can't open none.h"},
        {"include name too long", {}, ("#include \"" + std::string(200, 'a') + ".h\"\n").c_str(),
         "", "path too long: aaaa"},
        {"line without number", {}, "#line x\n", "", "missing line number"},
        {"invalid line number", {}, "#line 1.5\n", "", "invalid line number"},
        {"line name not a string", {}, "#line 5 x\n", "", "string constant expected"},
        {"line from a macro", {}, "#define L 40\n#line L\n__LINE__\n", "40", ""},
        {"line number beyond an int", {}, "#line 4294967295\n__LINE__\n", "2", "invalid line number"},
        {"line number 2147483648", {}, "#line 2147483648\n__LINE__\n", "2", "invalid line number"},
        {"largest line number", {}, "#line 2147483647\n__LINE__\n__LINE__\n", "2147483647 2147483647", ""},
        {"asm block", {}, "#asm\n lda 1 ; c\n#endasm\nx\n", "#asm lda 1 ; c #endasm x", ""},
        {"asm nesting", {}, "#asm\n#asm\n#endasm\n", "", "bad #asm directive"},
        {"endasm alone", {}, "#endasm\n", "", "bad #endasm directive"},
        {"asm left open", {}, "#asm\nnop\n", "#asm nop #endasm", ""},
        {"asm lines not expanded", {}, "#define N 1\n#asm\nN\n#endasm\n", "#asm N #endasm", ""},
        {"asm lines expanded with -ad", {"-ad"}, "#define N 1\n#asm\nN\n#endasm\n",
         "#asm 1 #endasm", ""},
        {"pragma passed on", {}, "#pragma foo bar\n", "#pragma foo bar", ""},
        {"pragma asm", {}, "#pragma asm\nnop\n#pragma endasm\n", "#asm nop #endasm", ""},
        {"macro making a pragma", {}, "#define PR \\#pragma message hi\nPR\n",
         "#pragma message hi", ""},
    });
}

namespace {

// Plain functions, as the case table below stores function pointers; nullptr there leaves the
// settings as they are.
void bits_aligned(ParserSettings& s) { s.b = 1; }
void c99_mode(ParserSettings& s) { s.c99 = 1; }

}  // namespace

TEST(ParserPragmas, AlignAndUnrollState) {
    struct Case {
        const char* text;
        void (*configure)(ParserSettings&);
        bool align;
        long unroll;
    };
    // An unroll without a count resets it to 0, arguments that are not understood change nothing
    // and give no message, and with b set align on has no effect.
    const Case cases[] = {
        {"#pragma align on\n#pragma unroll 4\n", nullptr, true, 4},
        {"#pragma align on\n#pragma align off\n#pragma unroll 4\n#pragma unroll\n", nullptr, false, 0},
        {"#pragma align on\n", bits_aligned, false, 0},
        {"#pragma align yes\n#pragma unroll x\n", nullptr, false, 0},
        {"_Pragma(\"align on\") _Pragma(\"unroll 0x10\") x\n", c99_mode, true, 16},
        {"#if 0\n#pragma align on\n#endif\n", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        InProcess p(c.text, c.configure);
        p.tokens();
        EXPECT_EQ(pragma_align, c.align) << c.text;
        EXPECT_EQ(pragma_unroll_count, c.unroll) << c.text;
        EXPECT_EQ(p.messages(), "") << c.text;
    }
    InProcess bad("_Pragma(align) x\n", c99_mode);
    // The five are _Pragma, (, align, ) and x: the operand is no string literal, so nothing is
    // removed.
    EXPECT_EQ(bad.tokens().size(), 5u);  // left as it stands
    EXPECT_NE(bad.messages().find("bad _Pragma syntax"), std::string::npos);
}

TEST(ParserPragmas, BodiesGoToTheDeclarationParser) {
    // Static so that the reader below can use it without a capture.
    static std::vector<uint16_t> seen;
    // A static outlives the test body, so a repeated run in the same process would otherwise start
    // with the old codes.
    seen.clear();
    auto reader = [] {
        while (true) {
            const Token& t = next_token();
            // The end is put back for the caller, which judges by the next token whether the body
            // was read completely.
            if (t.code == T_SEMICOLON || t.code == T_END) {
                unget_token();
                return;
            }
            seen.push_back(t.code);
        }
    };
    auto stops_early = [] { next_token(); };
    InProcess p("#pragma space near ( x )\n#pragma section const data\n#pragma attribute a b\nint\n");
    set_pragma_body_parsers(reader, stops_early, stops_early);
    std::vector<Token> rest = p.tokens();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].code, T_INT);
    // The codes for near ( x ): near arrives as an ordinary identifier.
    EXPECT_EQ(seen, (std::vector<uint16_t>{T_IDENTIFIER, T_LPAREN, T_IDENTIFIER, T_RPAREN}));
    std::string messages = p.messages();
    EXPECT_EQ(messages.find("bad #pragma space directive"), std::string::npos);
    EXPECT_NE(messages.find("bad #pragma section directive"), std::string::npos);
    EXPECT_NE(messages.find("bad #pragma attribute directive"), std::string::npos);
}

// The lookup gives RED the value 2, so 2 == 2 selects yes. Under sa it is not used: RED counts as
// an undefined name, 0 == 2 is false and no is selected.
TEST(ParserConditionals, EnumerationConstantsUnlessStrict) {
    for (bool strict : {false, true}) {
        InProcess p("#if RED == 2\nyes\n#else\nno\n#endif\n");
        // Set after construction and before any token is read, so that it is in force when the #if
        // is evaluated.
        parser_settings.sa = strict;
        set_enumeration_lookup([](std::string_view name) -> std::optional<long> {
            if (name == "RED") return 2;
            return std::nullopt;
        });
        std::vector<Token> t = p.tokens();
        // One token, as only the selected branch delivers its word; the size is asserted before
        // t[0] is used.
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].name->text, strict ? "no" : "yes");
    }
}

// Compares the raw output, because compact turns line ends into blanks and would hide where lines
// break.
TEST(ParserPreprocessedText, LineMarksAfterAnIncludedFile) {
    ScratchDir dir;
    dir.write("h.h", "in_header\n");
    dir.write("t.c", "before /* gone */ x\n#include \"h.h\"\nafter\n");
    RunResult cr = run_vpm12(dir, {"-e", "-cr", "t.c"});
    EXPECT_EQ(cr.out,
              "#line 1 \"t.c\"\nbefore x\n#line 1 \"h.h\"\nin_header\n#line 3 \"t.c\"\nafter\n");
    // A pasted "//" ends no output line.
    dir.write("p.c", "#define P(a,b) a##b\nx P(/,/) y\nz\n");
    EXPECT_EQ(run_vpm12(dir, {"-e", "-cr", "p.c"}).out, "#line 2 \"p.c\"\nx // y\nz\n");
    RunResult plain = run_vpm12(dir, {"-e", "t.c"});
    // Without -cr there are no marks, and the comment stays in the text.
    EXPECT_EQ(plain.out, "before /* gone */ x\nin_header\nafter\n");
}

// vpm12 as a program: options and their implications, files and include
// search, the dependency line, the error and output files, interruption and
// the bounds of lines and buffers.
#include <algorithm>

#include "tests/support/run_program.h"
#include "tools/parser/tests/test_support.h"

using namespace parser_test;

TEST(ParserProgram, UsageAndOperands) {
    ScratchDir dir;
    RunResult none = run_vpm12(dir, {});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("usage: vpm12 [options] file"), std::string::npos);
    EXPECT_EQ(none.err.find("-an"), std::string::npos);  // hidden options are not listed
    EXPECT_NE(none.err.find("    -c99"), std::string::npos);

    RunResult options_only = run_vpm12(dir, {"-e", "-w3"});
    EXPECT_EQ(options_only.status, 0);
    EXPECT_EQ(options_only.out + options_only.err, "");

    RunResult version = run_vpm12(dir, {"-vers"});
    EXPECT_EQ(version.err, "VARNEL Software 68HC12 C Parser V4.11.1 - 24 Feb 2015 - Win32\n");
}

TEST(ParserProgram, OutputFilesAndTheirFailures) {
    ScratchDir dir;
    dir.write("t.c", "int x;\n");
    RunResult missing = run_vpm12(dir, {"t.c"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "#error vpm12 t.c:0 missing output file name\n");

    RunResult cannot = run_vpm12(dir, {"-o", "no/such/dir/t.o", "t.c"});
    EXPECT_EQ(cannot.status, 1);
    EXPECT_EQ(cannot.err, "#error vpm12 t.c:0 can't create no/such/dir/t.o\n");

    RunResult no_error_file = run_vpm12(dir, {"+eno/such/t.err", "-e", "t.c"});
    EXPECT_EQ(no_error_file.status, 1);
    EXPECT_EQ(no_error_file.err, "#error vpm12 t.c:0 can't create no/such/t.err\n");

    RunResult no_source = run_vpm12(dir, {"-e", "none.c"});
    EXPECT_EQ(no_source.status, 1);
    EXPECT_EQ(no_source.err, "#error vpm12 none.c:0 can't open none.c\n");

    // An output that is the source itself would destroy it.
    RunResult same = run_vpm12(dir, {"-e", "-o", "./t.c", "t.c"});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "#error vpm12 t.c:0 output file ./t.c would overwrite source t.c\n");
    EXPECT_EQ(dir.read("t.c"), "int x;\n");

    // A directory is no source.
    std::filesystem::create_directory(dir.path() / "d.h");
    dir.write("inc.c", "#include \"d.h\"\n");
    EXPECT_NE(run_vpm12(dir, {"-e", "inc.c"}).err.find("d.h is a directory, not a file to read"), std::string::npos);

    RunResult written = run_vpm12(dir, {"-e", "-o", "t.p", "t.c"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(dir.read("t.p"), "int x;\n");
}

TEST(ParserProgram, ErrorsRemoveTheOutputAndKeepTheErrorFile) {
    ScratchDir dir;
    dir.write("bad.c", "#if\n#endif\nint y = 09;\n");
    dir.write("good.c", "int x;\n");
    RunResult bad = run_vpm12(dir, {"+ebad.err", "-o", "bad.o", "bad.c"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "errors reported in bad.err\n");
    EXPECT_EQ(dir.read("bad.err"),
              "#error vpm12 bad.c:1 missing expression\n"
              "#error vpm12 bad.c:1(1+2) bad #if expression\n"
              "#error vpm12 bad.c:3(8+2) bad integer constant 09\n");
    EXPECT_FALSE(dir.exists("bad.o"));

    RunResult bad_e = run_vpm12(dir, {"-e", "-o", "bad.p", "bad.c"});
    EXPECT_EQ(bad_e.status, 1);
    EXPECT_FALSE(dir.exists("bad.p"));

    RunResult good = run_vpm12(dir, {"+egood.err", "-o", "good.o", "good.c"});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
    EXPECT_FALSE(dir.exists("good.err"));
    EXPECT_TRUE(dir.exists("good.o"));
}

TEST(ParserProgram, EditorFormOfMessages) {
    ScratchDir dir;
    dir.write("t.c", "int a;\nint $b;\n");
    RunResult r = run_vpm12(dir, {"-ge", "-o", "t.o", "t.c"});
    EXPECT_EQ(r.err, "t.c:2:4: bad character $\n");
}

TEST(ParserProgram, DefinitionsFromOptions) {
    ScratchDir dir;
    dir.write("t.c", "A B C\n");
    RunResult r = run_vpm12(dir, {"-e", "-dA=1", "-dA=2", "-dB", "-dC=x y", "t.c"});
    EXPECT_EQ(r.out, "2 1 x y\n");
    EXPECT_EQ(r.err, "#error vpm12 t.c:0 can't redefine macro A\n");
    EXPECT_EQ(r.status, 1);

    RunResult bad = run_vpm12(dir, {"-e", "-dA-1", "t.c"});
    EXPECT_EQ(bad.err, "#error vpm12 t.c:0 bad symbol definition\n");
}

TEST(ParserProgram, HeadersFromOptionsAreReadFirstInOrder) {
    ScratchDir dir;
    dir.write("t.c", "main\n");
    dir.write("inc/h1.h", "one\n");
    dir.write("inc/h2.h", "two\n");
    RunResult r = run_vpm12(dir, {"-e", "-i", "inc", "-h", "h1.h", "-h", "h2.h", "t.c"});
    EXPECT_EQ(r.out, "one\ntwo\nmain\n");
    RunResult missing = run_vpm12(dir, {"-e", "-h", "h3.h", "t.c"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("can't open h3.h"), std::string::npos);
}

TEST(ParserProgram, IncludeSearchOrder) {
    ScratchDir dir;
    dir.write("a.h", "cwd\n");
    dir.write("inc/a.h", "inc\n");
    dir.write("inc/b.h", "inc-b\n");
    dir.write("env/b.h", "env-b\n");
    dir.write("env/c.h", "env-c\n");
    dir.write("src/c.h", "src-c\n");
    dir.write("src/d.h", "src-d\n");
    dir.write("inc/abs/e.h", "searched\n");
    dir.write("src/x.c",
              "#include \"a.h\"\n#include <a.h>\n#include <b.h>\n#include \"c.h\"\n"
              "#include \"d.h\"\n#include \"/abs/e.h\"\n");
    RunResult r = run_vpm12(dir, {"-e", "-i", "inc", "src/x.c"}, "VTM12=env");
    EXPECT_EQ(r.out, "cwd\ncwd\ninc-b\nenv-c\nsrc-d\n");
    EXPECT_NE(r.err.find("can't open /abs/e.h"), std::string::npos);
    // Backslashes separate directories too.
    dir.write("y.c", "#include \"inc\\b.h\"\n");
    EXPECT_EQ(run_vpm12(dir, {"-e", "y.c"}).out, "inc-b\n");
}

TEST(ParserProgram, ABackslashMayBePartOfAFileName) {
    ScratchDir dir;
    // A name is opened as given first: here the backslash is part of it.
    dir.write("src\\x.c", "#include \"inc\\b.h\"\n#include \"sub\\c.h\"\n__FILE__\n");
    dir.write("inc\\b.h", "literal __FILE__\n");
    dir.write("inc/b.h", "separated\n");
    dir.write("sub/c.h", "only-separated\n");
    RunResult r = run_vpm12(dir, {"-e", "src\\x.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "literal \"inc\\\\b.h\"\nonly-separated\n\"src\\\\x.c\"\n");
    // Searched directories join the name as given, then with separators.
    dir.write("lib/e\\f.h", "in-directory\n");
    dir.write("z.c", "#include <e\\f.h>\n");
    RunResult z = run_vpm12(dir, {"-e", "-i", "lib", "z.c"});
    EXPECT_EQ(z.out, "in-directory\n") << z.err;
    // A directory given with -i is taken as given first too, then with
    // separators; so is a directory file and what it lists.
    dir.write("odd\\dir/g.h", "odd-directory\n");
    dir.write("two/levels/h.h", "separated-directory\n");
    dir.write("list\\dirs", "odd\\dir\n");
    dir.write("w.c", "#include <g.h>\n#include <h.h>\n");
    RunResult w = run_vpm12(dir, {"-e", "-i", "odd\\dir", "-i", "two\\levels", "w.c"});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "odd-directory\nseparated-directory\n") << w.err;
    RunResult listed = run_vpm12(dir, {"-e", "-i", "list\\dirs", "-i", "two\\levels", "w.c"});
    EXPECT_EQ(listed.out, "odd-directory\nseparated-directory\n") << listed.err;
}

// The C library headers compile under the options that change what they
// define; the pointer-sized types follow the memory model (wide enough for
// any pointer under -sa, where #if knows no sizeof).
TEST(ParserProgram, LibraryHeadersUnderTheOptionsTheyFollow) {
    ScratchDir dir;
    const std::string include = std::string(VT_SOURCE_DIR) + "/runtime/include";
    const std::string headers =
        "#include <stdio.h>\n#include <string.h>\n#include <stdlib.h>\n#include <stddef.h>\n"
        "#include <stdarg.h>\n#include <limits.h>\n#include <float.h>\n#include <iso646.h>\n"
        "#include <stdint.h>\n";
    const struct {
        std::vector<std::string> options;
        const char* facts;  // constant expressions that must hold
    } cases[] = {
        {{}, "sizeof(intptr_t) == 2 && sizeof(ptrdiff_t) == 2 && CHAR_MIN < 0 && DBL_DIG == 15"},
        {{"-m0x3000"}, "sizeof(void *) == 4 && sizeof(uintptr_t) == 4 && sizeof(ptrdiff_t) == 4"},
        {{"-sa"}, "sizeof(intptr_t) == 4 && PTRDIFF_MAX == LONG_MAX && INT_MAX == 32767"},
        {{"-sa", "-c99"}, "sizeof(uintptr_t) >= sizeof(void *) && UINT16_C(1) == 1u"},
        {{"-u"}, "CHAR_MIN == 0 && CHAR_MAX == 255 && WCHAR_MAX == 255"},
        {{"-f"}, "sizeof(DBL_MAX) == 4 && DBL_MANT_DIG == 24 && DECIMAL_DIG == 9"},
    };
    for (const auto& c : cases) {
        dir.write("t.c", headers + "int holds[(" + c.facts + ") ? 1 : -1];\n");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-i", include, "-o", "t.i", "t.c"});
        RunResult r = run_vpm12(dir, args);
        EXPECT_EQ(r.status, 0) << c.facts << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.facts;
    }
}

TEST(ParserProgram, IncludeWithBlanksInsideAngleBrackets) {
    ScratchDir dir;
    dir.write("ab.h", "found\n");
    dir.write("t.c", "#include <a b.h>\n");
    EXPECT_EQ(run_vpm12(dir, {"-e", "t.c"}).out, "found\n");
}

TEST(ParserProgram, LineOverrideContinuesAfterAnInclude) {
    ScratchDir dir;
    dir.write("h.h", "h __LINE__ __FILE__\n#line 100 \"new.h\"\nh __LINE__\n");
    dir.write("t.c", "#include \"h.h\"\nt __LINE__ __FILE__\nt __LINE__\n");
    RunResult r = run_vpm12(dir, {"-e", "t.c"});
    EXPECT_EQ(r.out, "h 1 \"h.h\"\nh 100\nt 101 \"new.h\"\nt 102\n");
}

TEST(ParserProgram, DependencyLine) {
    ScratchDir dir;
    dir.write("t.c", "#include \"a.h\"\n#include \"a.h\"\n#include \"my file.h\"\n"
                     "#include <sub/b.h>\n");
    dir.write("a.h", "");
    dir.write("my file.h", "");
    dir.write("inc/sub/b.h", "int x;\n");
    RunResult with_o = run_vpm12(dir, {"-md", "-o", "x.o", "-i", "inc", "t.c"});
    EXPECT_EQ(with_o.status, 0);
    EXPECT_EQ(with_o.out, "x.o: t.c a.h \"my file.h\" inc/sub/b.h\n");
    RunResult without_o = run_vpm12(dir, {"-md", "-i", "inc", "t.c"});
    EXPECT_EQ(without_o.out, " t.c a.h \"my file.h\" inc/sub/b.h\n");
    RunResult no_path = run_vpm12(dir, {"-md", "-xp", "-i", "inc", "t.c"});
    EXPECT_EQ(no_path.out, " t.c a.h \"my file.h\" b.h\n");
    RunResult full = run_vpm12(dir, {"-md", "-xf", "-xp", "-i", "inc", "t.c"});
    EXPECT_EQ(full.out, without_o.out);
    // The analyser output wins over -md and -e: no dependency line, no text.
    RunResult analyser = run_vpm12(dir, {"-an", "-md", "-e", "-o", "t.o", "-i", "inc", "t.c"});
    EXPECT_EQ(analyser.out, "");
    EXPECT_EQ(analyser.status, 0);
}

TEST(ParserProgram, DependencyLineWrapsAt78Columns) {
    ScratchDir dir;
    std::string source;
    for (int i = 0; i < 8; ++i) {
        std::string name = "header_number_" + std::to_string(i) + ".h";
        dir.write(name, "");
        source += "#include \"" + name + "\"\n";
    }
    dir.write("t.c", source);
    RunResult r = run_vpm12(dir, {"-md", "-o", "t.o", "t.c"});
    std::string expected =
        "t.o: t.c header_number_0.h header_number_1.h header_number_2.h \\\n"
        " header_number_3.h header_number_4.h header_number_5.h header_number_6.h \\\n"
        " header_number_7.h\n";
    EXPECT_EQ(r.out, expected);
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 78u) << line;
}

TEST(ParserProgram, CrlfSourcesReadAsLf) {
    ScratchDir dir;
    std::string lf = "#define F(a, b) \\\na + b\nF(1,\n 2) /* x\n y */ z\n\"s\"\n";
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    dir.write("lf.c", lf);
    dir.write("crlf.c", crlf);
    RunResult a = run_vpm12(dir, {"-e", "-cr", "lf.c"});
    RunResult b = run_vpm12(dir, {"-e", "-cr", "crlf.c"});
    std::string expected = a.out;
    for (size_t at; (at = expected.find("\"lf.c\"")) != std::string::npos;)
        expected.replace(at, 6, "\"crlf.c\"");
    EXPECT_EQ(b.out, expected);
    EXPECT_EQ(b.status, 0);
}

TEST(ParserProgram, OpenCommentsAndCallsAtTheEndOfAFile) {
    ScratchDir dir;
    dir.write("h.h", "x /* open\n");
    dir.write("t.c", "#include \"h.h\"\ny\n#define F(a) a\nF(1,\n");
    RunResult r = run_vpm12(dir, {"-e", "t.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("#error vpm12 h.h:1 unclosed comment at end of file"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("bad invocation of macro F"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("y"), std::string::npos);  // the comment stopped at its file's end
}

TEST(ParserProgram, OpenConditionalInAHeader) {
    ScratchDir dir;
    dir.write("h.h", "\n\n#ifdef X\n");
    dir.write("t.c", "#include \"h.h\"\nint x;\n");
    RunResult r = run_vpm12(dir, {"-o", "t.o", "t.c"});
    EXPECT_EQ(r.err, "#error vpm12 h.h:3 missing #endif directive\n");
}

TEST(ParserProgram, OverLongLines) {
    ScratchDir dir;
    // A logical line of more than 16384 bytes made of continued lines.
    std::string joined;
    for (int i = 0; i < 200; ++i) joined += std::string(90, 'a') + " \\\n";
    joined += "end\n";
    dir.write("joined.c", joined);
    RunResult j = run_vpm12(dir, {"-e", "joined.c"});
    EXPECT_EQ(j.status, 1);
    EXPECT_EQ(j.err, "#error vpm12 joined.c:1(0) logical line too long\n");
    // A physical line longer than the buffer: cut, reported, the rest read on.
    dir.write("long.c", std::string(30000, 'b') + "\nnext\n");
    RunResult l = run_vpm12(dir, {"-e", "long.c"});
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(l.err, "#error vpm12 long.c:1(0) line too long\n");
    EXPECT_NE(l.out.find("next"), std::string::npos);
}

TEST(ParserProgram, ScannerMessagesInACompileRun) {
    ScratchDir dir;
    dir.write("t.c", "int a = 0x1e+1;\n");
    EXPECT_EQ(run_vpm12(dir, {"-o", "t.o", "t.c"}).err, "");
    RunResult strict = run_vpm12(dir, {"-sa", "-o", "t.o", "t.c"});
    EXPECT_EQ(strict.err, "#error vpm12 t.c:1(8+6) bad integer constant 0x1e+1\n");
    dir.write("u.c", "int x = 1 +\\\n   $ 2;\n");
    EXPECT_EQ(run_vpm12(dir, {"-o", "u.o", "u.c"}).err, "#error vpm12 u.c:2(3) bad character $\n");
}

TEST(ParserProgram, PragmaMessageAndUnknownPragmas) {
    ScratchDir dir;
    dir.write("t.c", "#define WHO world\n#pragma message hello WHO  !\n#pragma nothing at all\n"
                     "#pragma unroll 2.5\n");
    RunResult r = run_vpm12(dir, {"-o", "t.o", "t.c"});
    EXPECT_EQ(r.err, "#message hello world  !\n#error vpm12 t.c:4(15+3) bad #pragma unroll directive\n");
}

TEST(ParserProgram, InterruptRemovesTheOutput) {
    // A long run: the source includes a header of 10,000 directives 4,000
    // times (seconds of work on the fastest machine).
    ScratchDir dir;
    std::string directives, source;
    for (int i = 0; i < 10000; ++i) directives += "#undef A\n";
    for (int i = 0; i < 4000; ++i) source += "#include \"long.h\"\n";
    ASSERT_TRUE(dir.write("long.h", directives));
    ASSERT_TRUE(dir.write("in.c", source));
    std::string out = (dir.path() / "t.p").string();
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The output is written to a temporary file beside it until it is
    // complete: the interrupt comes once that file is there and the parser
    // catches it.
    test_support::ProgramRun run;
    run.argv = {std::string(VT_BIN_DIR) + "/vpm12", "-e", "-o", out, "in.c"};
    run.directory = dir.path().string();
    run.interrupt_when = [&] { return entries().size() == 3; };
    run.interrupt_once_caught = true;
    test_support::ProgramOutcome outcome = test_support::run_program(run);
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.c", "long.h"}));
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Includes nest up to a bound; beyond it one message, and every file above
// the source is left, so a header that includes itself (twice, here) costs
// one descent instead of running out of files or memory.
TEST(ParserProgram, IncludeNestingIsBounded) {
    ScratchDir dir;
    dir.write("self.c", "#include \"self.c\"\nint x;\n");
    dir.write("twice.h", "#include \"twice.h\"\n#include \"twice.h\"\nint y;\n");
    dir.write("t.c", "#include \"twice.h\"\nint z;\n#include \"twice.h\"\nafter\n");
    RunResult self = run_vpm12(dir, {"-o", "self.i", "self.c"});
    EXPECT_EQ(self.status, 1);
    EXPECT_EQ(self.err, "#error vpm12 self.c:1(1+7) #include nesting too deep\n");
    EXPECT_FALSE(dir.exists("self.i"));
    RunResult twice = run_vpm12(dir, {"-e", "t.c"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err, "#error vpm12 twice.h:1(1+7) #include nesting too deep\n");
    EXPECT_NE(twice.out.find("after"), std::string::npos);
    // A chain of distinct headers as deep as the bound allows is read whole.
    for (size_t i = 1; i < kMaxIncludeDepth; ++i)
        dir.write("h" + std::to_string(i) + ".h",
                  i + 1 < kMaxIncludeDepth ? "#include \"h" + std::to_string(i + 1) + ".h\"\n" : "deepest\n");
    dir.write("chain.c", "#include \"h1.h\"\n");
    RunResult chain = run_vpm12(dir, {"-e", "chain.c"});
    EXPECT_EQ(chain.status, 0) << chain.err;
    EXPECT_EQ(chain.out, "deepest\n");
}

TEST(ParserProgram, RunawayInputStaysBounded) {
    ScratchDir dir;
    // Doubling macros: 2 to the 40th tokens if nothing stopped them.
    std::string doubling = "#define a0 x x\n";
    for (int i = 1; i <= 40; ++i)
        doubling += "#define a" + std::to_string(i) + " a" + std::to_string(i - 1) + " a" +
                    std::to_string(i - 1) + "\n";
    doubling += "a40\nafter\n";
    dir.write("doubling.c", doubling);
    RunResult d = run_vpm12(dir, {"-e", "-o", "d.p", "doubling.c"});
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.err.find("doubling.c:42(0+2) logical line too long"), std::string::npos) << d.err;

    // Chains of macros, each defined by the one before: a chain that makes the
    // line grow stops when the expanded line passes the line buffer, one
    // that does not when a token has come through 4096 macros; the lines
    // after them are read as usual. Chains within the bounds expand whole.
    auto chain = [](const std::string& name, int n, const std::string& body, int use) {
        std::string text = "#define " + name + "0 0\n";
        for (int i = 1; i < n; ++i) {
            std::string b = body;
            b.replace(b.find('@'), 1, name + std::to_string(i - 1));
            text += "#define " + name + std::to_string(i) + " " + b + "\n";
        }
        return text + "x " + name + std::to_string(use) + "\nafter\n";
    };
    dir.write("growing.c", chain("A", 20000, "(@+1)", 19999));
    dir.write("deep.c", chain("B", 5000, "@", 4999));
    dir.write("within.c", chain("A", 1000, "(@+1)", 999) + chain("B", 4096, "@", 4095));
    for (const char* name : {"growing.c", "deep.c"}) {
        RunResult r = run_vpm12(dir, {"-e", name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("logical line too long"), std::string::npos) << name << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << name << ": " << r.err;
        EXPECT_NE(r.out.find("\nafter\n"), std::string::npos) << name;
    }
    RunResult w = run_vpm12(dir, {"-e", "within.c"});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.out.find("x " + std::string(999, '(') + "0+1)+1)"), std::string::npos);
    EXPECT_NE(w.out.find("x 0\nafter"), std::string::npos);

    // Deeply nested parentheses in #if and arguments in invocations.
    std::string parens = "#if " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\n#endif\n";
    std::string calls = "#define F(x) x\n";
    for (int i = 0; i < 3000; ++i) calls += "F(";
    calls += "1" + std::string(3000, ')') + "\n";
    dir.write("parens.c", parens);
    dir.write("calls.c", calls);
    RunResult p = run_vpm12(dir, {"-e", "parens.c"});
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find("bad #if expression"), std::string::npos) << p.err;
    RunResult c = run_vpm12(dir, {"-e", "calls.c"});
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.err.find("logical line too long"), std::string::npos) << c.err;
}

// #if takes an enumeration constant's value, of either sign, and computes
// in long: a wrong branch reaches its #error.
TEST(ParserProgram, IfReadsEnumerationConstantsAsLongs) {
    ScratchDir dir;
    dir.write("e.c",
              "enum { K = 30000, M = -2, L = -32768 };\n"
              "#if K * 2 != 60000\n#error K\n#endif\n"
              "#if !(M < 0 && M * 20000 == -40000 && -L == 32768 && L - 1 < L)\n#error M\n#endif\n"
              "int x;\n");
    RunResult r = run_vpm12(dir, {"-o", "e.o", "e.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// Long chains of operators, operands and arguments: up to the bound of one
// expression they compile through every pass; beyond it one "expression too
// complex" ends the statement, never a crash. A statement nested too deeply
// is skipped with its else parts, so one message is all it gives.
TEST(ParserProgram, LongChainsCompileOrAreTooComplex) {
    auto chain = [](const std::string& head, const std::string& term, const std::string& op, int n,
                    const std::string& tail) {
        std::string text = "struct s { struct s *n; int v; } x;\nint a, b, t[4];\nint g();\n"
                           "int f(void) {\n" + head;
        for (int i = 0; i < n; ++i) text += (i ? op : "") + term + (i % 20 == 19 ? "\n" : " ");
        return text + tail + "\n}\n";
    };
    struct Case {
        const char* name;
        std::string source;
        bool complex;
    };
    const Case cases[] = {
        {"sum", chain("return ", "a", "+", 3990, ";"), false},
        {"sum", chain("return ", "a", "+", 70000, ";"), true},
        {"comma", chain("return ", "a++", ",", 1990, ";"), false},
        {"comma", chain("return ", "a++", ",", 70000, ";"), true},
        {"arguments", chain("return g(", "a", ",", 1990, ");"), false},
        {"arguments", chain("return g(", "a", ",", 70000, ");"), true},
        {"members", chain("return x.n", "->n", "", 3990, "->v;"), false},
        {"members", chain("return x.n", "->n", "", 70000, "->v;"), true},
        {"conditional middles", chain("return ", "a ?", "", 3000, "1" + std::string(3000, ':') + ";"), true},
        {"else if", chain("", "if (a == 1) b = 1; else", "", 3000, " b = 0; return b;"), true},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("t.c", c.source);
        RunResult r = run_vpm12(dir, {"-o", "t.i", "t.c"});
        if (!c.complex) {
            EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err.substr(0, 300);
            EXPECT_TRUE(dir.exists("t.i")) << c.name;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_FALSE(dir.exists("t.i")) << c.name;
        const char* message = std::string(c.name) == "else if" ? "statement too complex" : "expression too complex";
        size_t at = r.err.find(message);
        EXPECT_NE(at, std::string::npos) << c.name << "\n" << r.err.substr(0, 300);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one message\n" << r.err.substr(0, 300);
    }
}

// A local alias is named by the number of its function, a 16-bit field of the
// intermediate file: past it the file is too large, never two functions'
// aliases under one name.
TEST(ParserProgram, FunctionNumbersPast16BitsAreReported) {
    std::string source;
    for (int i = 0; i < 32766; ++i) source += "void f" + std::to_string(i) + "(void) {}\n";
    source += "int g(void) { int x @ 0x10; return x; }\n";
    ScratchDir dir;
    dir.write("fits.c", source);
    RunResult fits = run_vpm12(dir, {"-o", "fits.i", "fits.c"});
    EXPECT_EQ(fits.status, 0) << fits.err;
    dir.write("over.c", source + "int h(void) { int y @ 0x12; return y; }\n");
    RunResult over = run_vpm12(dir, {"-o", "over.i", "over.c"});
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("over.c:32768(22+4) file too large for label information"), std::string::npos) << over.err;
    EXPECT_FALSE(dir.exists("over.i"));
}

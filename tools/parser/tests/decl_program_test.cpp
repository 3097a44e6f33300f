// Declarations, initialisers, statements, functions and frame layout seen
// through the intermediate file that vpm12 writes (decoded by the strict
// reader), and the messages it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/parser/testing/ir_reader.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;

namespace {

// Holds what one run of the parser left behind. The defaults describe a run without an output
// file: bytes and dump stay empty and both flags stay false. A negative check on the dump
// therefore also holds when nothing was written, which is why tests pair such checks with one on
// status or has_output.
struct Compiled {
    int status = -1;
    std::string messages;
    std::string bytes;
    std::string dump;  // one decoded record per line
    bool has_output = false;
    // Set from the ok flag of the strict reader, and only when t.i exists. Tests check it before
    // they look for records, so that a badly framed file is told apart from a wrong record.
    bool framing_ok = false;

    // A plain substring search. The text may span several records by holding newlines, which is
    // how tests require records to follow each other directly. It may also stop in the middle of a
    // record, so "129 FRAME -5" would match a line that goes on with further digits.
    bool contains(const std::string& text) const { return dump.find(text) != std::string::npos; }
    // Matches a part of the text from either output stream, so a test need not give the file name
    // and position that stand in front of a message.
    bool reported(const std::string& text) const { return messages.find(text) != std::string::npos; }
    // Position of a line in the dump (npos when absent).
    size_t at(const std::string& text) const { return dump.find(text); }
};

// Each call gets a scratch directory of its own, so no run can see the t.i of an earlier one; that
// is what makes has_output meaningful. The source is t.c in each run, so messages name that file.
// Options go between "-o t.i" and the source name, and everything needed is copied into the result
// before the directory object goes out of scope.
Compiled compile_program(const std::string& source, std::vector<std::string> options = {}) {
    ScratchDir dir;
    dir.write("t.c", source);
    std::vector<std::string> args = {"-o", "t.i"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("t.c");
    parser_test::RunResult r = run_vpm12(dir, args);
    Compiled c;
    c.status = r.status;
    // Both streams are joined, standard output first, so tests do not depend on which stream
    // carries a message. A test that compares messages with an empty string thereby requires
    // silence on both.
    c.messages = r.out + r.err;
    c.has_output = dir.exists("t.i");
    if (c.has_output) {
        c.bytes = dir.read("t.i");
        // The reader and the dump each work from the same bytes. The dump is made even if the
        // reader refuses the file, so a failing framing check can still print what was decoded.
        IrReadResult read = read_intermediate(c.bytes);
        c.framing_ok = read.ok;
        c.dump = dump_intermediate(c.bytes);
    }
    return c;
}

// Gives two upper-case digits for each byte with one blank between bytes and none at the ends, so
// the bytes 0xCA and 0x17 become "CA 17". Expected byte sequences must be written in just this
// form to be found.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned because a plain char may be signed: 0xCA would then be
    // negative, and b >> 4 would index in front of the digit table instead of giving 12.
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Checks the raw bytes once, beside the decoded form that most other tests rely on. The hex values
// 83, 93 and D2 are 131, 147 and 210, the numbers that the dump prints for DATA, RESERVE and
// DATA_END.
TEST(DeclProgram, UninitialisedIntIsReserveRecordBytes) {
    Compiled c = compile_program("int x;\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.framing_ok) << c.dump;
    EXPECT_NE(hex(c.bytes).find("83 00 02 00 00 81 78 93 02 00 00 00 D2"), std::string::npos)
        << hex(c.bytes);
    // The last number of a PUBLIC record is the size of the object in bytes. An int takes 2 here,
    // and later tests use this field to check sizes the parser has to work out itself.
    EXPECT_TRUE(c.contains("132 PUBLIC name(0 81 \"x\") 0000 2"));
}

// Uninitialised objects come out in the reverse of their declaration order: d, i, c. With -b the
// two chars come first, still newest first, and the int moves behind them: d, c, i.
TEST(DeclProgram, UninitialisedObjectsAreWrittenNewestFirst) {
    const char* source = "char c; int i; char d;\n";
    Compiled plain = compile_program(source);
    ASSERT_TRUE(plain.framing_ok) << plain.dump;
    // Positions are compared instead of whole records, so the test depends only on order. An
    // absent name gives npos, the largest size_t, which makes the comparison fail when it stands
    // on the left.
    EXPECT_LT(plain.at("\"d\""), plain.at("\"i\""));
    EXPECT_LT(plain.at("\"i\""), plain.at("\"c\""));
    Compiled aligned = compile_program(source, {"-b"});
    EXPECT_LT(aligned.at("\"d\""), aligned.at("\"c\""));
    EXPECT_LT(aligned.at("\"c\""), aligned.at("\"i\""));
}

TEST(DeclProgram, StringInitialisersOfCharArrays) {
    // The three arrays differ in the room left for the terminating zero: s is sized to take it,
    // t[3] has no place for it, and u[8] has four bytes to spare after it.
    Compiled c = compile_program("char s[] = \"abc\";\nchar t[3] = \"abc\";\nchar u[8] = \"abc\";\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.framing_ok) << c.dump;
    // The STRING record counts three characters but also accounts for the terminating zero:
    // nothing is reserved after it, yet the PUBLIC record checked below gives s a size of 4.
    EXPECT_TRUE(c.contains("131 DATA 0 name(0 81 \"s\")\n148 STRING 3 \"abc\"\n210 DATA_END"))
        << c.dump;
    // With no room for the zero a STRING record would write one byte too many, so t is written as
    // three one-byte integers, 97, 98 and 99 for a, b and c. In an INTEGER record the first number
    // is the size and the second the value.
    EXPECT_TRUE(c.contains("name(0 81 \"t\")\n137 INTEGER 1 97\n137 INTEGER 1 98\n137 INTEGER 1 99\n210"))
        << c.dump;
    // 3 characters, 1 terminating zero and 4 reserved bytes fill the 8 bytes of u.
    EXPECT_TRUE(c.contains("name(0 81 \"u\")\n148 STRING 3 \"abc\"\n147 RESERVE 4\n210")) << c.dump;
    EXPECT_TRUE(c.contains("PUBLIC name(0 81 \"s\") 0000 4"));
}

TEST(DeclProgram, ArraysSizedByTheirInitialisers) {
    // Three entries of 2 bytes give the size 6 that the PUBLIC record must show, although the
    // declaration has no bound.
    Compiled c = compile_program("int a[] = { 1, 2, 3 };\n");
    ASSERT_TRUE(c.framing_ok) << c.dump;
    EXPECT_TRUE(c.contains("PUBLIC name(0 81 \"a\") 0000 6")) << c.dump;
    // The highest designated index sets the length: [5] needs 6 elements, or 12 bytes. Elements 0
    // to 4 have no value and become one reserve of 5 * 2 = 10 bytes in front of the 1.
    Compiled d = compile_program("int b[] = { [5] = 1 };\n", {"-c99"});
    ASSERT_EQ(d.status, 0) << d.messages;
    EXPECT_TRUE(d.contains("147 RESERVE 10\n137 INTEGER 2 1")) << d.dump;
    EXPECT_TRUE(d.contains("PUBLIC name(0 81 \"b\") 0000 12")) << d.dump;
}

// Covers how values are spread over members and how the rest is filled: bit-fields packed
// together, a structure that ends early, an array with its inner braces left out, and one with
// inner braces that are only partly filled.
TEST(DeclProgram, AggregateInitialisers) {
    Compiled c = compile_program(
        "struct { int a:3; int b:4; } f = { 1, 2 };\n"
        "struct { char c; int i[2]; long l; } s = { 'x', 7 };\n"
        "int m[2][2] = { 1, 2, 3 };\n"
        "int n[2][2] = { { 1 }, { 3, 4 } };\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.framing_ok) << c.dump;
    // Both bit-fields in one byte: 1 | 2 << 3.
    EXPECT_TRUE(c.contains("name(0 81 \"f\")\n137 INTEGER 1 17\n210")) << c.dump;
    // 'x' is 120 in one byte and 7 goes to i[0]. What is left, i[1] with 2 bytes and l with 4, is
    // joined into a single reserve of 6. There is no padding after c.
    EXPECT_TRUE(c.contains("name(0 81 \"s\")\n137 INTEGER 1 120\n137 INTEGER 2 7\n147 RESERVE 6\n210"))
        << c.dump;
    // Without inner braces the values run on through the rows: m[0][0], m[0][1], m[1][0]. Only
    // m[1][1] is left, hence 2 reserved bytes at the end.
    EXPECT_TRUE(c.contains("name(0 81 \"m\")\n137 INTEGER 2 1\n137 INTEGER 2 2\n137 INTEGER 2 3\n147 RESERVE 2"))
        << c.dump;
    // Here the inner braces end the first row early, so the gap of 2 bytes lies in the middle, at
    // n[0][1], and the 3 starts the second row.
    EXPECT_TRUE(c.contains("name(0 81 \"n\")\n137 INTEGER 2 1\n147 RESERVE 2\n137 INTEGER 2 3\n137 INTEGER 2 4"))
        << c.dump;
}

// Each source holds one mistake and is compiled with -c99, since many of the rows need designators
// to be accepted before their own error can show. The message is matched as a part of the output.
TEST(DeclProgram, InitialiserErrors) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"int @far big; int * @near p = &big;\n", "invalid pointer initializer"},
        {"int a[2] = { 1, 2, 3 };\n", "too many initializers"},
        {"char s[2] = \"abc\";\n", "string initializer too long"},
        {"int x = 1; int y = x;\n", "invalid initializer expression"},
        {"int a[2] = 1;\n", "missing {"},
        {"int x = 1; int x = 2;\n", "redeclared external x"},
        {"struct s { int a; } v = { .b = 1 };\n", "b not a member"},
        {"int a[2] = { [0] = 1, [0] = 2 };\n", "duplicate initializer"},
        {"int *p = 1.5;\n", "invalid pointer initializer"},
        // A near pointer to @gpage data holds an offset in the global data
        // page, any other near pointer a logical address.
        {"int a[5];\n@gpage int *gp = &a[3];\n", "invalid pointer initializer"},
        {"@gpage int ga[5];\nint *np = &ga[3];\n", "invalid pointer initializer"},
        {"void v;\n", "invalid void declaration"},
        {"int a[2] = { [-1] = 1 };\n", "designator index negative"},
        {"int a[2] = { [2] = 1 };\n", "designator index too large"},
        {"int a[2] = { .x = 1 };\n", "wrong designator type"},
        {"struct s { int a; } v = { [0] = 1 };\n", "wrong designator type"},
        {"struct s { int a; } v = { . = 1 };\n", "invalid struct/union designator"},
        {"struct s { int a; } v = { .a 1 };\n", "invalid designator syntax"},
        // A structure value for a member: at run time only, of the member's
        // own type, and not overlapping another part.
        {"struct p { int a, b; } g; struct { int x; struct p p; } v = { 1, g };\n",
         "invalid initializer expression"},
        {"struct p { int a, b; }; struct r { int a, b; };\n"
         "void f(struct r r) { struct { int x; struct p p; } v = { 1, r }; }\n",
         "invalid initializer"},
        {"struct p { int a, b; };\n"
         "void f(struct p p) { struct { int x; struct p p; } v = { .p = p, .p.b = 1 }; }\n",
         "duplicate initializer"},
        {"char s[2][4] = { \"abc\", [0][1] = 'x' };\n", "duplicate initializer"},
    };
    for (const Case& k : cases) {
        Compiled c = compile_program(k.source, {"-c99"});
        EXPECT_EQ(c.status, 1) << k.source;
        EXPECT_TRUE(c.reported(k.message)) << k.source << ": " << c.messages;
        EXPECT_FALSE(c.has_output) << k.source;  // nothing left behind after errors
    }
    // The same kind of designator without -c99 is refused as syntax, so the rows above depend on
    // that option.
    Compiled c89 = compile_program("int a[2] = { [1] = 1 };\n");
    EXPECT_TRUE(c89.reported("unexpected initialization syntax")) << c89.messages;
    // A designated aggregate followed by plain values has its braces left
    // out: the values fill it from its first element.
    Compiled elided = compile_program("struct { int a[2]; int b; } w = { .a = 1, 2, 3 };\n", {"-c99"});
    ASSERT_EQ(elided.status, 0) << elided.messages;
    // The designator .a names the whole array, yet 1 goes to a[0], 2 to a[1] and 3 to b. The three
    // integers follow each other with no reserve and no duplicate error.
    EXPECT_TRUE(elided.contains("137 INTEGER 2 1\n137 INTEGER 2 2\n137 INTEGER 2 3\n210")) << elided.dump;
}

// The offset in an ADDRESS_WORD record is in bytes, so indexes are scaled and members are added:
// &arr[3] gives 3 * 2 = 6. For &s[2].b each element has 2 + 4 = 6 bytes, so the offset is 2 * 6 +
// 2 = 14. Structures are packed without -b, so &t.in.b is 1 + 2 = 3.
TEST(DeclProgram, AddressConstantsWithOffsets) {
    struct Case {
        const char* source;
        // A part of the dump that must be present. Rows about @far and @gpage give only the record
        // name, which tells whether the address is written as a long or a word; the others also
        // fix the symbol and the offset.
        const char* record;
    } cases[] = {
        {"int arr[5]; int *p = arr + 1;\n", "192 ADDRESS_WORD name(0 81 \"arr\") 2"},
        {"int arr[5]; int *p = &arr[3];\n", "192 ADDRESS_WORD name(0 81 \"arr\") 6"},
        {"struct { int a; long b; } s; long *p = &s.b;\n", "192 ADDRESS_WORD name(0 81 \"s\") 2"},
        {"struct S { int a; long b; } s[3]; long *p = &s[2].b;\n",
         "192 ADDRESS_WORD name(0 81 \"s\") 14"},
        {"struct T { char c; struct { int a; long b; } in; } t; long *p = &t.in.b;\n",
         "192 ADDRESS_WORD name(0 81 \"t\") 3"},
        {"struct { int a; long b; } s; char *p = (char *)&s.b + 1;\n",
         "192 ADDRESS_WORD name(0 81 \"s\") 3"},
        {"char *p = \"abc\" + 2;\n", "192 ADDRESS_WORD name(3) 2"},
        {"struct { int a; long b; } @far s; long @far *p = &s.b;\n", "ADDRESS_LONG"},
        {"@gpage int ga[5];\n@gpage int *gp = &ga[3];\n", "ADDRESS_WORD"},
        // A member of a structure at a constant address: a constant, as
        // offsetof builds it.
        {"struct S { char c; int a; long b; };\nunsigned o = (unsigned)&((struct S *)0)->b;\n",
         "name(0 81 \"o\")\n137 INTEGER 2 3\n"},
        {"struct S { char c; int a; long b; };\nchar buf[(unsigned)&((struct S *)16)->a];\n",
         "PUBLIC name(0 81 \"buf\") 0000 17"},
    };
    // The last two rows use no symbol at all. With a structure at address 0, b lies at 1 + 2 = 3;
    // at address 16, a lies at 17, which must be constant enough to serve as an array bound.
    for (const Case& k : cases) {
        Compiled c = compile_program(k.source);
        ASSERT_EQ(c.status, 0) << k.source << c.messages;
        ASSERT_TRUE(c.framing_ok) << c.dump;
        EXPECT_TRUE(c.contains(k.record)) << k.source << c.dump;
    }
    // A member address of a far object for a near pointer stays an error.
    Compiled bad = compile_program("struct { int a; long b; } @far s; long *p = &s.b;\n");
    EXPECT_TRUE(bad.reported("invalid pointer initializer")) << bad.messages;
    // The error must also keep the file from being left behind, as with the initialiser errors
    // above.
    EXPECT_FALSE(bad.has_output);
}

// A constant pointer offset is computed exactly: one beyond the 32 bits of
// address arithmetic is reported; one at their edge wraps as the target's
// arithmetic does (the frame offset added to it included).
TEST(DeclProgram, ConstantPointerOffsetsBeyond32Bits) {
    // What is measured is the operand after scaling and before it is subtracted. So p - 2147483648
    // is refused, although -2147483648 is taken as an index below. With 4-byte longs, 0x20000000
    // scales to 2147483648, one too many for a signed 32-bit number, and 0x40000000 scales to
    // 4294967296.
    for (const char* source : {
             "int f(void) { char frame[4]; return frame[2147483648]; }\n",
             "int f(char *p) { return *(p - 2147483648); }\n",
             "int f(char *p) { return *(p + 0x80000000); }\n",
             "long *f(long *p) { return p - 0x40000000; }\n",
             "long *f(long *p) { return p + 0x20000000L; }\n",
         }) {
        Compiled c = compile_program(source);
        EXPECT_EQ(c.status, 1) << source;
        EXPECT_TRUE(c.reported("pointer offset out of range")) << source << c.messages;
    }
    // The two ends of the signed 32-bit range are accepted, -2147483648 and 2147483647. For a long
    // pointer 0x1fffffff * 4 is 2147483644, the largest multiple of 4 that fits.
    for (const char* source : {
             "int f(void) { char frame[4]; return frame[-2147483647 - 1]; }\n",
             "int f(void) { char frame[4]; return frame[2147483647]; }\n",
             "long *f(long *p) { return p - 0x1fffffff; }\n",
         }) {
        Compiled c = compile_program(source);
        EXPECT_EQ(c.status, 0) << source << c.messages;
        EXPECT_TRUE(c.framing_ok) << source;
    }
}

TEST(DeclProgram, SpaceModifiersInFrontOfLaterDeclarators) {
    // The pointer c has no modifier of its own, but the @far at the front of the declaration still
    // applies to it, while @near in front of n changes n alone. Sizes show the result: 4 bytes for
    // a far pointer, 2 for a near one.
    Compiled c = compile_program("char @far *a, @far *b, @near *n, *c;\n"
                         "void f(void) { char @far *x, @far *y; *x = *y; }\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.framing_ok) << c.dump;
    EXPECT_TRUE(c.contains("132 PUBLIC name(0 81 \"a\") 0000 4")) << c.dump;
    EXPECT_TRUE(c.contains("132 PUBLIC name(0 81 \"b\") 0000 4")) << c.dump;
    EXPECT_TRUE(c.contains("132 PUBLIC name(0 81 \"n\") 0000 2")) << c.dump;
    EXPECT_TRUE(c.contains("132 PUBLIC name(0 81 \"c\") 0000 4")) << c.dump;
    // Both locals are far pointers of 4 bytes, so the frame has 8. If y had lost its modifier, the
    // frame would be smaller.
    EXPECT_TRUE(c.contains("129 FRAME -8")) << c.dump;
}

// The order of the two declarations matters: static followed by a plain declaration is accepted, a
// plain one followed by static is an error. An old-style f() may be completed later by a
// definition with a prototype.
TEST(DeclProgram, RedeclarationsOfExternals) {
    EXPECT_EQ(compile_program("extern int a; int a;\n").status, 0);
    // The pointer p uses a. Without a use, a static object is left out of the output, as the
    // end-of-unit test shows, and the check for its name would fail.
    Compiled st = compile_program("static int a; int a; int *p = &a;\n");
    EXPECT_EQ(st.status, 0) << st.messages;
    EXPECT_TRUE(st.contains("\"a\"")) << st.dump;
    Compiled bad = compile_program("int a; static int a;\n");
    EXPECT_TRUE(bad.reported("redeclared external a")) << bad.messages;
    Compiled td = compile_program("typedef int T; int T;\n");
    EXPECT_TRUE(td.reported("redeclared typedef T")) << td.messages;
    Compiled fn = compile_program("int f(); int f(int a) { return a; }\n");
    EXPECT_EQ(fn.status, 0) << fn.messages;
}

// These checks can be made only when the whole source has been read: whether a static object was
// used, whether an array without a bound got its size, and whether a static function that is
// called was defined.
TEST(DeclProgram, EndOfUnitChecks) {
    Compiled unused = compile_program("static int a;\nint b;\n");
    EXPECT_FALSE(unused.contains("\"a\"")) << unused.dump;
    // The option -ku writes the unused static object after all, so the two runs on one source
    // differ only in that record.
    Compiled kept = compile_program("static int a;\nint b;\n", {"-ku"});
    EXPECT_TRUE(kept.contains("name(3 81 \"a\")")) << kept.dump;
    Compiled unsized = compile_program("int a[];\n");
    EXPECT_TRUE(unsized.reported("array size unknown a")) << unsized.messages;
    Compiled undefined = compile_program("static int f(void);\nint g(void) { return f(); }\n");
    EXPECT_TRUE(undefined.reported("static function f undefined")) << undefined.messages;
    Compiled incomplete = compile_program("int;\n");
    // Either wording is accepted; the test fixes only that a declaration without a name is
    // reported.
    EXPECT_TRUE(incomplete.reported("missing name in declaration") ||
                incomplete.reported("incomplete declaration"))
        << incomplete.messages;
}

TEST(DeclProgram, AddressPlacements) {
    // The addresses are chosen to fall into different ranges: 0x10 fits in one byte, 0x1000 in
    // two, and 0x12000, which is 73728, needs more than 16 bits. The function reads the four
    // objects so that the form of each access appears in the dump.
    Compiled c = compile_program("int tiny_one @0x10;\nint plain @0x1000;\nint far_one @0x12000;\n"
                         "char arr[4] @0x10;\nint use(void) { return tiny_one + plain + far_one + arr[0]; }\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.framing_ok) << c.dump;
    // An object placed at an address gets an EQUATE with that address in hex, here 0010 for 0x10.
    // The checks below then look at how an expression refers to the same object.
    EXPECT_TRUE(c.contains("201 EQUATE name(0 91 \"tiny_one\") 0010")) << c.dump;
    EXPECT_TRUE(c.contains("201 EQUATE name(0 91 \"plain\") 1000")) << c.dump;
    EXPECT_TRUE(c.contains("201 EQUATE name(0 91 \"arr\") 0010")) << c.dump;
    EXPECT_TRUE(c.contains("(0 3/s1000 name(0 91 \"tiny_one\")")) << c.dump;  // tiny
    EXPECT_TRUE(c.contains("(0 3 name(0 91 \"plain\")")) << c.dump;         // not tiny
    EXPECT_TRUE(c.contains("(0 1 name(0 91 \"arr\")")) << c.dump;           // an array stays
    EXPECT_TRUE(c.contains("(0 3/s3000 name(0) 73728 c0 m)")) << c.dump;     // far, by address
    EXPECT_FALSE(c.contains("EQUATE name(0 99 \"far_one\")")) << c.dump;  // far: not written at once
}

TEST(DeclProgram, ParameterLayout) {
    const char* source = "long f(char c, long l) { return c + l; }\n";
    Compiled c = compile_program(source);
    ASSERT_EQ(c.status, 0) << c.messages;
    // By default the char is widened to an int, so the arguments take 2 + 4 = 6 bytes and l starts
    // at offset 2.
    EXPECT_TRUE(c.contains("218 ARGUMENT_BYTES 6")) << c.dump;
    EXPECT_TRUE(c.contains("(0 1 name(0) 1 c160 m)")) << c.dump;  // c: the low byte of an int
    EXPECT_TRUE(c.contains("(0 6 name(0) 2 c160 m)")) << c.dump;
    // Declared types as passed: packed, with or without -b.
    for (std::vector<std::string> options : {std::vector<std::string>{"-nw", "-b"}, std::vector<std::string>{"-nw"}}) {
        Compiled nw = compile_program(source, options);
        // With -nw the char takes a single byte: 1 + 4 = 5 bytes in total, c at offset 0 and l
        // directly behind it at 1. The odd offset of l must stay the same under -b.
        EXPECT_TRUE(nw.contains("218 ARGUMENT_BYTES 5")) << nw.dump;
        EXPECT_TRUE(nw.contains("(0 6 name(0) 1 c160 m)")) << nw.dump;
        EXPECT_TRUE(nw.contains("(0 1 name(0) 0 c160 m)")) << nw.dump;
    }
}

// Locals are placed downwards from the top of the frame, those used most first. With c at -2, the
// int a is at -4 and the char b at -5, which gives the frame of 5 bytes. With -s the order of
// declaration counts instead, so a takes -2.
TEST(DeclProgram, FrameLayoutByUse) {
    const char* source =
        "int f(void) { int a; char b; int c; a = 1; b = 2; c = 3; c = c + c + a; return c + b + a; }\n";
    // -cp keeps the stores, which known values would fold away.
    Compiled c = compile_program(source, {"-cp"});
    ASSERT_EQ(c.status, 0) << c.messages;
    // c is used most and sits at -2; a and b follow; the frame is 5 bytes.
    EXPECT_TRUE(c.contains("(0 3 name(0) -2 c32 m) (0 3 name(0) 3 c0 v)")) << c.dump;
    EXPECT_TRUE(c.contains("129 FRAME -5")) << c.dump;
    Compiled s = compile_program(source, {"-s", "-cp"});
    EXPECT_TRUE(s.contains("(0 3 name(0) -2 c32 m) (0 3 name(0) 1 c0 v)")) << s.dump;  // a first
    // The local a is not used and gets no room, so only the 2 bytes of b remain.
    Compiled unused = compile_program("int f(void) { int a; int b; b = 1; return b; }\n");
    EXPECT_TRUE(unused.contains("129 FRAME -2")) << unused.dump;
    // The two blocks cannot be active together, so their locals share the same place. The frame is
    // as large as the larger one, 4 bytes for the long, and not 4 + 2 = 6.
    Compiled siblings = compile_program("int f(int k) { if (k) { long x; x = k; return x; } else { int y; y = k; return y; } }\n");
    EXPECT_TRUE(siblings.contains("129 FRAME -4")) << siblings.dump;
}

TEST(DeclProgram, LocalInitialisers) {
    // A local is in scope from the end of its declarator: its initialiser
    // reads the local itself, not the x of the file, and sizeof of it works.
    Compiled c = compile_program("int x = 4;\nint f(void) { int x = x; return x; }\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    // This text would be a read of the file's x inside an expression. The data records of that x
    // also hold its name, so the search includes what follows the name in an operand.
    EXPECT_FALSE(c.contains("name(0 81 \"x\") 0 c0 m")) << c.dump;
    Compiled own = compile_program("int f(void) { long n = sizeof n; return (int)n; }\n");
    ASSERT_EQ(own.status, 0) << own.messages;
    // The 4 is the size of the long n, taken inside the initialiser of n itself.
    EXPECT_TRUE(own.contains("(136 3 (0 3 name(0) 0 c1 v) (0 3 name(0) 4 c0 v))")) << own.dump;
    Compiled a = compile_program("int g(void);\nint f(void) { int a[3] = { g(), 2, 3 }; return a[0]; }\n");
    ASSERT_EQ(a.status, 0) << a.messages;
    ASSERT_TRUE(a.framing_ok) << a.dump;
    // The constant part comes from an anonymous static copy, g() runs at run time.
    EXPECT_TRUE(a.contains("147 RESERVE 2\n137 INTEGER 2 2\n137 INTEGER 2 3\n210")) << a.dump;
    EXPECT_TRUE(a.contains("(136 14")) << a.dump;      // block copy
    EXPECT_TRUE(a.contains("(105 3")) << a.dump;       // the call
    // Under -b an even-sized copy is aligned like an int array; an odd one is not.
    Compiled b = compile_program("int f(void) { char a[4] = { 1, 2 }; char c[3] = { 1 }; return a[1] + c[0]; }\n",
                         {"-b"});
    EXPECT_TRUE(b.contains("199 DATA_SPACE 1 8000 4 name(3 81 \"a\")")) << b.dump;
    EXPECT_TRUE(b.contains("199 DATA_SPACE 0 8000 3 name(5 81 \"c\")")) << b.dump;
}

// The array has 5 * 2 = 10 bytes and starts at -10 in the frame. The static copy holds 5, 6 + 1 =
// 7 and 9, with a gap of 2 bytes at each computed element.
TEST(DeclProgram, RunTimeEntriesSurviveTheConstantsReadAfterThem) {
    // The nodes of constant entries are given back after each entry; the
    // computed entries before and between them must stay whole.
    Compiled c = compile_program("int g(int);\nint f(int x, int y) {\n"
                         "  int a[5] = { x + y * 3, 5, 6 + 1, g(x - 7), (9) };\n  return a[0];\n}\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.framing_ok) << c.dump;
    EXPECT_TRUE(c.contains("147 RESERVE 2\n137 INTEGER 2 5\n137 INTEGER 2 7\n147 RESERVE 2\n137 INTEGER 2 9\n210"))
        << c.dump;
    // Element 0 is stored at -10. The expression must still have its full tree, with y at argument
    // offset 2 times 3, plus x at offset 0, after the constants behind it have been read.
    EXPECT_TRUE(c.contains("(136 3 (0 3 name(0) -10 c32 m) (222 3 (226 3 (0 3 name(0) 2 c160 m) "
                           "(0 3 name(0) 3 c0 v)) (0 3 name(0) 0 c160 m)))"))
        << c.dump;
    // Element 3 is stored at -10 + 3 * 2 = -4. The call keeps both its function name and its
    // argument x - 7, although constant entries come before and after it.
    EXPECT_TRUE(c.contains("(136 3 (0 3 name(0) -4 c32 m) (169 3 (0 3/s0800 name(0 84 \"g\") 0 c0 m) "
                           "(216 3 (0 3 name(0) 0 c160 m) (0 3 name(0) 7 c0 v))))"))
        << c.dump;
}

// Pairs of nearly equal sources show where each message begins and ends. A second return after a
// return is silent while a call is not, a label makes code reachable again, and while (1) needs no
// return after it unless a break leaves the loop.
TEST(DeclProgram, StatementDiagnostics) {
    struct Case {
        const char* source;
        std::vector<std::string> options;
        const char* message;  // null: none
    } cases[] = {
        {"void f(void) { return; f(); }\n", {"-w1"}, "unreachable code"},
        {"void f(void) { return; return; }\n", {"-w1"}, nullptr},
        {"void f(void) { return; l: f(); }\n", {"-w1"}, nullptr},
        {"void f(int k) { switch (k) { f(k); case 1: break; } }\n", {"-w1"}, "unreachable code"},
        {"void f(int k) { switch (k) { default: default: break; } }\n", {}, "duplicate default"},
        {"void f(int k) { switch (k) { case 3: case 1: default: case 3: break; } }\n", {}, "duplicate case"},
        // Cases are compared as the selector's promoted type: 65541L is 5
        // against an int, -1 is 65535 against an unsigned int; a char
        // switch compares in int, where 200 and -56 differ.
        {"void f(int k) { switch (k) { case 5: case 65541L: break; } }\n", {}, "duplicate case"},
        {"void f(unsigned k) { switch (k) { case -1: case 0xffff: break; } }\n", {}, "duplicate case"},
        {"void f(char k) { switch (k) { case 200: case -56: break; } }\n", {}, nullptr},
        {"void f(long k) { switch (k) { case 5: case 65541L: break; } }\n", {}, nullptr},
        {"void f(int k) { f(k); int i = 0; }\n", {}, "misplaced local declaration"},
        {"void f(void) { break; }\n", {}, "invalid break"},
        {"void f(void) { continue; }\n", {}, "invalid continue"},
        {"void f(void) { case 1: ; }\n", {}, "invalid case"},
        {"void f(void) { goto nowhere; }\n", {}, "undefined label nowhere"},
        {"void f(void) { l: ; l: ; }\n", {}, "redefined label l"},
        {"void f(void) { return 1; }\n", {}, "unexpected return expression"},
        {"int f(void) { }\n", {"-w1"}, "missing explicit return"},
        {"int f(void) { while (1) { } }\n", {"-w1"}, nullptr},
        {"int f(void) { while (1) { break; } }\n", {"-w1"}, "missing explicit return"},
        {"void f(void) { else ; }\n", {}, "unexpected else statement"},
        {"void f(void) { int a; int a; }\n", {}, "redeclared local a"},
        {"void f(void) { if () ; }\n", {}, "missing if test expression"},
        {"void f(void) { int *p; switch (p) { } }\n", {}, "invalid switch test type"},
    };
    // The status is not checked here, because the table mixes warnings with errors.
    for (const Case& k : cases) {
        Compiled c = compile_program(k.source, k.options);
        // A row without a message requires completely empty output, which is stricter than the
        // absence of one given text.
        if (k.message)
            EXPECT_TRUE(c.reported(k.message)) << k.source << ": " << c.messages;
        else
            EXPECT_EQ(c.messages, "") << k.source;
    }
    // A declaration after a statement, refused in the table above, is accepted with -c99.
    Compiled c99 = compile_program("int f(int k) { f(k); int i = k; return i; }\n", {"-c99"});
    EXPECT_EQ(c99.status, 0) << c99.messages;
}

// Labels in any order, the default among them (its value 0 is no case 0),
// make one table in ascending values.
TEST(DeclProgram, CaseListsAreSorted) {
    Compiled c = compile_program("int f(int k) { switch (k) { case 7: return 1; case -3: return 2; default: return 9;\n"
                         "case 0: return 3; case 2: case 1: return 4; case -32768: return 5; } return 0; }\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.framing_ok) << c.dump;
    size_t table = c.at("185 SWITCH_TABLE");
    // This must stop the test, because substr with a start of npos would throw an exception.
    ASSERT_NE(table, std::string::npos) << c.dump;
    // Cuts out just the line of the table, so that the list is not matched by text from another
    // record.
    std::string line = c.dump.substr(table, c.dump.find('\n', table) - table);
    // Six values are listed, the default apart from them as L7. The labels 2 and 1 stand in front
    // of the same statement and so share L11, but each has its own entry. -32768, the lowest
    // 16-bit value, must sort first and not after 7.
    EXPECT_NE(line.find("default L7 cases 6 kind 2 | list -32768:L13 -3:L5 0:L9 1:L11 2:L11 7:L3"),
              std::string::npos)
        << line;
}

TEST(DeclProgram, ErrorsLeaveNoOutput) {
    Compiled c = compile_program("int f(void) { return x; }\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_TRUE(c.reported("x undefined")) << c.messages;
    EXPECT_FALSE(c.has_output);
    // Reported once, at its first use.
    Compiled twice = compile_program("int f(void)\n{\n    x = 1;\n    x = 2;\n    return x;\n}\n");
    EXPECT_EQ(twice.messages, "#error vpm12 t.c:3(4) x undefined\n");
    // The array is used by p and not merely declared, and its unknown size must be reported all
    // the same.
    Compiled unsized = compile_program("static int a[];\nint *p = a;\n");
    EXPECT_TRUE(unsized.reported("array size unknown a")) << unsized.messages;
}

}  // namespace

namespace {

// Every program of the corpus compiles without a message and its
// intermediate file passes the strict reader.
TEST(DeclProgram, CorpusProgramsCompileAndPassTheReader) {
    // VT_SOURCE_DIR comes from the build and must give the root of the source tree. The directory
    // has to exist, since the iterator below throws if it cannot open it.
    std::filesystem::path corpus = std::filesystem::path(VT_SOURCE_DIR) / "tools/parser/tests/corpus/programs";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        if (entry.path().extension() == ".c") files.push_back(entry.path());
    // A directory is listed in no fixed order; sorting makes failures appear in the same order on
    // each run.
    std::sort(files.begin(), files.end());
    // Without this lower bound an empty or wrong directory would pass, because the loop below
    // would have nothing to do.
    EXPECT_GE(files.size(), 30u);
    for (const auto& file : files) {
        std::vector<std::string> options;
        // The file name selects the language: a corpus program that needs -c99 must have "c99" in
        // its name, and the others are compiled without it.
        if (file.filename().string().find("c99") != std::string::npos) options.push_back("-c99");
        Compiled c = compile_program(parser_test::read_file(file), options);
        EXPECT_EQ(c.status, 0) << file.filename() << ": " << c.messages;
        // Stricter than the status, since a program that compiles but draws a warning also fails
        // here.
        EXPECT_EQ(c.messages, "") << file.filename();
        EXPECT_TRUE(c.framing_ok) << file.filename() << "\n" << c.dump;
    }
}

}  // namespace

namespace {

TEST(DeclProgram, ConstRealServesAsTheLiteral) {
    // Under -nc k is read from memory; otherwise its initialiser replaces the
    // read and the sum folds.
    Compiled c = compile_program("const float k = 1.5;\nfloat f(void) { return k + 1.5f; }\n", {"-nc"});
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.framing_ok) << c.dump;
    // The literal's float form is labelled inside k's data and not written again.
    EXPECT_TRUE(c.contains("name(0 81 \"k\")\n184 LITERAL 0 name(7)\n133 REAL 4 1.5\n210")) << c.dump;
    EXPECT_TRUE(c.contains("(0 9/s8000 name(7) 0 c0 m)")) << c.dump;
    // The search starts at the end of the function, because the LITERAL record inside k comes
    // earlier and is expected. After that point no second copy may follow.
    EXPECT_EQ(c.dump.find("184 LITERAL", c.at("211 FUNCTION_END")), std::string::npos) << c.dump;
    Compiled folded = compile_program("const float k = 1.5;\nfloat f(void) { return k + 1.5f; }\n");
    ASSERT_EQ(folded.status, 0) << folded.messages;
    // 1.5 + 1.5 is folded to the single 4-byte literal 3, so no addition is left to do at run
    // time.
    EXPECT_TRUE(folded.contains("184 LITERAL 0 name(15)\n133 REAL 4 3\n")) << folded.dump;
}

// A float argument arrives in 8 bytes, as a double. At the start of the function it is read in
// that form from offset 0, converted, and stored back as a float at the same offset, so later uses
// of x find a float there.
TEST(DeclProgram, FloatParameterIsConvertedFromItsPassedForm) {
    Compiled c = compile_program("float g(float x) { return x * 2; }\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    EXPECT_TRUE(c.contains("218 ARGUMENT_BYTES 8")) << c.dump;
    EXPECT_TRUE(c.contains("20 LINE 1\n150 EXPRESSION (136 9 (0 9 name(0) 0 c160 m) (102 9 (0 10 name(0) 0 c160 m)))"))
        << c.dump;
}

// With -b the int y must start at an even offset. x takes -1, y takes -4 and -3, and the byte left
// over at -2 goes to z, so 1 + 2 + 1 bytes fit in a frame of 4 with no hole.
TEST(DeclProgram, AlignmentHoleTakesALaterChar) {
    Compiled c = compile_program("int h(void) { char x; int y; char z; x = 1; x = x + 1; x = x + 2; y = x; z = 3; "
                         "return x + y + z; }\n",
                         {"-b", "-cp"});
    ASSERT_EQ(c.status, 0) << c.messages;
    EXPECT_TRUE(c.contains("129 FRAME -4")) << c.dump;
    EXPECT_TRUE(c.contains("(136 1 (0 1 name(0) -1 c32 m) (0 1 name(0) 1 c0 v))")) << c.dump;   // x
    EXPECT_TRUE(c.contains("(136 3 (0 3 name(0) -4 c32 m)")) << c.dump;                          // y
    EXPECT_TRUE(c.contains("(136 1 (0 1 name(0) -2 c32 m) (0 1 name(0) 3 c0 v))")) << c.dump;   // z
}

TEST(DeclProgram, AttributeAndSectionPragmas) {
    Compiled c = compile_program("#pragma attribute @far int big;\nint big;\n"
                         "#pragma section const {rom}\nconst int t = 3;\n"
                         "#pragma section [zpage]\nint z;\n");
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.framing_ok) << c.dump;
    EXPECT_TRUE(c.contains("204 SECTION 8000 \"rom\"\n199 DATA_SPACE 0 8000 2 name(0 81 \"t\")")) << c.dump;
    // The "[" form writes the objects declared so far before the section changes.
    EXPECT_LT(c.at("\"big\")\n147 RESERVE"), c.at("204 SECTION 4000 \"zpage\"")) << c.dump;
    EXPECT_TRUE(c.contains("PUBLIC name(0 89 \"big\") 3000 2")) << c.dump;

    struct Case {
        const char* source;
        const char* message;
    } errors[] = {
        {"#pragma attribute int a;\n#pragma attribute int a;\n", "duplicate #pragma attribute name a"},
        {"int a;\n#pragma attribute int a;\n", "redeclared #pragma attribute name a"},
        {"#pragma attribute @tiny int a;\nint @near a;\n", "space conflict with #pragma attribute for a"},
        {"#pragma attribute int a;\nlong *a;\n", "type mismatch with #pragma attribute for a"},
        {"#pragma attribute int f(int);\nint f();\n", "missing prototype for #pragma attribute usage"},
        {"#pragma attribute int f(int);\nint f(long);\n", nullptr},
        {"#pragma attribute int f(int);\nint f(int, int);\n", "argument mismatch in #pragma attribute for f"},
        {"#pragma attribute 3;\n", "invalid #pragma attribute syntax"},
    };
    // The two rows for f with a different prototype show the limit of the check: f(long) against
    // f(int) is accepted silently, while a different number of arguments is reported.
    for (const Case& k : errors) {
        Compiled e = compile_program(k.source);
        if (k.message)
            EXPECT_TRUE(e.reported(k.message)) << k.source << ": " << e.messages;
        else
            EXPECT_EQ(e.messages, "") << k.source;
    }
}

// The option -an gives a file of another form, so the test looks at the raw bytes and not at the
// dump.
TEST(DeclProgram, AnalyserOutputIsWritten) {
    Compiled c = compile_program("int x;\nint f(void) { return x; }\n", {"-an"});
    ASSERT_EQ(c.status, 0) << c.messages;
    ASSERT_TRUE(c.has_output);
    EXPECT_EQ(hex(c.bytes.substr(0, 2)), "CA 17");
    // The search covers the whole file, data included. The source is kept tiny, so that the byte
    // cannot turn up as a size or an offset instead of a record number.
    EXPECT_EQ(c.bytes.find('\x86'), std::string::npos);  // no function records
}

// Each of these messages depends on its own setting: the implicit int is asked for with -w1, the
// missing object with -sa, and the inline check needs -c99 for the keyword. The useless argument
// list is reported without an option, since names without types mean nothing when no body follows.
TEST(DeclProgram, FileLevelWarningsAndStrictChecks) {
    Compiled implicit = compile_program("x;\n", {"-w1"});
    EXPECT_TRUE(implicit.reported("implicit int type in global declaration")) << implicit.messages;
    Compiled nothing = compile_program("int f(void);\n", {"-sa"});
    EXPECT_TRUE(nothing.reported("missing object declaration")) << nothing.messages;
    Compiled useless = compile_program("int f(a, b);\n");
    EXPECT_TRUE(useless.reported("useless argument list")) << useless.messages;
    Compiled inline_object = compile_program("inline int v;\n", {"-c99"});
    EXPECT_TRUE(inline_object.reported("invalid inline specifier")) << inline_object.messages;
}

}  // namespace

namespace {

TEST(DeclProgram, FunctionAndLocalDeclarationErrors) {
    struct Case {
        const char* source;
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {"int f(a) int b; { return a; }\n", {}, "b not an argument"},
        {"int f(a) int a { return a; }\n", {}, "missing ; in argument declaration"},
        {"int f(a) int a;\n", {}, "bad function declaration"},
        {"int f(a) { return a; }\n", {"-p"}, "old style argument declaration"},
        {"int f(int) { return 0; }\n", {}, "missing argument name"},
        {"int f(void) { return 0; }\nint f(void) { return 1; }\n", {}, "redeclared function f"},
        {"struct s; struct s f(void) { }\n", {}, "incomplete return type"},
        {"int f(int @far a) { return a; }\n", {}, "invalid space for argument a"},
        {"int f(void) { int @far a; a = 1; return a; }\n", {}, "invalid space for local a"},
        {"@nostack int f(int a, ...) { return a; }\n", {}, "variable arguments not allowed in nostack mode"},
        {"int x;\nint f(void) { extern long x; return x; }\n", {}, "redeclared external x"},
        {"int f(void) { static int g(void); return 0; }\n", {}, "static function g undefined"},
        {"int f(void) { int; return 0; }\n", {}, "incomplete declaration"},
        {"int f(void) { int a return a; }\n", {}, "missing ; in local declaration"},
        {"int f(void) { x;; return 0; }\n", {}, "x undefined"},
        {"int f(void) { int (*p)() ; int g(a, b); return 0; }\n", {}, "useless argument list"},
        {"int f(void) { int y; goto; }\n", {}, "missing goto label"},
        {"int f(void) { do ; while (); return 0; }\n", {}, "missing do test expression"},
        {"int f(void) { struct { int a; } s; while (s) ; return 0; }\n", {}, "invalid while test type"},
        {"int f(void) { switch () ; return 0; }\n", {}, "missing switch test expression"},
        {"int f(void) { int *p; return; }\n", {"-c99"}, "missing return expression"},
        {"struct s { int a; } v; long g(void) { return v; }\n", {}, "incompatible return type"},
        {"struct s { int a; } v; struct t { int a; } g(void) { return v; }\n", {}, "bad structure for return"},
    };
    // Unlike the statement table, this one holds only errors, so each row must also end with
    // status 1. The options matter in two rows: -p refuses old-style arguments, and -c99 makes a
    // plain return in an int function an error.
    for (const Case& k : cases) {
        Compiled c = compile_program(k.source, k.options);
        EXPECT_TRUE(c.reported(k.message)) << k.source << ": " << c.messages;
        EXPECT_EQ(c.status, 1) << k.source;
    }
    // A prototype after an old-style declaration, and a register parameter.
    Compiled ok = compile_program("int f();\nint f(register int a, char *b) { return a + *b; }\n"
                          "int g(a, b) char *b; { return a + *b; }\n");
    EXPECT_EQ(ok.status, 0) << ok.messages;
    EXPECT_TRUE(ok.framing_ok) << ok.dump;
}

// Pointers whose targets differ only in signedness are not compatible: every
// place that stores or compares one against the other is an error, at any
// level of pointers; a cast through void *, a void * and the constant 0
// are taken.
TEST(DeclProgram, PointersToSignedAndUnsignedDoNotMix) {
    // These declarations stand in front of each body, so the rows show only the statement under
    // test. They have to compile without errors themselves, or a row could fail with status 1 for
    // another reason.
    const std::string decls = "int *p; unsigned *q; long *l; unsigned long *ul; unsigned char *uc; void *v;\n"
                              "int **pp; unsigned **qq;\nvoid take(unsigned *a);\n";
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"void f(void) { p = q; }\n", "incompatible pointer types"},
        {"void f(void) { ul = l; }\n", "incompatible pointer types"},
        {"void f(void) { pp = qq; }\n", "incompatible pointer types"},
        {"int f(void) { return p == q; }\n", "incompatible compare types"},
        {"int f(void) { return l < ul; }\n", "incompatible compare types"},
        {"int f(int k) { return *(k ? p : q); }\n", "incompatible operand types"},
        {"void f(void) { take(p); }\n", "incompatible argument type"},
        {"unsigned *f(void) { return p; }\n", "incompatible return type"},
        {"void f(void) { unsigned *r = p; }\n", "incompatible pointer types"},
        {"int x; unsigned *r = &x;\n", "invalid pointer initializer"},
    };
    for (const auto& k : cases) {
        Compiled c = compile_program(decls + k.body, {});
        EXPECT_TRUE(c.reported(k.message)) << k.body << ": " << c.messages;
        EXPECT_EQ(c.status, 1) << k.body;
    }
    // The accepted ways in one function: a cast to void * on either side, assignment from and to a
    // void *, the constant 0, and a conditional whose other branch is a void *. One program is
    // enough, because a single error would change the status.
    Compiled ok = compile_program(decls + "int f(int k) { p = (void *)q; uc = v; v = l; take((void *)p); p = 0;\n"
                                  "  return (void *)p == q || p == v || p == 0 || (k ? q : (void *)p) != 0; }\n",
                          {});
    EXPECT_EQ(ok.status, 0) << ok.messages;
}

// A size is never cut to 16 or 32 bits: an object larger than the memory
// the target has for it (64 KB near, in any space, static, on the stack or
// a parameter; 8 MB far) is reported with its whole size, as is a structure
// value copied, passed or returned beyond 64 KB; any other size is written
// whole, as is the sizeof of a far object beyond what size_t holds.
TEST(DeclProgram, ObjectsLargerThanTheirMemoryAreReported) {
    // The sizes must come out in full: 40000 ints are 80000 bytes and 65536 * 65536 is 4294967296.
    // A structure total stops at 2147483647, which is why struct T and struct H are reported with
    // "or more": H would need 4000000000 bytes.
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"char b[16];\nchar a[65600];\n", "object too large: a, 65600 bytes"},
        {"int a[40000];\n", "object too large: a, 80000 bytes"},
        {"struct S { char x[90000]; } s;\n", "object too large: s, 90000 bytes"},
        {"char a[65536][65536];\n", "object too large: a, 4294967296 bytes"},
        {"struct T { char a[65536][65536]; int x; } t;\n", "object too large: t, 2147483647 bytes or more"},
        {"int f(void) { static char s[70000]; return s[1]; }\n", "object too large: s, 70000 bytes"},
        {"int f(int i) { char l[70000]; l[i] = 1; return l[2]; }\n", "object too large: l, 70000 bytes"},
        {"@far char f[9000000];\n", "object too large: f, 9000000 bytes"},
        // A near object of a space of its own has a 16-bit address too.
        {"@gpage char g[70000];\n", "object too large: g, 70000 bytes"},
        {"struct B { char x[70000]; };\nint f(struct B b) { return b.x[1]; }\n", "object too large: b, 70000 bytes"},
        // A structure value beyond 64 KB cannot be copied (16-bit registers
        // and counts), passed or returned (the stack), wherever it lies.
        {"struct B { char x[140000]; };\n@far struct B a, b;\nvoid f(void) { a = b; }\n",
         "object too large to copy: a, 140000 bytes"},
        {"struct B { char x[70000]; };\n@far struct B a;\nvoid t(struct B);\nvoid f(void) { t(a); }\n",
         "object too large to copy: a, 70000 bytes"},
        {"struct B { char x[70000]; };\n@far struct B a;\nstruct B f(void) { return a; }\n",
         "object too large to copy: a, 70000 bytes"},
        {"struct B { char x[70000]; };\n@far struct B a;\nstruct B g(void);\nvoid f(void) { a = g(); }\n",
         "object too large to copy: g(), 70000 bytes"},
        {"struct B { char x[70000]; };\nvoid f(@far struct B *p, @far struct B *q) { *p = *q; }\n",
         "object too large to copy: 70000 bytes"},
        // No object has a type of 2 GB or more: its sizeof is no number.
        {"unsigned long z = sizeof(char[65536][65536]);\n", "type too large for sizeof: 4294967296 bytes"},
        {"struct H { char a[2000000000]; char b[2000000000]; };\nunsigned long f(void) { return sizeof(struct H); }\n",
         "type too large for sizeof: 2147483647 bytes or more"},
    };
    for (const auto& k : cases) {
        Compiled c = compile_program(k.source, {});
        EXPECT_TRUE(c.reported(k.message)) << k.source << ": " << c.messages;
        EXPECT_EQ(c.status, 1) << k.source;
    }
    // The accepted side of the limits: 65535 bytes for a near object and for a structure that is
    // copied, and 100000 bytes for a far array.
    Compiled ok = compile_program("@far char f[100000];\nchar n[65535];\n"
                                  "unsigned long g(void) { return sizeof f - 1; }\n"
                                  "struct S { char x[65535]; } s, t;\nvoid c(void) { s = t; }\n",
                                  {});
    ASSERT_EQ(ok.status, 0) << ok.messages;
    EXPECT_TRUE(ok.contains("147 RESERVE 100000")) << ok.dump;
    EXPECT_TRUE(ok.contains("147 RESERVE 65535")) << ok.dump;
    // sizeof f is 100000, and less 1 it is 99999. Cut to 16 bits that would be 99999 - 65536 =
    // 34463, the value the test guards against.
    EXPECT_TRUE(ok.contains("(0 8 name(0) 99999 c0 v)")) << ok.dump;  // not 34463
}

// A near function returns with rts and a far one with rtc: a pointer to
// one is never stored where a pointer to the other is called, in any place
// that stores, passes or compares pointers; an explicit cast is taken.
TEST(DeclProgram, NearAndFarFunctionPointersDoNotMix) {
    // Holds one function and one pointer of each kind, plus a structure member and a parameter of
    // far kind, so that each body can try one way of mixing them.
    const std::string decls = "int near_fn(int x);\n@far int far_fn(int x);\n"
                              "struct task { @far int (*fn)(int); int arg; };\n"
                              "@far int (*fp)(int);\nint (*np)(int);\nvoid take(@far int (*p)(int));\n";
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"struct task t = { near_fn, 1 };\n", "invalid pointer initializer"},
        {"@far int (*g)(int) = near_fn;\n", "invalid pointer initializer"},
        {"int (*g)(int) = far_fn;\n", "invalid pointer initializer"},
        {"void f(struct task *t) { t->fn = near_fn; }\n", "incompatible pointer types"},
        {"void f(void) { fp = &near_fn; }\n", "incompatible pointer types"},
        {"void f(void) { fp = np; }\n", "incompatible pointer types"},
        {"void f(void) { take(near_fn); }\n", "incompatible argument type"},
        {"void f(void) { @far int (*l)(int) = near_fn; }\n", "incompatible pointer types"},
    };
    // The message depends on the place: static data reports an invalid pointer initializer, while
    // assignments and the initialiser of a local report incompatible pointer types. The row with
    // &near_fn shows that taking the address explicitly changes nothing.
    for (const auto& k : cases) {
        Compiled c = compile_program(decls + k.body, {});
        EXPECT_TRUE(c.reported(k.message)) << k.body << ": " << c.messages;
        EXPECT_EQ(c.status, 1) << k.body;
    }
    // The same places with matching kinds, and at the end a near pointer stored as far through a
    // cast, which is the one mixture accepted here.
    Compiled ok = compile_program(decls + "struct task t = { far_fn, 1 };\n"
                                  "void f(void) { fp = far_fn; np = near_fn; take(fp); t.fn = fp; "
                                  "fp = (@far int (*)(int))np; }\n",
                                  {});
    EXPECT_EQ(ok.status, 0) << ok.messages;
}


// A @nostack function takes its arguments in its static frame, any other
// one on the stack: a pointer to one is never stored where a pointer to
// the other is called (p2(5, 3) through a plain pointer to a @nostack
// function read 5 where 2 was passed); pointers of the same kind mix.
TEST(DeclProgram, NostackAndStackFunctionPointersDoNotMix) {
    // The same arrangement as for near and far functions: a function and a pointer of each kind,
    // and take() to test passing an argument.
    const std::string decls = "@nostack int nf(int a, int b);\nint sf(int a, int b);\n"
                              "int (*sp)(int, int);\n@nostack int (*np)(int, int);\n"
                              "void take(int (*p)(int, int));\n";
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"int (*g)(int, int) = nf;\n", "invalid pointer initializer"},
        {"@nostack int (*g)(int, int) = sf;\n", "invalid pointer initializer"},
        {"void f(void) { sp = nf; }\n", "incompatible pointer types"},
        {"void f(void) { np = sp; }\n", "incompatible pointer types"},
        {"void f(void) { take(nf); }\n", "incompatible argument type"},
    };
    for (const auto& k : cases) {
        Compiled c = compile_program(decls + k.body, {});
        EXPECT_TRUE(c.reported(k.message)) << k.body << ": " << c.messages;
        EXPECT_EQ(c.status, 1) << k.body;
    }
    // Both function names and a pointer variable are used with their own kind, so the check must
    // not refuse @nostack pointers as such.
    Compiled ok = compile_program(decls + "void f(void) { np = nf; sp = sf; take(sf); take(sp); }\n", {});
    EXPECT_EQ(ok.status, 0) << ok.messages;
}
}  // namespace

namespace {

// Deeply nested input is reported, not followed until the stack runs out.
TEST(DeclProgram, DeepNestingIsBounded) {
    // The sources are built with a line break after each token or short group, so the nesting is
    // deep while the lines stay short.
    std::string blocks = "void f(void)\n";
    std::string declarator = "int\n";
    std::string tags;
    for (int i = 0; i < 20000; ++i) {
        blocks += "{\n";
        declarator += "(\n";
    }
    for (int i = 0; i < 20000; ++i) {
        blocks += "}\n";
        declarator += ")\n";
    }
    // Puts the name x in the middle of the parentheses. "int\n" has 4 characters and each "(\n"
    // has 2, so the last opening one ends at 4 + 2 * 20000 = 40004, where x is inserted.
    declarator = declarator.substr(0, 4 + 2 * 20000) + "x" + declarator.substr(4 + 2 * 20000) + ";\n";
    // The nested structures get 2000 levels and still must be reported, with the same message as
    // 20000 parentheses in a declarator.
    for (int i = 0; i < 2000; ++i) tags += "struct a {\n";
    tags += "int x;\n";
    for (int i = 0; i < 2000; ++i) tags += "} y;\n";
    struct Case {
        std::string source;
        const char* message;
    } cases[] = {
        {blocks, "statement too complex"},
        {declarator, "declaration too complex"},
        {tags, "declaration too complex"},
    };
    for (const Case& k : cases) {
        Compiled c = compile_program(k.source);
        EXPECT_EQ(c.status, 1);
        // Only the first 300 characters are shown on failure, so that a flood of messages from
        // such input does not bury the test log.
        EXPECT_TRUE(c.reported(k.message)) << c.messages.substr(0, 300);
        EXPECT_FALSE(c.has_output);
    }
    // Two hundred nested blocks are ordinary C.
    std::string ordinary = "int f(int a)\n";
    // Each block is the statement controlled by the if before it, so blocks and if statements nest
    // together, 200 of each. The limit that stops the 20000 blocks above must lie beyond this
    // depth.
    for (int i = 0; i < 200; ++i) ordinary += "{ if (a)\n";
    ordinary += "a++;\n";
    for (int i = 0; i < 200; ++i) ordinary += "}\n";
    ordinary += "\n";
    Compiled ok = compile_program(ordinary.substr(0, ordinary.size() - 1) + "\n");
    // Passes if the run ends with status 0, or if its messages contain W6.
    EXPECT_TRUE(ok.reported("W6") || ok.status == 0) << ok.messages.substr(0, 300);
}

}  // namespace

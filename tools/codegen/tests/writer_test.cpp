// The writer's notation, labels, sections and the small helpers.
#include <gtest/gtest.h>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/branch_forms.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/sections.h"
#include "tools/codegen/tests/test_support.h"

namespace {

using cg_test::Capture;

TEST(Writer, NotationTable) {
    opt = GenOptions{};
    struct Case {
        const char* format;
        std::vector<FmtArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {" ldd 2,s;", {}, "\tldd\t2,s\n"},
        {"\x0b" "d #%i;", {-1}, "\tldd\t#-1\n"},
        {"\x0a" "b;", {}, "\tsex b\n"},  // stem 10 carries its own blank, written as a TAB
        {"%p:;", {"<@main"}, "_main:\n"},
        {"%p:;", {"<'@PORTA"}, "_PORTA:\n"},
        {"%p:;", {"f<@f"}, "f_f:\n"},
        {"%p:;", {">21<x"}, "L21_x:\n"},
        {" dc.w %n-$;", {10}, "\tdc.w\tL21-*\n"},
        {"%n %n %n %n;", {2, 8, 64, 0}, "L2\tL01\tL001\tL0\n"},
        {"%u %x %o %l;", {-1, 255, 8, -70000}, "65535\tff\t10\t-70000\n"},
        {"/ a b;  c;", {}, "; a b\n\t\tc\n"},
        {"\x06" "a b;c%p\x06;", {}, "a b;c%p\n"},
        {"%I%p:12;", {"\x06" "m c.c\x06"}, "\t.dline\t\"m c.c:12\"\n"},
        {"%O%p:0\",L2;", {"\x06" "f\x06"}, "\t.dopt\t\"f:0\",L2\n"},
        {"%S;", {"sym"}, "\t.dstring\t\"~sym\"\n"},
        {"%%%~%z;", {}, "%~%z\n"},
        {"a\x01" "b`c;", {}, "ab"},
    };
    for (const Case& c : cases) {
        Capture cap;
        asm_printf(c.format, std::span<const FmtArg>(c.args));
        EXPECT_EQ(cap.text(), c.expected) << c.format;
    }
}
TEST(Writer, StateCarriesAcrossCalls) {
    opt = GenOptions{};
    Capture cap;
    // A "%" at the end of one format takes its letter from the next one.
    asm_printf(" ldd #%");
    asm_printf("u;", {-2});
    // A "<" at the end of a text still drops the marker that follows.
    asm_printf(" jsr <");
    asm_printf("@f;");
    // A debug directive's quote is closed by the next line end.
    asm_printf("%Q", {});
    asm_printf("t.c%~f:0;");
    EXPECT_EQ(cap.text(), "\tldd\t#65534\n\tjsr\t_f\n\t.dquit\t\"t.c~f:0\"\n");
}

TEST(Writer, HelpersAndExternalsAreDeclaredOnce) {
    opt = GenOptions{};
    Capture cap;
    call_helper("lmul");
    EXPECT_EQ(helper_jump_text("jtab"), " jmp c~jtab;");
    note_helper("lmul");
    note_xref("<x");
    note_xref("<y");
    note_xref("<x");
    cap.take();
    write_helper_xrefs();
    write_xrefs();
    // The most recently added first.
    EXPECT_EQ(cap.take(), "\txref\tc_jtab\n\txref\tc_lmul\n\txref\t_y\n\txref\t_x\n");
    opt.pic = 1;
    call_helper("check");
    EXPECT_EQ(cap.take(), "\tlbsr\tc_check\n");
    EXPECT_EQ(name_length("abc;def"), 3u);
    EXPECT_EQ(name_length("ab?"), 2u);
}

}  // namespace

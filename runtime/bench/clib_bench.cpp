// Cycles of one call of each C library routine, and of the long division
// and remainder helpers, on the simulated HCS12 (and the HCS12X), for the
// arguments its row states: a small assembly program sets the arguments up
// and calls the routine, and the same program without the jsr is the
// baseline; the difference (the jsr, the routine and its rts) is the
// counter "cycles". runtime/README.md's tables quote them.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/e2e/e2e_run.h"

namespace {

// One row of the table, from which BM_Call assembles two programs: setup, call and after, and the
// baseline of setup and after alone. Both run to the final rts of _main, so whatever setup pushes
// has to be dropped by after, not by the call. The registers the call changes are no concern, as
// _main sets its own result afterwards.
struct Call {
    const char* name;   // the benchmark's name: routine and argument
    // Also brings the library into the state to be measured. For malloc/16_reused it allocates 16
    // bytes, then 2 more so that the first block is not the last one, and frees the first; the
    // measured malloc can then reuse it.
    const char* setup;  // code before the call (run in the baseline too)
    const char* call;   // the jsr of the routine: the only line the baseline lacks
    // Usually drops the pushed arguments: two words need "leas 4,s". In the longjmp row the call
    // does not return here but at the setjmp of setup, with D at 1, so tbne jumps to lj_back past
    // the leas, the stack being restored already. The baseline falls through the leas to the same
    // label. That row's difference therefore also holds the second tbne, less the skipped leas.
    const char* after;  // code after the call (run in the baseline too)
    // Empty except for the routines that read: getchar, gets and scanf. The text must complete the
    // read by itself, which is why gets has its newline and scanf a space after 12345 to end the
    // number.
    const char* input = "";  // the serial input of both programs
};

// Data of every program: strings of 10 and 100 characters, their copies,
// buffers and a jmp_buf; and the routines' addresses, so that the program
// and its baseline link the same members (their data, cleared or copied by
// the start-up, is then the same).
const char* const kData =
    "\tswitch\t.data\n"
    "\tdc.w\t_memcpy,_memmove,_memset,_memcmp,_memchr,_strlen,_strcpy,_strncpy,_strcat,_strncat\n"
    "\tdc.w\t_strcmp,_strncmp,_strchr,_strrchr,_strspn,_strcspn,_strpbrk,_strstr,_isalpha,_toupper\n"
    "\tdc.w\t_tolower,_sbreak,_malloc,_free,_calloc,_realloc,_setjmp,_longjmp,_abs,_labs,_div,_ldiv\n"
    "\tdc.w\t_rand,_srand,_max,_min,_strtok,_strcoll,_strxfrm\n"
    "\tdc.w\t_putchar,_puts,_getchar,_gets,_printf,_sprintf,_scanf,_sscanf,_strtol,_strtoul,_atol,_atoi\n"
    "\tdc.w\t_strtod,_atof,___strtodf\n"
    "\tdc.w\tc_ldiv,c_ludv,c_lmod,c_lumd,c_lgdiv,c_lgudv,c_lgmod,c_lgumd\n"
    "\tswitch\t.data\n"
    "s10:\tdc.b\t\"abcdefghij\",0\n"
    "t10:\tdc.b\t\"abcdefghij\",0\n"
    "s100:\tdcb.b\t99,'a'\n\tdc.b\t'b',0\n"
    "t100:\tdcb.b\t99,'a'\n\tdc.b\t'b',0\n"
    "set3:\tdc.b\t\"abc\",0\n"
    "xyz:\tdc.b\t\"xyz\",0\n"
    "hij:\tdc.b\t\"hij\",0\n"
    "e:\tdc.b\t\"e\",0\n"
    "fmt_d:\tdc.b\t\"%d\",0\n"
    "fmt_ld:\tdc.b\t\"%ld\",0\n"
    "fmt_s:\tdc.b\t\"%s\",0\n"
    "fmt_f:\tdc.b\t\"%.6f\",0\n"
    "fmt_e:\tdc.b\t\"%e\",0\n"
    "fmt_lf:\tdc.b\t\"%lf\",0\n"
    "n12345:\tdc.b\t\"12345\",0\n"
    "m12345:\tdc.b\t\"-12345\",0\n"
    "n123456:\tdc.b\t\"123456\",0\n"
    "u32max:\tdc.b\t\"4294967295\",0\n"
    "pi:\tdc.b\t\"3.14159\",0\n"
    "tenth:\tdc.b\t\"0.1\",0\n"
    "dbltie:\tdc.b\t\"9007199254740993\",0\n"
    "subtie:\tdc.b\t\"2.4703282292062328e-324\",0\n"
    "hexpi:\tdc.b\t\"0x1.921f9f01b866ep1\",0\n"
    "hello:\tdc.b\t\"hello\",0\n"
    "\tswitch\t.bss\n"
    "buf1:\tds.b\t300\n"
    "buf2:\tds.b\t300\n"
    "env:\tds.b\t6\n"
    "blk:\tds.b\t2\n"
    "res:\tds.b\t8\n"
    "opd:\tds.b\t4\n";

// Stores a word below the stack pointer and leaves D alone, so it may come before or after FIRST.
// Arguments are pushed last to first, and a value of several words low word first: 1000000 is
// $000f4240, pushed as $4240 and then $000f, which leaves the high word at the lower address.
#define PUSH(v) "\tmovw\t#" v ",2,-s\n"
// The first argument travels in D when it is a word. Rows whose routine returns a structure or a
// double (div, ldiv, strtod, atof) do not use it: they push every argument, and last of all the
// address of res for the result.
#define FIRST(v) "\tldd\t#" v "\n"
// The long divisions: opd (at Y) holds the divisor, or for the c_lg forms
// the dividend; X:D the other operand.
#define LONGS(opd_high, opd_low, x, d)                                                                     \
    "\tmovw\t#" opd_high ",opd\n\tmovw\t#" opd_low ",opd+2\n\tldy\t#opd\n\tldx\t#" x "\n\tldd\t#" d "\n"

// Each row becomes programs of its own, so the heap, strtok's position and the buffers start fresh
// and the order of rows does not matter. A long in X:D has its high word in X: -1000000 is
// $fff0bdc0, so c_ldiv/-1000000_7 gets $fff0 in X, $bdc0 in D, and 0 and 7 in opd. For
// c_lgdiv/1000000_7 the places are swapped, with $000f and $4240 in opd and 7 in X:D. The bytes
// that after drops must equal what setup leaves pushed.
const Call kCalls[] = {
    {"memcpy/16", PUSH("16") PUSH("buf2") FIRST("buf1"), "\tjsr\t_memcpy\n", "\tleas\t4,s\n"},
    {"memcpy/100", PUSH("100") PUSH("buf2") FIRST("buf1"), "\tjsr\t_memcpy\n", "\tleas\t4,s\n"},
    {"memmove/100_overlapping", PUSH("100") PUSH("buf1") FIRST("buf1+1"), "\tjsr\t_memmove\n", "\tleas\t4,s\n"},
    {"memset/100", PUSH("100") PUSH("0") FIRST("buf1"), "\tjsr\t_memset\n", "\tleas\t4,s\n"},
    {"memcmp/100_equal", PUSH("100") PUSH("t100") FIRST("s100"), "\tjsr\t_memcmp\n", "\tleas\t4,s\n"},
    {"memchr/100_absent", PUSH("100") PUSH("'z'") FIRST("s100"), "\tjsr\t_memchr\n", "\tleas\t4,s\n"},
    {"strlen/10", FIRST("s10"), "\tjsr\t_strlen\n", ""},
    {"strlen/100", FIRST("s100"), "\tjsr\t_strlen\n", ""},
    {"strcpy/10", PUSH("s10") FIRST("buf1"), "\tjsr\t_strcpy\n", "\tleas\t2,s\n"},
    {"strncpy/10_n16", PUSH("16") PUSH("s10") FIRST("buf1"), "\tjsr\t_strncpy\n", "\tleas\t4,s\n"},
    {"strcat/10+10", FIRST("buf1") PUSH("s10") "\tjsr\t_strcpy\n\tldd\t#buf1\n", "\tjsr\t_strcat\n",
     "\tleas\t2,s\n"},
    {"strncat/10+10_n5", FIRST("buf1") PUSH("s10") "\tjsr\t_strcpy\n\tleas\t2,s\n" PUSH("5") PUSH("s10") FIRST("buf1"),
     "\tjsr\t_strncat\n", "\tleas\t4,s\n"},
    {"strcmp/10_equal", PUSH("t10") FIRST("s10"), "\tjsr\t_strcmp\n", "\tleas\t2,s\n"},
    {"strncmp/10_equal", PUSH("10") PUSH("t10") FIRST("s10"), "\tjsr\t_strncmp\n", "\tleas\t4,s\n"},
    {"strchr/10_last", PUSH("'j'") FIRST("s10"), "\tjsr\t_strchr\n", "\tleas\t2,s\n"},
    {"strrchr/10", PUSH("'a'") FIRST("s10"), "\tjsr\t_strrchr\n", "\tleas\t2,s\n"},
    {"strspn/10_set3", PUSH("set3") FIRST("s10"), "\tjsr\t_strspn\n", "\tleas\t2,s\n"},
    {"strcspn/10_set3_absent", PUSH("xyz") FIRST("s10"), "\tjsr\t_strcspn\n", "\tleas\t2,s\n"},
    {"strpbrk/10_set3_absent", PUSH("xyz") FIRST("s10"), "\tjsr\t_strpbrk\n", "\tleas\t2,s\n"},
    {"strstr/10_at7", PUSH("hij") FIRST("s10"), "\tjsr\t_strstr\n", "\tleas\t2,s\n"},
    {"strtok/10_split_at_4", FIRST("buf1") PUSH("s10") "\tjsr\t_strcpy\n\tleas\t2,s\n" PUSH("e") FIRST("buf1"),
     "\tjsr\t_strtok\n", "\tleas\t2,s\n"},
    {"strcoll/10_equal", PUSH("t10") FIRST("s10"), "\tjsr\t_strcoll\n", "\tleas\t2,s\n"},
    {"strxfrm/10_n16", PUSH("16") PUSH("s10") FIRST("buf1"), "\tjsr\t_strxfrm\n", "\tleas\t4,s\n"},
    {"isalpha", FIRST("'a'"), "\tjsr\t_isalpha\n", ""},
    {"toupper", FIRST("'a'"), "\tjsr\t_toupper\n", ""},
    {"tolower", FIRST("'A'"), "\tjsr\t_tolower\n", ""},
    {"sbreak/16", FIRST("16"), "\tjsr\t_sbreak\n", ""},
    {"malloc/16_new", FIRST("16"), "\tjsr\t_malloc\n", ""},
    {"malloc/16_reused", FIRST("16") "\tjsr\t_malloc\n\tstd\tblk\n" FIRST("2") "\tjsr\t_malloc\n\tldd\tblk\n"
     "\tjsr\t_free\n" FIRST("16"), "\tjsr\t_malloc\n", ""},
    {"free/16_alone", FIRST("16") "\tjsr\t_malloc\n\tstd\tblk\n" FIRST("2") "\tjsr\t_malloc\n\tldd\tblk\n",
     "\tjsr\t_free\n", ""},
    {"free/16_at_the_break", FIRST("16") "\tjsr\t_malloc\n", "\tjsr\t_free\n", ""},
    {"calloc/8x2", PUSH("2") FIRST("8"), "\tjsr\t_calloc\n", "\tleas\t2,s\n"},
    {"realloc/16_to_32_at_the_break", FIRST("16") "\tjsr\t_malloc\n\tstd\tblk\n" PUSH("32") "\tldd\tblk\n",
     "\tjsr\t_realloc\n", "\tleas\t2,s\n"},
    {"setjmp", FIRST("env"), "\tjsr\t_setjmp\n", ""},
    {"longjmp", FIRST("env") "\tjsr\t_setjmp\n\ttbne\td,lj_back\n" PUSH("1") FIRST("env"), "\tjsr\t_longjmp\n",
     "\tleas\t2,s\nlj_back:\n"},
    {"abs/-5", FIRST("-5"), "\tjsr\t_abs\n", ""},
    {"labs/-5", "\tldx\t#-1\n" FIRST("-5"), "\tjsr\t_labs\n", ""},
    {"div/100_7", PUSH("7") PUSH("100") PUSH("res"), "\tjsr\t_div\n", "\tleas\t6,s\n"},
    {"ldiv/1000000_7", PUSH("7") PUSH("0") PUSH("$4240") PUSH("$000f") PUSH("res"), "\tjsr\t_ldiv\n",
     "\tleas\t10,s\n"},
    {"rand", "", "\tjsr\t_rand\n", ""},
    {"srand", FIRST("1"), "\tjsr\t_srand\n", ""},
    {"max", PUSH("2") FIRST("1"), "\tjsr\t_max\n", "\tleas\t2,s\n"},
    {"min", PUSH("2") FIRST("1"), "\tjsr\t_min\n", "\tleas\t2,s\n"},
    {"putchar/A", FIRST("'A'"), "\tjsr\t_putchar\n", ""},
    {"puts/hello", FIRST("hello"), "\tjsr\t_puts\n", ""},
    {"getchar/a_waiting", "", "\tjsr\t_getchar\n", "", "a"},
    {"gets/hello", FIRST("buf1"), "\tjsr\t_gets\n", "", "hello\n"},
    {"printf/%d_12345", PUSH("12345") FIRST("fmt_d"), "\tjsr\t_printf\n", "\tleas\t2,s\n"},
    {"sprintf/%d_12345", PUSH("12345") PUSH("fmt_d") FIRST("buf1"), "\tjsr\t_sprintf\n", "\tleas\t4,s\n"},
    {"sprintf/%ld_-123456789", PUSH("$32eb") PUSH("$f8a4") PUSH("fmt_ld") FIRST("buf1"), "\tjsr\t_sprintf\n",
     "\tleas\t6,s\n"},
    {"sprintf/%s_hello", PUSH("hello") PUSH("fmt_s") FIRST("buf1"), "\tjsr\t_sprintf\n", "\tleas\t4,s\n"},
    {"sprintf/%.6f_3.14159", PUSH("$866e") PUSH("$f01b") PUSH("$21f9") PUSH("$4009") PUSH("fmt_f") FIRST("buf1"),
     "\tjsr\t_sprintf\n", "\tleas\t10,s\n"},
    {"sprintf/%e_1.5e-10", PUSH("$ce4c") PUSH("$e361") PUSH("$9da7") PUSH("$3de4") PUSH("fmt_e") FIRST("buf1"),
     "\tjsr\t_sprintf\n", "\tleas\t10,s\n"},
    {"scanf/%d_12345", PUSH("res") FIRST("fmt_d"), "\tjsr\t_scanf\n", "\tleas\t2,s\n", "12345 "},
    {"sscanf/%d_12345", PUSH("res") PUSH("fmt_d") FIRST("n12345"), "\tjsr\t_sscanf\n", "\tleas\t4,s\n"},
    {"sscanf/%lf_3.14159", PUSH("res") PUSH("fmt_lf") FIRST("pi"), "\tjsr\t_sscanf\n", "\tleas\t4,s\n"},
    {"strtol/-12345_base10", PUSH("10") PUSH("blk") FIRST("m12345"), "\tjsr\t_strtol\n", "\tleas\t4,s\n"},
    {"strtoul/4294967295_base10", PUSH("10") PUSH("blk") FIRST("u32max"), "\tjsr\t_strtoul\n", "\tleas\t4,s\n"},
    {"atol/123456", FIRST("n123456"), "\tjsr\t_atol\n", ""},
    {"atoi/12345", FIRST("n12345"), "\tjsr\t_atoi\n", ""},
    {"strtod/3.14159", PUSH("blk") PUSH("pi") PUSH("res"), "\tjsr\t_strtod\n", "\tleas\t6,s\n"},
    {"strtod/0.1", PUSH("blk") PUSH("tenth") PUSH("res"), "\tjsr\t_strtod\n", "\tleas\t6,s\n"},
    {"strtod/9007199254740993_a_tie", PUSH("blk") PUSH("dbltie") PUSH("res"), "\tjsr\t_strtod\n",
     "\tleas\t6,s\n"},
    {"strtod/2.4703282292062328e-324_a_subnormal_tie", PUSH("blk") PUSH("subtie") PUSH("res"), "\tjsr\t_strtod\n",
     "\tleas\t6,s\n"},
    {"strtod/0x1.921f9f01b866ep1", PUSH("blk") PUSH("hexpi") PUSH("res"), "\tjsr\t_strtod\n", "\tleas\t6,s\n"},
    {"atof/3.14159", PUSH("pi") PUSH("res"), "\tjsr\t_atof\n", "\tleas\t4,s\n"},
    {"strtod_single/3.14159", PUSH("blk") FIRST("pi"), "\tjsr\t___strtodf\n", "\tleas\t2,s\n"},
    {"c_ludv/1000000_7", LONGS("0", "7", "$000f", "$4240"), "\tjsr\tc_ludv\n", ""},
    {"c_ldiv/1000000_7", LONGS("0", "7", "$000f", "$4240"), "\tjsr\tc_ldiv\n", ""},
    {"c_ldiv/-1000000_7", LONGS("0", "7", "$fff0", "$bdc0"), "\tjsr\tc_ldiv\n", ""},
    {"c_lmod/-1000000_7", LONGS("0", "7", "$fff0", "$bdc0"), "\tjsr\tc_lmod\n", ""},
    {"c_lumd/1000000_7", LONGS("0", "7", "$000f", "$4240"), "\tjsr\tc_lumd\n", ""},
    {"c_ludv/100_7", LONGS("0", "7", "0", "100"), "\tjsr\tc_ludv\n", ""},
    {"c_ludv/0xffffffff_0xffff", LONGS("0", "$ffff", "$ffff", "$ffff"), "\tjsr\tc_ludv\n", ""},
    {"c_ludv/1000000000_12345678", LONGS("$00bc", "$614e", "$3b9a", "$ca00"), "\tjsr\tc_ludv\n", ""},
    {"c_ldiv/-1000000000_12345678", LONGS("$00bc", "$614e", "$c465", "$3600"), "\tjsr\tc_ldiv\n", ""},
    {"c_ludv/0xffffffff_0x10001", LONGS("1", "1", "$ffff", "$ffff"), "\tjsr\tc_ludv\n", ""},
    {"c_ludv/0xffffffff_0x80000001", LONGS("$8000", "1", "$ffff", "$ffff"), "\tjsr\tc_ludv\n", ""},
    {"c_ludv/5_100000", LONGS("1", "$86a0", "0", "5"), "\tjsr\tc_ludv\n", ""},
    {"c_lgdiv/1000000_7", LONGS("$000f", "$4240", "0", "7"), "\tjsr\tc_lgdiv\n", ""},
    {"c_lgumd/1000000000_12345678", LONGS("$3b9a", "$ca00", "$00bc", "$614e"), "\tjsr\tc_lgumd\n", ""},
};

// The program around a call's lines.
std::string program(const std::string& body) {
    // A routine new to kCalls has to be added both to these xref lines, so that the assembler
    // knows the symbol, and to the address table in kData, so that the baseline links it too. The
    // clra and clrb make _main return 0, and the rts needs the stack as it was on entry.
    return "\txdef\t_main\n\txref\t_memcpy,_memmove,_memset,_memcmp,_memchr,_strlen,_strcpy\n"
           "\txref\t_strncpy,_strcat,_strncat,_strcmp,_strncmp,_strchr,_strrchr,_strspn\n"
           "\txref\t_strcspn,_strpbrk,_strstr,_isalpha,_toupper,_tolower,_sbreak,_malloc\n"
           "\txref\t_free,_calloc,_realloc,_setjmp,_longjmp,_abs,_labs,_div,_ldiv,_rand\n"
           "\txref\t_srand,_max,_min,_strtok,_strcoll,_strxfrm,_putchar,_puts,_getchar,_gets\n"
           "\txref\t_printf,_sprintf,_scanf,_sscanf,_strtol,_strtoul,_atol,_atoi,_strtod,_atof\n"
           "\txref\t___strtodf,c_ldiv,c_ludv,c_lmod,c_lumd,c_lgdiv,c_lgudv,c_lgmod,c_lgumd\n"
           "\tswitch\t.text\n_main:\n" +
           body + "\tclra\n\tclrb\n\trts\n" + kData + "\tend\n";
}

// Measures one row on one processor type. The time the benchmark library reports is the host's,
// spent assembling, linking and simulating; the result that matters is the counter set at the end.
void BM_Call(benchmark::State& state, const Call* c) {
    // The type is 2 or 3, the two arguments given in register_calls.
    const int type = int(state.range(0));
    // Keeps the files of the two types apart; all rows of one type share a directory.
    const std::string dir = std::string(VT_BUILD_DIR) + "/clib_bench/" + std::to_string(type);
    // Negative means no measurement, which the check after the loop relies on.
    long cycles = -1;
    std::string error;
    // Runs once, because the registration fixes one iteration. Cycles are simulated, so repeating
    // would not sharpen the figure, and the value is assigned rather than summed.
    for (auto _ : state)
        cycles = e2e::call_cycles(e2e::build_kit(VT_BIN_DIR, VT_BUILD_DIR, VT_SOURCE_DIR), dir,
                                  program(std::string(c->setup) + c->call + c->after),
                                  program(std::string(c->setup) + c->after), type, c->input, &error);
    // Reports the error text as the row's result and leaves before the counter is set, so a failed
    // build or run never appears as a count of -1.
    if (cycles < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["cycles"] = double(cycles);
    // The console shortens large counters, 12345 to 12.345k for instance; the label shows the
    // count in full.
    state.SetLabel(std::to_string(cycles) + " cycles");
}

int register_calls() {
    // Taken by reference because the address of c is kept until the benchmark runs. It must point
    // into kCalls, which lives as long as the program; a copy local to the loop would be gone by
    // then. Each row gives two benchmarks, named like memcpy/16/type:2/iterations:1.
    for (const Call& c : kCalls)
        benchmark::RegisterBenchmark(c.name, BM_Call, &c)
            ->ArgName("type")
            ->Arg(2)
            ->Arg(3)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    // The value has no meaning; it only lets the call stand as an initialiser.
    return 0;
}
// Its initialisation performs the registration before main starts, so the rows are known when the
// benchmark library applies its name filter. It stands after kCalls, which must be ready first.
const int registered = register_calls();

}  // namespace

// Supplies main, so one routine can be measured alone with a filter such as
// --benchmark_filter=strtod.
BENCHMARK_MAIN();

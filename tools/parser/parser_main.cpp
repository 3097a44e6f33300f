/*
 * Drives one run of the parser, from the command line to the exit status. parser_main turns the
 * options into a consistent set of settings, opens the output, prepares include directories and
 * macros, then either writes preprocessed text or parses declarations one after another into the
 * intermediate file. The option table and the driver share one global settings object, so the
 * options that imply others are settled before the source is opened. Once the output is open, the
 * ways out pass through finish_run, which decides whether it is kept.
 */
#include "tools/parser/parser_main.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/interrupt.h"
#include "tools/common/alloc.h"
#include "tools/common/cmdfile.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/directives.h"
#include "tools/parser/ir_writer.h"
#include "tools/parser/logical_lines.h"
#include "tools/parser/macros.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"
#include "tools/parser/translation_unit.h"

namespace {

ParserSettings& o = parser_settings;

// Where one option name begins another, the longer one stands first: bc before b, sa before s, xd
// before x.
const OptionEntry kOptionTable[] = {
    {"ad   macro expansion in #asm blocks", &o.ad},
    {"<an   enable analyser output", &o.an},
    {"<asp  analyser output with stack information", &o.asp},
    {"bc   align constants on even addresses", &o.bc},
    {"b    align all data on even addresses", &o.b},
    {"c99  C99 behaviour", &o.c99},
    {"cc   do not cast constant expressions", &o.cc},
    {"ck   extra type checks", &o.ck},
    {"cp   no constant propagation", &o.cp},
    {"<cq  accepted, no effect", &o.cq},
    {"<cr  remove comments from preprocessed text", &o.cr},
    {"csb  check signed bit-fields", &o.csb},
    {"d*>  define symbol=value", &o.d},
    {"e    preprocess only", &o.e},
    {"+e*  error file name", &o.error_file},
    {"f    single precision floats", &o.f},
    {"ge   editor form of messages", &o.ge},
    {"h*>  include header", &o.h},
    {"i*>  include path", &o.i},
    {"kc   keep pointer space in initialisers", &o.kc},
    {"ku   keep unused static objects", &o.ku},
    {"l    line information", &o.l},
    {"md   make dependencies", &o.md},
    {"m#   model configuration", &o.m},
    {"nb   no bit-field packing", &o.nb},
    {"nc   no const replacement", &o.nc},
    {"ne   no enum optimisation", &o.ne},
    {"np   allow pointer narrowing", &o.np},
    {"ns   no flow analysis of locals", &o.ns},
    {"nw   no argument widening", &o.nw},
    {"o*   output file name", &o.output},
    {"p    prototypes required", &o.p},
    {"rb   reverse bit-field order", &o.rb},
    {"sa   strict ANSI conformance", &o.sa},
    {"s    do not reorder locals", &o.s},
    {"u    plain char is unsigned", &o.u},
    {"w#   enable warnings", &o.w},
    {"xd   debug information for data", &o.xd},
    {"xf   full path names in debug information", &o.xf},
    {"xp   no path in debug information", &o.xp},
    {"xu   no debug information for unused objects", &o.xu},
    {"xx   extended debug information", &o.xx},
    {"x    debug information", &o.x},
};

// The output being written is discarded before this runs.
void on_interrupt(int) { ::_exit(2); }

// Ends the run: removes the output after errors, finishes the error file.
int finish_run(long failure) {
    if (o.md) end_dependency_line();
    // Any nonzero failure discards the output. A close that fails turns a run without errors into
    // a failed one.
    if (!close_output_file(failure != 0)) {
        write_stderr(program_name + ": can't write " +
                     (o.output && !o.md ? *o.output : std::string("standard output")) + "\n");
        failure = 1;
    }
    return finish_error_file(failure);
}

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const OptionEntry> parser_option_table() { return kOptionTable; }

// parser_main changes the settings and never clears them, so a second run in the same process
// needs this call first, or implied options carry over.
void reset_parser() {
    reset_parser_settings();
    reset_diagnostics();
    reset_source_files();
    reset_logical_lines();
    reset_scanner();
    reset_macros();
    reset_directives();
    reset_pragmas();
    reset_translation_unit();
}

int parser_main(std::vector<std::string> args) {
    install_interrupt_handler(on_interrupt);
    end_when_memory_runs_out();
    parse_options(args, "68HC12 C Parser", "file", kOptionTable);
    // Without a source operand the run ends as a success, before any output is opened.
    if (args.empty()) return 0;
    o.source_name = args[0];

    // The variable's name is VT plus the program name in upper case without its first two
    // characters: "cpabc" gives VTABC, and a name of two characters or fewer gives plain VT.
    std::string variable = "VT";
    for (size_t k = 2; k < program_name.size(); ++k)
        variable += char(std::toupper(static_cast<unsigned char>(program_name[k])));
    read_path_variable(o.i, variable.c_str());

    // Must precede the test of o.an, since asp implies it. Analyser output wins over md and e,
    // which are cleared here.
    if (o.asp) o.an = 1;
    if (o.an) {
        o.md = 0;
        o.e = 0;
        o.x = 1;
        o.ns = 1;
        o.xd = 0;
    } else if (o.md) {
        o.e = 1;
    }
    if (!open_output_files(o.source_name)) {
        close_output_file(true);
        finish_error_file(0);
        return 1;
    }
    o.plain_char_unsigned = o.u != 0;
    // Has to come before the test of o.nc below: sa sets nc, which in turn sets cp.
    if (o.sa) {
        o.ne = 1;
        o.nc = 1;
    }
    if (o.ck) {
        o.p = 1;
        o.warning_level = -1;
    } else {
        // Only the low three bits count, so 9 gives level 1; ck sets every bit instead.
        o.warning_level = int(o.w & 7);
    }
    // The order carries the implication along: xd sets x, and x then sets l.
    if (o.xx || o.xd) o.x = 1;
    if (o.x) o.l = 1;
    if (o.xf) o.xp = 0;
    if (o.nc) o.cp = 1;
    if (o.b) o.bc = 0;
    o.compiling = true;

    // The source's own directory joins the include path if a slot is free: "src/a.c" adds "src".
    // For "/a.c" the separator is at 0 and the substring would be empty, so "/" is given
    // explicitly.
    size_t sep = find_last_separator(o.source_name);
    if (sep != std::string::npos && o.i.free_slots > 0)
        o.i.add(OptionValue{sep == 0 ? std::string("/") : o.source_name.substr(0, sep), 1});

    OptionList directory_list = build_directory_list(o.i, 128);
    set_include_directories(directory_list.texts());

    std::vector<std::string> definitions = o.d.texts();
    for (auto it = definitions.rbegin(); it != definitions.rend(); ++it) define_from_option(*it);

    // Passes 1 rather than the error count, so the output is dropped even if no error was counted.
    if (!open_source_file(o.source_name, false)) return finish_run(1);
    // Also when the source's code writes no file record (data alone).
    if (!o.e && o.source_name.find('"') != std::string::npos) refuse_unfit_file_name(o.source_name, o.source_name);
    std::vector<std::string> headers = o.h.texts();
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (!open_source_file(*it, true)) return finish_run(1);

    if (o.e) {
        write_preprocessed();
        report_open_conditional();
    } else {
        begin_intermediate_file();
        while (true) {
            const Token& t = next_token();
            if (t.code == T_END) break;
            if (t.code == T_ASM_TEXT) {
                write_file_level_asm(t);
                continue;
            }
            // The token was read only to detect the end or assembler text; it goes back so that
            // the declaration parser sees its first token.
            unget_token();
            parse_external_declaration();
        }
        if (!o.an) {
            report_open_conditional();
            finish_translation_unit();
        } else {
            end_intermediate_file();
        }
    }
    // The count is taken last, so errors reported while finishing the unit also discard the
    // output.
    return finish_run(error_count());
}

// vbind: links relocatable objects and libraries into a linked absolute file
// as a link command file directs.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/environ.h"
#include "platform/file_check.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/selfpath.h"
#include "tools/common/alloc.h"
#include "tools/common/cmdfile.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"
#include "tools/link/linker.h"
#include "tools/link/model.h"

namespace {

// The output, map and error files being written are discarded before this runs.
void on_interrupt(int) { _exit(2); }

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The kit's own "lib" directory beside the program, or beside its parent directory.
void add_default_library(const std::string& program) {
    size_t last = find_last_separator(program);
    if (last == std::string::npos) return;
    std::string dir = program.substr(0, last + 1) + "lib";
    if (is_directory(dir)) {
        L.lib_dirs.push_back(dir);
        return;
    }
    size_t before = last == 0 ? std::string::npos : find_last_separator(program.substr(0, last));
    if (before == std::string::npos) return;
    dir = program.substr(0, before + 1) + "lib";
    if (is_directory(dir)) L.lib_dirs.push_back(dir);
}

std::time_t link_time() {
    if (auto fixed = get_environment("VT_LINK_TIME")) return std::time_t(std::strtoll(fixed->c_str(), nullptr, 10));
    return std::time(nullptr);
}

}  // namespace

namespace {
int link_program(std::vector<std::string> args);
}

namespace {

// The -e file while it is open.
std::FILE* error_stream = nullptr;

// Everything a previous link in this process left behind.
void reset_link() {
    set_error_file(nullptr);
    L = LinkState();
    reset_symbols();
    reset_segments();
    reset_groups();
    reset_call_graph();
    reset_processor_handlers();
    reset_init_image();
}

// Closes what a link that was abandoned half-way had opened: the error file
// keeps the messages written so far (the output and the map are written whole
// or not at all).
void discard_partial_outputs() {
    set_error_file(nullptr);
    commit_output_file(error_stream);
}

}  // namespace

int linker_main(std::vector<std::string> args) {
    reset_link();
    int status;
    try {
        status = link_program(std::move(args));
    } catch (const LinkAbort& abort) {
        status = abort.status;
    } catch (const std::bad_alloc&) {
        // Sizes taken from the input (reservations, fills) can ask for more than there is.
        write_stderr("no memory\n");
        status = 1;
    }
    if (status != 0) discard_partial_outputs();
    reset_link();
    return status;
}

namespace {

int link_program(std::vector<std::string> args) {
    install_interrupt_handler(on_interrupt);
    (void)vtdebug_set();
    tool_version = "V4.10.8.1";
    tool_build_date = "12 Dec 2026";

    long bs = -1, cd = 0, ck = -1, ge = 0, p = 0, sa = 0, si = 0, sl = 0, u = 0, v = 0;
    std::optional<std::string> e, m, o;
    OptionList libs(128);
    const OptionEntry table[] = {
        {"bs#  bank size", &bs},
        {"<cd  check dcall", &cd},
        {"<ck# checksum type", &ck},
        {"e*   error file name", &e},
        {"ge   eclipse error messages", &ge},
        {"l*>  library path", &libs},
        {"m*   map file name", &m},
        {"o*   output file name", &o},
        {"p    phys addr in map", &p},
        {"sa   sort symbols by address", &sa},
        {"si   suppress .info. segment", &si},
        {"sl   output local symbols", &sl},
        {"u#   display unused symbols", &u},
        {"v    verbose", &v},
    };
    std::string program = args.empty() ? std::string("vbind") : args[0];
    parse_options(args, "Linker", "file", table);
    L.checksum_type = ck == -1 ? 1 : ck;
    L.check_dcall = cd;
    L.editor_messages = ge;
    L.phys_in_map = p;
    L.sort_by_address = sa;
    L.suppress_info = si;
    L.local_symbols = sl;
    L.unused_mask = u;
    L.verbose = v;
    L.current_file = args.empty() ? std::string() : args[0];
    if (args.empty()) {
        link_message(nullptr, "missing command file");
        return 1;
    }
    if (!o) {
        link_message(nullptr, "missing output file");
        return 1;
    }
    L.output_name = *o;
    L.command_file = args[0];
    L.operands.assign(args.begin() + 1, args.end());
    for (const std::string& dir : libs.texts()) L.lib_dirs.push_back(dir);
    OptionList env(128);
    read_path_variable(env, "VTLIB");
    for (const std::string& dir : env.texts()) L.lib_dirs.push_back(dir);
    add_default_library(self_program_path(program));

    // Nothing is opened for writing over a file the link reads, or twice.
    forget_run_files();
    note_input_file(host_path(L.command_file), "link file");
    for (const std::string& operand : L.operands) note_input_file(host_path(operand), "object");
    if (e) note_output_file(host_path(*e), "error file");
    note_output_file(host_path(L.output_name), "output file");
    if (m) note_output_file(host_path(*m), "map file");
    if (u) note_standard_output();
    if (std::string clash = find_file_clash(); !clash.empty()) {
        link_message(nullptr, clash);
        return 1;
    }

    std::FILE* errfile = nullptr;
    if (e) {
        errfile = error_stream = create_output_file(host_path(*e), true);
        if (!errfile) {
            std::string text = "can't open error file " + *e + "\n";
            std::fputs(text.c_str(), stderr);
            return 1;
        }
        set_error_file(errfile);
    }
    L.bank_shift_given = bs != -1;
    L.bank_shift_opt = bs;
    // Shifts beyond an address's width mean "no page" the same way 31 does.
    L.bank_shift = bs == -1 ? 0 : std::clamp(bs, 0L, 31L);
    if (bs == 0) L.no_banking = true;

    std::vector<CommandFileWord> raw;
    std::vector<LinkWord> words;
    bool ok = true;
    int failed_line = 0;
    if (auto err = read_command_file(host_path(L.command_file), raw, &failed_line)) {
        // A failure on a line of the file is reported at that line.
        LinkWord place{{}, failed_line, L.command_file};
        link_message(failed_line ? &place : nullptr, *err);
        ok = false;
    }
    for (auto& w : raw) words.push_back(LinkWord{w.text, w.line, L.command_file});
    ok = ok && parse_link_commands(words);
    ok = ok && run_section_reachability(words);
    L.current_file = L.command_file;
    ok = ok && place_segments();
    ok = ok && resolve_symbols();
    ok = ok && run_pass2();
    ok = ok && relocate_init_images();
    // A message that let the walk go on still fails the link.
    ok = ok && L.messages == 0;
    if (!ok) {
        if (errfile) {
            set_error_file(nullptr);
            // An error file found to be an input took no message: they went to the standard error output.
            const bool diverted = output_file_diverted(error_stream);
            std::string text = commit_output_file(error_stream)
                                   ? "errors reported in " + *e + "\n"
                                   : program_name + ": can't write " + *e + "\n";
            if (!diverted) std::fputs(text.c_str(), stderr);
        }
        return 1;
    }
    if (errfile) {
        // A successful link leaves no error file, also none an earlier run left.
        set_error_file(nullptr);
        discard_output_file(error_stream, true);
    }
    patch_vector_checksum();
    if (L.checksum_seg && !build_checksum_descriptor()) return 1;
    if (L.messages != 0) return 1;
    std::time_t now = link_time();
    char date[32] = {0};
    std::strftime(date, sizeof date, "%e %b %Y %H:%M", std::localtime(&now));
    if (!write_linked_file(date)) return 1;
    if (L.unused_mask) print_unused_symbols(stdout);
    ok = true;
    if (m) {
        L.map_name = *m;
        char text[64] = {0};
        std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", std::localtime(&now));
        ok = write_map_file(text);
    }
    if (ok && !flush_standard_output()) {
        write_stderr(program_name + ": can't write standard output\n");
        ok = false;
    }
    return finish_linked_file(ok) && ok ? 0 : 1;
}

}  // namespace

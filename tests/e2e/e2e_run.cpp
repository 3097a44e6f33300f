/*
 * Builds one source with a kit's programs, run as child processes, and measures the result on the
 * simulator. compile_link_run drives the chain: compile_only makes the object, the linker makes
 * the program and a map that yields the code size, and the simulator's two output files yield text
 * and cycles. scan_programs supplies the settings that programs state in their own comments, and
 * call_cycles subtracts two whole runs. Products and logs have names fixed by the source name or
 * the stage, so builds running at the same time need separate work directories.
 */
#include "tests/e2e/e2e_run.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/spawn.h"

namespace e2e {

using test_support::run;

namespace {

// An empty simulator option means that none is passed. chip_type hands out pointers into this
// table, which therefore has to outlive every caller.
const ChipType kChips[] = {
    {2, "+hcs12", "hcs12.lkf", "", "vrts12pic.lib"},
    {3, "+s12x", "hcs12x.lkf", "-x", "vrts12xpic.lib"},
};

// The folder goes first, so a dot in a folder name is not taken for an extension: "a.b/call.s"
// gives "call".
std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Bytes of the .text and .ftext sections of `module` in a linker map.
long module_code_size(const std::string& map, const std::string& module) {
    std::istringstream in(map);
    std::string line;
    bool inside = false;
    long total = 0;
    std::regex section(R"(length\s+(\d+)\s+section\s+(\.f?text)\b)");
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == ':') {
            // A heading for another module ends the count. The name must match the object path
            // exactly as the linker was given it.
            inside = line == module + ":";
            continue;
        }
        std::smatch m;
        if (inside && std::regex_search(line, m, section)) total += std::stol(m[1]);
    }
    return total;
}

// The argument vector that runs `program`, under `timeout` when the options
// set a limit.
std::vector<std::string> tool(const Kit& kit, const char* program, const BuildOptions& options) {
    std::vector<std::string> argv;
    // The limit holds for each program separately, not for the whole chain; five seconds after it
    // a program that is still running is killed.
    if (options.time_limit > 0) argv = {"/usr/bin/timeout", "-k", "5", std::to_string(options.time_limit)};
    argv.push_back(kit.bin + "/" + program);
    return argv;
}

}  // namespace

// A single quote cannot be escaped inside single quotes, so it closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int shell(const std::string& command) {
    int raw = std::system(command.c_str());
    // -1 stands for a shell that was ended by a signal or could not be started; exit statuses are
    // 0 to 255.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<Program> scan_programs(const std::string& folder) {
    std::vector<Program> programs;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".c") continue;
        Program p;
        p.name = entry.path().stem().string();
        std::string text = read_file(entry.path().string());
        std::smatch m;
        static const std::regex targets(R"(/\*\s*targets:([ 0-9]+)\*/)"), status(R"(/\*\s*status:\s*(\d+)\s*\*/)");
        if (std::regex_search(text, m, targets)) {
            p.types.clear();
            std::istringstream in(m[1].str());
            for (int t; in >> t;) p.types.push_back(t);
        }
        if (std::regex_search(text, m, status)) p.status = std::stoi(m[1]);
        static const std::regex options(R"(/\*\s*options:([^*]*)\*/)");
        if (std::regex_search(text, m, options)) {
            // Options are split at white space, so a single option cannot contain a space.
            std::istringstream in(m[1].str());
            for (std::string o; in >> o;) p.options.push_back(o);
        }
        std::filesystem::path input = entry.path();
        input.replace_extension(".input");
        if (std::filesystem::exists(input)) p.input = input.string();
        programs.push_back(p);
    }
    // Directory order is unspecified; sorting keeps lists and reports the same from run to run.
    std::sort(programs.begin(), programs.end(), [](const Program& a, const Program& b) { return a.name < b.name; });
    return programs;
}

Kit build_kit(const std::string& bin_dir, const std::string& build_dir, const std::string& source_dir) {
    return {bin_dir, build_dir + "/lib", source_dir + "/runtime/include"};
}

const ChipType* chip_type(int number) {
    for (const ChipType& c : kChips)
        if (c.number == number) return &c;
    return nullptr;
}

int compile_only(const Kit& kit, const std::string& source, const std::string& work_dir, const BuildOptions& options,
                 std::string* log) {
    const ChipType* chip = chip_type(options.type);
    // Nothing is run for an unknown type, and the -1 makes compile_link_run stop before it uses
    // the chip's row.
    if (!chip) {
        if (log) *log = "no such processor type";
        return -1;
    }
    std::vector<std::string> argv = tool(kit, "vtm12", options);
    argv.push_back(chip->macro);
    if (!options.optimise) argv.push_back("-no");
    argv.insert(argv.end(), {"-i" + kit.include, "-co" + work_dir, "-t" + work_dir});
    for (const std::string& p : options.parser_options) argv.push_back("-p" + p);
    argv.insert(argv.end(), options.driver_options.begin(), options.driver_options.end());
    argv.push_back(source);
    std::string log_file = work_dir + "/compile.log";
    int rc = run(argv, log_file, log_file);
    if (log) *log = read_file(log_file);
    return rc;
}

RunResult compile_link_run(const Kit& kit, const std::string& source, const std::string& work_dir,
                           const BuildOptions& options) {
    RunResult r;
    std::string name = base_name(source), object = work_dir + "/" + name + ".o";
    std::string program = work_dir + "/" + name + ".h12", map = work_dir + "/" + name + ".map";
    int rc = compile_only(kit, source, work_dir, options, &r.log);
    // A zero status without an object is a compile failure too, since the linker would have no
    // input.
    if (rc != 0 || !std::filesystem::is_regular_file(object)) {
        r.failed_stage = "compile";
        r.log = "vtm12 status " + std::to_string(rc) + "\n" + r.log;
        return r;
    }
    const ChipType* chip = chip_type(options.type);
    std::string link_log = work_dir + "/link.log";
    std::vector<std::string> argv = tool(kit, "vbind", options);
    const std::string link_file = options.link_file.empty() ? kit.lib + "/" + chip->link_file : options.link_file;
    argv.insert(argv.end(), {"-o", program, "-m", map, link_file, object});
    for (const std::string& o : options.driver_options)
        if (o.rfind("-gcr", 0) == 0) {
            // The library follows the object and is added once, however many options begin with
            // "-gcr".
            argv.push_back(kit.lib + "/" + chip->pic_library);
            break;
        }
    rc = run(argv, link_log, link_log);
    if (rc != 0) {
        r.failed_stage = "link";
        r.log = "vbind status " + std::to_string(rc) + "\n" + read_file(link_log);
        return r;
    }
    r.code_size = module_code_size(read_file(map), object);
    std::string out = work_dir + "/run.out", err = work_dir + "/run.err";
    argv = tool(kit, "vsim", options);
    argv.insert(argv.end(), {"-n", "-c" + std::to_string(options.cycle_limit)});
    if (*chip->sim_option) argv.push_back(chip->sim_option);
    argv.push_back(program);
    // A nonzero status is not a failed stage: the caller compares it with the one it expects.
    r.status = run(argv, out, err, "", {}, options.input);
    r.out = read_file(out);
    std::string messages = read_file(err);
    std::smatch m;
    static const std::regex cycles(R"(cycles: (\d+))");
    if (std::regex_search(messages, m, cycles)) r.cycles = std::stol(m[1]);
    // The cycle count is cut out, leaving only the simulator's other messages in the log.
    r.log = std::regex_replace(messages, cycles, "");
    return r;
}

// The cost of start-up and exit is in both runs and cancels out: 1250 cycles with the call and
// 1200 without give 50.
long call_cycles(const Kit& kit, const std::string& dir, const std::string& with, const std::string& without,
                 int type, const std::string& input, std::string* error) {
    std::filesystem::create_directories(dir);
    BuildOptions options;
    options.type = type;
    if (!input.empty()) {
        options.input = dir + "/call.in";
        std::ofstream(options.input, std::ios::binary) << input;
    }
    long cycles[2] = {-1, -1};
    const std::string* texts[2] = {&with, &without};
    for (int i = 0; i < 2; ++i) {
        // Both texts use the same file name in turn, so the two builds differ only in their
        // contents.
        std::string source = dir + "/call.s";
        std::ofstream(source) << *texts[i];
        RunResult r = compile_link_run(kit, source, dir, options);
        if (!r.failed_stage.empty() || r.status != 0) {
            *error = r.failed_stage + " " + r.log;
            return -1;
        }
        cycles[i] = r.cycles;
    }
    return cycles[0] - cycles[1];
}

}  // namespace e2e

// Helpers of the generator's tests: scratch directories, running vgm12 and
// vam12 as processes, and capturing the writer's output in this process.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/spawn.h"
#include "tools/codegen/asm_writer.h"
#include "tools/codegen/tests/ir_builder.h"

namespace cg_test {

using test_support::read_file;

// A fresh directory per test, removed afterwards.
class ScratchDir : public test_support::ScratchDir {
public:
    ScratchDir() : test_support::ScratchDir("vgm12-test") {}
};

struct RunResult {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

inline RunResult run_program(const ScratchDir& dir, const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {std::string(VT_BIN_DIR) + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r;
    r.status = test_support::run(argv, ".stdout", ".stderr", dir.path().string());
    r.out = dir.read(".stdout");
    r.err = dir.read(".stderr");
    std::filesystem::remove(dir.path() / ".stdout");
    std::filesystem::remove(dir.path() / ".stderr");
    return r;
}

// Generates t.s from the intermediate file given in builder notation.
struct Generated {
    int status = -1;
    std::string text;  // the assembly text (t.s)
    std::string err;
};

inline Generated generate(const ScratchDir& dir, const std::string& ir_text, std::vector<std::string> options = {}) {
    dir.write("t.ic", ir::build(ir_text));
    std::filesystem::remove(dir.path() / "t.s");
    options.push_back("-o");
    options.push_back("t.s");
    options.push_back("t.ic");
    RunResult r = run_program(dir, "vgm12", options);
    return {r.status, dir.exists("t.s") ? dir.read("t.s") : std::string(), r.err + r.out};
}

// Assembles `text` with vam12 (with the processor options `extra`); returns
// its status and messages.
inline RunResult assemble(const ScratchDir& dir, const std::string& text, std::vector<std::string> extra = {}) {
    dir.write("a.s", text);
    extra.insert(extra.end(), {"-o", "a.o", "a.s"});
    return run_program(dir, "vam12", extra);
}

// The assembler's processor option for the generator's "-t" option in `options`.
inline std::vector<std::string> assembler_processor(const std::vector<std::string>& options) {
    for (const std::string& o : options) {
        if (o == "-t3") return {"-nx"};
        if (o == "-t4") return {"-nxe"};
    }
    return {};
}

// Captures what the writer writes in this process.
class Capture {
public:
    Capture() {
        file_ = std::tmpfile();
        reset_asm_writer();
        set_asm_output(file_);
    }
    ~Capture() {
        asm_putc(-1);
        set_asm_output(stdout);
        std::fclose(file_);
    }
    std::string text() {
        asm_putc(-1);
        std::fflush(file_);
        std::string out;
        std::rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        return out;
    }
    // The text written since the last call.
    std::string take() {
        std::string all = text();
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }

private:
    std::FILE* file_;
    size_t seen_ = 0;
};

// Lines of a text that contain `needle`.
inline int count_lines_with(const std::string& text, const std::string& needle) {
    int n = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

// Compiles `source` with vtm12 for the HCS12 or the HCS12X (optimiser on or
// off), links it with the run-time library and runs it on vsim; returns the
// program's status, or -1001 / -1002 for a failed compile / link, with the
// messages in `log`.
inline int compile_link_run(const ScratchDir& dir, const std::string& source, bool optimise, bool s12x,
                            std::string* log) {
    dir.write("p.c", source);
    std::vector<std::string> c = {s12x ? "+s12x" : "+hcs12", "-i" + std::string(VT_SOURCE_DIR) + "/runtime/include"};
    if (!optimise) c.push_back("-no");
    c.push_back("p.c");
    RunResult compiled = run_program(dir, "vtm12", c);
    *log = compiled.err + compiled.out;
    if (compiled.status != 0 || !dir.exists("p.o")) return -1001;
    RunResult linked = run_program(
        dir, "vbind", {"-o", "p.h12", std::string(VT_BUILD_DIR) + (s12x ? "/lib/hcs12x.lkf" : "/lib/hcs12.lkf"), "p.o"});
    *log += linked.err + linked.out;
    if (linked.status != 0) return -1002;
    std::vector<std::string> sim = {"-n", "-c2000000"};
    if (s12x) sim.push_back("-x");
    sim.push_back("p.h12");
    RunResult ran = run_program(dir, "vsim", sim);
    *log += ran.err + ran.out;
    return ran.status;
}

}  // namespace cg_test

// Helpers of the parser tests: scratch directories, running vpm12 as a
// process (also compiling a source and reading back the intermediate file),
// and running the scanner in this process over a source text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/spawn.h"
#include "tools/common/options.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/parser_main.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"
#include "tools/parser/testing/ir_reader.h"

namespace parser_test {

using test_support::read_file;
using test_support::write_file;

// A fresh directory per test, removed afterwards.
class ScratchDir : public test_support::ScratchDir {
public:
    ScratchDir() : test_support::ScratchDir("vpm12-test") {}
};

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// Runs vpm12 in `dir` with `args` (and `env`, a prefix of NAME=value words).
inline RunResult run_vpm12(const ScratchDir& dir, const std::vector<std::string>& args,
                           const std::string& env = "") {
    std::vector<std::string> argv = {std::string(VT_BIN_DIR) + "/vpm12"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> changes;
    std::istringstream variables(env);
    for (std::string word; variables >> word;) changes.push_back(word);
    RunResult r;
    r.status = test_support::run(argv, ".stdout", ".stderr", dir.path().string(), changes);
    r.out = dir.read(".stdout");
    r.err = dir.read(".stderr");
    std::filesystem::remove(dir.path() / ".stdout");
    std::filesystem::remove(dir.path() / ".stderr");
    return r;
}

// What compiling one source gives: vpm12's status and messages, and the
// intermediate file as the strict reader reads and dumps it.
struct DumpOutput {
    int status = -1;
    std::string messages;
    std::string dump;
    bool read_ok = false;
    bool has(const std::string& text) const { return dump.find(text) != std::string::npos; }
};

// Compiles `source` as t.c with `options` into t.i in a scratch directory.
inline DumpOutput compile_and_dump(const std::string& source, const std::vector<std::string>& options = {}) {
    ScratchDir dir;
    dir.write("t.c", source);
    std::vector<std::string> args = {"-o", "t.i"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("t.c");
    RunResult r = run_vpm12(dir, args);
    DumpOutput o;
    o.status = r.status;
    o.messages = r.out + r.err;
    if (dir.exists("t.i")) {
        std::string bytes = dir.read("t.i");
        o.read_ok = read_intermediate(bytes).ok;
        o.dump = dump_intermediate(bytes);
    }
    return o;
}

// The names of the labels a dump defines ("140 LABEL Ln"), in order.
inline std::vector<std::string> defined_labels(const std::string& dump) {
    std::vector<std::string> labels;
    for (size_t at = dump.find("140 LABEL L"); at != std::string::npos; at = dump.find("140 LABEL L", at + 1))
        labels.push_back(dump.substr(at + 10, dump.find(' ', at + 10) - at - 10));
    return labels;
}

// How many times `part` occurs in `text`, overlapping occurrences included.
inline size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs the scanner in this process over `text` (file "t.c" in a scratch
// directory); messages are collected from an error file.
class InProcess {
public:
    explicit InProcess(const std::string& text, void (*configure)(ParserSettings&) = nullptr) {
        reset_parser();
        program_name = "vpm12";
        if (configure) configure(parser_settings);
        parser_settings.source_name = "t.c";
        dir_.write("t.c", text);
        std::filesystem::current_path(dir_.path());
        open_error_file((dir_.path() / "errors").string());
        open_source_file("t.c", false);
    }
    ~InProcess() {
        reset_parser();
        std::filesystem::current_path("/");
    }
    // Every message written so far.
    std::string messages() {
        std::fflush(message_stream());
        return dir_.read("errors");
    }
    // Reads every token up to the end.
    std::vector<Token> tokens() {
        std::vector<Token> out;
        while (true) {
            const Token& t = next_token();
            if (t.code == T_END) break;
            out.push_back(t);
        }
        return out;
    }
    const ScratchDir& dir() const { return dir_; }

private:
    ScratchDir dir_;
};

}  // namespace parser_test

/*
 * Gives each test its own scratch directory, fills it with objects, libraries and command files,
 * runs vbind there and reads the results into a LinkRun. Inputs have to be written before link()
 * or run(), since both start the linker at once. link() only writes the command file and builds
 * the argument list; run() does the rest, so tests needing other arguments can call it directly.
 */
#include "tools/link/tests/link_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/spawn.h"
#include "tools/asm/object_reader.h"
#include "tools/asm/testing/object_builder.h"

namespace fs = std::filesystem;

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const ObjectSection* LinkRun::section(std::string_view name, int nth) const {
    // nth drops only on a name match, because && stops at a mismatch. With nth = 1 the first match
    // takes it to 0 and the second is returned.
    for (const ObjectSection& s : linked.sections)
        if (s.name == name && nth-- == 0) return &s;
    return nullptr;
}

long LinkRun::symbol(std::string_view name) const {
    for (const SymbolRecord& s : linked.symbols)
        if (s.name == name) return long(s.value);
    return -1;
}

void LinkTest::SetUp() {
    std::string templ = (fs::temp_directory_path() / "vtlinkXXXXXX").string();
    // mkdtemp replaces the X's inside templ itself, so dir_ is set only afterwards and stays empty
    // on failure.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
}

void LinkTest::TearDown() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void LinkTest::object(const std::string& name, std::string_view description) {
    write_test_file(path(name), make_object_bytes(description));
}

void LinkTest::library(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members,
                       bool load_all) {
    write_test_file(path(name), library_bytes(make_library(members, load_all)));
}

void LinkTest::text(const std::string& name, const std::string& contents) {
    std::ofstream(path(name), std::ios::binary) << contents;
}

LinkRun LinkTest::link(const std::string& commands, const std::vector<std::string>& options,
                       const std::vector<std::string>& operands, bool with_map) {
    text("link.lkf", commands);
    std::vector<std::string> args = {"-o", "out.h12"};
    if (with_map) {
        args.push_back("-m");
        args.push_back("out.map");
    }
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("link.lkf");
    args.insert(args.end(), operands.begin(), operands.end());
    return run(args);
}

LinkRun LinkTest::run(const std::vector<std::string>& args) {
    std::error_code ec;
    // Outputs of an earlier run in the same test must go first, or a failed link would appear to
    // have produced them. The error code keeps a missing file from throwing.
    fs::remove(path("out.h12"), ec);
    fs::remove(path("out.map"), ec);
    std::vector<std::string> argv = {std::string(VT_BIN_DIR) + "/vbind"};
    argv.insert(argv.end(), args.begin(), args.end());
    LinkRun r;
    r.status = test_support::run(argv, "stdout.txt", "stderr.txt", dir_, {"TZ=UTC", "VT_LINK_TIME=1700000000", "VTLIB="});
    r.messages = slurp(path("stderr.txt"));
    r.out = slurp(path("stdout.txt"));
    if (fs::exists(path("out.map"))) r.map = slurp(path("out.map"));
    std::vector<uint8_t> bytes;
    if (fs::exists(path("out.h12")) && read_file_bytes(path("out.h12"), bytes)) {
        // have_output stays false when out.h12 exists but does not parse.
        r.have_output = bool(read_object_file(bytes, r.linked));
    }
    return r;
}

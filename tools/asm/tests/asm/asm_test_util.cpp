/*
 * Runs the assembler as a child process on sources written to a scratch directory, then hands
 * tests its status, captured output and files. run_vam12 does the work and assemble wraps it for a
 * single source. The AsmResult methods and inspect resolve file names against that directory, so
 * they work only while a copy of the result is alive.
 */
#include "tools/asm/tests/asm/asm_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "tests/support/spawn.h"
#include "tools/asm/object_reader.h"

namespace {

// A file that cannot be opened reads as an empty string, so only exists() tells a missing file
// from an empty one.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

bool AsmResult::exists(const std::string& name) const {
    return access((dir + "/" + name).c_str(), F_OK) == 0;
}

std::string AsmResult::read(const std::string& name) const { return slurp(dir + "/" + name); }

ObjectFile AsmResult::object(const std::string& name) const {
    ObjectFile file;
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, since ASSERT needs a void function; after a failure the caller
    // still gets the object, perhaps incomplete.
    EXPECT_TRUE(read_file_bytes(dir + "/" + name, bytes)) << name;
    ObjectReadResult r = read_object_file(bytes, file);
    EXPECT_TRUE(bool(r)) << r.detail;
    return file;
}

AsmResult run_vam12(const SourceFiles& files, const std::string& args, const std::string& env) {
    AsmResult result;
    char tmpl[] = "/tmp/vtasm_test_XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) return result;
    result.dir = made;
    // The pointer is null, but a shared_ptr built with a deleter still runs it when the last copy
    // goes. The lambda holds its own copy of the path.
    result.cleanup = std::shared_ptr<void>(nullptr, [dir = result.dir](void*) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    for (const auto& [name, text] : files) {
        const std::filesystem::path path = result.dir + "/" + name;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::string> argv = {std::string(VT_BIN_DIR) + "/vam12"};
    std::istringstream words(args);
    for (std::string word; words >> word;) argv.push_back(word);
    std::vector<std::string> changes = {"VTLIB", std::string("VTASM_FIXED_DATE=") + kFixedDate};
    std::istringstream variables(env);
    for (std::string word; variables >> word;) changes.push_back(word);
    result.status = test_support::run(argv, "stdout.txt", "stderr.txt", result.dir, changes);
    result.out = result.read("stdout.txt");
    result.err = result.read("stderr.txt");
    return result;
}

AsmResult assemble(const std::string& source, const std::string& options) {
    return run_vam12({{"t.s", source}}, options + " t.s");
}

// The pointer refers into `file`, so the ObjectFile must outlive it; keep object() in a variable
// first.
const ObjectSection* section_named(const ObjectFile& file, const std::string& name) {
    for (const ObjectSection& s : file.sections)
        if (s.name == name) return &s;
    return nullptr;
}

std::vector<uint8_t> section_bytes(const ObjectFile& file, const std::string& name) {
    const ObjectSection* s = section_named(file, name);
    return s ? s->data : std::vector<uint8_t>{};
}

const SymbolRecord* symbol_named(const ObjectFile& file, const std::string& name) {
    for (const SymbolRecord& s : file.symbols)
        if (s.name == name) return &s;
    return nullptr;
}

std::string inspect(const AsmResult& run, const std::string& name) {
    test_support::run({std::string(VT_BIN_DIR) + "/vinsp", "-h", "-d", "-r", "-s", "-x", name}, "vinsp.txt",
                      "vinsp.txt", run.dir);
    return run.read("vinsp.txt");
}

// Words are split at whitespace and cut to their low byte: "a7 20" gives two bytes, "1234" only
// 0x34. A word that does not start as a hex number makes stoul throw.
std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(uint8_t(std::stoul(word, nullptr, 16)));
    return out;
}

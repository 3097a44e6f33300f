#include "tools/asm/tests/asm/asm_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "tools/asm/object_reader.h"

namespace {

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
    result.cleanup = std::shared_ptr<void>(nullptr, [dir = result.dir](void*) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    for (const auto& [name, text] : files) {
        std::string path = result.dir + "/" + name;
        size_t slash = path.rfind('/');
        std::system(("mkdir -p '" + path.substr(0, slash) + "'").c_str());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string command = "cd '" + result.dir + "' && env -u VTLIB VTASM_FIXED_DATE='" + kFixedDate +
"' " + env + " " + VT_BIN_DIR + "/vam12 " + args + " >stdout.txt 2>stderr.txt";
    int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = result.read("stdout.txt");
    result.err = result.read("stderr.txt");
    return result;
}

AsmResult assemble(const std::string& source, const std::string& options) {
    return run_vam12({{"t.s", source}}, options + " t.s");
}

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
    std::string command = "cd '" + run.dir + "' && " + VT_BIN_DIR + "/vinsp -h -d -r -s -x " + name + " >vinsp.txt 2>&1";
    std::system(command.c_str());
    return run.read("vinsp.txt");
}

std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(uint8_t(std::stoul(word, nullptr, 16)));
    return out;
}

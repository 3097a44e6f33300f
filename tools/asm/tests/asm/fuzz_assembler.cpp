// Fuzz target: arbitrary source text through the whole assembler, in process.
// Nothing may crash or hang. Input: one byte choosing processor and options,
// then the source. Each run writes the source, object, listing and error
// file into one scratch directory of the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "tools/asm/assembler.h"

namespace {

std::string scratch;

void remove_scratch() {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
}

// Made on first use, removed when the process ends.
const std::string& scratch_directory() {
    if (scratch.empty()) {
        char templ[] = "/tmp/vam12fuzzXXXXXX";
        if (!mkdtemp(templ)) std::abort();
        scratch = templ;
        std::atexit(remove_scratch);
    }
    return scratch;
}

bool write_file(const std::string& path, const uint8_t* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool ok = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    // Repeat counts and loops in the input could ask for any amount of work.
    asm_statement_limit = 2000;
    asm_reserve_limit = 4096;
    const std::string& dir = scratch_directory();
    const std::string source = dir + "/f.s";
    if (!write_file(source, data + 1, size - 1)) return 0;
    static const char* processors[] = {"", "s12", "sp", "x"};
    uint8_t choice = data[0];
    std::vector<std::string> args = {"vam12", "+e" + dir + "/f.err", "-o", dir + "/f.o"};
    if (processors[choice & 3][0]) args.push_back(std::string("-n") + processors[choice & 3]);
    if (choice & 0x04) args.push_back("-b");
    if (choice & 0x08) args.push_back("+l" + dir + "/f.ls");
    if (choice & 0x10) args.push_back("-xx");
    else if (choice & 0x20) args.push_back("-x");
    if (choice & 0x40) args.push_back("-c");
    if (choice & 0x80) args.push_back("-a");
    args.push_back(source);
    assembler_main(args);
    return 0;
}

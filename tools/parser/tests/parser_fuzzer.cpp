// Fuzzes the whole C parser, as vpm12 runs it: preprocessing with #include,
// declarations, statements, the optional passes and the intermediate-file
// writer. The input holds up to four files separated by zero bytes: the
// source "f.c" and the headers "a.h", "b.h" and "inc/c.h"; the bytes of a
// fifth part select options. Every file the parser opens lies in a scratch
// directory, which also holds the C library headers and the end-to-end
// programs' "check.h" under "lib" (searched with -i).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/options.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/parser_main.h"
#include "tools/parser/source_files.h"

namespace {

namespace fs = std::filesystem;

std::string scratch;  // the scratch directory, with a trailing "/"

const char* const kFileNames[] = {"f.c", "a.h", "b.h", "inc/c.h"};

// Options selected by the bits of the option part, in bit order.
const char* const kOptionBits[] = {"-c99", "-sa", "-x", "-e", "-u", "-f", "-ns", "-nc",
                                   "-b", "-an", "-nw", "-rb", "-ck", "-p", "-ne", "-xx"};

std::FILE* null_stream() {
    static std::FILE* stream = std::fopen("/dev/null", "w");
    return stream;
}

// Only paths inside the scratch directory open: no name relative to the
// current directory, no absolute name elsewhere, no ".." step out of it.
bool inside_scratch(const std::string& path) {
    if (path.compare(0, scratch.size(), scratch) != 0) return false;
    size_t start = scratch.size();
    for (size_t i = start; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
        if (path.compare(start, i - start, "..") == 0 && i - start == 2) return false;
        start = i + 1;
    }
    return true;
}

void write_file(const std::string& path, std::string_view text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void remove_scratch() {
    std::error_code ec;
    if (!scratch.empty()) fs::remove_all(scratch, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/vpm12-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    scratch = std::string(pattern) + "/";
    std::atexit(remove_scratch);
    std::error_code ec;
    fs::create_directories(scratch + "inc", ec);
    fs::create_directories(scratch + "lib", ec);
    for (const std::string& dir : {std::string(VT_SOURCE_DIR) + "/runtime/include",
                                  std::string(VT_SOURCE_DIR) + "/tests/e2e/programs"}) {
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.path().extension() == ".h")
                fs::copy_file(entry.path(), scratch + "lib/" + entry.path().filename().string(),
                              fs::copy_options::overwrite_existing, ec);
    }
    ::unsetenv("VTM12");
    set_open_filter(inside_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t end = input.find('\0', start);
        if (end == std::string_view::npos || parts.size() == 4) {
            parts.push_back(input.substr(start));
            break;
        }
        parts.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i < 4; ++i) {
        std::string path = scratch + kFileNames[i];
        if (i < parts.size() && i < 4)
            write_file(path, parts[i]);
        else
            std::remove(path.c_str());
    }
    unsigned bits = 0;
    if (parts.size() == 5)
        for (size_t i = 0; i < parts[4].size(); ++i) bits |= unsigned(uint8_t(parts[4][i])) << (8 * (i & 1));

    std::vector<std::string> args = {"vpm12", "-i", scratch + "lib", "-o", scratch + "out.i"};
    for (size_t b = 0; b < std::size(kOptionBits); ++b)
        if (bits & (1u << b)) args.push_back(kOptionBits[b]);
    args.push_back(scratch + "f.c");

    reset_parser();
    redirect_messages(null_stream());
    parser_main(args);
    reset_parser();
    return 0;
}

// Prints an intermediate file one record per line through the strict
// reader; status 1 when the framing is broken or the file cannot be read.
// The file is opened as the tools open their inputs: a device, FIFO or
// directory is refused by its kind, never read without end or waited on.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_check.h"
#include "tools/parser/testing/ir_reader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vtirdump file\n");
        return 1;
    }
    std::string refused;
    std::FILE* in = open_input_file(argv[1], refused);
    if (in == nullptr) {
        if (refused.empty())
            std::fprintf(stderr, "vtirdump: cannot open %s: %s\n", argv[1], std::strerror(errno));
        else
            std::fprintf(stderr, "vtirdump: %s\n", not_a_file_text(argv[1], refused).c_str());
        return 1;
    }
    std::string bytes;
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.append(block, got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        std::fprintf(stderr, "vtirdump: cannot read %s\n", argv[1]);
        return 1;
    }
    IrReadResult result = read_intermediate(bytes);
    for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
    if (!result.ok) {
        std::printf("error at %zu: %s\n", result.error_offset, result.error.c_str());
        return 1;
    }
    return 0;
}

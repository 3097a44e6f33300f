// Prints an intermediate file one record per line through the strict
// reader; status 1 when the framing is broken or the file cannot be read.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/parser/testing/ir_reader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vtirdump file\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vtirdump: cannot open %s\n", argv[1]);
        return 1;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    IrReadResult result = read_intermediate(bytes.str());
    for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
    if (!result.ok) {
        std::printf("error at %zu: %s\n", result.error_offset, result.error.c_str());
        return 1;
    }
    return 0;
}

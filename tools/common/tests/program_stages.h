// The toolchain's programs as its tests run them, and the files of one small
// program at every stage. Header only: test programs include it directly.
#pragma once

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace test_support {

// Splits "vpm12 -o OUT a.c" at its blanks into a vector: the program with its
// full path, and OUT replaced by `out`.
inline std::vector<std::string> kit_command(const std::string& text, const std::string& out = "") {
    std::vector<std::string> argv;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        if (word == "OUT") word = out;
        argv.push_back(argv.empty() ? std::string(VT_BIN_DIR) + "/" + word : word);
        at = end + 1;
    }
    return argv;
}

// The sources a.c and a.lkf, and the commands that make from them the
// intermediate file a.i, generated text a.gs, optimised text a.os, object
// a.o and linked file a.h12.
inline bool write_stage_sources(const ScratchDir& dir) {
    return dir.write("a.c", "int f(int x) { return x + 1; }\n") && dir.write("a.lkf", "+seg .text -b0x4000\na.o\n");
}
inline const char* const kStageCommands[] = {"vpm12 -o a.i a.c", "vgm12 -o a.gs a.i", "vom12 -o a.os a.gs",
                                             "vam12 -o a.o a.os", "vbind -o a.h12 a.lkf"};

}  // namespace test_support

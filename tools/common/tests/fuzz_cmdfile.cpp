// Feeds arbitrary bytes to the command-file reader through a temporary file.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tools/common/cmdfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/vtfuzz_cmdfile_" + std::to_string(::getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<CommandFileWord> words;
    auto error = read_command_file(path, words);
    if (!error && words.empty()) __builtin_trap();  // success always delivers words
    return 0;
}

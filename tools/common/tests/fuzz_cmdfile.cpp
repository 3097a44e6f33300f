// Feeds arbitrary bytes to the command-file reader through a temporary file.
#include <cstdio>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tools/common/cmdfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = test_support::process_scratch_directory("vt-cmdfile-fuzz") + "/input";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<CommandFileWord> words;
    auto error = read_command_file(path, words);
    if (!error && words.empty()) __builtin_trap();  // success always delivers words
    return 0;
}

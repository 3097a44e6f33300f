// Fuzzes the code generator on whole intermediate files: its own reader of
// the records and trees, and the generation of every function it reads.
// Any input ends in a translated unit, an error line or a panic; a panic
// leaves the generator's thread, so the next input starts afresh.
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/generator_main.h"

namespace {

[[noreturn]] void leave_generator(int) { pthread_exit(nullptr); }

// A fresh directory for one input, removed after it.
std::string make_work_dir() {
    char pattern[] = "/tmp/vgm12-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = make_work_dir();
    const std::string input = dir + "/in.ic", output = dir + "/out.s";
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    set_exit_hook(leave_generator);
    // A statement whose evaluation orders explode ends sooner than in the
    // program, so that the sanitizers' slower runs stay within the time limit.
    set_generation_work_base(200000);
    // The size picks one of the option sets, so each seed runs under all.
    static const std::vector<std::vector<std::string>> kOptionSets = {
        {}, {"-no", "-t3"}, {"-t3", "-dl1", "-cr1"}};
    std::vector<std::string> args = {"vgm12"};
    for (const std::string& o : kOptionSets[size % kOptionSets.size()]) args.push_back(o);
    args.insert(args.end(), {"+e" + dir + "/errors", "-o", output, input});
    // Inputs of a few kilobytes nest a few thousand levels at most.
    run_generator(args, 64u << 20);
    std::filesystem::remove_all(dir);
    return 0;
}

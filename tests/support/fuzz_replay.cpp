// The seed corpus of a fuzz target replayed by an ordinary build: each
// file of the directories named (and below them), and each file named, in
// name order, through the target's LLVMFuzzerTestOneInput, as the fuzzer's
// first pass over its corpus does. A target stops the program where what
// it holds fails, so the test fails with the seed's name as its last line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> seeds;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!fs::is_directory(argv[i], ec)) {
            seeds.emplace_back(argv[i]);
            continue;
        }
        for (fs::recursive_directory_iterator it(argv[i], ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec))
                seeds.push_back(it->path());
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", argv[i], ec.message().c_str());
            return 1;
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "usage: %s corpus-dir-or-file...: no seed to replay\n", argv[0]);
        return 1;
    }
    std::sort(seeds.begin(), seeds.end());
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const fs::path& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        if (!in.is_open()) {
            std::fprintf(stderr, "%s: cannot be read\n", seed.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s\n", seed.c_str());
        std::fflush(stdout);
        // As the fuzzer hands an input over: a buffer of its own, never null.
        std::vector<uint8_t> input(bytes.empty() ? 1 : bytes.size());
        std::copy(bytes.begin(), bytes.end(), input.begin());
        LLVMFuzzerTestOneInput(input.data(), bytes.size());
    }
    std::printf("%zu seeds replayed\n", seeds.size());
    return 0;
}

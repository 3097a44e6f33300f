// Fuzz target: arbitrary source text through the whole assembler, in process.
// Nothing may crash or hang. Input: one byte choosing processor and options,
// then the source. Each run writes the source, object, listing and error
// file into one scratch directory of the process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tools/asm/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    // Repeat counts and loops in the input could ask for any amount of work.
    asm_statement_limit = 2000;
    asm_reserve_limit = 4096;
    const std::string& dir = test_support::process_scratch_directory("vam12fuzz");
    const std::string source = dir + "/f.s";
    if (!test_support::write_file(source, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)))
        return 0;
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

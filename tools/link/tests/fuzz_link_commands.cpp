// Fuzz target: an arbitrary link command file through the whole linker, in
// process, with real objects and a library to name. Nothing may crash, hang or
// leak state into the next link. Input: one byte choosing options, then the
// command file. Its inputs - a.o, b.o, crts12.o, vrts12.lib and the command
// file inc.lkf - are found in a library directory, and a.o and b.o are also the
// operands that "@1", "@2" and "@*" read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tools/link/linker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    const std::string& dir = test_support::process_scratch_directory("vbindcmdfuzz");
    static const bool copied = [&] {
        for (const char* name : {"a.o", "b.o", "crts12.o", "vrts12.lib", "inc.lkf"}) {
            std::error_code ec;
            std::filesystem::copy_file(std::string(FUZZ_INPUTS) + "/" + name, dir + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) return false;
        }
        return true;
    }();
    if (!copied) __builtin_trap();
    const std::string lkf = dir + "/link.lkf";
    std::string_view commands(reinterpret_cast<const char*>(data) + 1, size - 1);
    // "+seg" options go through the option parser, which ends the program on
    // -help and -vers as the linker must: such files are left out.
    if (commands.find("-help") != std::string_view::npos || commands.find("-vers") != std::string_view::npos)
        return 0;
    if (!test_support::write_file(lkf, commands)) return 0;
    std::vector<std::string> args = {"vbind", "-l", dir, "-e", dir + "/link.err", "-o", dir + "/out.h12",
                                     "-m", dir + "/out.map"};
    const uint8_t choice = data[0];
    if (choice & 0x01) args.push_back("-u0xff");
    if (choice & 0x02) args.push_back("-sl");
    if (choice & 0x04) args.push_back("-p");
    if (choice & 0x08) args.push_back("-sa");
    if (choice & 0x10) args.push_back("-bs0");
    if (choice & 0x20) args.push_back("-si");
    if (choice & 0x40) args.push_back("-ge");
    args.push_back(lkf);
    args.push_back("a.o");
    args.push_back("b.o");
    (void)linker_main(args);
    return 0;
}

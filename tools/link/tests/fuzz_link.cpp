// Fuzz target: an arbitrary object or library file through the whole linker,
// in process. Nothing may crash, hang or leak state into the next link.
// Input: one byte choosing the command file, then the bytes of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tools/link/linker.h"

namespace {

// Command files that take the input through the different phases: default
// placement, fixed and paged segments with an initialisation image and a
// checksum, section reachability with a root, and library rescans.
const char* const kCommands[] = {
    "in.o\n",
    "+seg .text -b0x4000 -n text\n+seg .data -b0x1000 -m0x100 -n data\n+seg .bss -a data\nin.o\n",
    ("+seg .text -b0x4000 -m0x4000 -ck -n text\n+seg .const -a text\n+seg .data -b0x1000 -id\n"
     "+seg .ftext -b0x38000 -o0x8000 -w0x4000 -x\n+def __memory=@.bss\nin.o\n"),
    "+seg .text -b0x4000 -k\n+seg .data -b0x2000\n+def _main=0x4000\nin.o in.o\n",
    "+seg .text -b0x4000\n+seg .data -b0x1000\n+pri in.o +pub +new in.o\n",
    "+seg .text -b0xc000 -e0x10000\n+spc .data=.bss\n+dep _main:_f\nin.o\n",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    const std::string& dir = test_support::process_scratch_directory("vbindfuzz");
    const size_t choice = data[0] % std::size(kCommands);
    const std::string lkf = dir + "/link.lkf", in = dir + "/in.o";
    if (!test_support::write_file(in, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)))
        return 0;
    // The command file names the input by its full path: the process does not
    // run in the scratch directory.
    std::string commands = kCommands[choice];
    for (size_t at = commands.find("in.o"); at != std::string::npos; at = commands.find("in.o", at + in.size()))
        commands.replace(at, 4, in);
    if (!test_support::write_file(lkf, commands)) return 0;
    std::vector<std::string> args = {"vbind", "-e", dir + "/link.err", "-o", dir + "/out.h12",
                                     "-m", dir + "/out.map"};
    if (data[0] & 0x40) args.push_back("-u0xff");
    if (data[0] & 0x80) args.push_back("-sl");
    args.push_back(lkf);
    (void)linker_main(args);
    return 0;
}

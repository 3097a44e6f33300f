// vam12: the macro assembler of the toolchain.
#include <string>
#include <vector>

#include "platform/batch_heap.h"
#include "tools/asm/assembler.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // The statement, symbol and sizing tables take about sixteen bytes for
    // each byte of source.
    prepare_batch_heap(16 * input_bytes({args.begin() + 1, args.end()}));
    return assembler_main(std::move(args));
}

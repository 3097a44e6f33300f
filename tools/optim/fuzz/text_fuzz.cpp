// libFuzzer target: arbitrary bytes as the assembly text vom12 reads, through
// the zero-page pass, the block reader, the line parser, the label tables,
// the rules and the writer. The first byte chooses -c; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/optim/optimizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    OptimizerOptions options;
    options.keep_comments = data[0] & 1;
    std::string error;
    optimize_text(std::string(reinterpret_cast<const char*>(data + 1), size - 1), options, &error);
    return 0;
}

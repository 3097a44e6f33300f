// Fuzz target: arbitrary statements through the encoder (via the test host);
// nothing may crash or hang. Input: one byte choosing the processor, then
// statements separated by newlines ("label: mnemonic operands").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/asm/tests/isa/test_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    static const char* names[] = {"", "s12", "sp", "x", "xe"};
    TestHost host(names[data[0] % 5]);
    host.optimise = (data[0] & 0x80) == 0;
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 1; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (c != 0) {
            cur += c;
        }
        if (lines.size() > 64) break;
    }
    lines.push_back(cur);
    // "ds" takes a number from the input: keep it out of the fuzzed lines.
    for (std::string& l : lines)
        if (l.find("ds") != std::string::npos) l.clear();
    host.assemble(lines);
    return 0;
}

// Any line given to the one-line assembler is refused with one of its
// numbered messages, evaluated as an expression, or assembled to one
// instruction of 1 to 8 bytes that the disassembler reads back as one
// instruction of the same length; the text is never read past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "debugger/kernel/kernel.h"
#include "debugger/kernel/testing/fake_target_layer.h"
#include "debugger/kernel/testing/headless_services.h"
#include "debugger/target/disassembler.h"
#include "debugger/target/line_assembler.h"

namespace {

struct Kernel {
    Kernel()
    {
        set_target_services(&bridge);
        SetKernelServices({&target, &frame, &views, &extensions});
        ResetKernel();
    }
    FakeTargetLayer target;
    HeadlessFrame frame;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Kernel kernel;
    if (size < 2 || size > 300)
        return 0;
    // The first two bytes place the instruction (in or out of the page window).
    const uint32_t address = static_cast<uint32_t>(data[0]) << 8 | data[1];
    const uint32_t paged = (data[0] & 0xC0) == 0x80 ? 0x300000u | address : address;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    AssembledInstruction a = AssembleText(paged, text);
    kernel.frame.output.clear();
    kernel.frame.errorBoxes.clear();
    if (a.error != 0) {
        if (a.error != 13 && a.error != 17 && (a.error < 23 || a.error > 28))
            std::abort();
        if (!a.bytes.empty())
            std::abort();
        return 0;
    }
    if (a.expression)
        return 0;
    if (a.bytes.empty() || a.bytes.size() > 8)
        std::abort();
    kernel.target.memory.clear();
    for (size_t i = 0; i < a.bytes.size(); ++i)
        kernel.target.memory[address + static_cast<uint32_t>(i)] = a.bytes[i];
    std::string again;
    if (DisassembleInstruction(address, DISASM_TEXT, again) != static_cast<int>(a.bytes.size()))
        std::abort();
    return 0;
}

// Random and mutated program files through `load` against the fake target:
// linked and object files, S-records, Intel hex and raw images. No crash,
// no hang, no sanitizer report; a file that loads is then searched the way
// the run engine and the windows search it, and `zero` runs over it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/kernel.h"
#include "debugger/kernel/listing.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/testing/fake_target_layer.h"
#include "debugger/kernel/testing/headless_services.h"
#include "tests/support/scratch_dir.h"

namespace {

// What the views and the run engine ask of a loaded program.
void search(uint32_t seed)
{
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        FindNodeAtAddress(n->address);
        FindLineNodeAtAddress(n->address + 1);
        IsSourceBoundary(n->address);
        FindSiblingNode(n, DK_LINE);
        FindEntryNodeOfFunction(n);
        if (seed-- == 0)
            break;
    }
    for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next) {
        GetLineMatch(f, f->firstLine);
        FindFunctionByName("main", &f->name);
    }
    VariableRecord tag;
    FindTagType(TAG_STRUCT, "s", tag);
    if (DebuggerSymbol* s = FirstDebuggerSymbol())
        ListInstructionRange(s->value & 0xFFFFFF, (s->value & 0xFFFFFF) + 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        if (::chdir(test_support::process_scratch_directory("vt-load-fuzz").c_str()) != 0)
            std::abort();
        return true;
    }();
    (void)ready;
    if (size > 65536)
        return 0;
    if (!test_support::write_file("input.bin", std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    FakeTargetLayer target;
    target.put(0xFFFE, {0xC0, 0x00});
    HeadlessFrame frame;
    frame.plainNamesOnly = true;
    HeadlessViews views;
    HeadlessExtensions extensions;
    KernelTargetServices bridge;
    set_target_services(&bridge);
    SetKernelServices({&target, &frame, &views, &extensions});
    ResetKernel();
    // The entry point: the default symbols, a name, or the reset vector.
    static const char* const commands[] = {"load input.bin", "load /S /O:main input.bin", "load /O:reset input.bin"};
    RunCommandLine(commands[size % 3], 1);
    search(static_cast<uint32_t>(size));
    RunCommandLine("zero /r", 1);
    ResetKernel();
    SetKernelServices({});
    set_target_services(nullptr);
    return 0;
}

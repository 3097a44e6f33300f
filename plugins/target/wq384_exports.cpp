// The five exports of the WQ384 plug-in. No exception leaves them: a
// failure inside is reported in a box and the export gives its safe answer.
#include <exception>
#include <new>

#include "plugins/target/flash_program.h"
#include "plugins/target/hard_breaks.h"
#include "plugins/target/host_binding.h"
#include "plugins/target/plugin_state.h"
#include "plugins/target/target_plugin.h"

namespace {

// Each name ends in a NUL, and the literal's own NUL adds the empty name that ends the list.
const char kDeviceNames[] = "A256\0DP256\0S12wq384\0";

// Runs work and gives its result, or failure after any exception. bad_alloc is caught first
// because it is also a std::exception.
template <class F, class R>
R Guarded(F work, R failure)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        wq384::Box("Out of memory", "WQ384 TARGET DLL");
    } catch (const std::exception& e) {
        wq384::Box(e.what(), "WQ384 TARGET DLL");
    } catch (...) {
        wq384::Box("Unexpected failure", "WQ384 TARGET DLL");
    }
    return failure;
}

}  // namespace

extern "C" {

const char* TargetNames(void) { return kDeviceNames; }

// Answers 1 even when InitPlugin threw; the host learns of that only from the box.
intptr_t TargetInit(void* host_module, void* instance, void* parent_window, intptr_t value)
{
    Guarded(
        [&] {
            wq384::InitPlugin(host_module, instance, parent_window, value);
            return 0;
        },
        0);
    return 1;
}

void TargetClose(void)
{
    Guarded(
        [] {
            wq384::ReleasePodLibrary();
            return 0;
        },
        0);
}

int32_t TargetHardBreaks(int32_t allocated, uint32_t register_base)
{
    // On failure the caller gets back the allocation state it passed in, as if nothing had
    // changed.
    return Guarded([&] { return wq384::RunHardBreaks(allocated, register_base); }, allocated);
}

int32_t TargetFlashProgram(uint32_t register_base, uint32_t ram_start)
{
    // 0 is also the answer after a dialog left without programming.
    return Guarded([&] { return wq384::RunFlashProgram(register_base, ram_start); }, 0);
}

}  // extern "C"

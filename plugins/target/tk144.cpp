// The plug-in of the TK144 group: it names its devices and keeps its
// initialisation arguments (nothing reads them).
#include "plugins/target/target_plugin.h"

namespace {

const char kDeviceNames[] = "TK144\0TK144A\0DT128\0";

struct InitArguments {
    void* host_module = nullptr;
    void* instance = nullptr;
    void* parent_window = nullptr;
    intptr_t value = 0;
} kept;

}  // namespace

extern "C" {

const char* TargetNames(void) { return kDeviceNames; }

intptr_t TargetInit(void* host_module, void* instance, void* parent_window, intptr_t value)
{
    kept = {host_module, instance, parent_window, value};
    return reinterpret_cast<intptr_t>(instance);
}

void TargetClose(void) {}

}  // extern "C"

// The WQ384 plug-in's module state and its calls on the host: each host
// entry point is tested before it is called, and one the host did not give
// has a stand-in (the stop flag is then the plug-in's own, the cursor calls
// and the message pump do nothing, the pod's speed code is unknown and its
// cable not of the fast kind).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wq384 {

struct PluginState {
    void* host_module = nullptr;
    void* instance = nullptr;
    void* parent_window = nullptr;
    intptr_t value = 0;                        // kept, not read
    std::string settings_file = "KIVDEBUG.INI";
    uint32_t register_base = 0;
    uint32_t ram_start = 0;
};

PluginState& State();

// TargetInit's work: keeps the arguments, binds the host's three groups and
// the pod library, reporting each failure in a box.
void InitPlugin(void* host_module, void* instance, void* parent_window, intptr_t value);

// The host's settings file, [section] key; "" when missing.
std::string ReadSetting(const char* section, const char* key);
void WriteSetting(const char* section, const char* key, const std::string& value);

// A message box of the plug-in.
void Box(const std::string& text, const std::string& caption);

// The host's directory as GetKivDir gives it; without that entry point,
// the running program's own directory.
std::string HostDirectory();

void HostCursorWait();
void HostCursorStd();
void HostCheckForStop();
int32_t HostGetStopFlag();
void HostSetStopFlag(int32_t value);
void HostNotifyBkptChanged();
// The pod's speed code; none when the host cannot tell it.
std::optional<int32_t> HostCommSpeed();
bool HostFastCable();

// False, after the box "MISSING PODLIB DLL", when the pod library's entry
// points the plug-in calls are not all bound.
bool PodReady();

// Whole seconds on the kit's clock.
int64_t NowSeconds();

}  // namespace wq384

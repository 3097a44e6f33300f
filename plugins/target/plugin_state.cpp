#include "plugins/target/plugin_state.h"

#include <atomic>
#include <filesystem>
#include <string_view>

#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/selfpath.h"
#include "plugins/target/dialog_model.h"
#include "plugins/target/host_binding.h"

namespace wq384 {

namespace {

const char kInitCaption[] = "WQ384 TARGET DLL";
std::atomic<int32_t> own_stop_flag{0};

}  // namespace

PluginState& State()
{
    static PluginState state;
    return state;
}

void InitPlugin(void* host_module, void* instance, void* parent_window, intptr_t value)
{
    PluginState& s = State();
    s.host_module = host_module;
    s.instance = instance;
    s.parent_window = parent_window;
    s.value = value;
    // A failed group is only reported; the later steps still run, and what was bound before the
    // first missing name stays in use.
    if (!BindHostKernel(host_module))
        Box("MISSING KERNEL FUNCTIONS", kInitCaption);
    if (!BindHostInternal(host_module))
        Box("MISSING INTERNAL FUNCTIONS", kInitCaption);
    if (!BindHostExtra(host_module))
        Box("MISSING QD37 FUNCTIONS", kInitCaption);
    // Without GetINIFileName the settings are the debugger's own file.
    const char* name = Host().GetINIFileName ? Host().GetINIFileName() : nullptr;
    s.settings_file = name && *name ? name : "KIVDEBUG.INI";
    // Comes after the kernel group, because HostDirectory asks GetKivDir when that is bound.
    if (!BindPodLibrary(HostDirectory()))
        Box("MISSING PODLIB DLL", kInitCaption);
}

std::string ReadSetting(const char* section, const char* key)
{
    return get_profile_string(section, key, "", State().settings_file);
}

void WriteSetting(const char* section, const char* key, const std::string& value)
{
    write_profile_string(section, std::string_view(key), std::string_view(value), State().settings_file);
}

void Box(const std::string& text, const std::string& caption) { Ui().MessageBox(text, caption); }

std::string HostDirectory()
{
    if (Host().GetKivDir) {
        const char* dir = Host().GetKivDir();
        return dir ? dir : "";
    }
    // parent_path drops the last slash, so it is put back: /opt/kit/host gives /opt/kit/.
    const std::filesystem::path program = self_program_path("");
    return program.has_parent_path() ? program.parent_path().string() + "/" : std::string();
}

void HostCursorWait()
{
    if (Host().CursorWait)
        Host().CursorWait();
}

void HostCursorStd()
{
    if (Host().CursorStd)
        Host().CursorStd();
}

void HostCheckForStop()
{
    if (Host().CheckForStop)
        Host().CheckForStop();
}

int32_t HostGetStopFlag() { return Host().GetStopFlag ? Host().GetStopFlag() : own_stop_flag.load(); }

void HostSetStopFlag(int32_t value)
{
    if (Host().SetStopFlag)
        Host().SetStopFlag(value);
    else
        own_stop_flag = value;
}

void HostNotifyBkptChanged()
{
    if (Host().NotifyBkptChanged)
        Host().NotifyBkptChanged();
}

std::optional<int32_t> HostCommSpeed()
{
    if (Host().GetCommSpeed)
        return Host().GetCommSpeed();
    // Keeps a host that cannot tell apart from a speed code of 0.
    return std::nullopt;
}

bool HostFastCable() { return Host().IsFastCable && Host().IsFastCable() != 0; }

bool PodReady()
{
    if (Pod().complete())
        return true;
    Box("MISSING PODLIB DLL", kInitCaption);
    return false;
}

// The division drops the fraction: 1999999 microseconds give 1.
int64_t NowSeconds() { return clock_now().now_micros() / 1000000; }

}  // namespace wq384

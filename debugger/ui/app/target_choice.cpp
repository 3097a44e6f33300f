#include "debugger/ui/app/target_choice.h"

#include <dlfcn.h>

#include <string>

#include "debugger/ext/extension_loader.h"
#include "debugger/target/plugin_dialogs.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_layer.h"
#include "debugger/target/target_options.h"
#include "platform/dynlib.h"
#include "plugins/target/target_plugin.h"

namespace {

class ChosenPlugin : public TargetPluginDialogs {
public:
    bool ServesChip(std::string_view model) override
    {
        if (!tried_)
            load();
        if (!usable_)
            return false;
        for (const char* name = names_(); name != nullptr && *name != '\0'; name += std::char_traits<char>::length(name) + 1)
            if (PluginDeviceNamesModel(name, model))
                return true;
        return false;
    }
    bool ProgramFlash(uint32_t registerBase, uint32_t ramStart) override
    {
        return usable_ && flash_(registerBase, ramStart) != 0;
    }
    bool HardBreaks(bool user, uint32_t registerBase) override
    {
        return usable_ ? breaks_(user ? 1 : 0, registerBase) != 0 : user;
    }
    void close()
    {
        if (usable_)
            close_();
        if (library_ != nullptr)
            free_library(library_);
        if (program_ != nullptr)
            ::dlclose(program_);
        *this = ChosenPlugin{};
    }

private:
    template <class F>
    F* entry(const char* name)
    {
        return reinterpret_cast<F*>(library_symbol(library_, name));
    }
    void load()
    {
        tried_ = true;
        std::string file = Host().ReadSetting("TARGET", "PLUGIN", "");
        if (file.empty())
            return;
        if (file.find('/') == std::string::npos)
            file = ExtensionProgramDir() + file;
        std::string error;
        library_ = load_library(file, &error);
        if (library_ == nullptr) {
            Host().ShowWarningBox("Target plug-in " + file + " not loaded: " + error);
            return;
        }
        names_ = entry<decltype(TargetNames)>("TargetNames");
        init_ = entry<decltype(TargetInit)>("TargetInit");
        close_ = entry<decltype(TargetClose)>("TargetClose");
        flash_ = entry<decltype(TargetFlashProgram)>("TargetFlashProgram");
        breaks_ = entry<decltype(TargetHardBreaks)>("TargetHardBreaks");
        if (!names_ || !init_ || !close_ || !flash_ || !breaks_) {
            Host().ShowWarningBox("Target plug-in " + file +
                                  " lacks TargetNames, TargetInit, TargetClose, TargetFlashProgram or TargetHardBreaks");
            return;
        }
        // The plug-in binds kivdebug's exported API through this handle.
        program_ = ::dlopen(nullptr, RTLD_NOW);
        init_(program_, library_, nullptr, 0);
        usable_ = true;
    }

    bool tried_ = false, usable_ = false;
    LibraryHandle library_ = nullptr;
    void* program_ = nullptr;
    decltype(TargetNames)* names_ = nullptr;
    decltype(TargetInit)* init_ = nullptr;
    decltype(TargetClose)* close_ = nullptr;
    decltype(TargetFlashProgram)* flash_ = nullptr;
    decltype(TargetHardBreaks)* breaks_ = nullptr;
};

ChosenPlugin chosen;

// The Target menu's items that a plug-in serves.
constexpr uint32_t PROGRAM_THE_FLASH = 20050, HARDWARE_BREAKPOINTS = 20052;

}  // namespace

// The target layer over the pod library: the simulated pod unless a real
// one is configured.
std::unique_ptr<TargetLayer> MakeTargetLayer()
{
    SetTargetPluginDialogs(&chosen);
    return std::make_unique<PodTargetLayer>();
}

bool RunPluginTargetMenuCommand(uint32_t id)
{
    if ((id != PROGRAM_THE_FLASH && id != HARDWARE_BREAKPOINTS) || ServingTargetPlugin() == nullptr)
        return false;
    TargetMenuCommand(static_cast<int>(id));
    return true;
}

void CloseTargetPlugin()
{
    SetTargetPluginDialogs(nullptr);
    chosen.close();
}

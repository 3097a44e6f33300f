/*
 * Holds one installed plug-in and decides, each time it is asked, whether that plug-in covers the
 * chip model set in the options; a separate helper compares device names with model names.
 */
#include "debugger/target/plugin_dialogs.h"

#include <cctype>

#include "debugger/target/chip_models.h"
#include "debugger/target/target_options.h"

namespace {

// Not deleted here, so the installer must keep the object alive while it is installed.
TargetPluginDialogs* installed = nullptr;

bool same_letters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

void SetTargetPluginDialogs(TargetPluginDialogs* plugin) { installed = plugin; }

TargetPluginDialogs* ServingTargetPlugin()
{
    if (installed == nullptr)
        return nullptr;
    const ChipModelRow* row = FindChipModel(Options().chipModel);
    return row != nullptr && installed->ServesChip(row->name) ? installed : nullptr;
}

bool PluginDeviceNamesModel(std::string_view device, std::string_view model)
{
    // An empty device would match any model as a suffix, and a longer one would make the size
    // subtraction below wrap.
    if (device.empty() || device.size() > model.size())
        return false;
    return same_letters(device, model) || same_letters(device, model.substr(model.size() - device.size()));
}

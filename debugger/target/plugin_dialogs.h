// A target plug-in the debugger has loaded (the frame chooses and loads it):
// for the chip models it names, the Target menu's flash programming and
// hardware-breakpoint items run the plug-in's own dialogs instead of the
// layer's. Nothing here throws.
#pragma once

#include <cstdint>
#include <string_view>

class TargetPluginDialogs {
public:
    virtual ~TargetPluginDialogs() = default;
    // The plug-in names this chip model (its device list).
    virtual bool ServesChip(std::string_view model) = 0;
    // The plug-in's flash programmer; true after a programming or an erase.
    virtual bool ProgramFlash(uint32_t registerBase, uint32_t ramStart) = 0;
    // The plug-in's breakpoint module dialog, given the module's owner
    // (true: the user); the owner as the dialog left it.
    virtual bool HardBreaks(bool user, uint32_t registerBase) = 0;
};

// Installs the loaded plug-in (null: none).
void SetTargetPluginDialogs(TargetPluginDialogs* plugin);
// The plug-in when it serves the current chip model, else null.
TargetPluginDialogs* ServingTargetPlugin();

// A plug-in's device name names a chip model when the two are equal but
// for case, or the model's name ends in it ("S12wq384" names "9S12WQ384").
bool PluginDeviceNamesModel(std::string_view device, std::string_view model);

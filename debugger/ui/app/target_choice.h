// The target layer kivdebug runs against, chosen in one place, and the
// target plug-in the settings choose.
#pragma once

#include <cstdint>
#include <memory>

#include "debugger/kernel/services.h"

// The target layer; the target plug-in is installed with it (loaded when the
// Target menu first asks for it).
std::unique_ptr<TargetLayer> MakeTargetLayer();

// The target plug-in of [TARGET] PLUGIN: a shared library ("libwq384.so"),
// a bare name in kivdebug's directory or a path. At its first use it is
// loaded, initialised with kivdebug's module (the plug-in binds the
// exported API by name) and asked which devices it serves; for those the
// Target menu's "Program the Flash" and "Hardware Breakpoints" are its
// dialogs. A plug-in that cannot be loaded, or that lacks an entry point,
// is reported once in a box and not used.
//
// The Target menu's item when the plug-in runs it (true), as the frame's
// menu calls it; false: the frame's own handling.
bool RunPluginTargetMenuCommand(uint32_t id);
// Closes the plug-in (TargetClose) and lets its library go.
void CloseTargetPlugin();

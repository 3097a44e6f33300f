// The target layer kivdebug runs against, chosen in one place.
#pragma once

#include <memory>

#include "debugger/kernel/services.h"

std::unique_ptr<TargetLayer> MakeTargetLayer();

#include "debugger/ui/app/target_choice.h"

#include "debugger/ui/app/standin_target.h"

// The simulated chip until the target layer over the pod library exists.
std::unique_ptr<TargetLayer> MakeTargetLayer() { return std::make_unique<StandInTarget>(); }

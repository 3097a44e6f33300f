#include "debugger/ui/app/target_choice.h"

#include "debugger/target/target_layer.h"

// The target layer over the pod library: the simulated pod unless a real
// one is configured.
std::unique_ptr<TargetLayer> MakeTargetLayer() { return std::make_unique<PodTargetLayer>(); }

#include <string>

#include "debugger/kernel/dispatch.h"
#include "debugger/ui/model/output_routing.h"

void RunLine(const std::string& line) { RunCommandLine(line.c_str(), 1); }
void ResetFrameOutput() { ResetOutputRouting(); }
std::string GeneralCaptureText() { return CaptureAreaStart(CaptureKind::General); }

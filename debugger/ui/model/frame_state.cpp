/*
 * Keeps the single frame state and the version texts in file-local objects and hands out
 * references to them, so every caller shares the same data. The texts stay empty until
 * BuildVersionTexts has run.
 */
#include "debugger/ui/model/frame_state.h"

namespace {
FrameState frame;
VersionTexts versions;

// The fixed texts of this build.
constexpr const char* KERNEL_VERSION = "Version 1.0";
constexpr const char* PROCESSOR_VERSION = "V1.0";
constexpr const char* TARGET_VERSION = "V1.0";
constexpr const char* BUILD_DATE = __DATE__;
constexpr const char* COPYRIGHT = "Copyright (C) VARNEL Software";
}  // namespace

FrameState& TheFrame() { return frame; }
// Assigns in place, so references already taken from TheFrame() stay valid; the version texts are
// not touched.
void ResetFrameState() { frame = FrameState{}; }

const VersionTexts& Versions() { return versions; }

void BuildVersionTexts()
{
    // An 8-byte pointer gives "64".
    const std::string bits = std::to_string(sizeof(void*) * 8);
    versions.kernelVersion = KERNEL_VERSION;
    versions.kernel = std::string("Kernel: ") + KERNEL_VERSION + " (" + BUILD_DATE + " - " + bits + " bits" + ")";
    versions.processor = std::string("Processor: ") + PROCESSOR_VERSION + " (" + BUILD_DATE + ")";
    versions.target = std::string("Target: ") + TARGET_VERSION + " (" + BUILD_DATE + ")";
    versions.copyright = COPYRIGHT;
}

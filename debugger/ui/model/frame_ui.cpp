/*
 * Hands out the current window layer through a pointer it does not own; setting null restores the
 * static default, so Ui() always has an object.
 */
#include "debugger/ui/model/frame_ui.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

void FrameUi::ExitProcess(int status)
{
    std::fflush(nullptr);
    std::exit(status);
}

long long FrameUi::Seconds() { return static_cast<long long>(std::time(nullptr)); }

namespace {
FrameUi default_ui;
FrameUi* current = &default_ui;
}  // namespace

FrameUi& Ui() { return *current; }
void SetFrameUi(FrameUi* ui) { current = ui != nullptr ? ui : &default_ui; }

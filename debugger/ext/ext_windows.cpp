#include "debugger/ext/ext_windows.h"

#include <deque>

namespace {
ExtensionWindows default_windows;
ExtensionWindows* current = &default_windows;
std::deque<std::function<void()>> posted;
}  // namespace

void ExtensionWindows::PostToGuiThread(std::function<void()> work) { posted.push_back(std::move(work)); }

ExtensionWindows& ExtWindows() { return *current; }
void SetExtensionWindows(ExtensionWindows* windows) { current = windows != nullptr ? windows : &default_windows; }

int RunPostedGuiWork()
{
    int n = 0;
    while (!posted.empty()) {
        std::function<void()> work = std::move(posted.front());
        posted.pop_front();
        work();
        ++n;
    }
    return n;
}

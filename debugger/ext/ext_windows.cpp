/*
 * Gives the default window layer its menu queries and its work queue, and holds the layer in use.
 * Posted work waits in the queue until RunPostedGuiWork runs it; menu answers come from the
 * frame's menu rows.
 */
#include "debugger/ext/ext_windows.h"

#include <deque>
#include <string>

#include "debugger/ui/model/menu_model.h"

namespace {
ExtensionWindows default_windows;
ExtensionWindows* current = &default_windows;
std::deque<std::function<void()>> posted;
}  // namespace

// A menu's text without the byte that puts it at the bar's right end.
std::vector<std::string> ExtensionWindows::MenuBarTexts()
{
    std::vector<std::string> texts;
    for (const auto& menu : MainMenu().items) {
        std::string text = menu->text;
        std::erase(text, '\b');
        texts.push_back(std::move(text));
    }
    return texts;
}

int ExtensionWindows::MenuItemCount(int position)
{
    // A negative position is stopped before the cast, which would turn -1 into a huge index.
    const MenuItem* menu = position >= 0 ? MenuAt({static_cast<size_t>(position)}) : nullptr;
    return menu == nullptr ? 0 : static_cast<int>(menu->items.size());
}

void* ExtensionWindows::PopupMenuHandle(const char* name) { return PopupMenu(name); }

void ExtensionWindows::PostToGuiThread(std::function<void()> work) { posted.push_back(std::move(work)); }

ExtensionWindows& ExtWindows() { return *current; }
void SetExtensionWindows(ExtensionWindows* windows) { current = windows != nullptr ? windows : &default_windows; }

int RunPostedGuiWork()
{
    int n = 0;
    while (!posted.empty()) {
        // Taken out of the queue before it runs, so a nested RunPostedGuiWork cannot run it twice.
        std::function<void()> work = std::move(posted.front());
        posted.pop_front();
        work();
        ++n;
    }
    return n;
}

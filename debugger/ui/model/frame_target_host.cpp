/*
 * Passes the target layer's requests on to the frame's menus, tool bar, boxes, monitor trees and
 * dialog runners. One static host object serves all calls and holds no data of its own here; what
 * it reports is read from the frame's models at each call. InstallFrameTargetHost connects it
 * together with the Target menu handler, and until then the target layer does not reach this
 * object. Dialog requests go through the runners in TargetDialogs(), and one that is not set
 * answers as if nothing had been chosen.
 */
#include "debugger/ui/model/frame_target_host.h"

#include "debugger/target/target_options.h"

#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/monitor_window.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/target_dialogs.h"
#include "debugger/ui/model/target_menu_link.h"
#include "debugger/ui/model/tool_bar.h"

namespace {
KivTargetHost frame_host;
}  // namespace

// The leading :: matters here and in the forwards below: without it the member of the same name
// would be found first and would call itself without end.
bool KivTargetHost::AskYesNo(std::string_view text) { return ::AskYesNo(text) != 0; }
void KivTargetHost::ShowInfoBox(std::string_view text) { ::ShowInfoBox(text); }
void KivTargetHost::ShowWarningBox(std::string_view text) { ::ShowWarningBox(text); }

void KivTargetHost::OpenCommandWindow()
{
    // The menu command is sent only while the view is missing, so an existing command window is
    // left as it is.
    if (!Ui().ViewExists(ViewKind::Command))
        FrameCommand(MENU_COMMAND_WINDOW);
}

void KivTargetHost::RestoreTargetViews() { ::RestoreTargetViews(); }
void KivTargetHost::CheckMenuItem(int id, bool checked) { ::CheckMenuItem(id, checked); }
void KivTargetHost::SetToolbarInfo(std::string_view text) { ::SetToolbarInfo(text); }
void KivTargetHost::CheckToolbarButton(int id, bool pressed) { ::CheckToolbarButton(id, pressed); }

namespace {

// The Target menu's popup whose text starts so ("Chip &Model", "&Flash").
MenuItem* target_popup(std::string_view start)
{
    // Matches by the start of the text, with the "&" mark counted as part of it, and skips plain
    // items. Null when the Target menu or the popup is not there, so callers must test the result.
    MenuItem* target = MenuAt({MENU_TARGET});
    if (target == nullptr)
        return nullptr;
    for (const auto& item : target->items)
        if (item->popup && item->text.rfind(start, 0) == 0)
            return item.get();
    return nullptr;
}

}  // namespace

void KivTargetHost::TargetMenuChanged(const TargetMenuState& state)
{
    MenuItem* target = MenuAt({MENU_TARGET});
    if (target == nullptr)
        return;
    // An empty title means no change, not a blank menu; the chip menu's title below follows the
    // same rule.
    if (!state.title.empty())
        SetMenuText(target, state.title);
    MenuItem* chips = target_popup("Chip");
    if (chips != nullptr) {
        for (const auto& [id, text] : state.addedChipItems)
            if (FindMenuItem(id) == nullptr)
                AppendMenuItem(chips, text, id);
        if (!state.chipMenuTitle.empty())
            SetMenuText(chips, state.chipMenuTitle);
    }
    // Goes over the whole id range so that the old check is cleared as the new one is set. A
    // checkedChipItem outside the range leaves all of them unchecked.
    for (int id = 20060; id <= 20077; ++id)
        ::CheckMenuItem(id, id == state.checkedChipItem);
    if (MenuItem* flash = target_popup("&Flash"))
        EnableMenuPosition(flash, state.flashMenuEnabled);
    EnableMenuItem(20052, state.hardwareBreaksEnabled);
}

// The runner is tested before it is called, here and in the dialogs below; a missing one gives
// false.
bool KivTargetHost::RunSetupDialog() { return TargetDialogs().setup && TargetDialogs().setup(); }
bool KivTargetHost::RunRamAddressDialog() { return TargetDialogs().ramAddress && TargetDialogs().ramAddress(); }
bool KivTargetHost::RunVerifyDialog() { return TargetDialogs().verify && TargetDialogs().verify(); }
bool KivTargetHost::RunTimerDialog() { return TargetDialogs().timer && TargetDialogs().timer(); }
bool KivTargetHost::RunFlashDialog(std::string_view resource)
{
    return TargetDialogs().flash && TargetDialogs().flash(resource);
}
bool KivTargetHost::RunHardwareBreakDialog(std::string_view resource)
{
    return TargetDialogs().hardwareBreak && TargetDialogs().hardwareBreak(resource);
}
std::optional<std::string> KivTargetHost::RunSpeedDialog(std::string_view shown)
{
    // No runner gives no value, which is distinct from a returned empty text.
    if (!TargetDialogs().speed)
        return std::nullopt;
    return TargetDialogs().speed(shown);
}
std::optional<std::pair<std::string, MemoryViewConfig>> KivTargetHost::RunRealTimeConfigDialog(
    std::string_view addressText, const MemoryViewConfig& config)
{
    if (!TargetDialogs().realTimeConfig)
        return std::nullopt;
    return TargetDialogs().realTimeConfig(addressText, config);
}

std::optional<uint32_t> KivTargetHost::AddressOfText(std::string_view text)
{
    uint32_t address = 0;
    if (!MemoryWindowAddressOfText(text, address))
        return std::nullopt;
    return address;
}

void InstallFrameTargetHost(bool install)
{
    // Host and menu handler are set and cleared as a pair. The host is static, so the pointer
    // given out needs no freeing.
    SetTargetHost(install ? &frame_host : nullptr);
    SetTargetMenuHandler(install ? &::TargetMenuCommand : nullptr);
}
bool KivTargetHost::HasRealTimeMonitors() { return !RtMonitors().empty(); }
void KivTargetHost::RefreshRtMonitors() { RefreshMonitorTree(TheRtMonitorTree()); }
void KivTargetHost::ShowRtMonitorWindow(bool on) { OpenRtMonitorWindow(on); }
bool KivTargetHost::RtMonitorWindowOpen() { return TheRtMonitorTree().open; }
bool KivTargetHost::FreeRealTimeMonitor(std::string_view name)
{
    for (const MonitorEntry& m : RtMonitors())
        if (m.text == name) {
            // Frees by the number of the first entry whose text matches exactly, then returns at
            // once, because the loop must not go on over a list that this call may have changed.
            FreeRealTimeMonitors(m.number);
            return true;
        }
    return false;
}


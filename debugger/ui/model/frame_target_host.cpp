#include "debugger/ui/model/frame_target_host.h"

#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/layout.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/monitor_window.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/tool_bar.h"

namespace {
KivTargetHost frame_host;
}  // namespace

bool KivTargetHost::AskYesNo(std::string_view text) { return ::AskYesNo(text) != 0; }
void KivTargetHost::ShowInfoBox(std::string_view text) { ::ShowInfoBox(text); }
void KivTargetHost::ShowWarningBox(std::string_view text) { ::ShowWarningBox(text); }

void KivTargetHost::OpenCommandWindow()
{
    if (!Ui().ViewExists(ViewKind::Command))
        FrameCommand(MENU_COMMAND_WINDOW);
}

void KivTargetHost::RestoreTargetViews() { ::RestoreTargetViews(); }
void KivTargetHost::CheckMenuItem(int id, bool checked) { ::CheckMenuItem(id, checked); }
void KivTargetHost::SetToolbarInfo(std::string_view text) { ::SetToolbarInfo(text); }
void KivTargetHost::CheckToolbarButton(int id, bool pressed) { ::CheckToolbarButton(id, pressed); }

bool KivTargetHost::HasRealTimeMonitors() { return !RtMonitors().empty(); }
void KivTargetHost::RefreshRtMonitors() { RefreshMonitorTree(TheRtMonitorTree()); }
void KivTargetHost::ShowRtMonitorWindow(bool on) { OpenRtMonitorWindow(on); }
bool KivTargetHost::RtMonitorWindowOpen() { return TheRtMonitorTree().open; }
bool KivTargetHost::FreeRealTimeMonitor(std::string_view name)
{
    for (const MonitorEntry& m : RtMonitors())
        if (m.text == name) {
            FreeRealTimeMonitors(m.number);
            return true;
        }
    return false;
}

void InstallFrameTargetHost(bool install) { SetTargetHost(install ? &frame_host : nullptr); }

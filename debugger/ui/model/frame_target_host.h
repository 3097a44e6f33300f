// The target layer's host as the frame implements it: its Yes/No questions
// are the frame's (Yes and No, the answer goes back to the layer), its
// boxes, menu checks and tool-bar texts go to the frame's models, and a
// connection reopens the target views that [LayOut] names.
#pragma once

#include "debugger/target/target_host.h"

class KivTargetHost : public TargetHost {
public:
    bool AskYesNo(std::string_view text) override;
    void ShowInfoBox(std::string_view text) override;
    void ShowWarningBox(std::string_view text) override;
    void OpenCommandWindow() override;
    void RestoreTargetViews() override;
    void CheckMenuItem(int id, bool checked) override;
    void SetToolbarInfo(std::string_view text) override;
    void CheckToolbarButton(int id, bool pressed) override;
    // The Target menu's title, chip model checks, added chip items and greyed items.
    void TargetMenuChanged(const TargetMenuState& state) override;
    // The dialogs: the window layer's runners (target_dialogs.h).
    bool RunSetupDialog() override;
    bool RunRamAddressDialog() override;
    bool RunVerifyDialog() override;
    bool RunTimerDialog() override;
    bool RunFlashDialog(std::string_view resource) override;
    bool RunHardwareBreakDialog(std::string_view resource) override;
    std::optional<std::string> RunSpeedDialog(std::string_view shown) override;
    std::optional<std::pair<std::string, MemoryViewConfig>> RunRealTimeConfigDialog(
        std::string_view addressText, const MemoryViewConfig& config) override;
    // A real-time window's base read as the other memory windows read
    // their address texts.
    std::optional<uint32_t> AddressOfText(std::string_view text) override;
    // The real-time monitors of the data windows.
    bool HasRealTimeMonitors() override;
    void RefreshRtMonitors() override;
    void ShowRtMonitorWindow(bool on) override;
    bool RtMonitorWindowOpen() override;
    bool FreeRealTimeMonitor(std::string_view name) override;
};

// Makes the frame's host the target layer's, or puts the default back.
void InstallFrameTargetHost(bool install);

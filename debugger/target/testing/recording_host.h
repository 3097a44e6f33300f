// A target host with no display: it keeps the settings file in memory,
// answers questions from a script, and records everything the layer showed
// and asked, in order.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "debugger/target/target_host.h"

class RecordingTargetHost : public TargetHost {
public:
    // Settings by "SECTION/KEY" (upper-cased); the writes as "SECTION/KEY=value".
    std::map<std::string, std::string> settings;
    std::vector<std::string> settingWrites;
    void set(const std::string& section, const std::string& key, const std::string& value);
    std::optional<std::string> get(const std::string& section, const std::string& key) const;

    // Answers of the Yes/No questions in order; `defaultAnswer` when none is left.
    std::deque<bool> answers;
    bool defaultAnswer = false;
    std::vector<std::string> questions;
    std::vector<std::string> infoBoxes, warningBoxes;
    // Everything shown, in order: "question: ", "info: ", "warning: ".
    std::vector<std::string> shown;

    std::vector<TargetMenuState> menus;
    std::vector<std::string> toolbarInfo;
    std::vector<std::pair<int, bool>> checkedItems, toolbarButtons;
    int cancels = 0;
    int commandWindowOpens = 0, viewRestores = 0;

    // Dialog results: how many Setup dialogs answer OK before one is cancelled.
    int setupOks = 0;
    int setupDialogs = 0;
    std::vector<std::string> dialogs;  // resource names of the flash and hardware-breakpoint dialogs
    std::optional<std::string> speedAnswer;
    std::optional<std::pair<std::string, MemoryViewConfig>> realTimeAnswer;

    // Memory windows opened: handle - 1 indexes these.
    struct Window {
        uint32_t base;
        MemoryViewConfig config;
        std::string title;
        std::optional<ViewRectangle> position;
        bool open = true;
        int paints = 0;
    };
    std::vector<Window> windows;
    bool realTimeMonitors = false;
    int monitorRefreshes = 0;
    std::vector<bool> monitorWindowShows;
    ViewRectangle rectangle;

    bool AskYesNo(std::string_view text) override;
    void ShowInfoBox(std::string_view text) override;
    void ShowWarningBox(std::string_view text) override;
    std::string ReadSetting(std::string_view section, std::string_view key, std::string_view fallback) override;
    void WriteSetting(std::string_view section, std::string_view key, std::optional<std::string_view> value) override;
    void OpenCommandWindow() override { ++commandWindowOpens; }
    void RestoreTargetViews() override { ++viewRestores; }
    void TargetMenuChanged(const TargetMenuState& state) override { menus.push_back(state); }
    void CheckMenuItem(int id, bool on) override { checkedItems.emplace_back(id, on); }
    void SetToolbarInfo(std::string_view text) override { toolbarInfo.emplace_back(text); }
    void CheckToolbarButton(int id, bool on) override { toolbarButtons.emplace_back(id, on); }
    void CancelExecution() override;
    bool RunSetupDialog() override;
    bool RunFlashDialog(std::string_view name) override;
    bool RunHardwareBreakDialog(std::string_view name) override;
    std::optional<std::string> RunSpeedDialog(std::string_view shown) override;
    std::optional<std::pair<std::string, MemoryViewConfig>> RunRealTimeConfigDialog(
        std::string_view addressText, const MemoryViewConfig& config) override;
    uintptr_t OpenMemoryWindow(uint32_t base, const MemoryViewConfig& config, std::string_view title,
                               const std::optional<ViewRectangle>& position) override;
    void PaintMemoryWindow(uintptr_t handle) override;
    void DestroyMemoryWindow(uintptr_t handle) override;
    ViewRectangle MemoryWindowRectangle(uintptr_t) override { return rectangle; }
    bool HasRealTimeMonitors() override { return realTimeMonitors; }
    void RefreshRtMonitors() override { ++monitorRefreshes; }
    void ShowRtMonitorWindow(bool on) override { monitorWindowShows.push_back(on); }
};

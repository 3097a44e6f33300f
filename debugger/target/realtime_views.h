// The views that stay alive while the target program runs: the real-time
// data window (a data memory window at a base the user chooses outside the
// program window) and the real-time monitors window, the timer that
// refreshes them every TIMING milliseconds, their settings and their keys
// in session files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "debugger/target/target_host.h"

struct RealTimeSettings {
    int timingMs = 10;  // 0: no timer, the run loop refreshes once per poll
    uint32_t base = 0;
    MemoryViewConfig config;
};
RealTimeSettings& RealTime();
// Settings and windows as at start-up.
void ResetRealTimeViews();

void ReadRealTimeOptions();
void SaveRealTimeOptions();

// One refresh of both views (never nested).
void RefreshRealTimeViews();
void SetRealTimeRefreshFlag(int value);
bool RealTimeRefreshInProgress();

void StartRealTimeTimer();
void StopRealTimeTimer();

void OpenRealTimeDataWindow(int open);
void OnRealTimeDataClosed();
bool RealTimeDataWindowOpen();
// 1 when the base was taken; 0 with "Real Time DATA cannot be IN PAGED Area".
int SetRealTimeDataBase(uint32_t address);
void CloseRealTimeMonitorWindow();
int RemoveRealTimeMonitor(std::string_view name);

// The OK of the real-time window's configuration dialog: the address the
// host reads from the text (Host().AddressOfText), else a debugger
// symbol's value; none with "Can't evaluate " and the text, or for an
// empty text.
std::optional<uint32_t> ResolveRealTimeAddress(std::string_view text);
// The window's title: "Real Time Mem:" and the address text.
const std::string& RealTimeDataTitle();

// The Target menu's toggles and the "Refresh Timing" dialog.
void ToggleRealTimeData();
void ToggleRealTimeMonitors();
void RunRefreshTimingDialog();
// The dialog's OK: the text's value becomes TIMING and is written as typed.
void ApplyRefreshTiming(std::string_view text);

// The session file's keys of the real-time data window.
void SaveRealTimeSession(const std::string& file);
void LoadRealTimeSession(const std::string& file);

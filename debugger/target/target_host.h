// What the target layer asks of the debugger's frame and data windows
// beyond the kernel's neighbours (debugger/kernel/services.h): questions and
// message boxes, the settings file, the Target menu and the tool bar, the
// target dialogs, the real-time views and their timer.
//
// Every member has a display-free default, so the layer runs headless; the
// frame derives from TargetHost and makes its instance current with
// SetTargetHost. Nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A window-less timer whose procedure runs on the debugger's one thread,
// between two polls of a wait.
class RefreshTimer {
public:
    virtual ~RefreshTimer() = default;
    virtual void Start(int periodMs, std::function<void()> procedure) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // Called between two polls of a wait: a timer that has no event loop of
    // its own fires from here.
    virtual void Service() {}
};

// The default timer: fires from Service() once its period has passed on the
// clock (platform/clock.h), and again a period later.
class ClockTimer : public RefreshTimer {
public:
    void Start(int periodMs, std::function<void()> procedure) override;
    void Stop() override;
    bool Running() const override { return running_; }
    void Service() override;

private:
    std::function<void()> procedure_;
    int64_t periodMicros_ = 0;
    int64_t due_ = 0;
    bool running_ = false;
};

// The Target menu as the layer wants it shown.
struct TargetMenuState {
    std::string title;            // "&Target (Not Connected)", "&Target (DB128)"
    std::string chipMenuTitle;    // "Chip &Model   (DB128)"; empty while not connected
    int checkedChipItem = 0;      // menu id of the checked chip model, 0 for none
    bool flashMenuEnabled = true;
    bool hardwareBreaksEnabled = true;
    std::vector<std::pair<int, std::string>> addedChipItems;  // "&KD128" 20062, "&K128" 20063
};

// The configuration of a memory window (the real-time data window's).
struct MemoryViewConfig {
    int ascii = 1;     // ASCII column
    int unitSize = 2;  // 1 byte, 2 word, 4 long
    int format = 4;    // 1 binary, 2 octal, 3 decimal, 4 hexadecimal
};

// A window rectangle relative to the MDI client.
struct ViewRectangle {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class TargetHost {
public:
    virtual ~TargetHost() = default;

    // A Yes/No question in an "Error" box; true for Yes. The default shows
    // the text as an error and answers No.
    virtual bool AskYesNo(std::string_view text);
    // An Info box and a "Warning" box.
    virtual void ShowInfoBox(std::string_view text);
    virtual void ShowWarningBox(std::string_view text);

    // The settings file KIVDEBUG.INI (platform/profile.h in the settings
    // directory): a value read is trimmed, a missing one gives the fallback;
    // writing no value deletes the key.
    virtual std::string ReadSetting(std::string_view section, std::string_view key, std::string_view fallback);
    virtual void WriteSetting(std::string_view section, std::string_view key, std::optional<std::string_view> value);

    // Windows and bars of the frame.
    virtual void OpenCommandWindow() {}
    virtual void RestoreTargetViews() {}
    virtual void TargetMenuChanged(const TargetMenuState&) {}
    // Checks or unchecks a menu item wherever it stands (Show and Target menus).
    virtual void CheckMenuItem(int, bool) {}
    virtual void SetToolbarInfo(std::string_view) {}
    virtual void CheckToolbarButton(int, bool) {}
    // Ends the kernel's run or step request. The default raises the stop
    // flag and sets the run engine's stepping flag and count to 1.
    virtual void CancelExecution();

    // The target dialogs; each runs modal and answers true for OK. The
    // display-free logic they apply is the layer's (target_options.h,
    // load_writes.h, realtime_views.h).
    virtual bool RunSetupDialog() { return false; }
    virtual bool RunRamAddressDialog() { return false; }
    virtual bool RunVerifyDialog() { return false; }
    virtual bool RunTimerDialog() { return false; }
    virtual bool RunFlashDialog(std::string_view) { return false; }
    virtual bool RunHardwareBreakDialog(std::string_view) { return false; }
    // The "Speed" dialog: the text typed, none on Cancel.
    virtual std::optional<std::string> RunSpeedDialog(std::string_view shown)
    {
        (void)shown;
        return std::nullopt;
    }
    // The "Memory Window Configuration" dialog of the real-time data window:
    // the address text and configuration chosen, none on Cancel.
    virtual std::optional<std::pair<std::string, MemoryViewConfig>> RunRealTimeConfigDialog(
        std::string_view addressText, const MemoryViewConfig& config)
    {
        (void)addressText;
        (void)config;
        return std::nullopt;
    }

    // The real-time views (data windows). A memory window is known by a
    // non-zero handle.
    virtual uintptr_t OpenMemoryWindow(uint32_t base, const MemoryViewConfig&, std::string_view title,
                                       const std::optional<ViewRectangle>& position)
    {
        (void)base;
        (void)title;
        (void)position;
        return 0;
    }
    virtual void PaintMemoryWindow(uintptr_t) {}
    // Refreshes every code and data memory window (1: measure them again).
    virtual void UpdateAllMemoryWindows(int) {}
    virtual void DestroyMemoryWindow(uintptr_t) {}
    // The host rectangle of a memory window relative to the MDI client, and
    // its first address and items per line.
    virtual ViewRectangle MemoryWindowRectangle(uintptr_t) { return {}; }
    virtual bool HasRealTimeMonitors() { return false; }
    virtual void RefreshRtMonitors() {}
    virtual void ShowRtMonitorWindow(bool) {}
    virtual bool RtMonitorWindowOpen() { return false; }
    // Frees the first real-time monitor of that name; false when none.
    virtual bool FreeRealTimeMonitor(std::string_view) { return false; }
    virtual void RegisterRtMonWinClasses() {}
    virtual void UnregisterRtMonWinClass() {}
    // The address a typed address text gives (the real-time window's
    // base): here the value of the expression; the frame reads it as its
    // memory windows do, a name giving where it lies. None when it fails.
    virtual std::optional<uint32_t> AddressOfText(std::string_view text);

    // The real-time refresh timer.
    virtual RefreshTimer& Timer() { return timer_; }

private:
    ClockTimer timer_;
};

// The host in use (a default one until the frame sets its own).
TargetHost& Host();
void SetTargetHost(TargetHost* host);

// Reports an error of the target layer as the kernel reports errors
// (PrintError): a box shows the text as it is; in the output of a command
// file it ends its line.
void ReportTargetError(std::initializer_list<std::string_view> pieces);

// The settings file's name.
constexpr std::string_view TARGET_SETTINGS_FILE = "KIVDEBUG.INI";

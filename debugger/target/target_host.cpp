#include "debugger/target/target_host.h"

#include <string>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/evaluator.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/run_engine.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "platform/clock.h"
#include "platform/profile.h"

void ClockTimer::Start(int periodMs, std::function<void()> procedure)
{
    procedure_ = std::move(procedure);
    periodMicros_ = static_cast<int64_t>(periodMs > 0 ? periodMs : 1) * 1000;
    due_ = clock_now().now_micros() + periodMicros_;
    running_ = true;
}

void ClockTimer::Stop() { running_ = false; }

void ClockTimer::Service()
{
    if (!running_ || clock_now().now_micros() < due_)
        return;
    due_ += periodMicros_;
    if (procedure_)
        procedure_();
}

bool TargetHost::AskYesNo(std::string_view text)
{
    Frame().ShowErrorBox(text);
    return false;
}

void TargetHost::ShowInfoBox(std::string_view text) { Frame().ShowInformation("Info", text); }

void TargetHost::ShowWarningBox(std::string_view text) { Frame().ShowWarning(text); }

std::string TargetHost::ReadSetting(std::string_view section, std::string_view key, std::string_view fallback)
{
    return get_profile_string(section, key, fallback, TARGET_SETTINGS_FILE);
}

void TargetHost::WriteSetting(std::string_view section, std::string_view key, std::optional<std::string_view> value)
{
    write_profile_string(section, key, value, TARGET_SETTINGS_FILE);
}

void TargetHost::CancelExecution() { ::CancelExecution(); }

std::optional<uint32_t> TargetHost::AddressOfText(std::string_view text)
{
    std::string copy(text);
    IntegerValue v = EvaluateInteger(copy.c_str(), true);
    if (v.error != 0)
        return std::nullopt;
    return static_cast<uint32_t>(v.value);
}

void ReportTargetError(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (std::string_view p : pieces)
        text += p;
    if (CommandFileRunning())
        text += "\n";
    PrintError({text});
}

namespace {
TargetHost default_host;
TargetHost* current = &default_host;
}  // namespace

TargetHost& Host() { return *current; }
void SetTargetHost(TargetHost* host) { current = host != nullptr ? host : &default_host; }

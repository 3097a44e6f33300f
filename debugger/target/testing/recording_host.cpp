/*
 * Stands in for the user interface: settings live in a map, questions and dialogs get preset
 * results, and requests are recorded for later inspection. Each question or box goes both to its
 * own list and to the shared one, which keeps the order across kinds. Settings access builds its
 * keys with one helper, so case does not matter. Memory windows stay in their vector after being
 * closed, because a handle is a position in it.
 */
#include "debugger/target/testing/recording_host.h"

#include <cctype>

namespace {

// "Target" and "Speed" give "TARGET/SPEED".
std::string key_of(std::string_view section, std::string_view key)
{
    std::string k = std::string(section) + "/" + std::string(key);
    // toupper is undefined for negative char values, hence the cast to unsigned char.
    for (char& c : k)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

std::string trimmed(std::string_view text)
{
    // Strips spaces only, not tabs; a text of nothing but spaces ends with b equal to e and gives
    // an empty string.
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace

// Fills the map without an entry in settingWrites, so that list holds only what came through
// WriteSetting.
void RecordingTargetHost::set(const std::string& section, const std::string& key, const std::string& value)
{
    settings[key_of(section, key)] = value;
}

std::optional<std::string> RecordingTargetHost::get(const std::string& section, const std::string& key) const
{
    auto it = settings.find(key_of(section, key));
    if (it == settings.end())
        return std::nullopt;
    return it->second;
}

bool RecordingTargetHost::AskYesNo(std::string_view text)
{
    questions.emplace_back(text);
    shown.push_back("question: " + std::string(text));
    // With answers {true, false}, the third question and those after it get defaultAnswer.
    if (answers.empty())
        return defaultAnswer;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingTargetHost::ShowInfoBox(std::string_view text)
{
    infoBoxes.emplace_back(text);
    shown.push_back("info: " + std::string(text));
}

void RecordingTargetHost::ShowWarningBox(std::string_view text)
{
    warningBoxes.emplace_back(text);
    shown.push_back("warning: " + std::string(text));
}

std::string RecordingTargetHost::ReadSetting(std::string_view section, std::string_view key,
                                             std::string_view fallback)
{
    auto it = settings.find(key_of(section, key));
    // Only a stored value is trimmed; the fallback is returned as given. A key stored with an
    // empty value counts as present and does not bring the fallback.
    return it != settings.end() ? trimmed(it->second) : std::string(fallback);
}

void RecordingTargetHost::WriteSetting(std::string_view section, std::string_view key,
                                       std::optional<std::string_view> value)
{
    const std::string k = key_of(section, key);
    // No value erases the key and is logged as "(deleted)"; an empty value is kept and logged with
    // nothing after the equals sign.
    settingWrites.push_back(k + "=" + (value ? std::string(*value) : std::string("(deleted)")));
    if (value)
        settings[k] = std::string(*value);
    else
        settings.erase(k);
}

void RecordingTargetHost::CancelExecution()
{
    ++cancels;
    // The base class still does its own part after the count.
    TargetHost::CancelExecution();
}

bool RecordingTargetHost::RunSetupDialog()
{
    ++setupDialogs;
    // With setupOks at 2, two dialogs answer OK and the third is cancelled, which ends a caller
    // that reopens the dialog until then.
    if (setupOks <= 0)
        return false;
    --setupOks;
    return true;
}

bool RecordingTargetHost::RunFlashDialog(std::string_view name)
{
    dialogs.emplace_back(name);
    return false;
}

bool RecordingTargetHost::RunHardwareBreakDialog(std::string_view name)
{
    dialogs.emplace_back(name);
    return false;
}

std::optional<std::string> RecordingTargetHost::RunSpeedDialog(std::string_view text)
{
    dialogs.push_back("SPEED " + std::string(text));
    return speedAnswer;
}

std::optional<std::pair<std::string, MemoryViewConfig>> RecordingTargetHost::RunRealTimeConfigDialog(
    std::string_view addressText, const MemoryViewConfig&)
{
    dialogs.push_back("KIVDATA_CONF " + std::string(addressText));
    return realTimeAnswer;
}

uintptr_t RecordingTargetHost::OpenMemoryWindow(uint32_t base, const MemoryViewConfig& config, std::string_view title,
                                                const std::optional<ViewRectangle>& position)
{
    windows.push_back(Window{base, config, std::string(title), position});
    // The size after the push is the handle, so the first window gets 1 and 0 never names a
    // window.
    return windows.size();
}

void RecordingTargetHost::PaintMemoryWindow(uintptr_t handle)
{
    // Handles outside 1 to the window count are ignored; a closed window still counts its paints.
    if (handle >= 1 && handle <= windows.size())
        ++windows[handle - 1].paints;
}

void RecordingTargetHost::DestroyMemoryWindow(uintptr_t handle)
{
    if (handle >= 1 && handle <= windows.size())
        windows[handle - 1].open = false;
}

/*
 * Holds what the host has installed, a copy of its callbacks and its context, and sends output,
 * settings and message boxes through it. A setting goes to the host when the matching callback
 * exists, otherwise to a profile file, by default in the library's folder; reads and writes choose
 * separately. A failure inside a settings call ends there, with a read giving its fallback. The
 * terminating flag silences output and the console box, and RaiseCommandAbort() sets it before
 * throwing. ResetHost() clears this state but keeps the library path.
 */
#include "bdmpod/core/host.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include "bdmpod/core/errors.h"
#include "bdmpod/core/forms.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "platform/profile.h"

namespace bdmpod {

namespace {

THostCallbacks callbacks{};
const THostCallbacks* record = nullptr;
int32_t host_context = 0;
bool terminating = false;
std::string library_path;
// Built on first use, so a hook may be set while other static objects are still being built.
PromptHook& prompt_hook()
{
    static PromptHook hook;
    return hook;
}

// The settings file's path: a name without a directory part lives in the
// library's own folder.
std::string settings_path(std::string_view file)
{
    // Either slash counts: "podcfg.ini" goes to the library's folder, while "./podcfg.ini" is
    // passed on as it is and so depends on the working directory.
    if (file.find_first_of("/\\") != std::string_view::npos)
        return std::string(file);
    return AddBackslash(JustPathName(GetLibraryFileName())) + std::string(file);
}

void output(char prefix, std::string_view text, bool line)
{
    if (callbacks.debug_output == nullptr || terminating)
        return;
    std::string out(1, prefix);
    out += text;
    if (line)
        out += '\n';
    callbacks.debug_output(out.c_str(), host_context);
}

}  // namespace

void SetHostCallbacks(const THostCallbacks* cb, int32_t context)
{
    // A null record changes the context alone and leaves the callbacks of an earlier call working.
    if (cb != nullptr) {
        callbacks = *cb;
        record = cb;
    }
    host_context = context;
}

void ForgetCallbackRecord() { record = nullptr; }
bool HasSettingsCallbacks() { return callbacks.settings_read != nullptr; }
bool HostTerminating() { return terminating; }
void SetHostTerminating(bool value) { terminating = value; }

void WriteToHost(std::string_view text) { output('U', text, false); }
void WriteLineToHost(std::string_view text) { output('U', text, true); }
void WriteErrorToHost(std::string_view text) { output('E', text, false); }
void WriteErrorLineToHost(std::string_view text) { output('E', text, true); }

void WriteExceptionWarning(std::string_view tag, std::string_view message)
{
    WriteLineToHost("Warning - Exception Occured. (" + std::string(tag) + ")");
    WriteLineToHost("Exception Message : " + std::string(message));
}

std::string CallbackRead(std::string_view section, std::string_view key, std::string_view fallback)
{
    std::string def = TrimText(fallback);
    if (callbacks.settings_read == nullptr)
        return std::string(fallback);
    std::string s = TrimText(section), k = TrimText(key);
    // The host gets a buffer of 249 characters holding the default, cut to
    // fit with its terminating zero.
    constexpr int32_t kCapacity = 249;
    char buffer[kCapacity + 1] = {};
    // At most 248 characters are copied, so the zeroed buffer still ends in a zero: a
    // 300-character default loses its last 52.
    std::memcpy(buffer, def.data(), std::min<size_t>(def.size(), kCapacity - 1));
    callbacks.settings_read(s.c_str(), k.c_str(), kCapacity, buffer, host_context);
    // A host may fill all 249 bytes without a terminator; this zero bounds the answer at 248
    // characters.
    buffer[kCapacity - 1] = '\0';
    std::string answer = ShortString(std::string_view(buffer, ::strnlen(buffer, kCapacity)));
    // An empty answer counts as none, so a host cannot blank a setting whose fallback has text.
    return answer.empty() ? std::string(fallback) : answer;
}

void CallbackWrite(std::string_view section, std::string_view key, std::string_view value)
{
    if (callbacks.settings_write == nullptr)
        return;
    std::string s = TrimText(section), k = TrimText(key), v = TrimText(value);
    callbacks.settings_write(s.c_str(), k.c_str(), v.c_str(), host_context);
}

std::string GET_INI_STRING(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view fallback)
{
    std::string path = settings_path(file);
    std::string result;
    try {
        if (HasSettingsCallbacks())
            result = CallbackRead(section, key, fallback);
        else if (section.empty() || key.empty())
            result = std::string(fallback);
        else
            result = ShortString(
                get_profile_string(UpperCaseText(section), UpperCaseText(key), fallback, path));
    } catch (...) {
        // Whatever the callback or the file access throws ends as the fallback, so callers need no
        // handler for a failed read.
        result = std::string(fallback);
    }
    if (TraceOn())
        TraceLine("GET_INI_STRING(" + path + "," + std::string(section) + "," + std::string(key) + "," +
                  std::string(fallback) + ")=" + result);
    return result;
}

void PUT_INI_STRING(std::string_view file, std::string_view section, std::string_view key, std::string_view value)
{
    std::string path = settings_path(file);
    try {
        // The callback gets empty sections and keys as well; the test for them guards the file
        // alone.
        if (callbacks.settings_write != nullptr)
            CallbackWrite(section, key, value);
        else if (!section.empty() && !key.empty())
            write_profile_string(section, key, value, path);
    } catch (...) {
    }
    // Traced after a swallowed failure too, so the line shows the request and not its success.
    if (TraceOn())
        TraceLine("PUT_INI_STRING(" + path + "," + std::string(section) + "," + std::string(key) + "," +
                  std::string(value) + ")");
}

int32_t GET_INI_INTEGER(std::string_view file, std::string_view section, std::string_view key, int32_t fallback)
{
    std::string path = settings_path(file);
    int32_t result = fallback;
    try {
        std::string text;
        if (HasSettingsCallbacks())
            text = CallbackRead(section, key, LongToStr(fallback));
        else if (!section.empty() && !key.empty())
            text = get_profile_string(UpperCaseText(section), UpperCaseText(key), LongToStr(fallback), path);
        else
            text = LongToStr(fallback);
        // Both ways deliver text. What does not parse as a number counts as missing: a fallback of
        // 5 and an answer of "abc" give 5.
        result = TextToLong(text).value_or(fallback);
    } catch (...) {
        result = fallback;
    }
    if (TraceOn())
        TraceLine("GET_INI_INTEGER(" + path + "," + std::string(section) + "," + std::string(key) + "," +
                  LongToStr(fallback) + ")=" + LongToStr(result));
    return result;
}

void PUT_INI_INTEGER(std::string_view file, std::string_view section, std::string_view key, int32_t value)
{
    std::string path = settings_path(file);
    try {
        if (callbacks.settings_write != nullptr)
            CallbackWrite(section, key, LongToStr(value));
        else if (!section.empty() && !key.empty())
            write_profile_string(section, key, LongToStr(value), path);
    } catch (...) {
    }
    if (TraceOn())
        TraceLine("PUT_INI_INTEGER(" + path + "," + std::string(section) + "," + std::string(key) + "," +
                  LongToStr(value) + ")");
}

const std::string& SettingsFileName()
{
    static const std::string name = "podcfg.ini";
    return name;
}

std::string GetLibraryFileName()
{
    if (!library_path.empty())
        return library_path;
    Dl_info info{};
    // Looks up the module that holds this very function; linked into a program, that is the
    // program's own file.
    if (::dladdr(reinterpret_cast<const void*>(&GetLibraryFileName), &info) != 0 && info.dli_fname != nullptr)
        return info.dli_fname;
    return "";
}

void SetLibraryFileName(std::string path) { library_path = std::move(path); }

int32_t ShowMessageDialog(std::string_view text, int32_t type, int32_t buttons, int32_t)
{
    if (TraceOn())
        TraceLine("MESSAGE: " + std::string(text));
    try {
        if (prompt_hook())
            return prompt_hook()(text, type, buttons);
        FormHost* forms = Forms();
        return forms != nullptr ? forms->MessageBox(text, type, buttons) : ConsoleMessageBox(text, type, buttons);
    } catch (...) {
        // 2 is the Cancel answer, so a box that failed to show does not count as Yes or OK.
        return 2;
    }
}

int32_t ConsoleMessageBox(std::string_view text, int32_t type, int32_t buttons)
{
    // The buttons outrank the type: a confirmation with Yes/No buttons answers 7, one with other
    // buttons 2, and an error box without Yes/No 1. While terminating the answer is the same,
    // without the line.
    const bool yes_no = buttons == kButtonsYesNo;
    const bool ok_cancel = !yes_no && type == kDialogConfirmation;
    std::string line = type == kDialogError ? "[Error] " : type == kDialogConfirmation ? "[Confirmation] " : "[Information] ";
    line += text;
    line += yes_no ? " [No]\n" : ok_cancel ? " [Cancel]\n" : "\n";
    if (!terminating)
        std::fputs(line.c_str(), stderr);
    return yes_no ? kAnswerNo : ok_cancel ? 2 : kAnswerOk;
}

void SetPromptHook(PromptHook hook) { prompt_hook() = std::move(hook); }

void RaiseCommandAbort()
{
    // Set before the throw, so handlers that run as the exception unwinds write nothing more to
    // the host.
    terminating = true;
    throw CommandException();
}

void ResetHost()
{
    callbacks = THostCallbacks{};
    record = nullptr;
    host_context = 0;
    terminating = false;
    prompt_hook() = nullptr;
}

}  // namespace bdmpod

// The host binding: the callbacks a host installs, output lines to the host,
// the four settings operations on "podcfg.ini" (beside the library) or
// through the host's settings callbacks, the library's own path, message
// boxes and the abort of a command while the host shuts down.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bdmpod/core/bdmpod.h"

namespace bdmpod {

// Keeps the three callbacks (when the record is not null) and the context.
void SetHostCallbacks(const THostCallbacks* callbacks, int32_t context);
// Forgets the record's address; the callbacks stay installed.
void ForgetCallbackRecord();
bool HasSettingsCallbacks();

// The host application is terminating: no more output, no more dialogs.
bool HostTerminating();
void SetHostTerminating(bool terminating);

// "U" + text (+ line feed) or "E" + text (+ line feed) to the debug-output
// callback; nothing without one or while the host is terminating.
void WriteToHost(std::string_view text);
void WriteLineToHost(std::string_view text);
void WriteErrorToHost(std::string_view text);
void WriteErrorLineToHost(std::string_view text);
// The two warning lines of an export that caught a failure.
void WriteExceptionWarning(std::string_view tag, std::string_view message);

// Through the settings-read callback; the default without one or when the
// answer is empty.
std::string CallbackRead(std::string_view section, std::string_view key, std::string_view fallback);
void CallbackWrite(std::string_view section, std::string_view key, std::string_view value);

std::string GET_INI_STRING(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view fallback);
void PUT_INI_STRING(std::string_view file, std::string_view section, std::string_view key, std::string_view value);
int32_t GET_INI_INTEGER(std::string_view file, std::string_view section, std::string_view key, int32_t fallback);
void PUT_INI_INTEGER(std::string_view file, std::string_view section, std::string_view key, int32_t value);

// The library's settings file name ("podcfg.ini").
const std::string& SettingsFileName();
// Full path of the library file; tests of the library linked into a test
// program name a library path of their own (a scratch directory).
std::string GetLibraryFileName();
void SetLibraryFileName(std::string path);

// A message box; without a display the answer comes from the prompt hook
// (default: 2, as when it could not be shown).
int32_t ShowMessageDialog(std::string_view text, int32_t type, int32_t buttons, int32_t help_context);
using PromptHook = std::function<int32_t(std::string_view text, int32_t type, int32_t buttons)>;
void SetPromptHook(PromptHook hook);

// Stops the host's application loop and raises CommandException.
[[noreturn]] void RaiseCommandAbort();

void ResetHost();

}  // namespace bdmpod

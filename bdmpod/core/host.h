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

// Message box kinds, buttons and answers.
constexpr int32_t kDialogError = 1;
constexpr int32_t kDialogConfirmation = 3;
constexpr int32_t kButtonsYesNo = 3;
constexpr int32_t kButtonOk = 4;
constexpr int32_t kAnswerOk = 1;
constexpr int32_t kAnswerYes = 6;
constexpr int32_t kAnswerNo = 7;

// A message box: the prompt hook's answer when a test set one, else the
// form host's box; without a host that shows windows, the box as a line on
// the standard error output (ConsoleMessageBox).
int32_t ShowMessageDialog(std::string_view text, int32_t type, int32_t buttons, int32_t help_context);
// A box nobody can see: "[Error] text" (or "[Confirmation]",
// "[Information]") on the standard error output; a question is answered No
// (a Yes/No box) or Cancel (2, an OK/Cancel box) and says so after its text,
// any other box OK.
int32_t ConsoleMessageBox(std::string_view text, int32_t type, int32_t buttons);
using PromptHook = std::function<int32_t(std::string_view text, int32_t type, int32_t buttons)>;
void SetPromptHook(PromptHook hook);

// Stops the host's application loop and raises CommandException.
[[noreturn]] void RaiseCommandAbort();

void ResetHost();

}  // namespace bdmpod

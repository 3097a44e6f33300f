// Settings files in the INI format, read and written with the semantics of
// the profile functions the debugger, the pod library and the plug-ins rely
// on: sections and keys compare without regard to case, values are trimmed,
// a missing value gives the caller's default, and writing a null value
// deletes the key (a null key deletes the whole section).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings directory: KIVDEBUG_HOME when set, else
// $XDG_CONFIG_HOME/kivdebug, else ~/.config/kivdebug (not created here).
std::string profile_directory();

// The file a profile name stands for: a bare name ("KIVDEBUG.INI") lives in
// the settings directory; a name with a directory part is used as given
// ("\" is read as "/").
std::string profile_path(std::string_view name);

// The value of the key in the section, trimmed; `fallback` when the file,
// the section or the key is missing.
std::string get_profile_string(std::string_view section, std::string_view key, std::string_view fallback,
                               std::string_view file);
// The value read as a decimal number (an optional sign, then digits; what
// follows is ignored); `fallback` when the key is missing or has no digits.
long get_profile_int(std::string_view section, std::string_view key, long fallback, std::string_view file);
// The keys of a section in their order (empty when there is none).
std::vector<std::string> get_profile_keys(std::string_view section, std::string_view file);

// Sets the key to the value (trimmed); a null value deletes the key, a null
// key deletes the section. Creates the file and its directory when needed.
// False when the file could not be written (it is then left as it was).
bool write_profile_string(std::string_view section, std::optional<std::string_view> key,
                          std::optional<std::string_view> value, std::string_view file);

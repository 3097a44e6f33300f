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
// key deletes the section. Creates the file and its directory when needed;
// the file is written whole through a temporary renamed into place. False
// when the file could not be written, or is no settings file that can be
// read (it is then left as it was).
bool write_profile_string(std::string_view section, std::optional<std::string_view> key,
                          std::optional<std::string_view> value, std::string_view file);

// Settings files are regular files of at most this size. Anything else - a
// device, a FIFO, a directory, a larger file - is read as no file at all
// (every value its default) and never written; a FIFO is not waited for.
constexpr size_t PROFILE_FILE_LIMIT = 1u << 20;
// Why the file cannot be read as a settings file ("not a regular file",
// "too large for a settings file", or the system's reason); "" when it can
// or does not exist.
std::string profile_file_problem(std::string_view file);
// The same as a line a program shows at its start: the file's path, why, and
// that no settings are read from it or saved to it; "" when it can be used.
std::string profile_refusal_text(std::string_view file);

// Holds the file in memory: until the hold is released, reads of that name
// read the copy made now (the file is read once) and writes change the copy.
// With `fresh` the copy starts empty and writes stay in it until committed
// (a file written anew); otherwise writes go through to the file as well.
// False (the reason in `problem`) when the file cannot be read; holds of one
// name nest, the innermost serving.
bool hold_profile_file(std::string_view file, bool fresh, std::string* problem = nullptr);
// Writes the held copy as the whole file (through a temporary renamed into
// place; its directory is not made). False when it could not be written:
// the file keeps what it held.
bool commit_profile_file(std::string_view file);
// Ends the innermost hold of the name; what was not committed is dropped.
void release_profile_file(std::string_view file);

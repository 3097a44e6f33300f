// Stand-in for the current user's registry: keys ("Software\Maker\Item")
// holding named integer and string values, kept like the settings files in
// one INI file, "REGISTRY.INI", in the settings directory (one section per
// key, one line per value). Integers are written "dword:" and eight hex
// digits, strings between double quotes, so a value keeps its type and its
// blanks. Every call reports a failure as its result; none throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file the values live in.
std::string registry_path();

// The value, when the key holds one of that type.
std::optional<int32_t> registry_read_integer(std::string_view key, std::string_view name);
std::optional<std::string> registry_read_string(std::string_view key, std::string_view name);
// Writes the value (the key is made when missing); false when the file
// could not be written.
bool registry_write_integer(std::string_view key, std::string_view name, int32_t value);
bool registry_write_string(std::string_view key, std::string_view name, std::string_view value);
bool registry_delete_value(std::string_view key, std::string_view name);
// The names of the key's values in the order they were written.
std::vector<std::string> registry_value_names(std::string_view key);

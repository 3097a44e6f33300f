/*
 * Stores typed values as text in the settings file that registry_path names, with the registry key
 * as the section and the value name as the INI key. The type lives in the text itself: a prefix
 * with eight hex digits for integers, enclosing quotes for strings. Each reader checks that form
 * and gives no value when it differs, so a missing value and one of the other type look the same
 * to the caller.
 */
#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/profile.h"

namespace {

constexpr std::string_view kDwordPrefix = "dword:";

}  // namespace

std::string registry_path() { return profile_path("REGISTRY.INI"); }

std::optional<int32_t> registry_read_integer(std::string_view key, std::string_view name)
{
    std::string text = get_profile_string(key, name, "", registry_path());
    // A missing value arrives as "" and fails here; "dword:0000002a" passes with 6 + 8 characters.
    if (text.size() != kDwordPrefix.size() + 8 || text.compare(0, kDwordPrefix.size(), kDwordPrefix) != 0)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text.substr(kDwordPrefix.size())) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    // The bits are reinterpreted as signed, so "dword:ffffffff" gives -1.
    return static_cast<int32_t>(value);
}

std::optional<std::string> registry_read_string(std::string_view key, std::string_view name)
{
    std::string text = get_profile_string(key, name, "", registry_path());
    // The size test keeps a lone quote from counting as both ends.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    return text.substr(1, text.size() - 2);
}

bool registry_write_integer(std::string_view key, std::string_view name, int32_t value)
{
    char text[20];
    std::snprintf(text, sizeof text, "dword:%08x", static_cast<uint32_t>(value));
    return write_profile_string(key, name, std::string_view(text), registry_path());
}

bool registry_write_string(std::string_view key, std::string_view name, std::string_view value)
{
    // A line holds one value: a line break would end it.
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    std::string text = "\"" + std::string(value) + "\"";
    return write_profile_string(key, name, std::string_view(text), registry_path());
}

bool registry_delete_value(std::string_view key, std::string_view name)
{
    return write_profile_string(key, name, std::nullopt, registry_path());
}

std::vector<std::string> registry_value_names(std::string_view key)
{
    return get_profile_keys(key, registry_path());
}

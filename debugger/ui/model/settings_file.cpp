/*
 * Reads and writes the settings of SETTINGS_FILE and turns their texts into letters and 32-bit
 * numbers.
 */
#include "debugger/ui/model/settings_file.h"

#include "debugger/kernel/format.h"
#include "platform/profile.h"

std::string ReadSetting(std::string_view section, std::string_view key, std::string_view fallback, size_t limit)
{
    std::string value = get_profile_string(section, key, fallback, SETTINGS_FILE);
    // The cut falls on the fallback too, so a caller gets at most `limit` characters either way.
    if (value.size() > limit)
        value.resize(limit);
    return value;
}

bool WriteSetting(std::string_view section, std::string_view key, std::optional<std::string_view> value)
{
    return write_profile_string(section, key, value, SETTINGS_FILE);
}

char FirstLetter(std::string_view value) { return value.empty() ? '\0' : value.front(); }

std::optional<int32_t> NumberAtStart(std::string_view text)
{
    bool negative = false;
    size_t sign = ReadNumberSign(text.data(), text.size(), negative);
    uint32_t value = 0;
    size_t used = ParseUnsignedNumber(text.data(), text.size(), value, 1);
    // Nothing was used beyond the sign, so a lone "-" or a plain word gives no number instead of
    // 0.
    if (used <= sign)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// Goes through uint32_t, so -4 becomes "4294967292", which NumberAtStart casts back to -4.
std::string UnsignedText(int32_t value) { return std::to_string(static_cast<uint32_t>(value)); }

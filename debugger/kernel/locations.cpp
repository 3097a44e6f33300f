/*
 * Splits the text of a location into the parts of a LocationSpec without looking anything up,
 * except the selected frame's function for an empty "()". ParseLocation first scans for the extent
 * of the text and a separating colon, then sorts the pieces into address, line, name, function or
 * file. The predicates at the end classify a filled spec by which parts are set.
 */
#include "debugger/kernel/locations.h"

#include <cstring>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/number_text.h"

namespace {

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
           c == '$';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The function of the selected frame ("" without one).
std::string selected_function_name()
{
    FunctionFrame* f = SelectedFrame(0);
    return f != nullptr && f->function != nullptr ? f->function->name : std::string();
}

// The whole text read as one number of the automatic radix.
bool whole_number(const std::string& text, uint32_t& value)
{
    if (text.empty() || text[0] == 'u' || text[0] == 'U' || text[0] == 'l' || text[0] == 'L')
        return false;
    // The first character must be a digit, so a name stays a name even if its letters could be
    // read as digits in some radix.
    return ParseUnsignedNumber(text.c_str(), text.size(), value, 1) == text.size() && is_digit(text[0]);
}

// line[.column][:line[.column]], the whole text.
bool line_range(const std::string& text, LocationSpec& spec)
{
    if (text.empty() || !is_digit(text[0]))
        return false;
    size_t at = 0;
    auto number = [&](int32_t& out) {
        if (at >= text.size() || !is_digit(text[at]))
            return false;
        size_t n = ParseLongNumber(text.c_str() + at, text.size() - at, out, 1);
        at += n;
        return n != 0;
    };
    // A column of -1 and an end line of 0 mean that the part was not given.
    int32_t line = 0, column = -1, end_line = 0, end_column = -1;
    if (!number(line))
        return false;
    // The comma steps past the dot before the number is read, so a dot with no digit after it is
    // refused.
    if (at < text.size() && text[at] == '.' && !number((++at, column)))
        return false;
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!number(end_line))
            return false;
        if (at < text.size() && text[at] == '.' && !number((++at, end_column)))
            return false;
    }
    if (at != text.size())
        return false;
    spec.line = static_cast<uint32_t>(line);
    spec.column = column;
    spec.endLine = static_cast<uint32_t>(end_line);
    spec.endColumn = end_column;
    return true;
}

}  // namespace

const char* ParseLocation(const char* text, LocationSpec& spec)
{
    spec = LocationSpec{};
    const char* start = SkipWhiteSpace(text);
    if (*start == '\0')
        return start;

    // The scan: up to the end, ";" or "{", bounded.
    size_t separator = std::string::npos;  // position of the separating ":"
    // Marks the first character that cannot be in a name. The scan goes on past it because a file
    // name may hold such characters: in "src/main.c:42" the slash is at 3, but the colon at 10
    // makes the front a file name.
    size_t first_other = std::string::npos;
    size_t n = 0;
    bool range_so_far = true;  // after the separator only line-range characters so far
    for (; start[n] != '\0' && start[n] != ';' && start[n] != '{' && n < MAX_LOCATION_TEXT; ++n) {
        const char c = start[n];
        if (separator != std::string::npos) {
            // After the separator: a name, or a line range ("120.5:130").
            if (is_name_char(c)) {
                if (!is_digit(c))
                    range_so_far = false;
                continue;
            }
            if ((c == '.' || c == ':') && range_so_far)
                continue;
            break;
        }
        if (is_name_char(c))
            continue;
        if (c == ':') {
            const char next = start[n + 1];
            // A colon in second place followed by something other than a digit, a blank or the end
            // is a drive letter's: in "C:\main.c:7" only the colon at 9 separates.
            if (next == '\0' || next == ' ' || is_digit(next) || n != 1) {
                separator = n;
                continue;
            }
        }
        if (first_other == std::string::npos)
            first_other = n;
    }
    if (separator == std::string::npos && first_other != std::string::npos)
        n = first_other;
    std::string scanned(start, n);
    const char* after = start + n;
    spec.text = scanned;

    if (separator == std::string::npos) {
        const bool parentheses = after[0] == '(' && after[1] == ')';
        if (scanned.empty() && !parentheses)
            return after;
        spec.present = true;
        uint32_t value = 0;
        if (!scanned.empty() && scanned[0] == '@') {
            std::string rest = scanned.substr(1);
            spec.addressGiven = true;
            if (whole_number(rest, value))
                spec.address = value;
            else
                spec.address = 0;
        } else if (whole_number(scanned, value)) {
            spec.line = value;
        } else if (parentheses) {
            spec.functionName = scanned.empty() ? selected_function_name() : scanned;
            after += 2;
        } else {
            spec.name = scanned;
        }
        return after;
    }

    spec.present = true;
    spec.fileForm = true;
    std::string before = scanned.substr(0, separator);
    std::string rest = scanned.substr(separator + 1);
    if (!before.empty()) {
        if (before.size() >= 2 && before.compare(before.size() - 2, 2, "()") == 0) {
            before.resize(before.size() - 2);
            spec.functionName = before.empty() ? selected_function_name() : before;
        } else {
            spec.fileName = before;
        }
    }
    if (!rest.empty() && !line_range(rest, spec))
        spec.name = rest;
    return after;
}

bool IsCodeLocation(const LocationSpec& spec)
{
    // "main.c:" alone qualifies, but ":12" does so only through its nonzero line.
    return spec.present && !spec.name && (spec.fileName || spec.functionName || (spec.fileForm && spec.line != 0));
}

bool IsBareNumber(const LocationSpec& spec)
{
    // Holds for "42" but not for "@42" or ":42", which set addressGiven and fileForm.
    return spec.present && !spec.addressGiven && !spec.name && !spec.fileName && !spec.functionName && !spec.fileForm;
}

bool IsNamedLocation(const LocationSpec& spec) { return spec.present && spec.name.has_value(); }

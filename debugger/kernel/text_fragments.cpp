/*
 * Cuts command text into pieces in one forward scan, counting braces so that a nested group stays
 * whole. Nothing is kept between calls; the caller's cursor carries the position from one block to
 * the next.
 */
#include "debugger/kernel/text_fragments.h"

#include <cstring>

#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"

const char* FindStatementEnd(const char* text)
{
    int depth = 0;
    bool below = false;
    const char* at = text;
    for (; *at != '\0'; ++at) {
        if (*at == '{') {
            ++depth;
        } else if (*at == '}') {
            --depth;
            if (depth == 0 && !below)
                return at + 1;
            if (depth < 0)
                below = true;
        } else if (*at == ';' && depth == 0 && !below) {
            return at;
        }
    }
    return at;
}

namespace {
std::string trimmed(const char* begin, const char* end)
{
    begin = SkipWhiteSpace(begin);
    while (end > begin && IsWhiteSpace(end[-1]))
        --end;
    return std::string(begin, end > begin ? end : begin);
}
}  // namespace

std::optional<std::string> CopyCommandBlock(const char*& cursor)
{
    const char* at = SkipWhiteSpace(cursor);
    if (*at == '\0') {
        cursor = at;
        return std::nullopt;
    }
    if (*at != '{') {
        const char* end = std::strchr(at, ';');
        if (end == nullptr)
            end = at + std::strlen(at);
        // The caller must step over the ";" itself: a second call from here would return an empty
        // block and leave the cursor where it is.
        cursor = end;
        return trimmed(at, end);
    }
    int depth = 1;
    const char* p = at + 1;
    for (; *p != '\0'; ++p) {
        if (*p == '{') {
            ++depth;
        } else if (*p == '}' && --depth == 0) {
            cursor = SkipWhiteSpace(p + 1);
            return trimmed(at + 1, p);
        }
    }
    PrintError({"'}' missing, assumed at end of line\n"});
    cursor = p;
    return trimmed(at + 1, p);
}

std::optional<std::string> CopyText(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

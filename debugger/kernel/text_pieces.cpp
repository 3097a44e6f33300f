/*
 * Walks the text once with a running brace depth and hands back a pointer into the caller's own
 * text, so nothing is copied.
 */
#include "debugger/kernel/text_pieces.h"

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

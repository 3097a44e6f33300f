/*
 * Provides bounded text building, comparisons, linked heap blocks, escape decoding and line input
 * for the kernel. The routines keep no state of their own; blocks from AllocNode belong to the
 * caller until FreeNode or FreeList releases them. Running out of memory or reading from a null
 * stream does not return to the caller but ends in FatalExit.
 */
#include "debugger/kernel/string_routines.h"

#include <cstdlib>
#include <cstring>

#include "debugger/kernel/services.h"

char* ConcatStrings(char* destination, size_t capacity, std::initializer_list<const char*> texts)
{
    char* at = destination;
    // One place is kept for the NUL: with capacity 4, "ab" and "cd" give "abc" and a result at
    // offset 3. With capacity 0 nothing is written.
    char* end = destination + (capacity > 0 ? capacity - 1 : 0);
    for (const char* text : texts) {
        // A null entry ends the list, and texts after it are ignored.
        if (text == nullptr)
            break;
        while (*text != '\0' && at < end)
            *at++ = *text++;
    }
    if (capacity > 0)
        *at = '\0';
    return at;
}

size_t CopyBytes(void* destination, const void* source, size_t count)
{
    // memmove allows the two ranges to overlap.
    if (count > 0)
        std::memmove(destination, source, count);
    return count;
}

size_t FindCharOffset(const char* text, char c)
{
    // When c does not occur, the result is the length, so the offset is valid to index in either
    // case.
    const char* at = c == '\0' ? nullptr : std::strchr(text, c);
    return at != nullptr ? static_cast<size_t>(at - text) : std::strlen(text);
}

size_t FindAnyCharOffset(const char* text, const char* set) { return std::strcspn(text, set); }

int StringsEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

int BytesEqual(const void* a, const void* b, size_t count) { return count == 0 || std::memcmp(a, b, count) == 0 ? 1 : 0; }

const char* SkipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

ChainedBlock* AllocNode(size_t size, ChainedBlock* link)
{
    if (size < sizeof(ChainedBlock))
        size = sizeof(ChainedBlock);
    ChainedBlock* block = static_cast<ChainedBlock*>(std::calloc(1, size));
    if (block == nullptr)
        FatalExit("no memory", nullptr);
    block->link = link;
    return block;
}

ChainedBlock* FreeNode(ChainedBlock* block, ChainedBlock* result)
{
    std::free(block);
    return result;
}

ChainedBlock* FreeList(ChainedBlock* first, ChainedBlock* stop)
{
    // The link is read as an argument, before FreeNode releases the block that holds it.
    while (first != nullptr && first != stop)
        first = FreeNode(first, first->link);
    return first;
}

uint16_t ParseEscape(const char*& cursor)
{
    const char* next = cursor + 1;
    char c = *next;
    // A backslash at the very end stands for itself, and the cursor stays on it.
    if (c == '\0')
        return '\\';
    if (c >= '0' && c <= '9') {
        uint16_t value = 0;
        // Takes up to three digits in base 8: "\101" gives (1*8+0)*8+1 = 65.
        for (int k = 0; k < 3 && *next >= '0' && *next <= '9'; ++k, ++next)
            value = static_cast<uint16_t>(value * 8 + (*next - '0'));
        cursor = next - 1;
        return value;
    }
    cursor = next;
    switch (c) {
    case 'b': case 'B': return 8;
    case 'f': case 'F': return 12;
    case 'n': case 'N': return 10;
    case 'r': case 'R': return 13;
    case 't': case 'T': return 9;
    case 'v': case 'V': return 11;
    // The cast keeps characters above 127 from being sign-extended into the 16-bit result.
    default: return static_cast<unsigned char>(c);
    }
}

size_t ReadLine(std::FILE* stream, char* buffer, size_t count)
{
    if (stream == nullptr)
        FatalExit("Kiv", "getl error");
    size_t n = 0;
    // A line longer than count is not lost: its rest stays in the stream for the next call. A
    // result of 0 with a count above 0 means the end of the stream.
    while (n < count) {
        int c = std::fgetc(stream);
        if (c == EOF)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return n;
}

void FatalExit(const char* first, const char* second)
{
    std::fprintf(stderr, "Kiv: %s%s\n", first != nullptr ? first : "", second != nullptr ? second : "");
    std::fflush(stderr);
    Frame().ExitDebugger(1);
    std::exit(1);  // an exit hook that returned still ends here
}

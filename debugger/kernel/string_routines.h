// The kernel's small text and memory routines: building texts from pieces,
// searches and comparisons, chained blocks, backslash escapes, line reads
// and the library's one fatal exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

// Copies the texts one after the other into `destination`, writes a NUL and
// returns its position, so that a further call starting there appends.
// `capacity` bounds the whole write (NUL included) from `destination` on.
char* ConcatStrings(char* destination, size_t capacity, std::initializer_list<const char*> texts);
size_t CopyBytes(void* destination, const void* source, size_t count);
size_t FindCharOffset(const char* text, char c);
size_t FindAnyCharOffset(const char* text, const char* set);
int StringsEqual(const char* a, const char* b);
int BytesEqual(const void* a, const void* b, size_t count);
const char* SkipBlanks(const char* text);

// A chained block of the kernel's allocator: the first word links it.
struct ChainedBlock {
    ChainedBlock* link;
};
// A zero-filled block of `size` bytes (at least one link) whose link is `link`.
ChainedBlock* AllocNode(size_t size, ChainedBlock* link);
// Frees the block when it is not null and returns `result`.
ChainedBlock* FreeNode(ChainedBlock* block, ChainedBlock* result);
// Frees the chain from `first` up to, not including, `stop`; returns `stop`,
// or null when the chain ended before it.
ChainedBlock* FreeList(ChainedBlock* first, ChainedBlock* stop);

// The value of the backslash escape at the cursor (on the backslash); the
// cursor is left on the escape's last character.
uint16_t ParseEscape(const char*& cursor);
// Reads up to `count` characters, to the end of the stream or through a
// newline (stored); returns the count stored, no terminator.
size_t ReadLine(std::FILE* stream, char* buffer, size_t count);
// "Kiv: " and the texts on the error stream, then the process ends with 1
// (through the frame's exit, which tests replace).
[[noreturn]] void FatalExit(const char* first, const char* second);

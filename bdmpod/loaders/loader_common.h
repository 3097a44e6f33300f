// What every loader shares: the line to the host's debug output, the guard
// that keeps any failure inside an entry point, and the byte-wise helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bdmpod/core/host.h"
#include "bdmpod/core/strings.h"

namespace bdmpod::loaders {

// One normal-colour line to the host's debug output.
inline void PrintMessageLine(std::string_view text) { WriteLineToHost(text); }

// The load errors every loader shares, each text naming the file: it
// exists but cannot be read; it is no regular file (a directory, a FIFO, a
// device); it is empty.
constexpr uint8_t kLoadReadFailure = 255;
constexpr uint8_t kLoadNotRegular = 254;
constexpr uint8_t kLoadEmptyFile = 253;

// A text line without the characters below 33 at either end, whole.
inline std::string TrimLine(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) < 33)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.remove_suffix(1);
    return std::string(text);
}

// A text line in upper case, whole (the short-string helper keeps 255
// characters).
inline std::string UpperCaseLine(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = UpperCaseChar(c);
    return out;
}

// Runs a slot entry; whatever fails inside it ends the entry with the
// unknown-error warning, never leaving the library.
template <void (*Entry)()>
void Guarded()
{
    try {
        Entry();
    } catch (...) {
        try {
            PrintMessageLine("WARNING - An unknown error has occurred.");
        } catch (...) {
        }
    }
}

}  // namespace bdmpod::loaders

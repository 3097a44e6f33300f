// What every loader shares: the line to the host's debug output, the guard
// that keeps any failure inside an entry point, and the byte-wise helpers.
#pragma once

#include <cstdint>
#include <string_view>

#include "bdmpod/core/host.h"

namespace bdmpod::loaders {

// One normal-colour line to the host's debug output.
inline void PrintMessageLine(std::string_view text) { WriteLineToHost(text); }

// The load error a loader sets when its file exists but cannot be read;
// every loader's error text names the file for it.
constexpr uint8_t kLoadReadFailure = 255;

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

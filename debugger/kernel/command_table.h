// The command table: 80 rows of command words, match lengths, flags and
// handlers, and the lookup that finds a row for a typed word.
#pragma once

#include <cstdint>
#include <span>

// A handler takes the text after the command word (and the white space
// behind it) and the user flag, and returns the text it did not use; a
// handler that used everything, or failed, returns EmptyText().
using CommandHandler = const char* (*)(const char* rest, int userFlag);

// Row flags.
constexpr uint16_t NoViewRefresh = 0x04;
constexpr uint16_t NeedsDebugInfo = 0x10;
constexpr uint16_t NeedsFrame = 0x20;
constexpr uint16_t InternalsOnly = 0x100;

struct CommandTableEntry {
    const char* name;  // lower case
    uint8_t matchLength;
    uint16_t flags;
    CommandHandler handler;
};

// The rows in table order (without the closing null row).
std::span<const CommandTableEntry> CommandTable();

// The row of the command word at the text, or null. Compares at most 16
// characters without regard to case; the character after the row's
// letters must be a separator (NUL, ";", "}", a byte at or below 0x20 as
// a signed char, or DEL). InternalsOnly rows exist only in internals mode.
const CommandTableEntry* FindCommand(const char* text);

// The shared empty text.
const char* EmptyText();

// The internals mode.
bool InternalsMode();
void SetInternalsMode(bool on);

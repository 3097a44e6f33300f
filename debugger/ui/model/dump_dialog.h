// The dump save dialogs of the code, data and disassembly windows: which
// title, file filter and field template each dump has, the range fields
// "&From" and "&To" preset from the window, and the check of "OK" that
// keeps the dialog open, with its message, until the range is good.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "debugger/ui/model/memory_dumps.h"

enum class DumpKind { CodeWindow, DataWindow, SRecords, Disassembly };

struct DumpDialogRow {
    DumpKind kind;
    const char* title;
    const char* filterName;  // the filter's description
    const char* pattern;     // its file pattern
    const char* templateName;
};
const DumpDialogRow& DumpDialogOf(DumpKind kind);

// The control numbers of the range fields.
constexpr int DUMP_FROM_FIELD = 721;
constexpr int DUMP_TO_FIELD = 723;

// The messages of a range that keeps the dialog open.
inline constexpr const char* DUMP_BAD_FROM = "Wrong Start Address";
inline constexpr const char* DUMP_BAD_TO = "Wrong End Address";
inline constexpr const char* DUMP_REVERSED = "End Address below Start Address";
// The fields' texts: "0x" and the hexadecimal address.
struct DumpFields {
    std::string from, to;
};
DumpFields DumpDialogFields(DumpRange preset);

// OK on the fields (blanks around a number are ignored): the range, or the
// message and the field (721 or 723) that is wrong. Both must be whole
// numbers; the 24-bit range must not end below its start.
struct DumpFieldCheck {
    std::optional<DumpRange> range;
    std::string message;
    int field = 0;
};
DumpFieldCheck CheckDumpFields(const DumpFields& fields);

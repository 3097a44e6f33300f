// The memory windows' dumps and fill: a code window's range as lines of
// instructions, a data window's range as lines in its unit, format and
// ASCII column, any range as Motorola S-records, and the fill request of
// the fill dialog. The range fields of the dump dialogs and the fields of
// the fill dialog are checked here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct MemoryWindowState;

// From and To, both inclusive.
struct DumpRange {
    uint32_t from = 0;
    uint32_t to = 0;
};
// The range a window offers: its first shown address to the last.
DumpRange DumpRangeOf(const MemoryWindowState& w);
// The dialog's fields: "0x" and the hexadecimal address.
std::string DumpRangeField(uint32_t address);
// Both fields non-empty and whole numbers: the range; else none (the
// dialog beeps and stays open).
std::optional<DumpRange> ParseDumpRange(const std::string& from, const std::string& to);

// The texts written to the files (nothing while the target runs: none).
std::optional<std::string> CodeDumpText(DumpRange range);
std::optional<std::string> DataDumpText(const MemoryWindowState& w, DumpRange range);
std::optional<std::string> SRecordText(DumpRange range);
// Writes a dump file whole ("Can't write " and the name on a failure).
bool WriteDumpFile(const std::string& file, const std::string& text);

// The fill dialog's record, kept between fills.
struct FillRequest {
    int unitSize = 1;
    bool verify = false;
    bool random = false;
    uint32_t from = 0, to = 0, value = 0;
};
FillRequest& TheFillRequest();
// The fields as the dialog shows them ("" when From and To are both 0).
struct FillFields {
    int unitSize;
    bool verify, random;
    std::string from, to, value;
};
FillFields FillDialogFields();
// OK: the error text ("Wrong Start Address", "Wrong End Address", "Wrong
// value") or "" when the request was stored.
std::string AcceptFillDialog(const FillFields& fields);
// Runs the stored request over the target and refreshes the windows.
bool RunFillRequest();

#include "debugger/ui/model/dump_dialog.h"

#include <cctype>
#include <cstring>

namespace {

constexpr uint32_t MASK = 0xFFFFFF;

// The S-records' filter names the pattern it offers (the files are ".S19").
constexpr DumpDialogRow rows[] = {
    {DumpKind::CodeWindow, "Memory Code Dump", "Dump Files(*.mem)", "*.mem", "KIVMEM_CDUMP"},
    {DumpKind::DataWindow, "Memory Data Dump", "Dump Files(*.mem)", "*.mem", "KIVMEM_DDUMP"},
    {DumpKind::SRecords, "Memory Data Dump", "S-Record Files(*.S19)", "*.S19", "KIVMEM_DDUMP"},
    {DumpKind::Disassembly, "Memory Code Dump", "Dump Files(*.mem)", "*.mem", "KIVMEM_CDUMP"},
};

std::string trimmed(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])) != 0)
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])) != 0)
        --b;
    return text.substr(a, b - a);
}

// A prefix ("0x", "0b") or a sign with no digit after it reads as 0: not
// a number a user meant.
bool has_digits(const std::string& text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    if (i + 1 < text.size() && text[i] == '0' && std::strchr("xXbB", text[i + 1]) != nullptr)
        i += 2;
    return i < text.size();
}

}  // namespace

const DumpDialogRow& DumpDialogOf(DumpKind kind)
{
    for (const DumpDialogRow& r : rows)
        if (r.kind == kind)
            return r;
    return rows[0];
}

DumpFields DumpDialogFields(DumpRange preset) { return {DumpRangeField(preset.from), DumpRangeField(preset.to)}; }

DumpFieldCheck CheckDumpFields(const DumpFields& fields)
{
    DumpFieldCheck c;
    const std::string from = trimmed(fields.from), to = trimmed(fields.to);
    // Each field alone, so that the message names the wrong one.
    if (!has_digits(from) || !ParseDumpRange(from, from)) {
        c.message = DUMP_BAD_FROM;
        c.field = DUMP_FROM_FIELD;
        return c;
    }
    const auto range = ParseDumpRange(from, to);
    if (!range || !has_digits(to)) {
        c.message = DUMP_BAD_TO;
        c.field = DUMP_TO_FIELD;
        return c;
    }
    // A reversed range would make an empty file that looks like a dump.
    if ((range->to & MASK) < (range->from & MASK)) {
        c.message = DUMP_REVERSED;
        c.field = DUMP_TO_FIELD;
        return c;
    }
    c.range = range;
    return c;
}

/*
 * Turns ranges of target memory into text for a file, as disassembly, as a data listing or as
 * S-records, and handles the memory fill dialog. The three dump builders mask an inclusive range
 * to 24 bits, walk it upwards and return the whole text, or nothing while the target runs; writing
 * the file is a separate call. For a fill, AcceptFillDialog checks the fields and stores a shared
 * request, which RunFillRequest carries out later and FillDialogFields shows again.
 */
#include "debugger/ui/model/memory_dumps.h"

#include <cstdio>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/memory_dump.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/disassembler.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/small_services.h"

namespace {

constexpr uint32_t MASK = 0xFFFFFF;
FillRequest fill_request;

// The read-ahead copy holds [a, a+8) and [b, b+8); else it is refilled at
// a with what is left of the range, at most 512 bytes.
void hold(uint32_t a, uint32_t b, uint32_t to)
{
    const MemoryReadWindow& r = TheMemoryReadWindow();
    if (IsInMemoryReadWindow(r.valid, a, 8) && IsInMemoryReadWindow(r.valid, b, 8))
        return;
    // Needs `a` not above `to`, which the callers' loop conditions ensure; otherwise the remaining
    // length would wrap.
    RefillMemoryReadWindow(a, std::min<uint32_t>(to - a + 1, MEMORY_WINDOW_FILL));
}

char ascii(uint8_t b)
{
    // The top bit is dropped first, so 0xC1 shows as 'A', while 0x8A becomes a control code and
    // shows as a dot.
    const char c = static_cast<char>(b & 0x7F);
    return (c < 32 || c == 127) ? '.' : c;
}

// A whole number of the dialog's fields.
std::optional<uint32_t> whole_number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    uint32_t v = 0;
    // The parse has to use up the whole text, so a number followed by other characters is
    // rejected.
    if (ParseUnsignedNumber(text.data(), text.size(), v, 1) != text.size())
        return std::nullopt;
    return v;
}

std::string hex_address(uint32_t a)
{
    char t[8];
    // The mask limits the output to six digits, which with the terminator fits the buffer.
    std::snprintf(t, sizeof t, "%06x", a & MASK);
    return t;
}

std::string hex2(uint32_t b)
{
    char t[3];
    // Only the low byte is printed, so callers can pass a shifted address without masking it.
    std::snprintf(t, sizeof t, "%02X", b & 0xFF);
    return t;
}

}  // namespace

// nextAddress is the first address after the window, while a range includes its end: 0x1000 and
// 0x1100 give 0x1000 to 0x10FF. A nextAddress of 0 wraps to 0xFFFFFF.
DumpRange DumpRangeOf(const MemoryWindowState& w) { return {w.firstAddress, (w.nextAddress - 1) & MASK}; }

std::string DumpRangeField(uint32_t address)
{
    char t[16];
    std::snprintf(t, sizeof t, "0x%x", address);
    return t;
}

std::optional<DumpRange> ParseDumpRange(const std::string& from, const std::string& to)
{
    const auto f = whole_number(from);
    const auto t = whole_number(to);
    if (!f || !t)
        return std::nullopt;
    // The order is not checked here. With `from` above `to` the dump loops add no lines.
    return DumpRange{*f, *t};
}

std::optional<std::string> CodeDumpText(DumpRange range)
{
    if (Frame().windows.running)
        return std::nullopt;
    const uint32_t from = range.from & MASK, to = range.to & MASK;
    std::string out;
    for (uint32_t a = from; a <= to;) {
        out += hex_address(a) + "  ";
        std::string text;
        int n = DisassembleInstruction(a, DISASM_TEXT, text);
        // At least one byte is consumed per line, so the loop moves on even where nothing could be
        // disassembled.
        if (n < 1)
            n = 1;
        // Six byte cells (the instruction's bytes, then blanks), a blank.
        out += CodeLineHead(a, n).substr(7) + text + "\n";
        const uint32_t next = a + static_cast<uint32_t>(n);
        // An instruction ending exactly at the top of memory gives 0x1000000, which passes this
        // test but is above any masked `to`, so the loop condition ends the dump.
        if (next > MASK + 1u || next <= a)
            break;
        a = next;
    }
    return out;
}

std::optional<std::string> DataDumpText(const MemoryWindowState& w, DumpRange range)
{
    if (Frame().windows.running)
        return std::nullopt;
    const uint32_t from = range.from & MASK, to = range.to & MASK;
    const uint32_t step = static_cast<uint32_t>(w.bytesPerLine);
    // 16 bytes per line in units of 2 give 8 values. Lines are written whole, so the last one can
    // show bytes after `to`, with addresses wrapping at 24 bits.
    const int units = w.bytesPerLine / w.unitSize;
    std::string out;
    for (uint32_t a = from; a <= to;) {
        out += hex_address(a) + " ";
        hold(a, a + 4, to);
        for (int u = 0; u < units; ++u) {
            const uint32_t at = (a + static_cast<uint32_t>(u * w.unitSize)) & MASK;
            const uint32_t value = w.unitSize == 1   ? ReadTargetByte(at)
                                   : w.unitSize == 2 ? ReadTargetWordUnsigned(at)
                                                     : ReadTargetLong(at);
            out += FormatUnitValue(value, w.unitSize, w.format).substr(0, static_cast<size_t>(UnitDigits(w.unitSize, w.format))) + " ";
        }
        if (w.showAscii != 0)
            for (uint32_t i = 0; i < step; ++i)
                out += ascii(ReadTargetByte((a + i) & MASK));
        out += "\n";
        const uint32_t next = a + step;
        // Stops at the top of the address space, and also after one line if the step is 0.
        if (next > MASK || next <= a)
            break;
        a = next;
    }
    return out;
}

std::optional<std::string> SRecordText(DumpRange range)
{
    if (Frame().windows.running)
        return std::nullopt;
    const uint32_t from = range.from & MASK, to = range.to & MASK;
    // S1 records carry 16-bit addresses, so one end at 0x10000 or above switches the whole dump to
    // S2 with 24-bit addresses.
    const bool s1 = from < 0x10000 && to < 0x10000;
    std::string out;
    uint8_t data[32];
    for (uint32_t a = from; a <= to;) {
        // Records hold 32 bytes except the last: a range of 41 bytes gives 32 and then 9.
        const uint32_t n = std::min<uint32_t>(to - a + 1, 32);
        hold(a, a + n, to);
        ReadTargetBlock(std::span<uint8_t>(data, n), a);
        // The count covers the address bytes, the data and the checksum byte, hence 3 extra for S1
        // and 4 for S2.
        const uint32_t count = n + (s1 ? 3 : 4);
        uint32_t sum = count + (a & 0xFF) + ((a >> 8) & 0xFF) + (s1 ? 0 : (a >> 16) & 0xFF);
        out += s1 ? "S1" : "S2";
        out += hex2(count);
        if (!s1)
            out += hex2(a >> 16);
        out += hex2(a >> 8) + hex2(a);
        for (uint32_t i = 0; i < n; ++i) {
            out += hex2(data[i]);
            sum += data[i];
        }
        // The checksum is the inverted low byte of the sum of count, address and data. One byte
        // 0x41 at 0x1000 sums to 04 + 10 + 00 + 41 = 55, so the record is S104100041AA.
        out += hex2(~sum) + "\n";
        if (a + n > MASK || a + n <= a)
            break;
        a += n;
    }
    // The end record matches the address size, S9 for S1 and S8 for S2; its address is all ones.
    out += s1 ? "S903FFFFFE\n" : "S804FFFFFFFE\n";
    return out;
}

bool WriteDumpFile(const std::string& file, const std::string& text) { return WriteUserFile(file, text); }

FillRequest& TheFillRequest() { return fill_request; }

FillFields FillDialogFields()
{
    const FillRequest& r = fill_request;
    FillFields f{r.unitSize, r.verify, r.random, {}, {}, {}};
    // While both addresses are 0, as before the first accepted dialog, the three text fields stay
    // empty.
    if (r.from != 0 || r.to != 0) {
        f.from = DumpRangeField(r.from);
        f.to = DumpRangeField(r.to);
        f.value = DumpRangeField(r.value);
    }
    return f;
}

std::string AcceptFillDialog(const FillFields& fields)
{
    const auto from = whole_number(fields.from);
    if (!from)
        return "Wrong Start Address";
    const auto to = whole_number(fields.to);
    if (!to || !MemoryRangeFits(*from, *to))
        return "Wrong End Address";
    // A random fill does not read the value field, so bad text there is no error and 0 is stored.
    std::optional<uint32_t> value = uint32_t{0};
    if (!fields.random) {
        value = whole_number(fields.value);
        if (!value)
            return "Wrong value";
    }
    // Reached only when all checks have passed, so a rejected dialog leaves the earlier request
    // intact. Unit sizes other than 1 and 4 become 2. The empty string returned means accepted.
    fill_request = FillRequest{fields.unitSize == 1 || fields.unitSize == 4 ? fields.unitSize : 2,
                               fields.verify, fields.random, *from, *to, *value};
    return {};
}

bool RunFillRequest()
{
    const FillRequest& r = fill_request;
    CursorWait();
    Frame().LeftStatus("Filling Memory");
    const bool ok = FillMemoryRange(r.from, r.to, r.unitSize, r.verify, r.value, r.random);
    // The windows are refreshed even when the fill failed, since part of the range may have been
    // written.
    UpdateAllMemoryWindows(1);
    Frame().LeftStatus("Command");
    CursorStd();
    return ok;
}

/*
 * Moves bytes between the debugger and the target through two narrow points: reads go through
 * read_bytes, which uses the read window or falls back on target_read, and writes go through
 * target_write, which also keeps the window in step. The typed readers and writers only convert
 * between values and big-endian bytes around these. The window is loaded by FillMemoryReadWindow
 * alone; other reads never fill it. The connection and output helpers at the end pass their work
 * on to the target, frame and output services.
 */
#include "debugger/kernel/target_memory.h"

#include <algorithm>
#include <cstring>

#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"

namespace {
MemoryReadWindow window;
// Only ever counts up here, so a caller compares the count before and after its own writes.
uint32_t failed_writes = 0;

bool target_read(std::span<uint8_t> buffer, uint32_t address)
{
    address = NormalAddress(address);
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    if (IsGlobalAddress(address) ? ReadGlobalMemory(buffer, address) : Target().ReadTargetMemory(buffer, address))
        return true;
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});  // whatever the layer left is not data
    return false;
}

// Every write goes through here: the read-ahead copy keeps what the target
// holds, so a read that follows a write of any size sees the new bytes (a
// failed write leaves the target's bytes unknown: the copy is dropped).
bool target_write(std::span<const uint8_t> bytes, uint32_t address)
{
    address = NormalAddress(address);
    const bool ok =
        IsGlobalAddress(address) ? WriteGlobalMemory(bytes, address) : Target().WriteTargetMemory(bytes, address);
    // Goes byte by byte because a write may overlap the window only in part: with a window
    // starting at 0x100, two bytes written at 0xFF change just data[0], from the second byte.
    // After a failed write, one byte inside is enough to drop the window, which also ends the
    // loop.
    for (size_t i = 0; i < bytes.size() && window.valid; ++i) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        if (!IsInMemoryReadWindow(window.valid, at, 1))
            continue;
        if (ok)
            window.data[at - window.start] = bytes[i];
        else
            window.valid = false;
    }
    if (!ok)
        ++failed_writes;
    else
        RegistersWrittenByAddress(address, bytes.size());
    return ok;
}

bool read_bytes(uint8_t* out, uint32_t address, uint32_t count, bool* ok)
{
    address = NormalAddress(address);
    // The window serves a read only when it covers all of it; otherwise the whole range comes from
    // the target.
    if (IsInMemoryReadWindow(window.valid, address, count)) {
        std::memcpy(out, window.data + (address - window.start), count);
        return true;
    }
    bool good = target_read({out, count}, address);
    // The flag is only ever cleared, never set to true, so one flag can collect the result of
    // several reads. The caller must start it as true.
    if (!good && ok != nullptr)
        *ok = false;
    return good;
}
}  // namespace

MemoryReadWindow& TheMemoryReadWindow() { return window; }

uint32_t FailedTargetWrites() { return failed_writes; }

void InvalidateMemoryReadWindow() { window.valid = false; }

bool FillMemoryReadWindow(uint32_t address, uint32_t count)
{
    // Cleared first, so that a refused read below cannot leave the new bounds marked valid over
    // zeroed data.
    window.valid = false;
    address = NormalAddress(address);
    const uint32_t global = address & GLOBAL_ADDRESS;  // a global window stays global
    address &= 0xFFFFFF;
    count = std::min(count, MEMORY_WINDOW_FILL);
    // Stops at the top of the 24-bit range: from 0xFFFFF0 a request for 512 bytes becomes 0xFFFFFF
    // - 0xFFFFF0 + 1 = 16.
    count = std::min(count, 0xFFFFFFu - address + 1);
    window.start = address;
    window.length = count;
    window.end = (address + count) & 0xFFFFFF;
    // A window reaching the top has an end that wraps to 0. The end then becomes 0xFFFFFF, the
    // last address and not one past it, while the length still gives the true size.
    if (window.end < window.start) {
        window.end = 0xFFFFFF;
        window.length = 0xFFFFFF - window.start + 1;
    }
    window.start |= global;
    window.end |= global;
    if (!target_read({window.data, count}, window.start))
        return false;
    window.valid = true;
    return true;
}

bool LoadAddressInChip(uint32_t address, uint64_t count)
{
    // The sum is made in 64 bits, so a large count cannot wrap round and seem to fit.
    const uint64_t end = uint64_t{address} + count;
    if (address < CPU_ADDRESS_SPACE)
        return end <= CPU_ADDRESS_SPACE;
    const uint32_t page = address >> 16, cpu = address & 0xFFFF;
    // For 0x3BFF0 the page is 3 and the CPU address 0xBFF0: 16 bytes end exactly at 0xC000 and
    // fit, 17 do not.
    return page <= 0xFF && cpu >= PAGE_WINDOW_START && uint64_t{cpu} + count <= PAGE_WINDOW_END;
}

bool IsInMemoryReadWindow(bool valid, uint32_t address, uint32_t length)
{
    if (!valid || address < window.start || address >= window.end)
        return false;
    // Refuses a range whose end wraps past 32 bits, as the comparisons below would take it for a
    // low address.
    if (address + length < address)
        return false;
    if (address + length < window.end)
        return true;
    // Decides by length for ranges that reach the end mark. With 16 bytes at 0xFFFFF0, a read of 4
    // from 0xFFFFFC ends past the mark 0xFFFFFF but still fits, as 12 + 4 <= 16.
    return address - window.start < window.length && address + length - window.start <= window.length;
}

uint8_t ReadTargetByte(uint32_t address, bool* ok)
{
    uint8_t b = 0;
    read_bytes(&b, address, 1, ok);
    return b;
}

uint16_t ReadTargetWord(uint32_t address, bool* ok)
{
    uint8_t b[2] = {};
    read_bytes(b, address, 2, ok);
    // The high byte comes first: 0x12, 0x34 gives 0x1234. A refused read leaves zeros, so the
    // value is 0 and only ok tells it from a real 0.
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint16_t ReadTargetWordUnsigned(uint32_t address, bool* ok) { return ReadTargetWord(address, ok); }

uint32_t ReadTargetLong(uint32_t address, bool* ok)
{
    uint8_t b[4] = {};
    read_bytes(b, address, 4, ok);
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}

bool ReadTargetBlock(std::span<uint8_t> destination, uint32_t address)
{
    // At most 65535 bytes are read in one call; a destination beyond that is left as it was, and
    // the result speaks for the part read.
    destination = destination.first(std::min<size_t>(destination.size(), 0xFFFF));
    bool ok = true;
    read_bytes(destination.data(), address, static_cast<uint32_t>(destination.size()), &ok);
    return ok;
}

bool WriteTargetByte(uint32_t address, uint8_t value) { return target_write({&value, 1}, address); }

bool WriteTargetWord(uint32_t address, uint16_t value)
{
    const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    // Both bytes go out in a single write, so a refusal counts as one failure.
    return target_write(b, address);
}

bool WriteTargetWordUnsigned(uint32_t address, uint16_t value) { return WriteTargetWord(address, value); }

bool WriteTargetLong(uint32_t address, uint32_t value)
{
    const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return target_write(b, address);
}

bool WriteTargetBlock(uint32_t address, std::span<const uint8_t> source)
{
    // Cut to 65535 bytes like the block read; a longer source has to be written in several calls.
    return target_write(source.first(std::min<size_t>(source.size(), 0xFFFF)), address);
}

int OpenTargetConnection()
{
    // The dialog loop is entered only when the direct attempt fails. If that gives no connection
    // either, the debugger is told to quit and 0 is returned.
    if (Target().ConnectTarget()) {
        Target().TargetConnectedHook();
        return 1;
    }
    if (Target().ConnectDialogLoop())
        return 1;
    PrintError({"Unable to establish connection"});
    Frame().QuitDebugger();
    return 0;
}

int CloseTargetConnection()
{
    Target().ShutdownTarget();
    return 0;
}

// Drops the window's bounds and data together; the count of failed writes is kept.
void InitTargetMemory() { window = MemoryReadWindow{}; }

void PrintFormatted(const char* format, FormatArgs args) { WriteFormattedOutput(format, args); }
void PrintFormattedDirect(const char* format, FormatArgs args) { WriteFormattedOutput(format, args); }

void PrintChar(int c)
{
    if (c == -1)
        return;
    // The formatter is given a text, so the character is wrapped in a NUL-terminated one that
    // lives until the call returns.
    const char text[2] = {static_cast<char>(c), '\0'};
    PrintFormatted("%p", {static_cast<const char*>(text)});
}

void PrintCharDirect(int c) { PrintChar(c); }

#include "debugger/target/flash_routine_runner.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_routines/routine_file.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"
#include "platform/clock.h"
#include "platform/selfpath.h"

namespace {

std::string routine_directory;
bool routine_directory_set = false;

uint16_t ram(uint16_t offset) { return static_cast<uint16_t>(Options().ramForProgramming + offset); }

int64_t now_seconds() { return clock_now().now_micros() / 1'000'000; }

}  // namespace

void SetFlashRoutineDirectory(std::string_view directory)
{
    routine_directory = directory;
    routine_directory_set = !directory.empty();
}

std::string FlashRoutineDirectory()
{
    if (routine_directory_set)
        return routine_directory;
    const std::string self = self_program_path("");
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

int LoadRamRoutine(const RoutineFileSpec& file)
{
    if (file.needsConnection && !Connection().connected)
        return 0;
    std::string path = FlashRoutineDirectory();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += file.name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ReportTargetError({"Can't Open File: ", file.bareNameOnOpen ? std::string(file.name) : path});
        return 0;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The reader checks every line: counts against the header and the line,
    // S2 and S3 by their widths, the end record.
    const RoutineFileRead read = read_routine_file(text.str());
    if (read.error) {
        ReportTargetError({file.recordPrefix, "Record is NOT MOTOROLA ", " S-records"});
        return 0;
    }
    // Records that follow each other go to the chip as one transfer.
    auto write = [&](uint32_t offset, const std::vector<uint8_t>& bytes) {
        const uint32_t at = Options().ramForProgramming + offset;
        if (file.paged)
            WriteTargetMemory(bytes, at & 0xFFFF);
        else
            WriteTargetBlockDirect(bytes, at);
    };
    std::vector<uint8_t> run;
    uint32_t run_offset = 0;
    for (const RoutineRecord& r : read.records) {
        if (!run.empty() && r.offset != run_offset + run.size()) {
            write(run_offset, run);
            run.clear();
        }
        if (run.empty())
            run_offset = r.offset;
        run.insert(run.end(), r.data.begin(), r.data.end());
    }
    if (!run.empty())
        write(run_offset, run);
    uint8_t marker[2] = {0xFF, 0xFF};
    if (!ReadTargetMemory(marker, ram(file.markerOffset)) || marker[0] != 0x00 ||
        marker[1] != static_cast<uint8_t>(file.markerLetter)) {
        ReportTargetError({file.outdated});
        return 0;
    }
    return 1;
}

// The routine starts at its entry with the interrupts masked. It sets its
// own stack and keeps nothing of the other registers, so they are written
// without being read first.
void start_routine(uint32_t entry)
{
    if (!Connection().connected)
        return;
    int32_t pc = static_cast<int32_t>(ram(entry) & 0xFFFF);
    uint16_t sp = static_cast<uint16_t>(ram(0x37E) & 0xFFFF), x = 0, y = 0, ccr = 0xD0;
    uint8_t a = 0, b = 0;
    Pod().put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
}

bool RunRamRoutine(const RoutineRun& run)
{
    start_routine(run.entry);
    if (run.erase)
        Pod().single_step();
    Pod().resume();
    ClearStop();
    const int64_t deadline = now_seconds() + run.limitSeconds;
    SetTargetRunning(true);
    for (;;) {
        if (run.limitSeconds > 0 && now_seconds() > deadline) {
            ReportTargetError({run.timeout});
            RequestStop();
            break;
        }
        Views().PollStopRequest();
        // The status alone (background mode active): one exchange with the
        // pod per poll, where test_for_freeze measures the target's clock
        // again first.
        if (StopRequested() || (Pod().read_status() & 0x40) != 0 || Pod().check_cable_error() != 0)
            break;
    }
    SetTargetRunning(false);
    if (StopRequested()) {
        AbortTarget();
        return false;
    }
    return true;
}

void RoutineWrite(uint16_t offset, std::span<const uint8_t> data) { WriteTargetBlockDirect(data, ram(offset)); }

void RoutineWriteWord(uint16_t offset, uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    RoutineWrite(offset, bytes);
}

void RoutineWriteByte(uint16_t offset, uint8_t value) { RoutineWrite(offset, {&value, 1}); }

uint8_t RoutineReadByte(uint16_t offset)
{
    uint8_t b = 0xFF;
    ReadTargetBlockDirect({&b, 1}, ram(offset));
    return b;
}

uint16_t RoutineReadWord(uint16_t offset)
{
    uint8_t b[2] = {0xFF, 0xFF};
    ReadTargetBlockDirect(b, ram(offset));
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// One register byte is one memory command of the pod (a block transfer of
// one byte would read the word around it first).
void RegisterWrite(uint16_t offset, uint8_t value)
{
    if (Connection().connected)
        Pod().write_data_byte(static_cast<int32_t>((Options().regBase + offset) & 0xFFFF), value);
}

uint8_t RegisterRead(uint16_t offset)
{
    if (!Connection().connected)
        return 0xFF;
    const uint8_t b = Pod().read_data_byte(static_cast<int32_t>((Options().regBase + offset) & 0xFFFF));
    return Pod().check_cable_error() == 0 ? b : 0xFF;
}

void RoutineWriteStack(uint16_t operandOffset) { RoutineWriteWord(operandOffset, ram(0x37E)); }

uint8_t RoutineResultA()
{
    RefreshRegisters();
    return static_cast<uint8_t>(GetCachedRegister(REG_A));
}

std::vector<FlashPiece> CutIntoPieces(uint32_t address, size_t count, size_t size, bool rows)
{
    std::vector<FlashPiece> pieces;
    size_t done = 0;
    while (done < count) {
        const uint32_t at = address + static_cast<uint32_t>(done);
        size_t n = size;
        if (rows)
            n = size - (at & (size - 1));
        n = std::min(n, count - done);
        pieces.push_back({at, done, n});
        done += n;
    }
    return pieces;
}

AlignedArea AlignToWords(std::span<const uint8_t> data, uint32_t address, bool paged)
{
    AlignedArea area{address, std::vector<uint8_t>(data.begin(), data.end())};
    auto neighbour = [paged](uint32_t at) {
        uint8_t b = 0xFF;
        if (paged)
            ReadTargetBlockPaged({&b, 1}, at);
        else
            ReadTargetMemory({&b, 1}, at);
        return b;
    };
    if (address & 1) {
        area.address = address - 1;
        area.data.insert(area.data.begin(), neighbour(address - 1));
    }
    const uint32_t end = address + static_cast<uint32_t>(data.size());
    if (end & 1)
        area.data.push_back(neighbour(end));
    return area;
}

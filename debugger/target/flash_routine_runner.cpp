#include "debugger/target/flash_routine_runner.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "debugger/kernel/command_files.h"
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

// The routine in RAM as its file gave it (offsets from RAMFORPROG), and the
// CPU address where its last run stopped, while the registers show it.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> loaded_runs;
std::optional<uint16_t> stopped_at;
// A program run's result came from RAM: of the CPU registers in the cache
// only the PC and A are the target's.
bool registers_unsettled = false;

std::optional<uint8_t> routine_byte(uint32_t offset)
{
    for (const auto& [start, bytes] : loaded_runs)
        if (offset >= start && offset - start < bytes.size())
            return bytes[offset - start];
    return std::nullopt;
}

// The loaded routine holds a branch (BRA or LBRA) at `pc` to `target`.
bool branches_to(uint16_t pc, uint16_t target)
{
    const uint32_t at = static_cast<uint16_t>(pc - Options().ramForProgramming);
    auto byte = [&](uint32_t i) { return routine_byte(at + i); };
    const auto op = byte(0), second = byte(1);
    if (!op || !second)
        return false;
    if (*op == 0x20)
        return static_cast<uint16_t>(pc + 2 + static_cast<int8_t>(*second)) == target;
    const auto high = byte(2), low = byte(3);
    if (*op == 0x18 && *second == 0x20 && high && low)
        return static_cast<uint16_t>(pc + 4 + static_cast<int16_t>(*high << 8 | *low)) == target;
    return false;
}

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
    bool refused = false;
    const std::optional<std::string> text = ReadUserInput(path, &refused);
    if (!text) {
        if (!refused)
            ReportTargetError({"Can't Open File: ", file.bareNameOnOpen ? std::string(file.name) : path});
        return 0;
    }
    // The reader checks every line: counts against the header and the line,
    // S2 and S3 by their widths, the end record.
    const RoutineFileRead read = read_routine_file(*text);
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
    loaded_runs.clear();
    stopped_at.reset();
    std::vector<uint8_t> run;
    uint32_t run_offset = 0;
    for (const RoutineRecord& r : read.records) {
        if (!run.empty() && r.offset != run_offset + run.size()) {
            write(run_offset, run);
            loaded_runs.emplace_back(run_offset, std::move(run));
            run.clear();
        }
        if (run.empty())
            run_offset = r.offset;
        run.insert(run.end(), r.data.begin(), r.data.end());
    }
    if (!run.empty()) {
        write(run_offset, run);
        loaded_runs.emplace_back(run_offset, std::move(run));
    }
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
// without being read first. A program run after a good one writes none when
// the routine stopped in front of a branch to its entry: resuming there is
// the same as a PC set to the entry with every other register kept.
void start_routine(uint32_t entry, bool program)
{
    if (!Connection().connected)
        return;
    const std::optional<uint16_t> stop = stopped_at;
    stopped_at.reset();
    if (program && stop && GetCachedRegister(REG_PC) == *stop && branches_to(*stop, ram(entry)))
        return;
    int32_t pc = static_cast<int32_t>(ram(entry) & 0xFFFF);
    uint16_t sp = static_cast<uint16_t>(ram(0x37E) & 0xFFFF), x = 0, y = 0, ccr = 0xD0;
    uint8_t a = 0, b = 0;
    Pod().put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
}

bool RunRamRoutine(const RoutineRun& run)
{
    start_routine(run.entry, !run.erase);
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

// The CPU registers alone reload the cache: the family set PPAGE for the
// run and puts the old page back itself. A failed read is no result.
uint8_t RoutineResultA()
{
    registers_unsettled = false;
    if (!Connection().connected)
        return 0xFF;
    int32_t pc = 0;
    uint16_t sp = 0, x = 0, y = 0, ccr = 0;
    uint8_t a = 0, b = 0;
    Pod().get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    if (Pod().check_cable_error() != 0)
        return 0xFF;
    SetCachedRegister(REG_PC, static_cast<uint32_t>(pc) & 0xFFFF);
    SetCachedRegister(REG_S, sp);
    SetCachedRegister(REG_X, x);
    SetCachedRegister(REG_Y, y);
    SetCachedRegister(REG_CCR, ccr & 0xFF);
    SetCachedRegister(REG_A, a);
    SetCachedRegister(REG_B, b);
    stopped_at = static_cast<uint16_t>(pc);
    return a;
}

uint8_t RoutineProgramResult(uint16_t countOffset, uint16_t count, uint16_t entry)
{
    if (!Connection().connected)
        return 0xFF;
    const auto stop = static_cast<uint16_t>(Pod().read_data_word(static_cast<int32_t>(ram(countOffset))));
    if (Pod().check_cable_error() == 0 && stop != count && branches_to(stop, ram(entry))) {
        SetCachedRegister(REG_PC, stop);
        SetCachedRegister(REG_A, 0);
        stopped_at = stop;
        registers_unsettled = true;
        return 0;
    }
    return RoutineResultA();
}

bool RoutineReportedInRam() { return registers_unsettled; }

void SettleRoutineRegisters()
{
    if (registers_unsettled)
        RoutineResultA();
    stopped_at.reset();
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

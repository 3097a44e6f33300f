// The exports of the speed, run control, BDM registers, memory, registers
// and program images. Each runs its work in the guard of its row.
#include <cstdlib>

#include "bdmpod/core/bdm.h"
#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/export_table.h"
#include "bdmpod/core/image_load.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_kind.h"
#include "bdmpod/core/registers.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/trace.h"

using namespace bdmpod;

namespace {

// Register numbers in this range stand for BDM registers, with the address in the low 16 bits:
// 0x1000FF01 & 0xFFFF gives 0xFF01. Both ends are included.
constexpr uint32_t kBdRegisterFirst = 0x1000FF00;
constexpr uint32_t kBdRegisterLast = 0x1000FF0B;

// Gathers the host's variables into one CpuValues for put_cpu_values, which writes the whole set
// at once. The casts narrow the image's fields to the widths the host uses.
CpuValues values_from(const int32_t* pc, const uint16_t* sp, const uint16_t* x, const uint16_t* y,
                      const uint16_t* ccr, const uint8_t* a, const uint8_t* b)
{
    // A variable the host did not give keeps the image's value.
    CpuValues v;
    v.pc = pc ? *pc : Registers.GetPc();
    v.sp = sp ? *sp : static_cast<uint16_t>(Registers.SP);
    v.x = x ? *x : static_cast<uint16_t>(Registers.X);
    v.y = y ? *y : static_cast<uint16_t>(Registers.Y);
    v.ccr = ccr ? *ccr : Registers.PackCcr();
    v.a = a ? *a : static_cast<uint8_t>(Registers.A);
    v.b = b ? *b : static_cast<uint8_t>(Registers.B);
    return v;
}

// The counterpart of values_from: a null pointer means the host does not want that value, and it
// is skipped.
void values_to(const CpuValues& v, int32_t* pc, uint16_t* sp, uint16_t* x, uint16_t* y, uint16_t* ccr, uint8_t* a,
               uint8_t* b)
{
    if (pc)
        *pc = v.pc;
    if (sp)
        *sp = v.sp;
    if (x)
        *x = v.x;
    if (y)
        *y = v.y;
    if (ccr)
        *ccr = v.ccr;
    if (a)
        *a = v.a;
    if (b)
        *b = v.b;
}

}  // namespace

extern "C" {

int16_t preset_communication_speed(int16_t code)
{
    // Code and flag are set together, because read_communication_speed trusts the code only while
    // SpeedKnown is set. Nothing is sent to the pod here.
    return RunExport<int16_t>("preset_communication_speed", 0, [&] {
        SpeedCode = static_cast<uint16_t>(code);
        SpeedKnown = 1;
        return code;
    });
}

int16_t read_communication_speed(void)
{
    // An unknown speed is reported as -1. Codes above 32767 come back negative, since the result
    // is signed.
    return RunExport<int16_t>("read_communication_speed", 0,
                              [] { return SpeedKnown ? static_cast<int16_t>(SpeedCode) : int16_t{-1}; });
}

uint8_t find_speed(uint16_t low, uint16_t high, uint8_t progress)
{
    return RunExport<uint8_t>("find_speed", 0, [&] { return FindSpeed(low, high, progress) ? uint8_t{1} : uint8_t{0}; });
}

uint8_t set_speed(void)
{
    return RunExport<uint8_t>("set_speed", 0, [] { return TrySync() ? uint8_t{1} : uint8_t{0}; });
}

uint8_t set_speed_no_reset(void)
{
    return RunExport<uint8_t>("set_speed_no_reset", 0, [] { return SetSpeedNoReset() ? uint8_t{1} : uint8_t{0}; });
}

uint8_t test_for_freeze(void)
{
    return RunExport<uint8_t>("test_for_freeze", 0, [] { return TestForFreeze() ? uint8_t{1} : uint8_t{0}; });
}

uint8_t go_to_background(void)
{
    return RunExport<uint8_t>("go_to_background", 0, [] { return GoToBackground() ? uint8_t{1} : uint8_t{0}; });
}

void resume(void)
{
    RunVoidExport("resume", [] { Resume(); });
}

void single_step(void)
{
    RunVoidExport("single_step", [] { SingleStep(); });
}

uint8_t read_status(void)
{
    // A status of 0 is also what a failure returns. Rule A marks the link failed in that case, so
    // check_cable_error tells the two apart; the same holds for the memory reads below.
    return RunExport<uint8_t>("read_status", 0, [] { return ReadStatusChecked(); });
}

void write_control(uint8_t value)
{
    RunVoidExport("write_control", [&] { WriteBdmStatus(value); });
}

uint8_t read_bd_byte(int32_t address)
{
    return RunExport<uint8_t>("read_bd_byte", 0, [&] { return ReadBdByte(static_cast<uint32_t>(address)); });
}

void write_bd_byte(int32_t address, uint16_t value)
{
    // The parameter is wider than the register, so only its low byte is written: 0x1234 writes
    // 0x34.
    RunVoidExport("write_bd_byte",
                  [&] { WriteBdByte(static_cast<uint32_t>(address), static_cast<uint8_t>(value & 0xFF)); });
}

uint8_t read_data_byte(int32_t address)
{
    return RunExport<uint8_t>("read_data_byte", 0, [&] { return ReadMemoryByte(static_cast<uint32_t>(address)); });
}

uint16_t read_data_word(int32_t address)
{
    return RunExport<uint16_t>("read_data_word", 0, [&] { return ReadMemoryWord(static_cast<uint32_t>(address)); });
}

int32_t read_data_long(int32_t address)
{
    return RunExport<int32_t>("read_data_long", 0, [&] { return ReadMemoryLong(static_cast<uint32_t>(address)); });
}

void write_data_byte(int32_t address, int16_t value)
{
    RunVoidExport("write_data_byte",
                  [&] { WriteMemoryByte(static_cast<uint32_t>(address), static_cast<uint8_t>(value & 0xFF)); });
}

void write_data_word(int32_t address, int16_t value)
{
    // The host passes signed numbers and the cast keeps their bits: -1 is written as 0xFFFF.
    RunVoidExport("write_data_word",
                  [&] { WriteMemoryWord(static_cast<uint32_t>(address), static_cast<uint16_t>(value)); });
}

void write_data_long(int32_t address, int32_t value)
{
    RunVoidExport("write_data_long",
                  [&] { WriteMemoryLong(static_cast<uint32_t>(address), static_cast<uint32_t>(value)); });
}

void get_data_byte_block(int32_t address, int32_t count, uint8_t* data)
{
    RunVoidExport("get_data_byte_block", [&] {
        // A count of 0 or less, or a null buffer, is no failure: nothing is read and the link
        // state stays as it was. The test must come before the cast, which would turn a negative
        // count into a huge one.
        if (count > 0 && data != nullptr)
            BlockReadSplit(static_cast<uint32_t>(address), static_cast<uint32_t>(count), data);
    });
}

void put_data_byte_block(int32_t address, int32_t count, const uint8_t* data)
{
    RunVoidExport("put_data_byte_block", [&] {
        if (count <= 0 || data == nullptr)
            return;
        bool osbdm = OsbdmPod();
        int64_t start = MicrosNow();
        BlockWrite(static_cast<uint32_t>(address), static_cast<uint32_t>(count), data);
        // Blocks of 16 bytes or fewer are not slowed down, and neither are other pods.
        if (!osbdm || count <= 16)
            return;
        // The OSBDM pods take at most 4608 bytes per second (in 64-bit
        // arithmetic: no overflow for large blocks).
        int64_t d = std::llabs(static_cast<int64_t>(static_cast<int32_t>(MicrosNow() - start)));
        // Waits only if the block went faster than the limit. 512 bytes are due to take 111111
        // microseconds; if the write took 40000, the wait is 71111. A measured time of 0, or of 5
        // seconds and more, gives no wait.
        if (d > 0 && d < 5'000'000 && int64_t{count} * 1'000'000 > int64_t{4608} * d) {
            int64_t due = int64_t{count} * 1'000'000 / 4608;
            WaitMicros(due - d);
        }
    });
}

void get_cpu_values(int32_t* pc, uint16_t* sp, uint16_t* x, uint16_t* y, uint16_t* ccr, uint8_t* a, uint8_t* b)
{
    RunVoidExport("get_cpu_values", [&] {
        CpuValues v;
        // The values are collected in a local first, so if the read throws, none of the host's
        // variables has been changed.
        GetCpuValues(v);
        values_to(v, pc, sp, x, y, ccr, a, b);
    });
}

void put_cpu_values(int32_t* pc, uint16_t* sp, uint16_t* x, uint16_t* y, uint16_t* ccr, uint8_t* a, uint8_t* b)
{
    RunVoidExport("put_cpu_values", [&] {
        // Variables that were not given are filled from the register image, then the whole set is
        // written. The copy back comes after the write, so a failed write leaves the host's
        // variables as they were.
        CpuValues v = values_from(pc, sp, x, y, ccr, a, b);
        PutCpuValues(v);
        values_to(v, pc, sp, x, y, ccr, a, b);
    });
}

uint8_t get_register(uint32_t reg, int32_t* value)
{
    return RunExport<uint8_t>("get_register", 0, [&]() -> uint8_t {
        if (value == nullptr)
            throw PodError("no value variable given");
        if (reg <= 5) {
            int32_t pc = 0;
            uint16_t sp = 0, x = 0, y = 0, ccr = 0;
            uint8_t a = 0, b = 0;
            // This export catches its own failures and returns nothing. The zeros above are what
            // the locals hold if it fails, and the failure then shows in the link state.
            get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
            // The order fixes the register numbers: 0 is PC, 1 SP, 2 the pair A and B, 3 X, 4 Y
            // and 5 CCR. With A at 0x12 and B at 0x34, number 2 gives 0x1234. set_register must
            // use the same order.
            const int32_t values[6] = {pc, sp, a * 256 + b, x, y, ccr};
            *value = values[reg];
            return 1;
        }
        if (reg >= kBdRegisterFirst && reg <= kBdRegisterLast) {
            *value = read_bd_byte(static_cast<int32_t>(reg & 0xFFFF));
            return 1;
        }
        return 0;
    });
}

uint8_t set_register(uint32_t reg, int32_t value)
{
    return RunExport<uint8_t>("set_register", 0, [&]() -> uint8_t {
        if (reg <= 5) {
            int32_t pc = 0;
            uint16_t sp = 0, x = 0, y = 0, ccr = 0;
            uint8_t a = 0, b = 0;
            // The registers are written as a set, so the present values are read first and one of
            // them is replaced. Without the read, the others would be overwritten with the zeros
            // above.
            get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
            switch (reg) {
            case 0: pc = value; break;
            case 1: sp = static_cast<uint16_t>(value); break;
            case 2:
                // The high byte goes to A and the low byte to B, the reverse of get_register:
                // 0x1234 sets A to 0x12 and B to 0x34.
                a = static_cast<uint8_t>(value >> 8);
                b = static_cast<uint8_t>(value);
                break;
            case 3: x = static_cast<uint16_t>(value); break;
            case 4: y = static_cast<uint16_t>(value); break;
            default: ccr = static_cast<uint16_t>(value); break;
            }
            put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
            return 1;
        }
        if (reg >= kBdRegisterFirst && reg <= kBdRegisterLast) {
            write_bd_byte(static_cast<int32_t>(reg & 0xFFFF), static_cast<uint16_t>(value & 0xFF));
            return 1;
        }
        // Numbers outside both ranges return 0 without an exception, so rule W writes no warning
        // for them.
        return 0;
    });
}

int16_t data_from_cpu_value(void)
{
    // Gives the low 16 bits of the last pod answer as a signed number, so 0xFFFE comes back as -2.
    return RunExport<int16_t>("data_from_cpu_value", 0, [] { return static_cast<int16_t>(LastAnswer & 0xFFFF); });
}

uint8_t load_bin_file(const char* path, int32_t address)
{
    // A null path returns 0 quietly. Under rule AF a file error also gives 0 and leaves the link
    // alone, while a command failure during the load marks it failed.
    return RunExport<uint8_t>("load_bin_file", 0,
                              [&]() -> uint8_t { return path == nullptr ? 0 : LoadBinFile(path, address); });
}

uint8_t load_srec_file(const char* path, int32_t offset)
{
    return RunExport<uint8_t>("load_srec_file", 0,
                              [&]() -> uint8_t { return path == nullptr ? 0 : LoadSrecFile(path, offset); });
}

}  // extern "C"

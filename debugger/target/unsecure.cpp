#include "debugger/target/unsecure.h"

#include "debugger/target/connection.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/target_host.h"
#include "platform/clock.h"

namespace {

constexpr uint16_t FCLKDIV = 0x100, FTSTMOD = 0x102, FCNFG = 0x103, FPROT = 0x104, FSTAT = 0x105, FCMD = 0x106,
                   FADDR = 0x108, FDATA = 0x10A;
constexpr uint16_t ECLKDIV = 0x110, EPROT = 0x114, ESTAT = 0x115, ECMD = 0x116, EADDR = 0x118, EDATA = 0x11A;
constexpr uint8_t CBEIF = 0x80, CCIF = 0x40;
// A mass erase takes some 100 ms on the chip; a command that has not
// completed after this long never will.
constexpr int64_t COMMAND_LIMIT_MICROS = 5'000'000;

void write_word(uint16_t offset, uint16_t value)
{
    RegisterWrite(offset, static_cast<uint8_t>(value >> 8));
    RegisterWrite(offset + 1, static_cast<uint8_t>(value));
}

// Launches the command and waits for its completion flag.
bool launch(uint16_t command, uint8_t code, uint16_t status)
{
    RegisterWrite(command, code);
    RegisterWrite(status, CBEIF);
    const int64_t limit = clock_now().now_micros() + COMMAND_LIMIT_MICROS;
    while (!(RegisterRead(status) & CCIF))
        if (clock_now().now_micros() > limit) {
            ReportTargetError({"Unsecuring Chip: Command Not Complete. Aborting ... "});
            return false;
        }
    return true;
}

}  // namespace

uint8_t UnsecureClockDivider(uint32_t speed)
{
    uint8_t prescaler = 0;
    if (speed >= 12800) {
        prescaler = 0x40;
        speed /= 8;
    }
    return static_cast<uint8_t>(prescaler | (speed / 200));
}

int UnsecureChip(uint32_t speedKHz)
{
    const uint8_t divider = UnsecureClockDivider(speedKHz);
    // Mass erase of every flash block (FTSTMOD reaches them all).
    RegisterWrite(FCLKDIV, divider);
    RegisterWrite(FCNFG, 0);
    RegisterWrite(FTSTMOD, 0x10);
    RegisterWrite(FPROT, 0xFF);
    write_word(FADDR, 0x8000);
    write_word(FDATA, 0x8000);
    if (!launch(FCMD, 0x41, FSTAT))
        return 0;
    // And of the EEPROM.
    RegisterWrite(ECLKDIV, divider);
    RegisterWrite(EPROT, 0xFF);
    write_word(EADDR, 0x0400);
    write_word(EDATA, 0x0000);
    if (!launch(ECMD, 0x41, ESTAT))
        return 0;
    // The reset: the chip reads its erased security byte.
    Pod().set_speed();
    SleepMilliseconds(1000);
    // The security byte 0xFE (at 0xFF0F) programmed.
    RegisterWrite(FCLKDIV, divider);
    RegisterWrite(FSTAT, 0x34);
    RegisterWrite(FCNFG, 0);
    RegisterWrite(FPROT, 0xFF);
    const uint8_t word[2] = {0xFF, 0xFE};
    WriteTargetBlockDirect(word, 0xFF0E);
    if (!launch(FCMD, 0x20, FSTAT))
        return 0;
    return Pod().set_speed();
}

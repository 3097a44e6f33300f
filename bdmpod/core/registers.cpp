/*
 * Moves the CPU registers between the target and the shared image in Registers. A fetch fills the
 * image and a store writes it out, over either the OSBDM driver's register blocks or BDM commands,
 * as OsbdmPod() decides on each call. GetCpuValues and PutCpuValues wrap these for callers that
 * hold their own copy, and both overwrite the image. Change the image only after a fetch, since a
 * store writes every register, including the ones you did not touch.
 */
#include "bdmpod/core/registers.h"

#include "bdmpod/core/bdm.h"
#include "bdmpod/core/pod_kind.h"
#include "bdmpod/core/usb_drivers.h"

namespace bdmpod {

TMCURegisters Registers;

namespace {

// The driver delivers the low byte first: 0x34, 0x12 is 0x1234. Without an installed driver the
// buffer stays zero and the register reads as 0.
uint16_t osbdm_register(uint32_t number)
{
    uint8_t buffer[2] = {0, 0};
    if (InstalledOsbdm)
        InstalledOsbdm->ReadBlock(OSBDM_CPU_REGISTER, 16, number, buffer);
    return static_cast<uint16_t>(buffer[0] | buffer[1] << 8);
}

void osbdm_set_register(uint32_t number, uint16_t value)
{
    const uint8_t buffer[2] = {lo(value), hi(value)};
    if (InstalledOsbdm)
        InstalledOsbdm->WriteBlock(OSBDM_CPU_REGISTER, 16, number, buffer);
}

void copy_out(CpuValues& v)
{
    v.pc = Registers.GetPc();
    v.sp = static_cast<uint16_t>(Registers.SP);
    v.a = static_cast<uint8_t>(Registers.A);
    v.b = static_cast<uint8_t>(Registers.B);
    v.x = static_cast<uint16_t>(Registers.X);
    v.y = static_cast<uint16_t>(Registers.Y);
    v.ccr = Registers.PackCcr();
}

}  // namespace

uint8_t TMCURegisters::PackCcr() const
{
    return static_cast<uint8_t>((S & 1) << 7 | (XFlag & 1) << 6 | (H & 1) << 5 | (I & 1) << 4 | (N & 1) << 3 |
                                (Z & 1) << 2 | (V & 1) << 1 | (C & 1));
}

void TMCURegisters::UnpackCcr(uint8_t value)
{
    C = value & 1;
    V = (value >> 1) & 1;
    Z = (value >> 2) & 1;
    N = (value >> 3) & 1;
    I = (value >> 4) & 1;
    H = (value >> 5) & 1;
    XFlag = (value >> 6) & 1;
    S = (value >> 7) & 1;
}

void ReadPcSp()
{
    if (OsbdmPod()) {
        Registers.SetPc(osbdm_register(OSBDM_PC));
        Registers.SP = osbdm_register(OSBDM_SP);
        return;
    }
    Registers.SetPc(CommandWord({BDM_READ_PC}));
    Registers.SP = CommandWord({BDM_READ_SP});
}

void FetchCpuRegisters()
{
    ReadPcSp();
    Registers.UnpackCcr(ReadBdByte(kBdmCcr));
    uint16_t d = OsbdmPod() ? osbdm_register(OSBDM_D) : CommandWord({BDM_READ_D});
    // D is A and B joined, with A on top: 0x1234 gives A 0x12 and B 0x34.
    Registers.A = d >> 8;
    Registers.B = d & 0xFF;
    Registers.X = OsbdmPod() ? osbdm_register(OSBDM_X) : CommandWord({BDM_READ_X});
    Registers.Y = OsbdmPod() ? osbdm_register(OSBDM_Y) : CommandWord({BDM_READ_Y});
}

// Writes both registers, so an SP that was not read beforehand overwrites the target's with
// whatever the image holds.
void WritePcSp()
{
    if (OsbdmPod()) {
        osbdm_set_register(OSBDM_PC, Registers.PC);
        osbdm_set_register(OSBDM_SP, static_cast<uint16_t>(Registers.SP));
        return;
    }
    Command({BDM_WRITE_PC, hi(Registers.PC), lo(Registers.PC)});
    Command({BDM_WRITE_SP, hi(Registers.SP), lo(Registers.SP)});
}

void StoreCpuRegisters()
{
    WritePcSp();
    uint8_t ccr = Registers.PackCcr();
    uint8_t a = static_cast<uint8_t>(Registers.A), b = static_cast<uint8_t>(Registers.B);
    if (OsbdmPod()) {
        const uint8_t byte[1] = {ccr};
        // Low byte first for the driver, so B precedes A; the BDM command further down takes A
        // first.
        const uint8_t d[2] = {b, a};
        if (InstalledOsbdm) {
            InstalledOsbdm->WriteBlock(OSBDM_BDM_REGISTER, 8, kBdmCcr, byte);
            InstalledOsbdm->WriteBlock(OSBDM_CPU_REGISTER, 16, OSBDM_D, d);
        }
        osbdm_set_register(OSBDM_X, static_cast<uint16_t>(Registers.X));
        osbdm_set_register(OSBDM_Y, static_cast<uint16_t>(Registers.Y));
        return;
    }
    // 0xFF06 is an even address, so its byte travels in the high half of the data word and the low
    // half is filled with 0.
    Command({BDM_WRITE_BD_BYTE, 0xFF, 0x06, ccr, 0x00});
    Command({BDM_WRITE_D, a, b});
    Command({BDM_WRITE_X, hi(Registers.X), lo(Registers.X)});
    Command({BDM_WRITE_Y, hi(Registers.Y), lo(Registers.Y)});
}

void GetCpuValues(CpuValues& v)
{
    FetchCpuRegisters();
    copy_out(v);
}

void PutCpuValues(CpuValues& v)
{
    Registers.SetPc(v.pc);
    Registers.SP = v.sp;
    Registers.A = v.a;
    Registers.B = v.b;
    Registers.X = v.x;
    Registers.Y = v.y;
    Registers.UnpackCcr(static_cast<uint8_t>(v.ccr & 0xFF));
    StoreCpuRegisters();
    // Returns the values as the image holds them, cut to register width: a pc of 0x1FFFE comes
    // back as 0xFFFE and a ccr of 0x1D0 as 0xD0. The target is not read again.
    copy_out(v);
}

bool LoopbackTest()
{
    CpuValues saved, pattern, check;
    GetCpuValues(saved);
    pattern = saved;
    pattern.x = 0xBEEF;
    pattern.y = 0xCAFE;
    PutCpuValues(pattern);
    // Refills the image from the target, so the comparison tests the link and not the values just
    // stored in memory.
    GetCpuValues(check);
    bool ok = check.x == 0xBEEF && check.y == 0xCAFE;
    // Restores before returning, whether or not the pattern came back.
    PutCpuValues(saved);
    return ok;
}

void ResetRegisters() { Registers = TMCURegisters{}; }

}  // namespace bdmpod

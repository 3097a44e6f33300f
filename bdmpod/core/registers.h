// The register image: one library-wide image of the CPU registers, filled
// from the target and written back through the BDM commands.
#pragma once

#include <cstdint>

namespace bdmpod {

struct TMCURegisters {
    uint16_t PC = 0;
    uint32_t SP = 0, X = 0, Y = 0, A = 0, B = 0;
    uint8_t S = 0, XFlag = 0, H = 0, I = 1, N = 0, Z = 0, V = 0, C = 0;

    uint8_t PackCcr() const;
    void UnpackCcr(uint8_t value);
    int32_t GetPc() const { return PC; }
    void SetPc(int32_t value) { PC = static_cast<uint16_t>(value & 0xFFFF); }
};

extern TMCURegisters Registers;

void FetchCpuRegisters();
void ReadPcSp();
void StoreCpuRegisters();
void WritePcSp();

struct CpuValues {
    int32_t pc = 0;
    uint16_t sp = 0, x = 0, y = 0, ccr = 0;
    uint8_t a = 0, b = 0;
};
// get_cpu_values: reads the registers into the image and copies them out.
void GetCpuValues(CpuValues& v);
// put_cpu_values: the values into the image, the image to the target, and
// the image back into the values.
void PutCpuValues(CpuValues& v);
// X 0xBEEF and Y 0xCAFE must come back; the saved registers are restored.
bool LoopbackTest();

void ResetRegisters();

}  // namespace bdmpod

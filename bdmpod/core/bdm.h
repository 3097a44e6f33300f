// The BDM command layer: each target operation (memory, BDM registers,
// blocks, run control, reset) as commands of the pod's byte language, or
// as calls of the OSBDM driver on the OSBDM pods. Every command ends with
// CheckLink, so a failed exchange raises CommandException.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

namespace bdmpod {

// BDM command bytes.
enum BdmCommand : uint8_t {
    BDM_BACKGROUND = 0x90,
    BDM_GO = 0x08,
    BDM_TRACE1 = 0x10,
    BDM_READ_BD_BYTE = 0xE4,
    BDM_WRITE_BD_BYTE = 0xC4,
    BDM_READ_BYTE = 0xE0,
    BDM_WRITE_BYTE = 0xC0,
    BDM_READ_WORD = 0xE8,
    BDM_WRITE_WORD = 0xC8,
    BDM_READ_D = 0x64,
    BDM_WRITE_D = 0x44,
    BDM_READ_X = 0x65,
    BDM_WRITE_X = 0x45,
    BDM_READ_Y = 0x66,
    BDM_WRITE_Y = 0x46,
    BDM_READ_PC = 0x63,
    BDM_WRITE_PC = 0x43,
    BDM_READ_SP = 0x67,
    BDM_WRITE_SP = 0x47,
};
constexpr uint16_t kBdmStatus = 0xFF01;

// The high and low byte of a 16-bit value, as commands carry them.
constexpr uint8_t hi(uint32_t v) { return static_cast<uint8_t>(v >> 8); }
constexpr uint8_t lo(uint32_t v) { return static_cast<uint8_t>(v); }
constexpr uint16_t kBdmCcr = 0xFF06;

// One command: the bytes, the last with the given time-out; `words` answer
// words read into `answer`; then CheckLink.
void Command(std::span<const uint8_t> bytes, int32_t timeout_ms = 0, uint16_t* answer = nullptr, int words = 0);
void Command(std::initializer_list<uint8_t> bytes, int32_t timeout_ms = 0);
uint16_t CommandWord(std::initializer_list<uint8_t> bytes, int32_t timeout_ms = 0);
// The time-out of SendLast (0 in Command) and of SendLastLong.
constexpr int32_t kNormal = 0;
constexpr int32_t kLong = -1;

// False when the port did not open.
bool OpenPortNumber(uint16_t n);
void InitPortAddress(uint16_t base);

uint8_t ReadMemoryByte(uint32_t a);
uint16_t ReadMemoryWord(uint32_t a);
int32_t ReadMemoryLong(uint32_t a);
void WriteMemoryByte(uint32_t a, uint8_t b);
void WriteMemoryWord(uint32_t a, uint16_t w);
void WriteMemoryLong(uint32_t a, uint32_t v);
uint8_t ReadBdByte(uint32_t a);
void WriteBdByte(uint32_t a, uint8_t b);
uint8_t ReadBdmStatus();
void WriteBdmStatus(uint8_t b);
uint16_t PodReadMemory(uint16_t a);
void PodWriteMemory(uint16_t a, uint16_t w);
void Resume();
void SingleStep();
bool TestForFreeze();
bool WaitForBackground();
bool GoToBackground();
void ForceResetOnly();

// Bytes per block command of the open link.
uint32_t BlockReadSize();
uint32_t BlockWriteSize();
void BlockReadSplit(uint32_t a, uint32_t n, uint8_t* buffer);
void BlockRead(uint32_t a, uint32_t n, uint8_t* buffer);
void BlockWrite(uint32_t a, uint32_t n, const uint8_t* buffer);

}  // namespace bdmpod

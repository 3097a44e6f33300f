// The pod link framing: one byte language over three protocols. A command
// is QueueByte for all bytes but the last, SendLast (or SendLastLong or
// SendLastAndAck) for the last, ReadAnswerWord for each answer word, then
// CheckLink, which raises CommandException when the exchange failed. The
// link status word counts down while the library waits for the pod and
// stays 0 after the first failure, so later commands fail at once until a
// port is opened or the pod is reset.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace bdmpod {

extern uint16_t LinkStatus;
extern uint16_t LinkReload;
extern uint16_t PollDivider;
extern uint32_t LastAnswer;
extern uint16_t ShortAckCable;
extern uint8_t SlowHandshake;
extern uint16_t UsbCount;  // bytes of the USB packet being built

constexpr int32_t kSendLastMs = 1250;
constexpr int32_t kSendLastEthernetMs = 3000;
constexpr int32_t kSendLastLongMs = 3000;

void QueueByte(uint8_t b);
void SendLastAndAck(uint8_t b, int32_t timeout_ms);
void SendLast(uint8_t b);
void SendLastLong(uint8_t b);
void ReadAnswerWord();
bool CheckLink();
uint8_t ReadPodPort(uint32_t port);
void WritePodPort(uint32_t port, uint8_t value);
void WaitStep();

// Loads the link for a new port or a pod reset: status and reload 0xFFFF,
// PollDivider 32, empty USB packet and programmer stream.
void ResetLink();
// All link state as when the library starts (also the PCI shadows).
void ResetLinkState();

// Entry i decodes a byte from two reads of the parallel status register,
// i = (first & 0xF0) | (second >> 4).
extern const std::array<uint8_t, 256> NibbleDecodeTable;

// Programmer-pod stream (positions from 1) and read position, for tests.
uint16_t ProgrammerStreamCount();
uint16_t ProgrammerReadPosition();

}  // namespace bdmpod

// The library's own links to the programmer and trace pods, installed as
// the programmer-pod transport at load: the serial link (a CRC-8 checked
// frame per command, the answer as a length and its bytes), the USB link
// (the USB kit's packets) and the Ethernet link (five attempts of the UDP
// exchange, with the question when the pod is in use by someone else).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace bdmpod {

void InstallProgrammerLinks();
// The serial frame of a command without its CRC byte: N, P, S when the
// command has at most 240 bytes, else 0, N high, N low, P, S.
std::vector<uint8_t> SerialFrame(std::span<const uint8_t> stream, uint8_t address);
// The CRC byte that follows it (over P and S).
uint8_t SerialFrameCrc(std::span<const uint8_t> stream, uint8_t address);

extern const char* const kPodInUseQuestion;

void ResetProgrammerPodState();

}  // namespace bdmpod

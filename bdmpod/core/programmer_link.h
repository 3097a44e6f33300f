// What the link framing and the pod reset use of the programmer pods'
// command protocol (serial, Ethernet and USB programmer pods): the open of
// each link, one command transaction with its answer, the time-outs, and
// the identity and version queries. The programmer-pod transport installs
// itself here; until it does, no serial port is present and every open and
// transaction fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bdmpod {

class ProgrammerTransport {
public:
    virtual ~ProgrammerTransport() = default;
    virtual bool SerialPortPresent(int32_t n) = 0;
    // 0 when the pod answered; the open result codes otherwise.
    virtual int32_t OpenSerial(int32_t n) = 0;
    virtual int32_t OpenUsb(int32_t n, int32_t family) = 0;
    virtual void Close() = 0;
    // One command to the pod at `address`; the answer bytes (with the
    // trailing acknowledge) in `answer`.
    virtual bool Transact(std::span<const uint8_t> stream, uint8_t address, std::vector<uint8_t>& answer,
                          int32_t timeout_ms) = 0;
    virtual bool CheckIdentity() = 0;
    virtual void ResetPod(int32_t wait_ms) = 0;
    virtual bool VersionText(std::string& text) = 0;
    // 0 Ethernet, 1 USB, 2 serial.
    virtual int32_t Link() = 0;
};

extern ProgrammerTransport* InstalledProgrammer;

// The answer of the last transaction.
extern std::vector<uint8_t> PodAnswer;

bool SerialPortPresent(int32_t n);
int32_t OpenSerialPod(int32_t n);
int32_t OpenUsbProgrammerPod(int32_t n, int32_t family);
void CloseProgrammerPod();
bool PodTransact(std::span<const uint8_t> stream, uint8_t address);
void SavePodTimeouts();
void SetPodTimeouts(int32_t ms);
void RestorePodTimeouts();
int32_t PodLink();
bool CheckPodIdentity();
void ResetPod(int32_t wait_ms);
bool PodVersionQuery(std::string& text);

void ResetProgrammerLinkState();

}  // namespace bdmpod

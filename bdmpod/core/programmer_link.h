// The programmer-pod command protocol: the programmer pods (programmer
// family) and trace pods (trace family) take commands, each a command byte
// with arguments behind an address byte, and answer them; this is the
// command layer over the three links they offer (serial, USB, Ethernet):
// the transaction and the send without answer, the time-outs, and the
// small commands the library and the firmware update use. The link framing
// carries its BDM traffic inside these commands at address byte 0x16.
//
// The links themselves are a transport installed here (programmer_pod.h
// installs the library's own at load; tests may install another).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bdmpod {

// PodLink values.
enum PodLinkValue : uint8_t { POD_ETHERNET = 0, POD_USB = 1, POD_SERIAL = 2, POD_NONE = 3 };

// Open result codes.
constexpr int32_t kPodOpenOk = 0;
constexpr int32_t kPodOpenEthernetFailed = 11;
constexpr int32_t kPodOpenSerialFailed = 16;
constexpr int32_t kPodOpenUsbFailed = 17;
constexpr int32_t kPodOpenException = 18;

// The answer buffer holds at most this many bytes.
constexpr size_t kPodAnswerCapacity = 8192;

class ProgrammerTransport {
public:
    virtual ~ProgrammerTransport() = default;
    virtual bool SerialPortPresent(int32_t n) = 0;
    // The open result codes.
    virtual int32_t OpenSerial(int32_t n) = 0;
    virtual int32_t OpenUsb(int32_t n, int32_t family) = 0;
    virtual int32_t OpenEthernet(const std::string& ip) = 0;
    virtual void Close() = 0;
    // One command to the pod at `address`, its answer bytes in `answer`.
    virtual bool Transact(std::span<const uint8_t> stream, uint8_t address, std::vector<uint8_t>& answer,
                          int32_t timeout_ms) = 0;
    // One command without waiting for an answer.
    virtual bool Send(std::span<const uint8_t> stream, uint8_t address, std::vector<uint8_t>& answer) = 0;
    virtual bool CheckIdentity() = 0;
    virtual void ResetPod(int32_t wait_ms) = 0;
    virtual bool VersionText(std::string& text) = 0;
    virtual int32_t Link() = 0;
};

extern ProgrammerTransport* InstalledProgrammer;

// The answer of the last command; the payload starts at byte 0.
extern std::vector<uint8_t> PodAnswer;

bool SerialPortPresent(int32_t n);
int32_t OpenSerialPod(int32_t n);
int32_t OpenUsbProgrammerPod(int32_t n, int32_t family);
int32_t OpenEthernetPod(const std::string& ip);
void CloseProgrammerPod();
bool PodTransact(std::span<const uint8_t> stream, uint8_t address);
bool PodSend(std::span<const uint8_t> stream, uint8_t address);
int32_t PodLink();

// The USB, serial and Ethernet answer time-outs (3000 ms each at load).
int32_t PodTimeout(uint8_t link);
void SavePodTimeouts();
void SetPodTimeouts(int32_t ms);
void RestorePodTimeouts();

bool CheckPodIdentity();
void ResetPod(int32_t wait_ms);
bool PodVersionQuery(std::string& text);

// The commands of the table.
int32_t GetPodText(uint8_t command, std::string& text);
int32_t GetPodDuration(uint8_t command, std::string& text);
std::string FormatDuration(uint32_t seconds);
uint8_t WritePodBlock(int32_t address, uint16_t length, std::span<const uint8_t> data);
uint8_t PodCommandByte(uint8_t command, uint8_t value);
bool StartPodUpdate();
bool CheckPodUpdateDone();
int32_t PodRangeValue(int32_t a, int32_t b);
void PodValuePair(int32_t& first, int32_t& second);
// Command 10's bytes 5 to 10 as "xx:xx:xx:xx:xx:xx".
std::string PodHardwareAddress();

void ResetProgrammerLinkState();

}  // namespace bdmpod

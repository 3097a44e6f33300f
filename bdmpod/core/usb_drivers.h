// The two other drivers behind the USB pod port: the FTDI driver and the
// OSBDM driver. Their transports load them and install them here; while a
// driver is not installed it offers no pods and every call through it does
// nothing and fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bdmpod {

class FtdiDriver {
public:
    virtual ~FtdiDriver() = default;
    virtual int32_t PodCount() = 0;
    virtual bool Open(int32_t n) = 0;
    virtual void Close() = 0;
    virtual void ResetAndPurge() = 0;
    virtual int32_t QueueCount() = 0;
    virtual int32_t Read(uint8_t* data, int32_t n) = 0;  // bytes read
    virtual bool Write(const uint8_t* data, int32_t n) = 0;
    virtual int32_t LastStatus() = 0;
    virtual std::string SerialText(int32_t n) = 0;
    virtual std::string DescriptionText(int32_t n) = 0;
};

// Memory types of the OSBDM block calls.
enum OsbdmMemory : uint8_t { OSBDM_TARGET = 0, OSBDM_CPU_REGISTER = 1, OSBDM_BDM_REGISTER = 3 };
// CPU register numbers of type 1.
enum OsbdmRegister : uint32_t { OSBDM_D = 0, OSBDM_X = 1, OSBDM_Y = 2, OSBDM_SP = 3, OSBDM_PC = 4 };

class OsbdmDriver {
public:
    virtual ~OsbdmDriver() = default;
    virtual int32_t PodCount() = 0;
    virtual bool Open(int32_t n) = 0;
    virtual void Close() = 0;
    virtual void Purge() = 0;
    virtual uint8_t LastStatus() = 0;
    // A 16-bit value travels low byte first in the buffer.
    virtual void ReadBlock(uint8_t type, uint8_t width, uint32_t address, std::span<uint8_t> data) = 0;
    virtual void WriteBlock(uint8_t type, uint8_t width, uint32_t address, std::span<const uint8_t> data) = 0;
    virtual void TargetGo() = 0;
    virtual void TargetStep() = 0;
    virtual void TargetHalt() = 0;
    virtual void TargetReset(int32_t mode) = 0;
    virtual uint32_t GetSpeed() = 0;  // Hz
    virtual bool SetSpeed(uint32_t khz) = 0;
    virtual void FirmwareVersion(uint8_t& major, uint8_t& minor) = 0;
    // One pod packet and its answer bytes; false when it failed.
    virtual bool Transact(std::span<const uint8_t> payload, std::vector<uint8_t>& answer, int32_t timeout_ms) = 0;
    virtual std::string SerialText(int32_t n) = 0;
    virtual std::string DescriptionText(int32_t n) = 0;
};

extern FtdiDriver* InstalledFtdi;
extern OsbdmDriver* InstalledOsbdm;

}  // namespace bdmpod

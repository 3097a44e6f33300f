// Stand-in for the FTDI driver library the older USB BDM pods are reached
// through: the 24 calls of the FTDI D2XX interface, found by name, over the
// FTDI devices of the registered sources (simulated pods) and, when the kit
// was built with libftdi1, the host's FTDI chips. The library can be made
// missing, or made to lack a call, as on a machine where it is not
// installed. Calls are made from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ftdi {

using FT_HANDLE = void*;
using FT_STATUS = uint32_t;

constexpr FT_STATUS FT_OK = 0;
constexpr FT_STATUS FT_INVALID_HANDLE = 1;
constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
constexpr FT_STATUS FT_IO_ERROR = 4;
constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
constexpr FT_STATUS FT_INVALID_PARAMETER = 6;

constexpr uint32_t FT_LIST_NUMBER_ONLY = 0x80000000;
constexpr uint32_t FT_LIST_BY_INDEX = 0x40000000;
constexpr uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr uint32_t FT_OPEN_BY_DESCRIPTION = 2;
constexpr uint32_t FT_PURGE_RX = 1;
constexpr uint32_t FT_PURGE_TX = 2;

// The calls, as the library offers them.
using FT_Open_t = FT_STATUS (*)(int number, FT_HANDLE* handle);
using FT_OpenEx_t = FT_STATUS (*)(void* arg, uint32_t flags, FT_HANDLE* handle);
using FT_Close_t = FT_STATUS (*)(FT_HANDLE handle);
using FT_Read_t = FT_STATUS (*)(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* returned);
using FT_Write_t = FT_STATUS (*)(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* written);
using FT_SetBaudRate_t = FT_STATUS (*)(FT_HANDLE handle, uint32_t baud);
using FT_SetDataCharacteristics_t = FT_STATUS (*)(FT_HANDLE handle, uint8_t bits, uint8_t stop, uint8_t parity);
using FT_SetFlowControl_t = FT_STATUS (*)(FT_HANDLE handle, uint16_t flow, uint8_t xon, uint8_t xoff);
using FT_Handle_t = FT_STATUS (*)(FT_HANDLE handle);  // ResetDevice, Set/ClrDtr, Set/ClrRts
using FT_GetModemStatus_t = FT_STATUS (*)(FT_HANDLE handle, uint32_t* status);
using FT_SetChars_t = FT_STATUS (*)(FT_HANDLE handle, uint8_t event, uint8_t event_on, uint8_t error, uint8_t error_on);
using FT_Purge_t = FT_STATUS (*)(FT_HANDLE handle, uint32_t mask);
using FT_SetTimeouts_t = FT_STATUS (*)(FT_HANDLE handle, uint32_t read_ms, uint32_t write_ms);
using FT_GetQueueStatus_t = FT_STATUS (*)(FT_HANDLE handle, uint32_t* count);
using FT_ListDevices_t = FT_STATUS (*)(void* arg1, void* arg2, uint32_t flags);
using FT_EE_UARead_t = FT_STATUS (*)(FT_HANDLE handle, uint8_t* data, uint32_t size, uint32_t* read);
using FT_EE_UAWrite_t = FT_STATUS (*)(FT_HANDLE handle, uint8_t* data, uint32_t size);
using FT_EE_Data_t = FT_STATUS (*)(FT_HANDLE handle, void* data);  // EE_Program, EE_Read
using FT_SetLatencyTimer_t = FT_STATUS (*)(FT_HANDLE handle, uint8_t ms);

}  // namespace ftdi

// Loads the library: false when it is missing.
bool ftdi_library_load();
// The call of that name, or nullptr when the library lacks it.
void* ftdi_library_function(std::string_view name);
// The library missing (false) or there again; a call it lacks (tests).
void ftdi_library_set_present(bool present);
void ftdi_library_hide_function(std::string_view name);

// One FTDI chip.
class FtdiDevice {
public:
    virtual ~FtdiDevice() = default;
    virtual std::string serial() const = 0;
    virtual std::string description() const = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual uint32_t write(std::span<const uint8_t> bytes) = 0;
    // Waits up to `timeout_ms` for the bytes; the count read.
    virtual uint32_t read(std::span<uint8_t> bytes, uint32_t timeout_ms) = 0;
    // Bytes received and not yet read.
    virtual uint32_t queue() = 0;
    virtual void purge(bool receive, bool send) = 0;
    virtual void reset() = 0;
};

class FtdiDeviceSource {
public:
    virtual ~FtdiDeviceSource() = default;
    virtual void list_devices(std::vector<std::shared_ptr<FtdiDevice>>& out) = 0;
};

void ftdi_add_source(FtdiDeviceSource* source);
void ftdi_remove_source(FtdiDeviceSource* source);
// Leaves the host's FTDI chips out (tests) or takes them in (the default).
void ftdi_use_host_usb(bool use);

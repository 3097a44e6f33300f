// Stand-in for the OSBDM driver library that evaluation boards with an
// embedded OSBDM/OSJTAG circuit are reached through, and for the USB
// run-time it needs: the 20 calls found by name, over the OSBDM devices of
// the registered sources. There is no driver for real boards here: only
// simulated devices answer. The library or the run-time can be made
// missing, or the library made to lack a call (tests). The driver holds one
// open device at a time; calls are made from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace osbdm {

// Every call answers 0 for success.
using DLL_VERSION_t = uint32_t (*)();
using init_t = uint8_t (*)();  // the number of devices
using open_t = uint8_t (*)(uint8_t index);
using plain_t = uint8_t (*)();  // close, init_hardware, target_halt, target_go, target_step
// Sends `length` bytes of `buffer` as the special command `command`; the
// answer (at most 63 bytes) replaces them and `length` becomes its size.
using exchange_t = uint8_t (*)(uint8_t command, uint32_t* length, uint8_t* buffer);
// Eight bytes: hardware version, software version, build version, target
// type, firmware type, build revision, board id, OSBDM id.
using get_version_t = uint8_t (*)(uint8_t* version);
// Speeds in units of 500 Hz.
using set_speed_t = uint8_t (*)(uint32_t speed);
using get_speed_t = uint8_t (*)(uint32_t* speed);
using target_reset_t = uint8_t (*)(uint8_t mode);
using bootloader_open_t = uint8_t (*)(uint8_t index);
using bootloader_erase_t = uint8_t (*)(uint32_t first, uint32_t last);
using bootloader_data_t = uint8_t (*)(uint32_t first, uint32_t last, uint8_t* data);  // program, verify
// Memory type (0 memory, 1 CPU registers, 3 BDM registers), width 8 or 16
// (16-bit values low byte first), address, data, count of bytes.
using block_t = uint8_t (*)(uint8_t type, uint8_t width, uint32_t address, uint8_t* data, uint32_t count);

}  // namespace osbdm

bool osbdm_usb_runtime_load();
bool osbdm_library_load();
void* osbdm_library_function(std::string_view name);
void osbdm_set_usb_runtime_present(bool present);
void osbdm_library_set_present(bool present);
void osbdm_library_hide_function(std::string_view name);

// One board's OSBDM circuit.
class OsbdmDevice {
public:
    virtual ~OsbdmDevice() = default;
    virtual bool bootloader_mode() const = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool init_hardware() = 0;
    virtual void version(uint8_t out[8]) = 0;
    virtual bool set_speed(uint32_t khz) = 0;
    virtual uint32_t speed_khz() = 0;
    virtual bool read_block(uint8_t type, uint8_t width, uint32_t address, std::span<uint8_t> data) = 0;
    virtual bool write_block(uint8_t type, uint8_t width, uint32_t address, std::span<const uint8_t> data) = 0;
    virtual bool reset(uint8_t mode) = 0;
    virtual bool halt() = 0;
    virtual bool go() = 0;
    virtual bool step() = 0;
    // A special command; `answer` receives at most 63 bytes.
    virtual bool special(uint8_t command, std::span<const uint8_t> data, std::vector<uint8_t>& answer) = 0;
    virtual bool bootloader_erase(uint32_t first, uint32_t last) = 0;
    virtual bool bootloader_program(uint32_t first, uint32_t last, const uint8_t* data) = 0;
    virtual bool bootloader_verify(uint32_t first, uint32_t last, const uint8_t* data) = 0;
};

class OsbdmDeviceSource {
public:
    virtual ~OsbdmDeviceSource() = default;
    virtual void list_devices(std::vector<std::shared_ptr<OsbdmDevice>>& out) = 0;
};

void osbdm_add_source(OsbdmDeviceSource* source);
void osbdm_remove_source(OsbdmDeviceSource* source);

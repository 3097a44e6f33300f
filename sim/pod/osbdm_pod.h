// The simulated target behind an embedded OSBDM/OSJTAG circuit, reached by
// the OSBDM driver calls (platform/osbdm.h): memory, CPU registers (D 0,
// X 1, Y 2, SP 3, PC 4) and BDM registers by block calls (every 16-bit
// value low byte first in the buffer, at width 16 also in memory),
// reset, halt, go and step, the BDM clock, the special commands 1, 51, 52
// and 170, and a bootloader mode with erasable flash for the firmware.
#pragma once

#include <vector>

#include "platform/osbdm.h"
#include "sim/pod/bdm_target.h"

class SimOsbdmDevice : public OsbdmDevice {
public:
    explicit SimOsbdmDevice(SimBdmTarget& target) : target_(target) {}

    bool bootloader_mode() const override { return in_bootloader; }
    bool open() override;
    void close() override { open_ = false; }
    bool init_hardware() override { return open_; }
    void version(uint8_t out[8]) override;
    bool set_speed(uint32_t khz) override;
    uint32_t speed_khz() override;
    bool read_block(uint8_t type, uint8_t width, uint32_t address, std::span<uint8_t> data) override;
    bool write_block(uint8_t type, uint8_t width, uint32_t address, std::span<const uint8_t> data) override;
    bool reset(uint8_t mode) override;
    bool halt() override;
    bool go() override;
    bool step() override;
    bool special(uint8_t command, std::span<const uint8_t> data, std::vector<uint8_t>& answer) override;
    bool bootloader_erase(uint32_t first, uint32_t last) override;
    bool bootloader_program(uint32_t first, uint32_t last, const uint8_t* data) override;
    bool bootloader_verify(uint32_t first, uint32_t last, const uint8_t* data) override;

    // Version bytes: hardware, software (the firmware major), build (the
    // minor), target type (4 S12), firmware type, revision, board, id.
    uint8_t versions[8] = {0x10, 4, 10, 4, 1, 0, 0, 0};
    bool in_bootloader = false;
    bool opens = true;
    std::vector<uint8_t> flash = std::vector<uint8_t>(0x10000, 0xFF);
    std::vector<std::vector<uint8_t>> specials;  // each special command as received
    uint32_t set_khz = 0;
    uint64_t calls = 0;

private:
    SimBdmTarget& target_;
    bool open_ = false;
};

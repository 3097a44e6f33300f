// The simulated programmer pod's own flash and the commands of its update:
// sectors 8 to 23 of 64 KB from 0xF0010000 (the primary kernel from
// 0xF0010000, the upgrade's second region from 0xF0040000, the secondary
// region from 0xF0090000 to 0xF010FFFF), erased to 0xFF and programmed by
// clearing bits. The 8 bytes at 0xF010FFF8 say what the pod starts after a
// reset: 0,0,0,1,0,0,0,1 the primary kernel, a length and CRC-32 that
// match the secondary region the intermediate kernel, else the primary.
//
// Commands beyond the pod's common set (address byte, command):
//   1, 33      the hardware type (one byte)
//   1, 34      the running region ("PRIMARY", "INTERMEDIATE")
//   1, 35      the FPGA design version of the pod
//   2, 37      an FPGA update pending (one byte), then the file's FPGA version
//   2, 38      the pending FPGA update forgotten
//   1, 48, n   unlock block n;  2, 5, n  erase sector n
//   2, 7       program bytes;   2, 40, a, n  CRC-32 of n bytes from a
//   2, 41      CRC-32 and length of the manufacturing image at 0xF0010400
//   2, 31      start the FPGA update;  2, 32  its result text
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

struct SimProgrammerFlash {
    static constexpr uint32_t kBase = 0xF0010000, kEnd = 0xF0110000;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kEnd - kBase, 0xFF);
    uint8_t hardware_type = 0;
    std::string region = "PRIMARY";
    std::string fpga_version = "1.00";
    std::string file_fpga_version = "1.00";
    bool fpga_pending = false;
    bool fpga_update_fails = false;
    uint32_t manufacturing_length = 0x100;
    std::vector<int> unlocked, erased;  // in the order asked
    int resets = 0;

    bool program(uint32_t address, std::span<const uint8_t> data);
    bool erase(uint8_t sector);
    uint32_t crc32(uint32_t address, uint32_t length) const;
    uint32_t word(uint32_t address) const;
    // The pod starts again: the region it runs.
    void reset();
    // The reply to an update command; false when the command is not one.
    bool command(uint8_t address, std::span<const uint8_t> c, std::vector<uint8_t>& reply);
};

// The simulated pod's bootloader: the escape commands 7, base + n that
// update the pod's own flash, and the logic device of the FX pods behind
// its JTAG operation lists. The flash is the pod memory's update block:
// 0x8000-0xBFFF on parallel cables (with the block protect register at
// 0xFF7E), 0x4000-0x7FFF on USB pods (image addresses 0xF8000-0xFBFFF).
// Erasing sets bytes to 0xFF; programming only clears bits. The original
// firmware at 0xC000 is never touched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PodAnswer;

// The FX pod's logic device: 10-bit instructions, a 14-bit address
// register selecting the main (0) or secondary (1) array, 16-bit data
// words. Words programmed after the first programming pass that follows an
// erase go to the feature row.
struct SimLogicDevice {
    static constexpr size_t kMainWords = 6912;
    static constexpr size_t kSecondaryWords = 512;
    std::vector<uint16_t> main = std::vector<uint16_t>(kMainWords, 0xFFFF);
    std::vector<uint16_t> secondary = std::vector<uint16_t>(kSecondaryWords, 0xFFFF);
    std::vector<uint16_t> feature;
    uint16_t instruction = 0;
    uint16_t address = 0;
    size_t position = 0;
    int passes[2] = {0, 0};
    bool enabled = false;
    int erases = 0;
    int32_t stuck_word = -1;  // a main-array word that programming leaves as it is

    // One operation (type and arguments); the word it answers.
    uint16_t operate(uint8_t type, std::span<const uint8_t> args);
};

class SimPodBootloader {
public:
    // Handles one 0x07 command whose sub-command belongs to the bootloader;
    // false when it does not. `base` is 0x80 on the full-speed and FX USB
    // kit pods, else 0.
    bool control(std::span<const uint8_t> c, std::vector<uint8_t>& memory, bool parallel, uint8_t base,
                 PodAnswer& a);

    std::string version = "1.05";  // the bootloader's version text
    bool in_bootloader = false;    // running the bootloader (USB pods)
    bool flash_access = false;     // between commands 133 and 134
    bool fail_erase = false;       // every erase answers failure
    int program_errors_after = -1;  // programming fails from this row on (-1 never)
    int32_t stuck_address = -1;     // a flash byte that programming leaves as it is
    int erases = 0, programs = 0, updated_starts = 0;
    SimLogicDevice logic;
    // The operation lists as received, with the words answered.
    std::vector<std::vector<uint8_t>> lists;

private:
    bool program(std::vector<uint8_t>& memory, bool parallel, uint32_t address, std::span<const uint8_t> data);
    void jtag(std::span<const uint8_t> c, PodAnswer& a);
};

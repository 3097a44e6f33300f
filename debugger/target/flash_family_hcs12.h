// The HCS12 flash and EEPROM families (DB128, DP256 in its 256 KB and
// 512 KB layouts, DJ64, E256): "pflash.sr" and "pe2prom.sr", the flash
// registers at REGBASE + 0x100 and the EEPROM registers at + 0x110, the
// clock divider, per-block protection bytes and the result in register A.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "debugger/target/flash_dispatch.h"

// One row per layout of flash blocks (block 0 holds the highest pages).
struct Hcs12FlashLayout {
    const char* name;
    int blocks;
    std::array<uint8_t, 4> erasePage;  // first page of block 0, 1, 2, 3
    int pageShift;    // block of a page: (~(page >> shift)) & mask
    int blockMask;    // 0: one block (no FCNFG)
    const char* lowSizes[4];   // the Low protection lists' sizes
    uint16_t lowEnds[4];       // their last offsets
};
std::span<const Hcs12FlashLayout> Hcs12FlashLayouts();
// The layout of a model of the HCS12 families (models outside 1-18 take
// the 512 KB layout of the DP256 family).
const Hcs12FlashLayout& Hcs12LayoutOfModel(int model);
// The layout of the model on the chip connected: an HCS12X (its part
// identification says so) behind the 512 KB layout has its blocks in the
// pages 0xE0-0xFF.
const Hcs12FlashLayout& Hcs12LayoutOfChip(int model);

// Block of a paged address; an address outside the program window (the
// fixed pages 0x3E and 0x3F) lies in block 0.
int Hcs12BlockOfAddress(const Hcs12FlashLayout& layout, uint32_t paged);
// Block number an erase of the page writes to FCNFG.
int Hcs12BlockOfPage(const Hcs12FlashLayout& layout, uint8_t page);

// The clock divider written to FCLKDIV and ECLKDIV after a routine loads.
uint8_t Hcs12ClockDivider();
// The divider the fast cable's speed code gives (divider field held to 63).
uint8_t ComputeFlashClockDivider(int speedCode, bool newerUsb);

// The FPROT value of a block from the index of its High and Low lists.
uint8_t Hcs12ProtectionByte(int highIndex, int lowIndex);
// The texts of a block's protection lists ("None" first).
std::vector<std::string> Hcs12ProtectionList(const Hcs12FlashLayout& layout, int block, bool high);

// The dialog's operations.
int Hcs12EraseFlashBlocks(const Hcs12FlashLayout& layout, std::span<const bool> boxes,
                          std::span<const uint8_t> protection);
int Hcs12ProgramFlashArea(const Hcs12FlashLayout& layout, std::span<const uint8_t> data, uint32_t address,
                          std::span<const uint8_t> protection, int load);
int Hcs12LoadFlashRoutine();

// The families' objects, installed by InstallFlashFamilies.
FlashFamily& Hcs12Family(FlashFamilyId id);

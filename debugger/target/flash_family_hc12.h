// The HC12 flash families: TK144 ("flash.sr"), TK144A and DT128
// ("tflash.sr"), KD128 and K128 with the PLL ("jflash.sr", "eflash.sr"), the
// A4's external flash ("amd29f.sr"), and the HC12 EEPROM routines
// ("e2prom.sr") of the TK144, TK144A, DT128 and A4.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "debugger/target/flash_dispatch.h"

struct FlashFileChoices;

FlashFamily& Tk144Family();
FlashFamily& Tk144aFamily();
FlashFamily& Kd128Family();
FlashFamily& A4Family();

// The "e2prom.sr" EEPROM operations (0 written to REGBASE + 0xF1 first).
int Hc12EraseEeprom();
int Hc12ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load);

// The dialogs' erase commands. TK144: blocks 0-3 (boxes 119-122) with their
// protect boxes (115-118), erased in the order 3, 2, 1, 0.
int Tk144EraseFlashBlocks(std::array<bool, 4> erase, std::array<bool, 4> protect);
// TK144A, DT128, KD128, K128: boxes 119-122 as labelled, "Erase Block n"
// erasing the block its label names (119: pages 6 and 7 ... 122: pages 0
// and 1), run from box 122 to box 119; one boot-protect value (box 115).
int Tk144aEraseFlashBlocks(std::array<bool, 4> boxes, bool protect);
int Kd128EraseFlashBlocks(std::array<bool, 4> boxes, bool protect);
// The first page of the block a box 119-122 erases.
uint8_t RowFlashPageOfBox(int box);

// TK144A timing words written at RAMFORPROG + 0x170 (none: the file's stay).
std::optional<std::array<uint16_t, 5>> Tk144aTimingWords(bool fastCable, int speedCode);
// EEPROM timing divider of the TK144A and DT128 (REGBASE + 0xEE).
uint16_t Tk144aEepromDivider(bool fastCable, int speedCode);

// KD128 block select (REGBASE + 0xFB) of a paged address.
uint8_t BlockMaskOfPage(uint32_t paged);
// The PLL around KD128 and K128 runs; 1 when it was switched on.
int SetPll();
void RestorePll();
bool PllSwitchedOn();
void ResetPllState();

// File programming (flash_file.h).
std::optional<uint32_t> Tk144FoldPhysical(uint32_t linear);
std::optional<uint32_t> A4FoldPhysical(uint32_t linear);
int Tk144FileBegin(const FlashFileChoices&);
int Tk144FileArea(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices&);
void Tk144FileEnd();
int Tk144aFileBegin(const FlashFileChoices&);
int Tk144aFileArea(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices&);
int Kd128FileBegin(const FlashFileChoices&);
int Kd128FileArea(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices&);
void Kd128FileEnd();
int A4FileBegin(const FlashFileChoices&);
int A4FileArea(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices&);

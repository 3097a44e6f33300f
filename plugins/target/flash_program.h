// Flash programming of the paged 256 KB devices: the dialog "FLASH", and
// the erase and programming runs of the RAM routine "pflash.sr" on the
// target through the pod library.
//
// The flash has four blocks of 64 KB behind the program window
// 0x8000-0xBFFF: block 0 pages 0x3C-0x3F, block 1 0x38-0x3B, block 2
// 0x34-0x37, block 3 0x30-0x33. The fixed pages at 0x4000 (0x3E) and
// 0xC000 (0x3F) are block 0's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "plugins/target/dialog_model.h"

namespace wq384 {

inline constexpr uint32_t kPpage = 0x0030;
inline constexpr uint32_t kFclkdiv = 0x100, kFcnfg = 0x103, kFprot = 0x104;  // from the register base
inline constexpr uint32_t kEraseEntry = 0x120, kParameters = 0x200, kData = 0x206;  // from the RAM start
inline constexpr size_t kChunkBytes = 512;

// The protection byte of a block from the positions chosen in its "High"
// and "Low" lists (0 for "None").
uint8_t ProtectionByte(int high_index, int low_index);
// The flash clock divider computed from the pod's speed code.
uint8_t ComputedDivider(int32_t speed_code);
// The divider written: [TARGET] FCLKDIV when set, else the computed one for
// a fast cable, else the speed code's.
uint8_t ChooseClockDivider(std::optional<int32_t> speed_code);
// A physical address of the flash (0xC0000-0xFFFFF) as page << 16 | window
// address; other addresses unchanged.
uint32_t FoldPhysical(uint32_t address);

// Loads "pflash.sr" into RAM, checks its ready marker and writes the clock
// divider; false after its box.
bool LoadFlashRoutine();
// Erases the block of `page` with its protection byte.
bool EraseBlock(uint8_t page, uint8_t protection);
// Erases the blocks whose flag is set, block 0 first; stops at a failure.
bool EraseBlocks(const bool erase[4], const uint8_t protection[4]);
// Programs `bytes` at the paged address (page << 16 | window address).
bool ProgramArea(std::vector<uint8_t> bytes, uint32_t paged_address, const uint8_t protection[4]);

struct AddressWindow {
    uint32_t from = 0, to = 0;
};
// Programs an S-record file: `paged` takes its addresses as paged ones,
// else as physical ones; with a window only its bytes.
void ProgramFile(std::FILE* file, bool paged, std::optional<AddressWindow> window, const uint8_t protection[4]);

// The dialog's model, opened, with its handler.
void OpenFlashDialog(DialogModel& dialog);
// TargetFlashProgram: the dialog's result.
int32_t RunFlashProgram(uint32_t register_base, uint32_t ram_start);

// The address mode the dialog keeps between openings (0 physical, 1 paged).
int& AddressMode();

}  // namespace wq384

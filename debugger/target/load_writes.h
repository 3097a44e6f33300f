// The bytes a program load puts into target memory: each block is classed
// as RAM, EEPROM or flash when it starts, flash and EEPROM are erased once
// per load when the options ask for it, flash and EEPROM go to the chip
// family's programming routines, everything else to a plain write, and the
// whole may be read back. Also the "Verify FLASH" dialog's comparison of
// an S-record file with target memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

void BeginProgramLoad();
void BeginObjectLoad();
// The core the program being loaded was built for (true the CPU12X); the
// first write of the load checks it against the chip's.
void SetLoadProgramCore(std::optional<bool> cpu12x);
void EndProgramLoad();
// The kernel's new-block flag: the next write starts a block and classes it.
void SetNewBlockFlag();
// 1 when the bytes were written (and verified), 0 when the load must stop.
int WriteLoadMemory(std::span<const uint8_t> data, uint32_t address);

// The class the last block was given.
bool LoadBlockIsFlash();
// The last load that wrote code wrote the address through the flash
// routines: code memory that takes no plain write (no background opcode).
bool LoadedIntoFlash(uint32_t address);
// A plain write outside a load (the kernel's memory writes). Flash takes
// none: where the last load programmed flash nothing is written; elsewhere
// (the target stopped) bytes that did not take the write outside the
// registers and the EEPROM are flash, whose controller is left idle again
// (a write into the array begins a command there, and the next programming
// would fail). Either is reported; false then, or when verify on load
// finds a difference.
bool WritePlainMemory(std::span<const uint8_t> data, uint32_t address);
bool LoadBlockIsEeprom();

// Physical S-record addresses as paged addresses: below 0x400000, page
// P >> 14 at CPU address 0x8000 + (P & 0x3FFF); none above.
std::optional<uint32_t> PhysicalToPaged(uint32_t physical);

struct VerifyRange {
    bool select = false;  // only [from, to]
    uint32_t from = 0, to = 0;
    bool physical = false;  // file addresses are physical (else paged)
};
// Progress of a verification: bytes of the file read so far, its size,
// and the data bytes verified.
using VerifyProgress = std::function<void(uint64_t read, uint64_t size, uint32_t verified)>;
// Compares the file's records with target memory; 1 after "Verify
// Successfull", 0 after an error or a cancel (its message shown).
int VerifySrecordFile(const std::string& file, const VerifyRange& range, const VerifyProgress& progress = {});

// The "Verify FLASH" dialog: its file field at opening ([FLASH] FILE), the
// address kind kept between openings, and its Verify button.
std::string VerifyDialogFile();
bool VerifyAddressesPhysical();
void SetVerifyAddressesPhysical(bool physical);
// False when the dialog stays open (its error shown), true when it closes.
bool VerifyDialogVerify(std::string_view file, bool select, std::string_view from, std::string_view to,
                        const VerifyProgress& progress = {});

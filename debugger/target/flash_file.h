// Programming an S-record file into flash through the chip family's RAM
// routines (the flash dialogs' Program command): records read line by line,
// an optional address window, physical (linear) addresses folded into paged
// ones by the family's rule, each record's kept bytes programmed as one
// area, the count of programmed bytes reported as it grows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/target/flash_dispatch.h"

// What the flash dialog hands to the file programming.
struct FlashFileChoices {
    bool paged = false;   // "Pa&ged" (else "Ph&ysical")
    bool select = false;  // "&Select": only [from, to]
    uint32_t from = 0, to = 0;
    std::array<uint8_t, 4> protection{0xA4, 0xA4, 0xA4, 0xA4};  // HCS12 families, per block
    bool protectBoot = false;                                    // box 115 (TK144A, DT128, KD128, K128)
    std::array<bool, 4> protectBlocks{};                         // TK144 boxes 115-118
    std::array<bool, 4> erase{};                                 // erase boxes 119-122
};

// Progress: characters of the file read so far, bytes programmed so far.
using FlashFileProgress = std::function<void(uint64_t characters, uint32_t programmed)>;

// 1 when every record was programmed; 0 when the routine file could not be
// loaded, a line was not an S-record or an area failed (its message shown;
// what was programmed before stays).
int ProgramSRecordFile(const std::string& path, const FlashFileChoices& choices,
                       const FlashFileProgress& progress = {});

// One line of the file: a record to skip (S0), the end (S7, S8, S9), data
// (the bytes kept in the window and the address of the first; none kept is
// no area), or no S-record (not 'S', beyond `lineLimit`, a count below the
// address and checksum or past the line, a bad digit). `width` is the
// address width in digits: S1, S2 and S3 set it, other types keep it.
struct FlashFileRecord {
    enum Kind { Bad, Skip, End, Data } kind = Bad;
    uint32_t first = 0;
    std::vector<uint8_t> kept;
};
FlashFileRecord ReadFlashFileRecord(std::string_view line, size_t lineLimit, size_t& width,
                                    const FlashFileChoices& choices);

// A physical address as the paged address the current model's family
// programs; none when the family has no page for it.
std::optional<uint32_t> FoldPhysicalAddress(uint32_t linear);

// A family's part in the file programming.
struct FlashFileFamily {
    FlashFamilyId id;
    // A linear address as a paged one; none when the family has no page for it.
    std::optional<uint32_t> (*fold)(uint32_t linear);
    size_t lineLimit;               // characters a line may hold
    const char* notSrecords;        // the message of a line that is not an S-record
    // Loads the routine and prepares the chip; 0 on failure (message shown).
    int (*begin)(const FlashFileChoices&);
    // One area at a paged address, the routine already loaded.
    int (*area)(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices&);
    void (*end)();
    // The dialog's erase of the checked boxes (`erase`), with the protection.
    int (*eraseBlocks)(const FlashFileChoices&);
    int eraseBoxes;  // boxes the dialog looks at, from 119
};
// The rows, one per family with flash routines.
std::span<const FlashFileFamily> FlashFileFamilies();
// The row of the current chip model's flash family (null: none).
const FlashFileFamily* CurrentFlashFileFamily();

// Folding rules: page := linear >> 14, CPU address := 0x8000 + (linear &
// 0x3FFF) for the linear addresses in [first, last]; others stay as they
// are, or have no page when `outsideFails`.
std::optional<uint32_t> FoldLinear(uint32_t linear, uint32_t first, uint32_t last, bool outsideFails);

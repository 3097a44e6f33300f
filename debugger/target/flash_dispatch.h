// Which chip family programs a model's flash and EEPROM and owns its
// breakpoint module, and the operations the load path, the Target menu and
// the run control call through that choice. The families themselves plug
// in here (SetFlashFamily); a family that has not been installed reports
// that its routines cannot be loaded, and fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class FlashFamilyId : uint8_t { None, TK144, TK144A, KD128, A4, DB128, DJ64, DP256, E256 };
constexpr int FLASH_FAMILY_COUNT = 9;

// One model's choices (a model outside 1-18 takes the last row).
struct FlashDispatchRow {
    int model;  // 0 for the row of the models outside 1-18
    FlashFamilyId eraseEeprom, eraseFlash, programEeprom, programFlash;
    const char* flashDialog;
    FlashFamilyId hardwareBreaks;  // None: no module (hit test 0)
    const char* hardwareBreakDialog;  // null: no dialog
    bool hardwareBreaksSettable;      // false: set and clear do nothing
};
std::span<const FlashDispatchRow> FlashDispatchTable();
const FlashDispatchRow& FlashDispatchOf(int model);

// A data address for the breakpoint module to compare, with the accesses
// that stop: 1 reads, 2 writes, 3 both.
struct DataComparator {
    uint32_t address = 0;  // as the debugger names it: a CPU, paged or global address
    uint8_t access = 3;
};

// The byte of a family's flash that secures the chip when its erased value
// stays: its CPU address, the same byte behind the page window (page << 16 |
// address), and the value that leaves the chip unsecured.
struct SecurityByte {
    uint32_t address = 0;
    uint32_t pagedAddress = 0;
    uint8_t unsecured = 0xFF;
};

// A chip family's operations. Results: 1 success, 0 failure (the family
// reports its own messages).
class FlashFamily {
public:
    virtual ~FlashFamily() = default;
    virtual int EraseEeprom() = 0;
    virtual int EraseFlash() = 0;
    virtual int ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load) = 0;
    virtual int ProgramFlash(std::span<const uint8_t> data, uint32_t address, int load) = 0;
    // Breakpoint module: 0 when the stop at pc was not the module's, else
    // 1 or 2 for its breakpoint 0 or 1.
    virtual int HardwareBreakHit(uint32_t pc) = 0;
    virtual void SetHardwareBreakpoint(uint32_t address, int first) = 0;
    virtual void ClearHardwareBreakpoints() = 0;
    // Sets the module to stop the chip after an instruction that makes one
    // of the accesses (one comparator each, at most HardwareComparators()),
    // and before the instructions at the code addresses, which take the
    // first comparators; false when the chip's module cannot compare data,
    // or not beside code addresses (the caller watches another way).
    virtual bool SetDataBreakpoints(std::span<const DataComparator>, std::span<const uint32_t>) { return false; }
    // The comparators whose match stopped the chip in the run that ended
    // (bit n: the n-th given, the code addresses first), where the module
    // tells it (the HCS12X's match flags); nullopt for a module that keeps
    // no such record (the caller sorts its stop another way).
    virtual std::optional<uint8_t> HardwareBreakMatches() { return std::nullopt; }
    // The comparators of the chip's module that run control may give code
    // or data addresses.
    virtual int HardwareComparators() { return 2; }
    // The module compares code addresses and data accesses at once (each
    // comparator on its own), not only one kind in all of them.
    virtual bool ComparesCodeWithData() { return false; }
    // Before the target runs on the module: a module that disarms itself
    // at each break is armed again with what it was given.
    virtual void ArmHardwareBreakpoints() {}
    // The security byte in the flash EraseFlash erases; none for a family
    // whose chips have no security.
    virtual std::optional<SecurityByte> FlashSecurityByte() { return std::nullopt; }
    // After a plain write that flash at the paged address did not take: a
    // controller whose command sequence begins with a write into its array
    // is left idle again, the sequence ended without running a command and
    // its error flags cleared. Nothing for controllers a plain write does
    // not start.
    virtual void EndPlainFlashWrite(uint32_t) {}
};
// Installs a family (null: the family that is not available).
void SetFlashFamily(FlashFamilyId id, FlashFamily* family);

// The dispatch operations of the current chip model. A model without EEPROM
// operations erases nothing (success) and refuses EEPROM data (reported).
int EraseEeprom();
int EraseFlash();
// The security byte of the flash EraseFlash erases on the current model.
std::optional<SecurityByte> FlashSecurityByte();
int ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load);
int ProgramFlash(std::span<const uint8_t> data, uint32_t address, int load);
// The controller of the flash a plain write at the address did not take
// left idle (FlashFamily::EndPlainFlashWrite).
void EndPlainFlashWrite(uint32_t address);
int HardwareBreakHit(uint32_t pc);
void SetHardwareBreakpoint(uint32_t address, int first);
void ClearHardwareBreakpoints();
// The module set for data accesses (and the code addresses before them)
// while run control may set it; false when there is none that can
// (ClearHardwareBreakpoints ends it).
bool SetDataBreakpoints(std::span<const DataComparator> comparators, std::span<const uint32_t> code = {});
// What the chip's module (run control's or the user's) tells of the stop
// of the run that ended: the comparators that matched (0: the module did
// not stop it); nullopt when it cannot tell.
std::optional<uint8_t> HardwareBreakMatches();
// The comparators run control may use: 0 when the chip has no module or
// the user holds it.
int HardwareComparatorCount();
// Called before each resume of a free run: a module that disarms itself
// at its break is armed again (run control's comparators, or the user's
// settings while the user owns it).
void ArmHardwareBreakpoints();
// The chip's module takes code addresses and data accesses in one run.
bool HardwareComparesCodeWithData();
// Before a run in a mode that gives the module none of the table's
// breakpoints: comparators run control set and has not cleared since (the
// hardware mode's planting, the stops of a step over a call), or the
// user's settings left in the module the user handed back, are cleared.
// Nothing happens while the user owns the module.
void ReleaseHardwareBreakpoints();

// The owner flag of the chip's breakpoint module: set while the user has
// it (hardware-breakpoint dialogs), cleared by a target reset.
bool HardwareBreaksAllocatedToUser();
// The chip has a breakpoint module that run control may set (not the user's).
bool HardwareBreaksAvailable();
void SetHardwareBreaksAllocatedToUser(bool user);

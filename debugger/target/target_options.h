// The debugger's knowledge of the target board: the chip model, where its
// register block, EEPROM and programming RAM lie, the execution mode, what
// happens on connection and load. Read from the settings file at the first
// connection, written back after the Setup dialog; the Target menu's state
// and commands; the logic of the Setup, Ram Address and Speed dialogs.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/target/target_host.h"

// Execution modes.
constexpr int EXEC_ISTEP = 1;     // instruction steps
constexpr int EXEC_BGNDSTEP = 2;  // background opcodes planted as breakpoints
constexpr int EXEC_HDBKSTEP = 4;  // the chip's breakpoint module

struct TargetOptions {
    int chipModel = 1;
    int execMode = EXEC_HDBKSTEP;
    bool flashEnable = true;
    bool eepromEnable = true;
    bool eraseFlashOnLoad = true;
    bool eraseEepromOnLoad = true;
    bool resetOnConnect = true;
    bool resetOnLoad = true;
    bool verifyOnLoad = false;
    uint32_t ramForProgramming = 0x2000;
    uint32_t eepromStart = 0x400;
    uint32_t eepromEnd = 0xFFF;
    uint32_t regBase = 0;
    bool resetPcFromVector = true;
    bool pcAdjust = true;  // a stop at a background opcode reports the PC one byte after it
    uint32_t delayMs = 10;
    uint32_t resetDelayMs = 0;
    std::string inits;       // at most 255 characters
    std::string resetInits;  // at most 255 characters
    bool kd128Available = false;
    bool k128Available = false;
    int specifiedSpeedKHz = 16000;
    // From the chip model (SelectPpageRegister).
    uint32_t ppageAddress = 0xFF;
    bool eepromPresent = true;
};
TargetOptions& Options();
// The part of the EEPROM range the chip shows: the range less what the
// register block at REGBASE hides. Nothing for a chip without EEPROM, or
// whose EEPROM lies wholly under its registers; loads write no EEPROM
// there and erase none.
std::optional<std::pair<uint32_t, uint32_t>> VisibleEepromRange();
// What a load read of the chip's part identification: its core, and with
// it the register block the chip itself has where it is larger than its
// model's (an HCS12X behind an HCS12 model: 0x800 bytes).
void NoteChipCore(bool cpu12x);
// The chip's core is the CPU12X: as the last load read it, else by the
// chip model (the one whose simulated chip is the HCS12X).
bool ChipCoreIsCpu12x();
// The options as at start-up, the menu as before any connection.
void ResetTargetOptions();

void ReadTargetOptions();
void SaveTargetOptions();
void UpdateTargetMenu();
const TargetMenuState& TargetMenu();
void SelectPpageRegister();
// Sets the model from its Target menu item (20060-20077); false for another id.
bool SelectChipFromMenu(int menuId);

// The Target menu's commands; 1 when the id is one of the menu's.
int TargetMenuCommand(int id);
int InitTargetMenuHandles();
int TargetMenuSelectHook();
int ShowTargetMenuHelp(int id);
int IsTargetCommand(const char* text);

// "%i.%2i" of a version number (value / 100, value % 100).
std::string VersionText(int value);
std::string GetDllVersionText();
// The pod firmware version while the link answers, else " ??.??".
std::string GetFirmwareVersionText();

// The Setup dialog: the values it opens with ...
struct SetupDialogState {
    std::string dllVersion, firmwareVersion, cable;
    std::vector<std::string> cableList;  // "Wirebox" (parallel link only), "Hubcat"
    std::string cableSelection;
    bool busSpeedEnabled = true;
    std::vector<std::string> portList;   // "LPT1" ... "USB1" ...
    std::string portSelection;
    std::vector<std::string> targetList;
    std::string targetSelection;
    std::string eepromStart, eepromEnd, regBase, ramForProgramming, inits, resetInits;
    bool eraseEeprom = false, eraseFlash = false, verify = false, resetOnConnect = false, resetOnLoad = false,
         eepromEnable = false, flashEnable = false;
    int execRadio = 222;  // 220, 221 or 222
    std::string altSpeed, resetSpeed;
    bool busClock = false;        // "&Bus Speed" checked, the speed fields shown
    bool eepromControls = true;   // controls 225-230 shown
};
// (opening turns mode 4 into 2 on an A4)
SetupDialogState OpenSetupDialog();

// ... the defaults a selection in its Target list brings ...
struct ChipSelectionDefaults {
    uint32_t ramForProgramming;
    uint32_t eepromStart, eepromEnd;
    bool eepromControls;
};
ChipSelectionDefaults SelectionDefaults(std::string_view targetText);
// (the selection's EEPROM range is taken at once, also when the dialog is cancelled)
void ApplyTargetSelection(std::string_view targetText);
// (a cable selection sets the fast-cable flag at once: "Hubcat" on, "Wirebox" off)
void ApplyCableSelection(std::string_view cable);

// ... and what OK applies.
struct SetupChoices {
    bool hubcat = true;
    bool eraseEeprom = true, eraseFlash = true, verify = false, resetOnConnect = true, resetOnLoad = true,
         eepromEnable = true, flashEnable = true;
    std::string port = "USB1";
    std::string target = "A4";
    std::string regBase = "0x0", ramForProgramming = "0x2000";
    int execRadio = 222;
    std::string resetSpeed = "2000", altSpeed = "2000";
    bool busClock = false;
    std::string inits, resetInits;
    std::string eepromStart = "0x400", eepromEnd = "0xfff";
};
void ApplySetupChoices(const SetupChoices& choices);

// The "Ram Address" dialog: the text it shows and what OK applies.
std::string RamAddressText();
void ApplyRamAddress(std::string_view text);

// The code of the Speed dialog's clock speed: 200000 / kHz - 1.
int SpeedDialogCode(int kHz);
// Connects at the speed the Speed dialog gives and, with the register
// test, checks that X takes a value (a secured chip refuses it); 1 when
// the connection holds.
int TrySpecifiedSpeed(bool registerTest = true);
// The Target menu's "Unsecure Chip" (20042): a connection at the specified
// speed, then the chip mass-erased and unsecured, "Done. Try to reconnect".
void UnsecureAtSpecifiedSpeed();

// Numbers of the settings and dialogs: automatic radix ("0x" hexadecimal,
// "0b" binary, a leading 0 octal, else decimal); what is not a number is 0.
int32_t ParseSettingNumber(std::string_view text);
uint32_t ParseSettingUnsigned(std::string_view text);
// "0x" and lower-case hexadecimal digits.
std::string HexText(uint32_t value);

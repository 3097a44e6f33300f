// The connection settings: the choices the connection manager keeps in
// "podcfg.ini" (or the host's store), read by init_interface and the silent
// connection and written after every connection through the dialog export.
// The speed code and its known flag (IO_DELAY_CNT, IO_DELAY_SET) and the
// old code after a frequency change are the speed module's own variables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bdmpod {

enum SpeedFamily { FREQ_FX, FREQ_NORMAL, FREQ_OSJTAG, FREQ_GYREX, FREQ_SKEINPATH, FREQ_QUOREL, kSpeedFamilies };

extern int32_t InterfaceSelection;
extern int32_t SpeedCodeSet[kSpeedFamilies];
extern uint16_t ResetDelay;  // RESET_DELAY, milliseconds
extern uint16_t SettingsPort;
extern std::string SettingsIp;
extern bool ShowDialog;
extern int32_t NoConnectionDialog;
// Power options.
extern uint8_t UseGyrexProRelays;
extern uint8_t GyrexProPowerOffOnExit;
extern int32_t GyrexProCurrentVoltage;
extern int32_t GyrexProPowerDownDelay;
extern int32_t GyrexProPowerUpDelay;
extern int32_t HubcatPowerUpDelay;
extern int32_t HubcatPowerDownDelay;
// Connection options (also set by pre_hardware_connect).
extern uint8_t SetClkSw;
extern uint8_t HotPlugging;
extern uint8_t DetectRunning;
extern uint8_t ResyncOnCopReset;
extern int32_t HighIoDelayConstForPll;
extern std::string CpuTargetTypeName;

void ReadConnectionSettings();
void WriteConnectionSettings();

// The code set the BDM layer uses, a copy of SpeedCodeSet made whenever
// the set changes.
extern int32_t ActiveSpeedCodes[kSpeedFamilies];
void MakeSpeedCodeSetActive();

// The speed family of a port under an interface (-1 none): ports 0 and
// 180 up by the interface, 11-19 PCI cards, 20-39 by the USB pod's
// descriptor, 40-119 programmer pods, 120-179 trace pods, 1-10 none.
int32_t SpeedFamilyOf(int32_t interface_selection, int32_t port);
// The stored code of that family (0 for none), and a speed list line
// stored as the family's code (nothing for none).
int32_t StoredSpeedCode(int32_t interface_selection, int32_t port);
void StoreSpeedCode(int32_t interface_selection, int32_t port, int32_t line);
// The speed list's line of a code: 0-31 themselves, then one line per
// power of two up to 4095, anything else line 0.
int32_t SpeedCodeToListIndex(int32_t code);

// The target CPU types the dialog lists, and the selection by name.
const std::vector<std::string>& CpuTargetTypes();
extern int32_t SelectedCpuTargetType;
void SelectCpuTargetType(const std::string& name);

// The port kinds (mask: 1 parallel, 2 PCI, 4 USB BDM, 8 serial, 16
// Ethernet, 32 USB programmer or trace) and the link protocol of the
// selected interface; without the dialog 7 and 0.
uint8_t InterfacePortKinds();
uint8_t InterfaceLinkProtocol();

void ResetConnectionSettings();

}  // namespace bdmpod

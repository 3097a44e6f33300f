// The connection settings: the choices the connection manager keeps in
// "podcfg.ini" (or the host's store), read by init_interface and the silent
// connection and written after every connection through the dialog export.
// The speed code and its known flag (IO_DELAY_CNT, IO_DELAY_SET) and the
// old code after a frequency change are the speed module's own variables.
#pragma once

#include <cstdint>
#include <string>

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

// The port kinds (mask: 1 parallel, 2 PCI, 4 USB BDM, 8 serial, 16
// Ethernet, 32 USB programmer or trace) and the link protocol of the
// selected interface; without the dialog 7 and 0.
uint8_t InterfacePortKinds();
uint8_t InterfaceLinkProtocol();

void ResetConnectionSettings();

}  // namespace bdmpod

#include "bdmpod/core/connection_settings.h"

#include "bdmpod/core/host.h"
#include "bdmpod/core/speed.h"

namespace bdmpod {

int32_t InterfaceSelection;
int32_t SpeedCodeSet[kSpeedFamilies];
uint16_t ResetDelay;
uint16_t SettingsPort;
std::string SettingsIp;
bool ShowDialog;
int32_t NoConnectionDialog;
uint8_t UseGyrexProRelays;
uint8_t GyrexProPowerOffOnExit;
int32_t GyrexProCurrentVoltage;
int32_t GyrexProPowerDownDelay;
int32_t GyrexProPowerUpDelay;
int32_t HubcatPowerUpDelay;
int32_t HubcatPowerDownDelay;
uint8_t SetClkSw;
uint8_t HotPlugging;
uint8_t DetectRunning;
uint8_t ResyncOnCopReset;
int32_t HighIoDelayConstForPll;
std::string CpuTargetTypeName;

namespace {

const char* const kFreqKeys[kSpeedFamilies] = {"FREQ_FX",    "FREQ_NORMAL",    "FREQ_OSJTAG",
                                               "FREQ_GYREX", "FREQ_SKEINPATH", "FREQ_QUOREL"};

int32_t get(const char* section, const char* key, int32_t fallback)
{
    return GET_INI_INTEGER(SettingsFileName(), section, key, fallback);
}
void put(const char* section, const char* key, int32_t value)
{
    PUT_INI_INTEGER(SettingsFileName(), section, key, value);
}
uint8_t get_byte(const char* section, const char* key, uint8_t fallback)
{
    return static_cast<uint8_t>(get(section, key, fallback));
}

}  // namespace

void ResetConnectionSettings()
{
    InterfaceSelection = 0;
    const int32_t codes[kSpeedFamilies] = {4, 0, 0, 3, 3, 1};
    for (int i = 0; i < kSpeedFamilies; ++i)
        SpeedCodeSet[i] = codes[i];
    ResetDelay = 0;
    SettingsPort = 0;
    SettingsIp.clear();
    ShowDialog = true;
    NoConnectionDialog = 0;
    UseGyrexProRelays = 1;
    GyrexProPowerOffOnExit = 0;
    GyrexProCurrentVoltage = 255;
    GyrexProPowerDownDelay = 250;
    GyrexProPowerUpDelay = 250;
    HubcatPowerUpDelay = 1000;
    HubcatPowerDownDelay = 250;
    SetClkSw = 0;
    HotPlugging = 0;
    DetectRunning = 0;
    ResyncOnCopReset = 0;
    HighIoDelayConstForPll = 40;
    CpuTargetTypeName.clear();
}

void ReadConnectionSettings()
{
    SpeedCode = static_cast<uint16_t>(get("STARTUP", "IO_DELAY_CNT", 0));
    for (int i = 0; i < kSpeedFamilies; ++i)
        SpeedCodeSet[i] = get("STARTUP", kFreqKeys[i], SpeedCodeSet[i]);
    ResetDelay = static_cast<uint16_t>(get("STARTUP", "RESET_DELAY", ResetDelay));
    SettingsPort = static_cast<uint16_t>(get("STARTUP", "PORT", 1));
    InterfaceSelection = get("STARTUP", "interface_selection", 1);
    // A kind's base number is no port: take its first port.
    for (uint16_t base : {0, 10, 20, 40, 60, 100, 120, 160})
        if (SettingsPort == base) {
            SettingsPort = static_cast<uint16_t>(base + 1);
            break;
        }
    SettingsIp = GET_INI_STRING(SettingsFileName(), "PORT", "IP", SettingsIp);
    ShowDialog = get("STARTUP", "SHOWDIALOG", 0) == 1;
    NoConnectionDialog = get("QZDEBUG", "NOCONNECTIONGDLG", 0);
    if (NoConnectionDialog == 1)
        ShowDialog = false;
    SpeedKnown = get_byte("STARTUP", "IO_DELAY_SET", SpeedKnown);
    OldSpeedCode = get("STARTUP", "frequency_has_changed_old_io_delay_cnt", OldSpeedCode);
    UseGyrexProRelays = get_byte("STARTUP", "USE_GYREXPRO_RELAYS", UseGyrexProRelays);
    GyrexProPowerOffOnExit = get_byte("STARTUP", "GyrexPro_poweroffonexit", GyrexProPowerOffOnExit);
    GyrexProCurrentVoltage = get("STARTUP", "GyrexPro_currentvoltage", GyrexProCurrentVoltage);
    GyrexProPowerDownDelay = get("STARTUP", "GyrexPro_PowerDownDelay", GyrexProPowerDownDelay);
    GyrexProPowerUpDelay = get("STARTUP", "GyrexPro_PowerUpDelay", GyrexProPowerUpDelay);
    HubcatPowerUpDelay = get("STARTUP", "Hubcat_PowerUpDelay", HubcatPowerUpDelay);
    HubcatPowerDownDelay = get("STARTUP", "Hubcat_PowerDownDelay", HubcatPowerDownDelay);
    SetClkSw = get_byte("UXD12", "SETCLKSW", SetClkSw);
    HotPlugging = get_byte("UXD12", "HOTPLUGGING", HotPlugging);
    DetectRunning = get_byte("UXD12", "DETECTRUNNING", DetectRunning);
    ResyncOnCopReset = get_byte("UXD12", "RESYNCONCOPRESET", ResyncOnCopReset);
    SpeedKnown = get("UXD12", "BDMAutoSpeed", SpeedKnown ? 0 : 1) == 0 ? 1 : 0;
    SpeedCode = static_cast<uint16_t>(get("UXD12", "BDMClockSpeed", SpeedCode));
    HighIoDelayConstForPll = get("UXD12", "HIGHIODELAYCONSTFORPLL", HighIoDelayConstForPll);
    if (SpeedCode > 4096)
        SpeedCode = 4096;
    CpuTargetTypeName = GET_INI_STRING(SettingsFileName(), "STARTUP", "CPUTARGETTYPENAME", "");
}

void WriteConnectionSettings()
{
    put("STARTUP", "IO_DELAY_SET", SpeedKnown);
    put("STARTUP", "frequency_has_changed_old_io_delay_cnt", OldSpeedCode);
    PUT_INI_STRING(SettingsFileName(), "STARTUP", "CPUTARGETTYPENAME", CpuTargetTypeName);
    put("STARTUP", "USE_GYREXPRO_RELAYS", UseGyrexProRelays);
    put("STARTUP", "GyrexPro_poweroffonexit", GyrexProPowerOffOnExit);
    put("STARTUP", "GyrexPro_currentvoltage", GyrexProCurrentVoltage);
    put("STARTUP", "GyrexPro_PowerDownDelay", GyrexProPowerDownDelay);
    put("STARTUP", "GyrexPro_PowerUpDelay", GyrexProPowerUpDelay);
    put("STARTUP", "Hubcat_PowerDownDelay", HubcatPowerDownDelay);
    put("STARTUP", "Hubcat_PowerUpDelay", HubcatPowerUpDelay);
    put("UXD12", "SETCLKSW", SetClkSw);
    put("UXD12", "HOTPLUGGING", HotPlugging);
    put("UXD12", "DETECTRUNNING", DetectRunning);
    put("UXD12", "RESYNCONCOPRESET", ResyncOnCopReset);
    put("UXD12", "BDMAutoSpeed", 1 - (SpeedKnown != 0 ? 1 : 0));
    put("UXD12", "BDMClockSpeed", SpeedCode);
    put("UXD12", "HIGHIODELAYCONSTFORPLL", HighIoDelayConstForPll);
    put("STARTUP", "IO_DELAY_CNT", SpeedCode);
    for (int i = 0; i < kSpeedFamilies; ++i)
        put("STARTUP", kFreqKeys[i], SpeedCodeSet[i]);
    put("STARTUP", "RESET_DELAY", ResetDelay);
    put("STARTUP", "PORT", SettingsPort);
    put("STARTUP", "interface_selection", InterfaceSelection);
    PUT_INI_STRING(SettingsFileName(), "PORT", "IP", SettingsIp);
    put("STARTUP", "SHOWDIALOG", ShowDialog ? 1 : 0);
}

uint8_t InterfacePortKinds() { return 7; }
uint8_t InterfaceLinkProtocol() { return 0; }

}  // namespace bdmpod

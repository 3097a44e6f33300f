/*
 * Holds the connection choices as global variables, loads and saves them in the settings file, and
 * translates between ports, interfaces, speed families and lines of the speed list. Reading passes
 * the current value as the fallback for most keys, so the defaults of a reset count only if the
 * reset runs before the read. Edits to the speed codes go into SpeedCodeSet and reach
 * ActiveSpeedCodes only through MakeSpeedCodeSetActive. The selected interface also determines
 * which port kinds and which link protocol are reported.
 */
#include "bdmpod/core/connection_settings.h"

#include <algorithm>

#include "bdmpod/core/forms.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/usb_port.h"

namespace bdmpod {

int32_t InterfaceSelection;
// Indexed by SpeedFamily. StoreSpeedCode changes this set alone, so its caller must make the set
// active before the new code counts in ActiveSpeedCodes.
int32_t SpeedCodeSet[kSpeedFamilies];
uint16_t ResetDelay;
uint16_t SettingsPort;
std::string SettingsIp;
bool ShowDialog;
// 1 forces ShowDialog off when the settings are read. It is read from the file but not written
// back.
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
int32_t ActiveSpeedCodes[kSpeedFamilies];
// Index into CpuTargetTypes(), kept in range by SelectCpuTargetType.
int32_t SelectedCpuTargetType;

namespace {

// In the order of SpeedFamily, because one index serves both this table and SpeedCodeSet. A new
// family needs its key at the same place.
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

// Does not touch SpeedCode, SpeedKnown and OldSpeedCode, which belong to the speed module.
void ResetConnectionSettings()
{
    InterfaceSelection = 0;
    // One default per family in enum order: FREQ_FX gets 4, FREQ_GYREX and FREQ_SKEINPATH 3,
    // FREQ_QUOREL 1.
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
    SelectedCpuTargetType = 0;
    MakeSpeedCodeSetActive();
}

void MakeSpeedCodeSetActive() { std::copy(std::begin(SpeedCodeSet), std::end(SpeedCodeSet), ActiveSpeedCodes); }

// The list is built at the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& CpuTargetTypes()
{
    // Each line as the form takes it over: at most 59 characters.
    static const std::vector<std::string> types = [] {
        std::vector<std::string> lines = {"HC12/HCS12 - Autodetect Device Type"};
        for (std::string& line : lines)
            line = line.substr(0, 59);
        return lines;
    }();
    return types;
}

// Names are compared without surrounding blanks. An empty or unknown name selects entry 0, yet the
// name itself is kept as given, so the next write stores it unchanged. Among equal entries the
// last one wins.
void SelectCpuTargetType(const std::string& name)
{
    std::string trimmed = TrimText(name);
    const std::vector<std::string>& types = CpuTargetTypes();
    int32_t chosen = 0;
    if (!trimmed.empty())
        for (size_t i = 0; i < types.size(); ++i)
            if (TrimText(types[i]) == trimmed)
                chosen = static_cast<int32_t>(i);
    SelectedCpuTargetType = chosen < static_cast<int32_t>(types.size()) ? chosen : 0;
    CpuTargetTypeName = name;
}

int32_t SpeedFamilyOf(int32_t interface_selection, int32_t port)
{
    // Ports 1 to 179 speak for themselves; only outside that range does the interface decide.
    // Interface 3 with port 0 gives FREQ_GYREX, while interface 0 with port 0 has no family.
    if (port == 0 || port >= 180) {
        switch (interface_selection) {
        case 1: return FREQ_NORMAL;
        case 2:
        case 3:
        case 4: return FREQ_GYREX;
        case 90:
        case 91: return FREQ_SKEINPATH;
        default: return -1;
        }
    }
    if (port >= 11 && port <= 19)
        return FREQ_QUOREL;
    if (port >= 20 && port <= 39) {
        // The device index is the offset from 20, so port 23 asks for device 3. Upper case makes
        // the searches below independent of the descriptor's spelling.
        std::string text = UpperCaseText(UsbDeviceText(port - 20, 99));
        // Tested before "FX", so a descriptor that holds both texts counts as FREQ_OSJTAG.
        if (text.find("OSBDM") != std::string::npos || text.find("OSJTAG") != std::string::npos)
            return FREQ_OSJTAG;
        return text.find("FX") != std::string::npos ? FREQ_FX : FREQ_NORMAL;
    }
    if (port >= 40 && port <= 119)
        return FREQ_GYREX;
    if (port >= 120 && port <= 179)
        return FREQ_SKEINPATH;
    return -1;
}

int32_t StoredSpeedCode(int32_t interface_selection, int32_t port)
{
    int32_t family = SpeedFamilyOf(interface_selection, port);
    return family < 0 ? 0 : SpeedCodeSet[family];
}

void StoreSpeedCode(int32_t interface_selection, int32_t port, int32_t line)
{
    int32_t code = line;
    bool programmer = interface_selection >= 2 && (interface_selection <= 4 || interface_selection == 90 ||
                                                   interface_selection == 91);
    if (line >= 32 && programmer) {
        int64_t c = (int64_t{32} << std::min(line - 31, 20)) - 1;
        code = static_cast<int32_t>(std::min<int64_t>(c, 4095));
    }
    int32_t family = SpeedFamilyOf(interface_selection, port);
    if (family >= 0)
        SpeedCodeSet[family] = code;
}

int32_t SpeedCodeToListIndex(int32_t code)
{
    if (code >= 0 && code <= 31)
        return code;
    int32_t line = 32;
    for (int32_t top = 63; top <= 4095; top = top * 2 + 1, ++line)
        if (code <= top && code > top / 2)
            return line;
    return 0;
}

// A missing key leaves most variables as they are. The port and the interface fall back to 1
// instead, the dialog flag to off and the target type to an empty name, whatever they held before.
void ReadConnectionSettings()
{
    SpeedCode = static_cast<uint16_t>(get("STARTUP", "IO_DELAY_CNT", 0));
    for (int i = 0; i < kSpeedFamilies; ++i)
        SpeedCodeSet[i] = get("STARTUP", kFreqKeys[i], SpeedCodeSet[i]);
    MakeSpeedCodeSetActive();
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
    // An Ethernet pod is kept by its address: its port is where that
    // address stands in its list now.
    if ((SettingsPort >= 60 && SettingsPort <= 99) || (SettingsPort >= 120 && SettingsPort <= 159)) {
        // FindEthernetPort updates the number it is given, hence the signed copy. SettingsIp must
        // have been read by now, since it is what the pod is looked up by.
        int16_t number = static_cast<int16_t>(SettingsPort);
        FindEthernetPort(SettingsIp, number, false, SettingsPort >= 120 ? 1 : 0);
        SettingsPort = static_cast<uint16_t>(number);
    }
    ShowDialog = get("STARTUP", "SHOWDIALOG", 0) == 1;
    NoConnectionDialog = get("QZDEBUG", "NOCONNECTIONGDLG", 0);
    // Has to follow the SHOWDIALOG line, which it overrules.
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
    // BDMAutoSpeed is the inverse of SpeedKnown and wins over IO_DELAY_SET read above. Without the
    // key the fallback turns the flag round twice: a known speed gives 0, which reads back as 1.
    SpeedKnown = get("UXD12", "BDMAutoSpeed", SpeedKnown ? 0 : 1) == 0 ? 1 : 0;
    // Wins over IO_DELAY_CNT in the same way, that value being its fallback.
    SpeedCode = static_cast<uint16_t>(get("UXD12", "BDMClockSpeed", SpeedCode));
    HighIoDelayConstForPll = get("UXD12", "HIGHIODELAYCONSTFORPLL", HighIoDelayConstForPll);
    if (SpeedCode > 4096)
        SpeedCode = 4096;
    SelectCpuTargetType(GET_INI_STRING(SettingsFileName(), "STARTUP", "CPUTARGETTYPENAME", ""));
}

// The speed and its known flag go out under both of their keys, so that the two sections agree at
// the next read.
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
    // Any non-zero flag is written as 0, and zero as 1.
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

// The interfaces' port kinds and link protocols; while the dialog does not
// exist (no window can be shown), every parallel, PCI and USB BDM port and
// the parallel protocol.
uint8_t InterfacePortKinds()
{
    if (Forms() == nullptr)
        return 7;
    // Interfaces 3 and 91 share one kind, as do 4 and 90, so the mask does not identify the
    // interface. SpeedFamilyOf still tells them apart for ports without a family of their own.
    switch (InterfaceSelection) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 8;
    case 3: return 16;
    case 4: return 32;
    case 90: return 32;
    case 91: return 16;
    default: return 1;
    }
}

uint8_t InterfaceLinkProtocol()
{
    if (Forms() == nullptr)
        return 0;
    switch (InterfaceSelection) {
    case 1: return 1;
    case 2:
    case 3:
    case 4:
    case 90:
    case 91: return 2;
    default: return 0;
    }
}

}  // namespace bdmpod

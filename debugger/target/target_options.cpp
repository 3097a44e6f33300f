#include "debugger/target/target_options.h"

#include <algorithm>

#include <cstdio>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/target/target_host.h"
#include "debugger/target/breakpoint_table.h"
#include "debugger/target/chip_models.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/load_writes.h"
#include "debugger/target/plugin_dialogs.h"
#include "debugger/target/unsecure.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/realtime_views.h"

namespace {

TargetOptions options;
TargetMenuState menu;
uint16_t chip_register_size = 0;
// The core the chip's part identification gave at the last load.
std::optional<bool> chip_core_cpu12x;

bool starts_with_letter(std::string_view text, char lower)
{
    return !text.empty() && (text.front() == lower || text.front() == lower - 'a' + 'A');
}

std::string read(std::string_view section, std::string_view key, std::string_view fallback, size_t capacity)
{
    std::string value = Host().ReadSetting(section, key, fallback);
    if (value.size() > capacity)
        value.resize(capacity);
    return value;
}

void write(std::string_view section, std::string_view key, std::string_view value)
{
    Host().WriteSetting(section, key, value);
}

const char* yes_no(bool on) { return on ? "YES" : "NO"; }

void add_chip_item(int id, const char* text)
{
    for (const auto& item : menu.addedChipItems)
        if (item.first == id)
            return;
    menu.addedChipItems.emplace_back(id, text);
}

bool chip_available(const ChipModelRow& row)
{
    switch (row.gate) {
    case ChipGate::KD128: return options.kd128Available;
    case ChipGate::K128: return options.k128Available;
    case ChipGate::None: return true;
    }
    return true;
}

}  // namespace

TargetOptions& Options() { return options; }

void NoteChipCore(bool cpu12x)
{
    chip_core_cpu12x = cpu12x;
    chip_register_size = cpu12x ? 0x800 : 0;
}

bool ChipCoreIsCpu12x()
{
    if (chip_core_cpu12x)
        return *chip_core_cpu12x;
    const ChipModelRow* row = FindChipModel(options.chipModel);
    return row != nullptr && std::string_view(SimulatedChipName(*row)) == "HCS12X";
}

std::optional<std::pair<uint32_t, uint32_t>> VisibleEepromRange()
{
    const ChipModelRow* row = FindChipModel(options.chipModel);
    if (row == nullptr || !row->eepromOnChip)
        return std::nullopt;
    uint32_t start = options.eepromStart, end = options.eepromEnd;
    const uint32_t size = std::max<uint32_t>(row->registerSize, chip_register_size);
    const uint32_t registers = options.regBase, registers_end = options.regBase + size - 1;
    if (start >= registers && start <= registers_end)
        start = registers_end + 1;
    if (end >= registers && end <= registers_end)
        end = registers > 0 ? registers - 1 : 0;
    if (start > end || (end >= registers && end <= registers_end))
        return std::nullopt;
    return std::pair{start, end};
}

void ResetTargetOptions()
{
    options = TargetOptions{};
    menu = TargetMenuState{};
    chip_register_size = 0;
    chip_core_cpu12x.reset();
}

int32_t ParseSettingNumber(std::string_view text)
{
    int32_t value = 0;
    ParseLongNumber(text.data(), text.size(), value, 1);
    return value;
}

uint32_t ParseSettingUnsigned(std::string_view text)
{
    uint32_t value = 0;
    ParseUnsignedNumber(text.data(), text.size(), value, 1);
    return value;
}

std::string HexText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

void SelectPpageRegister()
{
    const ChipModelRow* row = FindChipModel(options.chipModel);
    if (row == nullptr)
        return;
    options.ppageAddress = options.regBase + row->ppageOffset;
    options.eepromPresent = row->eepromPresent;
}

void ReadTargetOptions()
{
    options.pcAdjust = false;
    options.resetOnLoad = true;
    options.execMode = EXEC_HDBKSTEP;
    options.kd128Available = false;
    options.k128Available = false;

    if (starts_with_letter(read("TARGET", "KD128", "NO", 4), 'y')) {
        options.kd128Available = true;
        add_chip_item(20062, "&KD128");
    }
    if (starts_with_letter(read("TARGET", "K128", "NO", 4), 'y')) {
        options.k128Available = true;
        add_chip_item(20063, "&K128");
    }

    // With no CHIP setting: the chip the kit's default link file and the
    // simulated pod are made for, so a fresh install debugs its programs.
    const std::string chip = read("TARGET", "CHIP", "DP256", 11);
    const ChipModelRow* row = FindChipByValue(chip);
    if (row != nullptr && chip_available(*row)) {
        options.chipModel = row->id;
        if (row->eepromRange) {
            options.eepromStart = row->eepromRange->first;
            options.eepromEnd = row->eepromRange->second;
        }
        if (row->ramForProgramming)
            options.ramForProgramming = *row->ramForProgramming;
    } else {
        ReportTargetError({" Unknown CHIP MODEL ", chip});
    }
    UpdateTargetMenu();

    const std::string mode = read("TARGET", "EXECMODE", "HDBK", 11);
    if (starts_with_letter(mode, 'i'))
        options.execMode = EXEC_ISTEP;
    else if (starts_with_letter(mode, 'b'))
        options.execMode = EXEC_BGNDSTEP;
    else
        options.execMode = EXEC_HDBKSTEP;
    if (options.execMode == EXEC_HDBKSTEP && options.chipModel == CHIP_A4) {
        ReportTargetError({"HARD Breaks Not Available On A4\n\n", " Switching to BGND Steps "});
        options.execMode = EXEC_BGNDSTEP;
    }

    if (starts_with_letter(read("OPTIONS", "RESETONCONNECT", "", 4), 'n'))
        options.resetOnConnect = false;
    if (starts_with_letter(read("OPTIONS", "RESETONLOAD", "", 4), 'n'))
        options.resetOnLoad = false;
    if (starts_with_letter(read("OPTIONS", "ERASEEEPROMONLOAD", "", 4), 'n'))
        options.eraseEepromOnLoad = false;
    options.eraseFlashOnLoad = true;
    if (starts_with_letter(read("OPTIONS", "ERASEFLASHONLOAD", "", 4), 'n'))
        options.eraseFlashOnLoad = false;
    if (starts_with_letter(read("OPTIONS", "VerifyLoad", "", 4), 'y'))
        options.verifyOnLoad = true;
    if (starts_with_letter(read("FLASH", "ENABLE", "", 4), 'n'))
        options.flashEnable = false;
    if (starts_with_letter(read("EEPROM", "ENABLE", "", 4), 'n'))
        options.eepromEnable = false;

    auto number = [](std::string_view section, std::string_view key, uint32_t& value) {
        std::string text = read(section, key, "", 11);
        if (!text.empty())
            value = static_cast<uint32_t>(ParseSettingNumber(text));
    };
    number("EEPROM", "START", options.eepromStart);
    number("EEPROM", "END", options.eepromEnd);
    number("FLASH", "RAMFORPROG", options.ramForProgramming);
    number("TARGET", "REGBASE", options.regBase);
    SelectPpageRegister();

    auto unsigned_number = [](std::string_view key, uint32_t& value) {
        std::string text = read("TARGET", key, "", 11);
        if (!text.empty())
            value = ParseSettingUnsigned(text);
    };
    unsigned_number("DELAY", options.delayMs);
    unsigned_number("RESETDELAY", options.resetDelayMs);

    options.inits = read("TARGET", "INITS", "", 255);
    options.resetInits = read("TARGET", "RESETINITS", "", 255);
    options.pcAdjust = !starts_with_letter(read("TARGET", "PCONBGND", "", 4), 's');
    if (starts_with_letter(read("TARGET", "RESETPC", "", 4), 'n'))
        options.resetPcFromVector = false;
}

void SaveTargetOptions()
{
    write("OPTIONS", "KIVLINK", Connection().linkText);
    write("OPTIONS", "KIVPORT", Connection().portText);
    write("TARGET", "EXECMODE",
          options.execMode == EXEC_ISTEP ? "ISTEP" : options.execMode == EXEC_BGNDSTEP ? "BGNDSTEP" : "HDBKSTEP");
    write("OPTIONS", "RESETONCONNECT", yes_no(options.resetOnConnect));
    write("OPTIONS", "ERASEFLASHONLOAD", options.eraseFlashOnLoad ? "YES" : " NO");
    write("OPTIONS", "ERASEEEPROMONLOAD", yes_no(options.eraseEepromOnLoad));
    write("OPTIONS", "RESETONLOAD", yes_no(options.resetOnLoad));
    write("OPTIONS", "VerifyLoad", yes_no(options.verifyOnLoad));
    write("TARGET", "CHIP", GetChipName(options.chipModel));
    write("FLASH", "ENABLE", yes_no(options.flashEnable));
    write("EEPROM", "ENABLE", yes_no(options.eepromEnable));
    write("EEPROM", "START", HexText(options.eepromStart));
    write("EEPROM", "END", HexText(options.eepromEnd));
    write("FLASH", "RAMFORPROG", HexText(options.ramForProgramming));
    write("TARGET", "REGBASE", HexText(options.regBase));
    write("TARGET", "INITS", options.inits);
    write("TARGET", "RESETINITS", options.resetInits);
}

void UpdateTargetMenu()
{
    menu.checkedChipItem = 0;
    const ChipModelRow* row = FindChipModel(options.chipModel);
    if (!Connection().connected) {
        menu.title = "&Target (Not Connected)";
    } else if (row != nullptr) {
        menu.checkedChipItem = row->menuId;
        write("TARGET", "CHIP", row->name);
        const std::string text(PlainMenuText(*row));
        menu.title = "&Target (" + text + ")";
        menu.chipMenuTitle = "Chip &Model   (" + text + ")";
        menu.flashMenuEnabled = options.flashEnable;
        menu.hardwareBreaksEnabled = options.chipModel != CHIP_A4;
    }
    SelectPpageRegister();
    Host().TargetMenuChanged(menu);
}

const TargetMenuState& TargetMenu() { return menu; }

bool SelectChipFromMenu(int menuId)
{
    const ChipModelRow* row = FindChipByMenuId(menuId);
    if (row == nullptr)
        return false;
    options.chipModel = row->id;
    chip_core_cpu12x.reset();  // what a load read was of the chip behind the model before
    if (row->id == CHIP_A4)
        options.ramForProgramming = 0x800;
    else if (row->id == CHIP_9S12E256)
        options.ramForProgramming = 0x4000;
    UpdateTargetMenu();
    return true;
}

int TargetMenuCommand(int id)
{
    switch (id) {
    case 20030: ConnectDialogLoop(); return 1;
    case 20040:
        ResetTarget(1, 0);
        docmd("zero", 1);
        return 1;
    case 20041: AbortRunningTarget(); return 1;
    case 20042: UnsecureAtSpecifiedSpeed(); return 1;
    case 20050:
        // A loaded target plug-in that names the chip programs its flash.
        if (TargetPluginDialogs* plugin = ServingTargetPlugin())
            plugin->ProgramFlash(options.regBase, options.ramForProgramming);
        else
            Host().RunFlashDialog(FlashDispatchOf(options.chipModel).flashDialog);
        Host().UpdateAllMemoryWindows(1);
        return 1;
    case 20051: Host().RunRamAddressDialog(); return 1;
    case 20052:
        if (TargetPluginDialogs* plugin = ServingTargetPlugin()) {
            // The plug-in keeps its settings in [HDBKPT] as the layer's
            // dialogs do: the hit test reads them again.
            SetHardwareBreaksAllocatedToUser(plugin->HardBreaks(HardwareBreaksAllocatedToUser(), options.regBase));
            ReadHardBreakSettings(HardBreakRecord(options.chipModel));
        } else if (const char* dialog = FlashDispatchOf(options.chipModel).hardwareBreakDialog)
            Host().RunHardwareBreakDialog(dialog);
        return 1;
    case 20053: Host().RunVerifyDialog(); return 1;
    case 20080: ShowVersionsBox(); return 1;
    case 20103: ToggleRealTimeData(); return 1;
    case 20104: ToggleRealTimeMonitors(); return 1;
    case 20105: RunRefreshTimingDialog(); return 1;
    default: break;
    }
    if (SelectChipFromMenu(id)) {
        // On the simulated pod the chip chosen is the chip behind it.
        if (Connection().connected && OfferChipToSimulatedPods() == 2)
            ReconnectTarget();
        return 1;
    }
    return id >= 20030 && id <= 20105 ? 1 : 0;
}

int InitTargetMenuHandles() { return 1; }
int TargetMenuSelectHook() { return 1; }
int ShowTargetMenuHelp(int) { return 0; }
int IsTargetCommand(const char*) { return 0; }

std::string VersionText(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%i.%2i", value / 100, value % 100);
    return text;
}

std::string GetDllVersionText() { return VersionText(Pod().get_dll_version()); }

std::string GetFirmwareVersionText()
{
    uint8_t status = Pod().read_status();
    if ((status & 0x80) != 0 && (status & 0x01) == 0)
        return VersionText(Pod().get_cable_version());
    return " ??.??";
}

SetupDialogState OpenSetupDialog()
{
    const TargetConnectionState& c = Connection();
    SetupDialogState s;
    s.dllVersion = GetDllVersionText();
    s.firmwareVersion = GetFirmwareVersionText();
    const bool parallel = starts_with_letter(c.linkText, 'l');
    int port = c.portText.empty() ? 1 : c.portText.front() - '0';
    const char* descriptor =
        Pod().get_port_descriptor(parallel ? PORT_KIND_PARALLEL : PORT_KIND_USB, static_cast<uint8_t>(port));
    std::string text = descriptor != nullptr ? descriptor : "";
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        text.erase(0, colon + 1);
        if (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
    }
    s.cable = text;
    if (parallel)
        s.cableList.push_back("Wirebox");
    s.cableList.push_back("Hubcat");
    s.cableSelection = c.fastCable || starts_with_letter(c.linkText, 'u') ? "Hubcat" : "Wirebox";
    s.busSpeedEnabled = s.cableSelection == "Hubcat";
    for (int i = 1; i <= c.parallelCount; ++i)
        s.portList.push_back("LPT" + std::to_string(i));
    for (int i = 1; i <= c.usbCount; ++i)
        s.portList.push_back("USB" + std::to_string(i));
    s.portSelection = c.linkText + c.portText;
    for (const char* name : {"A4", "A128", "A256", "TK144", "TK144A", "DT128", "K128", "KD128", "DB128", "9S12C32",
                             "DJ64", "DJ128", "DP256", "9S12xx64", "9S12xx128", "9S12wq384", "9S12xx512",
                             "9S12E256"}) {
        const ChipModelRow* row = FindChipByMenuText(name);
        if (row != nullptr && chip_available(*row))
            s.targetList.push_back(name);
    }
    if (const ChipModelRow* row = FindChipModel(options.chipModel))
        s.targetSelection = std::string(PlainMenuText(*row));
    if (options.chipModel == CHIP_A4 && options.execMode == EXEC_HDBKSTEP)
        options.execMode = EXEC_BGNDSTEP;
    s.eepromStart = HexText(options.eepromStart);
    s.eepromEnd = HexText(options.eepromEnd);
    s.eraseEeprom = options.eraseEepromOnLoad;
    s.eraseFlash = options.eraseFlashOnLoad;
    s.verify = options.verifyOnLoad;
    s.resetOnConnect = options.resetOnConnect;
    s.resetOnLoad = options.resetOnLoad;
    s.eepromEnable = options.eepromEnable;
    s.flashEnable = options.flashEnable;
    s.execRadio = options.execMode == EXEC_ISTEP ? 220 : options.execMode == EXEC_BGNDSTEP ? 221 : 222;
    s.altSpeed = std::to_string(c.altSpeedKHz);
    s.resetSpeed = std::to_string(c.resetSpeedKHz);
    s.busClock = c.busClock;
    s.regBase = HexText(options.regBase);
    s.ramForProgramming = HexText(options.ramForProgramming);
    s.inits = options.inits;
    s.resetInits = options.resetInits;
    s.eepromControls = options.eepromPresent;
    return s;
}

ChipSelectionDefaults SelectionDefaults(std::string_view text)
{
    const ChipModelRow* row = FindChipByMenuText(text);
    const int model = row != nullptr ? row->id : CHIP_A4;
    ChipSelectionDefaults d{0x2000, 0x800, 0xFFF, ChipHasEeprom(model) == 1};
    switch (model) {
    case CHIP_A4: d.ramForProgramming = 0x800, d.eepromStart = 0x1000, d.eepromEnd = 0x1FFF; break;
    case CHIP_DB128:
    case CHIP_9S12XX128:
    case CHIP_DJ128:
    case CHIP_A128: d.ramForProgramming = 0x1000, d.eepromStart = 0x000, d.eepromEnd = 0x7FF; break;
    case CHIP_9S12C32: d.ramForProgramming = 0x800, d.eepromStart = 0x800, d.eepromEnd = 0xFFF; break;
    case CHIP_DJ64:
    case CHIP_9S12XX64: d.ramForProgramming = 0x800, d.eepromStart = 0x000, d.eepromEnd = 0x3FF; break;
    case CHIP_DP256:
    case CHIP_9S12XX512:
    case CHIP_9S12WQ384:
    case CHIP_9S12E256:
    case CHIP_A256: d.ramForProgramming = 0x2000, d.eepromStart = 0x400, d.eepromEnd = 0xFFF; break;
    default: break;
    }
    return d;
}

void ApplyTargetSelection(std::string_view text)
{
    ChipSelectionDefaults d = SelectionDefaults(text);
    options.eepromStart = d.eepromStart;
    options.eepromEnd = d.eepromEnd;
}

void ApplyCableSelection(std::string_view cable) { Connection().fastCable = cable == "Hubcat"; }

void ApplySetupChoices(const SetupChoices& choices)
{
    TargetConnectionState& c = Connection();
    c.fastCable = choices.hubcat;
    write("Options", "FASTCABLE", choices.hubcat ? "YES" : "NO");
    options.eraseEepromOnLoad = choices.eraseEeprom;
    options.eraseFlashOnLoad = choices.eraseFlash;
    options.verifyOnLoad = choices.verify;
    options.resetOnConnect = choices.resetOnConnect;
    options.resetOnLoad = choices.resetOnLoad;
    options.eepromEnable = choices.eepromEnable;
    options.flashEnable = choices.flashEnable;

    const std::string port = choices.port.substr(0, 9);
    c.linkText = port.substr(0, 3);
    c.portText = port.size() > 3 ? port.substr(3, 1) : "1";

    const ChipModelRow* row = FindChipByMenuText(choices.target);
    if (row != nullptr) {
        options.chipModel = row->id;
    } else {
        options.chipModel = CHIP_A4;
        options.ramForProgramming = 0x800;
    }
    options.regBase = ParseSettingUnsigned(choices.regBase);
    if (row != nullptr)
        options.ramForProgramming = ParseSettingUnsigned(choices.ramForProgramming);
    const int previous_mode = options.execMode;
    options.execMode = choices.execRadio == 220 ? EXEC_ISTEP : choices.execRadio == 221 ? EXEC_BGNDSTEP : EXEC_HDBKSTEP;
    if (options.execMode != previous_mode)
        ExecModeChanged(previous_mode);

    c.resetSpeedKHz = ParseSettingNumber(choices.resetSpeed);
    c.altSpeedKHz = ParseSettingNumber(choices.altSpeed);
    write("OPTIONS", "BDMRSPEED", choices.resetSpeed);
    write("OPTIONS", "BDMASPEED", choices.altSpeed);
    c.busClock = choices.busClock;
    write("Options", "BDMSPEED", choices.busClock ? "BUSSPEED" : "DEFAULT");
    ApplyBdmClockSource();
    options.inits = choices.inits.substr(0, 125);
    options.resetInits = choices.resetInits.substr(0, 125);
    options.eepromStart = ParseSettingUnsigned(choices.eepromStart);
    options.eepromEnd = ParseSettingUnsigned(choices.eepromEnd);
    SelectPpageRegister();
}

std::string RamAddressText() { return HexText(options.ramForProgramming); }

void ApplyRamAddress(std::string_view text)
{
    options.ramForProgramming = static_cast<uint32_t>(ParseSettingNumber(text));
    write("FLASH", "RAMFORPROG", text);
}

int SpeedDialogCode(int kHz) { return kHz > 0 ? 200000 / kHz - 1 : -1; }

void UnsecureAtSpecifiedSpeed()
{
    // A secured chip fails the register test: the speed alone must take.
    if (TrySpecifiedSpeed(false) != 1)
        return;
    Frame().CursorWait();
    Frame().RightStatus("Unsecuring Chip. Please Wait ...");
    UnsecureChip(static_cast<uint32_t>(options.specifiedSpeedKHz));
    Frame().RightStatus("");
    Frame().CursorStd();
    Host().ShowInfoBox("Done. Try to reconnect");
}

int TrySpecifiedSpeed(bool registerTest)
{
    std::optional<std::string> typed = Host().RunSpeedDialog(std::to_string(options.specifiedSpeedKHz));
    if (!typed)
        return 0;
    options.specifiedSpeedKHz = ParseSettingNumber(*typed);
    const int code = SpeedDialogCode(options.specifiedSpeedKHz);
    bool ok = false;
    if (code >= 0 && PodLibraryBound()) {
        Pod().reset_cable();
        Pod().preset_communication_speed(static_cast<int16_t>(code));
        ok = Pod().set_speed() != 0;
        SleepMilliseconds(1000);
    }
    if (ok && !registerTest)
        return 1;
    if (ok) {
        int32_t pc = 0;
        uint16_t sp = 0, x = 0, y = 0, ccr = 0;
        uint8_t a = 0, b = 0;
        Pod().get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
        const uint16_t kept = x;
        uint16_t probe = 0x1234;
        Pod().put_cpu_values(&pc, &sp, &probe, &y, &ccr, &a, &b);
        Pod().get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
        const bool equal = x == 0x1234 && Pod().check_cable_error() == 0;
        x = kept;
        Pod().put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
        if (equal)
            return 1;
    }
    ReportTargetError({"Can't Connect at Specified Speed "});
    return 0;
}

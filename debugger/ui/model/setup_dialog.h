// The target's "Setup" dialog (resource CONNECT) as a control-number model:
// the texts, lists, boxes and radios it opens with, what is shown and
// enabled, the Target and Cable lists' selection rules (with what they
// change at once, kept also after Cancel) and the choices "OK" applies.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <map>
#include <vector>

#include "debugger/target/target_options.h"
#include "debugger/ui/model/control_dialog.h"

enum SetupControl {
    SETUP_OK = 200, SETUP_CANCEL = 201, SETUP_PORT = 203, SETUP_INITS_LABEL = 204, SETUP_REGBASE_LABEL = 205,
    SETUP_REGBASE = 206, SETUP_INITS = 207, SETUP_BROWSE_INITS = 208, SETUP_RESET_INITS = 209,
    SETUP_BROWSE_RESET_INITS = 210, SETUP_OPTIONS = 211, SETUP_EXEC_GROUP = 212, SETUP_RESET_INITS_LABEL = 213,
    SETUP_VERIFY = 214, SETUP_RESET_ON_CONNECT = 215, SETUP_RAM = 216, SETUP_RAM_LABEL = 217,
    SETUP_FLASH_ENABLE = 218, SETUP_RESET_ON_LOAD = 219, SETUP_ISTEP = 220, SETUP_BGNDSTEP = 221,
    SETUP_HARDBREAKS = 222, SETUP_TARGET = 223, SETUP_ERASE_FLASH = 224, SETUP_EEPROM_ENABLE = 225,
    SETUP_ERASE_EEPROM = 226, SETUP_EEPROM_GROUP = 227, SETUP_EEPROM_START = 228, SETUP_EEPROM_START_LABEL = 229,
    SETUP_EEPROM_END = 230, SETUP_CABLE_TYPE = 231, SETUP_CLOCK_DEFAULT = 232, SETUP_CLOCK_GROUP = 233,
    SETUP_CLOCK_BUS = 234, SETUP_RESET_SPEED = 236, SETUP_RESET_SPEED_LABEL = 237, SETUP_ALT_SPEED = 238,
    SETUP_ALT_SPEED_LABEL = 239, SETUP_DLL_VERSION = 240, SETUP_FIRMWARE_VERSION = 241, SETUP_CABLE = 243,
};

class SetupModel : public ControlDialog {
public:
    explicit SetupModel(const SetupDialogState& opened);

    // A list's entries (SETUP_CABLE_TYPE, SETUP_PORT, SETUP_TARGET) and
    // its selected entry (empty for an empty list).
    std::span<const std::string> Items(int list) const;
    std::string Selected(int list) const;
    // A selection in a list; the Target and Cable lists' rules run (their
    // effects on the target options are taken at once).
    void Select(int list, std::string_view text);

    // The choices of the controls as they stand, which "OK" applies.
    SetupChoices Result() const;

protected:
    void Refresh() override;

private:
    std::map<int, std::vector<std::string>> lists_;
    std::map<int, std::string> selected_;
    bool eepromControls_ = true;
};

// "OK": the choices applied to the target options (in their order).
void SetupDialogOk(const SetupModel& model);

// The target layer's smaller dialogs as control-number models: the one-field
// dialogs ("RAMFLASH", "SPEED", "TIMER"), "Verify FLASH" ("VERIFY") and the
// real-time memory window's configuration ("KIVDATA_CONF"). The window
// layer shows the controls by number and hands clicks and texts back.
#pragma once

#include <string>
#include <string_view>

#include "debugger/target/flash_dialog.h"
#include "debugger/target/target_host.h"
#include "debugger/ui/model/control_dialog.h"
#include "debugger/ui/model/target_dialogs.h"

// A dialog of one edit with "&Ok" and "&Cancel".
enum class FieldFilter { None, Hex, Decimal };
struct OneFieldDialog {
    const char* resource;
    const char* title;
    const char* label;
    int edit, ok, cancel;
    FieldFilter filter;
};
// The dialog of the resource; none for another name.
const OneFieldDialog* FindOneFieldDialog(std::string_view resource);

enum VerifyControl {
    VERIFY_CANCEL = 20201, VERIFY_RUN = 20202, VERIFY_CAPTURE = 20203, VERIFY_ALL = 20204, VERIFY_SELECT = 20205,
    VERIFY_FROM = 20206, VERIFY_TO = 20207, VERIFY_FROM_LABEL = 20208, VERIFY_TO_LABEL = 20209,
    VERIFY_FILE_LABEL = 20210, VERIFY_FILE = 20211, VERIFY_BROWSE = 20212, VERIFY_STATUS = 20213,
    VERIFY_ADDRESSES = 20214, VERIFY_PHYSICAL = 123, VERIFY_PAGED = 124,
};

// "Verify FLASH": the whole file or a range (From and To shown only for
// "&Select"), physical or paged addresses.
class VerifyModel : public ControlDialog {
public:
    VerifyModel(std::string file, bool physical);
    bool Select() const;
    bool Physical() const;

protected:
    void Refresh() override;
};

enum RealTimeConfigControl {
    CONF_OK = 701, CONF_CANCEL = 702, CONF_ADDRESS_LABEL = 703, CONF_ADDRESS = 704, CONF_FORMAT = 705,
    CONF_UNIT = 706, CONF_BINARY = 707, CONF_OCTAL = 708, CONF_DECIMAL = 709, CONF_HEXADECIMAL = 710,
    CONF_BYTE = 711, CONF_WORD = 712, CONF_LONG = 713, CONF_ASCII = 714, CONF_ASCII_ON = 715, CONF_ASCII_OFF = 716,
};

// "Memory Window Configuration": the address, the ASCII column, the unit
// and the format; values no radio stands for show as the defaults (ASCII
// on, words, hexadecimal).
class RealTimeConfigModel : public ControlDialog {
public:
    RealTimeConfigModel(std::string address, const MemoryViewConfig& config);
    MemoryViewConfig Config() const;
    // "OK" may end the dialog: the address is not empty.
    bool AddressGiven() const { return !Text(CONF_ADDRESS).empty(); }
};

// "Program the Flash" (the flash dialog resources): the file, all or a
// range (From and To shown only for "&Select"), physical or paged
// addresses, the boxes the resource has (others stay clear), and the
// HCS12 protection lists' choices.
class FlashModel : public ControlDialog {
public:
    FlashModel(const FlashDialogLayout& layout, const FlashDialogState& opened);
    // A protection list's choice (controls 150 + block, 155 + block).
    void SetList(int control, int index);
    FlashDialogState Result() const;

protected:
    void Refresh() override;

private:
    const FlashDialogLayout& layout_;
    int low_[4] = {0, 0, 0, 0};
    int high_[4] = {0, 0, 0, 0};
};

/*
 * Opens a port and contacts the target, then reports the outcome as a flag or a ConnectCode.
 * HotPlugging and DetectRunning, shared with the rest of the program, choose between
 * HotsyncConnect and PlainConnect, which both turn an exception into false. DialogLoop sets
 * HotPlugging from the button pressed before it calls ConnectAttempt, and ShowCommunicationDialog
 * writes the connection settings back after success and failure alike.
 */
#include "bdmpod/core/connect.h"

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/connect_dialog.h"
#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/errors.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/registers.h"
#include "bdmpod/core/speed.h"

namespace bdmpod {

uint8_t HardwareConnect(uint32_t kind, int32_t index, int32_t* frequency)
{
    if (kind < 1 || kind > 6)
        return 0;
    // The range test precedes the cast, since 65536 cut to 16 bits would become 0 and pass for
    // another index.
    if (index < INT16_MIN || index > INT16_MAX || !open_port(kind, static_cast<int16_t>(index)))
        return 0;
    reset_cable();
    if (check_cable_error())
        return 0;
    // A null or zero frequency leaves the speed as it is. On success a non-null argument receives
    // the frequency worked out from the speed code read back.
    if (frequency != nullptr && *frequency != 0)
        preset_communication_speed(static_cast<int16_t>(SpeedCodeFromFrequency(*frequency)));
    if (HotPlugging) {
        if (!HotsyncConnect())
            return 0;
    } else if (DetectRunning) {
        if (!HotsyncConnect())
            return 0;
        if (test_for_freeze())
            Resync();
    } else if (!PlainConnect()) {
        return 0;
    }
    if (frequency != nullptr)
        *frequency = FrequencyFromCode(read_communication_speed());
    return 1;
}

bool HotsyncConnect()
{
    try {
        SpeedKnown = 1;
        reset_cable();
        if (check_cable_error())
            return false;
        if (!set_speed_no_reset())
            return false;
        test_for_freeze();
        uint8_t s = read_status();
        // Bit 0 must be clear and bit 7 set: 0x80 counts as contact, 0x81 and 0x00 do not.
        return (s & 0x01) == 0 && (s & 0x80) != 0;
    } catch (...) {
        return false;
    }
}

bool PlainConnect()
{
    try {
        force_background_mode();
        FetchCpuRegisters();
        return LoopbackTest();
    } catch (...) {
        return false;
    }
}

// Sets done once a port was open and contact was tried, whether or not the target answered; a port
// that fails to open sets it false.
int32_t ConnectAttempt(bool& done)
{
    LOAD_PORT_DRIVER(SettingsPort);
    if (!PortIsOpen) {
        WriteLineToHost("Unable to open specified port.");
        done = false;
        return CONNECT_NO_PORT;
    }
    int32_t code;
    if (HotPlugging || DetectRunning)
        code = HotsyncConnect() ? CONNECT_HOTSYNC : CONNECT_NO_ANSWER;
    else
        code = PlainConnect() ? CONNECT_RESET : CONNECT_NO_ANSWER;
    done = true;
    if (HostTerminating())
        done = true;
    return code;
}

// The connection dialog until the target answers, the user gives up or the
// host shuts down. Without a form host the dialog does not exist and the
// loop connects nothing.
int32_t DialogLoop()
{
    if (!ConnectionDialogExists())
        return CONNECT_NO_PORT;
    ConnectionDialog& dialog = ConnectionForm();
    dialog[ConnectionDialog::error_label].text =
        "Please select connection interface, port, and settings in order to connect to target.";
    int32_t code = CONNECT_RESET;
    bool done = false;
    do {
        code = CONNECT_RESET;
        int32_t result = dialog.modal_result;
        // A dialog already on screen is not run again; its current modal_result is used.
        if (!dialog.visible) {
            dialog.caption = "Orlen HC(S)12 Connection Manager - v2.78.00.00";
            result = RunConnectionDialog(true);
        }
        dialog[ConnectionDialog::error_label].text =
            "Can't communicate with the target processor! Please check your connections between the cable and the "
            "target and make sure the target has power. ";
        if (result == ConnectionDialog::kAbort || result == ConnectionDialog::kClosed || result == 0) {
            code = CONNECT_ABORTED;
            // After giving up, the next RefreshPortList does not clear PortsEnumerated.
            KeepEnumeration = true;
            break;
        }
        HotPlugging = result == ConnectionDialog::kHotsync ? 1 : 0;
        code = ConnectAttempt(done);
    } while (!done && !HostTerminating());
    return code;
}

uint8_t ShowCommunicationDialog(uint8_t force, int32_t* code)
{
    int32_t local = 0;
    int32_t& result = code != nullptr ? *code : local;
    // Set before anything can throw: an exception swallowed below then leaves CONNECT_NO_PORT, and
    // the function returns 0.
    result = CONNECT_NO_PORT;
    try {
        if (force != 0) {
            ConnectionForm()[ConnectionDialog::Button2].text = "&Abort";
            result = DialogLoop();
        } else if (ShowDialog) {
            result = DialogLoop();
        } else {
            ReadConnectionSettings();
            bool done = false;
            result = ConnectAttempt(done);
            if (!done)
                DialogLoop();
        }
    } catch (...) {
    }
    try {
        WriteConnectionSettings();
    } catch (...) {
    }
    return (result == CONNECT_NO_PORT || result == CONNECT_ABORTED) ? 0 : 1;
}

}  // namespace bdmpod

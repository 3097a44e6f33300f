// The exports of the host binding, the ports, the connection and the host
// output and settings. Each runs its work in the guard of its row.
#include <cstring>
#include <mutex>
#include <string>

#include "bdmpod/core/bdm.h"
#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/connect.h"
#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/export_table.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/library.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_reset.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_port.h"

using namespace bdmpod;

namespace {

// Held for the whole of execute_command, so commands from different threads run one after the
// other. It is not recursive: a command that called execute_command again on the same thread would
// block on itself.
std::mutex command_lock;

// The result text of the descriptor and serial exports: one buffer whose
// address never changes.
char result_text[kShortStringMax + 1];

// Exports pass this call as the failure value of RunExport. Arguments are evaluated before the
// body runs, so the buffer is already empty if the body throws, and the caller gets an empty text
// instead of the previous answer.
const char* clear_result()
{
    result_text[0] = '\0';
    return result_text;
}

// Cuts the text at kShortStringMax characters; the buffer has one more byte for the closing zero.
// The returned pointer is the shared buffer, so the text lasts only until the next export that
// uses it, and a host that needs it longer must copy it.
const char* set_result(std::string_view text)
{
    size_t n = text.size() > kShortStringMax ? kShortStringMax : text.size();
    std::memcpy(result_text, text.data(), n);
    result_text[n] = '\0';
    return result_text;
}

// Host strings carry their length in the first byte and have no closing zero: the bytes 3, 'a',
// 'b', 'c' give "abc". A null pointer reads as an empty string.
std::string from_pstr(const unsigned char* p)
{
    return p == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Writes the same length-first form. The host's buffer must have room for the length byte and up
// to kShortStringMax characters, since its size is not passed in. No closing zero is written, and
// a null buffer is left alone.
void to_pstr(unsigned char* p, std::string_view text)
{
    if (p == nullptr)
        return;
    size_t n = text.size() > kShortStringMax ? kShortStringMax : text.size();
    p[0] = static_cast<unsigned char>(n);
    std::memcpy(p + 1, text.data(), n);
}

// The host passes untyped pointers, so T alone decides how many bytes are read, and it must match
// what the host stores for that option. A null pointer throws PodError, which the calling export
// then handles by its own rule.
template <class T>
const T& value_at(const void* p)
{
    if (p == nullptr)
        throw PodError("no value given");
    return *static_cast<const T*>(p);
}

// The flag and the serial count are cleared before EnumeratePorts is called. Exports such as
// open_port call EnumeratePorts without this step.
void reenumerate()
{
    PortsEnumerated = false;
    ResetSerialCount();
    EnumeratePorts();
}

// Builds the text for both descriptor exports. An unknown kind gives an empty text. An index
// outside a known kind gives an "is Invalid." line in the long form and an empty text in the short
// one.
std::string descriptor(uint32_t kind, uint8_t index, bool long_form)
{
    auto base = KindBase(kind);
    if (!base)
        return "";
    EnumeratePorts();
    // The kind and index are checked before they become one port number,
    // so an index past the kind's numbers never names another kind's port.
    auto number = KindPortNumber(kind, index);
    // This number is used for the message only. With a base of 20, index 5 would read "Port25 is
    // Invalid."; the table lookup below goes by the checked number.
    int32_t n = *base + index;
    if (!number)
        return long_form ? "Port" + std::to_string(n) + " is Invalid." : "";
    int32_t value = static_cast<int32_t>(PortTable[*number]);
    return long_form ? GetPortDescriptorText(static_cast<uint8_t>(*number), value)
                     : GetPortShortText(static_cast<uint8_t>(*number), value);
}

}  // namespace

extern "C" {

uint8_t init_interface(const THostCallbacks* callbacks, int32_t context)
{
    return RunExport<uint8_t>("init_interface", 0, [&] {
        SetHostCallbacks(callbacks, context);
        ReadConnectionSettings();
        return uint8_t{1};
    });
}

void close_interface(void)
{
    RunVoidExport("close_interface", [&] {
        // A failure while powering down is caught here, not in the guard, so that the port driver
        // is still closed and the callbacks forgotten. The callbacks go last, after the steps that
        // touch the pod.
        try {
            PowerDownAtClose();
        } catch (...) {
        }
        ClosePortDriver();
        ForgetCallbackRecord();
    });
}

uint8_t special_features(int32_t kind, uint8_t apply, void* data)
{
    return RunExport<uint8_t>("special_features", 0, [&]() -> uint8_t {
        // Two of the kinds are large bit patterns, so the signed argument is compared as unsigned.
        switch (static_cast<uint32_t>(kind)) {
        case 1: return apply != 0 ? 1 : 0;
        case 2:
            if (apply == 0)
                return 0;
            // The mode byte is read only when apply is set; with apply 0 a null data pointer does
            // no harm.
            SetResetOnlyMode(value_at<uint8_t>(data));
            return 1;
        case 0x77007700u: InstallTraceCallback(reinterpret_cast<TraceCallback>(data)); return 0;
        case 0x41000001u: RemoveTraceCallback(); return 0;
        // Other kinds go through the exported function with its own guard. A null pointer for kind
        // 0 is therefore caught there under rule A, marking the link failed and giving 0, and the
        // warning of this export's rule W is not written.
        default: return set_protocol_parameter(kind, data);
        }
    });
}

uint8_t set_protocol_parameter(int32_t kind, const void* data)
{
    return RunExport<uint8_t>("set_protocol_parameter", 0, [&]() -> uint8_t {
        if (kind != 0)
            return 0;
        ResetDelay = value_at<uint16_t>(data);
        return 1;
    });
}

int32_t execute_command(const char* command)
{
    return RunExport<int32_t>("execute_command", -1, [&]() -> int32_t {
        std::lock_guard guard(command_lock);
        if (command == nullptr)
            return -1;
        // The word is matched in upper case, so "help" and " Help " both work. Commands not
        // matched below return -1, the same value as a failure or a null command.
        std::string word = ExtractWord(1, UpperCaseText(TrimText(command)), " \t");
        if (word == "HELP") {
            WriteLineToHost("No Orlen commands are available");
            return 0;
        }
        // The debugger's chip model on the simulated pods: the chip behind them.
        if (word == "SIMCHIP")
            return SelectSimulatedChip(ExtractWord(2, TrimText(command), " \t"));
        return -1;
    });
}

const char* version(void)
{
    return RunExport<const char*>("version", "", [] {
        return "68HC12 Interface Libraries Version 2.78.00.00 (https://orlen-devices.example)";
    });
}

int16_t get_dll_version(void)
{
    // The version as hundredths: 278 goes with the 2.78 in the text of version(), so the two must
    // be changed together.
    return RunExport<int16_t>("get_dll_version", 0, [] { return int16_t{278}; });
}

int16_t get_cable_version(void)
{
    // Uses the same hundredths form for the pod: major 3 and minor 5 give 305.
    return RunExport<int16_t>("get_cable_version", 0,
                              [] { return static_cast<int16_t>(PodMajor * 100 + PodMinor); });
}

int32_t get_enumerated_number_of_ports(uint32_t kind)
{
    return RunExport<int32_t>("get_enumerated_number_of_ports", 0, [&]() -> int32_t {
        // Enumeration comes first because the cases below read counts and lists that it is to fill
        // in. An unknown kind counts as 0 ports.
        EnumeratePorts();
        switch (kind) {
        case KIND_PARALLEL: return ParallelPortCount;
        case KIND_PCI: return PciCardCount;
        case KIND_USB_BDM: return UsbBdmCount;
        case KIND_SERIAL: return SerialCount();
        case KIND_USB_PROGRAMMER: return UsbProgrammerCount;
        case KIND_USB_TRACE: return UsbTraceCount;
        case KIND_ETHERNET_A: return static_cast<int32_t>(EthernetListA.size());
        case KIND_ETHERNET_B: return static_cast<int32_t>(EthernetListB.size());
        default: return 0;
        }
    });
}

const char* get_port_descriptor(uint32_t kind, uint8_t index)
{
    // The pointer returned is the same whether the work succeeds or fails; only the buffer's
    // contents differ.
    return RunExport<const char*>("get_port_descriptor", clear_result(),
                                  [&] { return set_result(descriptor(kind, index, true)); });
}

const char* get_port_descriptor_short(uint32_t kind, uint8_t index)
{
    return RunExport<const char*>("get_port_descriptor_short", clear_result(),
                                  [&] { return set_result(descriptor(kind, index, false)); });
}

uint8_t open_port(uint32_t kind, int16_t index)
{
    return RunExport<uint8_t>("open_port", 0, [&]() -> uint8_t {
        // The kind and index are checked first, so a wrong pair returns 0 without enumerating or
        // opening anything.
        auto number = KindPortNumber(kind, index);
        if (!number)
            return 0;
        EnumeratePorts();
        bool opened = OpenPortNumber(*number);
        // An open that succeeds but leaves the first port register at 0 is still reported as a
        // failure.
        if (!opened || PortRegisters[0] == 0)
            return 0;
        // For this kind the pod must also answer with status 0 before the port counts as open. The
        // port is not closed again here when the status differs.
        if (kind == KIND_USB_BDM)
            return UsbPodStatus() == 0 ? 1 : 0;
        return 1;
    });
}

void close_port(void)
{
    RunVoidExport("close_port", [] { ClosePortDriver(); });
}

uint8_t reenumerate_all_port_types(void)
{
    return RunExport<uint8_t>("reenumerate_all_port_types", 0, [] {
        reenumerate();
        return uint8_t{1};
    });
}

int32_t query_number_of_parallel_ports(void)
{
    return RunExport<int32_t>("query_number_of_parallel_ports", 0, [] {
        // Unlike get_enumerated_number_of_ports, this enumerates again on every call, so devices
        // added or removed since the last one can change the answer.
        reenumerate();
        return ParallelPortCount;
    });
}

int32_t query_number_of_usb_devices(void)
{
    return RunExport<int32_t>("query_number_of_usb_devices", 0, [] {
        reenumerate();
        return UsbBdmCount;
    });
}

void init_port(int16_t port)
{
    // A negative number becomes one above 179, which no port has.
    RunVoidExport("init_port", [&] { OpenPortNumber(static_cast<uint16_t>(port)); });
}

uint8_t init_port_usb(int16_t index)
{
    // Opens by the index within the USB BDM kind. Unlike open_port it does not enumerate first and
    // does not look at the port registers.
    return RunExport<uint8_t>("init_port_usb", 0, [&]() -> uint8_t {
        auto number = KindPortNumber(KIND_USB_BDM, index);
        if (!number || !OpenPortNumber(*number))
            return 0;
        return UsbPodStatus() == 0 ? 1 : 0;
    });
}

void init_port_address(int16_t base)
{
    RunVoidExport("init_port_address", [&] { InitPortAddress(static_cast<uint16_t>(base)); });
}

const char* get_usb_port_device_serial_number(int16_t index)
{
    return RunExport<const char*>("get_usb_port_device_serial_number", clear_result(), [&] {
        EnumeratePorts();
        // Indexes count from 1 here: with two devices, 1 and 2 are valid, while 0, 3 and negative
        // numbers give an empty text.
        if (index < 1 || index > UsbBdmCount)
            return set_result("");
        return set_result(UsbDeviceSerial(index));
    });
}

uint8_t show_communication_dialog(uint8_t force, int32_t, int32_t* code)
{
    return RunExport<uint8_t>("show_communication_dialog", 0, [&] { return ShowCommunicationDialog(force, code); });
}

uint8_t pre_hardware_connect(uint32_t option, const void* value)
{
    return RunExport<uint8_t>("pre_hardware_connect", 0, [&]() -> uint8_t {
        // The option decides the type behind the pointer: one byte for 0 to 4, two bytes for 5 and
        // four for 6. An unknown option returns 0 without reading the pointer. A null pointer
        // throws before the assignment, so the setting keeps its old value.
        switch (option) {
        case 0: SetClkSw = value_at<uint8_t>(value); break;
        case 1: HotPlugging = value_at<uint8_t>(value); break;
        case 2: DetectRunning = value_at<uint8_t>(value); break;
        case 3: ResyncOnCopReset = value_at<uint8_t>(value); break;
        // The sense is turned round: a host value of 0 sets SpeedKnown to 1, and any other value
        // sets it to 0.
        case 4: SpeedKnown = value_at<uint8_t>(value) == 0 ? 1 : 0; break;
        case 5: SpeedCode = value_at<uint16_t>(value); break;
        case 6: HighIoDelayConstForPll = value_at<int32_t>(value); break;
        default: return 0;
        }
        return 1;
    });
}

uint8_t hardware_connect(uint32_t kind, int32_t index, int32_t* frequency)
{
    return RunExport<uint8_t>("hardware_connect", 0, [&] { return HardwareConnect(kind, index, frequency); });
}

void reset_cable(void)
{
    RunVoidExport("reset_cable", [] { ResetCable(); });
}

void clear_first_time_reset_of_cable(void)
{
    RunVoidExport("clear_first_time_reset_of_cable", [] { FirstReset = 1; });
}

void check_revB_cable_or_later(void)
{
    RunVoidExport("check_revB_cable_or_later", [] { SetRevBCable(); });
}

uint8_t check_cable_error(void)
{
    // LinkStatus 0 is the mark that ExportFailed leaves, so after a call that returned 0 the host
    // can ask here whether the link failed.
    return RunExport<uint8_t>("check_cable_error", 0, [] { return LinkStatus == 0 ? uint8_t{1} : uint8_t{0}; });
}

uint8_t force_background_mode(void)
{
    return RunExport<uint8_t>("force_background_mode", 0, [] { return ForceBackground() ? uint8_t{1} : uint8_t{0}; });
}

void force_reset_only(void)
{
    RunVoidExport("force_reset_only", [] { ForceResetOnly(); });
}

uint8_t target_reset(void)
{
    // Both branches call exports that have guards of their own. Their rules decide about the link,
    // and rule C of this export covers what is left. In reset-only mode the result is 1 even if
    // the reset failed, because force_reset_only returns nothing; a command failure then shows
    // only in the link state.
    return RunExport<uint8_t>("target_reset", 0, []() -> uint8_t {
        if (ResetOnlyMode() != 0) {
            force_reset_only();
            return 1;
        }
        return force_background_mode();
    });
}

uint8_t attempt_to_resync_to_device_no_reset(void)
{
    return RunExport<uint8_t>("attempt_to_resync_to_device_no_reset", 0, [] {
        Resync();
        // The result is the synchronisation flag after the attempt, not a return value of Resync.
        return BdmSynced;
    });
}

uint8_t get_target_state(int32_t* state)
{
    return RunExport<uint8_t>("get_target_state", 0, [&] {
        // Thrown, not returned as 0, so that rule W writes its warning to the host.
        if (state == nullptr)
            throw PodError("no state variable given");
        // The link is tested first, so the target is not queried over a failed link. The states
        // are 1 for a failed link, 3 when the freeze test is true and 2 otherwise.
        if (check_cable_error())
            *state = 1;
        else
            *state = test_for_freeze() ? 3 : 2;
        return uint8_t{1};
    });
}

void write_to_debug_ngs(const unsigned char* text)
{
    RunVoidExport("write_to_debug_ngs", [&] { WriteToHost(from_pstr(text)); });
}

void writeln_to_debug_ngs(const unsigned char* text)
{
    RunVoidExport("writeln_to_debug_ngs", [&] { WriteLineToHost(from_pstr(text)); });
}

void write_to_debug_ngs_error_color(const unsigned char* text)
{
    RunVoidExport("write_to_debug_ngs_error_color", [&] { WriteErrorToHost(from_pstr(text)); });
}

void writeln_to_debug_ngs_error_color(const unsigned char* text)
{
    RunVoidExport("writeln_to_debug_ngs_error_color", [&] { WriteErrorLineToHost(from_pstr(text)); });
}

void get_ini_string_ngs(unsigned char* result, const unsigned char*, const unsigned char* section,
                        const unsigned char* key, const unsigned char* fallback)
{
    // The second parameter is accepted but not used, as with the unnamed one in the other settings
    // exports. If the callback throws, the result buffer is left as the host passed it.
    RunVoidExport("get_ini_string_ngs",
                  [&] { to_pstr(result, CallbackRead(from_pstr(section), from_pstr(key), from_pstr(fallback))); });
}

void put_ini_string_ngs(const unsigned char*, const unsigned char* section, const unsigned char* key,
                        const unsigned char* value)
{
    RunVoidExport("put_ini_string_ngs",
                  [&] { CallbackWrite(from_pstr(section), from_pstr(key), from_pstr(value)); });
}

int32_t get_ini_integer_ngs(const unsigned char*, const unsigned char* section, const unsigned char* key,
                            int32_t fallback)
{
    return RunExport<int32_t>("get_ini_integer_ngs", fallback, [&] {
        // The fallback serves twice: it goes to the host as text, and it is returned if the answer
        // is not a number. It is also the guard's failure value, so a failing callback gives it as
        // well.
        std::string answer = CallbackRead(from_pstr(section), from_pstr(key), std::to_string(fallback));
        return TextToLong(answer).value_or(fallback);
    });
}

void put_ini_integer_ngs(const unsigned char*, const unsigned char* section, const unsigned char* key,
                         int32_t value)
{
    RunVoidExport("put_ini_integer_ngs",
                  [&] { CallbackWrite(from_pstr(section), from_pstr(key), std::to_string(value)); });
}

uint8_t get_ini_boolean_ngs(const unsigned char*, const unsigned char* section, const unsigned char* key,
                            uint8_t fallback)
{
    return RunExport<uint8_t>("get_ini_boolean_ngs", fallback, [&]() -> uint8_t {
        std::string answer = CallbackRead(from_pstr(section), from_pstr(key), std::to_string(fallback));
        auto number = TextToLong(answer);
        // An answer that is not a number returns the fallback unchanged, while a number is reduced
        // to 0 or 1: "7" gives 1.
        if (!number)
            return fallback;
        return *number != 0 ? 1 : 0;
    });
}

void put_ini_boolean_ngs(const unsigned char*, const unsigned char* section, const unsigned char* key,
                         uint8_t value)
{
    // Any value other than 0 is stored as "1", so the setting holds one of two texts.
    RunVoidExport("put_ini_boolean_ngs",
                  [&] { CallbackWrite(from_pstr(section), from_pstr(key), value != 0 ? "1" : "0"); });
}

}  // extern "C"

/*
 * Drives OSBDM/OSJTAG debug circuits through the functions of an external library.
 * LoadOsbdmLibrary fills the table of function pointers, EnumerateOsbdm builds the device list
 * with it, and OpenOsbdm picks a device from the list by name and accepts only the S12 kind; the
 * Transport object offers this through the OsbdmDriver interface. The steps need that order. A
 * status byte of 0 means success, and the latest is kept in last_status for callers whose method
 * returns nothing. A packet is sent and answered in one exchange, and the answer waits in
 * exchange_answer until it is received.
 */
#include "bdmpod/core/osbdm_transport.h"

#include <cmath>

#include "bdmpod/core/host.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/os_class.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_drivers.h"
#include "platform/osbdm.h"

namespace bdmpod {

std::vector<OsbdmDevice> OsbdmDevices;

// Indexed by version byte 3 of a device, which is why that byte is tested against 10 before each
// use.
const char* const kOsbdmTargetNames[10] = {"CFV234", "CFV1",          "S08",     "RS08",    "S12",
                                          "DSC",    "CoreTypeUnknown", "Kinetis", "Qorivva", "S12Z"};

namespace {

const char* const kLibraryFile = "QZOSBDMV1.DLL";
constexpr uint8_t kTargetS12 = 4;
constexpr size_t kMaxDevices = 19;

// After a load attempt the table is either filled completely or all null, so testing the loaded
// flag is enough before a call.
struct Calls {
    osbdm::DLL_VERSION_t DLL_VERSION = nullptr;
    osbdm::open_t open = nullptr;
    osbdm::plain_t close = nullptr;
    osbdm::init_t init = nullptr;
    osbdm::plain_t init_hardware = nullptr;
    osbdm::exchange_t exchange = nullptr;
    osbdm::get_version_t get_version = nullptr;
    osbdm::set_speed_t set_speed = nullptr;
    osbdm::get_speed_t get_speed = nullptr;
    osbdm::target_reset_t target_reset = nullptr;
    osbdm::plain_t target_halt = nullptr;
    osbdm::plain_t target_go = nullptr;
    osbdm::plain_t target_step = nullptr;
    osbdm::bootloader_open_t bootloader_open = nullptr;
    osbdm::bootloader_erase_t bootloader_erase = nullptr;
    osbdm::bootloader_data_t bootloader_program = nullptr;
    osbdm::bootloader_data_t bootloader_verify = nullptr;
    osbdm::block_t write_block = nullptr;
    osbdm::block_t read_block = nullptr;
    osbdm::block_t write_fill = nullptr;
};

Calls calls;
bool loaded = false;
bool opened = false;
uint8_t last_status = 0;
// The name of the last open request, found or not; OsbdmReopenDebug opens it again.
std::string last_name;
int32_t open_index = 0;  // 1-based device of the open one
// The special-packet exchange: the answer bytes and their count.
std::vector<uint8_t> exchange_answer;

void log(const std::string& line)
{
    if (TraceOn())
        TraceLine(line);
}

template <class F>
void link_function(F& slot, const char* name)
{
    slot = reinterpret_cast<F>(osbdm_library_function(name));
    if (slot != nullptr) {
        log(std::string("link_function_to_dll : ") + name + " linked properly.");
    } else {
        log(std::string("link_function_to_dll : DLL Load ERROR : ") + name + " not assigned(127).");
        // One missing name fails the load, but the linking goes on, so the trace lists each name
        // that is missing.
        loaded = false;
    }
}

// A wrapper's ending: the status and the result in the trace.
bool finish(const char* what, uint8_t status)
{
    // The library call itself ran while the arguments were evaluated; here its status is kept and
    // 0 is turned into true.
    last_status = status;
    if (TraceOn()) {
        TraceLine(std::string(what));
        TraceLine("osbdm_last_error_status = " + ByteToHex(status));
        TraceLine(std::string("Result is ") + (status == 0 ? "TRUE" : "FALSE"));
    }
    return status == 0;
}

bool not_loaded(const char* what)
{
    log(std::string(what) + " - exit - osbdm library is not loaded");
    return false;
}

std::string hex2(int32_t v) { return ByteToHex(static_cast<uint8_t>(v)); }

// The trace dump of a packet: sixteen bytes to a line.
void dump(std::span<const uint8_t> data)
{
    if (!TraceOn())
        return;
    std::string line = " Command Buffer[$0000] ";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 16 == 0) {
            TraceLine(line);
            line = "               [$" + WordToHex(static_cast<uint16_t>(i)) + "] ";
        }
        line += " $" + ByteToHex(data[i]);
    }
    TraceLine(line);
}

bool block(bool write, uint8_t type, uint8_t width, uint32_t address, std::span<uint8_t> data)
{
    const char* what = write ? "osbdm_do_write_block" : "osbdm_do_read_block";
    if (!loaded)
        return not_loaded(what);
    osbdm::block_t f = write ? calls.write_block : calls.read_block;
    return finish(what, f(type, width, address, data.data(), static_cast<uint32_t>(data.size())));
}

bool run_control(const char* what, osbdm::plain_t f)
{
    if (!loaded)
        return not_loaded(what);
    return finish(what, f());
}

class Transport : public OsbdmDriver {
public:
    void List() override
    {
        LoadOsbdmLibrary();
        EnumerateOsbdm();
    }
    int32_t PodCount() override { return static_cast<int32_t>(OsbdmDevices.size()); }
    bool Open(int32_t n) override
    {
        if (n < 1 || n > PodCount())
            return false;
        const OsbdmDevice& d = OsbdmDevices[static_cast<size_t>(n - 1)];
        // The serial is preferred because devices of one kind share a name, while the serials are
        // numbered by position. A bootloader entry has no serial and is found by its name.
        return OpenOsbdm(d.serial.empty() ? d.name : d.serial);
    }
    void Close() override { CloseOsbdm(); }
    void Purge() override
    {
        if (loaded && opened)
            finish("osbdm_init_hardware", calls.init_hardware());
    }
    uint8_t LastStatus() override { return last_status; }
    void ReadBlock(uint8_t type, uint8_t width, uint32_t address, std::span<uint8_t> data) override
    {
        block(false, type, width, address, data);
    }
    void WriteBlock(uint8_t type, uint8_t width, uint32_t address, std::span<const uint8_t> data) override
    {
        // The library's block call takes a pointer to changeable bytes, so the caller's constant
        // data is copied first.
        std::vector<uint8_t> bytes(data.begin(), data.end());
        block(true, type, width, address, bytes);
    }
    void TargetGo() override { run_control("osbdm_target_go", calls.target_go); }
    void TargetStep() override { run_control("osbdm_target_step", calls.target_step); }
    void TargetHalt() override { run_control("osbdm_target_halt", calls.target_halt); }
    void TargetReset(int32_t) override
    {
        if (!loaded) {
            not_loaded("osbdm_target_reset");
            return;
        }
        // The method's own argument is not used; the library is given 2 in every case.
        finish("osbdm_target_reset", calls.target_reset(2));
    }
    // Hz.
    uint32_t GetSpeed() override
    {
        uint32_t v = 0;
        if (!loaded) {
            not_loaded("osbdm_get_speed");
            return 0;
        }
        if (!finish("osbdm_get_speed", calls.get_speed(&v)))
            return 0;
        // The library counts in half kHz: 8000 becomes 4000000 Hz. The product is made in 64 bits,
        // as 32 would overflow from 4294968 on.
        return static_cast<uint32_t>((uint64_t{v} * 1000 + 1) / 2);
    }
    bool SetSpeed(uint32_t khz) override
    {
        if (!loaded)
            return not_loaded("osbdm_set_speed");
        // A speed of 0 is refused before it reaches the library. Others are passed on in half kHz,
        // so 4000 kHz goes out as 8000.
        if (khz == 0)
            return false;
        return finish("osbdm_set_speed", calls.set_speed(khz * 2));
    }
    void FirmwareVersion(uint8_t& major, uint8_t& minor) override
    {
        major = minor = 0;
        if (open_index >= 1 && open_index <= PodCount()) {
            major = OsbdmDevices[static_cast<size_t>(open_index - 1)].version[1];
            minor = OsbdmDevices[static_cast<size_t>(open_index - 1)].version[2];
        }
    }
    bool Transact(std::span<const uint8_t> payload, std::vector<uint8_t>& answer, int32_t timeout_ms) override
    {
        answer.clear();
        // The exchange is complete when the send returns; the receive only hands over its answer.
        if (!OsbdmSendPacket(payload))
            return false;
        return OsbdmReceivePacket(answer, timeout_ms);
    }
    std::string SerialText(int32_t n) override
    {
        return n >= 1 && n <= PodCount() ? OsbdmDevices[static_cast<size_t>(n - 1)].serial : "";
    }
    std::string DescriptionText(int32_t n) override
    {
        return n >= 1 && n <= PodCount() ? OsbdmDevices[static_cast<size_t>(n - 1)].description : "";
    }
    std::string FirmwarePattern() override { return OsbdmFirmwarePattern(); }
};

Transport transport;

}  // namespace

void LoadOsbdmLibrary()
{
    if (loaded)
        return;
    int os = OsClass();
    // Classes 0, 1 and 4 do without this library; OsClass gives 8, so the load goes on.
    if (!(os > 1 && os != 4))
        return;
    if (!osbdm_usb_runtime_load()) {
        log("ERROR Loading libusb dll (libusb0.dll)...");
        return;
    }
    log("OK!");
    log("Unloading libusb dll");
    log(std::string("load_osbdm_library(") + kLibraryFile + ") - (internal)");
    if (!osbdm_library_load()) {
        log(std::string("Error 126 while loading library : ") + kLibraryFile);
        log(std::string("Unable to load OSBDMDRIVER : ") + kLibraryFile);
        return;
    }
    // Set before the linking, because link_function reports a missing name by clearing it again.
    loaded = true;
    link_function(calls.DLL_VERSION, "osbdm_DLL_VERSION");
    link_function(calls.open, "osbdm_open");
    link_function(calls.close, "osbdm_close");
    link_function(calls.init, "osbdm_init");
    link_function(calls.init_hardware, "osbdm_init_hardware");
    link_function(calls.exchange, "osbdmAPI_exchange_special_feature_command");
    link_function(calls.get_version, "osbdm_get_version");
    link_function(calls.set_speed, "osbdm_set_speed");
    link_function(calls.get_speed, "osbdm_get_speed");
    link_function(calls.target_reset, "osbdm_target_reset");
    link_function(calls.target_halt, "osbdm_target_halt");
    link_function(calls.target_go, "osbdm_target_go");
    link_function(calls.target_step, "osbdm_target_step");
    link_function(calls.bootloader_open, "osbdm_bootloader_open_device");
    link_function(calls.bootloader_erase, "osbdm_bootloader_erase_flash_block");
    link_function(calls.bootloader_program, "osbdm_bootloader_program_flash_block");
    link_function(calls.bootloader_verify, "osbdm_bootloader_verify_flash_block");
    link_function(calls.write_block, "osbdm_write_block");
    link_function(calls.read_block, "osbdm_read_block");
    link_function(calls.write_fill, "osbdm_write_fill");
    // A partly filled table is emptied, so that no stale pointer stays behind and a later attempt
    // starts afresh.
    if (!loaded)
        calls = Calls{};
}

void UnloadOsbdmLibrary()
{
    log("unload_osbdm_library - called");
    if (loaded)
        log("freelibrary called.");
    calls = Calls{};
    loaded = false;
    opened = false;
    OsbdmDevices.clear();
}

bool OsbdmLibraryLoaded() { return loaded; }

void EnumerateOsbdm()
{
    OsbdmDevices.clear();
    if (!loaded)
        return;
    calls.init();
    // A bootloader open that succeeds is taken as the sign of a device in that mode and is closed
    // at once; the device count comes from the init after it.
    bool bootloader_seen = calls.bootloader_open(0) == 0;
    if (bootloader_seen)
        calls.close();
    int32_t n = calls.init();
    log("osbdmdll_osbdm_init called. internal_num_osbdm_devices = " + std::to_string(n));
    // More than 19 devices is treated as a bad count: 20 gives no numbered devices at all, not the
    // first 19. A negative count skips the loop below.
    if (n > static_cast<int32_t>(kMaxDevices)) {
        n = 0;
        log("internal_num_osbdm_devices forced to 0.");
    }
    for (int32_t i = 1; i <= n; ++i) {
        OsbdmDevice d;
        d.name = d.description = "Embedded OSBDM/OSJTAG Device";
        // Made up from the position, not read from the device, so it can change when the devices
        // are listed in another order.
        d.serial = "SER" + hex2(i);
        if (calls.open(static_cast<uint8_t>(i - 1)) == 0) {
            uint8_t version[8] = {};
            // A device that cannot be opened or reports a kind of 10 or more stays in the list
            // under the general name. This keeps each list position equal to the library's index
            // plus 1, which OpenOsbdm relies on.
            if (calls.get_version(version) == 0 && version[3] < 10) {
                d.name = d.description = std::string("Embedded ") + kOsbdmTargetNames[version[3]] + " OSBDM/OSJTAG Device";
                std::copy(version, version + 8, d.version);
            }
            calls.close();
        }
        OsbdmDevices.push_back(d);
    }
    opened = false;
    if (bootloader_seen) {
        OsbdmDevice d;
        d.name = d.description = "Embedded OSBDM/OSJTAG Device - Bootloader Mode";
        OsbdmDevices.push_back(d);
    }
}

bool OpenOsbdm(const std::string& name)
{
    if (!loaded) {
        log("osbdm_open_device - ERROR - the library is not loaded. 35789.");
        return false;
    }
    // One device is held at a time. The close also clears last_status and open_index, so an open
    // that fails below leaves no device marked as the current one.
    CloseOsbdm();
    int32_t index = 0;
    for (size_t i = 0; i < OsbdmDevices.size() && index == 0; ++i) {
        const OsbdmDevice& d = OsbdmDevices[i];
        // The first match wins, so of several devices with one name the earliest in the list is
        // opened.
        if (d.name == name || d.description == name || d.serial == name)
            index = static_cast<int32_t>(i + 1);
    }
    if (index == 0 && name.empty() && OsbdmDevices.size() == 1)
        index = 1;
    last_name = name;
    if (index == 0) {
        log("osbdm_open_device(" + name + ") - not found!");
        return false;
    }
    const OsbdmDevice& d = OsbdmDevices[static_cast<size_t>(index - 1)];
    // Tested before the library opens anything: the bootloader entry stands behind the devices
    // that init counted, so its position is not an index for a debug open.
    if (UpperCaseText(TrimText(d.description)).find("BOOTLOADER") != std::string::npos) {
        ShowMessageDialog("Error - The OSBDM/OSJTAG is currently in bootloader mode. Remove the bootloader jumper on the "
                          "IRQ line, plug and unplug the board with the OSBDM/OSJTAG circuit, and retry the connection.",
                          kDialogError, kButtonOk, 0);
        return false;
    }
    uint8_t status = calls.open(static_cast<uint8_t>(index - 1));
    bool open_ok = status == 0;
    // A failure here does not end the open: the version is still checked, and the kept status
    // makes the final return false.
    if (open_ok)
        status = calls.init_hardware();
    last_status = status;
    opened = open_ok;
    if (!open_ok) {
        log("ERROR - Unable to access OSBDM/OSJTAG hardware. Check permissions.");
        return false;
    }
    uint8_t version[8] = {};
    if (calls.get_version(version) != 0) {
        opened = false;
        calls.close();
        return false;
    }
    // Other kinds are closed again. A byte 3 of 10 or more has no name in the table, so such a
    // device is refused without a dialog.
    if (version[3] != kTargetS12) {
        if (version[3] < 10)
            ShowMessageDialog(std::string("Error - The OSBDM/OSJTAG is the wrong debug architecture(") +
                                  kOsbdmTargetNames[version[3]] + "-" + ((version[4] & 1) ? "Embedded" : "") + "). ",
                              kDialogError, kButtonOk, 0);
        opened = false;
        calls.close();
        return false;
    }
    // Kept for FirmwareVersion and OsbdmFirmwarePattern, which reach it through open_index.
    std::copy(version, version + 8, OsbdmDevices[static_cast<size_t>(index - 1)].version);
    open_index = index;
    return last_status == 0;
}

void CloseOsbdm()
{
    if (!loaded)
        return;
    // The 7 goes out while the device is still open, and only when the last library call succeeded
    // and the link has not failed. The marks tested here are therefore cleared after the close,
    // not before.
    if (opened && last_status == 0 && PortIsOpen && LinkStatus != 0) {
        SendLast(7);
    }
    calls.close();
    last_status = 0;
    opened = false;
    open_index = 0;
}

bool OsbdmSendPacket(std::span<const uint8_t> data)
{
    if (!loaded)
        return not_loaded("OSBDM_sendpacket");
    if (data.size() >= 57) {
        log("OSBDM_sendpacket: Error... OSBDM packet too large " + std::to_string(data.size()) + " bytes");
        return false;
    }
    exchange_answer.clear();
    dump(data);
    // The library is asked only for packets that start with 7 and then 1, 51, 52 or 170. The test
    // also guarantees the two bytes that the length below subtracts.
    bool special = data.size() >= 2 && data[0] == 7 &&
                   (data[1] == 1 || data[1] == 51 || data[1] == 52 || data[1] == 170);
    if (!special) {
        log("Command Type : osbdm_Illegal : ERROR - ILLEGAL OSBDM command");
        return false;
    }
    uint8_t buffer[63] = {};
    // The leading 7 is dropped but the command byte stays in the buffer, while length counts only
    // what follows it: 7, 51, 10, 20 gives the buffer 51, 10, 20 and a length of 2. A packet has
    // at most 56 bytes here, so 55 at most are copied.
    std::copy(data.begin() + 1, data.end(), buffer);
    uint32_t length = static_cast<uint32_t>(data.size() - 2);
    uint8_t status = calls.exchange(data[1], &length, buffer);
    last_status = status;
    if (status != 0) {
        log("Command Type : OSBDM_send_to_OSBDM - ERROR - Rejected OSBDM command :");
        return false;
    }
    // The call has put the size of the answer into length; the cap keeps the copy within the
    // buffer.
    exchange_answer.assign(buffer, buffer + (length < 63 ? length : 63));
    // 0xEE is the acknowledge value that UsbSendLast looks for at the front of an answer. With it,
    // a successful exchange without data still counts as answered.
    exchange_answer.insert(exchange_answer.begin(), 0xEE);
    return true;
}

bool OsbdmReceivePacket(std::vector<uint8_t>& data, int32_t timeout_ms)
{
    log("OSBDM_receivepacket timeout = " + std::to_string(timeout_ms));
    size_t count = exchange_answer.size();
    // With the 0xEE included, up to 56 bytes of answer pass. The timeout is only traced, as the
    // exchange has already ended.
    if (count >= 58) {
        log("OSBDM_receivepacket: Error... incoming OSBDM packet too large " + std::to_string(count) + " bytes");
        return false;
    }
    data = exchange_answer;
    return count > 0;
}

std::string OsbdmFirmwarePattern()
{
    // EnumerateOsbdm can rebuild the list without touching open_index, so the index is checked
    // against the list as it is now.
    if (open_index < 1 || open_index > static_cast<int32_t>(OsbdmDevices.size()))
        return "Architecture_Not_Supported.*";
    const uint8_t* v = OsbdmDevices[static_cast<size_t>(open_index - 1)].version;
    // Byte 3 is the same kind number as in kOsbdmTargetNames; 6, the unknown core type, falls to
    // the default.
    switch (v[3]) {
    case 0: return v[4] == 0 ? "osbdmens_generic_cfv234.*" : "osbdmens_embedded_cfv234.*";
    case 1: return "osbdmens_cfv1.*";
    case 2: return v[7] == 6 ? "Architecture_Not_Supported.*" : "osbdmens_s08.*";
    case 3: return v[7] == 6 ? "Architecture_Not_Supported.*" : "osbdmens_rs08.*";
    case 4: return "osbdmens_s12.*";
    case 5: return "osbdmens_dsc.*";
    case 7: return "osbdmens_arm.*";
    case 8: return "osbdmens_eppc.*";
    case 9: return "osbdmens_s12z.*";
    default: return "Architecture_Not_Supported.*";
    }
}

bool OsbdmOpenBootloader()
{
    if (!loaded)
        return not_loaded("osbdm_bootloader_open_device");
    calls.close();
    opened = false;
    return finish("osbdm_bootloader_open_device", calls.bootloader_open(0));
}

bool OsbdmReopenDebug()
{
    if (!loaded)
        return not_loaded("osbdm_reopen_debug");
    calls.close();
    // Cleared so that the CloseOsbdm inside OpenOsbdm does not send its byte 7 to a device that is
    // already closed.
    opened = false;
    EnumerateOsbdm();
    return OpenOsbdm(last_name);
}

bool OsbdmEraseBlock(int32_t a, int32_t b)
{
    if (!loaded)
        return not_loaded("osbdm_bootloader_erase_flash_block");
    return finish("osbdm_bootloader_erase_flash_block",
                  calls.bootloader_erase(static_cast<uint32_t>(a), static_cast<uint32_t>(b)));
}

bool OsbdmVerifyBlock(int32_t a, int32_t b, const uint8_t* data)
{
    if (!loaded)
        return not_loaded("osbdm_bootloader_verify_flash_block");
    return finish("osbdm_bootloader_verify_flash_block",
                  calls.bootloader_verify(static_cast<uint32_t>(a), static_cast<uint32_t>(b), const_cast<uint8_t*>(data)));
}

bool OsbdmProgramBlock(int32_t a, int32_t b, const uint8_t* data)
{
    if (!loaded)
        return not_loaded("osbdm_bootloader_program_flash_block");
    return finish("osbdm_bootloader_program_flash_block",
                  calls.bootloader_program(static_cast<uint32_t>(a), static_cast<uint32_t>(b), const_cast<uint8_t*>(data)));
}

void OsbdmCloseBootloader()
{
    if (loaded)
        calls.close();
}

uint8_t OsbdmLastStatus() { return last_status; }

void InstallOsbdmTransport() { InstalledOsbdm = &transport; }

void ResetOsbdmState()
{
    // Unlike CloseOsbdm this sends no byte over the link, whose state ResetLibraryState has
    // already reset by the time it gets here.
    if (loaded && calls.close)
        calls.close();
    calls = Calls{};
    loaded = false;
    opened = false;
    last_status = 0;
    last_name.clear();
    open_index = 0;
    OsbdmDevices.clear();
    exchange_answer.clear();
}

}  // namespace bdmpod

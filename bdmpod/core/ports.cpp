/*
 * Keeps one table of numbered ports, each kind in its own block of numbers, and opens a port by
 * its number. EnumeratePorts fills PortTable; LOAD_PORT_DRIVER enumerates if needed, closes what
 * was open and picks transport and link protocol from the number's range. The outcome stays in
 * shared globals: a nonzero CurrentPort and first register mean the open worked, and PortIsOpen
 * and OpenPortNum are set from them. The text functions turn a number and its table value into
 * what a user reads.
 */
#include "bdmpod/core/ports.h"

#include <algorithm>

#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_kit.h"
#include "bdmpod/core/usb_port.h"

namespace bdmpod {

// Indexed by port number, with entry 0 unused. A value of 0 means the port is absent, anything
// else is its address or the kPresent mark.
uint32_t PortTable[180];
uint8_t PortUserFlag[180];
int32_t ParallelPortCount, PciCardCount, UsbBdmCount, UsbProgrammerCount, UsbTraceCount;
uint8_t PortKind;
uint8_t LinkProtocol;
uint8_t FamilySelector;
uint16_t CurrentPort;
uint32_t PortRegisters[3];
bool PortIsOpen;
// Meaningful only while PortIsOpen is true, since ClosePortDriver leaves the old number here.
uint16_t OpenPortNum;
bool PortsEnumerated;

namespace {

// Indexed by kind, entry 0 being a filler. Numbers begin at base + 1, so kind 3 with index 2 gives
// port 22.
constexpr uint16_t kBases[9] = {0, 0, 10, 20, 40, 100, 60, 160, 120};

// Ranges of the numbers and what they are.
bool in(uint16_t n, uint16_t low, uint16_t high) { return n >= low && n <= high; }

void log(const std::string& line)
{
    if (TraceOn())
        TraceLine(line);
}

void mark(uint16_t first, int32_t count, uint16_t last)
{
    // Devices beyond the block get no table entry: 25 USB BDM pods would mark 21 to 39, while
    // UsbBdmCount still says 25.
    for (int32_t i = 0; i < count && first + i <= last; ++i)
        PortTable[first + i] = kPresent;
}

void EnumerateUsbPods()
{
    LoadUsbKit();
    EnumerateUsbKit();
    UsbProgrammerCount = static_cast<int32_t>(KitProgrammerPods.size());
    UsbTraceCount = static_cast<int32_t>(KitTracePods.size());
    mark(101, UsbProgrammerCount, 119);
    mark(161, UsbTraceCount, 179);
    UsbBdmCount = UsbBdmPodCount();
    mark(21, UsbBdmCount, 39);
    log("osbdm_number_of_devices=" + std::to_string(OsbdmPodCount()));
    log("wdusb_number_of_devices_usbhubcat=" + std::to_string(KitBdmPodCount()));
    log("qzusb2_number_of_devices_enumerated=" + std::to_string(FtdiPodCount()));
}

// LOAD_PORT_DRIVER recognises a failed open by these zeros, and ReadPortByte and WritePortByte
// ignore such low addresses.
void clear_open_registers()
{
    CurrentPort = 0;
    PortRegisters[0] = PortRegisters[1] = PortRegisters[2] = 0;
}

void set_registers(uint32_t value)
{
    // A parallel port at 0x378 gets 0x378, 0x379 and 0x37A, its data, status and control
    // registers.
    PortRegisters[0] = value;
    PortRegisters[1] = value + 1;
    PortRegisters[2] = value + 2;
}

}  // namespace

std::optional<uint16_t> KindBase(uint32_t kind)
{
    if (kind < 1 || kind > 8)
        return std::nullopt;
    return kBases[kind];
}

std::optional<uint16_t> KindPortNumber(uint32_t kind, int32_t index)
{
    auto base = KindBase(kind);
    if (!base)
        return std::nullopt;
    // The last Ethernet numbers are 60 + 39 = 99 and 120 + 39 = 159.
    int32_t limit = (kind == KIND_ETHERNET_A || kind == KIND_ETHERNET_B) ? 39 : 19;
    if (index < 1 || index > limit)
        return std::nullopt;
    return static_cast<uint16_t>(*base + index);
}

int32_t CountSerialPorts()
{
    int32_t count = 0;
    // Stops at the first missing port, so COM1 and COM3 without COM2 count as 1. The bound of 19
    // keeps the table index 40 + n at 59 or below.
    while (count < 19 && SerialPortPresent(count + 1))
        ++count;
    return count;
}

void ClosePortDriver()
{
    PortIsOpen = false;
    CloseUsbPod();
    CloseProgrammerPod();
    FamilySelector = 0;
}

void UNLOAD_PORT_DRIVER() { log("UNLOAD_PORT_DRIVER"); }

// The connection dialog's port list; without the dialog nothing is listed.
void FillPortList() {}

void EnumeratePorts()
{
    if (!PortsEnumerated) {
        // The scan runs once; later calls skip it until the flag is cleared, as ResetPortsState
        // does. An open port is closed before the table is wiped and the USB devices are listed
        // anew.
        PortsEnumerated = true;
        ClosePortDriver();
        std::fill(std::begin(PortTable), std::end(PortTable), 0);
        std::fill(std::begin(PortUserFlag), std::end(PortUserFlag), 0);
        ParallelPortCount = PciCardCount = UsbBdmCount = UsbProgrammerCount = UsbTraceCount = 0;
        // Parallel ports and PCI cards come from their port drivers, serial
        // ports from the serial transport, Ethernet pods from discovery:
        // none of them answers in this build, so their ports stay absent.
        for (uint16_t n = 1; n <= 5; ++n)
            if (PortTable[n] != 0)
                ++ParallelPortCount;
        for (int32_t n = 1; n <= CountSerialPorts(); ++n)
            PortTable[40 + n] = kPresent;
        EnumerateUsbPods();
    }
    FillPortList();
}

bool LOAD_PORT_DRIVER(uint16_t number)
{
    if (TraceOn())
        log("LOAD_PORT_DRIVER(" + std::to_string(number) + ")");
    if (!PortsEnumerated)
        EnumeratePorts();
    if (TraceOn())
        for (int i = 1; i <= 179; ++i)
            log("port(" + std::to_string(i) + ")=$" + WordToHex(static_cast<uint16_t>(PortTable[i])));
    if (number == 0 || number > 179) {
        log("LOAD_PORT_DRIVER : ACK - Portnum out of RANGE!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
        return false;
    }
    uint32_t value = PortTable[number];
    // Both refusals come before the ClosePortDriver call below, so once the ports are enumerated a
    // bad number leaves an open port as it was.
    if (value == 0) {
        log("LOAD_PORT_DRIVER : ACK - BASE_ADDRESS is 0!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
        return false;
    }
    if (PortIsOpen && number == OpenPortNum && PortRegisters[0] != 0) {
        log("LOAD_PORT_DRIVER : Port is already open! Exit!");
        return true;
    }
    // This is a default: each range sets its own protocol below, except that a USB programmer pod
    // which fails to open keeps this one.
    LinkProtocol = InterfaceLinkProtocol();
    // Clears FamilySelector, so it must run before the branches that choose a family.
    ClosePortDriver();
    bool result = true;
    if (in(number, 1, 9)) {
        PortKind = PORT_PARALLEL;
        LinkProtocol = LINK_PARALLEL;
        CurrentPort = number;
        set_registers(value);
    } else if (in(number, 10, 19)) {
        // The PCI card's regions come from its driver, which this build lacks.
        PortKind = PORT_PCI;
        LinkProtocol = LINK_PARALLEL;
        clear_open_registers();
        return false;
    } else if (in(number, 20, 39)) {
        PortKind = PORT_USB_BDM;
        LinkProtocol = LINK_USB;
        CurrentPort = number;
        // The pod is opened by its index, not by an address. The nonzero registers serve the
        // success test at the end and the already-open test above.
        set_registers(0x100);
        if (!OpenUsbPod(number - 20)) {
            clear_open_registers();
            result = false;
        }
    } else if (in(number, 40, 59)) {
        PortKind = PORT_SERIAL;
        LinkProtocol = LINK_PROGRAMMER;
        CurrentPort = number;
        set_registers(value);
        if (OpenSerialPod(number - 40) != 0) {
            clear_open_registers();
            result = false;
        }
    } else if (in(number, 60, 99) || in(number, 120, 159)) {
        PortKind = PORT_ETHERNET;
        LinkProtocol = LINK_PROGRAMMER;
        FamilySelector = number >= 120 ? 1 : 0;
        clear_open_registers();
        result = false;
    } else {
        PortKind = PORT_USB_PROGRAMMER;
        CurrentPort = number;
        set_registers(0x100);
        // The numbers left for this branch are 100 to 119 and 160 to 179. Number 165 gives family
        // 1 and pod 5, number 105 gives family 0 and pod 5.
        int family = number >= 160 ? 1 : 0;
        if (OpenUsbProgrammerPod(number - (family ? 160 : 100), family) != 0) {
            clear_open_registers();
            result = false;
        } else {
            LinkProtocol = LINK_PROGRAMMER;
            FamilySelector = static_cast<uint8_t>(family);
        }
    }
    // A failed open has cleared both values, so PortIsOpen keeps the false that ClosePortDriver
    // gave it.
    if (PortRegisters[0] != 0 && CurrentPort != 0) {
        PortIsOpen = true;
        OpenPortNum = number;
    }
    return result;
}

// The meaning of the value depends on the range: an address for parallel ports and PCI cards, a
// mere presence mark for the others. Block bases such as 20 or 100 match no range and give an
// empty text.
std::string GetPortShortText(uint8_t number, int32_t value)
{
    uint16_t n = number;
    if (in(n, 1, 9))
        return value != 0 ? "$" + WordToHex(static_cast<uint16_t>(value)) : "";
    if (in(n, 11, 19))
        return value != 0 ? "$" + LongToHex(static_cast<uint32_t>(value)) : "";
    if (in(n, 21, 39))
        return value > 0 ? UsbDeviceText(n - 20, 1) : "";
    if (in(n, 41, 59))
        return value != 0 ? std::to_string(n - 40) : "";
    if (in(n, 61, 99) || in(n, 121, 159))
        return "";  // the Ethernet lists are empty in this build
    if (in(n, 101, 119))
        return value > 0 ? UsbProgrammerSerial(n - 100, 0) : "";
    if (in(n, 161, 179))
        return value > 0 ? UsbProgrammerSerial(n - 160, 1) : "";
    return "";
}

std::string GetPortDescriptorText(uint8_t number, int32_t value)
{
    uint16_t n = number;
    std::string invalid = "Port" + std::to_string(n) + " is Invalid.";
    auto k = [&](uint16_t base) { return std::to_string(n - base); };
    std::string s = GetPortShortText(number, value);
    if (in(n, 1, 9))
        return "LPT" + k(0) + " : Parallel Port " + k(0) + (value != 0 ? " (Address " + s + ")" : " (Not Detected)");
    if (in(n, 11, 19))
        return "PCI" + k(10) + " : BDM Quorel Card " + k(10) +
               (value != 0 ? " (Address " + s + ")" : " (Not Detected)");
    if (in(n, 41, 59))
        return "COM" + k(40) + " : Serial Port " + k(40) + (value != 0 ? "" : " (Not Detected)");
    if (in(n, 21, 39)) {
        if (value <= 0)
            return "USB" + k(20) + " : Not Detected.";
        std::string text = "USB" + k(20) + " : " + UsbDeviceText(n - 20, 2) + " (" + s + ")";
        if (UsbDeviceText(n - 20, 99).find("[Open]") != std::string::npos)
            text += " [Currently Open]";
        for (const char* prefix : {"USB-HB-12 REF : ", "USB-HB-12 : "}) {
            size_t at = text.find(prefix);
            if (at != std::string::npos)
                text.erase(at, std::string(prefix).size());
        }
        // The star is decided before the renaming below, which can cut away the part that holds
        // DEMO.
        if (text.find("DEMO") != std::string::npos)
            text += " *";
        // The first colon is the one after the USB number, so the device name starts at colon + 2.
        // "USB2 : ABC (FS) (7)" becomes "USB2 : Hubcat Universal (7)", and "USB2 : ABC FX REV3
        // (7)" becomes "USB2 : Hubcat Universal FX REV3 (7)". An FX text without REV stays as it
        // is.
        size_t colon = text.find(':');
        if (colon != std::string::npos) {
            size_t fs = text.find("(FS)");
            size_t fx = text.find("FX");
            if (fs != std::string::npos && fs >= colon + 2) {
                text.replace(colon + 2, fs + 4 - (colon + 2), "Hubcat Universal");
            } else if (fx != std::string::npos) {
                size_t rev = text.find("REV", colon + 2);
                if (rev != std::string::npos)
                    text.replace(colon + 2, rev - (colon + 2), "Hubcat Universal FX ");
            }
        }
        return ShortString(text);
    }
    if (in(n, 101, 119) || in(n, 161, 179)) {
        bool trace = n >= 161;
        uint16_t base = trace ? 160 : 100;
        if (value <= 0)
            return "USB" + k(base) + " : Not Detected.";
        std::string close = UsbProgrammerText(n - base, trace ? 1 : 0).find("[Open]") != std::string::npos
                                ? ") [Currently Open]"
                                : ")";
        return "USB" + k(base) + " : " + (trace ? "Skeinpath" : "Gyrex Pro") + " (" + s + close;
    }
    if (in(n, 61, 99) || in(n, 121, 159))
        return "Ethernet Device : Not Detected.";
    return invalid;
}

void ResetPortsState()
{
    // Only variables are set here; unlike ClosePortDriver, this calls no transport to close a pod.
    std::fill(std::begin(PortTable), std::end(PortTable), 0);
    std::fill(std::begin(PortUserFlag), std::end(PortUserFlag), 0);
    ParallelPortCount = PciCardCount = UsbBdmCount = UsbProgrammerCount = UsbTraceCount = 0;
    PortKind = PORT_PARALLEL;
    LinkProtocol = LINK_PARALLEL;
    FamilySelector = 0;
    clear_open_registers();
    PortIsOpen = false;
    OpenPortNum = 0;
    PortsEnumerated = false;
}

}  // namespace bdmpod

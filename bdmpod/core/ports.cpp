#include "bdmpod/core/ports.h"

#include <algorithm>

#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/ethernet.h"
#include "bdmpod/core/port_registry.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_drivers.h"
#include "bdmpod/core/usb_kit.h"
#include "bdmpod/core/usb_port.h"

namespace bdmpod {

uint32_t PortTable[180];
uint8_t PortUserFlag[180];
int32_t ParallelPortCount, PciCardCount, UsbBdmCount, UsbProgrammerCount, UsbTraceCount;
uint8_t PortKind;
uint8_t LinkProtocol;
uint8_t FamilySelector;
uint16_t CurrentPort;
uint32_t PortRegisters[3];
bool PortIsOpen;
uint16_t OpenPortNum;
bool PortsEnumerated;
std::array<PciRegions, 10> PciPortRegions;
std::string LastEthernetIp;
std::vector<EthernetPodEntry> EthernetListA, EthernetListB;
int8_t PortListIndex[180];

namespace {

PortListView* list_view = nullptr;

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
    for (int32_t i = 0; i < count && first + i <= last; ++i)
        PortTable[first + i] = kPresent;
}

void EnumerateUsbPods()
{
    LoadUsbKit();
    EnumerateUsbKit();
    if (InstalledOsbdm)
        InstalledOsbdm->List();
    if (InstalledFtdi)
        InstalledFtdi->List();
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

void clear_open_registers()
{
    CurrentPort = 0;
    PortRegisters[0] = PortRegisters[1] = PortRegisters[2] = 0;
}

void set_registers(uint32_t value)
{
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
    int32_t limit = (kind == KIND_ETHERNET_A || kind == KIND_ETHERNET_B) ? 39 : 19;
    if (index < 1 || index > limit)
        return std::nullopt;
    return static_cast<uint16_t>(*base + index);
}

int32_t CountSerialPorts()
{
    int32_t count = 0;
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

void SetPortListView(PortListView* view) { list_view = view; }

// The connection dialog's port list, in the order of the kinds; without the
// dialog nothing is listed.
void FillPortList()
{
    std::fill(std::begin(PortListIndex), std::end(PortListIndex), int8_t{-1});
    if (list_view == nullptr)
        return;
    list_view->Clear();
    uint8_t kinds = InterfacePortKinds();
    auto add = [](uint16_t n) {
        int32_t line = list_view->Add(GetPortDescriptorText(static_cast<uint8_t>(n), static_cast<int32_t>(PortTable[n])));
        PortListIndex[n] = static_cast<int8_t>(line < 127 ? line : 127);
    };
    if (kinds & 1)
        for (uint16_t n = 1; n <= 5; ++n)
            if (PortTable[n] != 0 || n == 1)
                add(n);
    if (kinds & 2)
        for (uint16_t n = 11; n <= 16; ++n)
            if (PortTable[n] != 0)
                add(n);
    if (kinds & 4)
        for (int32_t i = 1; i <= UsbBdmCount && i <= 19; ++i)
            add(static_cast<uint16_t>(20 + i));
    if ((kinds & 16) && InterfaceSelection == 3)
        for (size_t i = 1; i <= EthernetListA.size(); ++i)
            add(static_cast<uint16_t>(60 + i));
    if ((kinds & 16) && InterfaceSelection == 91)
        for (size_t i = 1; i <= EthernetListB.size(); ++i)
            add(static_cast<uint16_t>(120 + i));
    if (kinds & 8)
        for (uint16_t n = 41; n <= 44; ++n)
            add(n);
    if ((kinds & 32) && InterfaceSelection == 4)
        for (int32_t i = 1; i <= UsbProgrammerCount && i <= 19; ++i)
            add(static_cast<uint16_t>(100 + i));
    if ((kinds & 32) && InterfaceSelection == 90)
        for (int32_t i = 1; i <= UsbTraceCount && i <= 19; ++i)
            add(static_cast<uint16_t>(160 + i));
}

int32_t PortToListIndex(int32_t number)
{
    if (!PortsEnumerated)
        EnumeratePorts();
    return number >= 1 && number <= 179 ? PortListIndex[number] : -1;
}

int32_t ListIndexToPort(int32_t line)
{
    if (!PortsEnumerated)
        EnumeratePorts();
    if (line == -1)
        return 0;
    for (int32_t n = 1; n <= 179; ++n)
        if (PortListIndex[n] == line)
            return n;
    return 0;
}

void AddUserEthernetPod(const std::string& ip)
{
    for (auto* list : {&EthernetListA, &EthernetListB}) {
        bool listed = std::any_of(list->begin(), list->end(), [&](const EthernetPodEntry& e) { return e.ip == ip; });
        if (listed || list->size() >= kEthernetListMax)
            continue;
        list->push_back({ip.substr(0, 60), "User Specified"});
        uint16_t n = static_cast<uint16_t>((list == &EthernetListA ? 60 : 120) + list->size());
        PortUserFlag[n] = 1;
        PortTable[n] = kPresent;
    }
}

void FindEthernetPort(const std::string& ip, int16_t& number, bool add, uint8_t family)
{
    if (!PortsEnumerated)
        EnumeratePorts();
    auto search = [&] {
        const auto& list = family == 1 ? EthernetListB : EthernetListA;
        bool found = false;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].ip == ip) {
                number = static_cast<int16_t>((family == 1 ? 120 : 60) + i + 1);
                found = true;
            }
        return found;
    };
    if (!search() && !ip.empty() && add) {
        AddUserEthernetPod(ip);
        search();
    }
}

std::string GetEthernetPortIp(int32_t number)
{
    const std::vector<EthernetPodEntry>* list = nullptr;
    size_t i = 0;
    if (number >= 61 && number <= 99) {
        list = &EthernetListA;
        i = static_cast<size_t>(number - 61);
    } else if (number >= 121 && number <= 159) {
        list = &EthernetListB;
        i = static_cast<size_t>(number - 121);
    }
    return list != nullptr && i < list->size() ? (*list)[i].ip : "";
}

void EnumeratePorts()
{
    if (!PortsEnumerated) {
        PortsEnumerated = true;
        ClosePortDriver();
        std::fill(std::begin(PortTable), std::end(PortTable), 0);
        std::fill(std::begin(PortUserFlag), std::end(PortUserFlag), 0);
        PciPortRegions = {};
        ParallelPortCount = PciCardCount = UsbBdmCount = UsbProgrammerCount = UsbTraceCount = 0;
        EthernetListA.clear();
        EthernetListB.clear();
        StartDiscovery();
        // Parallel ports: the BIOS table through the port driver, else the
        // port-access component's list, then the user's addresses.
        OpenPortDriver(1);
        RequestPortAccess();
        for (int32_t n = 1; n <= 3; ++n) {
            uint16_t address = 0;
            if (ReadBiosLptAddress(address, n) == kDriverOk)
                PortTable[n] = address;
        }
        if (PortTable[1] == 0 && PortTable[2] == 0 && PortTable[3] == 0) {
            WriteVicHwServiceEntry();
            ReadLptAddressesThroughVicHw(PortTable);
            CloseVicHw();
        }
        for (int32_t n = 1; n <= 5; ++n)
            if (PortTable[n] == 0) {
                PortTable[n] = static_cast<uint32_t>(ReadVirtualLptAddress(n));
                PortUserFlag[n] = 1;
            }
        for (int32_t card = 1; card <= 6; ++card)
            if (OpenPortDriver(card) == kDriverOk) {
                PortTable[10 + card] = kPresent;
                PciPortRegions[static_cast<size_t>(card)] = QueriedPciRegions();
                ++PciCardCount;
            }
        for (uint16_t n = 1; n <= 5; ++n)
            if (PortTable[n] != 0)
                ++ParallelPortCount;
        for (uint16_t n = 41; n <= 59; ++n)
            PortTable[n] = kPresent;
        EnumerateUsbPods();
        // Ethernet pods: the discovery's answers, then the user's addresses.
        int32_t found = CollectDiscovery();
        for (int32_t i = 0; i < found && static_cast<size_t>(i) < DiscoveryTable.size(); ++i) {
            const DiscoveryRecord& r = DiscoveryTable[static_cast<size_t>(i)];
            auto* list = r.type == 0 ? &EthernetListA : r.type == 2 ? &EthernetListB : nullptr;
            if (list != nullptr && list->size() < kEthernetListMax)
                list->push_back({r.ip.substr(0, 60), r.description.substr(0, 120)});
        }
        int32_t users = CountUserIpAddresses();
        for (int32_t n = 1; n <= users; ++n)
            AddUserEthernetPod(ReadUserIpAddress(n));
        for (size_t i = 1; i <= EthernetListA.size(); ++i)
            PortTable[60 + i] = kPresent;
        for (size_t i = 1; i <= EthernetListB.size(); ++i)
            PortTable[120 + i] = kPresent;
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
    if (value == 0) {
        log("LOAD_PORT_DRIVER : ACK - BASE_ADDRESS is 0!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
        return false;
    }
    if (PortIsOpen && number == OpenPortNum && PortRegisters[0] != 0) {
        log("LOAD_PORT_DRIVER : Port is already open! Exit!");
        return true;
    }
    LinkProtocol = InterfaceLinkProtocol();
    ClosePortDriver();
    bool result = true;
    if (in(number, 1, 9)) {
        PortKind = PORT_PARALLEL;
        LinkProtocol = LINK_PARALLEL;
        CurrentPort = number;
        set_registers(value);
    } else if (in(number, 10, 19)) {
        PortKind = PORT_PCI;
        LinkProtocol = LINK_PARALLEL;
        const PciRegions& regions = PciPortRegions[number - 10u];
        if (regions[0] == 0) {
            clear_open_registers();
            return false;
        }
        CurrentPort = number;
        ActivatePciRegions(regions);
        set_registers(value);
    } else if (in(number, 20, 39)) {
        PortKind = PORT_USB_BDM;
        LinkProtocol = LINK_USB;
        CurrentPort = number;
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
        std::string ip = GetEthernetPortIp(number);
        if (OpenEthernetPod(ip) == 0) {
            CurrentPort = number;
            set_registers(value);
            LastEthernetIp = ip;
            result = true;
        }
    } else {
        PortKind = PORT_USB_PROGRAMMER;
        CurrentPort = number;
        set_registers(0x100);
        int family = number >= 160 ? 1 : 0;
        if (OpenUsbProgrammerPod(number - (family ? 160 : 100), family) != 0) {
            clear_open_registers();
            result = false;
        } else {
            LinkProtocol = LINK_PROGRAMMER;
            FamilySelector = static_cast<uint8_t>(family);
        }
    }
    if (PortRegisters[0] != 0 && CurrentPort != 0) {
        PortIsOpen = true;
        OpenPortNum = number;
    }
    return result;
}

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
        return value > 0 ? GetEthernetPortIp(n) : "";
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
        if (text.find("DEMO") != std::string::npos)
            text += " *";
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
    if (in(n, 61, 99) || in(n, 121, 159)) {
        if (value <= 0)
            return "Ethernet Device : Not Detected.";
        const auto& list = n >= 121 ? EthernetListB : EthernetListA;
        size_t i = n - (n >= 121 ? 121u : 61u);
        return i < list.size() ? ShortString(list[i].ip + "  :  " + list[i].description) : "Ethernet Device : Not Detected.";
    }
    return invalid;
}

void ResetPortsState()
{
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
    PciPortRegions = {};
    LastEthernetIp.clear();
    EthernetListA.clear();
    EthernetListB.clear();
    std::fill(std::begin(PortListIndex), std::end(PortListIndex), int8_t{-1});
    list_view = nullptr;
}

}  // namespace bdmpod

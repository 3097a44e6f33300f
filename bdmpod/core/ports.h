// Port numbering and enumeration: every pod the library can reach is one
// port number from 1 to 179 (kind base + device number), the port table
// filled once by enumerating every transport, the descriptor texts, and
// LOAD_PORT_DRIVER, which opens a port and sets the byte protocol the BDM
// layer speaks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bdmpod {

// Port kinds as the exports number them (1-8) and the base of each.
enum ExportKind : uint32_t {
    KIND_PARALLEL = 1,
    KIND_PCI = 2,
    KIND_USB_BDM = 3,
    KIND_SERIAL = 4,
    KIND_USB_PROGRAMMER = 5,
    KIND_ETHERNET_A = 6,
    KIND_USB_TRACE = 7,
    KIND_ETHERNET_B = 8,
};
// The base of an export kind; nothing for a kind outside 1-8.
std::optional<uint16_t> KindBase(uint32_t kind);
// base(kind) + index when it names a port of that kind (1 to 19, or 39 for
// the Ethernet lists, within the kind's numbers); nothing otherwise.
std::optional<uint16_t> KindPortNumber(uint32_t kind, int32_t index);

// The open port's transport (PortKind) and byte protocol (LinkProtocol).
enum PortKindValue : uint8_t {
    PORT_PARALLEL = 0,
    PORT_PCI = 1,
    PORT_USB_BDM = 2,
    PORT_SERIAL = 3,
    PORT_ETHERNET = 4,
    PORT_USB_PROGRAMMER = 5
};
enum LinkProtocolValue : uint8_t { LINK_PARALLEL = 0, LINK_USB = 1, LINK_PROGRAMMER = 2 };

constexpr uint32_t kPresent = 0x100;  // table value of a present non-parallel port
extern uint32_t PortTable[180];
extern uint8_t PortUserFlag[180];
extern int32_t ParallelPortCount, PciCardCount, UsbBdmCount, UsbProgrammerCount, UsbTraceCount;
extern uint8_t PortKind;
extern uint8_t LinkProtocol;
extern uint8_t FamilySelector;
extern uint16_t CurrentPort;
extern uint32_t PortRegisters[3];  // data, status, control
extern bool PortIsOpen;
extern uint16_t OpenPortNum;
extern bool PortsEnumerated;

void EnumeratePorts();
void FillPortList();
bool LOAD_PORT_DRIVER(uint16_t number);
void ClosePortDriver();
void UNLOAD_PORT_DRIVER();
// Long and short texts of a port number (value: its table value).
std::string GetPortDescriptorText(uint8_t number, int32_t value);
std::string GetPortShortText(uint8_t number, int32_t value);

// Serial ports present from COM1 on (at most 19); the serial transport
// answers, none until it is built.
int32_t CountSerialPorts();

void ResetPortsState();

}  // namespace bdmpod

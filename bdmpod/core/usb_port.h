// The USB pod port: the one set of operations through which the link
// framing talks to whichever driver holds the open USB BDM pod (the FTDI
// driver, the USB kit or the OSBDM driver), and the texts of its pods.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bdmpod {

enum UsbDriver : uint8_t { USB_FTDI = 0, USB_KIT = 1, USB_OSBDM = 2, USB_NONE = 3 };

extern uint8_t UsbDriverKind;
extern uint8_t UsbPodVariant;  // 0 plain, 1 "(FS)", 2 "FX" (USB kit BDM pods)
extern uint8_t UsbPodMini;     // the model text holds "MINI"

// The packet buffer: the link framing writes its 4-byte header at offsets
// 0-3 and the payload from offset 4.
constexpr size_t kUsbPacketSize = 1284;
extern uint8_t UsbPacket[kUsbPacketSize];
// The reply area: the bytes the last UsbTakeBytes took.
extern uint8_t UsbReply[2];

int32_t FtdiPodCount();
int32_t KitBdmPodCount();
int32_t OsbdmPodCount();
int32_t UsbBdmPodCount();

void CloseUsbPod();
bool OpenUsbPod(int32_t n);
void PurgeUsbPod();
int32_t UsbBytesAvailable();
// Moves up to n (at most 2) answer bytes into the reply area; the count moved.
int32_t UsbTakeBytes(int32_t n);
int32_t UsbPodStatus();
void UsbTransact(int32_t length, int32_t timeout_ms);
// Field 1 the serial (FTDI, OSBDM) or name (USB kit), 2 the description or
// model, 3-7 further fields of a USB kit pod's identity text, 99 the whole text.
std::string UsbDeviceText(int32_t n, int32_t field);
// Serial-number text of USB BDM pod n.
std::string UsbDeviceSerial(int32_t n);
// Serial text of a USB programmer or trace pod (family 0 or 1).
std::string UsbProgrammerSerial(int32_t n, int family);
std::string UsbProgrammerText(int32_t n, int family);

void ResetUsbPortState();

}  // namespace bdmpod

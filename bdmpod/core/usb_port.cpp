/*
 * Routes the USB pod operations to whichever of three drivers UsbDriverKind selects. Pods are
 * numbered from 1 in one run, FTDI first, then the USB kit, then OSBDM, and OpenUsbPod turns such
 * a number into the driver's own. UsbTransact sends what stands in UsbPacket; a kit or OSBDM
 * answer is gathered in a private buffer, while FTDI bytes stay with that driver until read.
 * UsbBytesAvailable and UsbTakeBytes hide the difference, so a caller opens, transacts, then takes
 * the answer in steps of at most two bytes.
 */
#include "bdmpod/core/usb_port.h"

#include <algorithm>

#include "bdmpod/core/link.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/usb_drivers.h"
#include "bdmpod/core/usb_kit.h"

namespace bdmpod {

uint8_t UsbDriverKind = USB_NONE;
uint8_t UsbPodVariant = 0;
uint8_t UsbPodMini = 0;
uint8_t UsbPacket[kUsbPacketSize];
uint8_t UsbReply[2];
FtdiDriver* InstalledFtdi = nullptr;
OsbdmDriver* InstalledOsbdm = nullptr;

namespace {

std::vector<uint8_t> receive;  // received payload
size_t receive_position = 0;

// Bytes are taken by moving receive_position, not by erasing them. The position must not pass the
// size, or this unsigned difference wraps.
size_t receive_count() { return receive.size() - receive_position; }

void empty_receive()
{
    receive.clear();
    receive_position = 0;
}

}  // namespace

// A missing driver or a negative count becomes 0, so it cannot shift the numbers of the pods that
// follow.
int32_t FtdiPodCount() { return InstalledFtdi ? std::max(0, InstalledFtdi->PodCount()) : 0; }
int32_t KitBdmPodCount() { return static_cast<int32_t>(KitBdmPods.size()); }
int32_t OsbdmPodCount() { return InstalledOsbdm ? std::max(0, InstalledOsbdm->PodCount()) : 0; }
int32_t UsbBdmPodCount() { return FtdiPodCount() + KitBdmPodCount() + OsbdmPodCount(); }

void CloseUsbPod()
{
    if (InstalledFtdi)
        InstalledFtdi->Close();
    CloseUsbKitPod();
    if (InstalledOsbdm)
        InstalledOsbdm->Close();
    UsbDriverKind = USB_NONE;
    UsbPodVariant = 0;
    UsbPodMini = 0;
    empty_receive();
}

bool OpenUsbPod(int32_t n)
{
    // Closing comes first, so even a number out of range closes the current pod, and the variant
    // and MINI flags start from 0.
    CloseUsbPod();
    int32_t ftdi = FtdiPodCount(), kit = KitBdmPodCount(), osbdm = OsbdmPodCount();
    if (n <= 0 || n > ftdi + kit + osbdm)
        return false;
    if (n <= ftdi) {
        UsbDriverKind = USB_FTDI;
        return InstalledFtdi->Open(n);
    }
    if (n <= ftdi + kit) {
        // With 2 FTDI and 3 kit pods, n = 4 gives index 1 here, and n = 6 becomes OSBDM pod 1
        // below.
        const KitPod& pod = KitBdmPods[static_cast<size_t>(n - ftdi - 1)];
        UsbDriverKind = USB_KIT;
        std::string model = DeviceTextField(pod.text, 2);
        // "(FS)" is tested first, so a model text holding both marks counts as 1.
        UsbPodVariant = model.find("(FS)") != std::string::npos ? 1 : (model.find("FX") != std::string::npos ? 2 : 0);
        UsbPodMini = model.find("MINI") != std::string::npos ? 1 : 0;
        return OpenUsbKitPodByName(pod.name);
    }
    UsbDriverKind = USB_OSBDM;
    return InstalledOsbdm->Open(n - ftdi - kit);
}

void PurgeUsbPod()
{
    switch (UsbDriverKind) {
    case USB_FTDI:
        if (InstalledFtdi)
            InstalledFtdi->ResetAndPurge();
        break;
    case USB_KIT:
        empty_receive();
        KitLastStatus = 0;
        break;
    case USB_OSBDM:
        if (InstalledOsbdm)
            InstalledOsbdm->Purge();
        empty_receive();
        break;
    default: break;
    }
}

int32_t UsbBytesAvailable()
{
    if (UsbDriverKind == USB_FTDI)
        return InstalledFtdi ? InstalledFtdi->QueueCount() : 0;
    return static_cast<int32_t>(receive_count());
}

int32_t UsbTakeBytes(int32_t n)
{
    // UsbReply holds two bytes, so n is cut to that; a negative FTDI read result is counted as 0
    // bytes.
    n = std::clamp(n, 0, 2);
    if (UsbDriverKind == USB_FTDI)
        return InstalledFtdi ? std::clamp(InstalledFtdi->Read(UsbReply, n), 0, n) : 0;
    int32_t moved = 0;
    while (moved < n && receive_count() > 0)
        UsbReply[moved++] = receive[receive_position++];
    return moved;
}

int32_t UsbPodStatus()
{
    switch (UsbDriverKind) {
    case USB_FTDI: return InstalledFtdi ? InstalledFtdi->LastStatus() : -1;
    case USB_KIT: return static_cast<int32_t>(KitLastStatus);
    case USB_OSBDM: return InstalledOsbdm ? InstalledOsbdm->LastStatus() : -1;
    default: return -1;
    }
}

void UsbTransact(int32_t length, int32_t timeout_ms)
{
    length = std::clamp<int32_t>(length, 4, static_cast<int32_t>(kUsbPacketSize));
    // length counts the 4 header bytes, which only FTDI is sent: a length of 10 gives the kit and
    // OSBDM a payload of 6 bytes.
    std::span<const uint8_t> payload(UsbPacket + 4, static_cast<size_t>(length - 4));
    switch (UsbDriverKind) {
    case USB_FTDI:
        if (InstalledFtdi)
            InstalledFtdi->Write(UsbPacket, length);
        return;
    case USB_KIT: {
        empty_receive();
        if (!UsbKitWrite(payload))
            return;
        if (!UsbKitRead(receive, timeout_ms) && LinkProtocol == 1) {
            static const uint8_t kResync[] = {0x07, 0xFF};
            // After a failed read under LinkProtocol 1 the two-byte packet is sent once with a
            // write timeout of 250 ms, and its answer read. The saved timeout goes back whether or
            // not that write succeeds.
            uint32_t saved = KitWriteTimeout();
            SetKitWriteTimeout(250);
            if (UsbKitWrite(kResync))
                UsbKitRead(receive, timeout_ms);
            SetKitWriteTimeout(saved);
        }
        return;
    }
    case USB_OSBDM:
        empty_receive();
        // On failure clear() alone is enough, as empty_receive has already set the position to 0.
        if (InstalledOsbdm && !InstalledOsbdm->Transact(payload, receive, timeout_ms))
            receive.clear();
        return;
    default: return;
    }
}

std::string UsbDeviceText(int32_t n, int32_t field)
{
    int32_t ftdi = FtdiPodCount(), kit = KitBdmPodCount(), osbdm = OsbdmPodCount();
    if (n >= 1 && n <= ftdi) {
        if (field == 1 || field == 3)
            return InstalledFtdi->SerialText(n);
        if (field == 2 || field == 99)
            return InstalledFtdi->DescriptionText(n);
        return "";
    }
    if (n > ftdi && n <= ftdi + kit) {
        const KitPod& pod = KitBdmPods[static_cast<size_t>(n - ftdi - 1)];
        if (field == 1)
            return pod.name;
        if (field >= 2 && field <= 7)
            return DeviceTextField(pod.text, field);
        if (field == 99)
            return pod.text;
        return "";
    }
    if (n > ftdi + kit && n <= ftdi + kit + osbdm) {
        if (field == 1)
            return InstalledOsbdm->SerialText(n - ftdi - kit);
        if (field == 2 || field == 99)
            return InstalledOsbdm->DescriptionText(n - ftdi - kit);
    }
    return "";
}

std::string UsbDeviceSerial(int32_t n)
{
    int32_t ftdi = FtdiPodCount(), kit = KitBdmPodCount();
    // Field 1 of a kit pod is its name, so its serial is taken straight from the list; for the
    // other drivers field 1 is the serial.
    if (n > ftdi && n <= ftdi + kit)
        return KitBdmPods[static_cast<size_t>(n - ftdi - 1)].serial;
    return UsbDeviceText(n, 1);
}

std::string UsbProgrammerSerial(int32_t n, int family)
{
    const std::vector<KitPod>& list = family == 0 ? KitProgrammerPods : KitTracePods;
    return n >= 1 && n <= static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(n - 1)].serial : "";
}

std::string UsbProgrammerText(int32_t n, int family)
{
    const std::vector<KitPod>& list = family == 0 ? KitProgrammerPods : KitTracePods;
    return n >= 1 && n <= static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(n - 1)].text : "";
}

void ResetUsbPortState()
{
    // Only the state kept here is reset; no driver is closed, unlike in CloseUsbPod.
    UsbDriverKind = USB_NONE;
    UsbPodVariant = 0;
    UsbPodMini = 0;
    std::fill(std::begin(UsbPacket), std::end(UsbPacket), 0);
    UsbReply[0] = UsbReply[1] = 0;
    empty_receive();
}

}  // namespace bdmpod

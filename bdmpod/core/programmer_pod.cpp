/*
 * Carries commands to a pod over a serial, USB or Ethernet link behind the ProgrammerTransport
 * interface. Each open drops the former link, then records the new kind in `link` and its success
 * in `link_open`; Transact and Send choose the framing from these two. The identity and version
 * queries go out through PodTransact and come back into Transact of the installed object, so
 * InstallProgrammerLinks must run before an Ethernet open, which depends on the identity check.
 * Answers land in the caller's vector, which is emptied before each exchange.
 */
#include "bdmpod/core/programmer_pod.h"

#include <string>

#include "bdmpod/core/checksums.h"
#include "bdmpod/core/ethernet.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/serial_port.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_kit.h"
#include "platform/serial.h"

namespace bdmpod {

const char* const kPodInUseQuestion =
    "This device is currently in use by another user, do you wish to obtain control of the unit and continue?";

namespace {

// The longest command whose frame length goes in a single byte: 240 + 2 = 242.
constexpr size_t kShortFrameMax = 240;

// Ethernet traffic needs only `link`; the serial and USB paths also require `link_open`.
uint8_t link = POD_NONE;
bool link_open = false;
std::string usb_name;  // the pod to open again after a reset

void log(const std::string& line)
{
    if (TraceOn())
        TraceLine(line);
}

// The state is cleared even when the close throws, so a failed close does not leave a dead link
// selected. An Ethernet link has nothing to close here and is just forgotten.
void close_link()
{
    if (link_open) {
        try {
            if (link == POD_USB)
                CloseUsbKitPod();
            else if (link == POD_SERIAL)
                CloseSerialPort();
        } catch (...) {
        }
    }
    link = POD_NONE;
    link_open = false;
}

void send_serial_frame(std::span<const uint8_t> stream, uint8_t address)
{
    // Output still queued from an earlier command is dropped, so that it cannot run into this
    // frame.
    SerialFlushOutput();
    // The whole frame, its CRC included, in one write: the pod takes a
    // silence within a frame for its end.
    std::vector<uint8_t> frame = SerialFrame(stream, address);
    frame.push_back(SerialFrameCrc(stream, address));
    SerialPutBytes(frame);
    SerialSendEmpty();
}

// A receive that timed out leaves the port open with both buffers empty.
bool serial_timeout()
{
    SerialDrainInput();
    SerialFlushOutput();
    return false;
}

bool serial_transact(std::span<const uint8_t> stream, uint8_t address, std::vector<uint8_t>& answer,
                     int32_t timeout_ms)
{
    if (!SerialPortIsOpen())
        return false;
    // Late bytes of an earlier answer, or the answer to a command sent without reading one, would
    // otherwise be taken as this answer's length.
    if (SerialCharReady())
        SerialDrainInput();
    send_serial_frame(stream, address);
    // Rounds up to 55 ms ticks: 3000 ms gives 54 + 1 = 55 ticks. The limit applies to each
    // received byte, not to the whole answer.
    int16_t ticks = static_cast<int16_t>(timeout_ms / 55 + 1);
    uint8_t b = 0;
    if (!SerialGetChar(b, ticks))
        return serial_timeout();
    size_t length = b;
    // A first byte of 0 announces a two-byte length, high byte first: 0, 1, 4 means 260 bytes. 0,
    // 0, 0 is an empty answer and still succeeds, so callers must check the size before they
    // index.
    if (length == 0) {
        uint8_t high = 0, low = 0;
        if (!SerialGetChar(high, ticks) || !SerialGetChar(low, ticks))
            return serial_timeout();
        length = static_cast<size_t>(high << 8 | low);
    }
    // An answer longer than the answer buffer is refused, not stored past it.
    if (length > kPodAnswerCapacity) {
        log("Pod answer of " + std::to_string(length) + " bytes refused");
        return serial_timeout();
    }
    answer.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (!SerialGetChar(b, ticks)) {
            // Drops the part already received, so that the failure comes with an empty answer.
            answer.clear();
            return serial_timeout();
        }
        answer.push_back(b);
    }
    return true;
}

// Sends the address and then the command as one packet, with no length or CRC of its own. With
// `receive` false it returns after the write and leaves the answer empty.
bool usb_transact(std::span<const uint8_t> stream, uint8_t address, std::vector<uint8_t>& answer, int32_t timeout_ms,
                  bool receive)
{
    std::vector<uint8_t> packet;
    packet.reserve(stream.size() + 1);
    packet.push_back(address);
    packet.insert(packet.end(), stream.begin(), stream.end());
    if (!UsbKitWrite(packet))
        return false;
    if (!receive)
        return true;
    if (!UsbKitRead(answer, timeout_ms)) {
        answer.clear();
        return false;
    }
    return true;
}

// Up to five attempts; a refusal asks the user whether to take the pod
// over. After five attempts or No: failure and an answer of three bytes
// whose first two are 0.
template <class Attempt>
bool ethernet_attempts(std::vector<uint8_t>& answer, Attempt attempt)
{
    // Once the user agrees, the remaining attempts all ask for control of the pod.
    bool take_over = false;
    for (int i = 0; i < 5; ++i) {
        uint8_t outcome = ETH_OK;
        bool ok = attempt(take_over, outcome);
        // No data also ends the attempts, with the result the attempt itself returned. Outcomes
        // other than these two and a refusal simply use up one attempt.
        if (outcome == ETH_OK || outcome == ETH_NO_DATA)
            return ok;
        if (outcome == ETH_REFUSED) {
            if (ShowMessageDialog(kPodInUseQuestion, kDialogConfirmation, kButtonsYesNo, 0) != kAnswerYes)
                break;
            take_over = true;
        }
    }
    answer.assign(3, 0);
    return false;
}

class Links : public ProgrammerTransport {
public:
    bool SerialPortPresent(int32_t n) override { return serial_port_present(n); }

    int32_t OpenSerial(int32_t com) override
    {
        try {
            close_link();
            SerialSetRts(0);
            OpenSerialPort(com, 115200, 'N', 0, 1024, 1024, 1, 8);
            WaitMillis(1500);
            if (!SerialPortIsOpen())
                return kPodOpenSerialFailed;
            link = POD_SERIAL;
            link_open = true;
            return kPodOpenOk;
        } catch (...) {
            link = POD_NONE;
            return kPodOpenException;
        }
    }

    int32_t OpenUsb(int32_t n, int32_t family) override
    {
        try {
            close_link();
            // An index outside 1 to 19 selects the first pod. An index past the end of the list,
            // such as 3 with two pods, gives an empty name and the open fails.
            if (n < 1 || n > 19)
                n = 1;
            const std::vector<KitPod>& list = family == 1 ? KitTracePods : KitProgrammerPods;
            std::string name = static_cast<size_t>(n) <= list.size() ? list[static_cast<size_t>(n - 1)].name : "";
            if (name.empty() || !OpenUsbKitPodByName(name))
                return kPodOpenUsbFailed;
            usb_name = name;
            link = POD_USB;
            link_open = true;
            return kPodOpenOk;
        } catch (...) {
            link = POD_NONE;
            return kPodOpenException;
        }
    }

    int32_t OpenEthernet(const std::string& ip) override
    {
        try {
            close_link();
            std::string trimmed = TrimText(ip);
            if (trimmed.empty())
                return kPodOpenEthernetFailed;
            SetEthernetDestination(trimmed);
            // Set before the identity check, because Transact chooses its path by `link` and would
            // fail at once on POD_NONE. It is taken back if the pod does not identify itself.
            link = POD_ETHERNET;
            if (!CheckIdentity()) {
                link = POD_NONE;
                return kPodOpenEthernetFailed;
            }
            link_open = true;
            return kPodOpenOk;
        } catch (...) {
            link = POD_NONE;
            return kPodOpenException;
        }
    }

    void Close() override { close_link(); }

    bool Transact(std::span<const uint8_t> stream, uint8_t address, std::vector<uint8_t>& answer,
                  int32_t timeout_ms) override
    {
        answer.clear();
        switch (link) {
        case POD_SERIAL: return link_open && serial_transact(stream, address, answer, timeout_ms);
        case POD_USB: return link_open && usb_transact(stream, address, answer, timeout_ms, true);
        case POD_ETHERNET:
            return ethernet_attempts(answer, [&](bool take_over, uint8_t& outcome) {
                return EthernetExchange(stream, address, timeout_ms, take_over, outcome, answer, kPodAnswerCapacity);
            });
        default: return false;
        }
    }

    bool Send(std::span<const uint8_t> stream, uint8_t address, std::vector<uint8_t>& answer) override
    {
        answer.clear();
        switch (link) {
        case POD_SERIAL:
            if (!link_open || !SerialPortIsOpen())
                return false;
            // The answer is not read. If the pod sends one, the next serial_transact finds it
            // waiting and drains it.
            send_serial_frame(stream, address);
            return true;
        case POD_USB: return link_open && usb_transact(stream, address, answer, 0, false);
        case POD_ETHERNET:
            return ethernet_attempts(answer, [&](bool take_over, uint8_t& outcome) {
                return EthernetSend(stream, address, PodTimeout(POD_ETHERNET), take_over, outcome);
            });
        default: return false;
        }
    }

    bool CheckIdentity() override
    {
        const uint8_t command[] = {11};
        if (!PodTransact(command, 1))
            return false;
        // The size is tested first, since building the string reads five bytes.
        return PodAnswer.size() >= 5 && std::string(PodAnswer.begin(), PodAnswer.begin() + 5) == "Orlen";
    }

    // Sends the reset command, waits, and makes the link usable again. On a serial link RTS and
    // DTR are also pulsed for about a millisecond. Without an open link it does nothing, not even
    // the wait.
    void ResetPod(int32_t wait_ms) override
    {
        if (!link_open)
            return;
        log("RESETDEVICE Called");
        const uint8_t command[] = {3};
        PodSend(command, 2);
        if (link == POD_SERIAL) {
            SerialSetRts(1);
            SerialSetDtr(1);
            WaitMillis(1);
            SerialSetRts(0);
            SerialSetDtr(0);
            SerialSendEmpty();
        }
        WaitMillis(wait_ms);
        // The USB pod is opened again by its remembered name, after the wait and not before it.
        // The result is not checked, and `link_open` stays true.
        if (link == POD_USB)
            OpenUsbKitPodByName(usb_name);
    }

    // The version text is the answer to command 29 (address 1).
    bool VersionText(std::string& text) override
    {
        const uint8_t command[] = {29};
        if (!PodTransact(command, 1))
            return false;
        // Takes at most ten bytes; a shorter answer is taken whole.
        text.assign(PodAnswer.begin(), PodAnswer.begin() + static_cast<long>(std::min<size_t>(PodAnswer.size(), 10)));
        return true;
    }

    int32_t Link() override { return link; }
};

Links links;

}  // namespace

std::vector<uint8_t> SerialFrame(std::span<const uint8_t> stream, uint8_t address)
{
    std::vector<uint8_t> frame;
    size_t l = stream.size();
    if (l <= kShortFrameMax) {
        // Counts the address, the command and the CRC byte that the caller appends: 3 command
        // bytes give 5.
        frame.push_back(static_cast<uint8_t>(l + 2));
    } else {
        // The long form counts two bytes more than the short one would: 241 command bytes give
        // 245, sent as 0, 0, 245.
        size_t n = l + 4;
        frame.push_back(0);
        frame.push_back(static_cast<uint8_t>(n >> 8));
        frame.push_back(static_cast<uint8_t>(n));
    }
    frame.push_back(address);
    frame.insert(frame.end(), stream.begin(), stream.end());
    return frame;
}

uint8_t SerialFrameCrc(std::span<const uint8_t> stream, uint8_t address)
{
    // The CRC of the address seeds the CRC of the command, which gives one running checksum
    // without joining the two in a buffer. The length bytes are not covered.
    return Crc8(stream, Crc8(std::span(&address, 1)));
}

void InstallProgrammerLinks() { InstalledProgrammer = &links; }

void ResetProgrammerPodState()
{
    close_link();
    usb_name.clear();
}

}  // namespace bdmpod

/*
 * Resets the connected pod, reads its firmware version and brings the link to working speed, and
 * switches the target's power. ResetCable takes one of three ways, for parallel, USB and the
 * remaining serial-style pods, and each ends with the version in PodMajor and PodMinor, which
 * steer the later steps. LinkStatus carries the outcome: 0 at the end of the contact phase means
 * no pod, and the set-up is skipped. The first reset that reaches a pod also announces it and, for
 * most versions, has its firmware checked. The power calls need a pod that supports them and
 * otherwise only leave a trace line.
 */
#include "bdmpod/core/pod_reset.h"

#include "bdmpod/core/bdm.h"
#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/errors.h"
#include "bdmpod/core/firmware_update.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_kind.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_drivers.h"

namespace bdmpod {

uint8_t PodMajor = 0;
uint8_t PodMinor = 0;
std::string PodVersionText;
// Added to the second byte of some pod commands; with a base of 0x80 the query 0x15 is sent as
// 0x95. ResetCable sets it before it sends a command that uses it.
uint32_t PodCommandBase = 0;
// Stays 1 until a reset has reached a pod, so a failed attempt does not use up the announcement
// and the firmware check.
uint8_t FirstReset = 1;
uint8_t FastBlockCapable = 0;
uint8_t FirmwareUpdateRunning = 0;
uint8_t CableBootByte = 0xAA;
bool PodResetSinceOpen = false;
FirmwareCheck LastFirmwareCheck;

namespace {

// The hook lives inside the function and is built at the first call, so it can be set even while
// other files' globals are still being initialised.
FirmwareCheckHook& firmware_hook()
{
    static FirmwareCheckHook hook;
    return hook;
}

std::string two_digits(uint8_t v) { return PadLeftWith(std::to_string(v), '0', 2); }

std::string library_folder() { return AddBackslash(JustPathName(GetLibraryFileName())); }

// The identity text of the open USB BDM pod, upper-cased.
std::string usb_identity()
{
    // USB devices are numbered from port 21 on: port 23 is device 3, and ports up to 20 give 0.
    int32_t n = CurrentPort > 20 ? CurrentPort - 20 : 0;
    return UpperCaseText(UsbDeviceText(n, 99));
}

// An answer of "6.12" gives major 6, minor 12 and the text "612" without its point. A missing or
// malformed answer is replaced by "0.00", which leaves both numbers at 0 and the text at "000".
void ReadSerialPodVersion()
{
    PodMajor = PodMinor = 0;
    PodVersionText = "0.00";
    if (LinkStatus == 0)
        return;
    std::string text;
    // The pod answers "M.mm": the point is the second character.
    if (!PodVersionQuery(text) || text.size() < 4 || text[1] != '.')
        text = "0.00";
    auto major = TextToWord(text.substr(0, 1));
    auto minor = TextToWord(text.substr(2, 2));
    if (major && minor) {
        PodMajor = static_cast<uint8_t>(*major);
        PodMinor = static_cast<uint8_t>(*minor);
    }
    PodVersionText = text.substr(0, 1) + text.substr(2, 2);
}

void SerialPodInit()
{
    SetPodTimeouts(3000);
    ResetLink();
    if (PodLink() == 2 && !CheckPodIdentity())
        ResetPod(5500);
    if (ProgrammerPod())
        Command({0x07, 0x30});
    ReadSerialPodVersion();
}

// Step 6 of the reset: the firmware check's inputs and the check itself.
void prepare_firmware_check()
{
    FirmwareCheck check;
    std::string folder = library_folder();
    uint8_t major = PodMajor, minor = PodMinor;
    // Set for pods whose identity text lacks the expected mark; their version is then handed to
    // the check as 0.00, whatever the pod reported.
    bool zero = false;
    if (ParallelLink()) {
        check.patterns = {folder + "lptpodfw.???"};
    } else if (UsbKitPod()) {
        // The order of the tests matters: an identity with both "REF" and "(FS)" takes the first
        // branch, and the pod variant counts only when neither is found.
        std::string id = usb_identity();
        if (id.find("REF") != std::string::npos) {
            check.patterns = {folder + "usbrefpodfw.???"};
        } else if (id.find("(FS)") != std::string::npos) {
            check.patterns = {folder + "usbfspodfw.???"};
            zero = id.find("USB-HB-12") == std::string::npos;
        } else if (UsbPodVariant == 2) {
            check.patterns = {folder + "usbfxpodfw.???"};
            zero = id.find("12") == std::string::npos;
        } else {
            check.patterns = {folder + "usbkitpodfw.???"};
        }
    } else if (OsbdmPod()) {
        check.patterns = {folder + (InstalledOsbdm ? InstalledOsbdm->FirmwarePattern() : std::string())};
    } else if (FtdiPod()) {
        check.patterns = {folder + "usbftpodfw.???"};
    } else {
        check.patterns = {folder + "progpodfw.???", folder + "progpodfw2.???", folder + "progkernel"};
    }
    if (zero)
        major = minor = 0;
    // The parallel pod's text gets its point back, "412" becoming "4.12". It is not built from the
    // numbers, so an unreadable version shows as "X.XX".
    if (ParallelLink() && PodVersionText.size() >= 3)
        check.version_text = PodVersionText.substr(0, 1) + "." + PodVersionText.substr(1, 2);
    else
        check.version_text = std::to_string(major) + "." + two_digits(minor);
    // Version 4.07 becomes 407. Even the unreadable 255 and 255 give 25755, which fits 16 bits.
    check.version = static_cast<uint16_t>(major * 100 + minor);
    check.link_protocol = LinkProtocol;
    LastFirmwareCheck = check;
    // An installed hook takes the place of the built-in check; the two never both run.
    if (firmware_hook())
        firmware_hook()(check);
    else
        CheckPodFirmware(check);
}

}  // namespace

void SetFirmwareCheckHook(FirmwareCheckHook hook) { firmware_hook() = std::move(hook); }

void ReadPodRevision(uint16_t a)
{
    if (OsbdmPod()) {
        if (InstalledOsbdm)
            InstalledOsbdm->FirmwareVersion(PodMajor, PodMinor);
        if (TraceOn()) {
            std::string state = "(HC=$" + ByteToHex(static_cast<uint8_t>(LinkReload >> 8)) + "xx/HE=$" +
                                ByteToHex(static_cast<uint8_t>(LinkStatus >> 8)) + "xx";
            TraceLine(state + ")  Interface Major Rev:" + std::to_string(PodMajor));
            TraceLine(state + ")  Interface Minor Rev:" + std::to_string(PodMinor));
        }
        // No trace level was begun here or by the callers (the cable's
        // reset): ending one logged the depth error at every connection.
        return;
    }
    // The answer holds ASCII characters: 0x342E and 0x3035 stand for "4.05" and give major 4,
    // minor 5 and the text "405".
    uint16_t w[2] = {0, 0};
    const uint8_t bytes[] = {0x04, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a), 0x04};
    Command(bytes, kNormal, w, 2);
    // The subtraction wraps in 8 bits when the byte is no digit; 0xFF gives 207. Callers use a
    // major above 16 as the sign to try another address.
    PodMajor = static_cast<uint8_t>((w[0] >> 8) - 0x30);
    PodVersionText = std::string{static_cast<char>(w[0] >> 8), static_cast<char>(w[1] >> 8), static_cast<char>(w[1])};
    PodMinor = static_cast<uint8_t>(((w[1] >> 8) - 0x30) * 10 + (w[1] & 0xFF) - 0x30);
    // Version 2.02 keeps the flag that ResetCable has set, while 2.03 or 3.00 clears it.
    if (w[0] > 0x322E || w[1] > 0x3032)
        ShortAckCable = 0;
    if (UsbBdmLink() || PodMajor == 4 || PodMajor == 5) {
        // Looks at the last word of the 16 KB block that holds the address: 0x7FFE for 0x4058,
        // 0xFFFE for 0xC058. If it reads 0xFFFF, the version is marked unreadable, and the major
        // of 255 also leads ResetCable to its second address.
        if (PodReadMemory(static_cast<uint16_t>((a & 0xC000) + 0x3FFE)) == 0xFFFF) {
            PodVersionText = "XXX";
            PodMajor = PodMinor = 255;
        }
    }
}

// The names end with a blank because ResetCable puts its next word straight after them.
std::string PodInterfaceName()
{
    if (ProgrammerPod()) {
        if (PodMajor == 6 || PodMajor == 8)
            return "GYREX PRO ";
        if (PodMajor == 7 || PodMajor == 9)
            return "GYREX MAX ";
        return "Orlen Interface ";
    }
    switch (PodMajor) {
    case 2: return "WIREBOX ";
    case 3:
    case 4: return "BDM HUBCAT ";
    case 5: return "USB HCS08/HCS12 HUBCAT ";
    default: return "Orlen Interface ";
    }
}

void ResetCable()
{
    ResetLink();
    // The slow handshake holds during the whole contact phase and is lifted only near the end,
    // once the version is known.
    SlowHandshake = 1;
    PodResetSinceOpen = true;
    PodCommandBase = (FullSpeedKitPod() || FxKitPod()) ? 0x80 : 0;
    try {
        if (ParallelLink()) {
            WritePodPort(PortRegisters[2], 7);
            WaitMillis(1);
            WritePodPort(PortRegisters[2], 3);
            // The boot byte is put out while the control register holds 3 and stays for 20 ms
            // before the register goes back to 7.
            WritePodPort(PortRegisters[0], CableBootByte);
            WaitMillis(20);
            WritePodPort(PortRegisters[2], 7);
            WaitMillis(200);
            // Must come before the version is read, since that read clears it for later versions.
            ShortAckCable = 0xFFFF;
            ReadPodRevision(0x8058);
            if (PodMajor > 16)
                ReadPodRevision(0xC058);
        } else if (UsbBdmLink()) {
            PurgeUsbPod();
            WaitMicros(200'000);
            ReadPodRevision(0x4058);
            if (!OsbdmPod()) {
                ReadPodRevision(0x4058);
                if (PodMajor > 16)
                    ReadPodRevision(0xC058);
                uint16_t id = PodReadMemory(0x7FFE);
                uint16_t query = CommandWord({0x07, static_cast<uint8_t>(PodCommandBase + 0x15)});
                // FtdiPod is tested last, so the read at 0x4000 also goes to other USB pods whose
                // identity bytes match.
                if ((id & 0xFF) == (query & 0xFF) && PodReadMemory(0x4000) != 0xFFFF && FtdiPod())
                    Command({0x07, static_cast<uint8_t>(PodCommandBase + 0x10)});
            }
        } else {
            if (!CheckPodIdentity())
                LinkStatus = 0;
            SerialPodInit();
        }
    } catch (const CommandException&) {
        // A failed command ends in the same state as a dead link, so both are reported in one
        // place below.
        LinkStatus = 0;
    }
    if (LinkStatus == 0) {
        WriteLineToHost("Could not contact Orlen BDM interface. Check Power and Connections.");
        FastBlockCapable = 0;
        return;
    }
    // True from version 3.20 on: 3.19 gives 0, 3.20 and 4.00 give 1.
    FastBlockCapable = (PodMajor > 3 || (PodMajor == 3 && PodMinor >= 20)) ? 1 : 0;
    if (FirstReset) {
        // Cleared before the firmware check, so a reset made during the check neither announces
        // the pod nor checks it again.
        FirstReset = 0;
        WriteLineToHost(PodInterfaceName() + "detected - Flash Version " + std::to_string(PodMajor) + "." +
                        two_digits(PodMinor));
        if (PodMajor != 2 && PodMajor != 3)
            prepare_firmware_check();
    }
    // During a firmware update the reset stops at the contact; power, handshake and speed stay
    // untouched.
    if (FirmwareUpdateRunning)
        return;
    if (PodMajor >= 3 && !OsbdmPod())
        Command({0x07, 0x03, 0x12});
    if (UseGyrexProRelays && (ProgrammerPod() || (UsbKitPod() && (UsbPodVariant == 2 || UsbPodMini))))
        PowerUpTarget(static_cast<uint8_t>(GyrexProCurrentVoltage));
    // Versions 4.00 to 4.03 keep the slow handshake.
    if (!(PodMajor == 4 && PodMinor <= 3))
        SlowHandshake = 0;
    ComputeSpeedParams();
    SetSpeed();
}

void PowerUpTarget(uint8_t voltage)
{
    if (!(FxKitPod() || ProgrammerPod())) {
        if (TraceOn())
            TraceLine("Error 15002: poweruptarget not implemented");
        return;
    }
    // The wait after the command gives the target's supply time to settle before the caller goes
    // on.
    Command({0x07, 0x23, voltage}, kLong);
    WaitMillis(ProgrammerPod() ? GyrexProPowerUpDelay : HubcatPowerUpDelay);
}

void PowerDownTarget()
{
    if (!(FxKitPod() || ProgrammerPod())) {
        if (TraceOn())
            TraceLine("Error 15002: poweruptarget not implemented");
        return;
    }
    Command({0x07, 0x22}, kLong);
    WaitMillis(ProgrammerPod() ? GyrexProPowerDownDelay : HubcatPowerDownDelay);
}

// Has to run while the port is still open and the link alive, because switching off takes a pod
// command.
void PowerDownAtClose()
{
    if (UseGyrexProRelays && GyrexProPowerOffOnExit && LinkStatus != 0 && PortIsOpen &&
        (ProgrammerPod() || (UsbKitPod() && (UsbPodMini || UsbPodVariant == 2))))
        PowerDownTarget();
}

void ResetPodState()
{
    PodMajor = PodMinor = 0;
    PodVersionText.clear();
    PodCommandBase = 0;
    FirstReset = 1;
    FastBlockCapable = 0;
    FirmwareUpdateRunning = 0;
    CableBootByte = 0xAA;
    PodResetSinceOpen = false;
    LastFirmwareCheck = FirmwareCheck{};
    // Dropping the hook sends later checks to the built-in one until a new hook is set.
    firmware_hook() = nullptr;
}

}  // namespace bdmpod

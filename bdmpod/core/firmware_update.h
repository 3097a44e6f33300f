// The pod firmware update. The first reset after the library is loaded
// hands the pod's firmware version to the check here, which looks for image
// files beside the library and then beside the host program; when the
// newest image is newer than the pod's firmware the pod is updated while
// the progress form shows every step, and after a failure the user may
// retry. One procedure per kind of pod, one file each:
// - update_bootloader.cpp: parallel-port cables and USB pods, through the
//   pod's bootloader (erase, program, verify, key byte, CRC-8);
// - update_fx_logic.cpp: the FX pods' logic device, over JTAG lists;
// - update_osbdm.cpp: embedded OSBDM/OSJTAG hardware, through its bootloader;
// - update_programmer.cpp: programmer pods' kernel, firmware and FPGA.
// Images go through the image reader into the object-record store.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "bdmpod/core/forms.h"
#include "bdmpod/core/image_reader.h"
#include "bdmpod/core/pod_reset.h"

namespace bdmpod {

// ------------------------------------------------------------ the check

// Called by the pod reset after its first-reset report.
void CheckPodFirmware(const FirmwareCheck& check);
bool OfferFirmwareUpdate(const std::string& version_text);
bool FindNewestFirmwareImage();
bool RunFirmwareUpdate();

struct UpdateState {
    bool declined = false;  // "Retry?" answered No: no more offers while loaded
    bool done = false;      // an update succeeded during the current check
    uint8_t update_class = 0;
    uint16_t pod_version = 0;
    std::string version_text;
    // Main (or first), second and kernel patterns, each a folder and a name.
    std::vector<std::string> patterns;
    int32_t newest = 0;
    std::string newest_file;
    int32_t first_best = 0, second_best = 0;
    std::string first_file, second_file;
    bool from_second = false;
    std::string original_text, current_text, update_text;
    std::string last_status;
    int32_t result_colour = 0;  // 1 success, 2 failure
};
extern UpdateState Update;

// Every status line since the library started (an oracle for tests and
// the host's log).
const std::vector<std::string>& UpdateStatusLines();
void ClearUpdateStatusLines();
// The folder of the host program (test seam: an empty text takes the
// running program's own).
std::string HostProgramFolder();
void SetHostProgramFolder(std::string folder);

// ------------------------------------------------------ the progress form

class ProgressForm : public FormModel {
public:
    enum Control : int32_t {
        interfacedetectedlabel,
        Label2,
        currentfirmwarelabel,
        Label3,
        updatefirmwarelabel,
        Label1,
        Label4,
        StatusLabel,
        Image_parallel_cable,
        image_usb_cable,
        image_fx_hubcat,
        image_osbdm_cable,
        image_gyrexpro,
        Image_GyrexMax,
        kControls
    };
    ProgressForm();
    // The picture shown (-1 none).
    int32_t picture = -1;
};
ProgressForm& UpdateForm();

void ShowUpdateForm();
void SetUpdateStatus(const std::string& text);
// One row (record, block, list) of a step repeated `total` times: its
// status line (an empty text keeps the one shown) and how far the step is.
void SetUpdateStep(const std::string& text, int32_t done, int32_t total);
void FinishUpdateForm(const std::string& text, const std::string& version_text);
void ReportUpdateSuccess();
void ReportUpdateFailure();

// The loaded image's records that `keep` (address, length) accepts, in
// order: `visit` (address, bytes, number from 1, how many there are) runs
// for each until it answers false; false then.
template <class Keep, class Visit>
bool EachImageRecord(Keep keep, Visit visit)
{
    std::array<uint8_t, 4096> data{};
    int32_t address = 0;
    uint16_t length = 0;
    int32_t count = 0;
    RewindImageRecords();
    while (NextImageRecord(address, length, data))
        count += keep(static_cast<uint32_t>(address), length) ? 1 : 0;
    int32_t number = 0;
    RewindImageRecords();
    while (NextImageRecord(address, length, data))
        if (keep(static_cast<uint32_t>(address), length) &&
            !visit(static_cast<uint32_t>(address), std::span<const uint8_t>(data.data(), length), ++number, count))
            return false;
    return true;
}

// ------------------------------------------------- pod operations of the update

// One command of the pod's byte language without raising: the bytes (the
// last sent with `timeout`: kNormal, kLong or milliseconds), then `words`
// answer words; the last word read (LastPodWord).
uint16_t UpdateCommand(std::span<const uint8_t> bytes, int32_t timeout, int words = 0);
uint16_t UpdateCommand(std::initializer_list<uint8_t> bytes, int32_t timeout, int words = 0);
bool PodTimedOut();
uint16_t LastPodWord();
uint16_t ReadPodWord(uint16_t address);
void ReadPodBytes(uint16_t address, uint16_t count, uint8_t* buffer);
// The bootloader's version as a number (1.05 is 105); 0 when unreadable.
int32_t ReadBootloaderVersion();
// The four version characters at `address`.
std::string ReadRomVersion(uint16_t address);
bool WritePodWordChecked(uint16_t address, uint16_t value);
void ResetPodForUpdate(uint8_t boot_byte);
void SetCableBootByte(uint8_t boot_byte);
void SetPodWaitLimits(uint16_t reload, uint16_t count);
void DelayMs(int32_t ms);
// The status lines' hexadecimal numbers: upper-case digits, 2, 4 or 8.
std::string Hex2(uint32_t v);
std::string Hex4(uint32_t v);
std::string Hex8(uint32_t v);

// The arrival delay the USB kit's attach handler waits (set while an old
// pod restarts into its bootloader).
extern int32_t UsbArrivalDelayMs;

// -------------------------------------------------- the procedures by pod

bool UpdateParallelCable();
bool UpdateUsbPod();
bool EnterUsbBootloader();
bool RecoverOldUsbPod();
void StartUpdatedFirmware();
bool UpdateHubcatFxLogic();
bool UpdateOsbdmFirmware();
bool UpdateProgrammerPod();
bool ProgramKernelSecondary(bool unlock);
bool ProgramKernelPrimary();
bool ProgramUpgradeImage();

// The FX logic image (image addresses 0x1000000-0x10039FF); it keeps its
// bytes from one update to the next and starts as zeros.
constexpr uint32_t kLogicImageBase = 0x1000000;
constexpr size_t kLogicImageSize = 14848;
extern uint8_t LogicImage[kLogicImageSize];

void ResetUpdateState();

}  // namespace bdmpod

// The OSBDM transport: evaluation boards with an embedded OSBDM/OSJTAG
// circuit behind the OSBDM driver library ("QZOSBDMV1.DLL", which needs the
// USB run-time "libusb0.dll"; platform/osbdm.h): loading and binding its 20
// calls, the device list (at most 19, and one entry for a device in
// bootloader mode), the open with its architecture check, the wrappers with
// their trace lines and last status, the special packets of the USB pod
// port, and the bootloader operations of the firmware update. Installed as
// the USB pod port's OSBDM driver at load.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bdmpod {

struct OsbdmDevice {
    std::string name, description;  // at most 255 characters
    std::string serial;             // at most 50
    uint8_t version[8] = {};
};
extern std::vector<OsbdmDevice> OsbdmDevices;

extern const char* const kOsbdmTargetNames[10];

void LoadOsbdmLibrary();
void UnloadOsbdmLibrary();
bool OsbdmLibraryLoaded();
void EnumerateOsbdm();
bool OpenOsbdm(const std::string& name);
void CloseOsbdm();
bool OsbdmSendPacket(std::span<const uint8_t> data);
bool OsbdmReceivePacket(std::vector<uint8_t>& data, int32_t timeout_ms);
std::string OsbdmFirmwarePattern();
bool OsbdmOpenBootloader();
bool OsbdmReopenDebug();
bool OsbdmEraseBlock(int32_t a, int32_t b);
bool OsbdmVerifyBlock(int32_t a, int32_t b, const uint8_t* data);
bool OsbdmProgramBlock(int32_t a, int32_t b, const uint8_t* data);
void OsbdmCloseBootloader();
uint8_t OsbdmLastStatus();

void InstallOsbdmTransport();
void ResetOsbdmState();

}  // namespace bdmpod

// The USB kit transport: finding the USB pods through the USB kit's driver
// calls, classifying them into BDM, programmer and trace pods by their model
// text, opening one by name, the packet framing of the bulk pipes, and the
// re-open of a lost device.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bdmpod {

constexpr uint32_t KIT_TIMEOUT = 0x20000015;
constexpr uint32_t KIT_DEVICE_GONE = 0x2000000F;

struct KitPod {
    std::string serial;  // at most 50 characters
    std::string text;    // the identity answer, at most 255
    std::string name;    // at most 50
};

extern std::vector<KitPod> KitRawList;
extern std::vector<KitPod> KitBdmPods, KitProgrammerPods, KitTracePods;
extern uint32_t KitLastStatus;
extern int32_t KitAttachDelay;  // set by the firmware update

// Loads the kit once per library instance; true when it is there.
bool LoadUsbKit();
void UnloadUsbKit();
void EnumerateUsbKit();
bool OpenUsbKitPodByName(const std::string& name);
void CloseUsbKitPod();
bool UsbKitPodOpen();
uint16_t KitProductId();
// Sends `data` framed as one packet to the open pod.
bool UsbKitWrite(std::span<const uint8_t> data);
// Receives one answer into `data` (at most 1276 bytes); `count` the bytes.
bool UsbKitRead(std::vector<uint8_t>& data, int32_t timeout_ms);
void SetKitWriteTimeout(uint32_t ms);
uint32_t KitWriteTimeout();

// Field n (from 1) of a comma-separated device text; empty when absent.
std::string DeviceTextField(const std::string& text, int n);

void ResetUsbKitState();

}  // namespace bdmpod

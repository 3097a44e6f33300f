// Pod reset and identification: the reset of each link, the firmware
// version, the pod's name, the options that follow from its firmware, the
// first-reset report with the hand-off to the firmware check, and the
// target supply on the pods that switch it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bdmpod {

extern uint8_t PodMajor;
extern uint8_t PodMinor;
extern std::string PodVersionText;
extern uint32_t PodCommandBase;
extern uint8_t FirstReset;
extern uint8_t FastBlockCapable;
extern uint8_t FirmwareUpdateRunning;
extern uint8_t CableBootByte;
// The pod was reset (and identified) since the port was opened.
extern bool PodResetSinceOpen;

// What the firmware check receives after a first reset.
struct FirmwareCheck {
    std::vector<std::string> patterns;
    std::string version_text;
    uint16_t version = 0;
    uint8_t link_protocol = 0;
};
extern FirmwareCheck LastFirmwareCheck;
// The firmware check (the update that follows it lives with the update).
using FirmwareCheckHook = std::function<void(const FirmwareCheck&)>;
void SetFirmwareCheckHook(FirmwareCheckHook hook);

void ReadPodRevision(uint16_t a);
void ResetCable();
void PowerUpTarget(uint8_t voltage);
void PowerDownTarget();
void PowerDownAtClose();
// The pod's name as the first-reset line gives it.
std::string PodInterfaceName();

void ResetPodState();

}  // namespace bdmpod

// The simulated pod as a USB kit device: the kit's packet framing on the
// bulk pipes (out 0x02: "AA 55 n" in 256 bytes or "BB 66 n" in 1280; in
// 0x81: "99 66 n" in 256 bytes or "88 A5 n" in 256 + 1024), the identity
// request 0x01 0x0B, the resync payload 0x07 0xFF (the last answer again)
// and a lost device. Each other payload is one command of the pod core;
// its answer is the acknowledge 0xEE and the answer words, ready after the
// USB round trip and the time the pod spent on it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/usbkit.h"
#include "sim/pod/pod_core.h"

constexpr uint16_t POD_USB_VENDOR = 0x1357;

enum class UsbFault : uint8_t {
    LostDevice,  // the transfer fails with the device gone, and the kit is told
    BadLength,   // the answer's length field claims more bytes than its frame holds
    BadHeader,   // the answer starts with neither "99 66" nor "88 A5"
};

struct UsbFaultRule {
    UsbFault kind;
    int after = 0;  // transfers (lost device) or answers to let through first
    int times = 1;
};

class SimUsbPod : public UsbKitDevice {
public:
    explicit SimUsbPod(SimPodCore& core, uint16_t product = 1) : core_(core), product_(product) {}

    uint16_t vendor_id() const override { return POD_USB_VENDOR; }
    uint16_t product_id() const override { return product_; }
    uint32_t set_interface(int number, int alternate) override;
    uint32_t reset_pipe(uint8_t pipe) override;
    uint32_t transfer(uint8_t pipe, std::span<uint8_t> data, uint32_t& transferred, uint32_t timeout_ms) override;

    // The identity text: maker, model, serial, firmware.
    std::string identity() const;
    bool answers_identity = true;
    // Time of one USB round trip (out and in) in microseconds.
    int64_t round_trip_micros = 500;

    void inject(UsbFaultRule rule) { faults_.push_back(rule); }
    uint64_t transfers = 0;

private:
    void packet(std::span<const uint8_t> payload);
    void answer(std::vector<uint8_t> payload, int64_t busy_micros);
    bool fault(UsbFault kind, bool count);

    SimPodCore& core_;
    uint16_t product_;
    std::vector<uint8_t> out_;  // bytes of the packet being received
    std::deque<uint8_t> in_;    // bytes of the answer being sent
    int64_t ready_at_ = 0;      // time the answer is ready
    std::vector<uint8_t> last_payload_;
    std::vector<UsbFaultRule> faults_;
};

// A set of simulated pods with their chips, offered to the USB kit's calls
// while it lives.
class SimPodRack : public UsbKitDeviceSource {
public:
    struct Unit {
        Unit(std::unique_ptr<SimBdmTarget> made, const PodPersonality& personality, uint16_t product)
            : owned(std::move(made)), target(*owned), core(target, personality),
              usb(std::make_shared<SimUsbPod>(core, product))
        {
        }
        std::unique_ptr<SimBdmTarget> owned;
        SimBdmTarget& target;
        SimPodCore core;
        std::shared_ptr<SimUsbPod> usb;
        bool attached = true;  // listed by the kit
    };

    SimPodRack();
    ~SimPodRack() override;
    SimPodRack(const SimPodRack&) = delete;
    SimPodRack& operator=(const SimPodRack&) = delete;

    Unit& add_usb_pod(const PodPersonality& personality = {}, ChipVariant variant = ChipVariant::HCS12,
                      uint16_t product = 1);
    // A pod whose target has 64 KB of plain RAM.
    Unit& add_usb_pod(const PodPersonality& personality, FlatMemory, uint16_t product = 1);
    std::vector<std::unique_ptr<Unit>>& units() { return units_; }

    void list_devices(uint16_t vendor, std::vector<std::shared_ptr<UsbKitDevice>>& out) override;

private:
    std::vector<std::unique_ptr<Unit>> units_;
};

// The simulated pod's core: one BDM pod whatever link carries it. It keeps
// the pod's firmware personality and its own memory, runs the pod commands
// (reset, sync, pod memory, the 0x07 control set with speed, measurement,
// block transfers, reset lines and power) and passes the BDM commands to
// the target. Link front-ends (the USB kit pod here; the parallel port, the
// programmer pod and OSBDM later) frame the bytes and call `execute` once
// per command.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/pod/bdm_target.h"
#include "sim/pod/pod_bootloader.h"

// Which link the pod's firmware speaks: decides where its version text
// lies, its clock, and the form of its block commands.
enum class PodLink : uint8_t { Parallel, UsbKit, Ftdi, Programmer };

struct PodPersonality {
    PodLink link = PodLink::UsbKit;
    uint8_t major = 5;
    uint8_t minor = 10;
    // The model field of the USB kit pod's identity ("USB-HB-12 ...",
    // containing "(FS)", "FX", "MINI", "REF" or "DEMO" for the variants).
    std::string model = "USB-HB-12 Rev C";
    std::string serial = "SIM00001";
    bool version_readable = true;  // else the word above the version text reads 0xFFFF
    bool measures = true;          // answers the BDM clock measurement
    uint16_t id_word = 0x0312;     // pod memory 0x7FFE; the identity query answers its low byte
};

enum class PodFault : uint8_t {
    Silence,      // no answer at all
    BadAck,       // acknowledge byte 0xEF instead of 0xEE
    ShortAnswer,  // the last `param` answer bytes are missing
    Delay,        // the answer comes `param` microseconds late
};

struct PodFaultRule {
    PodFault kind;
    int after = 0;  // commands to let through first
    int times = 1;  // commands it hits (-1: every one from then on)
    int64_t param = 0;
};

struct PodAnswer {
    bool silent = false;
    uint8_t ack = 0xEE;
    std::vector<uint8_t> data;  // answer words, high byte first
    int64_t busy_micros = 0;    // time the pod and the BDM line took
};

class SimPodCore {
public:
    SimPodCore(SimBdmTarget& target, PodPersonality personality);

    // Runs one command (all its bytes) at the clock's present time.
    PodAnswer execute(std::span<const uint8_t> command);

    const PodPersonality& personality() const { return personality_; }
    SimBdmTarget& target() { return target_; }

    // The pod's clock: 120 MHz on USB kit pods, 100 MHz on the others.
    uint32_t pod_clock_hz() const { return personality_.link == PodLink::UsbKit ? 120'000'000 : 100'000'000; }
    // The speed code the pod uses now, and whether the target follows it:
    // the explicit window when one is set, else the code's BDM rate
    // (pod clock / (code + 1)) within `tolerance` of the target's BDM clock.
    uint16_t speed_code() const { return code_; }
    bool code_works(uint32_t code) const;
    std::optional<std::pair<uint16_t, uint16_t>> window;
    double tolerance = 0.10;

    // The pod's own memory (version texts, identity words, delay tables).
    std::vector<uint8_t> memory;
    uint8_t mode = 0;  // last [07 03] byte
    // The bootloader's commands and the FX pods' logic device.
    SimPodBootloader boot;
    // The bootloader commands' base: 0x80 on the full-speed and FX USB kit
    // pods, else 0.
    uint8_t command_base() const;
    bool reset_line_low = false, bkgd_line_low = false;

    void inject(PodFaultRule rule) { faults_.push_back(rule); }
    void clear_faults() { faults_.clear(); }

    // Every command as received, when `keep_log` is set.
    bool keep_log = false;
    std::vector<std::vector<uint8_t>> log;
    uint64_t commands = 0;

private:
    void bdm(std::span<const uint8_t> c, PodAnswer& a);
    void pod(std::span<const uint8_t> c, PodAnswer& a);
    void control(std::span<const uint8_t> c, PodAnswer& a);
    void block_write(uint16_t x, std::span<const uint8_t> data);
    void block_read(uint16_t x, uint32_t count, PodAnswer& a);
    void measure(uint32_t count, PodAnswer& a);
    void word(PodAnswer& a, uint16_t w);
    uint16_t status_word() const;
    bool in_step() const { return target_.powered && code_works(code_); }
    int64_t line_micros(int bdm_bytes) const;
    void apply_faults(PodAnswer& a);

    SimBdmTarget& target_;
    PodPersonality personality_;
    uint16_t code_ = 0;
    bool block_write_pending_ = false;  // parallel pods: the data follows [07 04]
    std::vector<PodFaultRule> faults_;
};

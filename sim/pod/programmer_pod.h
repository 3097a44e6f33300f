// The simulated pod as a programmer pod (programmer family, type 0) or a
// trace pod (trace family, type 2): the pod's command interpreter (an
// address byte and a command; address 0x16 carries one BDM command of the
// pod core, answered by its words and the acknowledge), and the framing of
// the two links that reach it directly:
// - serial: a frame N, P, S, CRC (or 0, N16, P, S, CRC for long commands;
//   CRC-8 over P and S, polynomial 0x07); a frame with a bad CRC is dropped;
//   the answer goes back as its length (one byte, or 0 and 16 bits) and its
//   bytes; 20 ms of silence in the middle of a frame starts it again;
// - UDP: packets kind, block, address, command (kind 3, or 7 to take over a
//   pod in use); the pod acknowledges (4) or refuses (6) each, then sends
//   its data answer (3, payload from byte 6); a repeated block is answered
//   again from the first answer without running the command twice; the
//   discovery request (address 1, command 32, "Server") is answered with
//   the identity text.
// The version text is the answer to command 29.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/pod/pod_core.h"
#include "sim/pod/programmer_flash.h"

enum class ProgrammerFault : uint8_t {
    LoseCommand,  // a frame or packet is lost on its way to the pod
    BadCrc,       // a serial frame arrives with a wrong CRC
    LoseAck,      // the acknowledgement of a packet is lost
    LoseAnswer,   // the answer is lost on its way back
    InUse,        // the pod is taken by another host: packets are refused until a take-over
};

struct ProgrammerFaultRule {
    ProgrammerFault kind;
    int after = 0;  // frames or packets to let through first
    int times = 1;  // how many it hits (-1: every one from then on)
};

struct PodDatagram {
    std::vector<uint8_t> bytes;
    int64_t delay_micros = 0;  // after the packet that caused it
};

class SimProgrammerPod {
public:
    // `type`: 0 programmer family, 2 trace family.
    SimProgrammerPod(SimPodCore& core, int type = 0);

    struct Reply {
        bool silent = true;
        std::vector<uint8_t> bytes;
        int64_t busy_micros = 0;
    };
    // One command at its address byte.
    Reply command(uint8_t address, std::span<const uint8_t> bytes);

    // Serial: one byte from the host at time `now_micros`; the answer bytes
    // when it completed a frame (empty otherwise), `busy` the pod's time.
    std::vector<uint8_t> serial_in(uint8_t byte, int64_t now_micros, int64_t& busy);
    // RTS and DTR raised together reset the pod's receiver.
    void serial_reset();

    // UDP: one packet from a host; the packets to send back.
    std::vector<PodDatagram> datagram(const std::string& from, std::span<const uint8_t> bytes);

    std::string identity() const;
    std::string version_text() const;
    int type() const { return type_; }
    SimPodCore& core() { return core_; }

    std::string description;
    std::string identity_text;  // when set, the identity answer instead of the pod's own
    uint8_t hardware_address[6] = {0x00, 0x50, 0xC2, 0x12, 0x34, 0x56};
    bool in_use = false;
    // The pod's own flash and the commands of its update.
    SimProgrammerFlash flash;
    bool acknowledge_discovery_only = false;  // answers the discovery with an acknowledgement
    void inject(ProgrammerFaultRule rule) { faults_.push_back(rule); }

    uint64_t frames = 0, bad_frames = 0, packets = 0, refused = 0, repeats = 0;

private:
    bool fault(ProgrammerFault kind);
    void address1(uint8_t command, Reply& r);
    void address2(std::span<const uint8_t> c, Reply& r);

    SimPodCore& core_;
    int type_;
    std::vector<ProgrammerFaultRule> faults_;
    std::vector<uint8_t> frame_;
    int64_t last_byte_micros_ = 0;
    // The last packet answered: its sender and block, and its answers.
    std::string last_from_;
    int32_t last_block_ = -1;
    std::vector<PodDatagram> last_answers_;
};

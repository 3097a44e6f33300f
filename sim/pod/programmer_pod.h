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

#include <algorithm>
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

// A serial line in one direction: a byte takes its bits' time (start,
// data, parity and stop bits: ten for 8N1), and the next one starts when
// the last is out. Times in nanoseconds for the fractions of a bit.
class SerialLine {
public:
    explicit SerialLine(uint32_t baud = 115200) { set_rate(baud); }
    void set_rate(uint32_t baud, int bits_per_byte = 10)
    {
        byte_nanos_ = int64_t{1'000'000'000} * (bits_per_byte > 0 ? bits_per_byte : 10) / (baud > 0 ? baud : 115200);
    }
    int64_t byte_nanos() const { return byte_nanos_; }
    // A byte handed to the line at `ready_micros`: when its last bit is out.
    int64_t send(int64_t ready_micros)
    {
        free_nanos_ = std::max(free_nanos_, ready_micros * 1000) + byte_nanos_;
        return (free_nanos_ + 999) / 1000;
    }
    void reset() { free_nanos_ = 0; }

private:
    int64_t byte_nanos_ = 0;
    int64_t free_nanos_ = 0;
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

    // Serial, on a line of `baud` bits per second (ten bits a byte each
    // way). One byte from the host, whose last bit reached the pod at
    // `arrived_micros` (the caller paces the host's bytes at the line's
    // rate: SerialLine); the answer bytes when it completed a frame (empty
    // otherwise), each with the time its last bit reaches the host. The
    // pod's work is in step with its receiver: commands run in order, each
    // when the frame is in and the one before is done; an answer's length
    // goes out at once, its bytes as the work produces them, and a BDM
    // command that answers only its acknowledge has it sent as soon as the
    // frame is checked (the work goes on while the next frame comes in).
    struct SerialByte {
        uint8_t value;
        int64_t at_micros;
    };
    std::vector<SerialByte> serial_in(uint8_t byte, int64_t arrived_micros);
    void set_line_rate(uint32_t baud, int bits_per_byte = 10) { line_.set_rate(baud, bits_per_byte); }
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
    SerialLine line_;           // the pod's transmitter
    int64_t work_done_micros_ = 0;  // when the last command's work ends
    // The last packet answered: its sender and block, and its answers.
    std::string last_from_;
    int32_t last_block_ = -1;
    std::vector<PodDatagram> last_answers_;
};

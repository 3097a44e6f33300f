/*
 * Turns serial bytes and UDP packets from a host into pod commands and times the answers.
 * serial_in gathers a frame byte by byte, datagram takes a whole packet, and both go through
 * command, which passes address 0x16 to the pod core and tries the rest on the flash before the
 * fixed answers. The two links share the core, the flash and the fault rules; the frame and timing
 * state belongs to serial, the remembered answers to UDP.
 */
#include "sim/pod/programmer_pod.h"

#include "platform/clock.h"
#include "sim/pod/pod_bytes.h"

namespace {

constexpr int64_t kFrameGapMicros = 20'000;

// Most significant bit first, from 0; the cast drops the bit shifted out. The single byte 0x01
// gives 0x07.
uint8_t crc8(std::span<const uint8_t> bytes, uint8_t crc = 0)
{
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

void text(std::vector<uint8_t>& out, const std::string& s) { out.assign(s.begin(), s.end()); }

}  // namespace

SimProgrammerPod::SimProgrammerPod(SimPodCore& core, int type) : core_(core), type_(type)
{
    description = type == 2 ? "Skeinpath (simulated)" : "Gyrex Pro (simulated)";
}

// Major keeps its last digit and minor gets at least two: 13 and 5 give "3.05".
std::string SimProgrammerPod::version_text() const
{
    const PodPersonality& p = core_.personality();
    std::string minor = std::to_string(p.minor);
    return std::to_string(p.major % 10) + "." + (minor.size() < 2 ? "0" : "") + minor;
}

std::string SimProgrammerPod::identity() const
{
    if (!identity_text.empty())
        return identity_text;
    return "Orlen," + std::to_string(type_) + "," + description + "," + core_.personality().serial + ",1,0," +
           version_text() + ",HCS12,Rev. C";
}

// Asking uses up rules: with after 2 and times 1, two calls count down, the third returns true and
// the fourth finds the rule spent. A negative times never runs out. A rule that still waits does
// not keep a later one of its kind from firing.
bool SimProgrammerPod::fault(ProgrammerFault kind)
{
    for (ProgrammerFaultRule& rule : faults_) {
        if (rule.kind != kind || rule.times == 0)
            continue;
        if (rule.after > 0) {
            --rule.after;
            continue;
        }
        if (rule.times > 0)
            --rule.times;
        return true;
    }
    return false;
}

void SimProgrammerPod::address1(uint8_t command, Reply& r)
{
    r.silent = false;
    switch (command) {
    case 10:
        r.bytes = {'O', 'r', 'l', 'e'};
        r.bytes.insert(r.bytes.end(), hardware_address, hardware_address + 6);
        r.bytes.push_back(0);
        return;
    case 11:
    case 32: text(r.bytes, identity()); return;
    case 16:
    case 17: put_be32(r.bytes, static_cast<uint32_t>(90061 + clock_now().now_micros() / 1'000'000)); return;
    case 29: text(r.bytes, version_text()); return;
    case 30: text(r.bytes, "HCS12"); return;
    case 31: text(r.bytes, core_.personality().serial); return;
    case 36: text(r.bytes, "Rev. C"); return;
    case 47: text(r.bytes, description); return;
    default: r.bytes = {0}; return;
    }
}

// Gets only what flash.command has declined, so commands 7 and 40 arrive here just when they are
// too short, and are answered with zero.
void SimProgrammerPod::address2(std::span<const uint8_t> c, Reply& r)
{
    r.silent = false;
    switch (c[0]) {
    case 3:  // the pod starts again: nothing is answered
        r.silent = true;
        frame_.clear();
        return;
    case 5:
    case 48: r.bytes = {c.size() >= 2 ? uint8_t{1} : uint8_t{0}}; return;
    case 7: r.bytes = {c.size() >= 7 ? uint8_t{1} : uint8_t{0}}; return;
    case 31: r.bytes = {1}; return;
    case 32: text(r.bytes, "UPDATE COMPLETED SUCCESSFULLY"); return;
    case 40: put_be32(r.bytes, 0); return;
    case 41:
        put_be32(r.bytes, 0x00080000);
        put_be32(r.bytes, 0x000FFFFF);
        return;
    default: r.bytes = {0}; return;
    }
}

SimProgrammerPod::Reply SimProgrammerPod::command(uint8_t address, std::span<const uint8_t> bytes)
{
    Reply r;
    if (bytes.empty())
        return r;
    if (address == 0x16) {
        PodAnswer a = core_.execute(bytes);
        r.busy_micros = a.busy_micros;
        if (a.silent)
            return r;
        r.silent = false;
        r.bytes = a.data;
        r.bytes.push_back(a.ack);
        return r;
    }
    r.busy_micros = 200;
    if (flash.command(address, bytes, r.bytes)) {
        r.silent = false;
        if (address == 2 && bytes[0] == 3)
            r.silent = true;
        return r;
    }
    // The flash picks its region here, although address2 then keeps the command silent.
    if (address == 2 && bytes[0] == 3)
        flash.reset();
    if (address == 1 && bytes[0] != 48)
        address1(bytes[0], r);
    else if (address == 1 || address == 2)
        address2(bytes, r);
    return r;
}

void SimProgrammerPod::serial_reset()
{
    frame_.clear();
    line_.reset();
    work_done_micros_ = 0;
}

std::vector<SimProgrammerPod::SerialByte> SimProgrammerPod::serial_in(uint8_t byte, int64_t arrived_micros)
{
    const int64_t now_micros = arrived_micros;
    if (!frame_.empty() && now_micros - last_byte_micros_ > kFrameGapMicros)
        frame_.clear();
    last_byte_micros_ = now_micros;
    frame_.push_back(byte);
    // The frame's size: N bytes, then the CRC.
    size_t header = 1, n = frame_[0];
    if (n == 0) {
        if (frame_.size() < 3)
            return {};
        header = 3;
        n = static_cast<size_t>(frame_[1] << 8 | frame_[2]);
    }
    if (n < header + 1) {  // no room for the address byte: not a frame
        frame_.clear();
        return {};
    }
    // N counts its own length bytes but not the CRC: command 29 at address 1 is 3, 1, 29, CRC, so
    // N is 3 and the fourth byte completes the frame.
    if (frame_.size() < n + 1)
        return {};
    std::vector<uint8_t> frame;
    // The bytes move to a local before the command runs: command 3 clears frame_, while body must
    // stay valid.
    frame.swap(frame_);
    ++frames;
    std::span<const uint8_t> body(frame.data() + header, n - header);
    uint8_t crc = frame[n];
    // Both faults are asked for before the CRC test, so each complete frame counts for both kinds
    // of rule.
    if (fault(ProgrammerFault::BadCrc))
        crc ^= 0x5A;
    if (fault(ProgrammerFault::LoseCommand))
        return {};
    if (crc8(body) != crc) {
        ++bad_frames;
        return {};
    }
    // The command runs once the frame is in and the work before is done.
    const int64_t start = std::max(now_micros, work_done_micros_);
    Reply r = command(body[0], body.subspan(1));
    const int64_t busy = std::max<int64_t>(r.busy_micros, 0);
    work_done_micros_ = start + busy;
    // The work time is already booked, so a lost answer still delays the next command. A silent
    // command does not count for LoseAnswer.
    if (r.silent || fault(ProgrammerFault::LoseAnswer))
        return {};
    std::vector<uint8_t> out;
    size_t l = r.bytes.size();
    // An empty answer also takes the long form, 0, 0, 0; one of 300 bytes starts 0, 1, 44.
    if (l >= 1 && l <= 255) {
        out.push_back(static_cast<uint8_t>(l));
    } else {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(l >> 8));
        out.push_back(static_cast<uint8_t>(l));
    }
    const size_t length_bytes = out.size();
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    // A BDM command that answers only its acknowledge has it sent at once.
    const bool ack_only = body[0] == 0x16 && l == 1;
    std::vector<SerialByte> sent;
    sent.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        int64_t ready = start;
        // With 4 bytes and 1000 microseconds of work, they are ready 250, 500, 750 and 1000 after
        // start; the line then adds its own sending time.
        if (i >= length_bytes && !ack_only)  // as the work produces it: the last byte at its end
            ready = start + busy * static_cast<int64_t>(i - length_bytes + 1) / static_cast<int64_t>(l);
        sent.push_back({out[i], line_.send(ready)});
    }
    return sent;
}

std::vector<PodDatagram> SimProgrammerPod::datagram(const std::string& from, std::span<const uint8_t> p)
{
    if (p.size() < 6)
        return {};
    ++packets;
    if (fault(ProgrammerFault::LoseCommand))
        return {};
    uint16_t kind = static_cast<uint16_t>(p[0] << 8 | p[1]);
    uint16_t block = static_cast<uint16_t>(p[2] << 8 | p[3]);
    uint8_t address = p[4];
    std::span<const uint8_t> c = p.subspan(5);
    if (kind != 3 && kind != 7)
        return {};
    auto header = [&](uint16_t k) {
        return std::vector<uint8_t>{static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k), p[2], p[3], address, c[0]};
    };
    // Discovery comes before the in-use test and leaves the remembered block alone, so a pod in
    // use still answers it.
    if (address == 1 && c[0] == 32 && c.size() >= 7 && std::string(c.begin() + 1, c.begin() + 7) == "Server") {
        if (acknowledge_discovery_only)
            return {{header(4), 100}};
        std::vector<uint8_t> answer = header(3);
        std::string id = identity();
        answer.insert(answer.end(), id.begin(), id.end());
        return {{answer, 300}};
    }
    // The fault is applied before the take-over, so a kind 7 packet gets through even when the
    // fault hits it.
    if (fault(ProgrammerFault::InUse))
        in_use = true;
    if (kind == 7)
        in_use = false;
    if (in_use) {
        ++refused;
        return {{header(6), 100}};
    }
    std::vector<PodDatagram> out;
    // last_block_ starts at -1, which no 16-bit block number equals, so the first packet is not
    // taken for a repeat.
    if (from == last_from_ && block == last_block_) {
        ++repeats;
        out = last_answers_;
    } else {
        Reply r = command(address, c);
        out.push_back({header(4), 100});
        if (!r.silent) {
            std::vector<uint8_t> data = header(3);
            data.insert(data.end(), r.bytes.begin(), r.bytes.end());
            out.push_back({data, 100 + r.busy_micros});
        }
        // Stored before the losses below, so a host that repeats the block after a lost datagram
        // can still get the full set.
        last_from_ = from;
        last_block_ = block;
        last_answers_ = out;
    }
    if (fault(ProgrammerFault::LoseAck) && !out.empty())
        out.erase(out.begin());
    // The size is tested first, so a packet with a single datagram left does not use up a
    // LoseAnswer rule.
    if (out.size() > 1 && fault(ProgrammerFault::LoseAnswer))
        out.pop_back();
    return out;
}

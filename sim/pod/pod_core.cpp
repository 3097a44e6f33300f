/*
 * Runs one pod command per call of execute and returns the answer with the time it took. The
 * target is first brought up to the present time; then the first byte sends the command to the
 * pod's own commands (pod, and control for 0x07) or to the BDM commands (bdm), and fault rules
 * alter the finished answer last. The speed code set by the sync commands is shared state: in_step
 * compares it with the target's clock, and while it does not fit, target reads answer 0xFFFF and
 * writes are dropped. On parallel pods a block write spans two calls, joined by
 * block_write_pending_.
 */
#include "sim/pod/pod_core.h"

#include <cmath>

#include "platform/clock.h"
#include "sim/pod/pod_bytes.h"

namespace {

constexpr uint16_t kVersionParallel = 0x8058;
constexpr uint16_t kVersionOther = 0x4058;
constexpr uint16_t kVersionOriginal = 0xC058;
constexpr uint16_t kOriginalIdentity = 0xFFFE;

}  // namespace

// Memory starts as 64 KB of 0xFF, as erased flash reads, and the personality is then written into
// it. The link must be final by now, since it picks the address of the version text.
SimPodCore::SimPodCore(SimBdmTarget& target, PodPersonality personality)
    : memory(0x10000, 0xFF), target_(target), personality_(std::move(personality))
{
    const PodPersonality& p = personality_;
    uint16_t at = p.link == PodLink::Parallel ? kVersionParallel : kVersionOther;
    // Four characters with no terminator. The minor number fills two digits, so major 5 and minor
    // 10 give "5.10".
    char text[4] = {static_cast<char>('0' + p.major % 10), '.', static_cast<char>('0' + p.minor / 10 % 10),
                    static_cast<char>('0' + p.minor % 10)};
    for (int i = 0; i < 4; ++i) {
        memory[at + i] = static_cast<uint8_t>(text[i]);
        memory[kVersionOriginal + i] = static_cast<uint8_t>(text[i]);
    }
    // The identity word ends each firmware's 16 KB block: the updated
    // firmware's and the original's (0xC000-0xFFFF), which no update
    // erases, so after a failed update the pod reads as its original
    // firmware and the next update is offered again.
    uint16_t id = p.version_readable ? p.id_word : 0xFFFF;
    // Keeping the top two address bits finds the block: 0x4058 gives 0x7FFE, and the parallel
    // pods' 0x8058 gives 0xBFFE.
    for (uint16_t above : {static_cast<uint16_t>((at & 0xC000) + 0x3FFE), kOriginalIdentity}) {
        memory[above] = static_cast<uint8_t>(id >> 8);
        memory[above + 1] = static_cast<uint8_t>(id);
    }
    memory[0x4000] = 0x00;
    memory[0x4001] = 0x01;
    // Firmware 3 keeps a handshake byte 0x12 in its delay tables.
    memory[0x0804] = 0x12;
    memory[0x0809] = 0x12;
}

uint8_t SimPodCore::command_base() const
{
    const std::string& m = personality_.model;
    bool variant = m.find("(FS)") != std::string::npos || m.find("FX") != std::string::npos;
    // The model text matters on the USB kit link alone; the same text on another link still gives
    // 0.
    return personality_.link == PodLink::UsbKit && variant ? 0x80 : 0;
}

// A window, with both ends included, replaces the rate test completely. Otherwise the code's rate
// must lie within the tolerance: at 120 MHz, with a BDM clock of 8 MHz and a tolerance of 0.10,
// codes 13 to 15 work (8.57, 8 and 7.5 MHz), but 12 and 16 do not.
bool SimPodCore::code_works(uint32_t code) const
{
    if (window)
        return code >= window->first && code <= window->second;
    double rate = static_cast<double>(pod_clock_hz()) / (code + 1.0);
    double bdm = target_.bdm_clock_hz();
    return std::fabs(rate - bdm) <= tolerance * bdm;
}

// Three bytes make 3 x 128 + 150 = 534 cycles, at 8 MHz 66.75 microseconds, returned as 67. The
// added 1 makes up for the cut-off fraction and keeps the time above zero. The BDM clock must not
// be 0.
int64_t SimPodCore::line_micros(int bdm_bytes) const
{
    // 16 BDM clock cycles per bit, and the command's delay of 150 cycles.
    uint64_t cycles = static_cast<uint64_t>(bdm_bytes) * 8 * 16 + 150;
    return static_cast<int64_t>(cycles * 1'000'000 / target_.bdm_clock_hz()) + 1;
}

void SimPodCore::word(PodAnswer& a, uint16_t w)
{
    a.data.push_back(static_cast<uint8_t>(w >> 8));
    a.data.push_back(static_cast<uint8_t>(w));
}

// Both sync commands answer this after storing their code, so 0xFFFF here means that the target
// has no power or cannot follow the new code.
uint16_t SimPodCore::status_word() const { return in_step() ? target_.status() : 0xFFFF; }

PodAnswer SimPodCore::execute(std::span<const uint8_t> c)
{
    PodAnswer a;
    ++commands;
    if (keep_log)
        log.emplace_back(c.begin(), c.end());
    // An empty command is counted and logged but returns before the fault rules, so it does not
    // use up any of their counts.
    if (c.empty()) {
        a.silent = true;
        return a;
    }
    // The target must catch up with the clock before the command looks at it, or status, registers
    // and memory would be those of an earlier moment.
    target_.run_until(clock_now().now_micros());
    // After [07 04] on a parallel pod the next command is data as a whole, even if its first byte
    // looks like an opcode. Clearing the flag first limits this to a single command.
    if (block_write_pending_) {
        block_write_pending_ = false;
        uint16_t x = 0;
        target_.read_register(BdmRegister::X, x);
        block_write(x, c);
        // X ends on the last word's address: from 0x1000, six bytes go to 0x1002, 0x1004 and
        // 0x1006, and X becomes 0x1006. The mask leaves out an odd last byte, which block_write
        // does not write either.
        target_.write_register(BdmRegister::X, static_cast<uint16_t>(x + (c.size() & ~size_t{1})));
        // Three BDM bytes per word: an opcode and two data bytes.
        a.busy_micros = line_micros(static_cast<int>(c.size() / 2 * 3));
    } else if (c[0] <= 0x07) {
        pod(c, a);
    } else {
        bdm(c, a);
    }
    // Faults change the answer alone; whatever the command did to the pod or target has already
    // happened and stays done.
    apply_faults(a);
    return a;
}

// Every rule counts on every command, so several can hit the same answer. With after = 2 and times
// = 1 a rule lets two commands pass and hits the third. A used-up rule stays in the list at times
// 0, and a negative times is never counted down.
void SimPodCore::apply_faults(PodAnswer& a)
{
    for (PodFaultRule& rule : faults_) {
        if (rule.after > 0) {
            --rule.after;
            continue;
        }
        if (rule.times == 0)
            continue;
        if (rule.times > 0)
            --rule.times;
        switch (rule.kind) {
        case PodFault::Silence: a.silent = true; break;
        case PodFault::BadAck: a.ack = 0xEF; break;
        case PodFault::ShortAnswer: {
            // A param of 0 or less still drops one byte, and an answer shorter than the drop
            // becomes empty instead of wrapping the size.
            size_t drop = static_cast<size_t>(rule.param > 0 ? rule.param : 1);
            a.data.resize(a.data.size() > drop ? a.data.size() - drop : 0);
            break;
        }
        case PodFault::Delay: a.busy_micros += rule.param; break;
        }
    }
}

// A command with too few bytes is silent, as is an unknown one. Being out of step is not silent:
// reads answer 0xFFFF at full length, and writes and run control do nothing.
void SimPodCore::bdm(std::span<const uint8_t> c, PodAnswer& a)
{
    uint8_t op = c[0];
    bool ok = in_step();
    auto need = [&](size_t n) {
        if (c.size() < n)
            a.silent = true;
        return c.size() >= n;
    };
    // Default time, from the bytes received. Reads replace it because their answer bytes also
    // cross the line: opcode, two address bytes and two data bytes make 5.
    a.busy_micros = line_micros(static_cast<int>(c.size()));
    switch (op) {
    case 0x90:  // BACKGROUND
        if (ok)
            target_.background();
        return;
    case 0x08:  // GO
        if (ok)
            target_.go();
        return;
    case 0x10:  // TRACE1
        if (ok)
            target_.trace1();
        return;
    case 0xE0:  // READ_BYTE: the byte in its lane of the aligned word
    case 0xE8:  // READ_WORD
        if (!need(3))
            return;
        word(a, ok ? target_.read_word(be16(c, 1)) : 0xFFFF);
        a.busy_micros = line_micros(5);
        return;
    case 0xE4: {  // READ_BD_BYTE
        if (!need(3))
            return;
        // The address is made even and both bytes are read, so the even byte always lands in the
        // high half. A request for 0xFF01 answers the bytes at 0xFF00 and 0xFF01.
        uint16_t address = be16(c, 1) & 0xFFFE;
        uint16_t w = ok ? static_cast<uint16_t>(target_.read_bd_byte(address) << 8 | target_.read_bd_byte(address + 1))
                        : 0xFFFF;
        word(a, w);
        a.busy_micros = line_micros(5);
        return;
    }
    case 0xC0:  // WRITE_BYTE a, b, b: the byte of the address's lane
    case 0xC4:  // WRITE_BD_BYTE
        // The length is tested first, so a short command goes silent even when the pod is out of
        // step.
        if (!need(5) || !ok)
            return;
        {
            uint16_t address = be16(c, 1);
            uint8_t value = (address & 1) ? c[4] : c[3];
            if (op == 0xC0)
                target_.write_byte(address, value);
            else
                target_.write_bd_byte(address, value);
        }
        return;
    case 0xC8:  // WRITE_WORD
        if (need(5) && ok)
            target_.write_word(be16(c, 1), be16(c, 3));
        return;
    case 0x62:    // READ_NEXT
    case 0x42: {  // WRITE_NEXT
        if (op == 0x42 && !need(3))
            return;
        uint16_t x = 0;
        if (!ok || !target_.read_register(BdmRegister::X, x)) {
            if (op == 0x62)
                word(a, 0xFFFF);
            return;
        }
        // X moves before the access, so the host sets it to 2 below the first word. The cast wraps
        // 0xFFFE to 0x0000.
        x = static_cast<uint16_t>(x + 2);
        target_.write_register(BdmRegister::X, x);
        if (op == 0x62)
            word(a, target_.read_word(x));
        else
            target_.write_word(x, be16(c, 1));
        return;
    }
    default: break;
    }
    // Bit 0x20 separates reads (0x63 to 0x67) from writes (0x43 to 0x47), and the low digit less 3
    // indexes kRegs: 0x65 gives 2, a read of X. The order of the table is therefore part of the
    // command set.
    if ((op >= 0x63 && op <= 0x67) || (op >= 0x43 && op <= 0x47)) {
        static constexpr BdmRegister kRegs[] = {BdmRegister::PC, BdmRegister::D, BdmRegister::X, BdmRegister::Y,
                                                BdmRegister::SP};
        BdmRegister r = kRegs[(op & 0x0F) - 3];
        if (op & 0x20) {
            uint16_t value = 0xFFFF;
            if (!ok || !target_.read_register(r, value))
                value = 0xFFFF;
            word(a, value);
            a.busy_micros = line_micros(3);
        } else if (need(3) && ok) {
            target_.write_register(r, be16(c, 1));
        }
        return;
    }
    a.silent = true;  // not a command this pod knows
}

void SimPodCore::pod(std::span<const uint8_t> c, PodAnswer& a)
{
    a.busy_micros = 5;
    switch (c[0]) {
    case 0x00:  // target reset into background mode
        // Reset does not ask for in_step, so it reaches the target even when the speed code is
        // wrong.
        target_.reset(true);
        a.busy_micros = 2000;
        return;
    case 0x01:  // sync at a speed code
        if (c.size() < 3) {
            a.silent = true;
            return;
        }
        // The code is kept whether or not the target can follow it, and it must be stored before
        // status_word tests it.
        code_ = be16(c, 1);
        word(a, status_word());
        a.busy_micros = line_micros(5);
        return;
    case 0x02:  // write pod memory
        if (c.size() < 3) {
            a.silent = true;
            return;
        }
        // Data starts at byte 3. The mask wraps addresses past 0xFFFF to 0, which keeps the index
        // inside the 64 KB of memory.
        for (size_t i = 3; i < c.size(); ++i)
            memory[(be16(c, 1) + i - 3) & 0xFFFF] = c[i];
        return;
    case 0x04:  // read pod memory: n bytes as n / 2 words
        if (c.size() < 4) {
            a.silent = true;
            return;
        }
        // An odd count loses its last byte: 5 gives two words. Adding 2 to i, rather than
        // subtracting from the count, keeps counts of 0 and 1 from wrapping.
        for (unsigned i = 0; i + 2 <= c[3]; i += 2)
            word(a, static_cast<uint16_t>(memory[(be16(c, 1) + i) & 0xFFFF] << 8 |
                                          memory[(be16(c, 1) + i + 1) & 0xFFFF]));
        return;
    case 0x03:  // start the routine loaded at 0x1Bxx: nothing is answered
        a.busy_micros = 100;
        return;
    case 0x07:
        control(c, a);
        return;
    default: a.silent = true;
    }
}

void SimPodCore::control(std::span<const uint8_t> c, PodAnswer& a)
{
    if (c.size() < 2) {
        a.silent = true;
        return;
    }
    bool parallel = personality_.link == PodLink::Parallel;
    // The bootloader looks first; a command it takes does not reach the switch below.
    if (boot.control(c, memory, parallel, command_base(), a))
        return;
    switch (c[1]) {
    case 0x00:  // set speed: code, clock kHz, delay
    case 0x18:  // sync on USB kit pods
        if (c.size() < 4) {
            a.silent = true;
            return;
        }
        // The clock and delay bytes that may follow the code are not used.
        code_ = be16(c, 2);
        word(a, status_word());
        a.busy_micros = line_micros(5);
        return;
    case 0x01:  // time the target's BDM clock
        if (c.size() < 4) {
            a.silent = true;
            return;
        }
        measure(be16(c, 2), a);
        return;
    case 0x03: mode = c.size() > 2 ? c[2] : 0; return;
    case 0x04:  // block write
        // A parallel pod just notes that data will follow, and execute takes it from the next
        // call. Other links carry the address and data in this same command.
        if (parallel) {
            block_write_pending_ = true;
            return;
        }
        if (c.size() < 4) {
            a.silent = true;
            return;
        }
        block_write(be16(c, 2), c.subspan(4));
        a.busy_micros = line_micros(static_cast<int>((c.size() - 4) / 2 * 3));
        return;
    case 0x05:  // block read
        // A parallel pod reads from the target's X and gets just a count; the other links send
        // address and count and leave X as it is.
        if (parallel) {
            if (c.size() < 4) {
                a.silent = true;
                return;
            }
            uint16_t x = 0;
            target_.read_register(BdmRegister::X, x);
            block_read(x, be16(c, 2), a);
            // Clearing the lowest bit matches the whole words that block_read answers: a count of
            // 5 reads two words and moves X by 4.
            target_.write_register(BdmRegister::X, static_cast<uint16_t>(x + (be16(c, 2) & ~1u)));
        } else {
            if (c.size() < 6) {
                a.silent = true;
                return;
            }
            block_read(be16(c, 2), be16(c, 4), a);
        }
        a.busy_micros = line_micros(static_cast<int>(a.data.size() / 2 * 3));
        return;
    case 0x07:  // BKGD line
        // A missing level byte counts as high, here and for the RESET line.
        bkgd_line_low = c.size() > 2 && c[2] == 0;
        return;
    case 0x08: {  // RESET line: the chip starts as the line goes high again
        bool low = c.size() > 2 && c[2] == 0;
        // Only the change from low to high resets the chip, and BKGD at that moment decides on
        // background mode. The host must therefore pull BKGD low before it releases RESET.
        if (reset_line_low && !low)
            target_.reset(bkgd_line_low);
        reset_line_low = low;
        return;
    }
    case 0x15:
    // Taken from the personality, not from pod memory, so version_readable and memory writes do
    // not affect it.
    case 0x95: word(a, personality_.id_word); return;
    case 0x10:
    case 0x90:
    // Accepted without effect: the answer is an acknowledge with no data.
    case 0x30: return;
    // Without power in_step fails, so target reads answer 0xFFFF until command 0x23.
    case 0x22: target_.powered = false; return;
    case 0x23: target_.powered = true; return;
    default: a.silent = true;
    }
}

// The first word goes to x + 2, so x = 0x0FFE starts at 0x1000. A refused write is dropped without
// any sign in the answer, and an odd last byte is ignored.
void SimPodCore::block_write(uint16_t x, std::span<const uint8_t> data)
{
    // The pod writes through X, advancing it by 2 before each word: the
    // firmware commands need active background mode, except on the USB
    // pods of firmware 5 and 6, which use the hardware commands while the
    // target runs.
    bool hardware = personality_.link != PodLink::Parallel && (personality_.major == 5 || personality_.major == 6);
    if (!in_step() || (!target_.active() && !hardware))
        return;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        x = static_cast<uint16_t>(x + 2);
        target_.write_word(x, static_cast<uint16_t>(data[i] << 8 | data[i + 1]));
    }
}

void SimPodCore::block_read(uint16_t x, uint32_t count, PodAnswer& a)
{
    bool hardware = personality_.link != PodLink::Parallel && (personality_.major == 5 || personality_.major == 6);
    bool ok = in_step() && (target_.active() || hardware);
    // A refused read still answers the full number of words, all 0xFFFF, so the length the host
    // waits for does not change.
    for (uint32_t i = 0; i + 2 <= count; i += 2) {
        x = static_cast<uint16_t>(x + 2);
        word(a, ok ? target_.read_word(x) : 0xFFFF);
    }
}

void SimPodCore::measure(uint32_t count, PodAnswer& a)
{
    const PodPersonality& p = personality_;
    bool valid = p.measures && target_.powered;
    double f = target_.bdm_clock_hz();
    a.busy_micros = 1000 + count / 2;
    // Firmware 3.30 and later answers five words: A in two, then B, E and a validity word. With E
    // - B = 1000, 8 MHz gives A = 62745098; divided by 1000 and multiplied by 127.5 that is
    // 7999987.5 Hz. A is filled in even when the last word reads 0xFFFF for invalid.
    if (p.major > 3 || (p.major == 3 && p.minor >= 30)) {
        // (A div (E - B)) x 127.5 is the clock in Hz.
        uint32_t b = 0x1000, e = b + 1000;
        uint32_t value = static_cast<uint32_t>(std::lround(f * 1000.0 / 127.5));
        word(a, static_cast<uint16_t>(value >> 16));
        word(a, static_cast<uint16_t>(value));
        word(a, static_cast<uint16_t>(b));
        word(a, static_cast<uint16_t>(e));
        word(a, valid ? 0 : 0xFFFF);
    } else {
        // Older firmware answers one word that falls as the clock rises: 4 MHz gives 1020000000 /
        // 20000000 = 51. The limits keep a valid result from 1 to 0xFFFF, because 0 stands for no
        // measurement.
        long w = std::lround(8'000'000.0 * 127.5 / (5.0 * f));
        word(a, valid ? static_cast<uint16_t>(w < 1 ? 1 : (w > 0xFFFF ? 0xFFFF : w)) : 0);
    }
}

/*
 * Carries command bytes to the pod and answer words back over the protocol that LinkProtocol
 * selects. On the parallel port each byte has its own handshake, while the USB and programmer
 * links gather bytes in a buffer that the last byte sends off. Answer words land in LastAnswer. A
 * failed exchange sets LinkStatus to 0, which turns later sends and reads into no-ops, and
 * CheckLink turns it into an exception. While the link works, the same word is the wait budget
 * that WaitStep counts down.
 */
#include "bdmpod/core/link.h"

#include "bdmpod/core/errors.h"
#include "bdmpod/core/port_io.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_port.h"
#include "platform/clock.h"

namespace bdmpod {

uint16_t LinkStatus = 0xFFFF;
uint16_t LinkReload = 0xFFFF;
uint16_t PollDivider = 32;
uint32_t LastAnswer = 0;
uint16_t ShortAckCable = 0;
uint8_t SlowHandshake = 0;
uint16_t UsbCount = 0;
PortIo* ParallelPortIo = nullptr;
PortIo* PciPortIo = nullptr;

namespace {

// Each of the eight index bits moves to its own place in the byte, then bits 7 and 6, which both
// come from status bit 7 of the two reads, are inverted. Index 0x31 gives 0x08 and 0x01 from the
// first read and 0x04 from the second, so 0x0D, and after the inversion 0xCD.
constexpr std::array<uint8_t, 256> make_decode_table()
{
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int first = i & 0xF0, second = (i & 0x0F) << 4;
        int v = 0;
        v |= (first & 0x10) ? 0x08 : 0;
        v |= (first & 0x20) ? 0x01 : 0;
        v |= (first & 0x40) ? 0x20 : 0;
        v |= (first & 0x80) ? 0x80 : 0;
        v |= (second & 0x10) ? 0x04 : 0;
        v |= (second & 0x20) ? 0x02 : 0;
        v |= (second & 0x40) ? 0x10 : 0;
        v |= (second & 0x80) ? 0x40 : 0;
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(v ^ 0xC0);
    }
    return table;
}

// The programmer-pod stream: command bytes from position 1.
constexpr size_t kStreamSize = 8192;
std::array<uint8_t, kStreamSize + 1> stream{};
// The next free position, so the stream holds stream_count - 1 bytes; the extra array element
// makes position 8192 valid.
uint16_t stream_count = 1;
uint16_t read_position = 1;

// PCI card shadows of the data and control registers.
uint8_t data_shadow = 0, control_shadow = 0;
bool data_shadow_valid = false, control_shadow_valid = false;

constexpr uint8_t kStatusAck = 0x08;  // status bit 3: the pod's answer line

uint32_t data_port() { return PortRegisters[0]; }
uint32_t status_port() { return PortRegisters[1]; }
uint32_t control_port() { return PortRegisters[2]; }

void slow_pause()
{
    if (SlowHandshake)
        WaitMicros(5);
}

// Waits with wait steps until status bit 3 has the wanted level; false
// when the budget ran out (the link has failed).
bool wait_ack(bool level)
{
    // Every wait starts with a fresh budget, which would also wipe out an earlier failure; that is
    // why callers return as soon as a first wait fails.
    LinkStatus = LinkReload;
    while (((ReadPodPort(status_port()) & kStatusAck) != 0) != level) {
        WaitStep();
        if (LinkStatus == 0)
            return false;
    }
    return true;
}

// The answer wait of a command's last byte: wait steps after each batch of
// PollDivider polls; with a time limit, an exhausted budget is renewed
// (1000) until the limit has passed.
bool wait_answer(bool level, int64_t start, int32_t timeout_ms, bool timed)
{
    LinkStatus = LinkReload;
    uint32_t polls = 0, steps = 0;
    bool expired = false;
    const int64_t limit = int64_t{timeout_ms} * 1000;
    while (((ReadPodPort(status_port()) & kStatusAck) != 0) != level) {
        // With the divider at 32 the budget shrinks once in 32 polls; a divider of 0 counts as 1,
        // which avoids a division by zero.
        if (++polls % (PollDivider == 0 ? 1 : PollDivider) != 0)
            continue;
        WaitStep();
        ++steps;
        if (timed && steps % 100 == 0 && MicrosNow() - start > limit) {
            expired = true;
            if (LinkStatus > 1)
                LinkStatus = 1;  // the next step fails the link
        }
        if (LinkStatus == 0) {
            // A renewed budget of 1000 holds about 1 ms of pauses, so the limit is looked at again
            // soon after.
            if (timed && !expired && MicrosNow() - start <= limit) {
                LinkStatus = 1000;
                continue;
            }
            return false;
        }
    }
    return true;
}

// Bit 0 of the control port holds the phase of the handshake. When it is set, the pod's line must
// go low, 6 clears the bit and the line must go high; when it is clear, the levels are reversed
// and 7 sets it. Successive bytes thus alternate between the two.
void ParallelSendByte(uint8_t b)
{
    WritePodPort(data_port(), b);
    slow_pause();
    if (ReadPodPort(control_port()) & 1) {
        if (!wait_ack(false))
            return;
        WritePodPort(control_port(), 6);
        wait_ack(true);
    } else {
        if (!wait_ack(true))
            return;
        WritePodPort(control_port(), 7);
        wait_ack(false);
    }
}

// Works like ParallelSendByte but with 5 and 4, which leave control bit 1 clear where 7 and 6 have
// it set. The second level change is the pod's answer and gets the caller's time limit. A
// completed exchange leaves 7 in the control port, so the next command starts with bit 0 set.
void ParallelSendLast(uint8_t b, int32_t timeout_ms)
{
    int64_t start = MicrosNow();
    WritePodPort(data_port(), b);
    bool answered;
    if (ReadPodPort(control_port()) & 1) {
        WritePodPort(control_port(), 5);
        if (!wait_ack(false))
            return;
        slow_pause();
        WritePodPort(control_port(), 4);
        answered = wait_answer(true, start, timeout_ms, true);
    } else {
        WritePodPort(control_port(), 4);
        if (!wait_ack(true))
            return;
        slow_pause();
        WritePodPort(control_port(), 5);
        answered = wait_answer(false, start, timeout_ms, true);
    }
    if (!answered)
        return;
    // With ShortAckCable at 0 there is one more round: bit 0 must read back clear, then 6 is
    // written and the line must go low. This last wait has no time limit and ends with its budget.
    if (ShortAckCable == 0) {
        WritePodPort(control_port(), 4);
        slow_pause();
        LinkStatus = LinkReload;
        while (ReadPodPort(control_port()) & 1) {
            WaitStep();
            if (LinkStatus == 0)
                return;
        }
        WritePodPort(control_port(), 6);
        if (!wait_answer(false, start, timeout_ms, false))
            return;
    }
    WritePodPort(control_port(), 7);
    slow_pause();
    WaitMicros(15);
}

// Each byte comes in two halves on status bits 4 to 7: one is read while the line is high, the
// other after 6 has been written and the line is low. The high byte of the word comes first; when
// a wait fails, LastAnswer keeps its old value.
void ParallelReadWord()
{
    uint8_t bytes[2];
    for (uint8_t& byte : bytes) {
        if (!wait_ack(true))
            return;
        uint8_t high = ReadPodPort(status_port()) & 0xF0;
        WritePodPort(control_port(), 6);
        if (!wait_ack(false))
            return;
        byte = NibbleDecodeTable[high | (ReadPodPort(status_port()) >> 4)];
        WritePodPort(control_port(), 7);
    }
    LastAnswer = static_cast<uint32_t>(bytes[0] << 8 | bytes[1]);
}

bool usb_lost() { return UsbPodStatus() != 0; }

void UsbSendLast(uint8_t b, int32_t timeout_ms)
{
    int64_t start = MicrosNow();
    if (size_t{4} + UsbCount < kUsbPacketSize) {
        UsbPacket[4 + UsbCount] = b;
        ++UsbCount;
    }
    // The header is 0xAA, 0x55 and the payload count, high byte first: a payload of 3 bytes goes
    // out behind AA 55 00 03, 7 bytes in all.
    UsbPacket[0] = 0xAA;
    UsbPacket[1] = 0x55;
    UsbPacket[2] = static_cast<uint8_t>(UsbCount >> 8);
    UsbPacket[3] = static_cast<uint8_t>(UsbCount);
    UsbTransact(UsbCount + 4, timeout_ms + 100);
    UsbCount = 0;
    if (UsbBytesAvailable() < 1 || usb_lost()) {
        wait_until([] { return UsbBytesAvailable() >= 1 || usb_lost(); }, 1'000'000, 1000);
        // A lost pod fails here at once. A missing answer fails here only past timeout_ms + 50 ms,
        // 1300 ms for the 1250 of SendLast; before that the take below decides.
        if ((UsbBytesAvailable() < 1 && MicrosNow() - start > (int64_t{timeout_ms} + 50) * 1000) || usb_lost()) {
            LinkStatus = 0;
            return;
        }
    }
    // The acknowledge must be a byte taken now: none taken is a failure,
    // not a stale byte of an earlier answer.
    if (UsbTakeBytes(1) != 1 || UsbReply[0] != 0xEE)
        LinkStatus = 0;
}

void UsbReadWord()
{
    if (UsbBytesAvailable() < 2) {
        int64_t start = MicrosNow();
        wait_until(
            [] {
                CheckLink();
                return UsbBytesAvailable() >= 2;
            },
            1'000'000, 1000);
        if (UsbBytesAvailable() < 2 && MicrosNow() - start > 1'000'000) {
            LinkStatus = 0;
            return;
        }
    }
    if (UsbTakeBytes(2) != 2) {
        LinkStatus = 0;
        return;
    }
    LastAnswer = static_cast<uint32_t>(UsbReply[0] << 8 | UsbReply[1]);
}

void ProgrammerSendLast(uint8_t b, int32_t timeout_ms)
{
    if (stream_count <= kStreamSize)
        stream[stream_count++] = b;
    std::span<const uint8_t> bytes(stream.data() + 1, stream_count - 1u);
    SavePodTimeouts();
    SetPodTimeouts(timeout_ms + 225);
    bool ok = PodTransact(bytes, 0x16);
    RestorePodTimeouts();
    // The acknowledge 0xEE is the last byte of this answer, unlike on USB, where it is taken
    // first. It is removed so that ProgrammerReadWord finds answer bytes only.
    if (ok && !PodAnswer.empty() && PodAnswer.back() == 0xEE) {
        LinkStatus = 0xFFFF;
        read_position = 1;
        stream_count = 1;
        PodAnswer.pop_back();
    } else {
        LinkStatus = 0;
        stream_count = 1;
    }
}

void ProgrammerReadWord()
{
    size_t count = PodAnswer.size();
    if (count < read_position) {
        LinkStatus = 0;
        return;
    }
    LastAnswer = PodAnswer[read_position - 1u];
    ++read_position;
    if (count < read_position) {
        LinkStatus = 0;
        return;
    }
    LastAnswer = LastAnswer * 256 + PodAnswer[read_position - 1u];
    ++read_position;
}

}  // namespace

const std::array<uint8_t, 256> NibbleDecodeTable = make_decode_table();

// From 0xFFFF the first 16383 steps cost 1 and do not pause; below 0xC000 a step pauses 10 us and
// costs 10, until the last few cost 1 again. A full budget is thus about 49 ms of pauses plus the
// time of the polls.
void WaitStep()
{
    if (LinkStatus == 0)
        return;
    --LinkStatus;
    if (LinkStatus > 10 && LinkStatus < 0xC000) {
        WaitMicros(10);
        LinkStatus = static_cast<uint16_t>(LinkStatus - 9);
    }
}

uint8_t ReadPodPort(uint32_t port)
{
    if (port <= 0x40 || LinkProtocol != LINK_PARALLEL)
        return 0;
    if (PortKind == PORT_PCI) {
        // The card's data and control ports are answered from the last value written, 0xFF before
        // the first write, so the first handshake runs in the phase with bit 0 set.
        if (port == data_port())
            return data_shadow_valid ? data_shadow : 0xFF;
        if (port == control_port())
            return control_shadow_valid ? control_shadow : 0xFF;
        return static_cast<uint8_t>((PciPortIo ? PciPortIo->In(port) : 0xFF) ^ 0x80);
    }
    return ParallelPortIo ? ParallelPortIo->In(port) : 0xFF;
}

void WritePodPort(uint32_t port, uint8_t value)
{
    if (port <= 0x40 || LinkProtocol != LINK_PARALLEL)
        return;
    if (PortKind == PORT_PCI) {
        if (port == data_port()) {
            data_shadow = value;
            data_shadow_valid = true;
            if (PciPortIo)
                PciPortIo->Out(port, value);
        } else if (port == control_port()) {
            control_shadow = value;  // the card is not written
            control_shadow_valid = true;
        } else if (PciPortIo) {
            PciPortIo->Out(port, value);
        }
        return;
    }
    if (ParallelPortIo)
        ParallelPortIo->Out(port, value);
}

void QueueByte(uint8_t b)
{
    if (LinkStatus == 0)
        return;
    switch (LinkProtocol) {
    case LINK_PARALLEL: ParallelSendByte(b); break;
    case LINK_USB:
        if (size_t{4} + UsbCount < kUsbPacketSize)
            UsbPacket[4 + UsbCount++] = b;
        break;
    case LINK_PROGRAMMER:
        if (stream_count <= kStreamSize)
            stream[stream_count++] = b;
        break;
    default: break;
    }
}

void SendLastAndAck(uint8_t b, int32_t timeout_ms)
{
    if (LinkStatus == 0)
        return;
    switch (LinkProtocol) {
    case LINK_PARALLEL: ParallelSendLast(b, timeout_ms); break;
    case LINK_USB: UsbSendLast(b, timeout_ms); break;
    case LINK_PROGRAMMER: ProgrammerSendLast(b, timeout_ms); break;
    default: break;
    }
}

void SendLast(uint8_t b)
{
    bool ethernet = LinkProtocol == LINK_PROGRAMMER && PodLink() == 0;
    SendLastAndAck(b, ethernet ? kSendLastEthernetMs : kSendLastMs);
}

void SendLastLong(uint8_t b) { SendLastAndAck(b, kSendLastLongMs); }

void ReadAnswerWord()
{
    if (LinkStatus == 0)
        return;
    switch (LinkProtocol) {
    case LINK_PARALLEL: ParallelReadWord(); break;
    case LINK_USB: UsbReadWord(); break;
    case LINK_PROGRAMMER: ProgrammerReadWord(); break;
    default: break;
    }
}

bool CheckLink()
{
    // The USB status is asked anew here, so a pod lost since the last exchange is noticed even
    // with LinkStatus still above 0.
    if (LinkProtocol == LINK_USB && UsbPodStatus() != 0)
        throw CommandException();
    if (LinkStatus == 0 || LinkProtocol > LINK_PROGRAMMER)
        throw CommandException();
    return true;
}

void ResetLink()
{
    // LastAnswer and the PCI shadows are left alone; ResetLinkState clears those.
    LinkStatus = LinkReload = 0xFFFF;
    PollDivider = 32;
    UsbCount = 0;
    stream_count = 1;
    read_position = 1;
}

void ResetLinkState()
{
    ResetLink();
    LastAnswer = 0;
    ShortAckCable = 0;
    SlowHandshake = 0;
    data_shadow = control_shadow = 0;
    data_shadow_valid = control_shadow_valid = false;
}

uint16_t ProgrammerStreamCount() { return stream_count; }
uint16_t ProgrammerReadPosition() { return read_position; }

}  // namespace bdmpod

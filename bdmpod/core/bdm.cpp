/*
 * Turns target operations into byte commands for the open pod or, on OSBDM pods, into calls of the
 * installed driver. Byte commands funnel through Command, which sends them, collects answer words
 * and checks the link; word access is the base on which long, odd-address and slow block access
 * are built. Block transfers use the pod's block commands when address range, firmware and target
 * state allow, and otherwise go word by word. Run control relies on the BDM status byte: bit 7
 * must be set before the background command, and bit 6 shows that the target has stopped. The port
 * must be set up first, since the pod kind and version choose the path nearly everywhere.
 */
#include "bdmpod/core/bdm.h"

#include <algorithm>
#include <vector>

#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_kind.h"
#include "bdmpod/core/pod_reset.h"
#include "bdmpod/core/speed.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_drivers.h"

namespace bdmpod {

namespace {

// OSBDM driver calls: 16-bit values travel low byte first.
uint16_t osbdm_read(uint8_t type, uint8_t width, uint32_t address)
{
    uint8_t buffer[2] = {0, 0};
    // With no driver installed the buffer keeps its zeros, so the caller reads 0 and gets no
    // error.
    if (InstalledOsbdm)
        InstalledOsbdm->ReadBlock(type, width, address, std::span(buffer, width == 16 ? 2 : 1));
    // Bytes 0x34, 0x12 give 0x1234.
    return width == 16 ? static_cast<uint16_t>(buffer[0] | buffer[1] << 8) : buffer[0];
}

void osbdm_write(uint8_t type, uint8_t width, uint32_t address, uint16_t value)
{
    uint8_t buffer[2] = {lo(value), hi(value)};
    if (InstalledOsbdm)
        InstalledOsbdm->WriteBlock(type, width, address, std::span(buffer, width == 16 ? 2 : 1));
}

// Block transfers of the OSBDM pods: 48-byte chunks, 4 ms apart.
void osbdm_block(uint32_t a, uint32_t n, uint8_t* read_into, const uint8_t* write_from)
{
    for (uint32_t done = 0; done < n;) {
        // 100 bytes go as 48, 48 and 4.
        uint32_t chunk = n - done < 48 ? n - done : 48;
        if (InstalledOsbdm) {
            if (read_into)
                InstalledOsbdm->ReadBlock(OSBDM_TARGET, 8, a + done, std::span(read_into + done, chunk));
            else
                InstalledOsbdm->WriteBlock(OSBDM_TARGET, 8, a + done, std::span(write_from + done, chunk));
        }
        done += chunk;
        // The pause follows the last chunk too, so the next driver call also keeps its distance.
        WaitMicros(4000);
    }
}

}  // namespace

// An empty `bytes` sends nothing and only collects answers. The last byte is held back from the
// queue because the call that sends it also selects the time-out.
void Command(std::span<const uint8_t> bytes, int32_t timeout_ms, uint16_t* answer, int words)
{
    if (!bytes.empty()) {
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            QueueByte(bytes[i]);
        uint8_t last = bytes.back();
        if (timeout_ms == kNormal)
            SendLast(last);
        else if (timeout_ms == kLong)
            SendLastLong(last);
        else
            SendLastAndAck(last, timeout_ms);
    }
    // Answer words are taken off the link even when `answer` is null; only the copy is skipped.
    for (int i = 0; i < words; ++i) {
        ReadAnswerWord();
        if (answer)
            answer[i] = static_cast<uint16_t>(LastAnswer);
    }
    // The check runs after the copy, so when it throws, `answer` may already hold words of the
    // failed exchange.
    CheckLink();
}

void Command(std::initializer_list<uint8_t> bytes, int32_t timeout_ms)
{
    Command(std::span(bytes.begin(), bytes.size()), timeout_ms);
}

uint16_t CommandWord(std::initializer_list<uint8_t> bytes, int32_t timeout_ms)
{
    uint16_t w = 0;
    Command(std::span(bytes.begin(), bytes.size()), timeout_ms, &w, 1);
    return w;
}

// Speed and link state are cleared before the driver loads, so nothing learned on the previous
// port carries over to the new one.
bool OpenPortNumber(uint16_t n)
{
    SpeedKnown = 0;
    SpeedCode = 0;
    ResetLink();
    PodResetSinceOpen = false;
    bool opened = LOAD_PORT_DRIVER(n);
    WritePodPort(PortRegisters[2], 7);
    return opened;
}

void InitPortAddress(uint16_t base)
{
    SpeedKnown = 0;
    SpeedCode = 0;
    ResetLink();
    PodResetSinceOpen = false;
    // The registers of a parallel port at `base`, without a port number.
    PortKind = PORT_PARALLEL;
    LinkProtocol = LINK_PARALLEL;
    // A base of 0x378 gives registers 0x378, 0x379 and 0x37A.
    PortRegisters[0] = base;
    PortRegisters[1] = base + 1u;
    PortRegisters[2] = base + 2u;
    WritePodPort(base + 2u, 7);
}

uint8_t ReadMemoryByte(uint32_t a)
{
    if (OsbdmPod())
        return static_cast<uint8_t>(osbdm_read(OSBDM_TARGET, 8, a));
    uint16_t w = CommandWord({BDM_READ_BYTE, hi(a), lo(a)});
    // The answer is a whole word: the byte of an even address is its high half, that of an odd
    // address its low half.
    return (a & 1) ? lo(w) : hi(w);
}

uint16_t ReadMemoryWord(uint32_t a)
{
    if ((a & 1) == 0) {
        if (OsbdmPod())
            return osbdm_read(OSBDM_TARGET, 16, a);
        return CommandWord({BDM_READ_WORD, hi(a), lo(a)});
    }
    // An odd address is put together from the two aligned words around it. For 0x1001, words
    // 0xAABB at 0x1000 and 0xCCDD at 0x1002 give 0xBBCC.
    uint32_t e = a - 1;
    uint16_t w1 = ReadMemoryWord(e);
    uint16_t w2 = ReadMemoryWord(e + 2);
    return static_cast<uint16_t>((w1 & 0xFF) << 8 | w2 >> 8);
}

int32_t ReadMemoryLong(uint32_t a)
{
    uint32_t high = ReadMemoryWord(a);
    uint32_t low = ReadMemoryWord(a + 2);
    // LastAnswer is widened to the full 32 bits here; the word reads alone would leave it with
    // just the low half.
    LastAnswer = high << 16 | low;
    return static_cast<int32_t>(LastAnswer);
}

void WriteMemoryByte(uint32_t a, uint8_t b)
{
    if (OsbdmPod())
        return osbdm_write(OSBDM_TARGET, 8, a, b);
    // The byte is sent in both halves of the data word, so it is in place for even and odd
    // addresses alike.
    Command({BDM_WRITE_BYTE, hi(a), lo(a), b, b});
}

void WriteMemoryWord(uint32_t a, uint16_t w)
{
    if ((a & 1) == 0) {
        if (OsbdmPod())
            return osbdm_write(OSBDM_TARGET, 16, a, w);
        Command({BDM_WRITE_WORD, hi(a), lo(a), hi(w), lo(w)});
        return;
    }
    // An odd address needs two read-modify-write rounds, which put the neighbours at a - 1 and a +
    // 2 back as read. Writing 0x1234 at 0x1001 over 0xAABB and 0xCCDD leaves 0xAA12 and 0x34DD.
    uint32_t e = a - 1;
    uint16_t old = ReadMemoryWord(e);
    WriteMemoryWord(e, static_cast<uint16_t>((old & 0xFF00) | (w >> 8)));
    old = ReadMemoryWord(e + 2);
    WriteMemoryWord(e + 2, static_cast<uint16_t>((w << 8) | (old & 0xFF)));
}

void WriteMemoryLong(uint32_t a, uint32_t v)
{
    WriteMemoryWord(a, static_cast<uint16_t>(v >> 16));
    WriteMemoryWord(a + 2, static_cast<uint16_t>(v));
}

uint8_t ReadBdByte(uint32_t a)
{
    if (OsbdmPod())
        return static_cast<uint8_t>(osbdm_read(OSBDM_BDM_REGISTER, 8, a));
    uint16_t w = CommandWord({BDM_READ_BD_BYTE, hi(a), lo(a)});
    return (a & 1) ? lo(w) : hi(w);
}

void WriteBdByte(uint32_t a, uint8_t b)
{
    if (OsbdmPod())
        return osbdm_write(OSBDM_BDM_REGISTER, 8, a, b);
    Command({BDM_WRITE_BD_BYTE, hi(a), lo(a), b, b});
}

uint8_t ReadBdmStatus()
{
    if (OsbdmPod()) {
        LastAnswer = osbdm_read(OSBDM_BDM_REGISTER, 8, kBdmStatus) & 0xFF;
        return static_cast<uint8_t>(LastAnswer);
    }
    // These address bytes are kBdmStatus; as it is odd, the status is the low half of the answer,
    // and LastAnswer is cut down to it.
    uint16_t w = CommandWord({BDM_READ_BD_BYTE, 0xFF, 0x01});
    LastAnswer = w & 0xFF;
    return static_cast<uint8_t>(LastAnswer);
}

void WriteBdmStatus(uint8_t b)
{
    if (OsbdmPod())
        return WriteBdByte(kBdmStatus, b);
    Command({BDM_WRITE_BD_BYTE, 0xFF, 0x01, b, b});
}

uint16_t PodReadMemory(uint16_t a)
{
    // The 0 returned here involves no exchange and can't be told from a real 0.
    if (OsbdmPod() || ProgrammerPod())
        return 0;
    return CommandWord({0x04, hi(a), lo(a), 0x02});
}

void PodWriteMemory(uint16_t a, uint16_t w)
{
    if (OsbdmPod() || ProgrammerPod())
        return;
    Command({0x02, hi(a), lo(a), hi(w), lo(w)});
}

namespace {

// A run-control command, or its OSBDM driver call.
void run_control(uint8_t command, void (OsbdmDriver::*osbdm_call)())
{
    if (!OsbdmPod())
        Command({command});
    else if (InstalledOsbdm)
        (InstalledOsbdm->*osbdm_call)();
}

}  // namespace

void Resume() { run_control(BDM_GO, &OsbdmDriver::TargetGo); }

void SingleStep() { run_control(BDM_TRACE1, &OsbdmDriver::TargetStep); }

bool TestForFreeze()
{
    // Speed is followed before the status read, so that read already runs at the updated setting.
    if (SpeedFromFrequency)
        FollowMeasuredFrequencyIfDue();
    return (ReadStatusChecked() & 0x40) != 0;
}

bool WaitForBackground()
{
    bool frozen = false;
    // There is no pause between polls: the limit is 200 status reads, not a fixed time.
    for (int i = 0; i < 200 && !frozen; ++i)
        frozen = TestForFreeze();
    if (!frozen)
        return false;
    // Bit 2 is added to the current status, for example 0xC0 becomes 0xC4, and Resync follows
    // before anything else is exchanged.
    if (SetClkSw) {
        WriteBdmStatus(static_cast<uint8_t>(ReadStatusChecked() | 0x04));
        Resync();
    }
    BdmSynced = 1;
    return true;
}

bool GoToBackground()
{
    if (SpeedFromFrequency)
        FollowMeasuredFrequency(10);
    // Both bits must be set to skip the halt; 0x80 alone means enabled but still running. The wait
    // is still called, as it also does the clock step and sets BdmSynced.
    if ((ReadStatusChecked() & 0xC0) == 0xC0)
        return WaitForBackground();
    if (OsbdmPod()) {
        if (InstalledOsbdm)
            InstalledOsbdm->TargetHalt();
    } else {
        // Bit 7 enables background mode, without which the target ignores the background command;
        // the other status bits are kept.
        WriteBdmStatus(static_cast<uint8_t>(ReadStatusChecked() | 0x80));
        if (PodMajor == 4 && PodMinor <= 6)
            WaitMicros(10);
        Command({BDM_BACKGROUND});
    }
    return WaitForBackground();
}

void ForceResetOnly()
{
    if (PodMajor == 2 && !OsbdmPod()) {
        PodReadMemory(0);
        PodReadMemory(2);
        PodWriteMemory(0, 0);
        PodWriteMemory(2, 0xFFFF);
        WaitMillis(10);
        PodWriteMemory(2, 0x00FF);
        WaitMillis(5);
        PodWriteMemory(2, 0);
        WaitMillis(20);
        ResetCable();
        if (ResetDelay != 0)
            WaitMillis(ResetDelay);
        return;
    }
    if (OsbdmPod()) {
        if (InstalledOsbdm)
            InstalledOsbdm->TargetReset(2);
        return;
    }
    // The single reset command at the end has no place for an extra delay, so with ResetDelay set
    // the sequence is sent step by step and the delay falls between the last two steps.
    if (ResetDelay != 0) {
        Command({0x07, 0x08, 0x00});
        Command({0x07, 0x07, 0x00});
        WaitMillis(5);
        Command({0x07, 0x08, 0xFF});
        WaitMillis(5);
        WaitMillis(ResetDelay);
        Command({0x07, 0x07, 0xFF});
        WaitMillis(20);
        return;
    }
    Command({0x00});
}

// Every size here is even, and BlockRead depends on that: it collects count / 2 answer words per
// chunk.
uint32_t BlockReadSize()
{
    if (OsbdmPod())
        return 48;
    if (UsbBdmLink())
        return 528;
    if (ProgrammerPod())
        return 240;
    return 96;
}

uint32_t BlockWriteSize()
{
    if (OsbdmPod())
        return 48;
    if (UsbBdmLink())
        return 1040;
    if (ProgrammerPod())
        return 240;
    return 96;
}

void BlockReadSplit(uint32_t a, uint32_t n, uint8_t* buffer)
{
    if (n == 0)
        return;
    // The end is 64-bit so that a range reaching the top of the 32-bit space does not wrap to a
    // small value.
    uint64_t end = uint64_t{a} + n;
    // BlockRead takes the slow path for a whole range if any of it touches 0xBF00-0xBFFF or lies
    // from 0xFF00 up. Cutting at the borders keeps the part below eligible for block commands:
    // 0x300 bytes at 0xBE00 become 0x100 there and 0x200 at 0xBF00.
    if (a <= 0xBEFF && end > 0xBF00) {
        BlockReadSplit(a, 0xBF00 - a, buffer);
        BlockReadSplit(0xBF00, static_cast<uint32_t>(end - 0xBF00), buffer + (0xBF00 - a));
        return;
    }
    if (a <= 0xFEFF && end > 0xFF00) {
        BlockReadSplit(a, 0xFF00 - a, buffer);
        BlockReadSplit(0xFF00, static_cast<uint32_t>(end - 0xFF00), buffer + (0xFF00 - a));
        return;
    }
    BlockRead(a, n, buffer);
}

void BlockRead(uint32_t a, uint32_t n, uint8_t* buffer)
{
    if (n == 0)
        return;
    if (OsbdmPod())
        return osbdm_block(a, n, buffer, nullptr);
    uint64_t end = uint64_t{a} + n;
    // TestForFreeze stands last so that its status exchange is spent only when the other
    // conditions hold.
    bool fast = PodMajor != 2 && end <= 0xFF00 && (a > 0xBFFF || end - 1 < 0xBF00) && FastBlockCapable &&
                TestForFreeze();
    // The pod's block commands move aligned words: an odd start is read
    // from the word before it, as on the slow path.
    if (a & 1) {
        buffer[0] = lo(ReadMemoryWord(a - 1));
        ++a;
        --n;
        ++buffer;
    }
    if (n == 0)
        return;
    if (!fast) {
        while (n > 0) {
            uint16_t w = ReadMemoryWord(a);
            *buffer++ = hi(w);
            --n;
            // With an odd count the last word is still read whole, but its low byte is dropped to
            // stay inside the buffer.
            if (n > 0) {
                *buffer++ = lo(w);
                --n;
            }
            a += 2;
        }
        return;
    }
    const uint32_t size = BlockReadSize();
    bool parallel = ParallelLink();
    uint16_t x = 0;
    if (parallel) {
        // Parallel chunks carry no address: the pod works from the target's X, so X is saved, set
        // once to two below the start (0x1000 gives 0x0FFE), and restored at the end. Chunks must
        // therefore run in ascending order.
        x = CommandWord({BDM_READ_X});
        Command({BDM_WRITE_X, hi(a - 2), lo(a - 2)});
    }
    uint32_t rest = n % size;
    // The odd last byte is read singly. As the size is even, n / size stays right: 1057 bytes at
    // 528 make two chunks, no rest and one byte.
    if (n & 1) {
        buffer[n - 1] = ReadMemoryByte(a + n - 1);
        rest = (n - 1) % size;
    }
    auto chunk = [&](uint32_t offset, uint32_t count) {
        std::vector<uint8_t> bytes = {0x07, 0x05};
        if (!parallel) {
            // The address sent is also two below the data: the second 528-byte chunk from 0x1000
            // carries 0x120E.
            bytes.push_back(hi(a - 2 + offset));
            bytes.push_back(lo(a - 2 + offset));
        }
        bytes.push_back(hi(count));
        bytes.push_back(lo(count));
        std::vector<uint16_t> words(count / 2);
        Command(bytes, kLong, words.data(), static_cast<int>(words.size()));
        for (size_t j = 0; j < words.size(); ++j) {
            buffer[offset + 2 * j] = hi(words[j]);
            buffer[offset + 2 * j + 1] = lo(words[j]);
        }
    };
    uint32_t chunks = n / size;
    for (uint32_t i = 0; i < chunks; ++i)
        chunk(size * i, size);
    if (rest != 0)
        chunk(size * chunks, rest);
    if (parallel)
        Command({BDM_WRITE_X, hi(x), lo(x)});
}

void BlockWrite(uint32_t a, uint32_t n, const uint8_t* buffer)
{
    if (n == 0)
        return;
    if (OsbdmPod())
        return osbdm_block(a, n, nullptr, buffer);
    uint64_t end = uint64_t{a} + n;
    bool fast = true, running = false;
    bool hardware_blocks = (ProgrammerPod() && PodMajor == 6 && PodMinor > 25) ||
                           (UsbBdmLink() && (PodMajor == 5 || PodMajor == 6));
    if (!(ProgrammerPod() && PodMajor == 6 && PodMinor > 25)) {
        if (PodMajor == 2 || end > 0xFF00 || (a <= 0xBFFF && end >= 0xBF00) || !FastBlockCapable)
            fast = false;
        // The state is read even when the fast path is already ruled out.
        running = !TestForFreeze();
        // The block commands of other pods need active background mode.
        if (running && !hardware_blocks)
            fast = false;
    }
    if (running || !fast || (a & 1)) {
        if (a & 1) {
            // The first byte is merged into the low half of its aligned word: 0x11 over 0xAABB
            // gives 0xAA11.
            uint16_t w = ReadMemoryWord(a - 1);
            WriteMemoryWord(a - 1, static_cast<uint16_t>((w & 0xFF00) | buffer[0]));
            ++a;
            --n;
            ++buffer;
        }
    }
    // The start is even by now, so an odd count puts the last byte in a high half, and the low
    // half is written back as read. The count is then even for the loops below.
    if ((running || !fast) && (n & 1)) {
        uint16_t w = ReadMemoryWord(a + n - 1);
        WriteMemoryWord(a + n - 1, static_cast<uint16_t>(buffer[n - 1] << 8 | (w & 0xFF)));
        --n;
    }
    if (!fast) {
        for (uint32_t k = 0; k + 1 < n; k += 2)
            WriteMemoryWord(a + k, static_cast<uint16_t>(buffer[k] << 8 | buffer[k + 1]));
        return;
    }
    // Reached when the only byte was the odd first one; X is then left alone.
    if (n == 0)
        return;
    const uint32_t size = BlockWriteSize();
    bool parallel = ParallelLink();
    uint16_t x = 0;
    if (parallel) {
        x = CommandWord({BDM_READ_X});
        Command({BDM_WRITE_X, hi(a - 2), lo(a - 2)});
    }
    uint32_t rest = n % size;
    // Only a stopped target on the fast path, or a programmer pod that skipped the test, still has
    // an odd count here.
    if (n & 1) {
        WriteMemoryByte(a + n - 1, buffer[n - 1]);
        rest = (n - 1) % size;
    }
    auto chunk = [&](uint32_t offset, uint32_t count) {
        // Parallel pods take the command and the data as two commands; the
        // others one command with the address.
        size_t header = parallel ? 0 : 4;
        std::vector<uint8_t> bytes(header + count);
        if (parallel) {
            Command({0x07, 0x04}, kLong);
        } else {
            bytes[0] = 0x07;
            bytes[1] = 0x04;
            bytes[2] = hi(a - 2 + offset);
            bytes[3] = lo(a - 2 + offset);
        }
        // Data starts right behind the header, so a full USB BDM chunk is 4 + 1040 bytes.
        std::copy(buffer + offset, buffer + offset + count, bytes.begin() + static_cast<long>(header));
        Command(bytes, kLong);
    };
    uint32_t chunks = n / size;
    for (uint32_t i = 0; i < chunks; ++i)
        chunk(size * i, size);
    if (rest != 0)
        chunk(size * chunks, rest);
    if (parallel)
        Command({BDM_WRITE_X, hi(x), lo(x)});
}

}  // namespace bdmpod

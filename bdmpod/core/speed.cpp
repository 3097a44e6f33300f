/*
 * Finds and sets the rate at which the pod talks to the target. The rate is held as SpeedCode,
 * meaning the pod clock divided by code + 1, with BdmClockKhz and PodDelayCode derived from it;
 * these three must agree before SetSpeed sends them. The preferred way measures the target's
 * frequency and computes the code, and the fallback tries codes until the BDM status looks right.
 * ForceBackground runs the whole connection, while ReadStatusChecked and Resync repair the rate
 * later if the target's clock has changed.
 */
#include "bdmpod/core/speed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bdmpod/core/bdm.h"
#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/pod_kind.h"
#include "bdmpod/core/pod_reset.h"
#include "bdmpod/core/registers.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_drivers.h"

namespace bdmpod {

uint16_t SpeedCode = 15;
uint8_t SpeedKnown = 0;
int32_t PodDelayCode = 0;
int32_t BdmClockKhz = 0;
int32_t MeasuredFrequency = 0;
uint8_t FrequencyValid = 0;
// Set when the current code came from a measurement that passed its test. Resync and
// ReadStatusChecked then measure again instead of scanning codes.
uint8_t SpeedFromFrequency = 0;
// Set by Resync when its scan settles on another code. It tells ForceBackground to try
// OldSpeedCode, the code of the last connection.
uint8_t FrequencyChanged = 0;
int32_t OldSpeedCode = 0;
uint8_t BdmSynced = 0;

namespace {

constexpr int32_t kFxDelayClock = 100'000'000;
// The target's clock, measured again before a status read, at most this
// often: a clock the program changes (a PLL that locks) takes milliseconds
// itself, and a status that shows the link lost is measured again at once.
constexpr int64_t kFollowIntervalMicros = 100'000;
bool frequency_followed = false;
int64_t followed_at = 0;

bool link_good() { return LinkStatus != 0; }

bool firmware_between(uint8_t major, uint8_t low_minor, uint8_t high_minor)
{
    return PodMajor == major && PodMinor >= low_minor && PodMinor <= high_minor;
}

// The code k or k + 1 whose rate clock / (code + 1) lies nearer f.
int64_t nearest_code(int64_t clock, int64_t f)
{
    int64_t k = clock / f - 1;
    if (k < 0)
        k = 0;  // f above the clock: code 0, the fastest
    int64_t code = std::llabs(clock / (k + 1) - f) < std::llabs(clock / (k + 2) - f) ? k : k + 1;
    return std::min<int64_t>(code, 0xFFFF);
}

// Updates all three speed values together, so they agree for the SetSpeed that must follow;
// nothing is sent here.
void code_from_frequency(int32_t f)
{
    SpeedCode = static_cast<uint16_t>(SpeedCodeFromFrequency(f, &PodDelayCode, &BdmClockKhz));
}

// Sends the sync command with the current code: [07 18] on USB kit pods,
// [01] on the others; `full` adds the clock in kHz and the delay value.
uint16_t sync_command(bool full, int32_t timeout_ms)
{
    std::vector<uint8_t> bytes;
    if (UsbKitPod())
        bytes = {0x07, 0x18};
    else
        bytes = {0x01};
    bytes.push_back(hi(SpeedCode));
    bytes.push_back(lo(SpeedCode));
    if (full) {
        // The clock goes as three bytes, high first: 7500 kHz is 00 1D 4C.
        bytes.push_back(static_cast<uint8_t>(BdmClockKhz >> 16));
        bytes.push_back(static_cast<uint8_t>(BdmClockKhz >> 8));
        bytes.push_back(static_cast<uint8_t>(BdmClockKhz));
        bytes.push_back(hi(static_cast<uint32_t>(PodDelayCode)));
        bytes.push_back(lo(static_cast<uint32_t>(PodDelayCode)));
    }
    uint16_t s = 0;
    Command(bytes, timeout_ms, &s, 1);
    return s;
}

// Looks at the low byte only and ignores bits 6 and 1: bit 7 must be set and the remaining bits
// clear. So 0x80, 0x82, 0xC0 and 0xC2 pass, while 0x81, 0x00 and 0xFF fail.
bool status_in_step(uint16_t s) { return ((s & 0xFD) | 0xE440) == 0xE4C0; }

}  // namespace

int32_t PodClock() { return UsbKitPod() ? 120'000'000 : 100'000'000; }

// Derives the delay and the clock from SpeedCode; call it after changing the code and before
// SetSpeed. Code 15 on a 120 MHz pod gives 120,000,000 / 16 / 1000 = 7500 kHz.
void ComputeSpeedParams()
{
    PodDelayCode = SpeedCode;
    // 5/6 is the ratio of the 100 MHz delay clock to 120 MHz: code 15 gives 12.5, rounded to 13.
    if (FxKitPod())
        PodDelayCode = static_cast<int32_t>(std::lround(SpeedCode * 5.0 / 6.0));
    BdmClockKhz = PodClock() / (static_cast<int32_t>(SpeedCode) + 1) / 1000;
}

// Returns the code nearest to f and fills in the delay and kHz where the pointers are not null.
// With a 120 MHz clock and a 100 MHz delay clock, 8 MHz gives code 14, delay 12 and 8000 kHz. The
// kHz value comes from f itself, not from the rounded code.
int32_t SpeedCodeFromFrequency(int32_t f, int32_t* delay, int32_t* khz)
{
    int64_t c = PodClock();
    int64_t c2 = FxKitPod() ? kFxDelayClock : c;
    // No usable frequency falls back to code 2, a third of the pod clock: 40000 kHz at 120 MHz.
    if (f <= 0) {
        if (delay)
            *delay = 2;
        if (khz)
            *khz = static_cast<int32_t>(c / 3 / 1000);
        return 2;
    }
    if (khz)
        *khz = f / 1000;
    if (delay)
        *delay = static_cast<int32_t>(nearest_code(c2, f));
    return static_cast<int32_t>(nearest_code(c, f));
}

int32_t FrequencyFromCode(int32_t code)
{
    if (code < 0)
        return 0;
    // Widened before adding 1, so that the largest int32_t code does not overflow.
    return static_cast<int32_t>(PodClock() / (int64_t{code} + 1));
}

void MeasureFrequency(int32_t n)
{
    if (OsbdmPod()) {
        Command({0x07, 0x01}, kLong);
        MeasuredFrequency = InstalledOsbdm ? static_cast<int32_t>(InstalledOsbdm->GetSpeed()) : 0;
    } else {
        if (n < 1)
            n = 1;
        uint32_t m;
        int32_t timeout;
        if (ProgrammerPod()) {
            m = static_cast<uint32_t>(n);
            timeout = 2000;
        } else {
            // Sent as two bytes, so n can go up to 24 here (64000). 10 gives 26666, with a
            // time-out of 50 ms.
            m = static_cast<uint32_t>(int64_t{n} * 8000 / 3);
            timeout = std::max(4 * n, 50);
        }
        QueueByte(0x07);
        QueueByte(0x01);
        QueueByte(hi(m));
        SendLastAndAck(lo(m), timeout);
        if (link_good()) {
            // From firmware 3.30 on the answer is five words; earlier firmware sends a single
            // word.
            if (PodMajor > 3 || (PodMajor == 3 && PodMinor >= 30)) {
                uint16_t w[5];
                for (uint16_t& word : w) {
                    ReadAnswerWord();
                    word = static_cast<uint16_t>(LastAnswer);
                }
                // The first two words form a 32-bit value, which is divided by the difference
                // between the two counters that follow.
                int64_t a = int64_t{w[0]} << 16 | w[1];
                int64_t b = w[2];
                int64_t e = w[3];
                // The last word extends the second counter past 16 bits: bit 15 adds 65536 once,
                // and bits 8 to 14 add 65536 times their value. With w[2] = 65000, w[3] = 100 and
                // w[4] = 0x8000 the difference is 65636 - 65000 = 636.
                if (w[4] & 0x8000)
                    e += 65536;
                if (w[4] & 0x7F00)
                    e += int64_t{(w[4] & 0x7F00) >> 8} * 65536;
                // 0xFFFF in the last word means there is no result. Otherwise the quotient is cut
                // to an integer before scaling: 125490 * 127.5 = 15,999,975. The difference is
                // held to at least 1 to avoid dividing by zero, and the result is capped because
                // converting a larger double to int32_t is undefined.
                if (!link_good() || w[4] == 0xFFFF)
                    MeasuredFrequency = 0;
                else
                    MeasuredFrequency = static_cast<int32_t>(
                        std::min<double>(std::trunc(static_cast<double>(a / std::max<int64_t>(e - b, 1)) * 127.5),
                                         2147483647.0));
            } else {
                ReadAnswerWord();
                int64_t w = static_cast<uint16_t>(LastAnswer);
                // A word of 100 gives 8,000,000 / 500 = 16000, times 127.5 = 2,040,000 Hz. A word
                // of 0 counts as 1.
                if (link_good())
                    MeasuredFrequency =
                        static_cast<int32_t>(std::trunc(static_cast<double>(8'000'000 / (std::max<int64_t>(w, 1) * 5)) *
                                                        127.5));
            }
        }
    }
    // Readings outside 10 kHz to 66 MHz are discarded; 0 stands for no frequency in the callers.
    if (MeasuredFrequency < 10'000 || MeasuredFrequency > 66'000'000)
        MeasuredFrequency = 0;
}

// Leaves the return value and FrequencyValid in agreement: 0 goes with an invalid flag.
int32_t DetermineFrequency(int32_t n)
{
    FrequencyValid = 1;
    MeasureFrequency(n);
    if (MeasuredFrequency == 0)
        FrequencyValid = 0;
    return MeasuredFrequency;
}

int32_t DetermineFrequencyTwice(int32_t n)
{
    int32_t f = DetermineFrequency(n);
    if (f == 0)
        f = DetermineFrequency(n);
    return f;
}

void FollowMeasuredFrequency(int32_t n)
{
    int32_t f = DetermineFrequency(n);
    // Without a valid reading the present speed is kept and nothing is sent.
    if (FrequencyValid) {
        code_from_frequency(f);
        SetSpeed();
    }
}

void FollowMeasuredFrequencyIfDue()
{
    const int64_t now = MicrosNow();
    // The second test makes a clock that has stepped backwards count as due, instead of blocking
    // measurements until it catches up.
    if (frequency_followed && now >= followed_at && now - followed_at < kFollowIntervalMicros)
        return;
    FollowMeasuredFrequency(1);
    frequency_followed = true;
    // Taken after the measurement, so the interval runs from its end and the time it needed does
    // not count.
    followed_at = MicrosNow();
}

// Sends the current speed values to the pod and reports whether the link is still good, not
// whether the target answers at that rate. What is sent depends on the firmware.
bool SetSpeed()
{
    if (PodMajor < 3) {
        if (PodMinor > 7) {
            uint32_t n = SpeedCode;
            if (n != 0) {
                Command({0x02, 0x08, 0x08, 0x01});
                --n;
            }
            // Three delay counts are sent. Code 15 gives n = 14, n2 = 28 and n3 = 21; code 0 skips
            // the extra command and sends zeros.
            uint32_t n2 = 2 * n, n3 = 3 * n / 2;
            Command({0x02, 0x08, 0x00, hi(n), lo(n), hi(n2), lo(n2), hi(n3), lo(n3)});
        }
        return link_good();
    }
    // On firmware 3.0 to 3.20 one byte of pod memory that holds 0x12 is changed to 0x08 before the
    // speed command, and 0x08 is changed to 0x12 after it. Up to 3.12 it is the high byte at
    // 0x0804, from 3.13 the low byte at 0x0808. The other half of the word is kept: 0x1234 becomes
    // 0x0834.
    if (firmware_between(3, 0, 12)) {
        uint16_t w = PodReadMemory(0x0804);
        if ((w >> 8) == 0x12)
            PodWriteMemory(0x0804, static_cast<uint16_t>((w & 0xFF) | 0x0800));
    } else if (firmware_between(3, 13, 20)) {
        uint16_t w = PodReadMemory(0x0808);
        if ((w & 0xFF) == 0x12)
            PodWriteMemory(0x0808, static_cast<uint16_t>((w & 0xFF00) | 0x08));
    }
    if (OsbdmPod()) {
        // The driver uses its own measured speed, in Hz, and takes it back in kHz; SpeedCode plays
        // no part here.
        uint32_t f = InstalledOsbdm ? InstalledOsbdm->GetSpeed() : 0;
        if (f == 0)
            return false;
        return InstalledOsbdm->SetSpeed(f / 1000);
    }
    uint32_t khz = static_cast<uint32_t>(BdmClockKhz);
    uint32_t delay = static_cast<uint32_t>(PodDelayCode);
    uint16_t answer = 0;
    const uint8_t bytes[] = {0x07,
                             0x00,
                             hi(SpeedCode),
                             lo(SpeedCode),
                             static_cast<uint8_t>(khz >> 16),
                             static_cast<uint8_t>(khz >> 8),
                             static_cast<uint8_t>(khz),
                             hi(delay),
                             lo(delay)};
    Command(bytes, kNormal, &answer, 1);
    if (firmware_between(3, 0, 12)) {
        uint16_t w = PodReadMemory(0x0804);
        if ((w >> 8) == 0x08)
            PodWriteMemory(0x0804, static_cast<uint16_t>((w & 0xFF) | 0x1200));
    } else if (firmware_between(3, 13, 20)) {
        uint16_t w = PodReadMemory(0x0808);
        if ((w & 0xFF) == 0x08)
            PodWriteMemory(0x0808, static_cast<uint16_t>((w & 0xFF00) | 0x12));
    }
    return link_good();
}

// Tests the present SpeedCode and leaves it unchanged. OSBDM pods have no codes to try, so they
// fail here and depend on SyncByFrequency.
bool SyncAtSpeed()
{
    if (OsbdmPod())
        return false;
    if (PodMajor < 3)
        Command({0x02, 0x00, 0x0C, 0x11}, kLong);
    uint16_t s;
    // With a reset delay set, the speed is sent first, then the target is reset and its status
    // read. Otherwise the sync command carries the speed values and returns the status itself.
    if (ResetDelay != 0) {
        ComputeSpeedParams();
        SetSpeed();
        ForceResetOnly();
        s = ReadBdByte(kBdmStatus);
    } else {
        ComputeSpeedParams();
        s = sync_command(true, 2000);
    }
    // Pods below version 3 get a second try with another setup command and the short form of the
    // sync.
    if (!status_in_step(s) && PodMajor < 3) {
        Command({0x02, 0x00, 0x0C, 0x13});
        s = sync_command(false, kNormal);
    }
    return status_in_step(s);
}

bool SyncByFrequency()
{
    // Makes the next FollowMeasuredFrequencyIfDue measure at once.
    frequency_followed = false;
    FrequencyValid = 0;
    SpeedFromFrequency = 0;
    uint16_t kept = SpeedCode;
    if (PodMajor < 3)
        return false;
    ForceResetOnly();
    int32_t f = DetermineFrequencyTwice(10);
    if (!FrequencyValid)
        return false;
    // Cleared only after a valid measurement. When the measurement fails, ForceBackground still
    // finds the flag that Resync set.
    FrequencyChanged = 0;
    code_from_frequency(f);
    SetSpeed();
    // Stricter than status_in_step: the low byte must be exactly 0xC0. A good status alone is not
    // enough either; the register test below must pass as well.
    bool ok = (ReadBdmStatus() & 0xFF) == 0xC0;
    if (ok) {
        // The D register must take and give back two values.
        if (OsbdmPod()) {
            uint8_t old[2] = {0, 0}, check[2] = {0, 0};
            // Low byte first, so this is the same 0x1234 that the BDM branch writes as 0x12, 0x34.
            // In both branches the old value is put back and read again as the second test.
            const uint8_t pattern[2] = {0x34, 0x12};
            if (InstalledOsbdm) {
                InstalledOsbdm->ReadBlock(OSBDM_CPU_REGISTER, 16, OSBDM_D, old);
                InstalledOsbdm->WriteBlock(OSBDM_CPU_REGISTER, 16, OSBDM_D, pattern);
                InstalledOsbdm->ReadBlock(OSBDM_CPU_REGISTER, 16, OSBDM_D, check);
                ok = check[0] == 0x34 && check[1] == 0x12;
                InstalledOsbdm->WriteBlock(OSBDM_CPU_REGISTER, 16, OSBDM_D, old);
                InstalledOsbdm->ReadBlock(OSBDM_CPU_REGISTER, 16, OSBDM_D, check);
                ok = ok && check[0] == old[0] && check[1] == old[1];
            }
        } else {
            uint16_t old = CommandWord({BDM_READ_D});
            Command({BDM_WRITE_D, 0x12, 0x34});
            ok = CommandWord({BDM_READ_D}) == 0x1234;
            Command({BDM_WRITE_D, hi(old), lo(old)});
            ok = CommandWord({BDM_READ_D}) == old && ok;
        }
    }
    if (ok) {
        SpeedFromFrequency = 1;
        SpeedKnown = 1;
        return true;
    }
    // The measured code did not hold up, so the pod gets the former code back, with its derived
    // values recomputed before they are sent.
    SpeedCode = kept;
    ComputeSpeedParams();
    SetSpeed();
    return false;
}

bool TrySync() { return SyncByFrequency() || SyncAtSpeed(); }

// Tries a measurement first and scans the codes from low to high only if that fails. The scan
// marks working codes in a bitmap and takes the middle of the longest run, away from the edges
// where the link barely works. A range of 16000 or more is refused. SpeedCode is changed even when
// nothing is found.
bool FindSpeed(uint16_t low, uint16_t high, uint8_t progress)
{
    // A first connection may search before any pod reset: identify the pod
    // first, so its firmware options and link state are known.
    if (!PodResetSinceOpen)
        ResetCable();
    if (high < low || high - low >= 16000)
        return false;
    if (SyncByFrequency())
        return true;
    if (OsbdmPod())
        return false;
    const uint32_t span = high - low;
    // One bit per code, counted from `low`, with spare words at the end. A span of 96 gives 8
    // words or 128 bits; set_bit ignores codes past that.
    std::vector<uint16_t> bitmap(span / 16 + 2, 0);
    const uint32_t bits = static_cast<uint32_t>(bitmap.size()) * 16;
    auto set_bit = [&](uint32_t code, bool ok) {
        uint32_t i = code - low;
        if (ok && i < bits)
            bitmap[i / 16] = static_cast<uint16_t>(bitmap[i / 16] | (1u << (i % 16)));
    };
    uint32_t code = low;
    while (code <= high) {
        if (progress && (code & 0x1F) == 0)
            WriteLineToHost(".");
        SpeedCode = static_cast<uint16_t>(code);
        bool ok = SyncAtSpeed();
        set_bit(code, ok);
        ++code;
        // The gaps between tested codes widen as the codes grow, since neighbouring rates differ
        // less and less. After testing 100, `code` is 101 and the skip is 5, so the next test is
        // at 106. After 400 the skip is 40 and the next test is at 441.
        int32_t skip = 0;
        if (code > 20)
            skip = 1;
        if (code > 50)
            skip = 3;
        if (code > 100)
            skip = 5;
        if (code > 150)
            skip = 7;
        if (code > 200)
            skip = 10;
        if (code > 250)
            skip = 20;
        if (code > 300)
            skip = static_cast<int32_t>(code / 10);
        // Skipped codes inherit the result of the code tested before them, so a working range
        // stays one unbroken run. Ranges with a span of 20 or less test each code.
        while (skip > 0 && span > 20) {
            set_bit(code, ok);
            if (progress && (code & 0x1F) == 0x1F)
                WriteLineToHost(".");
            ++code;
            --skip;
        }
    }
    uint32_t best_first = 0, best_length = 0, run_first = 0, run_length = 0;
    for (uint32_t i = 0; i < bits; ++i) {
        bool set = (bitmap[i / 16] >> (i % 16)) & 1;
        if (set) {
            if (run_length == 0)
                run_first = i;
            ++run_length;
        } else {
            // The strict comparison keeps the first, faster run when two are equally long.
            if (run_length > best_length) {
                best_first = run_first;
                best_length = run_length;
            }
            run_length = 0;
        }
    }
    SpeedKnown = best_length > 0 ? 1 : 0;
    // A run of 10 codes starting at 10, with `low` 0, gives 10 + 5 = 15.
    SpeedCode = static_cast<uint16_t>(low + best_first + best_length / 2);
    // The middle may be a skipped code that was never tested, so it is tried now, stepping down
    // towards faster codes until one works, at most 20 times.
    if (best_length > 1) {
        for (int i = 0; i < 20; ++i) {
            if (SyncAtSpeed())
                break;
            if (SpeedCode > 0)
                --SpeedCode;
        }
    }
    return best_length > 0;
}

bool SearchSpeed()
{
    if (OsbdmPod())
        return SyncByFrequency();
    uint16_t kept = SpeedCode;
    // Tries the quick range first. A code above 80 lies close to its upper end, where a working
    // run may be cut off at 96, so the wide search runs for that too.
    if (!FindSpeed(0, 96, 0) || SpeedCode > 80) {
        WriteLineToHost("Speed test (ESC to abort) ...");
        uint16_t limit = PodMajor == 2 ? 800 : 8000;
        if (FindSpeed(0, limit, 1)) {
            WriteLineToHost(" done.");
        } else {
            WriteLineToHost(" done.");
            WriteLineToHost("Could not find appropriate io_delay_cnt.");
            SpeedCode = kept;
            return false;
        }
    }
    // The search has left the pod at the last rate it tried, so the chosen speed is set up and
    // tested once more. SpeedKnown is set whatever the outcome; only the return value tells.
    bool ok = TrySync();
    SpeedKnown = 1;
    WriteLineToHost("io_delay_cnt = $" + WordToHex(SpeedCode) + " = " + std::to_string(SpeedCode) + "(base ten).");
    return ok;
}

// Makes the connection: resets the pod, finds a working speed, puts the target in background mode
// and points its PC at the reset vector.
bool ForceBackground()
{
    ResetCable();
    LinkStatus = LinkReload;
    bool ok = SyncByFrequency();
    if (!ok) {
        if (FrequencyChanged) {
            SpeedCode = static_cast<uint16_t>(OldSpeedCode);
            ok = TrySync();
            FrequencyChanged = 0;
            if (ok)
                WriteLineToHost("Changing IO_DELAY_CNT communications rate to $" + WordToHex(SpeedCode));
            else
                SpeedKnown = 0;
        }
        // Runs even when the old code has just worked. An unknown speed leads to the full search,
        // a known one to a single retry.
        ok = SpeedKnown == 0 ? SearchSpeed() : TrySync();
    }
    OldSpeedCode = SpeedCode;
    if (ok) {
        GoToBackground();
        FetchCpuRegisters();
        // WritePcSp writes SP along with PC, so SP must be current in the image before the PC is
        // replaced.
        ReadPcSp();
        // 0xFFFE holds the reset vector, so the program starts from its beginning when it is
        // released.
        uint16_t w = ReadMemoryWord(0xFFFE);
        Registers.SetPc(w);
        WritePcSp();
        BdmSynced = 1;
    }
    return ok;
}

// Finds the speed again after the target's clock has changed, without resetting the target.
// BdmSynced ends at 1 only when a new speed was set.
void Resync()
{
    BdmSynced = 0;
    if (SpeedFromFrequency) {
        int32_t f = DetermineFrequencyTwice(10);
        if (f != 0) {
            code_from_frequency(f);
            SetSpeed();
            BdmSynced = 1;
        }
        return;
    }
    if (OsbdmPod())
        return;
    WaitMillis(25);
    // The mask drops the high byte and bit 1; the test then wants bit 7 set and bit 0 clear. If
    // the present speed passes, nothing is changed.
    uint16_t s = CommandWord({BDM_READ_BD_BYTE, 0xFF, 0x01}) & 0xFD;
    if ((s & 0x83) == 0x80)
        return;
    WaitMillis(125);
    uint16_t kept = SpeedCode;
    int confirmations = 0;
    // Scans from slow to fast, in steps of 3 above 52, 2 above 21 and then 1. Starting from 120,
    // the first code tried is 117 and the last is 0.
    int32_t c = PodMajor >= 3 ? 120 : 10;
    while (c > 0) {
        c -= c > 52 ? 3 : (c > 21 ? 2 : 1);
        WaitMillis(4);
        SpeedCode = static_cast<uint16_t>(c);
        ComputeSpeedParams();
        SetSpeed();
        s = CommandWord({BDM_READ_BD_BYTE, 0xFF, 0x01}) & 0xFD;
        if ((s & 0x83) == 0x80) {
            // Slower codes need more good readings in a row: four from 52 up, three below 52, two
            // below 21 and one below 4. Good readings at 60, 57, 54 and 51 are accepted at 51. A
            // single bad reading starts the count again.
            if (c < 4 || (c < 21 && confirmations >= 1) || (c < 52 && confirmations >= 2) || confirmations >= 3) {
                BdmSynced = 1;
                WriteLineToHost("Change of frequency Detected. IO_DELAY_CNT changed to $" +
                                WordToHex(static_cast<uint16_t>(c)));
                FrequencyChanged = 1;
                return;
            }
            ++confirmations;
        } else {
            confirmations = 0;
        }
    }
    // No code was confirmed, so the pod goes back to the speed it had before the scan.
    SpeedCode = kept;
    ComputeSpeedParams();
    SetSpeed();
}

uint8_t ReadStatusChecked()
{
    uint8_t s = ReadBdmStatus();
    // Bit 0 set or bit 7 clear, as in 0x81 or 0x00, suggests a lost rate. With the link itself
    // down, a new speed would not help, so the status is returned as read.
    if (((s & 0x01) || !(s & 0x80)) && link_good()) {
        if (SpeedFromFrequency) {
            int32_t f = DetermineFrequencyTwice(10);
            if (f != 0) {
                code_from_frequency(f);
                SetSpeed();
                // Read again at the new speed, because the first value may have been garbled by
                // the wrong one.
                s = ReadBdmStatus();
            }
        } else if (BdmSynced && ResyncOnCopReset) {
            Resync();
            s = ReadBdmStatus();
        }
    }
    return s;
}

// Measures and sets the speed without resetting the target. Without a valid measurement it sends
// the present code with freshly derived values. True does not mean that the target answered.
bool SetSpeedNoReset()
{
    int32_t f = DetermineFrequency(10);
    if (FrequencyValid)
        code_from_frequency(f);
    else
        ComputeSpeedParams();
    SetSpeed();
    return true;
}

void ResetSpeedState()
{
    // `followed_at` can keep its old value, as it is ignored while this flag is false.
    frequency_followed = false;
    SpeedCode = 15;
    SpeedKnown = 0;
    PodDelayCode = 0;
    BdmClockKhz = 0;
    MeasuredFrequency = 0;
    FrequencyValid = 0;
    SpeedFromFrequency = 0;
    FrequencyChanged = 0;
    OldSpeedCode = 0;
    BdmSynced = 0;
}

}  // namespace bdmpod

/*
 * Simulates the device end of a framed USB link. Writes to the out pipe gather in `out_` until a
 * whole frame is there; its payload then goes to the identity reply, the resend, the programmer
 * pod if one is set, or the pod core. A reply is framed into `in_` with a due time in `ready_at_`,
 * and reads of the in pipe wait for that time. Injected fault rules can lose the device or spoil a
 * reply's header.
 */
#include "sim/pod/usb_pod.h"

#include <algorithm>

#include "platform/clock.h"
#include "sim/pod/programmer_pod.h"

namespace {
constexpr uint8_t kPipeOut = 0x02;
constexpr uint8_t kPipeIn = 0x81;
}  // namespace

uint32_t SimUsbPod::set_interface(int number, int alternate)
{
    return number == 0 && alternate == 0 ? USBKIT_OK : USBKIT_INVALID_PARAMETER;
}

uint32_t SimUsbPod::reset_pipe(uint8_t pipe)
{
    if (pipe == kPipeOut)
        out_.clear();
    else if (pipe == kPipeIn)
        in_.clear();
    else
        return USBKIT_INVALID_PARAMETER;
    return USBKIT_OK;
}

// Counts one event against the rules of this kind, in order, until one fires; rules behind it
// don't see the event. With after = 2 and times = 1, two events pass, the third fails and the rule
// is spent. A negative `times` is never counted down, so that rule keeps firing.
bool SimUsbPod::fault(UsbFault kind, bool count)
{
    for (UsbFaultRule& rule : faults_) {
        if (rule.kind != kind || rule.times == 0)
            continue;
        if (rule.after > 0) {
            if (count)
                --rule.after;
            continue;
        }
        if (rule.times > 0)
            --rule.times;
        return true;
    }
    return false;
}

std::string SimUsbPod::identity() const
{
    const PodPersonality& p = core_.personality();
    // The minor number is padded to two digits: 6 and 5 give "6.05".
    std::string version = std::to_string(p.major) + "." + (p.minor < 10 ? "0" : "") + std::to_string(p.minor);
    return "Orlen," + p.model + "," + p.serial + "," + version;
}

uint32_t SimUsbPod::transfer(uint8_t pipe, std::span<uint8_t> data, uint32_t& transferred, uint32_t timeout_ms)
{
    transferred = 0;
    ++transfers;
    if (fault(UsbFault::LostDevice, true)) {
        out_.clear();
        in_.clear();
        usbkit_device_gone(this);
        return USBKIT_DEVICE_GONE;
    }
    Clock& clock = clock_now();
    if (pipe == kPipeOut) {
        out_.insert(out_.end(), data.begin(), data.end());
        transferred = static_cast<uint32_t>(data.size());
        if (out_.size() < 4)
            return USBKIT_OK;
        size_t n = static_cast<size_t>(out_[2] << 8 | out_[3]);
        if (out_[0] == 0xAA && out_[1] == 0x55) {
            // A frame may arrive over several writes, so nothing is handled until its full fixed
            // size is in. The length field is capped at the room after the 4 header bytes.
            if (out_.size() >= 256) {
                std::vector<uint8_t> payload(out_.begin() + 4, out_.begin() + 4 + std::min<size_t>(n, 252));
                out_.clear();
                packet(payload);
            }
        } else if (out_[0] == 0xBB && out_[1] == 0x66) {
            if (out_.size() >= 1280) {
                std::vector<uint8_t> payload(out_.begin() + 4, out_.begin() + 4 + std::min<size_t>(n, 1276));
                out_.clear();
                packet(payload);
            }
        } else {
            out_.clear();  // not a packet: dropped
        }
        return USBKIT_OK;
    }
    if (pipe != kPipeIn)
        return USBKIT_INVALID_PARAMETER;
    int64_t now = clock.now_micros();
    // A timeout leaves `in_` untouched, so a later read can still fetch the answer: one due in
    // 3500 us fails a 2 ms read, and the next read waits the remaining 1500 us.
    if (in_.empty() || ready_at_ > now + int64_t{timeout_ms} * 1000) {
        clock.sleep_micros(int64_t{timeout_ms} * 1000);
        return USBKIT_TIMEOUT;
    }
    clock.sleep_micros(ready_at_ - now);
    size_t n = std::min(data.size(), in_.size());
    std::copy_n(in_.begin(), n, data.begin());
    // Bytes that didn't fit the caller's buffer stay for the next read.
    in_.erase(in_.begin(), in_.begin() + static_cast<long>(n));
    transferred = static_cast<uint32_t>(n);
    return USBKIT_OK;
}

void SimUsbPod::packet(std::span<const uint8_t> payload)
{
    if (payload.size() == 2 && payload[0] == 0x01 && payload[1] == 0x0B) {
        if (answers_identity) {
            std::string text = identity();
            answer(std::vector<uint8_t>(text.begin(), text.end()), 100);
        }
        return;
    }
    if (payload.size() == 2 && payload[0] == 0x07 && payload[1] == 0xFF) {
        // The last answer again, once the pod has it.
        if (!last_payload_.empty()) {
            int64_t ready = ready_at_;
            answer(last_payload_, 100);
            // answer() sets a new due time, which must not come before that of a command still in
            // progress.
            ready_at_ = std::max(ready_at_, ready);
        }
        return;
    }
    if (programmer != nullptr) {
        if (payload.empty())
            return;
        SimProgrammerPod::Reply r = programmer->command(payload[0], payload.subspan(1));
        if (!r.silent)
            answer(r.bytes, r.busy_micros);
        return;
    }
    PodAnswer a = core_.execute(payload);
    if (a.silent) {
        last_payload_.clear();  // nothing to send again
        return;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(a.data.size() + 1);
    bytes.push_back(a.ack);
    bytes.insert(bytes.end(), a.data.begin(), a.data.end());
    // Kept without its frame, so a resend is framed anew and can meet faults of its own.
    last_payload_ = bytes;
    answer(std::move(bytes), a.busy_micros);
}

void SimUsbPod::answer(std::vector<uint8_t> payload, int64_t busy_micros)
{
    bool long_form = payload.size() > 252;
    if (payload.size() > 1276)
        payload.resize(1276);
    size_t total = long_form ? 1280 : 256;
    std::vector<uint8_t> frame(total, 0);
    frame[0] = long_form ? 0x88 : 0x99;
    frame[1] = long_form ? 0xA5 : 0x66;
    // The false length is one more than the frame can carry: 253 in the short form, 1277 in the
    // long.
    size_t claimed = fault(UsbFault::BadLength, true) ? total - 3 : payload.size();
    frame[2] = static_cast<uint8_t>(claimed >> 8);
    frame[3] = static_cast<uint8_t>(claimed);
    if (fault(UsbFault::BadHeader, true))
        frame[0] = 0x12;
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    // Replaces whatever was left unread of the previous answer.
    in_.assign(frame.begin(), frame.end());
    ready_at_ = clock_now().now_micros() + round_trip_micros + busy_micros;
}

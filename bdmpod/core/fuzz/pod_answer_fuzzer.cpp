// Random pod answers into the link framing and the command layers: a USB
// kit pod, a parallel pod and a programmer pod whose every answer comes
// from the input, driven through the exports in virtual time. Nothing may
// crash, hang or read past what was received.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/library.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/port_io.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/programmer_link.h"
#include "platform/clock.h"
#include "platform/usbkit.h"

namespace {

// The input, read from the front; zeros once it is used up.
struct Input {
    std::span<const uint8_t> data;
    size_t at = 0;
    bool empty() const { return at >= data.size(); }
    uint8_t byte() { return at < data.size() ? data[at++] : 0; }
};

// One stream feeds both sides: exercise_target() picks its commands from it and the pods draw
// their answers, so a change in how many bytes either takes shifts the meaning of what follows.
Input input;

// A USB kit pod: a fixed identity, then each packet's answer shaped by the
// input: a framed answer of input bytes, a raw frame, silence, a long
// answer, or a lost device.
class FuzzUsbPod : public UsbKitDevice {
public:
    uint16_t vendor_id() const override { return 0x1357; }
    uint16_t product_id() const override { return product_; }
    uint32_t set_interface(int, int) override { return USBKIT_OK; }
    uint32_t reset_pipe(uint8_t) override { return USBKIT_OK; }
    // Pipe 0x02 carries packets to the pod and queues the answer in in_ at once; a transfer on
    // another pipe reads from that queue.
    uint32_t transfer(uint8_t pipe, std::span<uint8_t> data, uint32_t& moved, uint32_t timeout_ms) override
    {
        moved = 0;
        if (pipe == 0x02) {
            moved = static_cast<uint32_t>(data.size());
            // The size test comes first because the next ones index up to data[5]. This request
            // gets the fixed identity text and uses up no input.
            if (data.size() >= 6 && data[0] == 0xAA && data[3] == 2 && data[4] == 0x01 && data[5] == 0x0B) {
                frame({'O', 'r', 'l', 'e', 'n', ',', 'U', 'S', 'B', '-', 'H', 'B', '-', '1', '2', ',', 'F', '1'});
                return USBKIT_OK;
            }
            answer();
            return USBKIT_OK;
        }
        if (lost_) {
            lost_ = false;
            usbkit_device_gone(this);
            return USBKIT_DEVICE_GONE;
        }
        if (in_.empty()) {
            // An empty queue costs the full timeout on the virtual clock, not in real time.
            // Widening to 64 bits first keeps the microseconds from overflowing.
            clock_now().wait_micros(int64_t{timeout_ms} * 1000);
            return USBKIT_TIMEOUT;
        }
        // A short read takes what fits and leaves the rest queued: a 256-byte frame read 64 bytes
        // at a time takes four reads.
        size_t n = std::min(data.size(), in_.size());
        std::copy_n(in_.begin(), n, data.begin());
        in_.erase(in_.begin(), in_.begin() + static_cast<long>(n));
        moved = static_cast<uint32_t>(n);
        return USBKIT_OK;
    }
    uint16_t product_ = 1;

private:
    // Builds a zero-padded frame with the payload length in bytes 2 and 3, high byte first: the 18
    // characters of the identity give 00 12. Assigning it to in_ drops whatever the last answer
    // left unread.
    void frame(const std::vector<uint8_t>& payload, bool long_form = false)
    {
        std::vector<uint8_t> f(long_form ? 1280 : 256, 0);
        f[0] = long_form ? 0x88 : 0x99;
        f[1] = long_form ? 0xA5 : 0x66;
        f[2] = static_cast<uint8_t>(payload.size() >> 8);
        f[3] = static_cast<uint8_t>(payload.size());
        std::copy_n(payload.begin(), std::min(payload.size(), f.size() - 4), f.begin() + 4);
        in_.assign(f.begin(), f.end());
    }
    // The low three bits of the first byte choose the shape. Silence leaves in_ as it was, so
    // unread bytes of an earlier answer can still arrive.
    void answer()
    {
        if (input.empty())
            return;  // silence
        uint8_t control = input.byte();
        switch (control & 7) {
        case 0:
        case 1:
        case 2: {  // an acknowledge and answer words from the input
            // An even count from 0 to 30, so the words are whole: an input byte of 0x15 gives 21 %
            // 16 * 2 = 10 bytes after the acknowledge.
            size_t n = static_cast<size_t>(input.byte()) % 16 * 2;
            std::vector<uint8_t> payload(1, (control & 0x08) ? input.byte() : 0xEE);
            for (size_t i = 0; i < n; ++i)
                payload.push_back(input.byte());
            frame(payload);
            break;
        }
        case 3: {  // a raw frame: header, length and all from the input
            in_.assign(256, 0);
            for (uint8_t& b : in_)
                b = input.byte();
            break;
        }
        case 4: break;  // silence
        case 5: {       // a long answer of input bytes
            // 253 to 1273 bytes: the least is one more than a 256-byte frame holds after its four
            // header bytes, and the most still fits the 1280-byte long frame.
            size_t n = 253 + input.byte() * 4u;
            std::vector<uint8_t> payload(n);
            payload[0] = 0xEE;
            for (size_t i = 1; i < n; ++i)
                payload[i] = input.byte();
            frame(payload, true);
            break;
        }
        // Takes effect at the next read; a packet written before that is still accepted.
        case 6: lost_ = true; break;
        default: {  // a length field beyond the frame
            std::vector<uint8_t> payload = {0xEE, input.byte(), input.byte()};
            // frame() writes the true length first, then two input bytes replace it: FF FF claims
            // 65535 bytes where 256 are queued.
            frame(payload);
            in_[2] = input.byte();
            in_[3] = input.byte();
            break;
        }
        }
    }
    std::vector<uint8_t> in_;
    bool lost_ = false;
};

struct FuzzSource : UsbKitDeviceSource {
    std::shared_ptr<FuzzUsbPod> pod = std::make_shared<FuzzUsbPod>();
    void list_devices(uint16_t, std::vector<std::shared_ptr<UsbKitDevice>>& out) override { out.push_back(pod); }
};

// A parallel port whose status register reads come from the input.
struct FuzzPort : bdmpod::PortIo {
    uint8_t In(uint32_t port) override
    {
        // Time moves with each read, so a loop that polls the port under a time limit can reach
        // it.
        clock_now().elapse(1);
        return port == 0x379 ? input.byte() : control;
    }
    void Out(uint32_t port, uint8_t value) override
    {
        if (port == 0x37A)
            control = value;
    }
    uint8_t control = 7;
};

// A programmer pod whose answers come from the input.
struct FuzzProgrammer : bdmpod::ProgrammerTransport {
    bool SerialPortPresent(int32_t) override { return false; }
    int32_t OpenSerial(int32_t) override { return 16; }
    int32_t OpenUsb(int32_t, int32_t) override { return 16; }
    void Close() override {}
    bool Transact(std::span<const uint8_t>, uint8_t, std::vector<uint8_t>& answer, int32_t) override
    {
        size_t n = input.byte() % 24;
        answer.clear();
        for (size_t i = 0; i < n; ++i)
            answer.push_back(input.byte());
        // An odd count reports failure while still handing over the bytes received, as a
        // broken-off answer would.
        return (n & 1) == 0;
    }
    bool CheckIdentity() override { return input.byte() & 1; }
    void ResetPod(int32_t) override {}
    bool VersionText(std::string& text) override
    {
        text.clear();
        for (size_t i = input.byte() % 6; i > 0; --i)
            text.push_back(static_cast<char>(input.byte()));
        return true;
    }
    int32_t Link() override { return input.byte() % 3; }
};

void exercise_target()
{
    uint8_t block[700] = {};
    uint8_t op_count = input.byte() % 12;
    for (uint8_t i = 0; i < op_count && !input.empty(); ++i) {
        uint16_t address = static_cast<uint16_t>(input.byte() << 8 | input.byte());
        // Kept below 700 so the block calls stay inside the buffer: 233 gives 699, and 255 gives
        // 765 % 700 = 65.
        uint32_t n = input.byte() * 3u % sizeof block;
        int32_t value = 0;
        switch (input.byte() % 14) {
        case 0: read_data_word(address); break;
        case 1: write_data_byte(address, 0x5A); break;
        case 2: get_data_byte_block(address, static_cast<int32_t>(n), block); break;
        case 3: put_data_byte_block(address, static_cast<int32_t>(n), block); break;
        case 4: get_register(input.byte() % 6, &value); break;
        case 5: set_register(input.byte() % 6, address); break;
        case 6: find_speed(0, input.byte(), 1); break;
        case 7: attempt_to_resync_to_device_no_reset(); break;
        case 8: read_status(); break;
        case 9: go_to_background(); break;
        case 10: resume(); break;
        case 11: set_speed(); break;
        case 12: reset_cable(); break;
        default: read_data_long(address); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VirtualClock clock(0, 1);
    set_clock(&clock);
    usbkit_use_host_usb(false);
    bdmpod::LibraryAttach(false);
    // Settings are looked for beside this path, so a real settings file has no say in the run.
    bdmpod::SetLibraryFileName("/nonexistent/libbdmpod.so");
    input = Input{std::span(data, size)};
    switch (input.byte() % 3) {
    case 0: {
        FuzzSource source;
        // Set before the port is opened, since opening finds the pod through the source.
        source.pod->product_ = input.byte() & 1;
        usbkit_add_source(&source);
        if (open_port(3, 1)) {
            reset_cable();
            force_background_mode();
            exercise_target();
        }
        close_port();
        // The source lives in this block, so it comes off the list before the block ends, whether
        // or not the port opened.
        usbkit_remove_source(&source);
        break;
    }
    case 1: {
        FuzzPort port;
        bdmpod::ParallelPortIo = &port;
        init_port_address(0x378);
        reset_cable();
        exercise_target();
        bdmpod::ParallelPortIo = nullptr;
        break;
    }
    default: {
        FuzzProgrammer programmer;
        bdmpod::InstalledProgrammer = &programmer;
        bdmpod::LinkProtocol = bdmpod::LINK_PROGRAMMER;
        bdmpod::PortKind = bdmpod::PORT_SERIAL;
        reset_cable();
        exercise_target();
        bdmpod::InstalledProgrammer = nullptr;
        break;
    }
    }
    // Detaching comes before the virtual clock is taken away, so any wait in it costs no real
    // time.
    bdmpod::LibraryDetach();
    set_clock(nullptr);
    return 0;
}

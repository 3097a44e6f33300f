// The injectable clock and the USB kit's driver-call stand-in.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/usbkit.h"

namespace {

TEST(Clock, VirtualTimeMovesOnlyByWaitsReadsAndDeviceTime)
{
    // Readings cost nothing here (second argument 0), so the sum is exact: 1000 + 250 + 50 gives
    // 1300, and the negative wait adds nothing.
    VirtualClock clock(1000, 0);
    set_clock(&clock);
    EXPECT_EQ(clock_now().now_micros(), 1000);
    clock_now().wait_micros(250);
    clock_now().elapse(50);
    clock_now().wait_micros(-5);
    EXPECT_EQ(clock.peek(), 1300);
    // A condition that never comes true ends at the time-out, in steps.
    int tests = 0;
    // The counter only rises from 0, so the condition stays false. 10,000 in steps of 1000 is ten
    // waits, and the limit of 12 leaves room for a test at either end.
    EXPECT_FALSE(wait_until([&] { return ++tests < 0; }, 10'000, 1000));
    EXPECT_GE(clock.peek(), 1300 + 10'000);
    EXPECT_LE(tests, 12);
    // One that comes true stops the wait at once.
    int64_t before = clock.peek();
    // Three steps of 1000 satisfy the condition, so the clock must stand exactly 3000 later, far
    // short of the time-out.
    EXPECT_TRUE(wait_until([&] { return clock.peek() >= before + 3000; }, 1'000'000, 1000));
    EXPECT_EQ(clock.peek(), before + 3000);
    // The clock is a local object, so it has to be taken out of use before its scope ends.
    set_clock(nullptr);
    EXPECT_NE(&clock_now(), &clock);
}

TEST(Clock, ReadingsCostTimeSoAPollingLoopEnds)
{
    // Each reading costs 1, so the empty loop below ends after about a hundred readings; at a cost
    // of 0 it would spin forever.
    VirtualClock clock(0, 1);
    set_clock(&clock);
    int64_t start = clock_now().now_micros();
    while (clock_now().now_micros() - start < 100) {
    }
    set_clock(nullptr);
    EXPECT_GE(clock.peek(), 100);
}

// A device that echoes what was written to pipe 2 on pipe 0x81.
class EchoDevice : public UsbKitDevice {
public:
    explicit EchoDevice(uint16_t vendor) : vendor_(vendor) {}
    uint16_t vendor_id() const override { return vendor_; }
    uint16_t product_id() const override { return 7; }
    uint32_t set_interface(int, int) override { return USBKIT_OK; }
    uint32_t reset_pipe(uint8_t) override { return USBKIT_OK; }
    uint32_t transfer(uint8_t pipe, std::span<uint8_t> data, uint32_t& moved, uint32_t) override
    {
        if (pipe == 0x02) {
            last_.assign(data.begin(), data.end());
            moved = static_cast<uint32_t>(data.size());
            return USBKIT_OK;
        }
        // Reading does not consume the stored bytes. With 4 held and room for 8, 4 are copied and
        // reported; with none held the read counts as a time-out.
        size_t n = std::min(data.size(), last_.size());
        std::copy_n(last_.begin(), n, data.begin());
        moved = static_cast<uint32_t>(n);
        return n ? USBKIT_OK : USBKIT_TIMEOUT;
    }

private:
    uint16_t vendor_;
    std::vector<uint8_t> last_;
};

class Source : public UsbKitDeviceSource {
public:
    std::vector<std::shared_ptr<UsbKitDevice>> devices;
    // Hands over its whole list whatever vendor is asked for, so the filtering the test sees is
    // done by the kit.
    void list_devices(uint16_t, std::vector<std::shared_ptr<UsbKitDevice>>& out) override
    {
        out.insert(out.end(), devices.begin(), devices.end());
    }
};

// What the callbacks record, in order. They reach it through the data pointer of the events, so it
// must outlive the session.
struct Seen {
    std::vector<UsbKitHandle> attached, detached;
    bool keep_first_only = true;
};

TEST(UsbKit, SessionsOfferMatchingDevicesAndFollowTheirLoss)
{
    usbkit_use_host_usb(false);
    Source source;
    auto pod = std::make_shared<EchoDevice>(0x1357);
    // The pod comes before the other device of its vendor, so it is offered first and is the one
    // kept.
    source.devices = {std::make_shared<EchoDevice>(0x0403), pod, std::make_shared<EchoDevice>(0x1357)};
    usbkit_add_source(&source);

    Seen seen;
    UsbKitEvents events;
    events.data = &seen;
    events.attach = [](UsbKitHandle h, uint32_t, void* data) {
        auto* s = static_cast<Seen*>(data);
        s->attached.push_back(h);
        return s->attached.size() == 1;  // keep the first, decline the second
    };
    events.detach = [](UsbKitHandle h, void* data) { static_cast<Seen*>(data)->detached.push_back(h); };
    // The devices report product 7 and still match, so the 0 does not narrow the match by product.
    const UsbKitMatch match[] = {{0x1357, 0}};
    UsbKitSession* session = nullptr;
    ASSERT_EQ(usbkit_init(&session, match, events), USBKIT_OK);
    ASSERT_EQ(seen.attached.size(), 2u);  // the other vendor's device is not offered
    UsbKitHandle kept = seen.attached[0], declined = seen.attached[1];

    uint8_t out[4] = {1, 2, 3, 4}, in[8] = {};
    uint32_t moved = 0;
    EXPECT_EQ(usbkit_transfer(kept, 0x02, false, out, moved, 100), USBKIT_OK);
    EXPECT_EQ(usbkit_transfer(kept, 0x81, true, in, moved, 100), USBKIT_OK);
    EXPECT_EQ(moved, 4u);
    EXPECT_EQ(in[3], 4);
    // Direction and pipe must agree; a declined device has no handle.
    EXPECT_EQ(usbkit_transfer(kept, 0x81, false, out, moved, 100), USBKIT_INVALID_PARAMETER);
    EXPECT_EQ(usbkit_transfer(declined, 0x02, false, out, moved, 100), USBKIT_INVALID_HANDLE);
    uint16_t product = 0;
    EXPECT_EQ(usbkit_product_id(kept, product), USBKIT_OK);
    EXPECT_EQ(product, 7);

    usbkit_device_gone(pod.get());
    EXPECT_EQ(seen.detached, std::vector<UsbKitHandle>{kept});
    // The handle outlives its device: it reports the loss as long as the session is open and
    // becomes invalid only when the session is closed.
    EXPECT_EQ(usbkit_transfer(kept, 0x02, false, out, moved, 100), USBKIT_DEVICE_GONE);

    usbkit_uninit(session);
    EXPECT_EQ(usbkit_transfer(kept, 0x02, false, out, moved, 100), USBKIT_INVALID_HANDLE);
    usbkit_remove_source(&source);
    EXPECT_EQ(usbkit_status_text(USBKIT_TIMEOUT), "Timeout expired");
    usbkit_use_host_usb(true);
}

}  // namespace

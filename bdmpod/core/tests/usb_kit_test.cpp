// The USB kit transport: the pods' identities, their order and classes, the
// packet framing on the pipes, answers that do not fit, and the re-open of
// a lost pod.
#include "bdmpod/core/link.h"
#include "bdmpod/core/tests/pod_fixture.h"
#include "bdmpod/core/trace.h"
#include "bdmpod/core/usb_kit.h"

namespace pod_test {
namespace {

using namespace bdmpod;

// A device that answers the identity request with its text and records
// every transfer it is given on the out pipe.
class RecordingDevice : public UsbKitDevice {
public:
    // An empty identity makes a silent device: the request is still recorded and reported as sent,
    // but no answer is queued, so the following read times out.
    RecordingDevice(std::string identity, uint16_t product) : identity_(std::move(identity)), product_(product) {}
    uint16_t vendor_id() const override { return POD_USB_VENDOR; }
    uint16_t product_id() const override { return product_; }
    uint32_t set_interface(int, int) override { return USBKIT_OK; }
    uint32_t reset_pipe(uint8_t) override { return USBKIT_OK; }
    // Pipe 0x02 takes the host's bytes; any other pipe number reads from the queued answers. The
    // timeout argument is ignored, so an empty queue gives USBKIT_TIMEOUT at once and leaves moved
    // untouched.
    uint32_t transfer(uint8_t pipe, std::span<uint8_t> data, uint32_t& moved, uint32_t) override
    {
        if (pipe == 0x02) {
            out.emplace_back(data.begin(), data.end());
            moved = static_cast<uint32_t>(data.size());
            // The request is known by its framed form: a low length byte of 2 at offset 3, then
            // the payload 01 0B. The answer is queued before the write returns, so the next read
            // finds it.
            if (data.size() >= 6 && data[3] == 2 && data[4] == 0x01 && data[5] == 0x0B && !identity_.empty())
                queue_answer(std::vector<uint8_t>(identity_.begin(), identity_.end()));
            return USBKIT_OK;
        }
        if (in.empty())
            return USBKIT_TIMEOUT;
        // A read takes at most what it asks for and the rest stays queued, so one 256-byte frame
        // may be fetched in several pieces.
        size_t n = std::min(data.size(), in.size());
        std::copy_n(in.begin(), n, data.begin());
        in.erase(in.begin(), in.begin() + static_cast<long>(n));
        moved = static_cast<uint32_t>(n);
        return USBKIT_OK;
    }
    // Builds one 256-byte frame: two marker bytes, the length with its high byte first, then the
    // payload from offset 4. The payload may be at most 252 bytes, or the copy runs past the
    // frame. extra_length raises only the claimed length, and first replaces the leading marker,
    // which is how tests make bad answers.
    void queue_answer(const std::vector<uint8_t>& payload, int extra_length = 0, uint8_t first = 0x99)
    {
        std::vector<uint8_t> frame(256, 0);
        frame[0] = first;
        frame[1] = 0x66;
        size_t n = payload.size() + static_cast<size_t>(extra_length);
        frame[2] = static_cast<uint8_t>(n >> 8);
        frame[3] = static_cast<uint8_t>(n);
        std::copy(payload.begin(), payload.end(), frame.begin() + 4);
        in.insert(in.end(), frame.begin(), frame.end());
    }
    // One entry per transfer, so tests can check how a packet was split; the in queue is a flat
    // run of bytes without frame boundaries.
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> in;

private:
    std::string identity_;
    uint16_t product_;
};

// Registered by raw address for exactly its own lifetime, so a list declared inside a test or loop
// body takes its devices away again at the end of that scope.
struct DeviceList : UsbKitDeviceSource {
    std::vector<std::shared_ptr<UsbKitDevice>> devices;
    DeviceList() { usbkit_add_source(this); }
    ~DeviceList() override { usbkit_remove_source(this); }
    // Appends to the result, keeping what other sources have listed, and offers its devices
    // whatever vendor is asked for.
    void list_devices(uint16_t, std::vector<std::shared_ptr<UsbKitDevice>>& out) override
    {
        out.insert(out.end(), devices.begin(), devices.end());
    }
};

class UsbKitTest : public PodTest {};

TEST_F(UsbKitTest, PodsAreNamedOrderedAndClassifiedByTheirIdentity)
{
    DeviceList list;
    list.devices = {
        std::make_shared<RecordingDevice>("Orlen,USB-HB-12 Rev C,B,5.10", 1),
        std::make_shared<RecordingDevice>("Acme Lab ,USB-HB-12 FX,A,5.10", 1),
        std::make_shared<RecordingDevice>("Orlen,0PRO,P1,6.30", 1),
        std::make_shared<RecordingDevice>("Orlen,2TRACE,T1,1.00", 1),
        std::make_shared<RecordingDevice>("Orlen,SOMETHING,X1,1.00", 1),
        std::make_shared<RecordingDevice>("", 1),  // does not answer
    };
    // Four of the six devices fall into a class; SOMETHING and the silent one appear in no count
    // but stay in the raw list.
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 2);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_PROGRAMMER), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_TRACE), 1);
    ASSERT_EQ(KitBdmPods.size(), 2u);
    // Sorted by serial; a maker other than "Orlen" names the pod.
    EXPECT_EQ(KitBdmPods[0].serial, "A");
    // The blank before the comma in "Acme Lab ," is trimmed from the name.
    EXPECT_EQ(KitBdmPods[0].name, "Acme Lab");
    // For the maker "Orlen" the serial serves as the name.
    EXPECT_EQ(KitBdmPods[1].name, "B");
    EXPECT_STREQ(get_port_descriptor_short(BDMPOD_KIND_USB_BDM, 1), "Acme Lab");
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_USB_PROGRAMMER, 1), "USB1 : Gyrex Pro (P1)");
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_USB_TRACE, 1), "USB1 : Skeinpath (T1)");
    // The silent pod is listed with its default identity and not classified.
    ASSERT_EQ(KitRawList.size(), 6u);
    const KitPod& unknown = KitRawList[5];
    EXPECT_EQ(unknown.text.rfind("Orlen,UNKNOWN,", 0), 0u);
    // The prefix is 14 characters, followed by an 8-character serial and five commas, 27 in all;
    // hence substr(14, 8) below.
    EXPECT_EQ(unknown.text.size(), std::string("Orlen,UNKNOWN,").size() + 8 + 5);
    EXPECT_EQ(unknown.text.substr(unknown.text.size() - 5), ",,,,,");
    EXPECT_EQ(unknown.serial, unknown.text.substr(14, 8));
    // Programmer pods open through their own protocol, not here.
    EXPECT_EQ(open_port(BDMPOD_KIND_USB_PROGRAMMER, 1), 0);
}

TEST_F(UsbKitTest, PacketsAreFramedIn256Or1280Bytes)
{
    struct Case {
        size_t payload;
        uint16_t product;
        std::vector<size_t> transfers;
        std::string head;
    };
    // The four header bytes leave 252 for payload in a 256-byte frame and 1276 in a 1280-byte one,
    // so 253 is the first size to need the large frame. Product 0 gets that frame as five
    // transfers of 256. The head ends in the length: 253 is 00 FD, and the cut 1276 is 04 FC.
    const Case cases[] = {
        {252, 1, {256}, "AA 55 00 FC"},
        {253, 1, {1280}, "BB 66 00 FD"},
        {253, 0, {256, 256, 256, 256, 256}, "BB 66 00 FD"},
        {1300, 1, {1280}, "BB 66 04 FC"},  // cut to 1276
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        DeviceList list;
        auto device = std::make_shared<RecordingDevice>("Orlen,USB-HB-12,S1,5.10", c.product);
        list.devices = {device};
        ASSERT_EQ(reenumerate_all_port_types(), 1);
        ASSERT_TRUE(OpenUsbKitPodByName("S1"));
        // Drops the requests recorded before this point, such as the identity request, so that
        // only the write under test is counted.
        device->out.clear();
        std::vector<uint8_t> payload(c.payload, 0x5A);
        // Success is expected for the 1300-byte payload too, although its last 24 bytes are not
        // sent.
        EXPECT_TRUE(UsbKitWrite(payload));
        std::vector<size_t> sizes;
        for (const auto& t : device->out)
            sizes.push_back(t.size());
        EXPECT_EQ(sizes, c.transfers);
        std::vector<uint8_t> head(device->out[0].begin(), device->out[0].begin() + 4);
        EXPECT_EQ(hex(head), c.head);
        CloseUsbKitPod();
    }
}

TEST_F(UsbKitTest, AnswersMustFitWhatWasReceived)
{
    DeviceList list;
    auto device = std::make_shared<RecordingDevice>("Orlen,USB-HB-12,S1,5.10", 1);
    list.devices = {device};
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_TRUE(OpenUsbKitPodByName("S1"));
    std::vector<uint8_t> answer;
    // The device hands over a full 256-byte frame; the claimed length of 3 decides how much
    // reaches the answer.
    device->queue_answer({0xEE, 1, 2});
    EXPECT_TRUE(UsbKitRead(answer, 100));
    EXPECT_EQ(hex(answer), "EE 01 02");
    // A short answer claiming more than the 252 bytes after its header.
    device->queue_answer(std::vector<uint8_t>(252, 7), 1);
    EXPECT_FALSE(UsbKitRead(answer, 100));
    // A header that is neither form.
    device->queue_answer({0xEE}, 0, 0x12);
    EXPECT_FALSE(UsbKitRead(answer, 100));
    EXPECT_FALSE(UsbKitRead(answer, 100));  // nothing at all
}

TEST_F(UsbKitTest, FaultyAnswersAreAskedForAgainOnceThenFailTheLink)
{
    for (UsbFault fault : {UsbFault::BadLength, UsbFault::BadHeader}) {
        // A fresh rack for each fault, so the second round does not start with the first round's
        // pod and its failed link.
        rack = std::make_unique<SimPodRack>();
        SimPodRack::Unit& unit = connect_usb_flat();
        unit.target.bus().write8(0x1000, 0x12);
        unit.target.bus().write8(0x1001, 0x34);
        // One bad answer: the resync request brings it again.
        unit.usb->inject({fault, 0, 1});
        EXPECT_EQ(read_data_word(0x1000), 0x1234);
        EXPECT_EQ(check_cable_error(), 0);
        // Two bad answers spoil both the first reply and the one to the resync request. The read
        // then gives 0, which could also be real data, so only the cable error tells the failure
        // apart.
        unit.usb->inject({fault, 0, 2});
        EXPECT_EQ(read_data_word(0x1000), 0);
        EXPECT_EQ(check_cable_error(), 1);
        close_port();
    }
}

TEST_F(UsbKitTest, ALostPodIsOpenedAgainAndTheTransferRetried)
{
    // Static because the callback is passed as a plain function pointer and its lambda cannot
    // capture. The list therefore outlives the test body and is cleared before use.
    static std::vector<std::string> lines;
    lines.clear();
    special_features(0x77007700, 1, reinterpret_cast<void*>(+[](const char* t) { lines.emplace_back(t); }));
    SimPodRack::Unit& unit = connect_usb_flat();
    unit.target.bus().write8(0x1234, 0x99);
    // The pod is still attached here, so the re-open succeeds and the repeated read returns the
    // byte with no cable error.
    unit.usb->inject({UsbFault::LostDevice, 0, 1});
    EXPECT_EQ(read_data_byte(0x1234), 0x99);
    EXPECT_EQ(check_cable_error(), 0);
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), "UNIT:" + line) != lines.end();
    };
    EXPECT_TRUE(has("Attempting to re-open the device..."));
    EXPECT_TRUE(has("Result = TRUE"));
    // A pod that is gone for good: the transfer fails and so does the link.
    unit.attached = false;
    unit.usb->inject({UsbFault::LostDevice, 0, 1});
    EXPECT_EQ(read_data_byte(0x1234), 0);
    EXPECT_EQ(check_cable_error(), 1);
    EXPECT_TRUE(has("Result = FALSE"));
    special_features(0x41000001, 1, nullptr);
}

}  // namespace
}  // namespace pod_test

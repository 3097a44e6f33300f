// The FTDI and OSBDM drivers behind the USB pod port: which devices are the
// maker's pods, the missing library, the OSBDM packet checks, the open by
// an empty name and the architecture check.
#include "bdmpod/core/ftdi_transport.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/library.h"
#include "bdmpod/core/osbdm_transport.h"
#include "bdmpod/core/tests/pod_fixture.h"
#include "bdmpod/core/usb_port.h"

namespace pod_test {
namespace {

using namespace bdmpod;

class UsbDriversTest : public PodTest {
protected:
    void TearDown() override
    {
        SetPromptHook(nullptr);
        PodTest::TearDown();
        ftdi_library_set_present(true);
    }
};

TEST_F(UsbDriversTest, FtdiPodsAreTheMakersFirstNineteenDevices)
{
    rack->add_ftdi_pod(usb_personality(), SimPodRack::flat(), "QZ3B0001");
    rack->add_ftdi_pod(usb_personality(), SimPodRack::flat(), "QZ3B0002", "Other maker BDM");
    rack->add_ftdi_pod(usb_personality(), SimPodRack::flat(), "AB3B0003");
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 1);
    EXPECT_EQ(FtdiStatus(), 0);
    for (int i = 4; i <= 22; ++i)
        rack->add_ftdi_pod(usb_personality(), SimPodRack::flat(), "QZ3B00" + std::to_string(i));
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 19);

    // Without the library (at load) every call answers 7 and no pod is listed.
    ftdi_library_set_present(false);
    LibraryDetach();
    LibraryAttach(false);
    SetLibraryFileName((dir.path() / "libbdmpod.so").string());
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 0);
    EXPECT_EQ(FtdiStatus(), kFtdiNotLoaded);
    EXPECT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 0);
}

TEST_F(UsbDriversTest, OsbdmPacketsAndOpens)
{
    SimPodRack::Unit& board = rack->add_osbdm_board(SimPodRack::flat());
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(OsbdmDevices.size(), 1u);
    // One device: an empty wanted name opens it.
    ASSERT_TRUE(OpenOsbdm(""));
    board.osbdm->specials.clear();

    std::vector<uint8_t> packet(56, 0);
    packet[0] = 7;
    packet[1] = 1;
    EXPECT_TRUE(OsbdmSendPacket(packet));
    packet.push_back(0);
    EXPECT_FALSE(OsbdmSendPacket(packet));
    const uint8_t legal[] = {7, 0x33}, illegal[] = {7, 0x02};
    EXPECT_TRUE(OsbdmSendPacket(legal));
    EXPECT_FALSE(OsbdmSendPacket(illegal));
    ASSERT_EQ(board.osbdm->specials.size(), 2u);  // the 56 bytes and 0x33
    EXPECT_EQ(board.osbdm->specials[1].at(0), 0x33);
    CloseOsbdm();

    // A board for another architecture is refused, naming it.
    std::vector<std::string> boxes;
    SetPromptHook([&](std::string_view text, int32_t, int32_t) {
        boxes.emplace_back(text);
        return kAnswerOk;
    });
    board.osbdm->versions[3] = 2;
    EXPECT_FALSE(OpenOsbdm(""));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("wrong debug architecture(S08"), std::string::npos) << boxes[0];
}

}  // namespace
}  // namespace pod_test

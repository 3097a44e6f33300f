// Port enumeration over the port driver and port access: parallel ports
// from the BIOS table (read once), from the host's list or from the
// registry, PCI cards only where a driver device answers, and the oldest
// platform class that needs no access request.
#include "bdmpod/core/library.h"
#include "bdmpod/core/link.h"
#include "bdmpod/core/port_driver.h"
#include "bdmpod/core/port_registry.h"
#include "bdmpod/core/ports.h"
#include "bdmpod/core/tests/pod_fixture.h"
#include "sim/pod/pod_config.h"

namespace pod_test {
namespace {

using namespace bdmpod;

class PortsTest : public PodTest {
protected:
    void TearDown() override
    {
        OverridePlatformClass(0);
        PodTest::TearDown();
    }
};

TEST_F(PortsTest, ARegistryAddressMakesAUserGivenParallelPort)
{
    WriteVirtualLptAddress(1, 0x3BC);
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_PARALLEL), 1);
    EXPECT_EQ(PortTable[1], 0x3BCu);
    EXPECT_EQ(PortUserFlag[1], 1);
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_PARALLEL, 1), "LPT1 : Parallel Port 1 (Address $03BC)");
    EXPECT_STREQ(get_port_descriptor_short(BDMPOD_KIND_PARALLEL, 1), "$03BC");
    EXPECT_EQ(ReadVirtualLptAddress(2), 0);
}

TEST_F(PortsTest, NoDriverDeviceNoPciCard)
{
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_PCI), 0);
    EXPECT_EQ(OpenPortDriver(1), kDriverDeviceNotOpened);
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_PCI, 1), "PCI1 : BDM Quorel Card 1 (Not Detected)");
    EXPECT_EQ(open_port(BDMPOD_KIND_PCI, 1), 0);
    // The oldest class needs no access request and no driver.
    OverridePlatformClass(2);
    EXPECT_EQ(RequestPortAccess(), kDriverOk);
}

TEST_F(PortsTest, TheBiosTableIsReadOnce)
{
    rack->add_pci_card(parallel_personality(3, 20), SimPodRack::flat(), 1);
    rack->add_parallel_pod(parallel_personality(3, 20), SimPodRack::flat(), 0x378);
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_PCI), 1);
    ASSERT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_PARALLEL), 1);
    EXPECT_EQ(PortTable[1], 0x378u);
    EXPECT_EQ(PortUserFlag[1], 0);
    // A port that appears later is not in the table already read.
    rack->add_parallel_pod(parallel_personality(3, 20), SimPodRack::flat(), 0x278);
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_PARALLEL), 1);
}

TEST_F(PortsTest, ThePciCardsControlByteGoesOutInverted)
{
    SimPodRack::Unit& unit = rack->add_pci_card(parallel_personality(3, 20), SimPodRack::flat(), 1);
    unit.pci->keep_writes = true;
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_PCI, 1), 1);
    WritePodPort(PortRegisters[2], 0x04);
    EXPECT_EQ(PciShadowWord() >> 8, 0x0F);
    ASSERT_FALSE(unit.pci->region4_writes.empty());
    EXPECT_EQ(unit.pci->region4_writes.back() >> 8 & 0xFF, 0x0Fu);
    // Addresses up to 0x40 are no ports.
    size_t writes = unit.pci->region4_writes.size();
    WritePodPort(0x40, 0x55);
    EXPECT_EQ(unit.pci->region4_writes.size(), writes);
    close_port();
}

TEST_F(PortsTest, UsbDevicesTenAndUpShowTheirTwoDigitNumber)
{
    for (int i = 1; i <= 11; ++i) {
        PodPersonality p = usb_personality();
        p.serial = "SIM000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        rack->add_usb_pod(p, FlatMemory{});
    }
    ASSERT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 11);
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_USB_BDM, 10), "USB10 : USB-HB-12 Rev C (SIM00010)");
    ASSERT_EQ(open_port(BDMPOD_KIND_USB_BDM, 10), 1);
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_USB_BDM, 10), "USB10 : USB-HB-12 Rev C (SIM00010)");
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_USB_BDM, 11), "USB11 : USB-HB-12 Rev C (SIM00011)");
}

TEST_F(PortsTest, TheLibraryOffersSimulatedPodsOnEveryLinkItIsAskedFor)
{
    ::setenv("VT_SIMPOD", "pods=1;parallel=2;pci=1;ftdi=2;osbdm=1;chip=hcs12x", 1);
    LibraryDetach();
    LibraryAttach(true);
    SetLibraryFileName((dir.path() / "libbdmpod.so").string());
    ::unsetenv("VT_SIMPOD");
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_PARALLEL), 2);
    EXPECT_STREQ(get_port_descriptor(BDMPOD_KIND_PARALLEL, 2), "LPT2 : Parallel Port 2 (Address $0278)");
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_PCI), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), 4);  // FTDI, USB kit, OSBDM
    for (auto [kind, index] : {std::pair{BDMPOD_KIND_PARALLEL, 2}, std::pair{BDMPOD_KIND_PCI, 1},
                               std::pair{BDMPOD_KIND_USB_BDM, 2}, std::pair{BDMPOD_KIND_USB_BDM, 4}}) {
        SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(index));
        ASSERT_EQ(open_port(kind, static_cast<int16_t>(index)), 1);
        reset_cable();
        ASSERT_EQ(force_background_mode(), 1);
        write_data_word(0x2000, 0x1234 + index);
        EXPECT_EQ(read_data_word(0x2000), 0x1234 + index);
        EXPECT_EQ(check_cable_error(), 0);
        close_port();
    }

    std::string error;
    SimPodRack rack;
    EXPECT_FALSE(configure_sim_pods(rack, "parallel=4", error));
    EXPECT_EQ(error, "simulated pod: bad setting \"parallel=4\"");
}

// The debugger's chip model puts its chip behind the simulated pods (the
// command SIMCHIP): a fresh chip of the model, in background mode, whose
// part identification says so; unless VT_SIMPOD named the chip, as the
// tests do, or the model is unknown.
TEST_F(PortsTest, TheChipModelChosenIsTheChipBehindTheSimulatedPods)
{
    auto part_family = [] {
        reenumerate_all_port_types();
        EXPECT_EQ(open_port(BDMPOD_KIND_USB_BDM, 1), 1);
        reset_cable();
        EXPECT_EQ(force_background_mode(), 1);
        const int family = read_data_byte(0x1A);
        close_port();
        return family;
    };
    for (const char* simpod : {"pods=1", "pods=1;chip=DP256"}) {
        SCOPED_TRACE(simpod);
        ::setenv("VT_SIMPOD", simpod, 1);
        LibraryDetach();
        LibraryAttach(true);
        ::unsetenv("VT_SIMPOD");
        EXPECT_EQ(part_family(), 0x00);
        const bool chosen = std::string(simpod) == "pods=1";
        EXPECT_EQ(execute_command("simchip HCS12X"), chosen ? 2 : 0);
        EXPECT_EQ(execute_command("SIMCHIP HCS12X"), chosen ? 1 : 0);
        EXPECT_EQ(part_family(), chosen ? 0xC4 : 0x00);
        EXPECT_EQ(execute_command("SIMCHIP DB128"), chosen ? 2 : 0);
        EXPECT_EQ(part_family(), chosen ? 0x01 : 0x00);
        EXPECT_EQ(execute_command("SIMCHIP NOSUCHCHIP"), 0);
    }
}

}  // namespace
}  // namespace pod_test

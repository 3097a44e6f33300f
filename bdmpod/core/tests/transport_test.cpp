// Every transport carries the same round trips: the parallel port at
// register level behind the port driver, the PCI card, the programmer pod
// on a serial port, on the network and on the USB kit, the FTDI pod and the
// OSBDM board, each against the simulated chip's memory and registers.
#include "bdmpod/core/tests/pod_fixture.h"

namespace pod_test {
namespace {

// A programmer pod; on the USB kit its model field begins with its type.
PodPersonality programmer_personality(uint8_t major = 6, uint8_t minor = 30)
{
    PodPersonality p;
    p.link = PodLink::Programmer;
    p.major = major;
    p.minor = minor;
    p.model = "0 Programmer Pod";
    return p;
}

struct TransportCase {
    const char* name;
    uint32_t kind;
    int16_t index;
    // Puts the pod on its link in the rack.
    SimPodRack::Unit& (*add)(SimPodRack& rack);
    int rounds;
};

const TransportCase kTransports[] = {
    {"Parallel", BDMPOD_KIND_PARALLEL, 1,
     [](SimPodRack& rack) -> SimPodRack::Unit& {
         return rack.add_parallel_pod(parallel_personality(3, 20), SimPodRack::flat(), 0x378);
     },
     16},
    {"Pci", BDMPOD_KIND_PCI, 1,
     [](SimPodRack& rack) -> SimPodRack::Unit& {
         return rack.add_pci_card(parallel_personality(3, 20), SimPodRack::flat(), 1);
     },
     16},
    {"Serial", BDMPOD_KIND_SERIAL, 1,
     [](SimPodRack& rack) -> SimPodRack::Unit& {
         return rack.add_serial_pod(programmer_personality(), SimPodRack::flat(), 1);
     },
     12},
    {"Ethernet", BDMPOD_KIND_ETHERNET_A, 1,
     [](SimPodRack& rack) -> SimPodRack::Unit& {
         return rack.add_network_pod(programmer_personality(), SimPodRack::flat(), "10.11.12.50");
     },
     12},
    {"EthernetTracePod", BDMPOD_KIND_ETHERNET_B, 1,
     [](SimPodRack& rack) -> SimPodRack::Unit& {
         return rack.add_network_pod(programmer_personality(), SimPodRack::flat(), "10.11.12.51", 2);
     },
     8},
    {"UsbProgrammer", BDMPOD_KIND_USB_PROGRAMMER, 1,
     [](SimPodRack& rack) -> SimPodRack::Unit& {
         return rack.add_usb_programmer_pod(programmer_personality(), SimPodRack::flat());
     },
     12},
    {"Ftdi", BDMPOD_KIND_USB_BDM, 1,
     [](SimPodRack& rack) -> SimPodRack::Unit& {
         PodPersonality p = usb_personality(5, 10);
         return rack.add_ftdi_pod(p, SimPodRack::flat(), "QZ3A0001");
     },
     12},
    {"Osbdm", BDMPOD_KIND_USB_BDM, 1,
     [](SimPodRack& rack) -> SimPodRack::Unit& { return rack.add_osbdm_board(SimPodRack::flat()); }, 12},
};

class TransportRoundTrip : public PodTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(TransportRoundTrip, MemoryAndRegistersAgreeWithTheTarget)
{
    const TransportCase& c = GetParam();
    ::setenv("VT_POD_DISCOVERY", "255.255.255.255", 1);
    SimPodRack::Unit& unit = c.add(*rack);
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_GE(get_enumerated_number_of_ports(c.kind), c.index);
    ASSERT_EQ(open_port(c.kind, c.index), 1) << current_host().text();
    reset_cable();
    ASSERT_EQ(force_background_mode(), 1) << current_host().text();
    ASSERT_EQ(check_cable_error(), 0);
    std::vector<uint8_t> model = memory_of(unit.target.bus());
    round_trip(model, c.rounds, 11, &unit.target.bus(), &unit.target.cpu());
    close_port();
    ::unsetenv("VT_POD_DISCOVERY");
}

INSTANTIATE_TEST_SUITE_P(Links, TransportRoundTrip, ::testing::ValuesIn(kTransports),
                         [](const ::testing::TestParamInfo<TransportCase>& info) { return info.param.name; });

// The serial pod paces its line as a real one at the rate the library set
// (115200 baud, 8N1: 11520 bytes a second): a 4 KB block written and read
// back takes at least the line's time, and the pod keeps it busy (at least
// 90% of the rate) by working while the next frame comes in and by sending
// a read's bytes as it reads them.
class SerialPacing : public PodTest {};

TEST_F(SerialPacing, BlocksMoveAtTheLineRate)
{
    SimPodRack::Unit& unit = rack->add_serial_pod(programmer_personality(), SimPodRack::flat(), 1);
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_SERIAL, 1), 1);
    reset_cable();
    ASSERT_EQ(force_background_mode(), 1) << current_host().text();
    std::vector<uint8_t> image(4096), back(4096);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 11 + 5);
    constexpr double kLineBytesPerSecond = 11520.0;
    for (const bool write : {true, false}) {
        SCOPED_TRACE(write ? "write" : "read");
        const int64_t start = clock.peek();
        if (write)
            put_data_byte_block(0x2000, 4096, image.data());
        else
            get_data_byte_block(0x2000, 4096, back.data());
        ASSERT_EQ(check_cable_error(), 0);
        const double rate = 4096 * 1e6 / static_cast<double>(clock.peek() - start);
        EXPECT_LE(rate, kLineBytesPerSecond);
        EXPECT_GE(rate, 0.9 * kLineBytesPerSecond);
    }
    EXPECT_EQ(back, image);
    for (size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(unit.target.bus().read8(static_cast<uint16_t>(0x2000 + i)), image[i]) << i;
}

// The OSBDM board's connection traced: its revision lines, and no line of
// a trace level left that was never begun.
class OsbdmTrace : public PodTest {};

std::vector<std::string> osbdm_trace_lines;

TEST_F(OsbdmTrace, TheConnectionKeepsTheTraceDepth)
{
    osbdm_trace_lines.clear();
    rack->add_osbdm_board(SimPodRack::flat());
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    special_features(static_cast<int32_t>(0x77007700u), 1,
                     reinterpret_cast<void*>(+[](const char* line) { osbdm_trace_lines.push_back(line); }));
    int32_t frequency = 0;
    ASSERT_EQ(hardware_connect(BDMPOD_KIND_USB_BDM, 1, &frequency), 1) << current_host().text();
    reset_cable();
    special_features(static_cast<int32_t>(0x41000001u), 1, nullptr);
    close_port();
    int revisions = 0;
    for (const std::string& line : osbdm_trace_lines) {
        EXPECT_EQ(line.find("error in keeping routine depth"), std::string::npos) << line;
        if (line.find("Interface Major Rev:") != std::string::npos) {
            ++revisions;
            EXPECT_EQ(line.rfind("UNIT:", 0), 0u) << line;  // at the outer level
        }
    }
    EXPECT_GE(revisions, 2);
}

}  // namespace
}  // namespace pod_test

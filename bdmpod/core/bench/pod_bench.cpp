// Block transfers against the simulated USB pod, and 4 KB reads over every
// other link (parallel at register level, PCI, the programmer pod on a
// serial port, on the network and on the USB kit, FTDI, OSBDM): bytes per
// second of the link's virtual time (the simulated pod's round trips and
// BDM line time) and of host time (Google Benchmark's bytes_per_second).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/library.h"
#include "bdmpod/core/ports.h"
#include "platform/clock.h"
#include "platform/usbkit.h"
#include "sim/pod/pod_rack.h"

namespace {

// The links of BM_LinkBlockRead, by its argument.
enum Link { USB_KIT, PARALLEL, PCI, SERIAL, ETHERNET, USB_PROGRAMMER, FTDI, OSBDM, LINKS };
const char* const kLinkNames[LINKS] = {"usb kit", "parallel", "pci", "serial", "ethernet", "usb programmer",
                                       "ftdi", "osbdm"};

PodPersonality programmer_pod()
{
    PodPersonality p;
    p.link = PodLink::Programmer;
    p.major = 6;
    p.minor = 30;
    p.model = "0 Programmer Pod";
    return p;
}

PodPersonality parallel_pod()
{
    PodPersonality p;
    p.link = PodLink::Parallel;
    p.major = 3;
    p.minor = 20;
    return p;
}

struct Bench {
    explicit Bench(Link link = USB_KIT)
    {
        set_clock(&clock);
        usbkit_use_host_usb(false);
        portio_use_host_ports(false);
        serial_use_host_ports(false);
        ftdi_use_host_usb(false);
        rack = std::make_unique<SimPodRack>();
        udp_set_network(&rack->network());
        bdmpod::LibraryAttach(false);
        bdmpod::SetLibraryFileName("/nonexistent/libbdmpod.so");
        uint32_t kind = BDMPOD_KIND_USB_BDM;
        switch (link) {
        case USB_KIT: rack->add_usb_pod(PodPersonality{}, FlatMemory{}); break;
        case PARALLEL:
            rack->add_parallel_pod(parallel_pod(), SimPodRack::flat());
            kind = BDMPOD_KIND_PARALLEL;
            break;
        case PCI:
            rack->add_pci_card(parallel_pod(), SimPodRack::flat());
            kind = BDMPOD_KIND_PCI;
            break;
        case SERIAL:
            rack->add_serial_pod(programmer_pod(), SimPodRack::flat(), 1);
            kind = BDMPOD_KIND_SERIAL;
            break;
        case ETHERNET:
            rack->add_network_pod(programmer_pod(), SimPodRack::flat(), "10.11.12.50");
            kind = BDMPOD_KIND_ETHERNET_A;
            break;
        case USB_PROGRAMMER:
            rack->add_usb_programmer_pod(programmer_pod(), SimPodRack::flat());
            kind = BDMPOD_KIND_USB_PROGRAMMER;
            break;
        case FTDI: rack->add_ftdi_pod(PodPersonality{}, SimPodRack::flat(), "QZ3B0001"); break;
        default: rack->add_osbdm_board(SimPodRack::flat()); break;
        }
        ok = reenumerate_all_port_types();
        if (link == ETHERNET)
            bdmpod::AddUserEthernetPod("10.11.12.50");  // as the user names it, no discovery
        ok = ok && open_port(kind, 1);
        if (ok) {
            reset_cable();
            ok = force_background_mode();
        }
    }
    ~Bench()
    {
        bdmpod::LibraryDetach();
        udp_set_network(nullptr);
        rack.reset();
        set_clock(nullptr);
    }
    VirtualClock clock{0, 0};
    std::unique_ptr<SimPodRack> rack;
    bool ok = false;
};

void report(benchmark::State& state, int64_t bytes, int64_t virtual_micros)
{
    state.SetBytesProcessed(bytes);
    state.counters["virtual_bytes_per_second"] =
        virtual_micros > 0 ? static_cast<double>(bytes) * 1e6 / static_cast<double>(virtual_micros) : 0.0;
}

void BM_BlockRead(benchmark::State& state)
{
    Bench bench;
    if (!bench.ok) {
        state.SkipWithError("no connection to the simulated pod");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> buffer(static_cast<size_t>(n));
    int64_t start = bench.clock.peek();
    for (auto _ : state) {
        get_data_byte_block(0x1000, n, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    if (check_cable_error())
        state.SkipWithError("the link failed");
    report(state, int64_t{n} * state.iterations(), bench.clock.peek() - start);
}

void BM_BlockWrite(benchmark::State& state)
{
    Bench bench;
    if (!bench.ok) {
        state.SkipWithError("no connection to the simulated pod");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> buffer(static_cast<size_t>(n), 0x5A);
    int64_t start = bench.clock.peek();
    for (auto _ : state)
        put_data_byte_block(0x1000, n, buffer.data());
    if (check_cable_error())
        state.SkipWithError("the link failed");
    report(state, int64_t{n} * state.iterations(), bench.clock.peek() - start);
}

void BM_LinkBlockRead(benchmark::State& state)
{
    auto link = static_cast<Link>(state.range(0));
    state.SetLabel(kLinkNames[link]);
    Bench bench(link);
    if (!bench.ok) {
        state.SkipWithError("no connection to the simulated pod");
        return;
    }
    std::vector<uint8_t> buffer(4096);
    int64_t start = bench.clock.peek();
    for (auto _ : state) {
        get_data_byte_block(0x1000, 4096, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    if (check_cable_error())
        state.SkipWithError("the link failed");
    report(state, 4096 * state.iterations(), bench.clock.peek() - start);
}

void BM_WordRead(benchmark::State& state)
{
    Bench bench;
    if (!bench.ok) {
        state.SkipWithError("no connection to the simulated pod");
        return;
    }
    int64_t start = bench.clock.peek();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_data_word(0x1000));
    report(state, 2 * state.iterations(), bench.clock.peek() - start);
}

}  // namespace

BENCHMARK(BM_BlockRead)->Arg(528)->Arg(4096)->Arg(0xA000);
BENCHMARK(BM_BlockWrite)->Arg(1040)->Arg(4096)->Arg(0xA000);
BENCHMARK(BM_WordRead);
BENCHMARK(BM_LinkBlockRead)->DenseRange(PARALLEL, OSBDM);
BENCHMARK_MAIN();

// Block transfers against the simulated USB pod, and 4 KB reads over every
// other link (parallel at register level, PCI, the programmer pod on a
// serial port, on the network and on the USB kit, FTDI, OSBDM): bytes per
// second of the link's virtual time (the simulated pod's round trips and
// BDM line time) and of host time (Google Benchmark's bytes_per_second).
// The serial line in the same process, written and read, as a ratio to the
// 115200 baud line's 11520 bytes per second. And vpod in another process,
// in host time: a 32 KB image written and read over a pseudo-terminal,
// which vpod paces as that line (its ratio to the line and to the limit the
// framing sets), and written over UDP on 127.0.0.0/8.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bdmpod/core/bdmpod.h"
#include "bdmpod/core/host.h"
#include "bdmpod/core/library.h"
#include "bdmpod/core/ports.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/udp.h"
#include "platform/usbkit.h"
#include "sim/pod/pod_rack.h"

extern char** environ;

namespace {

// The serial line's own limit: 115200 baud, ten bits a byte (8N1).
constexpr double kSerialLineBytesPerSecond = 11520.0;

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
    if (link == SERIAL)
        state.counters["ratio_to_line"] = state.counters["virtual_bytes_per_second"] / kSerialLineBytesPerSecond;
}

// The programmer pod on a simulated serial port, 4 KB blocks written (0)
// and read (1): bytes per second of the link's virtual time and their ratio
// to the line's rate.
void BM_SerialLine(benchmark::State& state)
{
    const bool read = state.range(0) == 1;
    state.SetLabel(read ? "serial read" : "serial write");
    Bench bench(SERIAL);
    if (!bench.ok) {
        state.SkipWithError("no connection to the simulated pod");
        return;
    }
    std::vector<uint8_t> buffer(4096, 0x3C);
    int64_t start = bench.clock.peek();
    for (auto _ : state) {
        if (read)
            get_data_byte_block(0x1000, 4096, buffer.data());
        else
            put_data_byte_block(0x1000, 4096, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    if (check_cable_error())
        state.SkipWithError("the link failed");
    report(state, 4096 * state.iterations(), bench.clock.peek() - start);
    state.counters["ratio_to_line"] = state.counters["virtual_bytes_per_second"] / kSerialLineBytesPerSecond;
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

// vpod serving a flat 64 KB target, its first output line read.
class VpodProcess {
public:
    explicit VpodProcess(std::vector<std::string> args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        args.insert(args.begin(), std::string(VT_BIN_DIR) + "/vpod");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (std::FILE* out = ::fdopen(fds[0], "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, out) != nullptr)
                first_line = line;
            std::fclose(out);
        }
    }
    ~VpodProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VpodProcess(const VpodProcess&) = delete;
    VpodProcess& operator=(const VpodProcess&) = delete;
    std::string first_line;

private:
    pid_t pid_ = -1;
};

// The serial line's bytes, both ways, of a block transfer of `n` bytes in
// the programmer pod's 240-byte block commands, one after the other: each
// command's frame (length, address, the command with its address and
// count, CRC) and its answer (length, the data read, the acknowledge).
double serial_block_line_bytes(uint32_t n, bool read)
{
    double bytes = 0;
    for (uint32_t done = 0; done < n; done += 240) {
        const uint32_t count = n - done < 240 ? n - done : 240;
        const uint32_t command = read ? 6 : 4 + count;
        const uint32_t answer = (read ? count : 0) + 1;
        bytes += (command <= 240 ? 1 : 3) + 1 + command + 1;
        bytes += (answer <= 255 ? 1 : 3) + answer;
    }
    return bytes;
}

// 32 KB over vpod to or from the flat target's memory: 0 written over a
// pseudo-terminal as COM1, 1 written over UDP at an address of
// 127.0.0.0/8, 2 read over the pseudo-terminal. On the terminal, the ratio
// to the line's rate and to what the block commands' framing leaves of it
// (the ratio a host and a pod with no turnaround time would reach).
void BM_VpodImageWrite(benchmark::State& state)
{
    const bool udp = state.range(0) == 1, read = state.range(0) == 2;
    state.SetLabel(udp ? "vpod udp" : read ? "vpod pseudo-terminal read" : "vpod pseudo-terminal");
    const std::string ip = "127.87." + std::to_string(::getpid() / 250 % 250) + "." + std::to_string(1 + ::getpid() % 250);
    VpodProcess vpod(udp ? std::vector<std::string>{"-u", ip, "-m"} : std::vector<std::string>{"-s", "-m"});
    std::string line = vpod.first_line;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    usbkit_use_host_usb(false);
    serial_use_host_ports(true);
    udp_set_network(nullptr);
    ::setenv("VT_POD_DISCOVERY", "off", 1);
    if (!udp && line.rfind("serial ", 0) == 0)
        ::setenv("VT_COM1", line.substr(7).c_str(), 1);
    bdmpod::LibraryAttach(false);
    bdmpod::SetLibraryFileName("/nonexistent/libbdmpod.so");
    bool ok = reenumerate_all_port_types() != 0;
    if (udp)
        bdmpod::AddUserEthernetPod(ip);
    ok = ok && open_port(udp ? BDMPOD_KIND_ETHERNET_A : BDMPOD_KIND_SERIAL, 1);
    if (ok) {
        reset_cable();
        ok = force_background_mode() != 0;
    }
    if (!ok) {
        state.SkipWithError(("no connection to vpod: " + line).c_str());
    } else {
        std::vector<uint8_t> image(0x8000);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 5 + 1);
        double seconds = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            if (read)
                get_data_byte_block(0x4000, 0x8000, image.data());
            else
                put_data_byte_block(0x4000, 0x8000, image.data());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        if (check_cable_error())
            state.SkipWithError("the link failed");
        const double rate = static_cast<double>(state.iterations()) * 0x8000 / (seconds > 0 ? seconds : 1);
        state.SetBytesProcessed(state.iterations() * 0x8000);
        state.counters["host_bytes_per_second"] = rate;
        if (!udp) {
            const double framing = 0x8000 / serial_block_line_bytes(0x8000, read);
            state.counters["ratio_to_line"] = rate / kSerialLineBytesPerSecond;
            state.counters["framing_limit"] = framing;
            state.counters["ratio_to_framing"] = rate / kSerialLineBytesPerSecond / framing;
        }
        close_port();
    }
    bdmpod::LibraryDetach();
    serial_use_host_ports(false);
    ::unsetenv("VT_COM1");
}

}  // namespace

BENCHMARK(BM_VpodImageWrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BlockRead)->Arg(528)->Arg(4096)->Arg(0xA000);
BENCHMARK(BM_BlockWrite)->Arg(1040)->Arg(4096)->Arg(0xA000);
BENCHMARK(BM_WordRead);
BENCHMARK(BM_SerialLine)->Arg(0)->Arg(1);
BENCHMARK(BM_LinkBlockRead)->DenseRange(PARALLEL, OSBDM);
BENCHMARK_MAIN();

// vpod: serves the simulated pod as a programmer pod (or trace pod) to the
// pod library in another process: over a pseudo-terminal, whose name the
// library reaches as a serial port (VT_COMn), and over UDP at port 8738 of
// an IPv4 address of this machine. On start it prints one line per link:
//   serial /dev/pts/N
//   udp 127.0.0.1:8738
// and serves until it is interrupted, terminated or hung up; it then writes the
// target's 64 KB to the dump file (when one was given) and ends with 0.
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/file_check.h"
#include "platform/output_file.h"
#include "platform/udp.h"
#include "sim/pod/bdm_target.h"
#include "sim/pod/pod_core.h"
#include "sim/pod/programmer_pod.h"
#include "sim/sim_loader.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"

namespace {

constexpr uint16_t kPodPort = 8738;

volatile sig_atomic_t stop_requested = 0;

void on_signal(int) { stop_requested = 1; }

// The pseudo-terminal's master side; the server keeps a slave descriptor of
// its own open so that the master never hangs up between the library's
// opens.
struct Terminal {
    int master = -1;
    int slave = -1;
    std::string name;
};

bool open_terminal(Terminal& t, std::string& error)
{
    t.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (t.master < 0 || ::grantpt(t.master) != 0 || ::unlockpt(t.master) != 0) {
        error = "can't open a pseudo-terminal";
        return false;
    }
    const char* name = ::ptsname(t.master);
    if (name == nullptr) {
        error = "can't open a pseudo-terminal";
        return false;
    }
    t.name = name;
    t.slave = ::open(name, O_RDWR | O_NOCTTY);
    if (t.slave < 0) {
        error = "can't open " + t.name;
        return false;
    }
    // Raw until the library sets its own line settings: no echo, no
    // translation of the pod's bytes.
    termios raw{};
    if (::tcgetattr(t.slave, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(t.slave, TCSANOW, &raw);
    }
    ::fcntl(t.master, F_SETFL, ::fcntl(t.master, F_GETFL) | O_NONBLOCK);
    return true;
}

bool write_all(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return false;
    }
    return true;
}

int open_udp(const std::string& ip, std::string& error)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kPodPort);
    if (!udp_valid_ipv4(ip) || ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) {
        error = "bad IP address \"" + ip + "\"";
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = "can't serve at " + ip + ":" + std::to_string(kPodPort) + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

void serve_datagram(int fd, SimProgrammerPod& pod)
{
    uint8_t buffer[2048];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n <= 0)
        return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    std::string sender = std::string(text) + ":" + std::to_string(ntohs(from.sin_port));
    for (const PodDatagram& answer : pod.datagram(sender, std::span<const uint8_t>(buffer, static_cast<size_t>(n))))
        ::sendto(fd, answer.bytes.data(), answer.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
}

// The line rate the library set on the terminal (its slave side), in bits
// per second and bits per byte; 115200 8N1 until it set one.
void line_rate(const Terminal& t, uint32_t& baud, int& bits)
{
    baud = 115200;
    bits = 10;
    termios settings{};
    if (::tcgetattr(t.slave, &settings) != 0)
        return;
    static const std::pair<speed_t, uint32_t> rates[] = {
        {B1200, 1200},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},    {B19200, 19200},
        {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
    for (const auto& [code, rate] : rates)
        if (::cfgetospeed(&settings) == code)
            baud = rate;
    const tcflag_t size = settings.c_cflag & CSIZE;
    const int data = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    bits = 1 + data + ((settings.c_cflag & PARENB) ? 1 : 0) + ((settings.c_cflag & CSTOPB) ? 2 : 1);
}

// The serial link paced as a real line at the rate the library set: the
// host's bytes reach the pod one after the other at that rate, and the
// answer bytes go back to the terminal when the pod has sent them.
class SerialServer {
public:
    SerialServer(Terminal& t, SimProgrammerPod& pod) : t_(t), pod_(pod) {}

    // The bytes waiting on the terminal, stamped with their arrival: bytes
    // that were waiting already when the last bytes had been served came
    // while this program was busy, right behind them; bytes that had to be
    // waited for arrived when the wait ended. So the time this program
    // spends on a frame, or is kept from running, never shows as a silence
    // on the line.
    void receive(int64_t arrived_micros)
    {
        uint32_t baud = 0;
        int bits = 0;
        line_rate(t_, baud, bits);
        to_pod_.set_rate(baud, bits);
        pod_.set_line_rate(baud, bits);
        uint8_t buffer[512];
        ssize_t n = ::read(t_.master, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i)
            for (const SimProgrammerPod::SerialByte& a : pod_.serial_in(buffer[i], to_pod_.send(arrived_micros)))
                out_.push_back(a);
    }
    // Writes the answer bytes that are due: a run of bytes that follow one
    // another on the line (each within a few byte times of the one before,
    // at most kRunBytes) goes out in one write when its last byte is due,
    // so none reaches the host before its time on the line and the host
    // wakes once for a short answer rather than once a byte. The
    // microseconds until the next run is due (-1: none waiting).
    int64_t send(int64_t now_micros)
    {
        const int64_t gap = 4 * to_pod_.byte_nanos() / 1000 + 1;
        size_t run = 0;
        while (run < out_.size() && run < kRunBytes &&
               (run == 0 || out_[run].at_micros - out_[run - 1].at_micros <= gap))
            ++run;
        if (run == 0)
            return -1;
        const int64_t due = out_[run - 1].at_micros;
        if (due > now_micros)
            return due - now_micros;
        std::vector<uint8_t> bytes;
        bytes.reserve(run);
        for (size_t i = 0; i < run; ++i) {
            bytes.push_back(out_.front().value);
            out_.pop_front();
        }
        write_all(t_.master, bytes);
        sent_micros_ = now_micros;
        return out_.empty() ? -1 : 0;
    }
    // When answer bytes were last written.
    int64_t sent_micros() const { return sent_micros_; }

private:
    static constexpr size_t kRunBytes = 64;

    Terminal& t_;
    SimProgrammerPod& pod_;
    SerialLine to_pod_;
    std::deque<SimProgrammerPod::SerialByte> out_;
    int64_t sent_micros_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    set_program_name(args.empty() ? "vpod" : args[0]);
    tool_version = "V1.0";
    tool_build_date = "12 Dec 2026";

    long serial = 0, extended = 0, flat = 0, type = 0, secured = 0;
    std::optional<std::string> udp, dump, image, firmware;
    const OptionEntry table[] = {
        {"d*   write the target's 64 KB to this file on exit", &dump},
        {"f*   pod firmware version M.mm (default 6.30)", &firmware},
        {"i*   program loaded into the chip", &image},
        {"m    64 KB of plain RAM instead of a chip", &flat},
        {"s    serve on a pseudo-terminal", &serial},
        {"t#   pod type: 0 programmer pod, 2 trace pod", &type},
        {"u*   serve over UDP at this IPv4 address", &udp},
        {"x    HCS12X chip", &extended},
        {"z    the chip is secured", &secured},
    };
    parse_options(args, "Simulated pod", nullptr, table);
    if (!args.empty())
        report_fatal("unexpected argument " + args[0]);
    if (!serial && !udp)
        report_fatal("no link to serve: give -s, -u or both");
    if (type != 0 && type != 2)
        report_fatal("pod type must be 0 or 2");

    PodPersonality personality;
    personality.link = PodLink::Programmer;
    personality.major = 6;
    personality.minor = 30;
    personality.model = "Programmer Pod";
    if (firmware) {
        const std::string& f = *firmware;
        bool ok = f.size() == 4 && f[1] == '.' && std::isdigit(static_cast<unsigned char>(f[0])) &&
                  std::isdigit(static_cast<unsigned char>(f[2])) && std::isdigit(static_cast<unsigned char>(f[3]));
        if (!ok)
            report_fatal("bad firmware version \"" + f + "\"");
        personality.major = static_cast<uint8_t>(f[0] - '0');
        personality.minor = static_cast<uint8_t>((f[2] - '0') * 10 + (f[3] - '0'));
    }
    std::unique_ptr<SimBdmTarget> target = flat ? std::make_unique<SimBdmTarget>(FlatMemory{})
                                                : std::make_unique<SimBdmTarget>(extended ? ChipVariant::HCS12X
                                                                                          : ChipVariant::HCS12);
    target->secured = secured != 0;
    // The dump file is checked (and made) before the session, so that a name
    // that cannot be written, or that is the program's own file, is told at
    // once and not after it.
    forget_run_files();
    if (image)
        note_input_file(*image, "program");
    if (dump)
        note_output_file(*dump, "dump file");
    if (std::string clash = find_file_clash(); !clash.empty())
        report_fatal(clash);
    if (image) {
        if (flat)
            report_fatal("a program needs a chip (-m given)");
        if (auto error = load_program_file(target->chip(), *image))
            report_fatal(*error);
        target->reset(true);
    }
    SimPodCore core(*target, personality);
    SimProgrammerPod pod(core, static_cast<int>(type));

    std::string error;
    Terminal terminal;
    if (serial && !open_terminal(terminal, error))
        report_fatal(error);
    int udp_fd = -1;
    if (udp && (udp_fd = open_udp(*udp, error)) < 0)
        report_fatal(error);

    struct sigaction action{};
    action.sa_handler = on_signal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    std::FILE* dump_file = nullptr;
    if (dump && (dump_file = create_output_file(*dump)) == nullptr)
        report_fatal("can't create " + *dump);

    if (serial)
        std::printf("serial %s\n", terminal.name.c_str());
    if (udp)
        std::printf("udp %s:%u\n", udp->c_str(), unsigned{kPodPort});
    std::fflush(stdout);

#ifdef __linux__
    // The kernel may end a timed wait 50 us late by default; the answer
    // bytes are due to the microsecond.
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
#endif
    Clock& clock = clock_now();
    SerialServer serial_server(terminal, pod);
    int64_t served_micros = clock.now_micros();  // when the last serial bytes were served
    while (!stop_requested) {
        pollfd fds[2];
        nfds_t n = 0;
        if (terminal.master >= 0)
            fds[n++] = {terminal.master, POLLIN, 0};
        if (udp_fd >= 0)
            fds[n++] = {udp_fd, POLLIN, 0};
        // Answer bytes that are due go out first; a wait ends when the next
        // one is.
        const int64_t next = serial ? serial_server.send(clock.now_micros()) : -1;
        if (serial_server.sent_micros() > served_micros)
            served_micros = serial_server.sent_micros();
        if (next == 0)
            continue;  // the next run is due already
        // Bytes already waiting arrived while the last ones were served (the
        // host's next frame not before it had the last answer).
        int ready = ::poll(fds, n, 0);
        bool waited = ready == 0;
        if (waited) {
            // One wait to the microsecond: to the next answer bytes, or
            // until bytes come in.
            const int64_t wait = next >= 0 ? next : 200'000;
            const timespec limit{static_cast<time_t>(wait / 1'000'000), static_cast<long>(wait % 1'000'000) * 1000};
            ready = ::ppoll(fds, n, &limit, nullptr);
        }
        if (ready <= 0)
            continue;
        int64_t now = clock.now_micros();
        for (nfds_t i = 0; i < n; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            if (fds[i].fd == udp_fd) {
                serve_datagram(udp_fd, pod);
            } else {
                serial_server.receive(waited ? now : served_micros);
                served_micros = waited ? now : served_micros;
            }
        }
    }

    if (udp_fd >= 0)
        ::close(udp_fd);
    if (terminal.master >= 0) {
        ::close(terminal.slave);
        ::close(terminal.master);
    }
    if (dump_file) {
        std::vector<uint8_t> memory(0x10000);
        for (uint32_t a = 0; a < 0x10000; ++a)
            memory[a] = target->bus().read8(static_cast<uint16_t>(a));
        std::fwrite(memory.data(), 1, memory.size(), dump_file);
        if (!commit_output_file(dump_file))
            report_fatal("can't write file " + *dump);
    }
    return 0;
}

/*
 * Opens numbered serial ports, either from registered sources or from the host's terminal devices.
 * Lookups ask the sources first, in the order they were added, and turn to the host only when none
 * offers the number and host ports are enabled. A host port is a non-blocking descriptor, so its
 * transfers alternate between trying the call and polling with a bound. Time spent in reads that
 * reach the descriptor, in writes and in drains is measured on the host's steady clock and passed
 * to the clock in use.
 */
#include "platform/serial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/environ.h"

namespace {

struct Registry {
    std::vector<SerialDeviceSource*> sources;
    bool use_host = true;
};

Registry& registry()
{
    // Allocated once and never freed, so it stays usable while static objects are being destroyed.
    static Registry* r = new Registry;
    return *r;
}

int64_t host_micros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Tells the clock in use about host time spent blocked since `start`.
void spent_since(int64_t start) { clock_now().elapse(host_micros() - start); }

// Returns 0 for a rate outside the table, which configure refuses before it changes the port.
speed_t speed_of(uint32_t baud)
{
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
    }
}

// Owns the descriptor from construction and closes it on destruction.
class HostSerial : public SerialDevice {
public:
    explicit HostSerial(int fd) : fd_(fd) {}
    ~HostSerial() override { ::close(fd_); }

    bool configure(const SerialSettings& s) override
    {
        speed_t speed = speed_of(s.baud);
        termios t{};
        if (speed == 0 || ::tcgetattr(fd_, &t) != 0)
            return false;
        ::cfmakeraw(&t);
        // CLOCAL ignores the modem status lines and CREAD enables the receiver.
        t.c_cflag |= CLOCAL | CREAD;
        // These fields are cleared first because the settings below are only ORed in.
        t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
        t.c_cflag |= s.data_bits == 5 ? CS5 : s.data_bits == 6 ? CS6 : s.data_bits == 7 ? CS7 : CS8;
        if (s.stop_bits == 2)
            t.c_cflag |= CSTOPB;
        switch (s.parity) {
        case 'E': t.c_cflag |= PARENB; break;
        case 'O': t.c_cflag |= PARENB | PARODD; break;
        // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
        case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case 'S': t.c_cflag |= PARENB | CMSPAR; break;
        default: break;
        }
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
        // With both at zero a read returns at once even when no byte has come, so read() does its
        // waiting in poll.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        return ::tcsetattr(fd_, TCSANOW, &t) == 0;
    }

    bool write(std::span<const uint8_t> bytes) override
    {
        size_t done = 0;
        int64_t start = host_micros();
        while (done < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            // The second allowed here is per stall, not for the whole write: each time bytes are
            // accepted the loop starts over, and only a poll that times out or fails ends it
            // early.
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0)
                break;
        }
        spent_since(start);
        return done == bytes.size();
    }

    // Bytes are taken from the descriptor as many as have come (up to the
    // buffer), so an answer costs one system call, not one a byte.
    std::optional<uint8_t> read(int64_t timeout_micros) override
    {
        // Bytes read ahead are served without a system call and without reporting any time to the
        // clock.
        if (next_ < filled_)
            return buffer_[next_++];
        int64_t start = host_micros();
        // A negative timeout counts as zero; the descriptor is still tried once before the
        // deadline is checked.
        int64_t end = start + std::max<int64_t>(timeout_micros, 0);
        std::optional<uint8_t> byte;
        for (;;) {
            // Reached only when the read-ahead is used up, so overwriting the buffer loses
            // nothing.
            ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n > 0) {
                filled_ = static_cast<size_t>(n);
                next_ = 1;
                byte = buffer_[0];
                break;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            int64_t left = end - host_micros();
            if (left <= 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            // Rounds up to whole milliseconds, since rounding down would spin with a zero wait: 1
            // microsecond left gives 1 ms, 2500 give 3. Longer waits are cut into slices of 1000
            // ms, and the loop works out the rest again.
            int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>((left + 999) / 1000, 1000)));
            if (r < 0 && errno != EINTR)
                break;
            // A hangup or error ends the wait only when no input is pending, so bytes that came
            // before it are still delivered.
            if (r > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN))
                break;
        }
        spent_since(start);
        return byte;
    }

    size_t waiting() override
    {
        int n = 0;
        // Counts the read-ahead as well as the bytes still queued in the kernel.
        return filled_ - next_ + (::ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0);
    }

    void flush_input() override
    {
        // The read-ahead must go too, or the next read would return bytes from before the flush.
        next_ = filled_ = 0;
        ::tcflush(fd_, TCIFLUSH);
    }
    void flush_output() override { ::tcflush(fd_, TCOFLUSH); }

    bool drain(int64_t timeout_micros) override
    {
        int64_t start = host_micros();
        bool empty = false;
        for (;;) {
            int n = 0;
            if (::ioctl(fd_, TIOCOUTQ, &n) != 0) {
                // Without a queue count this falls back to tcdrain, which blocks until the output
                // is sent and ignores the timeout.
                empty = ::tcdrain(fd_) == 0;
                break;
            }
            if (n == 0) {
                empty = true;
                break;
            }
            // Checked after the queue, so a timeout of zero still reports success when the output
            // is already empty.
            if (host_micros() - start >= timeout_micros)
                break;
            ::usleep(200);
        }
        spent_since(start);
        return empty;
    }

    bool set_rts(bool on) override { return modem_line(TIOCM_RTS, on); }
    bool set_dtr(bool on) override { return modem_line(TIOCM_DTR, on); }

private:
    // TIOCMBIS and TIOCMBIC change just the bit passed, leaving the other modem line as it was.
    bool modem_line(int line, bool on) { return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0; }

    int fd_;
    uint8_t buffer_[256];
    size_t next_ = 0, filled_ = 0;  // the bytes read ahead: buffer_[next_, filled_)
};

}  // namespace

// Keeps the bare pointer without taking ownership, so the source must outlive its registration.
// Null is ignored.
void serial_add_source(SerialDeviceSource* source)
{
    if (source)
        registry().sources.push_back(source);
}

void serial_remove_source(SerialDeviceSource* source)
{
    auto& list = registry().sources;
    // Drops every entry for the source, even if it was added twice.
    list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

std::string serial_port_path(int com)
{
    std::string name = "VT_COM" + std::to_string(com);
    if (auto path = get_environment(name.c_str()); path && !path->empty())
        return *path;
    // Port numbers start at 1 and device names at 0, so port 1 is /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(com - 1);
}

bool serial_port_present(int com)
{
    if (com < 1)
        return false;
    for (SerialDeviceSource* s : registry().sources)
        if (s->offers(com))
            return true;
    if (!registry().use_host)
        return false;
    struct stat st{};
    // Looks at the file type without opening it, so serial_open can still fail on a port reported
    // as present.
    return ::stat(serial_port_path(com).c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::shared_ptr<SerialDevice> serial_open(int com, std::string& error)
{
    error.clear();
    if (com < 1) {
        error = "no such port";
        return nullptr;
    }
    for (SerialDeviceSource* s : registry().sources)
        if (s->offers(com)) {
            // The first source that offers the port settles the matter: if its open fails, neither
            // later sources nor the host are tried.
            auto device = s->open(com);
            if (!device)
                error = "port in use";
            return device;
        }
    if (!registry().use_host) {
        error = "no such port";
        return nullptr;
    }
    std::string path = serial_port_path(com);
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        error = path + ": not a terminal";
        return nullptr;
    }
    return std::make_shared<HostSerial>(fd);
}

// Affects later lookups only; devices already open keep working.
void serial_use_host_ports(bool use) { registry().use_host = use; }

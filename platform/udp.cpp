/*
 * Sends and receives IPv4 datagrams, through the host's sockets or through a network object put in
 * their place. Opening a socket and asking for a source address both look at one shared pointer at
 * call time, so installing a network leaves sockets already made as they are. A host socket gets
 * its descriptor in bind, and a descriptor of -1 makes sending and receiving fail at once. Nothing
 * here takes a lock.
 */
#include "platform/udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/clock.h"

namespace {

UdpNetwork*& installed()
{
    static UdpNetwork* network = nullptr;
    return network;
}

int64_t host_micros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads errno, so it has to run before any later call can change it.
std::string error_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

class HostSocket : public UdpSocket {
public:
    ~HostSocket() override { close(); }

    bool bind(const std::string& ip, uint16_t first_port, uint16_t last_port, std::string& error) override
    {
        // An earlier binding goes first, so a failed bind leaves the socket unbound even when it
        // was bound before.
        close();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        if (ip.empty()) {
            a.sin_addr.s_addr = htonl(INADDR_ANY);
        } else if (!udp_valid_ipv4(ip) || ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) {
            error = "invalid address " + ip;
            return false;
        }
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            error = error_text("socket");
            return false;
        }
        // The counter is wider than a port: with a last port of 65535, a 16-bit one would wrap to
        // 0 and the loop would not end.
        for (uint32_t port = first_port; port <= last_port; ++port) {
            a.sin_port = htons(static_cast<uint16_t>(port));
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                ip_ = ip.empty() ? "0.0.0.0" : ip;
                port_ = static_cast<uint16_t>(port);
                return true;
            }
            // A port that is taken or not permitted moves the search on to the next one; other
            // errors end it.
            if (errno != EADDRINUSE && errno != EACCES)
                break;
        }
        // The message is built before close, which may overwrite errno.
        error = error_text("bind");
        close();
        return false;
    }

    void close() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        port_ = 0;
    }

    bool bound() const override { return fd_ >= 0; }
    std::string local_ip() const override { return ip_; }
    uint16_t local_port() const override { return port_; }

    bool send_to(const std::string& ip, uint16_t port, std::span<const uint8_t> bytes, bool broadcast,
                 std::string& error) override
    {
        if (fd_ < 0) {
            error = "socket not bound";
            return false;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        if (!udp_valid_ipv4(ip) || ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) {
            error = "invalid address " + ip;
            return false;
        }
        int on = broadcast ? 1 : 0;
        // The option is on for this one datagram, so a later plain send to a broadcast address is
        // still refused by the system.
        if (broadcast)
            ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (broadcast) {
            on = 0;
            ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        }
        if (n != static_cast<ssize_t>(bytes.size())) {
            error = error_text("sendto");
            return false;
        }
        return true;
    }

    std::optional<Datagram> receive(int32_t timeout_ms, size_t max_size) override
    {
        if (fd_ < 0)
            return std::nullopt;
        int64_t start = host_micros();
        // A negative timeout counts as 0, which still polls once. Widening before the
        // multiplication keeps long timeouts from overflowing.
        int64_t end = start + int64_t{timeout_ms < 0 ? 0 : timeout_ms} * 1000;
        std::optional<Datagram> got;
        for (;;) {
            int64_t left = end - host_micros();
            pollfd p{fd_, POLLIN, 0};
            // Rounded up to whole milliseconds: 1500 microseconds left wait 2 ms. Rounding down
            // would turn the last fraction into 0 and spin until the end.
            int r = ::poll(&p, 1, left > 0 ? static_cast<int>((left + 999) / 1000) : 0);
            if (r > 0) {
                // Larger than any UDP payload, so the datagram arrives whole and is cut to the
                // caller's size afterwards.
                std::vector<uint8_t> buffer(65536);
                sockaddr_in from{};
                socklen_t size = sizeof from;
                ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
                if (n >= 0) {
                    char text[INET_ADDRSTRLEN] = {};
                    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                    buffer.resize(std::min(static_cast<size_t>(n), max_size));
                    got = Datagram{text, ntohs(from.sin_port), std::move(buffer)};
                    break;
                }
                // An error report of an earlier send: not a datagram.
                if (errno != ECONNREFUSED && errno != EINTR && errno != EAGAIN)
                    break;
                continue;
            }
            // The time left was taken before the poll, so a wait that runs out is followed by one
            // last poll of 0 before giving up. An interrupted poll goes on with the time that
            // remains.
            if ((r < 0 && errno != EINTR) || left <= 0)
                break;
        }
        // The loop's exits all lead here, so the clock also hears of waits that brought nothing.
        clock_now().elapse(host_micros() - start);
        return got;
    }

private:
    int fd_ = -1;
    std::string ip_ = "0.0.0.0";
    uint16_t port_ = 0;
};

}  // namespace

std::unique_ptr<UdpSocket> udp_open_socket(std::string& error)
{
    error.clear();
    if (installed())
        return installed()->open_socket();
    // No descriptor is made yet, so system errors first show in bind.
    return std::make_unique<HostSocket>();
}

std::string udp_source_address(const std::string& destination)
{
    if (installed())
        return installed()->source_address(destination);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9);
    if (!udp_valid_ipv4(destination) || ::inet_pton(AF_INET, destination.c_str(), &a.sin_addr) != 1 ||
        a.sin_addr.s_addr == htonl(INADDR_BROADCAST) || a.sin_addr.s_addr == htonl(INADDR_ANY))
        return "";
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    // A datagram socket's connect only picks the route.
    std::string source;
    sockaddr_in local{};
    socklen_t size = sizeof local;
    // The system picks the local address during connect, so getsockname has to come after it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr && local.sin_addr.s_addr != 0)
            source = text;
    }
    ::close(fd);
    return source;
}

void udp_set_network(UdpNetwork* network) { installed() = network; }

UdpNetwork* udp_network() { return installed(); }

bool udp_valid_ipv4(const std::string& text)
{
    int parts = 0;
    size_t i = 0;
    // The test includes the end of the text so that a trailing dot fails: "1.2.3." leaves i at 6,
    // its size, and yields an empty fourth part.
    while (i <= text.size()) {
        size_t end = text.find('.', i);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(i, end - i);
        // The length and digit tests run before stoi, which therefore sees one to three digits and
        // cannot throw. Leading zeros pass.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        i = end + 1;
        if (end == text.size())
            break;
    }
    return parts == 4;
}

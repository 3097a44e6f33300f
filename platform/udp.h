// Stand-in for the UDP client component the pod library talks to network
// pods with: one socket bound to a local address (any card when empty) and
// a port from a range, datagrams sent to an IPv4 address and port (with
// broadcasting for a single send), and receives that wait at most a time.
// The host's sockets are used unless a simulated network is installed
// (tests), which then serves every socket made.
//
// A receive on a host socket blocks in host time and then tells the clock
// in use how long it took (platform/clock.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct Datagram {
    std::string ip;  // dotted IPv4 text of the sender
    uint16_t port = 0;
    std::vector<uint8_t> bytes;
};

class UdpSocket {
public:
    virtual ~UdpSocket() = default;
    // Binds to `ip` (empty: any local address) and the first free port from
    // `first_port` to `last_port`; false with a message when it cannot.
    virtual bool bind(const std::string& ip, uint16_t first_port, uint16_t last_port, std::string& error) = 0;
    virtual void close() = 0;
    virtual bool bound() const = 0;
    virtual std::string local_ip() const = 0;
    virtual uint16_t local_port() const = 0;
    // False with a message when the datagram could not be sent.
    virtual bool send_to(const std::string& ip, uint16_t port, std::span<const uint8_t> bytes, bool broadcast,
                         std::string& error) = 0;
    // The next datagram of at most `max_size` bytes (longer ones are cut),
    // waiting at most `timeout_ms` for it.
    virtual std::optional<Datagram> receive(int32_t timeout_ms, size_t max_size) = 0;
};

class UdpNetwork {
public:
    virtual ~UdpNetwork() = default;
    virtual std::unique_ptr<UdpSocket> open_socket() = 0;
    // The local address datagrams to `destination` leave from; "" for none
    // in particular.
    virtual std::string source_address(const std::string& destination)
    {
        (void)destination;
        return "";
    }
};

// A new socket: on the installed network, else a host socket; nullptr with
// a message when none can be made.
std::unique_ptr<UdpSocket> udp_open_socket(std::string& error);
// The local address (dotted IPv4) the host's routes send datagrams to
// `destination` from: the interface a socket that talks only to it needs.
// "" for a broadcast or an address no route reaches. Sends nothing.
std::string udp_source_address(const std::string& destination);
// Installs a simulated network (not owned); nullptr goes back to the host's.
void udp_set_network(UdpNetwork* network);
UdpNetwork* udp_network();
// The text is a dotted IPv4 address (four decimal numbers 0-255).
bool udp_valid_ipv4(const std::string& text);

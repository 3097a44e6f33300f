// Programmer and trace pods on a simulated network, in the same process:
// every UDP socket the pod library makes while the network is installed
// (platform/udp.h) sends its datagrams here; a datagram to a pod's address
// at port 8738, or to 255.255.255.255 (all pods, and the sender itself),
// reaches the pod, and the pod's answers come back to the socket after the
// time the pod took. Nothing leaves the process. Sockets may outlive the
// network: they then send nowhere and receive nothing.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/udp.h"
#include "sim/pod/programmer_pod.h"

class SimNetwork : public UdpNetwork {
public:
    SimNetwork();
    ~SimNetwork() override;
    SimNetwork(const SimNetwork&) = delete;
    SimNetwork& operator=(const SimNetwork&) = delete;

    std::unique_ptr<UdpSocket> open_socket() override;

    // Puts a pod on the network at `ip` (not owned).
    void attach(const std::string& ip, SimProgrammerPod* pod);
    void detach(SimProgrammerPod* pod);
    // A datagram from anywhere to every bound socket.
    void inject(const std::string& from_ip, uint16_t from_port, std::vector<uint8_t> bytes, int64_t delay_micros = 0);

    // The address the host's sockets send from when bound to any address,
    // and the network cards they can bind to.
    std::string& host_ip();
    std::vector<std::string>& cards();
    // "ip:port" of every datagram the host sent.
    const std::vector<std::string>& sent_to() const;
    int64_t latency_micros = 150;

    struct State;

private:
    std::shared_ptr<State> state_;
};

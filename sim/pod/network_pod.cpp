/*
 * Simulates a UDP network in memory, with programmer pods as the far ends. Sockets and the network
 * share one State: a socket registers its Endpoint there, send_to hands the bytes to State::send,
 * and the pod's answers go into the sender's inbox stamped with an arrival time. receive then
 * sleeps until the earliest one is due. Because sockets hold State by shared pointer, they may
 * outlive the SimNetwork, whose destructor only marks the state as dead.
 */
#include "sim/pod/network_pod.h"

#include <algorithm>

#include "platform/clock.h"

namespace {
constexpr uint16_t kPodPort = 8738;

// A datagram that is already in the inbox but can't be received before ready_at.
struct Queued {
    Datagram datagram;
    int64_t ready_at;
};

struct Endpoint {
    std::string ip;
    uint16_t port = 0;
    bool bound = false;
    std::deque<Queued> inbox;
};
}  // namespace

struct SimNetwork::State {
    bool alive = true;
    std::string host_ip = "10.11.12.1";
    std::vector<std::string> cards = {"10.11.12.1"};
    std::map<std::string, SimProgrammerPod*> pods;
    // Plain pointers into the sockets, valid because a socket adds itself when made and removes
    // itself when destroyed.
    std::vector<Endpoint*> endpoints;
    std::vector<std::string> sent_to;
    int64_t* latency = nullptr;

    // Pods are asked for their answers right away, and only the delivery is put off. With a hop of
    // 150 and an answer delay of 500, the answer is due 800 microseconds after the send: there,
    // the pod's work, and back.
    void send(Endpoint& from, const std::string& ip, uint16_t port, std::span<const uint8_t> bytes)
    {
        // Recorded before the address is looked up, so sends that reach no pod are listed as well.
        sent_to.push_back(ip + ":" + std::to_string(port));
        int64_t now = clock_now().now_micros();
        int64_t hop = latency ? *latency : 150;
        // A socket bound to no particular card still needs a real sender address for the pod to
        // see, so the host's own is used.
        std::string source = from.ip == "0.0.0.0" ? host_ip : from.ip;
        auto deliver = [&](const std::string& pod_ip, SimProgrammerPod* pod) {
            for (PodDatagram& answer : pod->datagram(source, bytes))
                from.inbox.push_back({Datagram{pod_ip, kPodPort, std::move(answer.bytes)},
                                      now + 2 * hop + answer.delay_micros});
        };
        if (ip == "255.255.255.255") {
            // A broadcast comes back to its sender too.
            from.inbox.push_back({Datagram{source, from.port, std::vector<uint8_t>(bytes.begin(), bytes.end())}, now + hop});
            if (port == kPodPort)
                for (auto& [pod_ip, pod] : pods)
                    deliver(pod_ip, pod);
            return;
        }
        // An unknown address or another port loses the datagram silently, as UDP does.
        auto it = pods.find(ip);
        if (it != pods.end() && port == kPodPort)
            deliver(it->first, it->second);
    }
};

namespace {

class SimSocket : public UdpSocket {
public:
    explicit SimSocket(std::shared_ptr<SimNetwork::State> state) : state_(std::move(state))
    {
        state_->endpoints.push_back(&endpoint_);
    }
    ~SimSocket() override
    {
        auto& list = state_->endpoints;
        list.erase(std::remove(list.begin(), list.end(), &endpoint_), list.end());
    }

    bool bind(const std::string& ip, uint16_t first_port, uint16_t last_port, std::string& error) override
    {
        auto& cards = state_->cards;
        // An empty address stands for all cards; any other must be one of the host's.
        if (!ip.empty() && std::find(cards.begin(), cards.end(), ip) == cards.end()) {
            error = "Cannot assign requested address";
            return false;
        }
        // The counter is wider than a port: with last_port 65535 a 16-bit one would wrap to 0 and
        // the loop would not end.
        for (uint32_t port = first_port; port <= last_port; ++port) {
            // Ports clash whatever address they are bound to. The socket's own binding is left
            // out, so binding it again may keep the same port.
            bool taken = std::any_of(state_->endpoints.begin(), state_->endpoints.end(), [&](const Endpoint* e) {
                return e != &endpoint_ && e->bound && e->port == port;
            });
            if (!taken) {
                endpoint_.ip = ip.empty() ? "0.0.0.0" : ip;
                endpoint_.port = static_cast<uint16_t>(port);
                endpoint_.bound = true;
                return true;
            }
        }
        error = "Address already in use";
        return false;
    }
    void close() override
    {
        // Waiting datagrams are lost, but the address and port stay readable until the next bind.
        endpoint_.bound = false;
        endpoint_.inbox.clear();
    }
    bool bound() const override { return endpoint_.bound; }
    std::string local_ip() const override { return endpoint_.ip; }
    uint16_t local_port() const override { return endpoint_.port; }
    bool send_to(const std::string& ip, uint16_t port, std::span<const uint8_t> bytes, bool broadcast,
                 std::string& error) override
    {
        if (!endpoint_.bound) {
            error = "not bound";
            return false;
        }
        if (ip == "255.255.255.255" && !broadcast) {
            error = "Permission denied";
            return false;
        }
        // Once the network is gone the datagram vanishes, yet the call still succeeds: a UDP
        // sender isn't told about lost packets.
        if (state_->alive)
            state_->send(endpoint_, ip, port, bytes);
        return true;
    }
    std::optional<Datagram> receive(int32_t timeout_ms, size_t max_size) override
    {
        Clock& clock = clock_now();
        int64_t now = clock.now_micros();
        int64_t limit = int64_t{timeout_ms < 0 ? 0 : timeout_ms} * 1000;
        auto& inbox = endpoint_.inbox;
        // Answers with different delays can be queued out of order, so the inbox is searched for
        // the earliest; among equal times the one queued first wins.
        auto first = std::min_element(inbox.begin(), inbox.end(),
                                      [](const Queued& a, const Queued& b) { return a.ready_at < b.ready_at; });
        if (!endpoint_.bound || first == inbox.end() || first->ready_at > now + limit) {
            // The full timeout passes on the clock even when the socket is unbound, so a polling
            // caller still sees time advance.
            clock.sleep_micros(limit);
            return std::nullopt;
        }
        clock.sleep_micros(first->ready_at - now);
        Datagram d = std::move(first->datagram);
        inbox.erase(first);
        // The part that doesn't fit is discarded, not kept for the next call.
        if (d.bytes.size() > max_size)
            d.bytes.resize(max_size);
        return d;
    }

private:
    std::shared_ptr<SimNetwork::State> state_;
    Endpoint endpoint_;
};

}  // namespace

// State keeps a pointer to the latency and not a copy, so a change to latency_micros applies from
// the next send.
SimNetwork::SimNetwork() : state_(std::make_shared<State>()) { state_->latency = &latency_micros; }

SimNetwork::~SimNetwork()
{
    // Sockets may still hold the state, so everything in it that refers to pods or to this object
    // is cleared. The global network is reset only if it is still this one.
    state_->alive = false;
    state_->pods.clear();
    state_->latency = nullptr;
    if (udp_network() == this)
        udp_set_network(nullptr);
}

std::unique_ptr<UdpSocket> SimNetwork::open_socket() { return std::make_unique<SimSocket>(state_); }

void SimNetwork::attach(const std::string& ip, SimProgrammerPod* pod) { state_->pods[ip] = pod; }

void SimNetwork::detach(SimProgrammerPod* pod)
{
    auto& pods = state_->pods;
    // A pod may be attached under several addresses, so the whole map is walked; erase returns the
    // next valid iterator.
    for (auto it = pods.begin(); it != pods.end();)
        it = it->second == pod ? pods.erase(it) : std::next(it);
}

void SimNetwork::inject(const std::string& from_ip, uint16_t from_port, std::vector<uint8_t> bytes, int64_t delay)
{
    int64_t now = clock_now().now_micros();
    // Each bound socket gets its own copy, whatever its address or port, and only the given delay
    // applies, without the network latency.
    for (Endpoint* e : state_->endpoints)
        if (e->bound)
            e->inbox.push_back({Datagram{from_ip, from_port, bytes}, now + delay});
}

std::string& SimNetwork::host_ip() { return state_->host_ip; }
std::vector<std::string>& SimNetwork::cards() { return state_->cards; }
const std::vector<std::string>& SimNetwork::sent_to() const { return state_->sent_to; }

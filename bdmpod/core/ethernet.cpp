/*
 * Talks to the pods over a single UDP socket, sending one numbered packet at a time and waiting
 * for its answer. EthernetExchange sends through EthernetSend, waits for the data packet with the
 * same block number and then moves to the next number. Discovery runs in two steps, StartDiscovery
 * sending the request and CollectDiscovery gathering the answers into DiscoveryTable. Everything
 * shares the socket, block number and destination kept here, so exchanges must not overlap.
 * Discovery overwrites the destination, which has to be set again before the next command.
 */
#include "bdmpod/core/ethernet.h"

#include <algorithm>
#include <memory>
#include <random>

#include "bdmpod/core/connection_settings.h"
#include "bdmpod/core/port_registry.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/core/trace.h"
#include "platform/environ.h"
#include "platform/udp.h"

namespace bdmpod {

std::vector<DiscoveryRecord> DiscoveryTable;

namespace {

// A command and a data answer carry the same kind number; only the direction tells them apart.
// That is why CollectDiscovery has to recognise its own request when it comes back.
constexpr uint16_t kKindCommand = 3;
constexpr uint16_t kKindTakeOver = 7;
constexpr uint16_t kKindData = 3;
constexpr uint16_t kKindAck = 4;
constexpr uint16_t kKindRefused = 6;
constexpr int32_t kDiscoveryWaitMs = 200;
constexpr size_t kDiscoveryAnswerMax = 255;
constexpr size_t kDiscoveryAnswersKept = 100;

// Null until network_for first needs it, and again after EthernetAttach or EthernetDetach.
std::unique_ptr<UdpSocket> socket;
std::string socket_error;
std::string destination_ip;
// The pods listen at 8738; a pod the user named is reached there before
// any discovery has run.
int32_t destination_port = kPodUdpPort;
// Stays within 1 to 65534; each place that sets it replaces 0 and 65535 by 1.
uint16_t block = 1;
// Cleared by each send and set only when EthernetExchange has taken a data packet.
bool data_arrived = false;
std::string own_ip = "0.0.0.0";
std::string bound_ip;
// Once set, no further discovery runs until EthernetAttach clears it.
bool discovery_off = false;
bool discovery_sent = false;  // this enumeration's request is out
int32_t discovery_count = 0;

void log(const std::string& line)
{
    if (TraceOn())
        TraceLine(line);
}

// High byte first. The caller must have checked that at + 1 lies inside the packet.
uint16_t be16(const std::vector<uint8_t>& p, size_t at) { return static_cast<uint16_t>(p[at] << 8 | p[at + 1]); }

void advance_block()
{
    // 65534 + 1 leaves remainder 0, which becomes 1, so the number wraps without using 0 or 65535.
    block = static_cast<uint16_t>((block + 1u) % 65535u);
    if (block == 0)
        block = 1;
}

// Five header bytes, namely kind and block number high byte first and then the address, followed
// by the stream. The current block number is fixed here, so repeats of the same packet carry the
// same number.
std::vector<uint8_t> packet(uint16_t kind, std::span<const uint8_t> stream, uint8_t address)
{
    std::vector<uint8_t> p(5 + stream.size());
    p[0] = static_cast<uint8_t>(kind >> 8);
    p[1] = static_cast<uint8_t>(kind);
    p[2] = static_cast<uint8_t>(block >> 8);
    p[3] = static_cast<uint8_t>(block);
    p[4] = address;
    std::copy(stream.begin(), stream.end(), p.begin() + 5);
    return p;
}

// The base numbers 60 and 120 are excluded, as they are no ports.
bool network_port(uint16_t number) { return (number >= 61 && number <= 99) || (number >= 121 && number <= 159); }

// The address the discovery request goes to; empty when no network pod is
// asked for.
std::string discovery_address()
{
    // The environment variable goes first, even when the settings name no network pod. An empty
    // value counts as not set.
    std::string configured = get_environment("VT_POD_DISCOVERY").value_or("");
    if (!configured.empty())
        return configured == "off" ? "" : configured;
    if (!network_port(SettingsPort))
        return "";
    std::string ip = TrimText(SettingsIp);
    return ip.empty() ? "255.255.255.255" : ip;
}

// Compares text, so the destination must be written just as the socket reports a sender's address.
bool from_pod(const Datagram& d) { return d.ip == destination_ip; }

// The socket is made and bound when a network pod is first wanted, not
// when the library loads: nothing listens unless the user chose one. It
// binds to the network card the settings name, else to the local address
// the pod is reached from (any address for a broadcast).
bool network_for(const std::string& destination)
{
    // A bound socket is kept for every later destination; the card is not chosen again.
    if (socket && socket->bound())
        return true;
    try {
        if (!socket)
            socket = udp_open_socket(socket_error);
    } catch (...) {
        // Dropping the socket lets the next call try to open it afresh.
        socket.reset();
    }
    if (!socket)
        return false;
    std::string card = TrimText(ReadNetworkCardIp());
    if (card.empty())
        card = udp_source_address(TrimText(destination));
    BindNetworkOrAny(card);
    return socket->bound();
}

// The fields of a discovery answer after "Orlen", separated by ",".
std::vector<std::string> fields(const std::string& text)
{
    std::vector<std::string> out;
    // Skips the five letters of "Orlen". The loop runs while at <= size, so a trailing comma
    // yields a last empty field: "Orlen,2,abc," gives "2", "abc" and "".
    size_t at = 5;
    if (at < text.size() && text[at] == ',')
        ++at;
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

int32_t number_or_zero(const std::string& text)
{
    auto n = TextToLong(TrimText(text));
    return n ? *n : 0;
}

std::string duration_or_dashes(const std::string& text)
{
    std::string t = TrimText(text);
    // Digits are checked first because std::stoul throws on text that holds no number.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 10)
        return "--h--m";
    return FormatDuration(static_cast<uint32_t>(std::stoul(t)));
}

// The fields are read strictly by position, so the order of the next() calls is the format. Text
// that does not begin with "Orlen" leaves the record untouched, with type 255 if nothing has
// filled it before.
void parse_answer(const std::string& text, DiscoveryRecord& r)
{
    if (text.compare(0, 5, "Orlen") != 0)
        return;
    std::vector<std::string> f = fields(text);
    size_t i = 0;
    // Past the last field it returns an empty text and sets present to false, so a short answer
    // fills the remaining fields with blanks or zeros.
    auto next = [&](bool& present) {
        present = i < f.size();
        return present ? f[i++] : std::string();
    };
    bool present = false;
    std::string type = next(present);
    if (!present)
        return;
    r.type = number_or_zero(type);
    r.description = next(present).substr(0, 120);
    r.text186 = next(present).substr(0, 120);
    r.number307 = static_cast<uint8_t>(number_or_zero(next(present)));
    r.number308 = static_cast<uint8_t>(number_or_zero(next(present)));
    r.text309 = next(present).substr(0, 60);
    // From here the layout depends on the type: type 0 has only two more fields, the others have
    // eight.
    if (r.type != 0) {
        r.text370 = next(present).substr(0, 60);
        r.text575 = next(present).substr(0, 30);
        r.text492 = next(present).substr(0, 60);
        r.duration553 = duration_or_dashes(next(present));
        r.duration564 = duration_or_dashes(next(present));
        r.text612 = next(present).substr(0, 30);
        std::string t431 = next(present);
        // The default stands in only for a missing field; one that is present but empty stays
        // empty.
        r.text431 = present ? t431.substr(0, 60) : "unknown";
        r.text606 = next(present).substr(0, 5);
    } else {
        r.text370 = next(present).substr(0, 60);
        std::string t575 = next(present);
        r.text575 = present ? t575.substr(0, 30) : "Rev. B";
    }
}

}  // namespace

bool NetworkAvailable() { return socket != nullptr && socket->bound(); }

bool BindNetwork(const std::string& ip)
{
    if (!socket)
        return false;
    log("Attempting network bind to :" + ip);
    // The old binding is given up before the new one is tried, so after a failure the socket is
    // unbound. bound_ip changes only on success.
    socket->close();
    std::string error;
    if (!socket->bind(ip, kLocalPortFirst, kLocalPortLast, error)) {
        log("IP Bind Exception :" + error);
        return false;
    }
    bound_ip = ip;
    log("Network bound to " + socket->local_ip() + " port " + std::to_string(socket->local_port()));
    return true;
}

void BindNetworkOrAny(const std::string& ip)
{
    if (!BindNetwork(ip))
        BindNetwork("");
}

std::string BoundIp() { return bound_ip; }
std::string OwnIp() { return own_ip; }

void SetEthernetDestination(const std::string& ip) { destination_ip = ip.substr(0, 60); }
std::string GetEthernetDestination() { return destination_ip; }
void SetEthernetPort(int32_t port) { destination_port = port; }
int32_t GetEthernetPort() { return destination_port; }

// Returns true only for an acknowledgement. The block number is not advanced here, because
// EthernetExchange still needs it to recognise the data that follows.
bool EthernetSend(std::span<const uint8_t> stream, uint8_t address, int32_t timeout_ms, bool take_over,
                  uint8_t& outcome)
{
    data_arrived = false;
    outcome = ETH_OK;
    if (!network_for(destination_ip)) {
        outcome = ETH_NO_ACK;
        return false;
    }
    std::vector<uint8_t> p = packet(take_over ? kKindTakeOver : kKindCommand, stream, address);
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string error;
        // The range is checked before the port is narrowed to 16 bits. A failed send still waits
        // for an answer and uses up one of the five tries.
        if (destination_port < 1 || destination_port > 65535 ||
            !socket->send_to(destination_ip, static_cast<uint16_t>(destination_port), p, false, error))
            log("Send failed : " + error);
        // Packets from other senders, with other numbers or of other kinds are passed over, and
        // each one restarts the wait. Without traffic, five tries of 250 ms end after about 1250
        // ms with ETH_NO_ACK.
        for (;;) {
            std::optional<Datagram> d = socket->receive(timeout_ms, kPodAnswerCapacity + 6);
            if (!d)
                break;  // this try is over
            if (!from_pod(*d) || d->bytes.size() < 4 || be16(d->bytes, 2) != block)
                continue;
            uint16_t kind = be16(d->bytes, 0);
            if (kind == kKindAck)
                return true;
            if (kind == kKindRefused) {
                outcome = ETH_REFUSED;
                return false;
            }
        }
    }
    outcome = ETH_NO_ACK;
    return false;
}

bool EthernetExchange(std::span<const uint8_t> stream, uint8_t address, int32_t timeout_ms, bool take_over,
                      uint8_t& outcome, std::vector<uint8_t>& answer, size_t capacity)
{
    answer.clear();
    bool answered = false;
    // The acknowledgement has its own fixed wait of 250 ms; the caller's time-out applies only to
    // the data.
    if (EthernetSend(stream, address, 250, take_over, outcome)) {
        int empty_receives = 0;
        // Only silent waits count, not foreign packets. With timeout_ms 1000 the pod has three
        // waits of 1200 ms, about 3.6 seconds, before ETH_NO_DATA.
        while (empty_receives < 3) {
            std::optional<Datagram> d = socket->receive(timeout_ms + 200, capacity + 6);
            if (!d) {
                ++empty_receives;
                continue;
            }
            if (!from_pod(*d) || d->bytes.size() < 4 || be16(d->bytes, 0) != kKindData || be16(d->bytes, 2) != block)
                continue;
            // An answer's payload starts at byte 6, one byte later than the stream in a command. A
            // packet with nothing after that is handed over whole, header included.
            if (d->bytes.size() > 6)
                answer.assign(d->bytes.begin() + 6, d->bytes.end());
            else
                answer = d->bytes;
            if (answer.size() > capacity)
                answer.resize(capacity);
            data_arrived = true;
            answered = true;
            break;
        }
        if (!answered)
            outcome = ETH_NO_DATA;
    }
    // Also done after a failure, so a late answer to this exchange does not match the next one.
    advance_block();
    return answered;
}

bool EthernetDataArrived() { return data_arrived; }

void StartDiscovery()
{
    discovery_sent = false;
    if (discovery_off)
        return;
    std::string address = discovery_address();
    if (address.empty())
        return;
    if (!network_for(address)) {
        // Without a bound socket discovery is given up for good rather than tried at each
        // enumeration.
        discovery_off = true;
        return;
    }
    try {
        DiscoveryTable.assign(kDiscoveryRecords, DiscoveryRecord{});
        discovery_count = 0;
        destination_ip = address;
        destination_port = kPodUdpPort;
        static const uint8_t kRequest[] = {32, 'S', 'e', 'r', 'v', 'e', 'r', 0};
        std::vector<uint8_t> p = packet(kKindCommand, kRequest, 1);
        std::string error;
        if (!socket->send_to(address, kPodUdpPort, p, true, error)) {
            log("Discovery failed : " + error);
            discovery_off = true;
        }
        discovery_sent = !discovery_off;
    } catch (...) {
        discovery_off = true;
    }
}

int32_t CollectDiscovery()
{
    if (discovery_off || !discovery_sent)
        return 0;
    // One request is collected once; a second call returns 0 until StartDiscovery has sent
    // another.
    discovery_sent = false;
    if (!NetworkAvailable()) {
        discovery_off = true;
        return 0;
    }
    try {
        struct Answer {
            std::string ip;
            std::string text;
        };
        std::vector<Answer> answers;
        // Ends at the first 200 ms without a packet, so each arriving packet prolongs the
        // collection.
        while (std::optional<Datagram> d = socket->receive(kDiscoveryWaitMs, kDiscoveryAnswerMax)) {
            if (d->bytes.size() < 4 || d->ip.empty())
                continue;
            uint16_t kind = be16(d->bytes, 0);
            if (kind != kKindData && kind != kKindAck)
                continue;
            std::string text = d->bytes.size() > 6 ? std::string(d->bytes.begin() + 6, d->bytes.end()) : "";
            // The request has five header bytes, then 32, then "Server", which therefore starts at
            // byte 6, just where an answer's text is taken from. At 13 bytes it also passes the
            // length test.
            if (kind == kKindData && d->bytes.size() > 11 && text.compare(0, 6, "Server") == 0) {
                own_ip = d->ip;  // the library's own request, come back
                continue;
            }
            // An acknowledgement counts as an answer without text: the pod gets a record with its
            // address, but the type stays 255 unless data arrives too.
            answers.push_back({d->ip.substr(0, 30), kind == kKindData ? text : ""});
            // Repeated answers from one pod count towards this limit. With the destination
            // emptied, a send needs a new one set first.
            if (answers.size() >= kDiscoveryAnswersKept) {
                destination_ip.clear();
                break;
            }
        }
        discovery_count = 0;
        // First one record for each address, then the parsing, so several answers of one pod share
        // a record and a later text overwrites an earlier one.
        for (const Answer& a : answers) {
            bool known = std::any_of(DiscoveryTable.begin(), DiscoveryTable.begin() + discovery_count,
                                     [&](const DiscoveryRecord& r) { return r.ip == a.ip; });
            if (!known && static_cast<size_t>(discovery_count) < DiscoveryTable.size())
                DiscoveryTable[static_cast<size_t>(discovery_count++)].ip = a.ip;
        }
        for (const Answer& a : answers)
            for (int32_t i = 0; i < discovery_count; ++i)
                if (DiscoveryTable[static_cast<size_t>(i)].ip == a.ip)
                    parse_answer(a.text, DiscoveryTable[static_cast<size_t>(i)]);
        std::stable_sort(DiscoveryTable.begin(), DiscoveryTable.begin() + discovery_count,
                         [](const DiscoveryRecord& a, const DiscoveryRecord& b) {
                             return TrimText(a.ip) < TrimText(b.ip);
                         });
        advance_block();
        return discovery_count;
    } catch (...) {
        // Whatever was counted before the failure is still returned, but discovery stays off
        // afterwards.
        discovery_off = true;
        return discovery_count;
    }
}

int32_t DiscoveryCount() { return discovery_count; }
void SetDiscoveryCount(int32_t count) { discovery_count = count; }
bool DiscoveryOff() { return discovery_off; }

uint16_t EthernetBlockNumber() { return block; }
void SetEthernetBlockNumber(uint16_t value) { block = value == 0 || value == 65535 ? 1 : value; }

void EthernetAttach()
{
    std::random_device random;
    // The random start makes it unlikely that a late answer to an earlier load matches a new
    // packet.
    block = static_cast<uint16_t>(random() % 65535u);
    if (block == 0)
        block = 1;
    socket.reset();
    destination_ip.clear();
    destination_port = kPodUdpPort;
    data_arrived = false;
    own_ip = "0.0.0.0";
    bound_ip.clear();
    discovery_off = false;
    discovery_sent = false;
    discovery_count = 0;
    DiscoveryTable.assign(kDiscoveryRecords, DiscoveryRecord{});
    // No socket yet: it is made when a network pod is first wanted.
    socket_error.clear();
}

void EthernetDetach()
{
    // An error while closing is swallowed so that unloading goes on. The other state stays as it
    // is until EthernetAttach resets it.
    try {
        if (socket)
            socket->close();
    } catch (...) {
    }
    socket.reset();
}

}  // namespace bdmpod

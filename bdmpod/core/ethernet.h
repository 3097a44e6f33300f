// The Ethernet transport of the programmer and trace pods: the library's UDP
// socket bound to a chosen network card, block-numbered command packets
// with their acknowledgement (4), refusal (6, the pod is in use) and data
// (3) answers, the tries and time-outs, and the discovery request that finds
// the pods for the port enumeration.
//
// The discovery runs only when network pods are asked for, and only to the
// address configured: the one the environment variable VT_POD_DISCOVERY
// names ("off" for none); else, when the settings' port is a network pod's,
// the pod address of the settings, or the broadcast 255.255.255.255 when
// they name none. Otherwise the enumeration sends nothing.
//
// The socket is made and bound only when a network pod is wanted (a
// discovery that runs, a send to a pod): on the network card the settings
// name, else on the local address the pod is reached from, else (a
// broadcast) on any address. Until then nothing listens.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bdmpod {

constexpr uint16_t kPodUdpPort = 8738;
constexpr uint16_t kLocalPortFirst = 4370;
constexpr uint16_t kLocalPortLast = 4468;
constexpr size_t kDiscoveryRecords = 101;

// Outcome of a send or an exchange.
enum EthernetOutcome : uint8_t { ETH_OK = 0, ETH_NO_ACK = 1, ETH_REFUSED = 2, ETH_NO_DATA = 3 };

// One discovery answer. Only type, IP and description are read outside
// this transport; the other fields keep the answer's further fields.
struct DiscoveryRecord {
    int32_t type = 255;  // 255 not answered, 0 programmer family, 2 trace family
    std::string ip;      // at most 60 characters
    std::string description;  // at most 120
    std::string text186;      // at most 120
    uint8_t number307 = 0, number308 = 0;
    std::string text309, text370, text431, text492, text575, text606, text612;
    std::string duration553, duration564;
};
extern std::vector<DiscoveryRecord> DiscoveryTable;

// The socket is made and bound (a network pod was wanted).
bool NetworkAvailable();
bool BindNetwork(const std::string& ip);
void BindNetworkOrAny(const std::string& ip);
std::string BoundIp();
std::string OwnIp();

void SetEthernetDestination(const std::string& ip);
std::string GetEthernetDestination();
void SetEthernetPort(int32_t port);
int32_t GetEthernetPort();

// The command packet (kind 7 with `take_over`, else 3) until the pod
// acknowledges or refuses it, five tries of `timeout_ms` each.
bool EthernetSend(std::span<const uint8_t> stream, uint8_t address, int32_t timeout_ms, bool take_over,
                  uint8_t& outcome);
// A send, then the pod's data answer into `answer` (at most `capacity`
// bytes); the block number then advances.
bool EthernetExchange(std::span<const uint8_t> stream, uint8_t address, int32_t timeout_ms, bool take_over,
                      uint8_t& outcome, std::vector<uint8_t>& answer, size_t capacity);
bool EthernetDataArrived();

void StartDiscovery();
int32_t CollectDiscovery();
int32_t DiscoveryCount();
void SetDiscoveryCount(int32_t count);
bool DiscoveryOff();

uint16_t EthernetBlockNumber();
void SetEthernetBlockNumber(uint16_t block);

// The state reset, no socket (library load); the socket closed and freed
// (unload).
void EthernetAttach();
void EthernetDetach();

}  // namespace bdmpod

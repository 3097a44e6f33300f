// The registry lists of the ports: base addresses the user gave for LPT1 to
// LPT5, the IP addresses the user entered for Ethernet pods ("virtualip1"
// up, numbered without gaps) and the network card the Ethernet transport
// binds to. Every access catches its own failures and yields 0 or an empty
// text.
#pragma once

#include <cstdint>
#include <string>

namespace bdmpod {

extern const char* const kParallelPortKey;  // "Software\Orlen Devices\Parallel Port"
extern const char* const kEthernetIpKey;    // "Software\Orlen Devices\Ethernet IP"
extern const char* const kNetworkCardKey;   // "Software\Orlen Devices\NetworkCardIP"

int32_t ReadVirtualLptAddress(int32_t n);
void WriteVirtualLptAddress(int32_t n, int32_t address);
int32_t CountUserIpAddresses();
std::string ReadUserIpAddress(int32_t n);
void AddUserIpAddress(const std::string& ip);
void RemoveUserIpAddress(const std::string& ip);
// The network card's IP ("ip"); empty when none is stored.
std::string ReadNetworkCardIp();
void WriteNetworkCardIp(const std::string& ip);

}  // namespace bdmpod

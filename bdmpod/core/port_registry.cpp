/*
 * Stores the user's port addresses and IP addresses in the registry, one value per entry. The
 * Ethernet list has no stored length: its count is the number of values under the key, so the
 * names must run from virtualip1 without gaps for AddUserIpAddress to find the next free one.
 * RemoveUserIpAddress restores that numbering after a deletion.
 */
#include "bdmpod/core/port_registry.h"

#include <vector>

#include "platform/registry.h"

namespace bdmpod {

const char* const kParallelPortKey = "Software\\Orlen Devices\\Parallel Port";
const char* const kEthernetIpKey = "Software\\Orlen Devices\\Ethernet IP";
const char* const kNetworkCardKey = "Software\\Orlen Devices\\NetworkCardIP";

namespace {

std::string ip_name(int32_t n) { return "virtualip" + std::to_string(n); }

}  // namespace

int32_t ReadVirtualLptAddress(int32_t n)
{
    try {
        // An absent value and a failed read both give 0, so a caller cannot tell them apart.
        return registry_read_integer(kParallelPortKey, "virtuallpt" + std::to_string(n)).value_or(0);
    } catch (...) {
        return 0;
    }
}

void WriteVirtualLptAddress(int32_t n, int32_t address)
{
    try {
        registry_write_integer(kParallelPortKey, "virtuallpt" + std::to_string(n), address);
    } catch (...) {
    }
}

int32_t CountUserIpAddresses()
{
    try {
        return static_cast<int32_t>(registry_value_names(kEthernetIpKey).size());
    } catch (...) {
        return 0;
    }
}

std::string ReadUserIpAddress(int32_t n)
{
    try {
        return registry_read_string(kEthernetIpKey, ip_name(n)).value_or("");
    } catch (...) {
        return "";
    }
}

void AddUserIpAddress(const std::string& ip)
{
    try {
        int32_t count = CountUserIpAddresses();
        // The comparison is by exact text, so the same address written differently is added again.
        for (int32_t i = 1; i <= count; ++i)
            if (ReadUserIpAddress(i) == ip)
                return;
        registry_write_string(kEthernetIpKey, ip_name(count + 1), ip);
    } catch (...) {
    }
}

void RemoveUserIpAddress(const std::string& ip)
{
    try {
        int32_t count = CountUserIpAddresses();
        for (int32_t i = 1; i <= count; ++i)
            if (ReadUserIpAddress(i) == ip) {
                registry_delete_value(kEthernetIpKey, ip_name(i));
                break;
            }
        // Close the gap: the values, in their order, take the names
        // "virtualip1" up (an empty value is dropped).
        std::vector<std::string> names = registry_value_names(kEthernetIpKey);
        std::vector<std::string> values;
        bool in_place = true;
        // Deleting the second of three leaves virtualip1 and virtualip3. At q = 1 the name differs
        // from virtualip2, so in_place turns false and the values are written back as virtualip1
        // and virtualip2.
        for (size_t q = 0; q < names.size(); ++q) {
            std::string value = registry_read_string(kEthernetIpKey, names[q]).value_or("");
            in_place = in_place && names[q] == ip_name(static_cast<int32_t>(q + 1)) && !value.empty();
            if (!value.empty())
                values.push_back(value);
        }
        if (in_place)
            return;
        // The values are already held in memory, so the old names can go first; otherwise a
        // shorter list would leave a stale name such as virtualip3 behind.
        for (const std::string& name : names)
            registry_delete_value(kEthernetIpKey, name);
        for (size_t q = 0; q < values.size(); ++q)
            registry_write_string(kEthernetIpKey, ip_name(static_cast<int32_t>(q + 1)), values[q]);
    } catch (...) {
    }
}

std::string ReadNetworkCardIp()
{
    try {
        return registry_read_string(kNetworkCardKey, "ip").value_or("");
    } catch (...) {
        return "";
    }
}

void WriteNetworkCardIp(const std::string& ip)
{
    try {
        registry_write_string(kNetworkCardKey, "ip", ip);
    } catch (...) {
    }
}

}  // namespace bdmpod

/*
 * Keeps the pod's flash as one byte array and runs the update commands on it. command works
 * through program, erase and crc32, and returns false for what it does not handle so that its
 * caller can answer instead. reset reads the last 8 bytes through word to pick the region, so an
 * image and those bytes must be in place before it runs.
 */
#include "sim/pod/programmer_flash.h"

#include "sim/pod/pod_bytes.h"

bool SimProgrammerFlash::program(uint32_t address, std::span<const uint8_t> data)
{
    // The range tests come first, so kEnd - address cannot wrap. At 0xF010FFFE two bytes fit;
    // three are refused with nothing written.
    if (address < kBase || address >= kEnd || data.size() > kEnd - address)
        return false;
    for (size_t i = 0; i < data.size(); ++i)
        bytes[address - kBase + i] &= data[i];
    return true;
}

bool SimProgrammerFlash::erase(uint8_t sector)
{
    if (sector < 8 || sector > 23)
        return false;
    erased.push_back(sector);
    // Sector 8 gives offset 0 and sector 23 gives 0xF0000, so the last fill ends exactly at the
    // array's end.
    size_t start = (sector - 8u) * 0x10000u;
    std::fill(bytes.begin() + static_cast<long>(start), bytes.begin() + static_cast<long>(start + 0x10000), 0xFF);
    return true;
}

uint32_t SimProgrammerFlash::crc32(uint32_t address, uint32_t length) const
{
    // Starts at 0 and is not inverted at the end, unlike the usual CRC-32. Addresses outside the
    // flash count as 0xFF.
    uint32_t crc = 0;
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t a = address + i;
        uint8_t b = a >= kBase && a < kEnd ? bytes[a - kBase] : 0xFF;
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
}

// Big-endian. The address is not checked: all four bytes must lie in the flash.
uint32_t SimProgrammerFlash::word(uint32_t address) const
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i)
        v = v << 8 | bytes[address + i - kBase];
    return v;
}

void SimProgrammerFlash::reset()
{
    ++resets;
    // Erased flash gives a length of 0xFFFFFFFF, which fails the bound before a CRC is run and
    // selects the primary.
    uint32_t length = word(0xF010FFF8), crc = word(0xF010FFFC);
    if (length == 1 && crc == 1)
        region = "PRIMARY";
    else if (length > 0 && length < 0x80000 && crc32(0xF0090400, length) == crc)
        region = "INTERMEDIATE";
    else
        region = "PRIMARY";
}

bool SimProgrammerFlash::command(uint8_t address, std::span<const uint8_t> c, std::vector<uint8_t>& reply)
{
    reply.clear();
    uint8_t op = c[0];
    if (address == 1) {
        switch (op) {
        case 33: reply = {hardware_type}; return true;
        case 34: reply.assign(region.begin(), region.end()); return true;
        case 35: reply.assign(fpga_version.begin(), fpga_version.end()); return true;
        case 48:
            if (c.size() < 2)
                return false;
            unlocked.push_back(c[1]);
            reply = {1};
            return true;
        default: return false;
        }
    }
    if (address != 2)
        return false;
    switch (op) {
    case 5: reply = {static_cast<uint8_t>(c.size() >= 2 && erase(c[1]) ? 1 : 0)}; return true;
    case 7: {
        if (c.size() < 7)
            return false;
        uint32_t a = be32(c, 1);
        size_t n = static_cast<size_t>(c[5] << 8 | c[6]);
        // n counts only the data after the 7 header bytes: 4 bytes to program make a command of
        // 11. Another size answers 0 and writes nothing.
        bool ok = c.size() == 7 + n && program(a, c.subspan(7));
        reply = {static_cast<uint8_t>(ok ? 1 : 0)};
        return true;
    }
    case 31:
        // The answer is 1 even when the update fails; command 32 tells the result.
        if (!fpga_update_fails)
            fpga_version = file_fpga_version;
        reply = {1};
        return true;
    case 32: {
        std::string text = fpga_update_fails ? "UPDATE FAILED" : "UPDATE COMPLETED SUCCESSFULLY";
        reply.assign(text.begin(), text.end());
        return true;
    }
    case 37:
        reply = {static_cast<uint8_t>(fpga_pending ? 1 : 0)};
        reply.insert(reply.end(), file_fpga_version.begin(), file_fpga_version.end());
        return true;
    case 38:
        fpga_pending = false;
        reply = {1};
        return true;
    case 40:
        if (c.size() < 9)
            return false;
        put_be32(reply, crc32(be32(c, 1), be32(c, 5)));
        return true;
    case 41:
        put_be32(reply, crc32(0xF0010400, manufacturing_length));
        put_be32(reply, manufacturing_length);
        return true;
    default: return false;
    }
}

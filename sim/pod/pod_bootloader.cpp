/*
 * Decodes bootloader commands and applies them to the pod's memory or to the logic device.
 * control() picks the operation from the sub-command less `base`, checks lengths, and fills the
 * answer: a result word, a busy time, or silence for a malformed command. Flash writes pass
 * through program(), which holds the range and access rules, while jtag() walks an operation list
 * and feeds each entry to the logic device. State carries over between commands, so on USB pods
 * flash access must be switched on before erasing or programming.
 */
#include "sim/pod/pod_bootloader.h"

#include "sim/pod/pod_bytes.h"
#include "sim/pod/pod_core.h"

namespace {

constexpr uint32_t kUsbImageBase = 0xF4000;  // image address - pod address on USB pods

// Reads three bytes unchecked; callers test the command's length first.
uint32_t be24(std::span<const uint8_t> c, size_t at)
{
    return static_cast<uint32_t>(c[at] << 16 | c[at + 1] << 8 | c[at + 2]);
}

void word(PodAnswer& a, uint16_t w)
{
    a.data.push_back(static_cast<uint8_t>(w >> 8));
    a.data.push_back(static_cast<uint8_t>(w));
}

bool in_flash(uint32_t address, bool parallel)
{
    // The two bytes at 0xFF7E let a write to the block protect register pass program()'s range
    // check.
    if (parallel)
        return (address >= 0x8000 && address <= 0xBFFF) || address == 0xFF7E || address == 0xFF7F;
    return address >= 0x4000 && address <= 0x7FFF;
}

// Arguments of each operation type of a JTAG list (type 1 ends a group).
int argument_count(uint8_t type)
{
    switch (type) {
    case 9: return 4;  // test-logic reset
    case 5:            // to the instruction register
    case 4: return 3;  // update and idle
    case 6:            // instruction shift: length, value, last-bit mask
    case 2: return 5;  // data shift: length, value, last-bit mask
    // Tells jtag() that the list cannot be parsed, since without a length the next operation
    // cannot be found.
    default: return -1;
    }
}

}  // namespace

uint16_t SimLogicDevice::operate(uint8_t type, std::span<const uint8_t> args)
{
    if (type == 9) {
        instruction = 0;
        return 0;
    }
    if (type == 6) {
        // Both shifts carry their value in the second and third argument bytes; argument_count()
        // gives them five, so the read stays inside.
        instruction = static_cast<uint16_t>(be16(args, 1) & 0x3FF);
        switch (instruction) {
        case 0x2CC: enabled = true; break;
        case 0x201: enabled = false; break;
        case 0x2F2:  // erase the array the address selects (0x21: both)
            if (!enabled)
                break;
            ++erases;
            if (address == 0 || address == 0x21) {
                std::fill(main.begin(), main.end(), 0xFFFF);
                passes[0] = 0;
            }
            if (address == 1 || address == 0x21) {
                std::fill(secondary.begin(), secondary.end(), 0xFFFF);
                passes[1] = 0;
            }
            if (address == 0x21)
                feature.clear();
            break;
        case 0x2F4:
            // Each selection of this instruction begins a new pass at word 0. After an erase the
            // first makes the count 1 and its words go to the array; the second makes it 2 and its
            // words go to the feature row.
            if (address <= 1)
                ++passes[address];
            position = 0;
            break;
        case 0x205: position = 0; break;
        default: break;
        }
        return 0;
    }
    if (type != 2)
        return 0;
    uint16_t value = be16(args, 1);
    switch (instruction) {
    case 0x203: address = static_cast<uint16_t>(value & 0x3FFF); return 0;
    case 0x2F4: {
        if (!enabled || address > 1)
            return 0;
        if (passes[address] > 1) {
            feature.push_back(value);
            return 0;
        }
        std::vector<uint16_t>& array = address == 0 ? main : secondary;
        // The position advances even when a word is stuck or lies past the end, so later words
        // keep their places.
        if (position < array.size() && !(address == 0 && static_cast<int64_t>(position) == stuck_word))
            array[position] &= value;
        ++position;
        return 0;
    }
    case 0x205: {
        // A disabled device reads 0xFFFF, the same as an erased word.
        if (!enabled || address > 1)
            return 0xFFFF;
        const std::vector<uint16_t>& array = address == 0 ? main : secondary;
        return position < array.size() ? array[position++] : 0xFFFF;
    }
    default: return 0;
    }
}

bool SimPodBootloader::program(std::vector<uint8_t>& memory, bool parallel, uint32_t address,
                               std::span<const uint8_t> data)
{
    ++programs;
    // The count already includes this call: with a limit of 3, three calls get past this test and
    // the fourth fails.
    if (program_errors_after >= 0 && programs > program_errors_after)
        return false;
    if (!parallel && !flash_access)
        return false;
    // The whole range is tested before a byte changes, so a refused row leaves the memory as it
    // was.
    for (size_t i = 0; i < data.size(); ++i)
        if (!in_flash(static_cast<uint32_t>(address + i), parallel))
            return false;
    for (size_t i = 0; i < data.size(); ++i)
        if (static_cast<int64_t>(address + i) != stuck_address)
            memory[address + i] &= data[i];
    return true;
}

void SimPodBootloader::jtag(std::span<const uint8_t> c, PodAnswer& a)
{
    lists.emplace_back(c.begin(), c.end());
    if (c.size() < 4) {
        a.silent = true;
        return;
    }
    // Operations start at byte 4, after the count. A type 9 entry there has four arguments, so the
    // next type is at byte 9. Group ends are not counted.
    uint16_t count = be16(c, 2);
    size_t at = 4;
    uint16_t done = 0;
    while (at < c.size()) {
        uint8_t type = c[at];
        if (type == 1) {  // ends a group (and, last, the list)
            ++at;
            continue;
        }
        int n = argument_count(type);
        if (n < 0 || at + 1 + static_cast<size_t>(n) > c.size()) {
            // Operations before the bad entry have already changed the logic device; only the
            // answer is withheld.
            a.silent = true;  // a list the pod cannot take
            return;
        }
        word(a, logic.operate(type, c.subspan(at + 1, static_cast<size_t>(n))));
        ++done;
        at += 1 + static_cast<size_t>(n);
    }
    // The count is compared after the list has run, so a mismatch silences the answer without
    // undoing anything.
    if (done != count)
        a.silent = true;
    a.busy_micros = 200 + done * 20;
}

bool SimPodBootloader::control(std::span<const uint8_t> c, std::vector<uint8_t>& memory, bool parallel, uint8_t base,
                               PodAnswer& a)
{
    uint8_t sub = c[1];
    // These two are compared before `base` is taken off, so they have the same numbers on every
    // USB pod. The others shift: programming is 10 with base 0 and 138 with base 0x80.
    if (sub == 133 || sub == 134) {
        if (parallel)
            return false;
        flash_access = sub == 133;
        a.busy_micros = 100;
        return true;
    }
    if (sub < base)
        return false;
    // Returning true means the command was recognised but gets no answer; false means that it does
    // not belong here.
    auto fail = [&] {
        a.silent = true;
        return true;
    };
    switch (sub - base) {
    case 10: {  // program flash
        bool ok;
        if (parallel) {
            if (c.size() < 6)
                return fail();
            uint16_t count = be16(c, 4);
            if (c.size() != 6u + count)
                return fail();
            ok = program(memory, true, be16(c, 2), c.subspan(6));
        } else {
            if (c.size() < 8)
                return fail();
            uint32_t count = be24(c, 2);
            if (c.size() != 8u + count)
                return fail();
            uint32_t image = be24(c, 5);
            // Image address 0xF8000 becomes pod address 0x4000. The comparison comes first because
            // a smaller address would wrap in the unsigned subtraction.
            ok = image >= kUsbImageBase && program(memory, false, image - kUsbImageBase, c.subspan(8));
        }
        word(a, ok ? 0 : 1);
        a.busy_micros = 2000;
        return true;
    }
    case 11: {  // erase the update block (parallel) or one page (USB)
        ++erases;
        bool ok = !fail_erase;
        if (parallel) {
            if (ok)
                std::fill(memory.begin() + 0x8000, memory.begin() + 0xC000, 0xFF);
        } else {
            if (c.size() < 4)
                return fail();
            uint16_t page = be16(c, 2);
            // Pages are 0x200 bytes: 0x40 starts at 0x4000, and 0x5F covers 0x7E00 to 0x7FFF. A
            // page outside that range, or closed flash access, answers the failure word, not
            // silence.
            ok = ok && flash_access && page >= 0x40 && page <= 0x5F;
            if (ok) {
                size_t start = 0x4000 + (page - 0x40) * 0x200u;
                std::fill(memory.begin() + static_cast<long>(start), memory.begin() + static_cast<long>(start + 0x200),
                          0xFF);
            }
        }
        word(a, ok ? 0 : 0x00E1);
        a.busy_micros = parallel ? 500'000 : 20'000;
        return true;
    }
    case 12: {  // erase check: count and image address, 24 bits each
        if (c.size() < 8)
            return fail();
        uint32_t count = be24(c, 2), image = be24(c, 5);
        bool blank = image >= kUsbImageBase;
        // Stops at the first byte that is not 0xFF; an address beyond the memory counts as not
        // blank. A count of 0 passes if the image address is in range.
        for (uint32_t i = 0; blank && i < count; ++i) {
            uint32_t at = image - kUsbImageBase + i;
            blank = at < memory.size() && memory[at] == 0xFF;
        }
        word(a, blank ? 0 : 1);
        a.busy_micros = 10'000;
        return true;
    }
    case 14:  // bootloader version
        // Sends two characters per word, so "1.05" goes out as 0x312E, 0x3035. The text needs at
        // least four characters.
        for (size_t i = 0; i < 4; i += 2)
            word(a, static_cast<uint16_t>(static_cast<uint8_t>(version[i]) << 8 | static_cast<uint8_t>(version[i + 1])));
        return true;
    case 15:
        in_bootloader = true;
        a.busy_micros = 1000;
        return true;
    case 16:
        in_bootloader = false;
        ++updated_starts;
        a.busy_micros = 1000;
        return true;
    case 31:
        if (parallel)
            return false;
        jtag(c, a);
        return true;
    default: return false;
    }
}

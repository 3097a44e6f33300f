/*
 * Carries out driver calls on the simulated target in simulated time. A block transfer first runs
 * the target up to the clock's present time, then charges the clock for its own duration, and only
 * then moves bytes. Nearly every operation needs open() to have succeeded. The in_bootloader flag
 * splits the rest in two: block transfers are refused while it is set, and the bootloader calls,
 * which work on the flash array instead of the target, are refused while it is clear.
 */
#include "sim/pod/osbdm_pod.h"

#include <algorithm>

#include "platform/clock.h"

namespace {

constexpr uint8_t kMemory = 0, kRegisters = 1, kBdmRegisters = 3;

bool register_of(uint32_t n, BdmRegister& r)
{
    static constexpr BdmRegister kRegs[] = {BdmRegister::D, BdmRegister::X, BdmRegister::Y, BdmRegister::SP,
                                            BdmRegister::PC};
    if (n > 4)
        return false;
    r = kRegs[n];
    return true;
}

}  // namespace

bool SimOsbdmDevice::open()
{
    if (!opens)
        return false;
    open_ = true;
    return true;
}

void SimOsbdmDevice::version(uint8_t out[8]) { std::copy(versions, versions + 8, out); }

bool SimOsbdmDevice::set_speed(uint32_t khz)
{
    set_khz = khz;
    // The request is recorded even when it is refused. Nothing here changes the target's clock, so
    // speed_khz() goes on reporting the target's own rate.
    return open_ && khz > 0;
}

uint32_t SimOsbdmDevice::speed_khz() { return target_.bdm_clock_hz() / 1000; }

bool SimOsbdmDevice::read_block(uint8_t type, uint8_t width, uint32_t address, std::span<uint8_t> data)
{
    ++calls;
    if (!open_ || in_bootloader)
        return false;
    target_.run_until(clock_now().now_micros());
    // A 16-byte block costs 200 + 16 * 20 = 520 microseconds, charged even if the type or register
    // is refused below.
    clock_now().elapse(200 + static_cast<int64_t>(data.size()) * 20);
    if (type == kMemory || type == kBdmRegisters) {
        for (size_t i = 0; i < data.size(); ++i) {
            // At width 16 the XOR swaps the bytes of each pair: four bytes from 0x1000 come from
            // 0x1001, 0x1000, 0x1003, 0x1002. The cast wraps addresses past 0xFFFF to 0.
            auto at = static_cast<uint16_t>(address + (width == 16 ? i ^ 1 : i));
            data[i] = type == kMemory ? target_.read_byte(at) : target_.read_bd_byte(at);
        }
        return true;
    }
    BdmRegister r;
    uint16_t value = 0;
    // For registers `address` is the register number. The order of the tests matters:
    // register_of() must fill `r` before read_register() uses it.
    if (type != kRegisters || width != 16 || data.size() < 2 || !register_of(address, r) ||
        !target_.read_register(r, value))
        return false;
    data[0] = static_cast<uint8_t>(value);
    data[1] = static_cast<uint8_t>(value >> 8);
    return true;
}

bool SimOsbdmDevice::write_block(uint8_t type, uint8_t width, uint32_t address, std::span<const uint8_t> data)
{
    ++calls;
    if (!open_ || in_bootloader)
        return false;
    target_.run_until(clock_now().now_micros());
    clock_now().elapse(200 + static_cast<int64_t>(data.size()) * 20);
    if (type == kMemory || type == kBdmRegisters) {
        for (size_t i = 0; i < data.size(); ++i) {
            auto at = static_cast<uint16_t>(address + (width == 16 ? i ^ 1 : i));
            if (type == kMemory)
                target_.write_byte(at, data[i]);
            else
                target_.write_bd_byte(at, data[i]);
        }
        return true;
    }
    BdmRegister r;
    if (type != kRegisters || width != 16 || data.size() < 2 || !register_of(address, r))
        return false;
    return target_.write_register(r, static_cast<uint16_t>(data[0] | data[1] << 8));
}

bool SimOsbdmDevice::reset(uint8_t mode)
{
    if (!open_)
        return false;
    target_.reset(mode == 2);
    return true;
}

bool SimOsbdmDevice::halt()
{
    if (!open_)
        return false;
    target_.run_until(clock_now().now_micros());
    // ENBDM goes in before the background request, because an S12 ignores that request while the
    // bit is clear. The OR keeps the other status bits.
    target_.write_bd_byte(BDM_STATUS_ADDRESS, static_cast<uint8_t>(target_.read_bd_byte(BDM_STATUS_ADDRESS) | BDMSTS_ENBDM));
    target_.background();
    return true;
}

bool SimOsbdmDevice::go()
{
    target_.run_until(clock_now().now_micros());
    return open_ && target_.go();
}

bool SimOsbdmDevice::step()
{
    target_.run_until(clock_now().now_micros());
    return open_ && target_.trace1();
}

bool SimOsbdmDevice::special(uint8_t command, std::span<const uint8_t> data, std::vector<uint8_t>& answer)
{
    if (!open_)
        return false;
    std::vector<uint8_t> seen = {command};
    seen.insert(seen.end(), data.begin(), data.end());
    // Recorded before the command is judged, so refused commands are listed too. Accepted ones
    // answer with no data.
    specials.push_back(seen);
    answer.clear();
    return command == 1 || command == 51 || command == 52 || command == 170;
}

bool SimOsbdmDevice::bootloader_erase(uint32_t first, uint32_t last)
{
    // Both ends are inclusive, so first == last means one byte, and `last` may be at most 0xFFFF
    // with the default flash size.
    if (!open_ || !in_bootloader || first > last || last >= flash.size())
        return false;
    std::fill(flash.begin() + first, flash.begin() + last + 1, 0xFF);
    return true;
}

bool SimOsbdmDevice::bootloader_program(uint32_t first, uint32_t last, const uint8_t* data)
{
    if (!open_ || !in_bootloader || first > last || last >= flash.size())
        return false;
    for (uint32_t a = first; a <= last; ++a)
        flash[a] &= data[a - first];  // programming only clears bits
    return true;
}

bool SimOsbdmDevice::bootloader_verify(uint32_t first, uint32_t last, const uint8_t* data)
{
    if (!open_ || !in_bootloader || first > last || last >= flash.size())
        return false;
    return std::equal(flash.begin() + first, flash.begin() + last + 1, data);
}

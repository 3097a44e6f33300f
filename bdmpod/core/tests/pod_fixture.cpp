#include "bdmpod/core/tests/pod_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bdmpod/core/link.h"
#include "bdmpod/core/programmer_link.h"
#include "bdmpod/core/usb_drivers.h"

namespace pod_test {

namespace {

Host the_host;

uint8_t debug_output(const char* text, int32_t) 
{
    the_host.output.emplace_back(text);
    return 0;
}

void settings_write(const char* section, const char* key, const char* value, int32_t)
{
    the_host.settings[std::string(section) + "/" + key] = value;
}

void settings_read(const char* section, const char* key, int32_t capacity, char* buffer, int32_t)
{
    std::string name = std::string(section) + "/" + key;
    the_host.reads.push_back(name + "=" + buffer);
    std::string answer;
    if (the_host.answer_override)
        answer = the_host.read_answer_override;
    else if (auto it = the_host.settings.find(name); it != the_host.settings.end())
        answer = it->second;
    else
        return;  // the buffer keeps the default
    std::strncpy(buffer, answer.c_str(), static_cast<size_t>(capacity) - 1);
    buffer[capacity - 1] = '\0';
}

}  // namespace

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char b[4];
    for (uint8_t byte : bytes) {
        std::snprintf(b, sizeof b, "%02X", byte);
        if (!text.empty())
            text += ' ';
        text += b;
    }
    return text;
}

std::vector<std::string> hex(const std::vector<std::vector<uint8_t>>& commands)
{
    std::vector<std::string> out;
    for (const auto& c : commands)
        out.push_back(hex(c));
    return out;
}

std::string Host::text() const
{
    std::string all;
    for (const std::string& piece : output)
        all += piece.substr(1);
    return all;
}

int Host::count(const std::string& part) const
{
    int n = 0;
    for (const std::string& piece : output)
        n += piece.find(part) != std::string::npos;
    return n;
}

Host& current_host() { return the_host; }

THostCallbacks host_callbacks() { return THostCallbacks{debug_output, settings_write, settings_read}; }

std::vector<uint8_t> memory_of(Cpu12Bus& memory)
{
    std::vector<uint8_t> bytes(0x10000);
    for (uint32_t i = 0; i < 0x10000; ++i)
        bytes[i] = memory.read8(static_cast<uint16_t>(i));
    return bytes;
}

void round_trip(std::vector<uint8_t>& model, int rounds, uint32_t seed, Cpu12Bus* memory, SimContext* cpu)
{
    std::mt19937 random(seed);
    auto pick = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    for (int round = 0; round < rounds; ++round) {
        uint32_t n = pick(1, 600);
        uint32_t address = pick(0, 0x10000 - n);
        // Every fourth block crosses 0xBF00 or 0xFF00.
        if (round % 4 == 0)
            address = (round % 8 == 0 ? 0xBF00 : 0xFF00) - pick(1, n > 1 ? n - 1 : 1);
        if (address + n > 0x10000)
            n = 0x10000 - address;
        std::vector<uint8_t> data(n);
        for (uint8_t& byte : data)
            byte = static_cast<uint8_t>(random());
        int way = round % 4;
        SCOPED_TRACE("round " + std::to_string(round) + " way " + std::to_string(way) + " at " +
                     std::to_string(address) + " n " + std::to_string(n));
        if (way == 0) {
            put_data_byte_block(static_cast<int32_t>(address), static_cast<int32_t>(n), data.data());
        } else if (way == 1) {
            for (uint32_t i = 0; i < n; ++i)
                write_data_byte(static_cast<int32_t>(address + i), data[i]);
        } else if (way == 2) {
            uint32_t i = 0;
            for (; i + 1 < n; i += 2)
                write_data_word(static_cast<int32_t>(address + i), static_cast<int16_t>(data[i] << 8 | data[i + 1]));
            if (i < n)
                write_data_byte(static_cast<int32_t>(address + i), data[i]);
        } else {
            uint32_t i = 0;
            for (; i + 3 < n; i += 4)
                write_data_long(static_cast<int32_t>(address + i),
                                static_cast<int32_t>(uint32_t{data[i]} << 24 | uint32_t{data[i + 1]} << 16 |
                                                     uint32_t{data[i + 2]} << 8 | data[i + 3]));
            for (; i < n; ++i)
                write_data_byte(static_cast<int32_t>(address + i), data[i]);
        }
        ASSERT_EQ(check_cable_error(), 0);
        std::copy(data.begin(), data.end(), model.begin() + address);
        if (memory != nullptr) {
            for (uint32_t i = 0; i < 0x10000; ++i)
                ASSERT_EQ(memory->read8(static_cast<uint16_t>(i)), model[i]) << "target byte " << i;
        }
        // Read back a block around it by another path.
        uint32_t from = address > 3 ? address - pick(0, 3) : address;
        uint32_t count = std::min<uint32_t>(n + pick(0, 5), 0x10000 - from);
        std::vector<uint8_t> back(count);
        int read_way = (round / 4) % 4;
        if (read_way == 0) {
            get_data_byte_block(static_cast<int32_t>(from), static_cast<int32_t>(count), back.data());
        } else if (read_way == 1) {
            for (uint32_t i = 0; i < count; ++i)
                back[i] = read_data_byte(static_cast<int32_t>(from + i));
        } else if (read_way == 2) {
            for (uint32_t i = 0; i < count; i += 2) {
                uint16_t w = read_data_word(static_cast<int32_t>(from + i));
                back[i] = static_cast<uint8_t>(w >> 8);
                if (i + 1 < count)
                    back[i + 1] = static_cast<uint8_t>(w);
            }
        } else {
            for (uint32_t i = 0; i < count; i += 4) {
                uint32_t v = static_cast<uint32_t>(read_data_long(static_cast<int32_t>(from + i)));
                for (uint32_t j = 0; j < 4 && i + j < count; ++j)
                    back[i + j] = static_cast<uint8_t>(v >> (24 - 8 * j));
            }
        }
        ASSERT_EQ(check_cable_error(), 0);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(back[i], model[from + i]) << "read way " << read_way << " byte " << from + i;

        // A random register set goes out and comes back.
        int32_t pc = static_cast<int32_t>(pick(0, 0xFFFF));
        uint16_t sp = static_cast<uint16_t>(random()), x = static_cast<uint16_t>(random()),
                 y = static_cast<uint16_t>(random()), ccr = static_cast<uint16_t>(random() & 0xFF);
        uint8_t a = static_cast<uint8_t>(random()), b = static_cast<uint8_t>(random());
        const int32_t put[] = {pc, sp, x, y, ccr, a, b};
        put_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
        ASSERT_EQ(check_cable_error(), 0);
        if (cpu != nullptr) {
            const Cpu12Registers& r = cpu->r;
            const int32_t held[] = {r.pc, r.sp, r.x, r.y, r.ccr, r.a, r.b};
            for (size_t i = 0; i < 7; ++i)
                ASSERT_EQ(held[i], put[i]) << "target register " << i;
        }
        pc = 0;
        sp = x = y = ccr = 0;
        a = b = 0;
        get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
        ASSERT_EQ(check_cable_error(), 0);
        const int32_t got[] = {pc, sp, x, y, ccr, a, b};
        for (size_t i = 0; i < 7; ++i)
            ASSERT_EQ(got[i], put[i]) << "register " << i;
    }
}

PodPersonality usb_personality(uint8_t major, uint8_t minor, const std::string& model)
{
    PodPersonality p;
    p.link = PodLink::UsbKit;
    p.major = major;
    p.minor = minor;
    p.model = model;
    return p;
}

PodPersonality parallel_personality(uint8_t major, uint8_t minor)
{
    PodPersonality p;
    p.link = PodLink::Parallel;
    p.major = major;
    p.minor = minor;
    return p;
}

void PodTest::SetUp()
{
    the_host = Host{};
    set_clock(&clock);
    // Only the simulated pods: no host device is listed, opened or sent to,
    // and the registry lives in the scratch directory.
    usbkit_use_host_usb(false);
    portio_use_host_ports(false);
    serial_use_host_ports(false);
    ftdi_use_host_usb(false);
    ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1);
    rack = std::make_unique<SimPodRack>(&network);
    udp_set_network(&network);
    bdmpod::LibraryAttach(false);
    bdmpod::SetLibraryFileName((dir.path() / "libbdmpod.so").string());
}

void PodTest::TearDown()
{
    bdmpod::LibraryDetach();
    bdmpod::ParallelPortIo = nullptr;
    bdmpod::PciPortIo = nullptr;
    bdmpod::InstalledProgrammer = nullptr;
    bdmpod::InstalledOsbdm = nullptr;
    bdmpod::InstalledFtdi = nullptr;
    bdmpod::SetLibraryFileName("");
    parallel.reset();
    udp_set_network(nullptr);
    rack.reset();
    set_clock(nullptr);
    usbkit_use_host_usb(true);
    portio_use_host_ports(true);
    serial_use_host_ports(true);
    ftdi_use_host_usb(true);
    ::unsetenv("KIVDEBUG_HOME");
}

SimPodRack::Unit& PodTest::add_usb_pod(const PodPersonality& personality, ChipVariant variant, uint16_t product)
{
    return rack->add_usb_pod(personality, variant, product);
}

void PodTest::install_host()
{
    static THostCallbacks callbacks = host_callbacks();
    init_interface(&callbacks, 42);
}

SimPodRack::Unit& PodTest::connect_usb_flat(const PodPersonality& personality)
{
    SimPodRack::Unit& unit = rack->add_usb_pod(personality, FlatMemory{});
    EXPECT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(open_port(BDMPOD_KIND_USB_BDM, static_cast<int16_t>(rack->units().size())), 1);
    EXPECT_EQ(force_background_mode(), 1);
    EXPECT_EQ(check_cable_error(), 0);
    return unit;
}

SimPodRack::Unit& PodTest::connect_usb(const PodPersonality& personality, ChipVariant variant)
{
    SimPodRack::Unit& unit = add_usb_pod(personality, variant);
    EXPECT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_USB_BDM), static_cast<int32_t>(rack->units().size()));
    EXPECT_EQ(open_port(BDMPOD_KIND_USB_BDM, static_cast<int16_t>(rack->units().size())), 1);
    EXPECT_EQ(force_background_mode(), 1);
    EXPECT_EQ(check_cable_error(), 0);
    return unit;
}

ParallelRig& PodTest::connect_parallel(const PodPersonality& personality, bool reset)
{
    parallel = std::make_unique<ParallelRig>(personality);
    bdmpod::ParallelPortIo = parallel.get();
    init_port_address(0x378);
    if (reset)
        reset_cable();
    return *parallel;
}

}  // namespace pod_test

/*
 * Backs the pod tests with one file-wide host record, which the library's callbacks fill and the
 * tests read through current_host(). Each test begins with a fresh record, a virtual clock and an
 * empty rack. The connect helpers then add a simulated pod and drive the library's own calls to
 * open it. Teardown detaches the library before the simulated hardware and the clock go away.
 */
#include "bdmpod/core/tests/pod_fixture.h"

#include <cstdio>
#include <cstring>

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

// The buffer arrives holding the caller's default, so that text is recorded before anything
// overwrites it. An override wins over a stored setting, and its separate flag lets a test answer
// with an empty text.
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
    // strncpy leaves no terminator when the answer fills the space, hence the explicit one after
    // it: with capacity 4, "12345" arrives as "123". The capacity must be at least 1.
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
    // A piece must hold at least its prefix letter, since substr(1) throws on an empty string.
    for (const std::string& piece : output)
        all += piece.substr(1);
    return all;
}

int Host::count(const std::string& part) const
{
    int n = 0;
    // Adds one per matching piece, however often the part occurs in it; the prefix letter is
    // searched too.
    for (const std::string& piece : output)
        n += piece.find(part) != std::string::npos;
    return n;
}

Host& current_host() { return the_host; }

THostCallbacks host_callbacks() { return THostCallbacks{debug_output, settings_write, settings_read}; }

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
    usbkit_use_host_usb(false);
    bdmpod::LibraryAttach(false);
    bdmpod::SetLibraryFileName((dir.path() / "libbdmpod.so").string());
    rack = std::make_unique<SimPodRack>();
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
    // The library's port pointer refers to this rig, so it is cleared above before the rig is
    // destroyed.
    parallel.reset();
    rack.reset();
    set_clock(nullptr);
    usbkit_use_host_usb(true);
}

SimPodRack::Unit& PodTest::add_usb_pod(const PodPersonality& personality, ChipVariant variant, uint16_t product)
{
    return rack->add_usb_pod(personality, variant, product);
}

void PodTest::install_host()
{
    // Static, so the table outlives this call; its functions reach the current record, so one
    // table serves all tests.
    static THostCallbacks callbacks = host_callbacks();
    init_interface(&callbacks, 42);
}

SimPodRack::Unit& PodTest::connect_usb_flat(const PodPersonality& personality)
{
    SimPodRack::Unit& unit = rack->add_usb_pod(personality, FlatMemory{});
    EXPECT_EQ(reenumerate_all_port_types(), 1);
    // The unit count serves as the port number of the pod just added: a second pod opens port 2.
    // EXPECT is used because ASSERT cannot return from a non-void function.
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
    // On a repeated call the pointer still names the destroyed rig until this line replaces it.
    // The address opened next must match the rig's default base, 0x378.
    bdmpod::ParallelPortIo = parallel.get();
    init_port_address(0x378);
    if (reset)
        reset_cable();
    return *parallel;
}

}  // namespace pod_test

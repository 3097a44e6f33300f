/*
 * Builds the rack's pods from a settings text. configure_sim_pods first reads the whole text into
 * local variables, where a repeated key replaces its earlier value, and then adds the pods: USB,
 * parallel, PCI, FTDI and OSBDM, in that order. A bad setting therefore leaves the rack untouched,
 * but an image that fails to load stops the work with the pods added so far still in it.
 * SimPodsNameChip splits the text by the same rules without checking values.
 */
#include "sim/pod/pod_config.h"

#include <charconv>
#include <optional>

#include "sim/sim_loader.h"
#include "sim/sim_models.h"

namespace {

// Strips spaces and tabs, no other white space. The result is a view into the caller's text, so it
// lives no longer than that text.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Accepts a value only if the parse uses up every character: "0x10" stops at the x and gives
// nullopt, as do an empty value and a leading plus sign.
std::optional<long> number(std::string_view s)
{
    long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

}  // namespace

bool SimPodsNameChip(std::string_view text)
{
    while (!text.empty()) {
        const size_t end = text.find(';');
        const std::string_view item = trim(text.substr(0, end));
        // The last item must empty the text explicitly: npos + 1 wraps to 0, so substr would
        // return the same text and the loop would not end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Without a '=' the find gives npos and the whole item counts as the key, so a bare "chip"
        // is a match too.
        if (trim(item.substr(0, item.find('='))) == "chip")
            return true;
    }
    return false;
}

bool configure_sim_pods(SimPodRack& rack, std::string_view text, std::string& error)
{
    PodPersonality p;
    const SimChipModel* chip = &chip_model_of(ChipVariant::HCS12);
    long pods = 1, product = 1, osc = 8'000'000, bus = 24'000'000;
    long parallel = 0, pci = 0, ftdi = 0, osbdm = 0;
    bool secured = false;
    std::string image;
    while (!text.empty()) {
        size_t end = text.find(';');
        std::string_view item = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (item.empty())
            continue;
        size_t eq = item.find('=');
        std::string_view key = trim(item.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? std::string_view() : trim(item.substr(eq + 1));
        // Tried for every key; the keys that take text ignore the result.
        std::optional<long> n = number(value);
        bool ok = true;
        // The && chain tests n before reading it and assigns only after the range check. The
        // comma's true keeps a value of 0 from counting as a failure.
        if (key == "pods")
            ok = n && *n >= 0 && *n <= 19 && (pods = *n, true);
        else if (key == "parallel")
            ok = n && *n >= 0 && *n <= 3 && (parallel = *n, true);
        else if (key == "pci")
            ok = n && *n >= 0 && *n <= 6 && (pci = *n, true);
        else if (key == "ftdi")
            ok = n && *n >= 0 && *n <= 19 && (ftdi = *n, true);
        else if (key == "osbdm")
            ok = n && *n >= 0 && *n <= 19 && (osbdm = *n, true);
        else if (key == "chip")
            ok = (chip = find_chip_model(value)) != nullptr;
        else if (key == "firmware") {
            // The form is fixed at four characters: "5.10" gives major 5 and minor 10, while "5.1"
            // is refused for its length.
            ok = value.size() == 4 && value[1] == '.' && number(value.substr(0, 1)) && number(value.substr(2));
            if (ok) {
                p.major = static_cast<uint8_t>(*number(value.substr(0, 1)));
                p.minor = static_cast<uint8_t>(*number(value.substr(2)));
            }
        } else if (key == "model")
            p.model = std::string(value);
        else if (key == "serial")
            ok = !value.empty() && (p.serial = std::string(value), true);
        else if (key == "product")
            ok = n && *n >= 0 && *n <= 0xFFFF && (product = *n, true);
        else if (key == "secured")
            ok = n && (secured = *n != 0, true);
        else if (key == "measures")
            ok = n && (p.measures = *n != 0, true);
        else if (key == "osc")
            ok = n && *n >= 10'000 && *n <= 66'000'000 && (osc = *n, true);
        else if (key == "bus")
            ok = n && *n >= 10'000 && *n <= 66'000'000 && (bus = *n, true);
        else if (key == "image")
            image = std::string(value);
        else
            ok = false;
        if (!ok) {
            error = "simulated pod: bad setting \"" + std::string(item) + "\"";
            return false;
        }
    }
    // The chip behind every pod: its variant, security, clocks and program.
    auto prepare = [&](SimBdmTarget& target) {
        target.secured = secured;
        target.oscillator_hz = static_cast<uint32_t>(osc);
        target.bus_hz = static_cast<uint32_t>(bus);
        if (!image.empty()) {
            if (auto e = load_program_file(target.chip(), image)) {
                error = "simulated pod: " + *e;
                return false;
            }
            // Reset comes after the load, so the chip starts in background mode with the program
            // already in its memory.
            target.reset(true);
        }
        return true;
    };
    // Changes the last digit alone, without a carry: SIM00001 with i = 3 gives SIM00004. A serial
    // that ends in another character gets a digit added, so "ABC" with i = 2 gives "ABC2". The
    // serial must not be empty, which the "serial" key ensures.
    auto numbered = [&](std::string serial, long i) {
        if (i > 0 && serial.back() >= '0' && serial.back() <= '9')
            serial.back() = static_cast<char>('0' + (serial.back() - '0' + i) % 10);
        else if (i > 0)
            serial += static_cast<char>('0' + i % 10);
        return serial;
    };
    for (long i = 0; i < pods; ++i) {
        // A fresh copy per pod, so that each number is counted from the configured serial and not
        // from the previous pod's.
        PodPersonality own = p;
        own.serial = numbered(own.serial, i);
        if (!prepare(rack.add_usb_pod(own, *chip, static_cast<uint16_t>(product)).target))
            return false;
    }
    // Shared by parallel pods and PCI cards. Of the personality settings it takes over just
    // measures; the firmware, model and serial keys have no effect on it.
    PodPersonality parallel_pod;
    parallel_pod.link = PodLink::Parallel;
    parallel_pod.major = 3;
    parallel_pod.minor = 20;
    parallel_pod.measures = p.measures;
    // The limit of 3 on the "parallel" key keeps the index inside this table; raise both together.
    const uint32_t bases[] = {0x378, 0x278, 0x3BC};
    for (long i = 0; i < parallel; ++i)
        if (!prepare(rack.add_parallel_pod(parallel_pod, SimPodRack::chip(*chip), bases[i]).target))
            return false;
    for (long i = 0; i < pci; ++i)
        if (!prepare(rack.add_pci_card(parallel_pod, SimPodRack::chip(*chip), static_cast<int>(i + 1)).target))
            return false;
    // These pods take the configured firmware but number their own serial, so the "serial" key
    // does not change what they are listed under.
    for (long i = 0; i < ftdi; ++i)
        if (!prepare(rack.add_ftdi_pod(p, SimPodRack::chip(*chip), numbered("QZ3SIM01", i)).target))
            return false;
    for (long i = 0; i < osbdm; ++i)
        if (!prepare(rack.add_osbdm_board(SimPodRack::chip(*chip)).target))
            return false;
    return true;
}

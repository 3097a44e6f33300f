#include "sim/pod/pod_config.h"

#include <charconv>
#include <optional>

#include "sim/sim_loader.h"

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<long> number(std::string_view s)
{
    long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

}  // namespace

bool configure_sim_pods(SimPodRack& rack, std::string_view text, std::string& error)
{
    PodPersonality p;
    ChipVariant chip = ChipVariant::HCS12;
    long pods = 1, product = 1, osc = 8'000'000, bus = 24'000'000;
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
        std::optional<long> n = number(value);
        bool ok = true;
        if (key == "pods")
            ok = n && *n >= 0 && *n <= 19 && (pods = *n, true);
        else if (key == "chip")
            ok = (value == "hcs12" && (chip = ChipVariant::HCS12, true)) ||
                 (value == "hcs12x" && (chip = ChipVariant::HCS12X, true));
        else if (key == "firmware") {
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
    for (long i = 0; i < pods; ++i) {
        PodPersonality own = p;
        if (i > 0 && own.serial.back() >= '0' && own.serial.back() <= '9')
            own.serial.back() = static_cast<char>('0' + (own.serial.back() - '0' + i) % 10);
        else if (i > 0)
            own.serial += static_cast<char>('0' + i % 10);
        SimPodRack::Unit& unit = rack.add_usb_pod(own, chip, static_cast<uint16_t>(product));
        unit.target.secured = secured;
        unit.target.oscillator_hz = static_cast<uint32_t>(osc);
        unit.target.bus_hz = static_cast<uint32_t>(bus);
        if (!image.empty()) {
            if (auto e = load_program_file(unit.target.chip(), image)) {
                error = "simulated pod: " + *e;
                return false;
            }
            unit.target.reset(true);
        }
    }
    return true;
}

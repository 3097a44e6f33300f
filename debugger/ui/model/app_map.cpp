/*
 * Builds the text of the application map, one line per section with its name, address range and
 * size, and hands it to the frame's window. The sections come from an installed source or, without
 * one, from the kernel's loaded list.
 */
#include "debugger/ui/model/app_map.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/small_services.h"

namespace {

// Empty until set; setting an empty function brings back the kernel's sections.
std::function<std::vector<MapSection>()> section_source;

// The kernel's loaded sections, in their order.
std::vector<MapSection> loaded_sections()
{
    std::vector<MapSection> sections;
    for (const LoadedSection* s = Tables().sections; s != nullptr; s = s->next)
        sections.push_back({s->name, s->physical, s->lastPhysical});
    return sections;
}

}  // namespace

std::string FormatHexWidth(uint32_t value, int digits)
{
    char text[66];
    // Widening the unsigned value first keeps it positive, so 0xFFFFFFFF does not turn into a
    // minus sign.
    size_t n = LongLongToText(text, static_cast<int64_t>(value), 16);
    std::string hex(text, n);
    // 0x4000 in 8 digits gives "0x00004000"; 0x12345 in 4 gives "*overflow*(0x12345)" instead of
    // losing digits.
    if (static_cast<int>(hex.size()) > digits)
        return "*overflow*(0x" + hex + ")";
    return "0x" + std::string(static_cast<size_t>(digits) - hex.size(), '0') + hex;
}

std::string BuildApplicationMap(std::span<const MapSection> sections)
{
    std::string text;
    for (const MapSection& s : sections) {
        std::string name = s.name.substr(0, 16);
        name.resize(16, ' ');
        uint32_t start = s.start & 0xFFFFFF;
        uint32_t end = s.end & 0xFFFFFF;
        // The end address is inclusive, hence the 1: 0x4000 to 0x7FFF is 16384 bytes.
        uint32_t size = (end - start + 1) & 0xFFFFFF;
        text += "  \x01\x03" + name + " \x01\x01" + FormatHexWidth(start, 8) + "  " + FormatHexWidth(end, 8) +
                " (\x01\x02" + std::to_string(size) + "\x01\x01 bytes) \n";
    }
    return text;
}

void SetMapSectionSource(std::function<std::vector<MapSection>()> source) { section_source = std::move(source); }

void ShowApplicationMap()
{
    std::vector<MapSection> sections = section_source ? section_source() : loaded_sections();
    if (!Ui().ShowApplicationMapWindow(BuildApplicationMap(sections)))
        PrintError({"Can't create window for Mapping"});
    CursorStd();
}

// The application map: menu command 130 opens a list window titled "Map"
// with one line per section of the loaded program (name, first and last
// address, size).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct MapSection {
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0;  // inclusive
};

// "0x" and the value's hexadecimal digits (as the kernel writes them),
// padded with zeros to `digits`; "*overflow*(0x...)" when it needs more.
std::string FormatHexWidth(uint32_t value, int digits);
// The list text: two blanks, style bytes 1 3, the name padded or cut to 16,
// a blank, style bytes 1 1, start and end in eight digits, " (", style
// bytes 1 2, the size in decimal, style bytes 1 1, " bytes) " and a line
// feed. Only the low 24 bits of the addresses count.
std::string BuildApplicationMap(std::span<const MapSection> sections);
// Where the map's sections come from; unset (the default): the kernel's
// loaded sections, none until a program is loaded.
void SetMapSectionSource(std::function<std::vector<MapSection>()> source);
// Menu 130.
void ShowApplicationMap();

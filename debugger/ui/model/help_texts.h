// The texts the help is made of that are files of the kit: the pages
// written for the help (debugger/ui/help), the run-time library's README
// and its C headers. The build puts them into the program.
#pragma once

#include <span>
#include <string_view>

struct HelpResource {
    const char* name;  // "windows.html", "runtime/README.md", "runtime/include/string.h"
    const char* text;
};
std::span<const HelpResource> HelpResources();
// The text of that name; empty when there is none.
std::string_view HelpResourceText(std::string_view name);

// The Source Browser dialog (Browse menu 625): an open-file dialog for
// C, header and assembler sources that opens a source browser on the file
// chosen. The name field starts with the name of the previous use.
#pragma once

#include <string>
#include <string_view>

constexpr const char* SOURCE_BROWSER_TITLE = "Source Browser";
constexpr const char* SOURCE_BROWSER_FILTER = "Source Files (*.c *.h *.s)";
// The shared name buffer holds at most this many characters.
constexpr size_t SOURCE_NAME_LIMIT = 510;
// The name the dialog starts with.
const std::string& SourceBrowserName();
// OK with a file: the name is kept (a longer one is refused with a
// message) and a source browser opens on it; false when none opened.
bool OpenChosenSourceFile(std::string_view path);

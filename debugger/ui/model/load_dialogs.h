// Loading programs through the File menu: the "load" command of the open
// dialog and of the recent files, the five most recent files in
// "KIVDEBUG.INI" [Files] and their File menu items (180 to 184), the last
// file's name, directory and filter in [Load], the "Reload Segment" list
// and addresses, and the widths the load progress bar paints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct LoadedSection;

constexpr int RECENT_FILE_FIRST = 180;
constexpr int RECENT_FILE_COUNT = 5;

// The entries of [Files] from "1" up to the first empty key.
std::vector<std::string> RecentFiles();
// The file at the head of the list, each other entry kept once, at most five.
void AddRecentFile(const std::string& name);
// The file of a recent-file item (180 to 184); "ERROR.C" when its key has gone.
std::string RecentFileForCommand(int command);
// The File menu's recent-file items after a separator, as [Files] holds them.
void RebuildRecentFilesMenu();

// [Load] File and Directory (split at the last separator) and Index.
void RecordLoadedFile(const std::string& name, int filterIndex);
// The open dialog's start: its directory (with a trailing '/') and file.
std::pair<std::string, std::string> LoadDialogStart();
// The open dialog's title for the command (101 "Load", 103 "Load and Start").
const char* LoadDialogTitle(int command);

// Loads a program chosen in the open dialog (101, 103) or named by a
// recent-file item (102), and keeps it in the lists: after the dialog
// always, after 102 only when the load built debug information. 103 then
// starts the program, from the start-from text when one is set.
void LoadChosenProgram(int command, const std::string& name, int filterIndex);

// The start-from text of the next load and start ("&Ok" in "Start From",
// at most 256 characters); an empty text sets none.
void ApplyStartFrom(std::string_view text);
const std::string& StartFromText();

// "Reload Segment": the list lines of the loaded sections and the target
// address of a section.
std::string SegmentLine(const LoadedSection& section);
std::vector<std::string> SegmentLines();
uint32_t ReloadSegmentAddress(uint32_t physical, uint32_t logical);
// Writes the sections of the selected lines (a section at file offset 0 is
// skipped) into target memory again from the program file; "No Segment
// list available " without sections, "Can't Open: " and the name when the
// file cannot be read. False when it stopped on a failure.
bool ReloadSegments(const std::vector<int>& lines);

// The load progress bar: the red part's right edge after `done` of `total`
// on a bar `width` pixels wide, and the orange part announced for the next
// `amount`. A total of 0 paints nothing.
uint32_t ProgressEdge(uint32_t width, uint32_t done, uint32_t total);
struct ProgressStep {
    uint32_t red = 0;  // 0 to red in red (nothing when 0)
    uint32_t orangeFrom = 0, orangeTo = 0;
};
ProgressStep ProgressStepSpan(uint32_t width, uint32_t done, uint32_t amount, uint32_t total);

/*
 * Runs the File menu's program loading on top of the settings store, the menu model and the
 * kernel's "load" command. A load goes through LoadChosenProgram, which issues the command first
 * and only then updates the stored recent files, the last-used file and the menu built from them.
 * Reloading is separate: it walks the kernel's section list, reads the program file again and
 * writes the selected sections to computed target addresses. The start-from text is kept here
 * between its dialog and the next load and start.
 */
#include "debugger/ui/model/load_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/object_loader.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/settings_file.h"
#include "debugger/ui/model/source_panes.h"

namespace {

// Stays set after a start, so each later load and start uses it again until ApplyStartFrom
// replaces it.
std::string start_from;

std::string hex(uint32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", value);
    return buf;
}

MenuItem* file_menu() { return MenuAt({0}); }

}  // namespace

std::vector<std::string> RecentFiles()
{
    std::vector<std::string> files;
    for (int n = 1; n <= RECENT_FILE_COUNT; ++n) {
        std::string name = ReadSetting("Files", std::to_string(n), "");
        if (name.empty())
            break;
        files.push_back(std::move(name));
    }
    return files;
}

void AddRecentFile(const std::string& name)
{
    // The old list is read in full before key "1" is overwritten. Adding C to A, B, C gives C, A,
    // B; adding F to A, B, C, D, E gives F, A, B, C, D, because at most four old names are kept.
    std::vector<std::string> kept;
    for (std::string& f : RecentFiles())
        if (f != name && kept.size() < RECENT_FILE_COUNT - 1)
            kept.push_back(std::move(f));
    WriteSetting("Files", "1", name);
    for (size_t i = 0; i < kept.size(); ++i)
        WriteSetting("Files", std::to_string(i + 2), kept[i]);
}

std::string RecentFileForCommand(int command)
{
    // The command number picks the key: 180 reads "1" and 182 reads "3".
    return ReadSetting("Files", std::to_string(command - RECENT_FILE_FIRST + 1), "ERROR.C", 512);
}

void RebuildRecentFilesMenu()
{
    // Rebuilding removes the old items and their separator before adding new ones, so repeated
    // calls do not pile up entries.
    MenuItem* menu = file_menu();
    if (menu == nullptr)
        return;
    for (int id = RECENT_FILE_FIRST; id < RECENT_FILE_FIRST + RECENT_FILE_COUNT; ++id)
        RemoveMenuItems(menu, id);
    // The separator before the items is the last item when they are gone.
    if (!menu->items.empty() && menu->items.back()->separator && menu->items.back()->text == "recent")
        menu->items.pop_back();
    const std::vector<std::string> files = RecentFiles();
    if (!files.empty()) {
        auto separator = std::make_unique<MenuItem>();
        separator->separator = true;
        separator->text = "recent";  // tells it from the menu's own separators
        separator->parent = menu;
        menu->items.push_back(std::move(separator));
    }
    for (size_t i = 0; i < files.size(); ++i)
        AppendMenuItem(menu, "&" + std::to_string(i + 1) + " " + files[i], RECENT_FILE_FIRST + static_cast<int>(i));
    Ui().MenuStructureChanged(*menu);
}

void RecordLoadedFile(const std::string& name, int filterIndex)
{
    const size_t cut = name.find_last_of(":\\/");
    // With "C:\work\a.abs" the cut falls on the last backslash: File becomes "a.abs" and Directory
    // "C:\work", without the separator, which LoadDialogStart puts back as '/'. A bare name stores
    // an empty Directory.
    WriteSetting("Load", "File", cut == std::string::npos ? name : name.substr(cut + 1));
    WriteSetting("Load", "Directory", cut == std::string::npos ? "" : name.substr(0, cut));
    WriteSetting("Load", "Index", std::to_string(filterIndex % 10));
}

std::pair<std::string, std::string> LoadDialogStart()
{
    std::string directory = ReadSetting("Load", "Directory", "");
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\')
        directory += '/';
    return {directory, ReadSetting("Load", "File", "")};
}

const char* LoadDialogTitle(int command) { return command == 103 ? "Load and Start" : "Load"; }

void LoadChosenProgram(int command, const std::string& name, int filterIndex)
{
    // Any other command is ignored before it can touch the source positions or the settings.
    if (command != 101 && command != 102 && command != 103)
        return;
    if (command != 102)
        ClearSourcePositions();
    // The load has to run before the test below, which looks at the debug tables it leaves behind.
    docmd(("load " + name).c_str(), 1);
    // A recent file enters the lists again only when it gave debug data.
    if (command != 102 || Tables().mainList != nullptr) {
        AddRecentFile(name);
        RecordLoadedFile(name, filterIndex);
        RebuildRecentFilesMenu();
    }
    if (command == 103)
        docmd(start_from.empty() ? "go" : ("go " + start_from).c_str(), 1);
}

void ApplyStartFrom(std::string_view text) { start_from = std::string(text.substr(0, 256)); }
const std::string& StartFromText() { return start_from; }

std::string SegmentLine(const LoadedSection& s)
{
    return s.name + " at: " + hex(s.physical) + " (" + hex(s.size) + " bytes)";
}

std::vector<std::string> SegmentLines()
{
    // The lines follow the order of the section list; ReloadSegments relies on this when it takes
    // a line number as a position in that list.
    std::vector<std::string> lines;
    for (const LoadedSection* s = Tables().sections; s != nullptr; s = s->next)
        lines.push_back(SegmentLine(*s));
    return lines;
}

uint32_t ReloadSegmentAddress(uint32_t p, uint32_t l)
{
    // A logical address in the 0x8000 to 0xBFFF window is kept and the 16 KB page number of the
    // physical address goes above it. With p 0x14100 and l 0x8100, p << 2 is 0x50400, the mask
    // leaves 0x50000, and the result is 0x58100.
    if (l >= 0x8000 && l < 0xC000)
        return ((p << 2) & 0xFF0000u) | l;
    // Outside the window, differing addresses still mean a paged section: its offset within 16 KB
    // is moved into the window. With p 0x14100 and l 0x4100 the offset 0x100 becomes 0x8100, again
    // giving 0x58100. Equal addresses are returned unchanged.
    if (p != l)
        return ((p << 2) & 0xFF0000u) | ((l & 0x3FFFu) + 0x8000u);
    return p;
}

bool ReloadSegments(const std::vector<int>& lines)
{
    if (Tables().sections == nullptr) {
        PrintError({"No Segment list available "});
        return false;
    }
    if (lines.empty())
        return true;
    const std::string file = ProgramFileName();
    bool refused = false;
    const std::optional<std::string> text = ReadUserInput(file, &refused);
    if (!text) {
        // A refused read gets no second message here; only a plain failure to open is reported.
        if (!refused)
            PrintError({"Can't Open: ", file});
        return false;
    }
    // The span only views the bytes of `text`, which therefore has to live until the last section
    // is written.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text->data()), text->size());
    Frame().ShowFileLoadProgress(true, file);
    // The flag may still be set from an earlier Cancel, which would otherwise carry over into this
    // reload.
    ClearLoadAbortFlag();
    bool ok = true;
    std::vector<int> chosen = lines;
    // Sections are written in list order, whatever order the lines were selected in.
    std::sort(chosen.begin(), chosen.end());
    for (int line : chosen) {
        const LoadedSection* s = Tables().sections;
        for (int i = 0; s != nullptr && i < line; ++i)
            s = s->next;
        if (s == nullptr || s->fileOffset == 0)
            continue;
        // A section that reaches past the file's end is not written.
        if (static_cast<uint64_t>(s->fileOffset) + s->size > bytes.size()) {
            PrintError({"Can't Open: ", file});
            ok = false;
            break;
        }
        Frame().SetSegmentProgress(s->name, s->physical, s->size);
        const int written = LoadSectionContents(
            bytes.subspan(s->fileOffset, s->size), ReloadSegmentAddress(s->physical, s->logical));
        Frame().ClearSegmentProgress();
        // A failure ends the loop with break rather than return, so the progress dialog is still
        // closed below. Sections written before it stay in target memory.
        if (written == 0) {
            ok = false;
            break;
        }
    }
    Frame().ShowFileLoadProgress(false, "");
    return ok;
}

uint32_t ProgressEdge(uint32_t width, uint32_t done, uint32_t total)
{
    if (total == 0)
        return 0;
    // The product is formed in 64 bits because width times a large byte count can pass 32 bits. A
    // width of 200 with 50 of 400 done gives 25.
    return static_cast<uint32_t>(static_cast<uint64_t>(width) * done / total);
}

ProgressStep ProgressStepSpan(uint32_t width, uint32_t done, uint32_t amount, uint32_t total)
{
    ProgressStep s;
    s.red = ProgressEdge(width, done, total);
    s.orangeFrom = s.red;
    s.orangeTo = ProgressEdge(width, done + amount, total);
    return s;
}

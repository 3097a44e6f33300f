// The recent-file list and its menu items, the [Load] keys, the addresses
// sections are reloaded at, and the widths of the load progress bar.
#include <gtest/gtest.h>

#include "debugger/kernel/debug_tables.h"
#include "debugger/ui/model/load_dialogs.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/settings_file.h"
#include "ui_fixture.h"

namespace {

class LoadDialogsTest : public UiTest {};

std::vector<std::string> menu_items()
{
    std::vector<std::string> texts;
    for (const auto& item : MenuAt({0})->items)
        if (item->id >= RECENT_FILE_FIRST && item->id < RECENT_FILE_FIRST + RECENT_FILE_COUNT)
            texts.push_back(std::to_string(item->id) + " " + item->text);
    return texts;
}

}  // namespace

TEST_F(LoadDialogsTest, RecentFilesAndTheirMenuItems)
{
    using List = std::vector<std::string>;
    const struct {
        const char* added;
        List after;
    } steps[] = {
        {"/p/a.h12", {"/p/a.h12"}},
        {"/p/b.h12", {"/p/b.h12", "/p/a.h12"}},
        {"/p/a.h12", {"/p/a.h12", "/p/b.h12"}},  // moved to the head, not doubled
        {"/p/A.h12", {"/p/A.h12", "/p/a.h12", "/p/b.h12"}},  // names compare with case
        {"/p/c.h12", {"/p/c.h12", "/p/A.h12", "/p/a.h12", "/p/b.h12"}},
        {"/p/d.h12", {"/p/d.h12", "/p/c.h12", "/p/A.h12", "/p/a.h12", "/p/b.h12"}},
        {"/p/e.h12", {"/p/e.h12", "/p/d.h12", "/p/c.h12", "/p/A.h12", "/p/a.h12"}},  // the oldest goes
    };
    for (const auto& s : steps) {
        AddRecentFile(s.added);
        EXPECT_EQ(RecentFiles(), s.after) << s.added;
    }
    RebuildRecentFilesMenu();
    RebuildRecentFilesMenu();  // once only
    EXPECT_EQ(menu_items(), (List{"180 &1 /p/e.h12", "181 &2 /p/d.h12", "182 &3 /p/c.h12", "183 &4 /p/A.h12",
                                  "184 &5 /p/a.h12"}));
    EXPECT_EQ(RecentFileForCommand(182), "/p/c.h12");

    // Two entries and an empty key: two items; a key that has gone loads "ERROR.C".
    write_ini("[Files]\n1=/x/one.h12\n2=/x/two.h12\n3=\n4=/x/four.h12\n");
    RebuildRecentFilesMenu();
    EXPECT_EQ(menu_items(), (List{"180 &1 /x/one.h12", "181 &2 /x/two.h12"}));
    EXPECT_EQ(RecentFileForCommand(184), "ERROR.C");
    size_t separators = 0;
    for (const auto& item : MenuAt({0})->items)
        separators += item->separator && item->text == "recent";
    EXPECT_EQ(separators, 1u);
}

TEST_F(LoadDialogsTest, LoadKeysAndDialogStart)
{
    RecordLoadedFile("/home/u/prog/app.h12", 2);
    EXPECT_EQ(ReadSetting("Load", "File", ""), "app.h12");
    EXPECT_EQ(ReadSetting("Load", "Directory", ""), "/home/u/prog");
    EXPECT_EQ(ReadSetting("Load", "Index", ""), "2");
    EXPECT_EQ(LoadDialogStart(), std::make_pair(std::string("/home/u/prog/"), std::string("app.h12")));
    RecordLoadedFile("bare.h12", 1);
    EXPECT_EQ(ReadSetting("Load", "Directory", "none"), "");
    EXPECT_EQ(LoadDialogStart(), std::make_pair(std::string(), std::string("bare.h12")));
    EXPECT_STREQ(LoadDialogTitle(101), "Load");
    EXPECT_STREQ(LoadDialogTitle(103), "Load and Start");
}

TEST(LoadDialogs, SegmentAddressesAndLines)
{
    const struct {
        uint32_t physical, logical, target;
    } cases[] = {
        {0x38000, 0x8000, 0x0e8000},  // paged window: the page from the physical address
        {0x3bfff, 0xbfff, 0x0ebfff},
        {0x4000, 0x4000, 0x4000},     // unpaged: physical
        {0x3c000, 0x4000, 0x0f8000},  // moved: page and window offset
        {0xc000, 0xc000, 0xc000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReloadSegmentAddress(c.physical, c.logical), c.target) << std::hex << c.physical;
    LoadedSection s;
    s.name = ".text";
    s.physical = 0x4000;
    s.size = 0x120;
    EXPECT_EQ(SegmentLine(s), ".text at: 0x4000 (0x120 bytes)");
}

TEST(LoadDialogs, ProgressWidths)
{
    EXPECT_EQ(ProgressEdge(200, 50, 100), 100u);
    EXPECT_EQ(ProgressEdge(200, 100, 100), 200u);
    EXPECT_EQ(ProgressEdge(200, 1, 3), 66u);
    EXPECT_EQ(ProgressEdge(200, 5, 0), 0u);                        // no total: nothing painted
    EXPECT_EQ(ProgressEdge(4000, 0xFFFFFFFFu, 0xFFFFFFFFu), 4000u);  // no overflow of width * done
    ProgressStep zero = ProgressStepSpan(200, 50, 0, 100);          // an amount of 0: only the red part
    EXPECT_EQ(zero.red, 100u);
    EXPECT_EQ(zero.orangeFrom, zero.orangeTo);
    ProgressStep step = ProgressStepSpan(200, 0, 25, 100);
    EXPECT_EQ(step.red, 0u);
    EXPECT_EQ(step.orangeTo, 50u);
}

TEST_F(LoadDialogsTest, ReloadWithoutSections)
{
    EXPECT_FALSE(ReloadSegments({0}));
    EXPECT_TRUE(logged("Box Error: No Segment list available "));
}

// The project browser's pictures: the tables are whole and in the image
// list's order, every opened picture differs from its closed one, and a
// broken picture is left out with its error text and fails the list.
#include <gtest/gtest.h>

#include <set>

#include "debugger/ui/model/project_browser.h"
#include "debugger/ui/model/tree_pictures.h"

namespace {

// Joins the rows into one string for comparing pictures. Row ends are lost, so it only tells apart
// pictures of equal size: the rows "kk" and ".." give the same text as the single row "kk..".
std::string joined(const NamedPicture& p)
{
    std::string s;
    for (const char* r : p.rows)
        s += r;
    return s;
}

TEST(TreePictures, TheTablesAreWholeAndInTheListsOrder)
{
    // Position matters as much as the name: the image numbers that ExpandedImage returns are used
    // as indexes into this same table. A picture added to the table needs its name here at the
    // same place, and IMG_COUNT has to grow with it.
    const char* names[] = {"CDIRMAP", "ODIRMAP",  "CFILEMAP",  "OFILEMAP", "FUNCMAP", "OFUNCMAP",
                           "FBOOKMAP", "OFBOOKMAP", "VBOOKMAP", "OVBOOKMAP", "VARMAP", "STRUCTMAP"};
    const PictureList trees = LoadPictureList(TreePictureTable(), TREE_PICTURE_WIDTH, TREE_PICTURE_HEIGHT,
                                              TREE_PICTURE_COUNT);
    EXPECT_TRUE(trees.complete);
    EXPECT_TRUE(trees.errors.empty());
    // Has to be fatal, since the loop below indexes the loaded pictures by the positions of the
    // names.
    ASSERT_EQ(trees.pictures.size(), std::size(names));
    ASSERT_EQ(static_cast<int>(std::size(names)), IMG_COUNT);
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(trees.pictures[i]->name, names[i]);
    const PictureList tabs = LoadPictureList(TabIconTable(), TAB_ICON_SIZE, TAB_ICON_SIZE, TAB_ICON_COUNT);
    EXPECT_TRUE(tabs.complete);
    ASSERT_EQ(tabs.pictures.size(), 3u);
    EXPECT_STREQ(tabs.pictures[0]->name, "VARSIcon");
    EXPECT_STREQ(tabs.pictures[1]->name, "FILEIcon");
    EXPECT_STREQ(tabs.pictures[2]->name, "FUNCIcon");
    EXPECT_TRUE(IsWholePicture(ClosePicture(), CLOSE_PICTURE_SIZE, CLOSE_PICTURE_SIZE));
    // Found by name; every picture draws something and no two are alike.
    std::set<std::string> seen;
    // The sample covers the first and last tree pictures, a tab icon and the close picture, so the
    // lookup has to reach beyond the tree table.
    for (const char* n : {"CDIRMAP", "STRUCTMAP", "FILEIcon", "CLOSEMAP"}) {
        const NamedPicture* p = FindPicture(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_STREQ(p->name, n);
    }
    EXPECT_EQ(FindPicture("TREEMAP"), nullptr);
    EXPECT_EQ(FindPicture(""), nullptr);
    for (const NamedPicture* p : trees.pictures) {
        const std::string pixels = joined(*p);
        // A "." is a transparent pixel, so a picture made only of dots would show nothing.
        EXPECT_NE(pixels.find_first_not_of('.'), std::string::npos) << p->name;
        // The set's insert reports false when the same pixels were already added, which exposes a
        // picture copied under a second name.
        EXPECT_TRUE(seen.insert(pixels).second) << p->name << " looks like another picture";
    }
}

TEST(TreePictures, EveryOpenedItemChangesItsPicture)
{
    // The items whose picture opens and closes, and the pair each shows.
    struct Case {
        TreeItemKind kind;
        const char *closed, *opened;
    };
    const Case cases[] = {
        {TreeItemKind::FunctionsBook, "FBOOKMAP", "OFBOOKMAP"},
        {TreeItemKind::VariablesBook, "VBOOKMAP", "OVBOOKMAP"},
        {TreeItemKind::FilesFolder, "CDIRMAP", "ODIRMAP"},
        {TreeItemKind::FunctionsFolder, "FUNCMAP", "OFUNCMAP"},
        {TreeItemKind::File, "CFILEMAP", "OFILEMAP"},
    };
    const auto table = TreePictureTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closed);
        ProjectTreeItem item;
        // Only the kind is set, and the other fields keep their defaults, so the pair is chosen
        // for an otherwise empty item.
        item.kind = c.kind;
        const int closed = ExpandedImage(item, false), opened = ExpandedImage(item, true);
        // The range is checked before the numbers are used as indexes; a negative one cast to
        // size_t would become a huge index.
        ASSERT_TRUE(closed >= 0 && closed < IMG_COUNT && opened >= 0 && opened < IMG_COUNT);
        EXPECT_STREQ(table[static_cast<size_t>(closed)].name, c.closed);
        EXPECT_STREQ(table[static_cast<size_t>(opened)].name, c.opened);
        // Different names alone would not show the user a change, so the pixels have to differ as
        // well.
        EXPECT_NE(joined(table[static_cast<size_t>(closed)]), joined(table[static_cast<size_t>(opened)]));
    }
}

TEST(TreePictures, ABrokenPictureIsLeftOutAndFailsTheList)
{
    // The one sound picture, two rows of two known keys. Each of the next three arrays breaks a
    // single rule: a second row one key short, a key outside the palette, and one row where the
    // table declares two.
    static const char* const good[] = {"k.", ".k"};
    static const char* const short_row[] = {"k.", "."};
    static const char* const bad_key[] = {"k?", ".k"};
    static const char* const one_row[] = {"kk"};
    const NamedPicture table[] = {
        {"GOOD", 2, 2, good},
        {"SHORT", 2, 2, short_row},
        {"KEY", 2, 2, bad_key},
        {"ROWS", 2, 2, one_row},
        {"SIZE", 3, 2, good},  // declared wider than the list's pictures
    };
    // Of five entries only the first passes, so the list ends with one picture. The four rejected
    // entries each add an error in table order, and the shortfall of one against five adds the
    // closing line.
    const PictureList list = LoadPictureList(table, 2, 2, 5);
    ASSERT_EQ(list.pictures.size(), 1u);
    EXPECT_STREQ(list.pictures[0]->name, "GOOD");
    EXPECT_FALSE(list.complete);
    // The blank at the end of each text is part of the expected string.
    const std::vector<std::string> errors = {"CANT LOAD SHORT ", "CANT LOAD KEY ", "CANT LOAD ROWS ",
                                             "CANT LOAD SIZE ", "IMAGE LIST INCOMPLETE "};
    EXPECT_EQ(list.errors, errors);
    // A whole list of the wrong length is incomplete too.
    const PictureList one = LoadPictureList(std::span(table, 1), 2, 2, 2);
    // The single entry loads without an error of its own; one picture against the two asked for is
    // enough to fail the list.
    EXPECT_EQ(one.errors, std::vector<std::string>{"IMAGE LIST INCOMPLETE "});
    // The palette: "." is transparent, unknown keys have no colour.
    EXPECT_FALSE(PictureColour('.').has_value());
    // A valid key need not have a colour, so a missing colour cannot be used to recognise a bad
    // key: "." and "?" both lack one, but "." is a legal key.
    EXPECT_TRUE(IsPictureKey('.'));
    // Black is the value zero, yet an empty optional does not equal zero, so this also proves that
    // a colour is present.
    EXPECT_EQ(PictureColour('k'), 0x000000u);
    EXPECT_EQ(PictureColour('w'), 0xFFFFFFu);
    EXPECT_FALSE(PictureColour('?').has_value());
}

}  // namespace

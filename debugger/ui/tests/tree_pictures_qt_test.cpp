// The project browser's pictures offscreen, over a program built by the
// kit: each item of the three trees shows the picture of its kind (files,
// books, functions, simple variables, structures and arrays), opening and
// closing an item swaps its picture, and the tabs and the close button
// show theirs.
#include <QApplication>
#include <QDockWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "debugger/ui/model/project_browser.h"
#include "debugger/ui/model/tree_pictures.h"
#include "debugger/ui/qt/project_browser_qt.h"
#include "debugger/ui/qt/tree_pictures_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

// The debugged program supplies one example of each thing the tree lookups need: functions with
// and without a parameter, a plain variable, a structure and an array. The cases search for item
// texts such as "bump(int  n)" and "samples[4]", so a changed name, parameter or array length here
// must be changed there too.
constexpr const char* tree_pictures_qt_main_c =
    "struct point { int x; int y; };\n"
    "struct point origin;\n"
    "int samples[4];\n"
    "int count;\n"
    "int bump(int n) { count = count + n; return count; }\n"
    "int main(void)\n"
    "{\n"
    "    origin.x = bump(samples[1]);\n"
    "    return origin.x;\n"
    "}\n";

// Converting both sides of a comparison to one format makes QImage's equality depend on the
// pixels; the same colours stored in different formats can compare unequal.
QImage image_of(const QIcon& icon, QSize size)
{
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Whether the item shows the named picture.
bool shows(QTreeWidgetItem* item, const char* name)
{
    // A missing item or an unknown picture name gives false, so a misspelt name fails the check
    // instead of crashing. The icon is asked for at the picture's own size, which keeps scaling
    // out of the comparison.
    const NamedPicture* p = FindPicture(name);
    return item != nullptr && p != nullptr &&
           image_of(item->icon(0), QSize(p->width, p->height)) ==
               PicturePixmap(*p).toImage().convertToFormat(QImage::Format_ARGB32);
}

class TreePicturesQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper returns only from that helper, so the wrapper is what
        // stops the set-up when the build fails.
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", tree_pictures_qt_main_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
        ui.CreateProjectBrowser();
        ASSERT_NE(ProjectBrowserPanel(), nullptr);
        // Lets queued events run before a test reads the trees.
        QApplication::processEvents();
    }
};

TEST_F(TreePicturesQt, EachItemShowsThePictureOfItsKind)
{
    QTreeWidget* files = ProjectBrowserTree(0);
    QTreeWidget* functions = ProjectBrowserTree(1);
    QTreeWidget* variables = ProjectBrowserTree(2);
    ASSERT_TRUE(files && functions && variables);
    QTreeWidgetItem* file = qt_test::FindTreeItem(files, QString::fromStdString(dir.file("main.c")));
    ASSERT_NE(file, nullptr);
    // The two books are taken by position below, functions first and variables second.
    ASSERT_EQ(file->childCount(), 2);
    QTreeWidgetItem* functionsBook = file->child(0);
    QTreeWidgetItem* variablesBook = file->child(1);
    struct Case {
        QTreeWidgetItem* item;
        const char* picture;
    };
    // Lookups that fail are stored as null and reported in the loop under their picture name. An
    // array shares the structure's picture.
    const Case cases[] = {
        {file, "CFILEMAP"},
        {functionsBook, "FBOOKMAP"},
        {variablesBook, "VBOOKMAP"},
        {qt_test::FindTreeItem(functions, "main()"), "FUNCMAP"},
        {qt_test::FindTreeItem(functions, "bump(int  n)"), "FUNCMAP"},
        {qt_test::FindTreeItem(variables, "count"), "VARMAP"},
        {qt_test::FindTreeItem(variables, "origin"), "STRUCTMAP"},
        {qt_test::FindTreeItem(variables, "samples[4]"), "STRUCTMAP"},
        {qt_test::FindTreeItem(variables, "x"), "VARMAP"},  // a member
    };
    for (const Case& c : cases) {
        // Must stop the test here: the message of the next check reads the item's text.
        ASSERT_NE(c.item, nullptr) << c.picture;
        EXPECT_TRUE(shows(c.item, c.picture)) << c.item->text(0).toStdString() << " should show " << c.picture;
    }
    // Opening and closing swaps the pictures, and back.
    const struct {
        QTreeWidgetItem* item;
        const char *closed, *opened;
    } swaps[] = {{file, "CFILEMAP", "OFILEMAP"},
                 {functionsBook, "FBOOKMAP", "OFBOOKMAP"},
                 {variablesBook, "VBOOKMAP", "OVBOOKMAP"}};
    for (const auto& s : swaps) {
        SCOPED_TRACE(s.opened);
        // No events are processed between the change and the check, so the picture has to be
        // swapped before setExpanded returns. Each item is closed again before the next one is
        // tried.
        s.item->setExpanded(true);
        EXPECT_TRUE(shows(s.item, s.opened));
        s.item->setExpanded(false);
        EXPECT_TRUE(shows(s.item, s.closed));
    }
    // The tabs: Files, Functions, Variables.
    auto* tabs = ProjectBrowserPanel()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // Listed in tab order, which differs from the order of the icon table; hence the lookup by
    // name.
    const char* tabIcons[3] = {"FILEIcon", "FUNCIcon", "VARSIcon"};
    for (int i = 0; i < 3; ++i) {
        const NamedPicture* p = FindPicture(tabIcons[i]);
        ASSERT_NE(p, nullptr);
        // Both sides pass through a QIcon at the same size, so any scaling affects them alike.
        EXPECT_EQ(image_of(tabs->tabIcon(i), QSize(18, 18)), image_of(QIcon(PicturePixmap(*p)), QSize(18, 18)))
            << tabIcons[i];
    }
    auto* close = ProjectBrowserPanel()->findChild<QToolButton*>("CLOSEMAP");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(image_of(close->icon(), QSize(12, 12)), image_of(QIcon(PicturePixmap(ClosePicture())), QSize(12, 12)));
    // Painting the whole panel into a discarded pixmap exercises the drawing code; the result is
    // not compared.
    ProjectBrowserPanel()->grab();
}

}  // namespace

// The Path Editor and the Extensions dialog offscreen, opened from the
// Extensions menu and driven through their widgets: the buttons follow the
// directory box and the selection, a duplicate or a file changes nothing,
// OK stores the new path and probes it at once, Cancel keeps the old one;
// Close Extension of the Loaded Extensions dialog leaves no selection.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "debugger/ext/tests/ext_qt_fixture.h"
#include "debugger/ui/tests/qt_program_fixture.h"
#include "debugger/ui/model/frame_command.h"

namespace {

class DialogsQt : public ExtQtTest {
protected:
    // Runs the menu command and, once its dialog is up, `drive` on it.
    void with_dialog(uint32_t command, const std::function<void(QWidget&)>& drive)
    {
        bool driven = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            driven = true;
            drive(*dialog);
            if (dialog->isVisible())
                dialog->close();
        });
        FrameCommand(command);
        EXPECT_TRUE(driven);
    }
};

template <typename W>
W* control(QWidget& dialog, int id)
{
    return dialog.findChild<W*>(QString::number(id));
}

std::vector<std::string> entries(QWidget& dialog)
{
    std::vector<std::string> out;
    if (auto* list = control<QListWidget>(dialog, PE_LIST))
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
    return out;
}

TEST_F(DialogsQt, PathEditorThroughItsWidgets)
{
    const std::string a = home.path().string() + "/a";
    const std::string b = home.path().string() + "/b";
    std::filesystem::create_directories(a);
    place("manual", b);
    home.write("file.txt", "x");
    SetExtensionPathSetting(a + "|");  // an empty last entry is not listed

    with_dialog(1352, [&](QWidget& d) {
        auto* directory = control<QLineEdit>(d, PE_DIRECTORY);
        auto* list = control<QListWidget>(d, PE_LIST);
        auto* append = control<QPushButton>(d, PE_APPEND);
        auto* before = control<QPushButton>(d, PE_ADD_BEFORE);
        auto* after = control<QPushButton>(d, PE_ADD_AFTER);
        auto* remove = control<QPushButton>(d, PE_REMOVE);
        auto* ok = control<QPushButton>(d, PE_OK);
        ASSERT_TRUE(directory && list && append && before && after && remove && ok);
        EXPECT_EQ(entries(d), std::vector<std::string>{a});
        EXPECT_FALSE(append->isEnabled());

        directory->setText(QString::fromStdString(a));
        EXPECT_TRUE(append->isEnabled());
        EXPECT_FALSE(before->isEnabled());
        append->click();  // already listed
        directory->setText(QString::fromStdString(home.file("file.txt")));
        append->click();  // not a directory
        EXPECT_EQ(entries(d), std::vector<std::string>{a});

        list->setCurrentRow(0);
        EXPECT_TRUE(before->isEnabled());
        EXPECT_TRUE(after->isEnabled());
        directory->setText(QString::fromStdString(b));
        after->click();
        EXPECT_EQ(entries(d), (std::vector<std::string>{a, b}));
        EXPECT_EQ(list->currentRow(), 0);

        directory->clear();
        EXPECT_FALSE(append->isEnabled());
        EXPECT_FALSE(after->isEnabled());
        remove->click();
        EXPECT_EQ(entries(d), std::vector<std::string>{b});
        EXPECT_EQ(list->currentRow(), -1);
        ok->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(ExtensionPathSetting(), b);
    ASSERT_EQ(AvailableExtensions().size(), 1u);  // probed when the dialog ended

    // Cancel (and closing the window) keeps the path.
    for (int id : {int(PE_CANCEL), 0}) {
        with_dialog(1352, [&](QWidget& d) {
            auto* list = control<QListWidget>(d, PE_LIST);
            auto* remove = control<QPushButton>(d, PE_REMOVE);
            ASSERT_TRUE(list && remove);
            list->setCurrentRow(0);
            remove->click();
            EXPECT_TRUE(entries(d).empty());
            if (auto* cancel = control<QPushButton>(d, id))
                cancel->click();
        });
        EXPECT_EQ(ExtensionPathSetting(), b);
    }
}

TEST_F(DialogsQt, LoadAndDoneLoadsTheChosenExtension)
{
    place("manual", "EXTENSIONS");
    for (const std::string& dir : ExtensionSearchDirectories())
        SearchExtensionDir(dir);
    with_dialog(1350, [&](QWidget& d) {
        auto* list = control<QListWidget>(d, 200);
        auto* loadAndDone = control<QPushButton>(d, IDC_LOAD_AND_DONE);
        ASSERT_TRUE(list && loadAndDone);
        loadAndDone->click();  // nothing chosen
        EXPECT_TRUE(d.isVisible());
        list->setCurrentRow(0);
        loadAndDone->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(LoadedExtensions().size(), 1u);
}

TEST_F(DialogsQt, ClosingAnExtensionEmptiesTheBoxesAndForgetsTheSelection)
{
    // An auto-loaded extension and a manual one loaded twice (newest first:
    // the two manual entries, then the auto-loaded one).
    place("manual", "EXTENSIONS");
    place("full", "AUTOLOAD");
    SearchAllExtensionDirs();
    ASSERT_EQ(AvailableExtensions().size(), 1u);
    ExtensionInfo& manual = *AvailableExtensions().front();
    ASSERT_NE(LoadExtension(manual, manual.path, false), 0);
    ASSERT_NE(LoadExtension(manual, manual.path, false), 0);
    ASSERT_EQ(LoadedExtensions().size(), 3u);
    with_dialog(1351, [&](QWidget& d) {
        auto* list = control<QListWidget>(d, 200);
        auto* close = control<QPushButton>(d, IDC_CLOSE_EXTENSION);
        ASSERT_TRUE(list && close);
        QList<QLineEdit*> boxes = d.findChildren<QLineEdit*>();
        list->setCurrentRow(0);
        ASSERT_TRUE(close->isVisible());
        close->click();
        EXPECT_EQ(list->count(), 2);
        // Nothing is selected and no box tells of an extension.
        EXPECT_EQ(list->currentRow(), -1);
        EXPECT_TRUE(list->selectedItems().isEmpty());
        for (QLineEdit* box : boxes)
            EXPECT_TRUE(box->text().isEmpty()) << box->text().toStdString();
        for (QPlainTextEdit* box : d.findChildren<QPlainTextEdit*>())
            EXPECT_TRUE(box->toPlainText().isEmpty()) << box->toPlainText().toStdString();
        auto* autoLoad = d.findChild<QCheckBox*>();
        ASSERT_NE(autoLoad, nullptr);
        EXPECT_FALSE(autoLoad->isChecked());
        EXPECT_FALSE(close->isVisible());
        // The next choice fills them again.
        list->setCurrentRow(1);
        EXPECT_TRUE(autoLoad->isChecked());
    });
    EXPECT_EQ(LoadedExtensions().size(), 2u);
}

}  // namespace

// The Extensions menu's dialogs over their models, and the Path Editor.
#include <filesystem>

#include "debugger/ext/tests/ext_fixture.h"

namespace {

using Dialogs = ExtTest;

// With no extension found or loaded, neither scripted callback may run. Each refused call leaves
// one box in the frame's own `ui.boxes`, not in `windows.events`, hence two.
TEST_F(Dialogs, EmptyListsShowAWarningInsteadOfTheDialog)
{
    bool opened = false;
    windows.available = [&](AvailableExtensionsDialog&) { opened = true; };
    windows.loaded = [&](LoadedExtensionsDialog&) { opened = true; };
    ShowAvailableExtensions();
    ShowLoadedExtensions();
    EXPECT_FALSE(opened);
    EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(Dialogs, LoadingFromTheExtensionsDialogAndClosingFromTheLoadedOne)
{
    // Only the copy in EXTENSIONS waits to be chosen; the one in AUTOLOAD is loaded by the search
    // itself. One automatic load plus two manual ones gives the three expected below.
    const std::string manual = place("manual", "EXTENSIONS");
    place("full", "AUTOLOAD");
    SearchAllExtensionDirs();
    windows.available = [](AvailableExtensionsDialog& d) {
        d.Command(IDC_LOAD);  // nothing selected: nothing happens
        d.Select(0);
        EXPECT_EQ(d.version, "1.2");
        EXPECT_EQ(d.description, "Help of the test extension");
        // Load keeps the dialog open, while a double click loads the same entry again and ends it.
        d.Command(IDC_LOAD);
        EXPECT_FALSE(d.view.ended);
        d.DoubleClick(0);
        EXPECT_TRUE(d.view.ended);
    };
    ShowAvailableExtensions();
    // Loaded twice (Load, then Load and Done), and still available.
    ASSERT_EQ(LoadedExtensions().size(), 3u);
    EXPECT_EQ(AvailableExtensions().size(), 1u);

    run("tm one");
    run("tm two");
    std::vector<std::string> callLines;
    windows.calls = [&](ExtensionCallsDialog& d) { callLines = d.lines; d.Command(IDC_DONE); };
    windows.loaded = [&](LoadedExtensionsDialog& d) {
        ASSERT_EQ(d.items.size(), 3u);
        // The list runs newest first, so rows 0 and 1 are the two manual loads.
        d.Select(2);  // the auto-loaded one
        EXPECT_TRUE(d.autoLoad);
        EXPECT_FALSE(d.closeVisible);
        EXPECT_EQ(d.commandLine, "tx");
        EXPECT_FALSE(d.showCallsVisible);
        // The command is sent although its button is hidden, to show that the dialog itself
        // refuses to close an auto-loaded extension.
        d.Command(IDC_CLOSE_EXTENSION);
        EXPECT_EQ(d.items.size(), 3u);
        d.Select(0);  // the newest manual one took the commands
        EXPECT_FALSE(d.autoLoad);
        EXPECT_TRUE(d.closeVisible);
        EXPECT_TRUE(d.showCallsVisible);
        EXPECT_EQ(d.options, "-v verbose");
        // This runs the `calls` script nested inside this one. It has to come before the close,
        // which drops the selected extension; the lines are copied out to be compared later.
        d.Command(IDC_SHOW_CALLS);
        d.Command(IDC_CLOSE_EXTENSION);
        EXPECT_EQ(d.items.size(), 2u);
        EXPECT_FALSE(d.view.selection.has_value());
        EXPECT_TRUE(d.version.empty());
        d.Command(IDC_DONE);
        EXPECT_EQ(d.result, 1);
    };
    // Emptied after the commands ran, so that the log holds just what closing adds. It can still
    // be read afterwards because the second manual load keeps the library in memory.
    clear_log(manual);
    ShowLoadedExtensions();
    EXPECT_EQ(callLines, (std::vector<std::string>{"tm one", "tm two"}));
    EXPECT_EQ(log(manual), "close 0;");
    EXPECT_EQ(LoadedExtensions().size(), 2u);
}

TEST_F(Dialogs, PathEditorEditsAndSearchesTheNewPath)
{
    const std::string a = home.path().string() + "/a";
    const std::string b = home.path().string() + "/b";
    std::filesystem::create_directories(a);
    place("manual", b);
    home.write("file.txt", "x");
    SetExtensionPathSetting(a);
    // The scripted answer of the folder browser, which PE_SELECT puts into the directory box.
    windows.folder = b;
    windows.pathEditor = [&](PathEditorDialog& d) {
        EXPECT_EQ(d.entries, std::vector<std::string>{a});
        EXPECT_FALSE(d.appendEnabled);
        d.SetDirectory(a);
        EXPECT_TRUE(d.appendEnabled);
        // Appending needs only a directory text, but inserting also needs a selected entry.
        EXPECT_FALSE(d.beforeEnabled);
        d.Command(PE_APPEND);  // already there: a beep
        d.SetDirectory(home.file("file.txt"));
        d.Command(PE_APPEND);  // a file: "Not a directory"
        d.Command(PE_SELECT);
        EXPECT_EQ(d.directory, b);
        d.SelectEntry(0);
        EXPECT_TRUE(d.beforeEnabled);
        // Inserting b before row 0 turns {a} into {b, a}, so a is now row 1, the one removed next.
        d.Command(PE_ADD_BEFORE);
        EXPECT_EQ(d.entries, (std::vector<std::string>{b, a}));
        d.SelectEntry(1);
        d.Command(PE_REMOVE);
        // Removing drops the selection, so inserting is disabled although the directory box still
        // holds b.
        EXPECT_FALSE(d.afterEnabled);
        d.Command(PE_OK);
    };
    EditExtensionPath();
    EXPECT_EQ(windows.events, (std::vector<std::string>{"beep", "box Not a directory: " + home.file("file.txt")}));
    EXPECT_EQ(ExtensionPathSetting(), b);
    EXPECT_EQ(AvailableExtensions().size(), 1u);  // probed at once

    // An emptied list stores no path, and the next search finds nothing new.
    windows.pathEditor = [](PathEditorDialog& d) {
        d.SelectEntry(0);
        d.Command(PE_REMOVE);
        EXPECT_EQ(d.Joined(), "");
        d.Command(PE_OK);
    };
    EditExtensionPath();
    // An empty joined path is stored as no setting at all, not as an empty string.
    EXPECT_FALSE(ExtensionPathSetting().has_value());
    // Cancel changes nothing.
    SetExtensionPathSetting(a);
    windows.pathEditor = [](PathEditorDialog& d) {
        d.SelectEntry(0);
        d.Command(PE_REMOVE);
        d.Command(PE_CANCEL);
    };
    // The removal touched only the dialog's own entries; the setting is written on OK.
    EditExtensionPath();
    EXPECT_EQ(ExtensionPathSetting(), a);
}

}  // namespace

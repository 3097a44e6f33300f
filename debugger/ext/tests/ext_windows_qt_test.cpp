// The windows an extension opens through the exported API in the Qt frame:
// code and data memory windows, the file list, a source browser, each
// given back as its pane and closed again through that handle.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "debugger/ext/kivext.h"
#include "debugger/ext/tests/ext_qt_fixture.h"

namespace {

class ExtWindowsQt : public ExtQtTest {
protected:
    void SetUp() override
    {
        ExtQtTest::SetUp();
        ResetFrameMemoryWindows();
        qt.CreateMainWindow({0, 0, 1000, 700});
        qt.ShowMainWindow();
    }
    void TearDown() override
    {
        ResetFrameMemoryWindows();
        qt.DestroyMainWindow();
        ExtTest::TearDown();
    }
    // The title of the MDI child that holds the handle; "" for none.
    std::string host_title(KivHandle handle)
    {
        QApplication::processEvents();
        auto* frame = static_cast<QMdiSubWindow*>(qt.MdiFrameOf(handle));
        return frame != nullptr ? frame->windowTitle().toStdString() : "";
    }
};

TEST_F(ExtWindowsQt, MemorySourceAndListWindowsOpenAndCloseThroughTheirHandles)
{
    KivHandle code = CreateMemoryCodeBrowser("code:entry", 0x1000);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(host_title(code), "code:entry");
    KivHandle data = CreateMemoryDataBrowser("data:table", 0x2000, 8, 1, 4, 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(host_title(data), "data:table");
    EXPECT_EQ(MemoryWindowsText(), "C 1000 2 4 0 code:entry;D 2000 1 4 1 data:table;");

    KivHandle files = CreateFileBrowser();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(host_title(files), "File Browser");
    home.write("shown.c", "int shown;\n");
    KivHandle source = CreateSourceBrowser(home.file("shown.c").c_str());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(host_title(source), "Browser: " + home.file("shown.c"));
    // A second browser on the same file is none: the first is raised.
    EXPECT_EQ(CreateSourceBrowser(home.file("shown.c").c_str()), nullptr);

    const int before = static_cast<int>(qt.mainWindow()->mdi()->subWindowList().size());
    DeleteMemoryBrowser(code);
    DeleteSourceBrowser(source);
    DeleteFileBrowser(files);
    QApplication::processEvents();
    EXPECT_EQ(static_cast<int>(qt.mainWindow()->mdi()->subWindowList().size()), before - 3);
    EXPECT_EQ(MemoryWindowsText(), "D 2000 1 4 1 data:table;");
}

}  // namespace
